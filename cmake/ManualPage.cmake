# Makes a manual page of an scdoc source:
#   cmake -DSCDOC=scdoc -DINPUT=page.scd -DOUTPUT=page -P ManualPage.cmake
# scdoc's page asks for no hyphenation (".nh"), which keeps groff from splitting a word, but a
# line may still break after a hyphen that a word holds, so that "--all-records" ends a line as
# "--all-". The page tells groff that a hyphen is no place for a break either; other formatters
# pass over the request.
execute_process(COMMAND ${SCDOC} INPUT_FILE "${INPUT}" OUTPUT_VARIABLE page
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SCDOC} failed on ${INPUT}: ${result}")
endif()
string(FIND "${page}" "\n.nh\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${SCDOC} wrote no request for no hyphenation (.nh) into the page of ${INPUT}")
endif()
string(REPLACE "\n.nh\n" "\n.nh\n.if \\n(.g .cflags 0 -\n" page "${page}")
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
