# sorvane_sources(SOURCES ... [PUBLIC_HEADERS ...])
# Adds sources to the library from the folder that calls it and records the headers to install.
function(sorvane_sources)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
    target_sources(Velk6Sorvane PRIVATE ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
    target_include_directories(Velk6Sorvane PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
    foreach(header IN LISTS ARG_PUBLIC_HEADERS)
        set_property(GLOBAL APPEND PROPERTY SORVANE_PUBLIC_HEADERS
                     ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
endfunction()

# sorvane_test(NAME SOURCES ... [LIBRARIES ...] [WRAPPER SCRIPT])
# A Qt Test suite registered with CTest, linked against the library and the local OCS server.
# WRAPPER names a script that CTest runs with the suite as its argument, for suites that need a
# service started around them.
function(sorvane_test name)
    cmake_parse_arguments(ARG "" "WRAPPER" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Velk6Sorvane SorvaneOcsServer Qt6::Test ${ARG_LIBRARIES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1"
        TIMEOUT 300)
endfunction()

# sorvane_benchmark(NAME SOURCES ... [LIBRARIES ...] [INCLUDES ...] [INTERNALS])
# A benchmark program, run on demand and never registered with CTest. INTERNALS marks one that
# reaches the library's internal classes (the built-in platform, say): those are exported only
# from a developer build, so such a benchmark is built only there and a user's build links.
function(sorvane_benchmark name)
    cmake_parse_arguments(ARG "INTERNALS" "" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
    if(ARG_INTERNALS AND NOT SORVANE_DEVELOPER_BUILD)
        set_property(GLOBAL APPEND PROPERTY SORVANE_SKIPPED_BENCHMARKS ${name})
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Velk6Sorvane ${ARG_LIBRARIES})
    if(ARG_INCLUDES)
        target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    endif()
endfunction()
