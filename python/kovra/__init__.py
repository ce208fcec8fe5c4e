# SPDX-License-Identifier: MIT
"""Read optical disc images kept as a cue sheet plus RAW data files.

A thin layer over libkovra (through ctypes): kovra.open() opens the cue sheet
and its data files and gives an Image, which holds the disc layout and hands
out file objects over the disc stream, 2048 bytes of user data per sector::

    import io, kovra

    with kovra.open("disc.cue") as image:
        for track in image.tracks:
            print(track.number, track.type_name, track.start_sector, track.number_of_sectors)
        iso = io.BufferedReader(image.stream(), 65536)
        header = iso.read(32768)

Failures of the library raise kovra.Error, or one of its kinds: a missing file
kovra.FileNotFoundError (also a FileNotFoundError), a file the system refuses
kovra.PermissionError, another system failure kovra.OSError (each an OSError
with errno), a cue sheet that does not parse kovra.SyntaxError (line and
column), a damaged sector kovra.SectorError (track and sector). str() of the
exception is the kovra tool's line; .backtrace holds the library's messages. The
library is found through the environment variable KOVRA_LIBRARY, next to the
installation that holds this package, or by the system's search.
"""

from __future__ import annotations

from typing import Optional

from kovra._error import Error, FileNotFoundError, OSError, PermissionError, SectorError, SyntaxError
from kovra._image import Image, PathLike, open_image
from kovra._records import DataFile, Decoded, Disc, FileType, Index, Remark, SectorRange, Track, TrackType
from kovra._stream import Stream

__version__ = "1.0.0"

__all__ = [
    "DataFile",
    "Decoded",
    "Disc",
    "Error",
    "FileNotFoundError",
    "FileType",
    "Image",
    "Index",
    "Remark",
    "OSError",
    "PermissionError",
    "SectorError",
    "SectorRange",
    "Stream",
    "SyntaxError",
    "Track",
    "TrackType",
    "open",
]


def open(
    path: PathLike, codepage: Optional[int] = None, max_open_files: Optional[int] = None, strict: bool = False
) -> Image:
    """Opens the cue sheet at path and its data files, read-only.

    codepage is that of the names in the cue sheet: None for UTF-8, or a
    codepage that kovra_set_codepage accepts (such as 1252, 1251 or 932) for
    sheets written on Windows. The library-wide codepage is set for the open
    and set back after it. The data files are looked for in the cue sheet's
    directory. max_open_files limits how many data files are open at once
    (None or 0: all of them), for images of many files. The cue sheet is
    read leniently, as rippers and dumpers write it (Image.reading_warnings
    counts what was assumed); strict=True reads it only in the exact form.

    Returns an Image, to be closed (or used as a context manager). Raises
    kovra.Error (of its kind: kovra.FileNotFoundError for a missing cue sheet
    or data file, kovra.SyntaxError...) when the cue sheet or a data file
    cannot be opened or read, with nothing left open; OSError when libkovra
    cannot be loaded.
    """
    return open_image(path, codepage, max_open_files, strict)
