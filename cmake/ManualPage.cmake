# Makes a manual page of an scdoc source:
#   cmake -DSCDOC=scdoc -DINPUT=page.scd -DOUTPUT=page -P ManualPage.cmake
# scdoc asks for no hyphenation (".nh") before the page's ".TH", but groff loads its man macros
# only at that ".TH" (andoc.tmac), and loading them turns hyphenation on again, so man showed
# the page hyphenated all the same. The request is moved behind ".TH". Beside it the page tells
# groff that the hyphen a word holds is no place for a break either, so that "--all-records"
# cannot end a line as "--all-"; other formatters pass over that request.
execute_process(COMMAND ${SCDOC} INPUT_FILE "${INPUT}" OUTPUT_VARIABLE page
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SCDOC} failed on ${INPUT}: ${result}")
endif()
string(FIND "${page}" "\n.nh\n" request)
string(FIND "${page}" "\n.TH " title)
if(request EQUAL -1 OR title EQUAL -1 OR title LESS request)
    message(FATAL_ERROR "${SCDOC} did not write .nh before .TH into the page of ${INPUT}")
endif()
string(SUBSTRING "${page}" 0 ${request} before)
math(EXPR after "${request} + 4")
string(SUBSTRING "${page}" ${after} -1 rest)
string(FIND "${rest}" "\n.TH " title)
math(EXPR title "${title} + 1")
string(SUBSTRING "${rest}" ${title} -1 fromTitle)
string(FIND "${fromTitle}" "\n" titleEnd)
math(EXPR titleEnd "${titleEnd} + 1")
string(SUBSTRING "${rest}" 0 ${title} beforeTitle)
string(SUBSTRING "${fromTitle}" 0 ${titleEnd} titleLine)
string(SUBSTRING "${fromTitle}" ${titleEnd} -1 body)
file(WRITE "${OUTPUT}.part"
     "${before}${beforeTitle}${titleLine}.nh\n.if \\n(.g .cflags 0 -\n${body}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
