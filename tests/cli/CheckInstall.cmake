# Installs the component ravelind-extract of the tree BUILD into PREFIX and checks that it holds
# exactly the program, its catalogs, its bash completion, its compressed manual page and the
# package's copyright and changelog, and that the installed program runs.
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
    share/bash-completion/completions/ravelind-extract
    share/doc/ravelind-extract/changelog.gz
    share/doc/ravelind-extract/copyright
    share/locale/de/LC_MESSAGES/ravelind-extract.mo
    share/man/man1/ravelind-extract.1.gz)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()
execute_process(COMMAND ${PREFIX}/bin/ravelind-extract --version
                OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "ravelind-extract ${VERSION}\n")
    message(FATAL_ERROR "the installed program answers ${result}: ${version}")
endif()
# The installed program finds its catalogs where they were installed.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=RAVELIND_TEXTDOMAINDIR LC_ALL=C.UTF-8
                        LANGUAGE=de ${PREFIX}/bin/ravelind-extract --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT help MATCHES "\nAufruf: ravelind-extract ")
    message(FATAL_ERROR "the installed program's help is not German: ${result}: ${help}")
endif()
# gzip's magic number: the page and the changelog are installed compressed.
foreach(file share/man/man1/ravelind-extract.1.gz share/doc/ravelind-extract/changelog.gz)
    file(READ ${PREFIX}/${file} magic LIMIT 2 HEX)
    if(NOT magic STREQUAL "1f8b")
        message(FATAL_ERROR "${file} is not compressed")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
