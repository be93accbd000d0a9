"""Prints the folder, relative to the prefix given, where this interpreter imports packages that
are installed under that prefix: the install folder of `cmake --install --prefix PREFIX`."""
import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
schemes = sysconfig.get_scheme_names()
base = os.path.normpath(sys.base_prefix)
if "deb_system" in schemes and prefix == base:
    # Debian's packages of the system: lib/python3/dist-packages, for every Python 3.
    folder = sysconfig.get_path("platlib", "deb_system")
elif "posix_local" in schemes and prefix == os.path.join(base, "local"):
    # Debian's Python looks for what the administrator installs in /usr/local/lib/pythonX.Y/dist-packages.
    folder = sysconfig.get_path("platlib", "posix_local")
else:
    folder = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
print(os.path.relpath(folder, prefix))
