# Runs a command that reads INPUT on its standard input and writes OUTPUT on its standard output:
#   cmake -DINPUT=in -DOUTPUT=out -P Filter.cmake -- COMMAND [ARGUMENT...]
# Build steps like gzip take their files this way, without a shell in between.
set(command)
set(seen_separator FALSE)
foreach(index RANGE ${CMAKE_ARGC})
    if(seen_separator AND DEFINED CMAKE_ARGV${index})
        list(APPEND command "${CMAKE_ARGV${index}}")
    elseif("${CMAKE_ARGV${index}}" STREQUAL "--")
        set(seen_separator TRUE)
    endif()
endforeach()
execute_process(COMMAND ${command} INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}.part"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${command} failed on ${INPUT}: ${result}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
