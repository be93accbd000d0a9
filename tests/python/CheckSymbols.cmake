# The Python module carries neither the command line's parser nor std::regex: it runs the batch
# alone. Run as cmake -DMODULE=... -P CheckSymbols.cmake.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR symbols STREQUAL "")
    message(FATAL_ERROR "nm could not list the symbols of ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]*(CLI::|std::__cxx11::basic_regex|std::regex_traits)[^\n]*" found
       "${symbols}")
if(found)
    list(LENGTH found count)
    list(GET found 0 first)
    message(FATAL_ERROR "${count} symbols of CLI11 or std::regex in the module, such as:\n${first}")
endif()
# The module's own functions are there, so that an empty listing cannot pass.
if(NOT symbols MATCHES "PyInit__ravelind")
    message(FATAL_ERROR "nm shows no PyInit__ravelind in ${MODULE}")
endif()
