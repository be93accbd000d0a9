# Files that every installed program and every Debian package carries besides the program: its
# manual page and the package's copyright and changelog. Each goes to the install component that
# the caller names, so that each package gets its own.

find_program(RAVELIND_SCDOC scdoc REQUIRED DOC "Manual page compiler (Debian package scdoc)")
find_program(RAVELIND_GZIP gzip REQUIRED)

set(RAVELIND_PACKAGE_CONTACT "Ravelind developers <maintainers@ravelind.invalid>" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"; the default names no real address")
if(NOT RAVELIND_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
    message(FATAL_ERROR "RAVELIND_PACKAGE_CONTACT must read \"Name <address>\", "
                        "not \"${RAVELIND_PACKAGE_CONTACT}\"; set it with "
                        "-DRAVELIND_PACKAGE_CONTACT=..., or drop a value that an older tree "
                        "kept with -URAVELIND_PACKAGE_CONTACT")
endif()

# The date of this release (the changelog's), so that the pages do not change from build to build.
set(RAVELIND_RELEASE_EPOCH 1798675200)

# Compresses `input` into `output` as Debian wants it: best compression, no name or time inside.
function(ravelind_gzip input output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
                -P ${PROJECT_SOURCE_DIR}/cmake/Filter.cmake -- ${RAVELIND_GZIP} -9 -n -c
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/Filter.cmake
        VERBATIM)
endfunction()

# ravelind_manual_page(NAME SECTION SOURCE COMPONENT): the scdoc page SOURCE, installed gzipped
# as NAME.SECTION.gz.
function(ravelind_manual_page name section source component)
    set(folder ${PROJECT_BINARY_DIR}/man)
    set(page ${folder}/${name}.${section})
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${RAVELIND_RELEASE_EPOCH}
                ${CMAKE_COMMAND} -DSCDOC=${RAVELIND_SCDOC} -DINPUT=${source} -DOUTPUT=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
        COMMENT "Making the manual page ${name}(${section})"
        VERBATIM)
    ravelind_gzip(${page} ${page}.gz)
    add_custom_target(${name}-manual-page ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${component})
endfunction()

# ravelind_package_documents(PACKAGE): the copyright and the changelog in the doc folder of the
# Debian package PACKAGE (its install component of the same name).
function(ravelind_package_documents package)
    set(changelog ${PROJECT_BINARY_DIR}/changelog)
    if(NOT TARGET ravelind-changelog)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
        ravelind_gzip(${changelog} ${changelog}.gz)
        add_custom_target(ravelind-changelog ALL DEPENDS ${changelog}.gz)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endfunction()

# ravelind_strip_as_debian(TARGET COMPONENT [DESTINATION]): where the install strips, the
# installed program (in DESTINATION, by default the programs' folder) also loses the compiler's
# notes, as dh_strip removes them from Debian's own packages.
function(ravelind_strip_as_debian target component)
    set(destination ${CMAKE_INSTALL_BINDIR})
    if(ARGC GREATER 2)
        set(destination ${ARGV2})
    endif()
    set(program "${destination}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
endfunction()
