# `cpack` in the build tree makes a Debian package of what Install.cmake installs.
if(NOT TARGET ravelind)
    return()
endif()

set(RAVELIND_PACKAGE_CONTACT "Ravelind developers" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelind)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RAVELIND_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Debian wants the lines of the long description shorter than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A one-window desktop program with a German user interface. It reads a
sequence record in the NCBI flat-file layout (GenBank or GenPept), as text or
as a saved HTML page, and writes the residue letters of its sequence section
into a protein chain file (.ptn), by a column method fitted to NCBI's layout
or by a filter that drops spaces and digits.")
set(CPACK_STRIP_FILES ON)
# The window's files only: the command line's (install component cli) are no part of this package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Qt and C++ libraries come from the program's own links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's design font has the metrics of Liberation Sans; Qt's translations put the
# standard dialogs into the user's language, and the program runs without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
