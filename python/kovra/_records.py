# SPDX-License-Identifier: MIT
"""The records of a disc layout: data files, sessions and lead-outs, tracks.

They are plain read-only named tuples with the field names that
`kovra info --json` uses, so that `record._asdict()` gives the same object as
the tool prints.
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


def msf(sector: int) -> str:
    """A sector number as minutes:seconds:frames, 75 frames a second."""
    return "%02d:%02d:%02d" % (sector // (60 * 75), sector // 75 % 60, sector % 75)
