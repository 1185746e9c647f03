# Writes a tool's man page with help2man from the tool's own --help and --version, then lifts the
# help's "Commands:" and "Exit status:" blocks, which help2man takes for sub-sections of the
# options, into sections of their own (COMMANDS, EXIT STATUS), as man pages have them.
#
# cmake -DHELP2MAN=... -DPROGRAM=... -DSUMMARY=... -DPAGE=... -P MakeManPage.cmake
execute_process(
    COMMAND ${HELP2MAN} --no-info --name=${SUMMARY} --output=${PAGE} ${PROGRAM}
    RESULT_VARIABLE result
    ERROR_VARIABLE error
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${error}")
endif()
file(READ ${PAGE} roff)
string(REPLACE ".SS \"Commands:\"" ".SH COMMANDS" roff "${roff}")
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" roff "${roff}")
if(NOT roff MATCHES "\\.SH \"EXIT STATUS\"")
    message(FATAL_ERROR "${PROGRAM} --help has no \"Exit status:\" block for its man page")
endif()
file(WRITE ${PAGE} "${roff}")
