#!/usr/bin/python3
"""A FUSE view of a folder whose files show the real ones' names, sizes and time stamps, yet fail
every read with EIO, as a failing disk under a network or FUSE file system does; it takes no
writes. Mounts FOLDER at VIEW and returns once the view is there (the file system goes on in the
background until VIEW is unmounted).

    UnreadableView.py FOLDER VIEW
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class UnreadableView(Operations):
    # The time stamps in nanoseconds, as the sameness net compares them.
    use_ns = True

    def __init__(self, folder):
        self.folder = folder

    def _real(self, path):
        return os.path.join(self.folder, path.lstrip("/"))

    def getattr(self, path, fh=None):
        status = os.lstat(self._real(path))
        return {"st_mode": status.st_mode, "st_nlink": status.st_nlink,
                "st_size": status.st_size, "st_uid": status.st_uid, "st_gid": status.st_gid,
                "st_atime": status.st_atime_ns, "st_mtime": status.st_mtime_ns,
                "st_ctime": status.st_ctime_ns}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC):
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        raise FuseOSError(errno.EIO)


if __name__ == "__main__":
    FUSE(UnreadableView(os.path.abspath(sys.argv[1])), sys.argv[2], foreground=False,
         nothreads=True)
