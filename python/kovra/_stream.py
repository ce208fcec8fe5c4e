# SPDX-License-Identifier: MIT
"""The disc stream of an image as a read-only, seekable raw file object."""

from __future__ import annotations

import io
from typing import TYPE_CHECKING, Union

from kovra._stream_read import Cursor
from kovra._unshared import Unshared

if TYPE_CHECKING:
    from kovra._image import Image


class Stream(Unshared, io.RawIOBase):
    """The disc stream of an Image: 2048 bytes of user data per sector, audio
    as zeros, made by Image.stream().

    Reads go through kovra_handle_read_buffer_at_offset at the stream's own
    position, so several streams of one image do not disturb each other.
    Seeking beyond the end is allowed; reads there give no bytes. A sector
    that cannot be read or converted raises kovra.Error, with the position
    left where the read began. Closing the stream leaves the image open;
    closing the image ends the stream too.
    """

    _instead = "call Image.stream() for another"

    def __init__(self, image: Image) -> None:
        super().__init__()
        self._image = image
        self._cursor = Cursor(image, 0)
        # Reads go straight to the cursor, whose attributes cost a fraction
        # of a file object's.
        self.readinto = self._cursor.readinto  # type: ignore[assignment]

    def _check_usable(self) -> None:
        if self.closed:
            raise ValueError("I/O operation on a closed stream")
        if self._image.closed:
            raise ValueError("I/O operation on a closed image")

    def readable(self) -> bool:
        self._check_usable()
        return True

    def seekable(self) -> bool:
        self._check_usable()
        return True

    def readinto(self, buffer: Union[bytearray, memoryview]) -> int:  # type: ignore[override]
        """Reads up to len(buffer) bytes at the position into buffer and moves
        the position past them; returns their number, 0 at the end."""
        return self._cursor.readinto(buffer)

    def close(self) -> None:
        """Closes the stream; the image stays open."""
        self._cursor.reads = None
        super().close()

    def readall(self) -> bytes:
        """Everything from the position to the end of the stream."""
        self._check_usable()
        data = bytearray(max(self._image.media_size - self._cursor.position, 0))
        total = 0
        with memoryview(data) as view:
            while total < len(data):
                count = self.readinto(view[total:])
                if count == 0:
                    break
                total += count
        del data[total:]
        return bytes(data)

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        """Moves the position to offset from the start (SEEK_SET), the
        position (SEEK_CUR) or the end (SEEK_END); returns the new position.
        A position before the start raises ValueError."""
        self._check_usable()
        if isinstance(offset, bool) or not isinstance(offset, int):
            raise TypeError("offset must be an int, not %s" % type(offset).__name__)
        bases = {io.SEEK_SET: 0, io.SEEK_CUR: self._cursor.position, io.SEEK_END: self._image.media_size}
        if whence not in bases:
            raise ValueError("invalid whence (%r, should be 0, 1 or 2)" % (whence,))
        position = bases[whence] + offset
        if position < 0:
            raise ValueError("negative seek position %d" % position)
        self._cursor.position = position
        return position

    def tell(self) -> int:
        """The position: the offset in the disc stream of the next read."""
        self._check_usable()
        return self._cursor.position

    def __repr__(self) -> str:
        return "<kovra.Stream of %r at %d>" % (self._image.cue_sheet, self._cursor.position)
