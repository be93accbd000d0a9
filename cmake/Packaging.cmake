# `cpack` in the build tree makes one Debian package per install component of Install.cmake.
# A front end that is packaged on its own adds its component with ravelind_debian_package()
# before this file includes CPack.
if(NOT TARGET ravelind)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME ravelind)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RAVELIND_PACKAGE_CONTACT})
# Each package's summary is the first line of its own description. CPack would put the
# project's summary in front of every one unless the summary is CPack's own default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries come from each program's own links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Modes as Debian's tools set them, whatever the umask of the machine that builds.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ravelind_debian_package(COMPONENT SUMMARY DESCRIPTION [DEPENDS text] [RECOMMENDS text]):
# the package named COMPONENT, made of that install component. Debian wants the lines of the
# long DESCRIPTION shorter than 80 characters.
function(ravelind_debian_package component summary description)
    cmake_parse_arguments(PARSE_ARGV 3 ARG "" "DEPENDS;RECOMMENDS" "")
    string(TOUPPER ${component} upper)
    set(prefix CPACK_DEBIAN_${upper})
    set(${prefix}_PACKAGE_NAME ${component} PARENT_SCOPE)
    set(${prefix}_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
    set(${prefix}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
    set(${prefix}_PACKAGE_DEPENDS "${ARG_DEPENDS}" PARENT_SCOPE)
    set(${prefix}_PACKAGE_RECOMMENDS "${ARG_RECOMMENDS}" PARENT_SCOPE)
    set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${component} PARENT_SCOPE)
endfunction()

# The window. Its design font has the metrics of Liberation Sans; Qt's translations put the
# standard dialogs into the user's language, and the program runs without them.
ravelind_debian_package(ravelind
    "${PROJECT_DESCRIPTION}"
    "A one-window desktop program with a German user interface. It reads a
sequence record in the NCBI flat-file layout (GenBank or GenPept), as text or
as a saved HTML page, and writes the residue letters of its sequence section
into a protein chain file (.ptn), by a column method fitted to NCBI's layout
or by a filter that drops spaces and digits."
    DEPENDS "fonts-liberation2"
    RECOMMENDS "qt6-translations-l10n")

include(CPack)
