# SPDX-License-Identifier: MIT
"""Reading what the cue sheet says beyond the layout out of a handle: the
getters of <kovra/metadata.h>, through their wide forms."""

from __future__ import annotations

import ctypes
import sys
from typing import Any, Callable, Optional

from kovra._error import call
from kovra._records import Disc, Index, Remark

_WIDE_ENCODING = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"

# The names of the CD-TEXT values, by KOVRA_TEXT_*.
TEXT_NAMES = (
    "title",
    "performer",
    "songwriter",
    "composer",
    "arranger",
    "message",
    "disc_id",
    "genre",
    "toc_info1",
    "toc_info2",
    "size_info",
    "upc_ean",
)

# The FLAGS words that the library gives as bits (KOVRA_TRACK_FLAG_*).
_FLAG_WORDS = ((0x01, "DCP"), (0x02, "4CH"), (0x04, "PRE"), (0x08, "SCMS"))

_DISC_REMARKS = -1


class _Reader:
    """The getters of one handle, reporting failures as action."""

    def __init__(self, library: ctypes.CDLL, handle: ctypes.c_void_p, action: str) -> None:
        self._library = library
        self._handle = handle
        self._action = action

    def call(self, name: str, *arguments: Any) -> int:
        function: Callable[..., int] = getattr(self._library, name)
        return int(call(self._library, function, self._handle, *arguments, action=self._action))

    def text(self, name: str, *arguments: Any, wide: bool = True) -> Optional[str]:
        """The value of getter name (and its _size form) or None when the
        sheet does not give it."""
        suffix = "_wide" if wide else ""
        size = ctypes.c_size_t()
        if self.call(name + "_size" + suffix, *arguments, ctypes.byref(size)) == 0:
            return None
        if not wide:
            narrow = ctypes.create_string_buffer(size.value)
            self.call(name, *arguments, narrow, size.value)
            return narrow.value.decode("ascii", errors="replace")
        buffer = (ctypes.c_uint16 * size.value)()
        self.call(name + suffix, *arguments, buffer, size.value)
        return _decode(buffer, size.value)

    def remarks(self, track_index: int) -> tuple[Remark, ...]:
        count = ctypes.c_int32()
        self.call("kovra_handle_get_number_of_remarks", track_index, ctypes.byref(count))
        remarks = []
        for index in range(count.value):
            name_size, value_size = ctypes.c_size_t(), ctypes.c_size_t()
            self.call(
                "kovra_handle_get_remark_size_wide",
                track_index,
                index,
                ctypes.byref(name_size),
                ctypes.byref(value_size),
            )
            name = (ctypes.c_uint16 * name_size.value)()
            value = (ctypes.c_uint16 * value_size.value)()
            self.call(
                "kovra_handle_get_remark_wide", track_index, index, name, name_size.value, value, value_size.value
            )
            remarks.append(Remark(_decode(name, name_size.value), _decode(value, value_size.value)))
        return tuple(remarks)


def _decode(buffer: Any, size: int) -> str:
    return bytes(buffer)[: 2 * max(size - 1, 0)].decode(_WIDE_ENCODING, errors="surrogatepass")


def read_disc(library: ctypes.CDLL, handle: ctypes.c_void_p, action: str) -> Disc:
    """The disc's record of the cue sheet open in handle."""
    reader = _Reader(library, handle, action)
    texts = {name: reader.text("kovra_handle_get_disc_text", kind) for kind, name in enumerate(TEXT_NAMES)}
    return Disc(
        **texts,
        catalog=reader.text("kovra_handle_get_catalog", wide=False),
        cdtextfile=reader.text("kovra_handle_get_cdtext_file"),
        remarks=reader.remarks(_DISC_REMARKS),
    )


def read_track_fields(library: ctypes.CDLL, handle: ctypes.c_void_p, index: int, action: str) -> dict[str, Any]:
    """The fields of track index (from 0) that the cue sheet gives beyond the
    layout, by the names of the Track record."""
    reader = _Reader(library, handle, action)
    fields: dict[str, Any] = {
        name: reader.text("kovra_handle_get_track_text", index, kind) for kind, name in enumerate(TEXT_NAMES)
    }
    fields["isrc"] = reader.text("kovra_handle_get_track_isrc", index, wide=False)
    bits = ctypes.c_uint32()
    reader.call("kovra_handle_get_track_flags", index, ctypes.byref(bits))
    others = reader.text("kovra_handle_get_track_other_flags", index, wide=False)
    fields["flags"] = tuple(word for flag, word in _FLAG_WORDS if bits.value & flag) + tuple(
        others.split(" ") if others else ()
    )
    pregap, postgap = ctypes.c_uint64(), ctypes.c_uint64()
    reader.call("kovra_handle_get_track_gaps", index, ctypes.byref(pregap), ctypes.byref(postgap))
    fields["sheet_pregap"] = pregap.value
    fields["sheet_postgap"] = postgap.value
    count = ctypes.c_int32()
    reader.call("kovra_handle_get_number_of_indexes", index, ctypes.byref(count))
    indexes = []
    for position in range(count.value):
        number, sector = ctypes.c_int32(), ctypes.c_uint64()
        reader.call("kovra_handle_get_index", index, position, ctypes.byref(number), ctypes.byref(sector))
        indexes.append(Index(number.value, sector.value))
    fields["indexes"] = tuple(indexes)
    fields["remarks"] = reader.remarks(index)
    return fields
