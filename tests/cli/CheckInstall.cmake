# Installs the component ravelind-extract of the tree BUILD into PREFIX and checks that it holds
# exactly the program, its compressed manual page and the package's copyright and changelog,
# and that the installed program runs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                        --component ravelind-extract
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected
    bin/ravelind-extract
    share/doc/ravelind-extract/changelog.gz
    share/doc/ravelind-extract/copyright
    share/man/man1/ravelind-extract.1.gz)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()
execute_process(COMMAND ${PREFIX}/bin/ravelind-extract --version
                OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "ravelind-extract ${VERSION}\n")
    message(FATAL_ERROR "the installed program answers ${result}: ${version}")
endif()
# gzip's magic number: the page and the changelog are installed compressed.
foreach(file share/man/man1/ravelind-extract.1.gz share/doc/ravelind-extract/changelog.gz)
    file(READ ${PREFIX}/${file} magic LIMIT 2 HEX)
    if(NOT magic STREQUAL "1f8b")
        message(FATAL_ERROR "${file} is not compressed")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
