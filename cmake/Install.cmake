# What `cmake --install` puts where: the program, its desktop entry, its icon in the hicolor
# theme and its AppStream metainfo. The tests, the benchmarks and the build tools stay behind.
include(GNUInstallDirs)

if(NOT TARGET ravelind)
    return()
endif()

set(RAVELIND_APPSTREAM_ID org.ravelind.Ravelind CACHE STRING
    "AppStream component id; the metainfo file in packaging/ carries the same name")

# The program links only the system's Qt, so the installed copy needs no search path of its own.
set_target_properties(ravelind PROPERTIES INSTALL_RPATH "")
install(TARGETS ravelind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/ravelind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${RAVELIND_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The theme's icons are rendered from the picture the program embeds, so they cannot drift
# apart from it.
add_executable(ravelind-render-icons packaging/RenderIcons.cpp)
target_compile_features(ravelind-render-icons PRIVATE cxx_std_20)
target_link_libraries(ravelind-render-icons PRIVATE Qt6::Gui ravelind_warnings)
set(icon_source ${PROJECT_SOURCE_DIR}/window/ravelind.xpm)
set(icon_folder ${PROJECT_BINARY_DIR}/icons)
add_custom_command(
    OUTPUT ${icon_folder}/32x32/ravelind.png ${icon_folder}/256x256/ravelind.png
           ${icon_folder}/scalable/ravelind.svg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}/32x32 ${icon_folder}/256x256
            ${icon_folder}/scalable
    COMMAND ravelind-render-icons ${icon_source} ${icon_folder}/32x32/ravelind.png
            ${icon_folder}/256x256/ravelind.png ${icon_folder}/scalable/ravelind.svg
    DEPENDS ravelind-render-icons ${icon_source}
    COMMENT "Rendering the program icon for the hicolor theme"
    VERBATIM)
add_custom_target(ravelind-icons ALL
    DEPENDS ${icon_folder}/32x32/ravelind.png ${icon_folder}/256x256/ravelind.png
            ${icon_folder}/scalable/ravelind.svg)
foreach(size 32x32 256x256 scalable)
    install(DIRECTORY ${icon_folder}/${size}/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
