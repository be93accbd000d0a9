# Every catalog of po/ against the texts of batch/, cli/ and the core's I/O errors: each text the program marks for translation
# has a translation that is neither missing nor fuzzy, no catalog holds a text the program no
# longer has, and msgfmt --check finds nothing (the c-format values of a translation among it).
# Run as cmake -DSOURCE=... -DWORK=... -P CheckCatalogs.cmake.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
file(MAKE_DIRECTORY ${WORK})
file(GLOB program_sources RELATIVE ${SOURCE} ${SOURCE}/batch/*.cpp ${SOURCE}/cli/*.cpp)
# The core's I/O errors, whose words the batch translates by the core's own texts.
list(APPEND program_sources extraction/Errors.cpp)
list(SORT program_sources)
set(template ${WORK}/ravelind-extract.pot)
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_
                        --add-comments=TRANSLATORS: --package-name=ravelind-extract
                        -o ${template} ${program_sources}
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "xgettext failed")
endif()
file(STRINGS ${SOURCE}/po/LINGUAS languages REGEX "^[^#]")
foreach(language ${languages})
    set(catalog ${SOURCE}/po/${language}.po)
    execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${catalog}
                    RESULT_VARIABLE failed ERROR_VARIABLE report)
    if(failed OR report MATCHES "warning|fuzzy|untranslated")
        message(FATAL_ERROR "${language}.po: ${report}")
    endif()
    # A text of the program that the catalog lacks, or has untranslated or fuzzy.
    execute_process(COMMAND ${MSGCMP} ${catalog} ${template} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${language}.po lacks texts of the program (above)")
    endif()
    # A text of the catalog that the program no longer has.
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${template} ${catalog}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${language}.po holds texts the program no longer has (above)")
    endif()
endforeach()
