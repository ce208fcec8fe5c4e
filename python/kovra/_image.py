# SPDX-License-Identifier: MIT
"""An opened disc image: a kovra handle with its cue sheet and data files
open, and the layout copied out of the handle's getters."""

from __future__ import annotations

import builtins
import ctypes
import errno
import os
import sys
import threading
import warnings
from typing import Any, Callable, Optional, Union

from kovra import _library
from kovra._error import Error, SectorError, SyntaxError, call, os_error, os_error_kind, raise_failure
from kovra._metadata import read_disc, read_track_fields
from kovra._records import DataFile, Decoded, Disc, FileType, SectorRange, Track, TrackType, msf
from kovra._stream import Stream
from kovra._stream_read import Cursor, StreamReads
from kovra._unshared import Unshared

PathLike = Union[str, "os.PathLike[str]"]

_READ_ACCESS = 1  # KOVRA_ACCESS_FLAG_READ
_POSITIONS_PER_DATA_FILE = 1  # KOVRA_POSITIONS_PER_DATA_FILE
_READING_EXACT = 0  # KOVRA_READING_EXACT
_READING_LENIENT = 1  # KOVRA_READING_LENIENT
_UTF8 = 0
_C_INT_RANGE = range(-(2**31), 2**31)
_WIDE_ENCODING = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
# The tool's names of the codecs (KOVRA_DECODED_CODEC_*).
_CODEC_NAMES = {1: "FLAC", 2: "Ogg Vorbis", 3: "Ogg Opus", 4: "MP3", 5: "AIFF", 6: "WAVE"}

# The library-wide codepage is process-wide: an open sets it for the names of
# its cue sheet and sets the one before back, one open at a time.
_codepage_lock = threading.Lock()


