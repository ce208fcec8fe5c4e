# SPDX-License-Identifier: MIT
"""The reads of an image's disc stream: one call of
kovra_handle_read_buffer_at_offset per read, made with what earlier reads
left ready. A read that succeeds formats nothing and makes nothing but the
ctypes object over the caller's buffer; messages are made when one fails."""

from __future__ import annotations

import ctypes
import threading
from typing import TYPE_CHECKING, Optional, Union

from kovra import _library

if TYPE_CHECKING:
    from kovra._image import Image

# Looked up once: a method of a ctypes type is found through its metaclass,
# slowly enough to show in every read.
_byref = ctypes.byref
_over_first_byte = ctypes.c_char.from_buffer


class StreamReads:
    """What the reads of one image share, used under the image's lock: the
    function without parameter types, so that ctypes passes its arguments as
    they are instead of converting each of every call, and those arguments,
    made once: the handle, the offset (set for each read), the size (made
    again when it changes) and the error out-parameter (a failure frees what
    it held; a success leaves it null)."""

    __slots__ = ("lock", "handle", "media_size", "function", "offset", "size", "size_argument", "error",
                 "error_reference")

    def __init__(self, library: ctypes.CDLL, handle: ctypes.c_void_p, lock: threading.Lock, media_size: int) -> None:
        self.lock = lock
        # None once the image is closed.
        self.handle: Optional[object] = ctypes.c_void_p.from_param(handle.value)
        self.media_size = media_size
        self.function = _library.unchecked(library, "kovra_handle_read_buffer_at_offset")
        self.offset = ctypes.c_int64()
        self.size = 0
        self.size_argument = ctypes.c_uint64.from_param(0)
        self.error = ctypes.c_void_p()
        self.error_reference = ctypes.byref(self.error)


class Cursor:
    """A position in an image's disc stream and the reads there: a stream's,
    or one read of Image.read_at. A plain object, whose attributes cost a
    fraction of a file object's."""

    __slots__ = ("image", "reads", "position")

    def __init__(self, image: Image, position: int) -> None:
        self.image = image
        # None once the stream is closed.
        self.reads: Optional[StreamReads] = image._reads
        # An int of 0 or more: the callers check it.
        self.position = position

    def readinto(self, buffer: Union[bytearray, memoryview]) -> int:
        """Reads up to the size of buffer (a writable buffer) at the position
        and moves the position past what was read; returns its size."""
        reads = self.reads
        if reads is None:
            raise ValueError("I/O operation on a closed stream")
        size = len(buffer) if type(buffer) is bytearray else _writable_size(buffer)
        offset = self.position
        # Offsets at or beyond the end read nothing, however large.
        if size == 0 or offset >= reads.media_size:
            if reads.handle is None:
                raise ValueError("I/O operation on a closed image")
            return 0
        lock = reads.lock
        lock.acquire()
        try:
            handle = reads.handle
            if handle is None:
                raise ValueError("I/O operation on a closed image")
            if size != reads.size:
                reads.size_argument = ctypes.c_uint64.from_param(size)
                reads.size = size
            reads.offset.value = offset
            # The ctypes object over the buffer's first byte holds an export
            # of the buffer for the call only: no thread can resize it while
            # the library writes into it, and the caller can once it returns.
            count: int = reads.function(
                handle, _byref(_over_first_byte(buffer)), reads.size_argument, reads.offset, reads.error_reference
            )
            if count == -1:
                self.image._read_failed(reads, size, offset)
        finally:
            lock.release()
        self.position = offset + count
        return count


def _writable_size(buffer: object) -> int:
    """The size in bytes of a buffer other than a bytearray; TypeError when
    it cannot be written."""
    with memoryview(buffer) as view:  # type: ignore[arg-type]
        if view.readonly:
            raise TypeError("reading needs a writable buffer, not %s" % type(buffer).__name__)
        return view.nbytes
