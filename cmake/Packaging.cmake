# `cpack` in the build tree makes one Debian package per front end, each from the install
# component of the same name: `ravelind-extract` (cli/) always, `ravelind` (Install.cmake) when
# the tree builds the window. Both are binary packages of the one source `ravelind`.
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
# long DESCRIPTION shorter than 80 characters. A package named otherwise than the source says
# where it comes from, as Debian's binary packages do; its changelog is the source's.
function(ravelind_debian_package component summary description)
    cmake_parse_arguments(PARSE_ARGV 3 ARG "" "DEPENDS;RECOMMENDS" "")
    string(TOUPPER ${component} upper)
    set(prefix CPACK_DEBIAN_${upper})
    set(${prefix}_PACKAGE_NAME ${component} PARENT_SCOPE)
    if(NOT component STREQUAL CPACK_PACKAGE_NAME)
        set(${prefix}_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME} PARENT_SCOPE)
    endif()
    set(${prefix}_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
    set(${prefix}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
    set(${prefix}_PACKAGE_DEPENDS "${ARG_DEPENDS}" PARENT_SCOPE)
    set(${prefix}_PACKAGE_RECOMMENDS "${ARG_RECOMMENDS}" PARENT_SCOPE)
    set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${component} PARENT_SCOPE)
endfunction()

# The window. Its design font has the metrics of Liberation Sans; Qt's translations put the
# standard dialogs into the user's language, and the program runs without them.
if(TARGET ravelind)
    ravelind_debian_package(ravelind
        "${PROJECT_DESCRIPTION}"
        "A one-window desktop program with a German user interface. It reads a
sequence record in the NCBI flat-file layout (GenBank or GenPept), as text or
as a saved HTML page, and writes the residue letters of its sequence section
into a protein chain file (.ptn), by a column method fitted to NCBI's layout
or by a filter that drops spaces and digits."
        DEPENDS "${RAVELIND_WINDOW_FONT_PACKAGE}"
        RECOMMENDS "qt6-translations-l10n")
endif()

# The command line: the program's own links alone, no Qt, for servers and pipelines.
ravelind_debian_package(ravelind-extract
    "Extracts the sequences of GenBank, EMBL and UniProtKB records in a shell"
    "The command-line program of Ravelind, for shells, scripts, pipelines and
machines without a display. It reads sequence records in the flat-file
layouts of GenBank/GenPept, EMBL/ENA and UniProtKB, as text or as saved HTML
pages, plain or compressed by gzip, xz, bzip2 or zstd, from files or standard
input, and writes the residue letters of each record's sequence section into
a protein chain file (.ptn), into FASTA or to standard output: each record by
its own layout, or by the window's column method or filter. For the window's
two methods each run is the run of the window in the package ravelind, with
the same results and messages, for one file or a whole batch; it needs no Qt.")

# The Python package: the module of the system's Python 3 (the one Debian release's minor
# version, as dh_python3 would pin it) and the libraries it links.
if(TARGET _ravelind)
    set(python_major ${RAVELIND_PYTHON_VERSION_MAJOR})
    set(python_minor ${RAVELIND_PYTHON_VERSION_MINOR})
    math(EXPR python_next "${python_minor} + 1")
    ravelind_debian_package(python3-ravelind
        "Extracts the sequences of GenBank, EMBL and UniProtKB records in Python 3"
        "The Python 3 package ravelind: the extraction of Ravelind for Python
programs. It iterates over the records of GenBank/GenPept, EMBL/ENA and
UniProtKB files, plain or compressed by gzip, xz, bzip2 or zstd, or of open
binary files, each with its identifier, definition and residue letters, in
constant memory and without the interpreter's lock, and writes a record's
chain into a protein chain file (.ptn) as the program ravelind does."
        DEPENDS "python3 (>= ${python_major}.${python_minor}), python3 (<< ${python_major}.${python_next})")
    set(CPACK_DEBIAN_PYTHON3-RAVELIND_PACKAGE_SECTION python)
endif()

include(CPack)
