# Installs the library into a private prefix, then builds and runs a small application against
# it, once through find_package() and once through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_RPATH=${prefix}/lib)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)

# pkg-config: compile the same source with the flags the .pc file gives.
file(GLOB_RECURSE pc_files ${prefix}/*/Velk6Sorvane.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND pkg-config --cflags --libs Velk6Sorvane
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know Velk6Sorvane")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ -std=c++17 -fPIC ${CONSUMER_DIR}/main.cpp -o ${WORK_DIR}/consumer-pkgconfig ${flags}
    -Wl,-rpath,${prefix}/lib)
run(${WORK_DIR}/consumer-pkgconfig)

# Only the prefixed form may work: a flat <provider.h> would collide with an application's files.
file(WRITE ${WORK_DIR}/flat.cpp "#include <provider.h>\nint main() { return 0; }\n")
execute_process(COMMAND c++ -std=c++17 -fPIC -fsyntax-only ${WORK_DIR}/flat.cpp ${flags}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "a flat #include <provider.h> compiles against the installed package")
endif()
