# Release builds of every program are hardened as Debian builds its packages: checked buffer
# functions, stack protectors, position-independent executables, and a relocation table that is
# read-only once the program has started. Sanitizer and fuzzing builds instrument the same
# functions themselves and go without.
if(RAVELIND_SANITIZE OR RAVELIND_TSAN OR RAVELIND_FUZZ)
    return()
endif()
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(release "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${release}:-D_FORTIFY_SOURCE=2>" "$<${release}:-fstack-protector-strong>")
add_link_options("$<${release}:LINKER:-z,relro,-z,now>")