def _c_int(value: Optional[int], name: str) -> Optional[int]:
    """value, refused when it is not an int of the C type int (ctypes would
    cut it to its low bits)."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("%s must be an int, not %s" % (name, type(value).__name__))
    if value not in _C_INT_RANGE:
        raise ValueError("%s out of range: %d" % (name, value))
    return value


class Image(Unshared):
    """A disc image opened with kovra.open(): its layout and its disc stream.

    The layout (data_files, sessions, lead_outs, tracks, positions,
    number_of_sectors, media_size) is read once, when the image is opened. The disc stream is read
    through stream() or read_at(), a track's stored sectors through read_raw()
    and an audio track's samples through read_samples(). close() releases the handle with every file that it
    holds open; as a context manager the image closes itself. An image may be
    used from several threads: its calls into the library take turns.
    """

    _instead = "open its cue sheet again with kovra.open()"

    def __init__(self, library: ctypes.CDLL, handle: ctypes.c_void_p, cue_sheet: str) -> None:
        # Only kovra.open() makes images.
        self._library = library
        self._handle: Optional[ctypes.c_void_p] = handle
        self._lock = threading.Lock()
        self._cue_sheet = cue_sheet
        self._data_files = self._read_data_files()
        self._sessions = self._read_ranges("sessions", "session")
        self._lead_outs = self._read_ranges("lead_outs", "lead_out")
        self._tracks = _read_tracks(library, handle, cue_sheet)
        self._disc = read_disc(library, handle, "cannot read the layout of %s" % cue_sheet)
        reading = self._get_value(library.kovra_handle_get_positions_reading, ctypes.c_int)
        self._positions = "per-file" if reading == _POSITIONS_PER_DATA_FILE else "absolute"
        self._number_of_sectors = self._get_value(library.kovra_handle_get_number_of_sectors, ctypes.c_uint64)
        self._media_size = self._get_value(library.kovra_handle_get_media_size, ctypes.c_uint64)
        self._reads = StreamReads(library, handle, self._lock, self._media_size)
        self._bytes_per_sector = self._get_value(library.kovra_handle_get_bytes_per_sector, ctypes.c_uint32)
        self._reading_warnings = self._get_value(library.kovra_handle_get_number_of_reading_warnings, ctypes.c_int32)

    # The layout.

    @property
    def reading_warnings(self) -> int:
        """The number of things the library assumed in reading the cue sheet
        leniently and in finding its data files (0 for a sheet of the exact
        form whose data files lie where it names them)."""
        return self._reading_warnings

    @property
    def cue_sheet(self) -> str:
        """The path of the cue sheet, as it was given to kovra.open()."""
        return self._cue_sheet

    @property
    def data_files(self) -> tuple[DataFile, ...]:
        """The data files, one per FILE statement of the cue sheet."""
        return self._data_files

    @property
    def sessions(self) -> tuple[SectorRange, ...]:
        """The sessions that the cue sheet marks; none for most sheets."""
        return self._sessions

    @property
    def lead_outs(self) -> tuple[SectorRange, ...]:
        """The lead-outs that the cue sheet marks."""
        return self._lead_outs

    @property
    def tracks(self) -> tuple[Track, ...]:
        """The tracks, in the order of the cue sheet."""
        return self._tracks

    @property
    def disc(self) -> Disc:
        """What the cue sheet says about the disc beyond its layout: its
        CD-TEXT values, CATALOG, CDTEXTFILE and remarks ("disc" in
        `kovra info --json`)."""
        return self._disc

    @property
    def positions(self) -> str:
        """How the positions of the cue sheet were read: "absolute", counted
        from the start of the first data file, or, for a sheet with several
        FILEs whose positions restart in each, "per-file", counted from the
        start of each FILE's own data file (the library chooses when it opens
        the data files, by their sizes)."""
        return self._positions

    @property
    def number_of_sectors(self) -> int:
        """The number of sectors of the disc stream."""
        return self._number_of_sectors

    @property
    def media_size(self) -> int:
        """The size of the disc stream in bytes."""
        return self._media_size

    @property
    def bytes_per_sector(self) -> int:
        """The size of a sector of the disc stream: 2048."""
        return self._bytes_per_sector

    # The disc stream.

    def stream(self) -> Stream:
        """A new file object over the disc stream, positioned at its start.

        It reads 2048 bytes of user data per sector (audio as zeros) and seeks
        freely; each stream keeps its own position. Wrap it in
        io.BufferedReader for small reads. It stops working when the image is
        closed.
        """
        self._check_open()
        return Stream(self)

    def read_at(self, buffer: Union[bytearray, memoryview], offset: int) -> int:
        """Reads into buffer (any writable bytes-like object) the disc stream's
        bytes from offset on; returns how many were read, fewer than the
        buffer holds only at the end of the stream. Raises Error when a sector
        cannot be read or converted."""
        if type(offset) is not int:
            if isinstance(offset, bool) or not isinstance(offset, int):
                raise TypeError("offset must be an int, not %s" % type(offset).__name__)
            offset = int(offset)
        if offset < 0:
            raise ValueError("negative offset: %d" % offset)
        return Cursor(self, offset).readinto(buffer)

    def _read_failed(self, reads: StreamReads, size: int, offset: int) -> None:
        """Raises the failure of a read of size bytes at offset, held by the
        error of reads, as the exception of its kind."""
        try:
            raise_failure(self._library, reads.function, reads.error,
                          "cannot read %d bytes at offset %d of %s" % (size, offset, self._cue_sheet))
        except SectorError as failure:
            self._locate(failure, offset, size)
            raise

    def _locate(self, failure: SectorError, offset: int, size: int) -> None:
        """Sets the sector and the track of a failed read of size bytes at
        offset: the first of its sectors that fails when read alone."""
        sector_size = self._bytes_per_sector
        scratch = (ctypes.c_char * sector_size)()
        last = min(offset + size, self._media_size) - 1
        for sector in range(offset // sector_size, last // sector_size + 1):
            read = self._library.kovra_handle_read_buffer_at_offset(
                self._handle, scratch, sector_size, sector * sector_size, None
            )
            if read == -1:
                failure.sector = sector
                failure.track = next(
                    (
                        track.number
                        for track in self._tracks
                        if track.start_sector <= sector < track.start_sector + track.number_of_sectors
                    ),
                    None,
                )
                return

    # A track's sectors as stored, and audio as samples.

    def read_raw(self, track: Union[Track, int], first: int, count: int) -> bytes:
        """The stored sectors first to first + count - 1 of track (a Track or
        its number, 1 for the first), counted from the track's first sector
        (0), as the data file holds them: 2352, 2336 or 2048 bytes each,
        unchecked. Fewer come back only where the track ends."""
        return self._read_track(self._library.kovra_handle_read_track_sectors, "sectors", track, first, count)

    def read_samples(self, track: Union[Track, int], first: int, count: int) -> bytes:
        """The sectors first to first + count - 1 of an AUDIO track (a Track
        or its number) as 16-bit little-endian stereo PCM at 44100 Hz, 2352
        bytes a sector: BINARY data files as stored, MOTOROLA ones with each
        sample's bytes swapped, WAVE ones from their data chunk. Fewer come
        back only where the track ends; other tracks and data file types raise
        Error."""
        return self._read_track(self._library.kovra_handle_read_track_samples, "samples", track, first, count)

    def _read_track(
        self, function: Callable[..., Any], what: str, track: Union[Track, int], first: int, count: int
    ) -> bytes:
        number = track.number if isinstance(track, Track) else _c_int(track, "track")
        if number is None or number < 1:
            raise ValueError("track numbers start at 1, not %s" % number)
        for value, name in ((first, "first"), (count, "count")):
            if isinstance(value, bool) or not isinstance(value, int):
                raise TypeError("%s must be an int, not %s" % (name, type(value).__name__))
            if value < 0:
                raise ValueError("negative %s: %d" % (name, value))
        # first and count are checked against the track before they reach a
        # C type, where a large one would wrap around; the buffer holds what
        # the track can give, whatever was asked. (The library refuses a
        # track that the layout lacks before it takes either.)
        if number <= len(self._tracks):
            sectors = self._tracks[number - 1].number_of_sectors
            if first > sectors:
                raise ValueError("first out of range: track %d has %d sectors, not %d" % (number, sectors, first))
            count = min(count, sectors - first)
        action = "cannot read %s %d to %d of track %d of %s" % (what, first, first + count - 1, number, self._cue_sheet)
        with self._lock:
            self._check_open()
            index = number - 1
            size = ctypes.c_uint32()
            call(
                self._library,
                self._library.kovra_handle_get_track_bytes_per_sector,
                self._handle,
                index,
                ctypes.byref(size),
                action=action,
            )
            data = bytearray(count * size.value)
            if not data:
                return b""
            done = 0
            target = (ctypes.c_char * len(data)).from_buffer(data)
            try:
                while done < len(data):
                    read = int(
                        call(
                            self._library,
                            function,
                            self._handle,
                            index,
                            first + done // size.value,
                            ctypes.byref(target, done),
                            len(data) - done,
                            action=action,
                        )
                    )
                    if read == 0:
                        break
                    done += read
            finally:
                del target
        del data[done:]
        return bytes(data)

    # Closing.

    @property
    def closed(self) -> bool:
        """True once the image is closed."""
        return self._handle is None

    def close(self) -> None:
        """Closes the cue sheet and the data files and frees the handle. A
        closed image may be closed again. Raises Error when the library
        reports a failure; the handle is released all the same."""
        with self._lock:
            if self._handle is None:
                return
            handle = self._handle
            self._handle = None
            self._reads.handle = None
            call(
                self._library,
                self._library.kovra_handle_free,
                ctypes.byref(handle),
                action="cannot close %s" % self._cue_sheet,
            )

    def __enter__(self) -> Image:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __del__(self) -> None:
        handle = getattr(self, "_handle", None)
        if handle:
            # As files do, an image collected open says so.
            warnings.warn("unclosed kovra.Image %r" % self._cue_sheet, ResourceWarning, source=self)
            self._library.kovra_handle_free(ctypes.byref(handle), None)


    def __repr__(self) -> str:
        state = "closed" if self.closed else "%d sectors" % self._number_of_sectors
        return "<kovra.Image %r, %s>" % (self._cue_sheet, state)

    # Reading the layout out of the handle.

    def _check_open(self) -> None:
        if self._handle is None:
            raise ValueError("I/O operation on a closed image")

    def _call(self, function: Callable[..., Any], *arguments: Any) -> Any:
        return call(
            self._library,
            function,
            self._handle,
            *arguments,
            action="cannot read the layout of %s" % self._cue_sheet,
        )

    def _count(self, function: Callable[..., Any]) -> int:
        count = ctypes.c_int32()
        self._call(function, ctypes.byref(count))
        return count.value

    def _get_value(self, function: Callable[..., Any], kind: Any) -> int:
        value = kind()
        self._call(function, ctypes.byref(value))
        return int(value.value)

    def _read_data_files(self) -> tuple[DataFile, ...]:
        library = self._library
        data_files = []
        for index in range(self._count(library.kovra_handle_get_number_of_data_files)):
            data_file = ctypes.c_void_p()
            self._call(library.kovra_handle_get_data_file, index, ctypes.byref(data_file))
            try:
                data_files.append(self._read_data_file(index, data_file))
            finally:
                library.kovra_data_file_free(ctypes.byref(data_file), None)
        return tuple(data_files)

    def _read_data_file(self, index: int, data_file: ctypes.c_void_p) -> DataFile:
        library = self._library
        action = "cannot read the layout of %s" % self._cue_sheet
        text = _wide_text(library, data_file, "filename", action)
        kind = ctypes.c_uint8()
        call(library, library.kovra_data_file_get_type, data_file, ctypes.byref(kind), action=action)
        file_type = FileType(kind.value)
        # Where the library looks for it, as the library says.
        path = _wide_text(library, data_file, "path", action)
        try:
            file_size: Optional[int] = os.stat(path).st_size
        except (OSError, ValueError):
            file_size = None
        codec = ctypes.c_int()
        samples = ctypes.c_uint64()
        decoded: Optional[Decoded] = None
        if self._call(library.kovra_handle_get_data_file_decoding, index, ctypes.byref(codec), ctypes.byref(samples)) == 1:
            decoded = Decoded(_CODEC_NAMES.get(codec.value, "unknown"), samples.value)
        return DataFile(index, text, file_type, file_type.keyword, path, file_size, decoded)

    def _read_ranges(self, plural: str, singular: str) -> tuple[SectorRange, ...]:
        library = self._library
        getter = getattr(library, "kovra_handle_get_" + singular)
        ranges = []
        for index in range(self._count(getattr(library, "kovra_handle_get_number_of_" + plural))):
            start, count = ctypes.c_uint64(), ctypes.c_uint64()
            self._call(getter, index, ctypes.byref(start), ctypes.byref(count))
            ranges.append(SectorRange(start.value, count.value))
        return tuple(ranges)


def _read_tracks(library: ctypes.CDLL, handle: ctypes.c_void_p, cue_sheet: str) -> tuple[Track, ...]:
    """The tracks of the handle's layout as it stands."""
    action = "cannot read the layout of %s" % cue_sheet
    count = ctypes.c_int32()
    call(library, library.kovra_handle_get_number_of_tracks, handle, ctypes.byref(count), action=action)
    tracks = []
    for index in range(count.value):
        start, sectors, file_start = ctypes.c_uint64(), ctypes.c_uint64(), ctypes.c_uint64()
        kind, file_index = ctypes.c_uint8(), ctypes.c_int32()
        call(
            library,
            library.kovra_handle_get_track,
            handle,
            index,
            ctypes.byref(start),
            ctypes.byref(sectors),
            ctypes.byref(kind),
            ctypes.byref(file_index),
            ctypes.byref(file_start),
            action=action,
        )
        track_type = TrackType(kind.value)
        # The own extent is known once the data files are open.
        first, own, pregap = ctypes.c_uint64(), ctypes.c_uint64(), ctypes.c_uint64()
        extent: tuple[Optional[int], Optional[int], Optional[int]] = (None, None, None)
        if (
            library.kovra_handle_get_track_extent(
                handle, index, ctypes.byref(first), ctypes.byref(own), ctypes.byref(pregap), None
            )
            == 1
        ):
            extent = (first.value, own.value, pregap.value)
        tracks.append(
            Track(
                index + 1,
                start.value,
                sectors.value,
                track_type,
                track_type.keyword,
                msf(start.value),
                file_index.value,
                file_start.value,
                *extent,
                **read_track_fields(library, handle, index, action),
            )
        )
    return tuple(tracks)


