# A tool's --help, which also becomes its man page, must not show the key it would read from the
# environment (a default shown from BRELVANE_KEY would print it).
set(marker "help-must-not-show-7f3a9c")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env BRELVANE_KEY=${marker} ${TOOL} --help
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE result
    TIMEOUT 30
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} --help exited with ${result}: ${err}")
endif()
string(FIND "${out}${err}" "${marker}" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "${TOOL} --help shows the value of BRELVANE_KEY")
endif()
if(NOT out MATCHES "--help")
    message(FATAL_ERROR "${TOOL} --help printed no option list:\n${out}")
endif()
