# SPDX-License-Identifier: MIT
"""Finding and loading libkovra, and the prototypes of the functions that the
package calls.

The library is looked for, in this order:

1. the path in the environment variable KOVRA_LIBRARY (nothing else is tried
   when it is set);
2. the library of the installation that this package belongs to, when CMake
   installed the package (its relative location is written into _installed.py
   then);
3. the system's search: ctypes.util.find_library("kovra"), then the loader's
   own search (LD_LIBRARY_PATH, the cache of ldconfig) for the SONAME.

The library is loaded at the first call that needs it, so that importing the
package never fails and a caller can still set KOVRA_LIBRARY before opening
an image.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import threading
from typing import Any, Callable, Optional

ENVIRONMENT_VARIABLE = "KOVRA_LIBRARY"
SONAME = "kovra.dll" if sys.platform == "win32" else "libkovra.so.1"

_c_int = ctypes.c_int
_c_int32 = ctypes.c_int32
_c_int64 = ctypes.c_int64
_c_uint8 = ctypes.c_uint8
_c_uint32 = ctypes.c_uint32
_c_uint64 = ctypes.c_uint64
_c_size = ctypes.c_size_t
_pointer = ctypes.c_void_p
_out_pointer = ctypes.POINTER(ctypes.c_void_p)
_error = _out_pointer

# Result type and parameter types of every function that the package calls.
PROTOTYPES: dict[str, tuple[Optional[type], list[type]]] = {
    "kovra_get_codepage": (_c_int, [ctypes.POINTER(_c_int), _error]),
    "kovra_set_codepage": (_c_int, [_c_int, _error]),
    "kovra_error_free": (None, [_out_pointer]),
    "kovra_error_backtrace_sprint": (_c_int, [_pointer, ctypes.c_char_p, _c_size]),
    "kovra_error_get_code": (_c_int, [_pointer, ctypes.POINTER(_c_int32), ctypes.POINTER(_c_int32)]),
    "kovra_error_get_system_error_code": (_c_int, [_pointer, ctypes.POINTER(_c_uint32)]),
    "kovra_handle_get_positions_reading": (_c_int, [_pointer, ctypes.POINTER(_c_int), _error]),
    "kovra_handle_get_syntax_error": (
        _c_int,
        [
            _pointer,
            ctypes.POINTER(_c_uint64),
            ctypes.POINTER(_c_uint64),
            ctypes.POINTER(_c_uint64),
            ctypes.POINTER(_c_uint64),
            _error,
        ],
    ),
    "kovra_data_file_get_path_size_wide": (_c_int, [_pointer, ctypes.POINTER(_c_size), _error]),
    "kovra_data_file_get_path_wide": (_c_int, [_pointer, _pointer, _c_size, _error]),
    "kovra_handle_initialize": (_c_int, [_out_pointer, _error]),
    "kovra_handle_free": (_c_int, [_out_pointer, _error]),
    "kovra_handle_open_wide": (_c_int, [_pointer, _pointer, _c_int, _error]),
    "kovra_handle_set_maximum_number_of_open_handles": (_c_int, [_pointer, _c_int, _error]),
    "kovra_handle_open_data_files": (_c_int, [_pointer, _error]),
    "kovra_handle_get_number_of_data_files": (_c_int, [_pointer, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_data_file": (_c_int, [_pointer, _c_int32, _out_pointer, _error]),
    "kovra_data_file_free": (_c_int, [_out_pointer, _error]),
    "kovra_data_file_get_filename_size_wide": (_c_int, [_pointer, ctypes.POINTER(_c_size), _error]),
    "kovra_data_file_get_filename_wide": (_c_int, [_pointer, _pointer, _c_size, _error]),
    "kovra_data_file_get_type": (_c_int, [_pointer, ctypes.POINTER(_c_uint8), _error]),
    "kovra_handle_get_number_of_sessions": (_c_int, [_pointer, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_session": (
        _c_int,
        [_pointer, _c_int32, ctypes.POINTER(_c_uint64), ctypes.POINTER(_c_uint64), _error],
    ),
    "kovra_handle_get_number_of_lead_outs": (_c_int, [_pointer, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_lead_out": (
        _c_int,
        [_pointer, _c_int32, ctypes.POINTER(_c_uint64), ctypes.POINTER(_c_uint64), _error],
    ),
    "kovra_handle_get_number_of_tracks": (_c_int, [_pointer, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_track": (
        _c_int,
        [
            _pointer,
            _c_int32,
            ctypes.POINTER(_c_uint64),
            ctypes.POINTER(_c_uint64),
            ctypes.POINTER(_c_uint8),
            ctypes.POINTER(_c_int32),
            ctypes.POINTER(_c_uint64),
            _error,
        ],
    ),
    "kovra_handle_get_number_of_sectors": (_c_int, [_pointer, ctypes.POINTER(_c_uint64), _error]),
    "kovra_handle_get_data_file_decoding": (
        _c_int,
        [_pointer, _c_int32, ctypes.POINTER(_c_int), ctypes.POINTER(_c_uint64), _error],
    ),
    "kovra_handle_get_media_size": (_c_int, [_pointer, ctypes.POINTER(_c_uint64), _error]),
    "kovra_handle_get_bytes_per_sector": (_c_int, [_pointer, ctypes.POINTER(_c_uint32), _error]),
    "kovra_handle_read_buffer_at_offset": (_c_int64, [_pointer, _pointer, _c_uint64, _c_int64, _error]),
    "kovra_handle_get_track_bytes_per_sector": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_uint32), _error]),
    "kovra_handle_read_track_sectors": (_c_int64, [_pointer, _c_int32, _c_uint64, _pointer, _c_uint64, _error]),
    "kovra_handle_read_track_samples": (_c_int64, [_pointer, _c_int32, _c_uint64, _pointer, _c_uint64, _error]),
    "kovra_handle_set_reading": (_c_int, [_pointer, _c_int, _error]),
    "kovra_handle_get_number_of_reading_warnings": (_c_int, [_pointer, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_track_extent": (
        _c_int,
        [_pointer, _c_int32, ctypes.POINTER(_c_uint64), ctypes.POINTER(_c_uint64), ctypes.POINTER(_c_uint64), _error],
    ),
    # <kovra/metadata.h>
    "kovra_handle_get_disc_text_size_wide": (_c_int, [_pointer, _c_int, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_disc_text_wide": (_c_int, [_pointer, _c_int, _pointer, _c_size, _error]),
    "kovra_handle_get_track_text_size_wide": (_c_int, [_pointer, _c_int32, _c_int, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_track_text_wide": (_c_int, [_pointer, _c_int32, _c_int, _pointer, _c_size, _error]),
    "kovra_handle_get_catalog_size": (_c_int, [_pointer, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_catalog": (_c_int, [_pointer, _pointer, _c_size, _error]),
    "kovra_handle_get_cdtext_file_size_wide": (_c_int, [_pointer, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_cdtext_file_wide": (_c_int, [_pointer, _pointer, _c_size, _error]),
    "kovra_handle_get_track_isrc_size": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_track_isrc": (_c_int, [_pointer, _c_int32, _pointer, _c_size, _error]),
    "kovra_handle_get_track_flags": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_uint32), _error]),
    "kovra_handle_get_track_other_flags_size": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_size), _error]),
    "kovra_handle_get_track_other_flags": (_c_int, [_pointer, _c_int32, _pointer, _c_size, _error]),
    "kovra_handle_get_track_gaps": (
        _c_int,
        [_pointer, _c_int32, ctypes.POINTER(_c_uint64), ctypes.POINTER(_c_uint64), _error],
    ),
    "kovra_handle_get_number_of_indexes": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_index": (
        _c_int,
        [_pointer, _c_int32, _c_int32, ctypes.POINTER(_c_int32), ctypes.POINTER(_c_uint64), _error],
    ),
    "kovra_handle_get_number_of_remarks": (_c_int, [_pointer, _c_int32, ctypes.POINTER(_c_int32), _error]),
    "kovra_handle_get_remark_size_wide": (
        _c_int,
        [_pointer, _c_int32, _c_int32, ctypes.POINTER(_c_size), ctypes.POINTER(_c_size), _error],
    ),
    "kovra_handle_get_remark_wide": (
        _c_int,
        [_pointer, _c_int32, _c_int32, _pointer, _c_size, _pointer, _c_size, _error],
    ),
}


def _installed_location() -> Optional[str]:
    """The library of the installation that holds this package, if CMake
    installed it."""
    try:
        from kovra import _installed  # type: ignore[attr-defined]  # written by cmake --install
    except ImportError:
        return None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), _installed.LIBRARY))


def _candidates() -> list[str]:
    override = os.environ.get(ENVIRONMENT_VARIABLE)
    if override:
        return [override]
    candidates = []
    installed = _installed_location()
    if installed is not None and os.path.exists(installed):
        candidates.append(installed)
    found = ctypes.util.find_library("kovra")
    if found:
        candidates.append(found)
    candidates.append(SONAME)
    return candidates


def _declare(library: ctypes.CDLL) -> None:
    for name, (result, parameters) in PROTOTYPES.items():
        function: Callable[..., object] = getattr(library, name)
        function.restype = result  # type: ignore[attr-defined]
        function.argtypes = parameters  # type: ignore[attr-defined]


_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def load() -> ctypes.CDLL:
    """The loaded library with its prototypes declared; loads it at the first
    call. Raises OSError naming every place that was tried when none loads."""
    global _library
    with _lock:
        if _library is None:
            failures = []
            for candidate in _candidates():
                try:
                    library = ctypes.CDLL(candidate)
                    _declare(library)
                except (OSError, AttributeError) as error:
                    failures.append("%s (%s)" % (candidate, error))
                    continue
                _library = library
                break
            else:
                raise OSError(
                    "libkovra could not be loaded; tried: %s. Set %s to the library's path."
                    % ("; ".join(failures), ENVIRONMENT_VARIABLE)
                )
        return _library


def unchecked(library: ctypes.CDLL, name: str) -> Callable[..., Any]:
    """Another function object of name with its declared result type but no
    parameter types, for calls made often: ctypes passes arguments that are
    its own argument objects already (from_param, byref) as they are, where
    the declared function converts every argument of every call. The caller
    makes each argument of the right type."""
    function: Callable[..., Any] = library[name]
    function.restype = PROTOTYPES[name][0]  # type: ignore[attr-defined]
    return function
