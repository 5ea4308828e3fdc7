cmake_minimum_required(VERSION 3.19)
# The layers point one way: core and platform include nothing above them, records include no
# provider or discovery header (only a service's operations file builds on the provider),
# nothing below discovery includes it, and the item models build on the jobs and records alone
# while nothing else in the library builds on them. The programs built on the library reach it
# only through its public headers: the command-line client, the examples and the plugins as
# <Sorvane/...>, the benchmarks also the built-in platform (they are built on it only in a
# developer build), and the demo provider not at all. Both include forms are checked: "name.h"
# and <name.h> find a library header by its plain name through the library's include folders,
# <Sorvane/name.h> and <Sorvane/Class> through the forwarding headers.
#   cmake -DSOURCE_DIR=... -DFORWARDING_DIR=<build>/src/include/Sorvane -P layering.cmake

# Every header of the library by name, with the layer it belongs to.
file(GLOB_RECURSE library_headers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h)
set(header_names sorvane_export.h)
set(layer_of_sorvane_export.h core)
foreach(header IN LISTS library_headers)
    get_filename_component(name ${header} NAME)
    string(REGEX REPLACE "^(services|[^/]+)/.*" "\\1" layer "${header}")
    list(APPEND header_names ${name})
    set(layer_of_${name} ${layer})
endforeach()
file(GLOB server_headers RELATIVE ${SOURCE_DIR}/internal/ocsserver
     ${SOURCE_DIR}/internal/ocsserver/*.h)

set(faults)
set(checked 0)

# Resolves one include line of SOURCE to the library header it reaches (its plain name) in
# ${out_header}, with ${out_form} "public" for <Sorvane/...>, "plain" for a library header by its
# plain name, "server" for the local OCS server, "other" for everything else.
function(resolve source line out_header out_form)
    string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
    get_filename_component(source_dir ${source} DIRECTORY)
    get_filename_component(name ${included} NAME)
    if(included MATCHES "^Sorvane/(.+)$")
        set(forwarder ${FORWARDING_DIR}/${CMAKE_MATCH_1})
        if(NOT EXISTS ${forwarder})
            set(${out_header} "${included}" PARENT_SCOPE)
            set(${out_form} "missing" PARENT_SCOPE)
            return()
        endif()
        # A class header forwards to its header by name, a header to its path.
        file(STRINGS ${forwarder} target REGEX "^#include")
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${target}")
        get_filename_component(target ${target} NAME)
        set(${out_header} ${target} PARENT_SCOPE)
        set(${out_form} "public" PARENT_SCOPE)
    elseif(line MATCHES "^#[ \t]*include[ \t]*\"" AND EXISTS ${source_dir}/${included})
        set(${out_header} ${name} PARENT_SCOPE)
        set(${out_form} "other" PARENT_SCOPE)
    elseif(name IN_LIST header_names)
        set(${out_header} ${name} PARENT_SCOPE)
        set(${out_form} "plain" PARENT_SCOPE)
    elseif(name IN_LIST server_headers)
        set(${out_header} ${name} PARENT_SCOPE)
        set(${out_form} "server" PARENT_SCOPE)
    else()
        set(${out_header} ${name} PARENT_SCOPE)
        set(${out_form} "other" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/examples/*.h ${SOURCE_DIR}/examples/*.cpp
     ${SOURCE_DIR}/plugins/*.h ${SOURCE_DIR}/plugins/*.cpp
     ${SOURCE_DIR}/demo/*.h ${SOURCE_DIR}/demo/*.cpp
     ${SOURCE_DIR}/benchmarks/*.h ${SOURCE_DIR}/benchmarks/*.cpp)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    get_filename_component(source_name ${source} NAME)
    file(STRINGS ${source} includes REGEX "^#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        math(EXPR checked "${checked} + 1")
        resolve(${source} "${line}" header form)
        if(form STREQUAL "missing")
            list(APPEND faults "${relative}: <${header}> (no such public header)")
            continue()
        endif()
        set(layer "${layer_of_${header}}")
        if(relative MATCHES "^src/" AND layer STREQUAL "models" AND NOT relative MATCHES "^src/models/")
            list(APPEND faults "${relative}: ${header} (nothing in the library builds on the models)")
        elseif(relative MATCHES "^src/models/")
            if(form STREQUAL "server" OR layer MATCHES "^(provider|discovery)$")
                list(APPEND faults "${relative}: ${header} (models know jobs and records only)")
            endif()
        elseif(relative MATCHES "^src/(core|platform)/")
            if(form STREQUAL "server" OR (layer AND NOT layer MATCHES "^(core|platform)$"))
                list(APPEND faults "${relative}: ${header} (core and platform stand alone)")
            endif()
        elseif(relative MATCHES "^src/services/")
            if(form STREQUAL "server" OR layer STREQUAL "discovery")
                list(APPEND faults "${relative}: ${header} (services know no discovery)")
            elseif(layer STREQUAL "provider" AND NOT source_name MATCHES "operations\\.cpp$")
                list(APPEND faults "${relative}: ${header} (records know no provider)")
            endif()
        elseif(relative MATCHES "^src/")
            if(form STREQUAL "server")
                list(APPEND faults "${relative}: ${header} (the library never links the local server)")
            elseif(relative MATCHES "^src/provider/" AND layer STREQUAL "discovery")
                list(APPEND faults "${relative}: ${header} (the provider knows no discovery)")
            endif()
        elseif(relative MATCHES "^demo/")
            if(form STREQUAL "public" OR form STREQUAL "plain")
                list(APPEND faults "${relative}: ${header} (the demo provider does not use the library)")
            endif()
        elseif(relative MATCHES "^benchmarks/")
            if(form STREQUAL "plain" AND NOT header STREQUAL "qtplatformdependent_p.h")
                list(APPEND faults "${relative}: ${header} (benchmarks use public headers and the built-in platform)")
            endif()
        else() # tools/, examples/, plugins/
            if(form STREQUAL "plain")
                list(APPEND faults "${relative}: ${header} (programs reach the library through its public headers, <Sorvane/...>)")
            elseif(form STREQUAL "server")
                list(APPEND faults "${relative}: ${header} (programs never link the local server)")
            endif()
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
message(STATUS "layering: ${checked} includes checked")