def _wide_text(library: ctypes.CDLL, data_file: ctypes.c_void_p, what: str, action: str) -> str:
    """The filename or the path of a data file object, read in its wide form."""
    size = ctypes.c_size_t()
    call(library, getattr(library, "kovra_data_file_get_%s_size_wide" % what), data_file, ctypes.byref(size),
         action=action)
    text = (ctypes.c_uint16 * max(size.value, 1))()
    call(library, getattr(library, "kovra_data_file_get_%s_wide" % what), data_file, text, len(text), action=action)
    return bytes(text)[: 2 * max(size.value - 1, 0)].decode(_WIDE_ENCODING, errors="surrogatepass")


def _syntax_error(library: ctypes.CDLL, handle: ctypes.c_void_p, cue_sheet: str, failure: Error) -> Optional[Error]:
    """The SyntaxError of a failed open, when the cue sheet did not parse:
    "SHEET:LINE:COLUMN: syntax error at TOKEN", as the tool says it."""
    line, column, offset, length = (ctypes.c_uint64() for _ in range(4))
    found = library.kovra_handle_get_syntax_error(
        handle, ctypes.byref(line), ctypes.byref(column), ctypes.byref(offset), ctypes.byref(length), None
    )
    if found != 1:
        return None
    try:
        with builtins.open(cue_sheet, "rb") as sheet:
            sheet.seek(offset.value)
            token = sheet.read(length.value).decode("utf-8", errors="replace")
    except builtins.OSError:
        token = ""
    if not token:
        token = "the end of the file"
    elif token in ("\n", "\r"):
        token = "the end of the line"
    message = "%s:%d:%d: syntax error at %s" % (cue_sheet, line.value, column.value, token)
    return SyntaxError(message, failure.backtrace, cue_sheet, line.value, column.value)


