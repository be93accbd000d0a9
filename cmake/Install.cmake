# What `cmake --install` puts where for the window: the program, its manual page, its desktop
# entry, its icon in the hicolor theme, its AppStream metainfo, and the package's copyright and
# changelog, all in the install component `ravelind` (the Debian package of the same name). The
# command line installs its own component from cli/. The tests, the benchmarks and the build
# tools stay behind.
include(GNUInstallDirs)

if(NOT TARGET ravelind)
    return()
endif()

set(RAVELIND_APPSTREAM_ID org.ravelind.Ravelind CACHE STRING
    "AppStream component id; the metainfo file in packaging/ carries the same name")

# The program links only the system's Qt, so the installed copy needs no search path of its own.
set_target_properties(ravelind PROPERTIES INSTALL_RPATH "")
install(TARGETS ravelind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ravelind)
ravelind_strip_as_debian(ravelind ravelind)
ravelind_manual_page(ravelind 1 ${PROJECT_SOURCE_DIR}/packaging/ravelind.1.scd ravelind)
ravelind_package_documents(ravelind)
install(FILES packaging/ravelind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT ravelind)
install(FILES packaging/${RAVELIND_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ravelind)

# The theme's icon sizes are rendered from the one drawing, except 16 and 48, which have
# drawings of their own on their pixel grid (the 32-unit drawing blurs at half and 1.5 times its
# size); the program's own 32 x 32 icon (window/ravelind.xpm) is the same picture drawn pixel by
# pixel.
find_program(RAVELIND_RSVG_CONVERT rsvg-convert REQUIRED
             DOC "SVG renderer (Debian package librsvg2-bin)")
set(icon_source ${PROJECT_SOURCE_DIR}/packaging/ravelind.svg)
set(icon_files)
foreach(size 16 32 48 64 128 256)
    set(folder ${PROJECT_BINARY_DIR}/icons/${size}x${size})
    set(drawing ${icon_source})
    if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/ravelind-${size}.svg)
        set(drawing ${PROJECT_SOURCE_DIR}/packaging/ravelind-${size}.svg)
    endif()
    add_custom_command(OUTPUT ${folder}/ravelind.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${RAVELIND_RSVG_CONVERT} --width ${size} --height ${size}
                --output ${folder}/ravelind.png ${drawing}
        DEPENDS ${drawing}
        COMMENT "Rendering the program icon at ${size} x ${size}"
        VERBATIM)
    list(APPEND icon_files ${folder}/ravelind.png)
    install(FILES ${folder}/ravelind.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT ravelind)
endforeach()
add_custom_target(ravelind-icons ALL DEPENDS ${icon_files})
install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT ravelind)
