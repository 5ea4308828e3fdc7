# Runs PROGRAM --help-man and writes what it prints to OUTPUT; a failing program fails the build
# and leaves no page behind.
execute_process(COMMAND ${PROGRAM} --help-man
    OUTPUT_VARIABLE page
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR page STREQUAL "")
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} --help-man failed (${status}): ${errors}")
endif()
file(WRITE ${OUTPUT} "${page}")