def _unopenable_data_file(library: ctypes.CDLL, handle: ctypes.c_void_p, cue_sheet: str, failure: Error) -> Error:
    """A failure to open the data files, naming the first one that cannot be
    opened (the library says only that one of them failed; the system says
    why) as the tool does; the failure itself when each opens."""
    count = ctypes.c_int32()
    if library.kovra_handle_get_number_of_data_files(handle, ctypes.byref(count), None) != 1:
        return failure
    for index in range(count.value):
        data_file = ctypes.c_void_p()
        if library.kovra_handle_get_data_file(handle, index, ctypes.byref(data_file), None) != 1:
            return failure
        try:
            path = _wide_text(library, data_file, "path", "")
        except Error:
            return failure
        finally:
            library.kovra_data_file_free(ctypes.byref(data_file), None)
        try:
            os.close(os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0)))
        except builtins.OSError as probe:
            # Out of descriptors, every probe fails alike.
            if probe.errno in (errno.EMFILE, errno.ENFILE) or probe.errno is None:
                return failure
            message = "cannot open the data file %s: %s" % (path, os.strerror(probe.errno))
            return os_error(os_error_kind(probe.errno), message, failure.backtrace, failure.domain, failure.code,
                            probe.errno, path)
    return failure


def open_image(
    path: PathLike, codepage: Optional[int] = None, max_open_files: Optional[int] = None, strict: bool = False
) -> Image:
    """kovra.open(): see its documentation in the package."""
    cue_sheet = os.fspath(path)
    if not isinstance(cue_sheet, str):
        raise TypeError("the cue sheet's path must be a str or an os.PathLike of str")
    # The library's path ends at the first NUL: what follows it would be lost.
    if "\0" in cue_sheet:
        raise ValueError("embedded null character in the cue sheet's path")
    codepage = _c_int(codepage, "codepage")
    max_open_files = _c_int(max_open_files, "max_open_files")
    if not isinstance(strict, bool):
        raise TypeError("strict must be a bool")
    # The library gets the path as UTF-16; names that the file system holds as
    # bytes outside UTF-8 cannot be given to it.
    wide_path = ctypes.create_string_buffer((cue_sheet + "\0").encode(_WIDE_ENCODING))
    library = _library.load()
    handle = ctypes.c_void_p()
    call(library, library.kovra_handle_initialize, ctypes.byref(handle), action="cannot create a handle")
    try:
        call(
            library,
            library.kovra_handle_set_reading,
            handle,
            _READING_EXACT if strict else _READING_LENIENT,
            action="cannot choose the reading of %s" % cue_sheet,
        )
        with _codepage_lock:
            previous = ctypes.c_int()
            call(library, library.kovra_get_codepage, ctypes.byref(previous), action="cannot read the codepage")
            call(
                library,
                library.kovra_set_codepage,
                _UTF8 if codepage is None else codepage,
                action="cannot use codepage %d for the names in %s" % (codepage or _UTF8, cue_sheet),
            )
            try:
                call(
                    library,
                    library.kovra_handle_open_wide,
                    handle,
                    wide_path,
                    _READ_ACCESS,
                    action="cannot open %s" % cue_sheet,
                    filename=cue_sheet,
                )
            except Error as failure:
                syntax_error = _syntax_error(library, handle, cue_sheet, failure)
                if syntax_error is None:
                    raise
                raise syntax_error from None
            finally:
                library.kovra_set_codepage(previous.value, None)
        if max_open_files is not None:
            call(
                library,
                library.kovra_handle_set_maximum_number_of_open_handles,
                handle,
                max_open_files,
                action="cannot limit the open data files of %s to %d" % (cue_sheet, max_open_files),
            )
        try:
            call(
                library,
                library.kovra_handle_open_data_files,
                handle,
                action="cannot open the data files of %s" % cue_sheet,
            )
        except builtins.OSError as failure:
            assert isinstance(failure, Error)
            located = _unopenable_data_file(library, handle, cue_sheet, failure)
            if located is failure:
                raise
            raise located from None
        return Image(library, handle, cue_sheet)
    except BaseException:
        library.kovra_handle_free(ctypes.byref(handle), None)
        raise
