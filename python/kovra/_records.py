# SPDX-License-Identifier: MIT
"""The records of a disc layout: data files, sessions and lead-outs, tracks,
and what the cue sheet says beyond the layout: the disc's and the tracks'
CD-TEXT values, indexes and remarks.

They are plain read-only named tuples with the field names that
`kovra info --json` uses, so that `record._asdict()` gives the same object as
the tool prints (the tool's lists are tuples here, and its objects in them
records).
"""

from __future__ import annotations

import enum
from typing import NamedTuple, Optional


class TrackType(enum.IntEnum):
    """The track types of the library (KOVRA_TRACK_TYPE_*)."""

    UNDEFINED = 0
    AUDIO = 1
    CDG = 2
    MODE1_2048 = 3
    MODE1_2352 = 4
    MODE2_2048 = 5
    MODE2_2324 = 6
    MODE2_2336 = 7
    MODE2_2352 = 8
    CDI_2336 = 9
    CDI_2352 = 10

    @property
    def keyword(self) -> str:
        """The name of the type in a cue sheet's TRACK statement, such as
        "MODE1/2352"."""
        return self.name.replace("_", "/")


class FileType(enum.IntEnum):
    """The data file types of the library (KOVRA_FILE_TYPE_*)."""

    UNDEFINED = 0
    BINARY = 1
    MOTOROLA = 2
    AIFF = 3
    WAVE = 4
    MP3 = 5

    @property
    def keyword(self) -> str:
        """The name of the type in a cue sheet's FILE statement."""
        return self.name


class Decoded(NamedTuple):
    """How a data file of encoded audio (FLAC, MP3, Ogg Vorbis, AIFF) is
    decoded to the disc's 16-bit stereo samples at 44100 Hz."""

    codec: str
    """The codec, such as "FLAC"."""
    samples: int
    """The number of decoded samples (both channels); 588 make a sector."""


class DataFile(NamedTuple):
    """A data file named by the cue sheet."""

    # The tool's name for the field; it hides tuple.index, which a record
    # does not need.
    index: int  # type: ignore[assignment]
    """Its index, 0 for the first FILE statement."""
    name: str
    """The name as the cue sheet gives it."""
    type: FileType
    type_name: str
    """The FILE statement's keyword for the type, such as "BINARY"."""
    path: str
    """Where the library looks for it: the last component of name in the cue
    sheet's directory."""
    size: Optional[int]
    """The size in bytes of the file at path, None when there is none."""
    decoded: Optional[Decoded] = None
    """How it is decoded, None for a data file read as stored."""


class SectorRange(NamedTuple):
    """A session or a lead-out: a range of sectors of the disc."""

    start_sector: int
    number_of_sectors: int


class Index(NamedTuple):
    """An INDEX statement of a track."""

    number: int
    """0 to 99."""
    sector: int
    """The position mm:ss:ff as the sector (mm * 60 + ss) * 75 + ff, as the
    sheet writes it."""


class Remark(NamedTuple):
    """A remark of the cue sheet, "REM NAME VALUE"."""

    name: str
    """A word of capital letters, digits, "_" and "-"; empty for a remark
    without one, whose whole text is then its value."""
    value: str
    """Without the quotes of a quoted value."""


class Disc(NamedTuple):
    """What the cue sheet says about the disc beyond its layout; None for a
    value that it does not give."""

    title: Optional[str] = None
    performer: Optional[str] = None
    songwriter: Optional[str] = None
    composer: Optional[str] = None
    arranger: Optional[str] = None
    message: Optional[str] = None
    disc_id: Optional[str] = None
    genre: Optional[str] = None
    toc_info1: Optional[str] = None
    toc_info2: Optional[str] = None
    size_info: Optional[str] = None
    upc_ean: Optional[str] = None
    catalog: Optional[str] = None
    """The CATALOG number."""
    cdtextfile: Optional[str] = None
    """The name that CDTEXTFILE gives."""
    remarks: tuple[Remark, ...] = ()
    """The remarks before the first TRACK statement."""


class Track(NamedTuple):
    """A track: where it lies on the disc and in its data file."""

    number: int
    """1 for the first track."""
    start_sector: int
    """The disc sector where the track starts."""
    number_of_sectors: int
    type: TrackType
    type_name: str
    """The TRACK statement's keyword for the type, such as "MODE1/2352"."""
    msf: str
    """The start as minutes:seconds:frames, such as "00:02:00"."""
    data_file_index: int
    """The index of the data file that holds the track."""
    data_file_start_sector: int
    """The stored sector of the data file where the track starts."""
    first_sector: Optional[int] = None
    """The disc sector of the track's first index (INDEX 00 when it has one;
    0 for the first track): where its own sectors, the track's file as dump
    databases cut it, begin. None while the data files are not open."""
    own_sectors: Optional[int] = None
    """The number of the track's own sectors, to the next track's first index."""
    pregap: Optional[int] = None
    """How many of its own sectors lie before its INDEX 01."""
    # What the cue sheet says about the track beyond the layout; None for a
    # CD-TEXT value or ISRC that it does not give.
    title: Optional[str] = None
    performer: Optional[str] = None
    songwriter: Optional[str] = None
    composer: Optional[str] = None
    arranger: Optional[str] = None
    message: Optional[str] = None
    disc_id: Optional[str] = None
    genre: Optional[str] = None
    toc_info1: Optional[str] = None
    toc_info2: Optional[str] = None
    size_info: Optional[str] = None
    upc_ean: Optional[str] = None
    isrc: Optional[str] = None
    flags: tuple[str, ...] = ()
    """The words of its FLAGS statements: DCP, 4CH, PRE (pre-emphasis) and
    SCMS first, then the others in the order of the sheet."""
    sheet_pregap: int = 0
    """The sectors of its PREGAP statement, which no data file holds."""
    sheet_postgap: int = 0
    """The sectors of its POSTGAP statement."""
    indexes: tuple[Index, ...] = ()
    remarks: tuple[Remark, ...] = ()


def msf(sector: int) -> str:
    """A sector number as minutes:seconds:frames, 75 frames a second."""
    return "%02d:%02d:%02d" % (sector // (60 * 75), sector // 75 % 60, sector % 75)
