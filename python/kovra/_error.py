# SPDX-License-Identifier: MIT
"""kovra.Error, and the one routine through which the package calls a library
function that reports failure as -1 with an error object."""

from __future__ import annotations

import ctypes
import re
from typing import Any, Callable, Sequence

# Every message of a backtrace starts with the name of the function that
# wrote it; the library's text gives the messages one after another without
# a separator.
_MESSAGE_START = re.compile(
    r"(?<!^)(?=(?:kovra|cue|tesk|wisket|glent|fennic|trevan|sklint|yarrel|mossel|vorrel)_[a-z0-9_]*: )"
)
_FIRST_TEXT_SIZE = 4096
_LARGEST_TEXT_SIZE = 1 << 24


class Error(Exception):
    """A failure of libkovra.

    message says what the package was doing ("cannot open the data files of
    disc.cue"); backtrace holds the library's messages, innermost first: the
    first names the fault itself, each later one the caller that passed it on.
    str() gives the message followed by the backtrace, one message per line.
    """

    message: str
    backtrace: tuple[str, ...]

    def __init__(self, message: str, backtrace: Sequence[str] = ()) -> None:
        super().__init__(message, tuple(backtrace))
        self.message = message
        self.backtrace = tuple(backtrace)

    def __str__(self) -> str:
        return "\n  ".join((self.message, *self.backtrace))


def backtrace_text(library: ctypes.CDLL, error: ctypes.c_void_p) -> str:
    """Every message of the error object through kovra_error_backtrace_sprint,
    which fails when the buffer is too small: the buffer grows until it fits."""
    size = _FIRST_TEXT_SIZE
    while size <= _LARGEST_TEXT_SIZE:
        text = ctypes.create_string_buffer(size)
        if library.kovra_error_backtrace_sprint(error, text, size) > 0:
            return text.value.decode("utf-8", errors="replace")
        size *= 2
    return ""


def split_backtrace(text: str) -> tuple[str, ...]:
    """The messages of a backtrace text, innermost first."""
    return tuple(message for message in _MESSAGE_START.split(text) if message)


def raise_failure(library: ctypes.CDLL, function: Callable[..., Any], error: ctypes.c_void_p, action: str) -> None:
    """Raises Error for a call of function that returned -1, with the
    library's backtrace from error, which it frees (error holds null after)."""
    try:
        messages = split_backtrace(backtrace_text(library, error)) if error else ()
        raise Error(action, messages or ("%s failed without messages." % function.__name__,))
    finally:
        library.kovra_error_free(ctypes.byref(error))


def call(library: ctypes.CDLL, function: Callable[..., Any], *arguments: Any, action: str) -> Any:
    """Calls function with arguments and an error out-parameter; returns its
    result, or raises Error with the library's backtrace when it is -1.
    action names what failed in the Error's message."""
    error = ctypes.c_void_p()
    result = function(*arguments, ctypes.byref(error))
    if result == -1:
        raise_failure(library, function, error, action)
    if error:
        # A success leaves no error object; one that did is not kept.
        library.kovra_error_free(ctypes.byref(error))
    return result
