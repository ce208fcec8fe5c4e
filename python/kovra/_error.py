# SPDX-License-Identifier: MIT
"""kovra.Error and the exceptions of each kind beside it, and the one routine
through which the package calls a library function that reports failure as
-1 with an error object. The kind comes from the error object's domain, code
and system error number (<kovra/error_code.h>), never from its words."""

from __future__ import annotations

import builtins
import ctypes
import errno
import os
import re
import sys
from typing import Any, Callable, Optional, Sequence

# Every message of a backtrace starts with the name of the function that
# wrote it; the library's text gives the messages one after another without
# a separator.
_MESSAGE_START = re.compile(
    r"(?<!^)(?=(?:kovra|cue|tesk|wisket|glent|fennic|trevan|sklint|yarrel|mossel|vorrel)_[a-z0-9_]*: )"
)
_FUNCTION_NAME = re.compile(r"^[a-z0-9_]+: ")
_FIRST_TEXT_SIZE = 4096
_LARGEST_TEXT_SIZE = 1 << 24

# The domains and codes of <kovra/error_code.h> that choose a kind.
DOMAIN_INPUT = "i"
DOMAIN_IO = "I"
IO_ERROR_ACCESS_DENIED = 6
IO_ERROR_NO_SUCH_FILE = 7
INPUT_ERROR_INVALID_DATA = 4


class Error(Exception):
    """A failure of libkovra.

    message, which str() gives, is the line that the kovra tool prints: what
    failed, on what, and the cause in words ("cannot open disc.cue: No such
    file or directory"). backtrace holds the library's messages, innermost
    first: the first names the fault itself, each later one the caller that
    passed it on. domain (a character, such as "I" for io) and code are those
    of the innermost failure, None for a failure without a library error.
    """

    message: str
    backtrace: tuple[str, ...]
    domain: Optional[str]
    code: Optional[int]

    def __init__(
        self, message: str, backtrace: Sequence[str] = (), domain: Optional[str] = None, code: Optional[int] = None
    ) -> None:
        super().__init__(message)
        self.message = message
        self.backtrace = tuple(backtrace)
        self.domain = domain
        self.code = code

    def __str__(self) -> str:
        return self.message


class FileNotFoundError(Error, builtins.FileNotFoundError):
    """A file that does not exist: the cue sheet or a data file (filename
    names it where the package knows which); errno is ENOENT."""


class PermissionError(Error, builtins.PermissionError):
    """A file that the system does not let the library open; errno is EACCES."""


class OSError(Error, builtins.OSError):
    """Another failure of a system call, with the system's errno."""


class SyntaxError(Error):
    """A cue sheet that does not parse: path, and the line and column (both
    from 1) of the token at which it stops making sense."""

    path: str
    line: int
    column: int

    def __init__(self, message: str, backtrace: Sequence[str], path: str, line: int, column: int) -> None:
        super().__init__(message, backtrace, DOMAIN_IO, None)
        self.path = path
        self.line = line
        self.column = column


class SectorError(Error):
    """A sector of the disc stream that cannot be converted or fails its
    checks: sector is its number in the disc stream and track the number of
    the track that holds it (1 for the first), each None where unknown."""

    track: Optional[int] = None
    sector: Optional[int] = None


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


def _system_errno(domain: str, code: int, system_error_code: Optional[int]) -> Optional[int]:
    """The errno of a failure, when it is a system call's: its own number, or
    the one that the platform file reports as a code of its own."""
    if system_error_code is not None:
        return system_error_code if sys.platform != "win32" else None
    if domain == DOMAIN_IO and code == IO_ERROR_NO_SUCH_FILE:
        return errno.ENOENT
    if domain == DOMAIN_IO and code == IO_ERROR_ACCESS_DENIED:
        return errno.EACCES
    return None


def os_error_kind(number: int) -> type[Error]:
    """The exception class of an errno."""
    if number in (errno.ENOENT, errno.ENOTDIR):
        return FileNotFoundError
    if number in (errno.EACCES, errno.EPERM):
        return PermissionError
    return OSError


def os_error(kind: type[Error], message: str, backtrace: Sequence[str], domain: Optional[str],
             code: Optional[int], number: int, filename: Optional[str]) -> Error:
    """An exception of kind (FileNotFoundError, PermissionError or OSError)
    with its errno, the system's words for it and the file's name."""
    exception = kind(message, backtrace, domain, code)
    exception.errno = number  # type: ignore[attr-defined]
    exception.strerror = os.strerror(number)  # type: ignore[attr-defined]
    exception.filename = filename  # type: ignore[attr-defined]
    return exception


def error_from(library: ctypes.CDLL, error: ctypes.c_void_p, action: str, filename: Optional[str] = None) -> Error:
    """The exception for a failure of the library: action, then the cause in
    words as the tool gives it, as an exception of the failure's kind."""
    messages = split_backtrace(backtrace_text(library, error)) if error else ()
    domain_value, code_value = ctypes.c_int32(), ctypes.c_int32()
    if not error or library.kovra_error_get_code(error, ctypes.byref(domain_value), ctypes.byref(code_value)) != 1:
        return Error(action, messages or ("the library failed without messages.",))
    domain, code = chr(domain_value.value), code_value.value
    system_value = ctypes.c_uint32()
    system_error_code = (
        system_value.value if library.kovra_error_get_system_error_code(error, ctypes.byref(system_value)) == 1 else None
    )
    number = _system_errno(domain, code, system_error_code)
    if number is not None:
        cause = os.strerror(number)
    else:
        # The innermost message without its function's name and full stop.
        cause = _FUNCTION_NAME.sub("", messages[0] if messages else "").rstrip(" .\r\n")
    message = "%s: %s" % (action, cause) if cause else action
    if number is not None:
        return os_error(os_error_kind(number), message, messages, domain, code, number, filename)
    if domain == DOMAIN_INPUT and code == INPUT_ERROR_INVALID_DATA:
        return SectorError(message, messages, domain, code)
    return Error(message, messages, domain, code)


def raise_failure(
    library: ctypes.CDLL, function: Callable[..., Any], error: ctypes.c_void_p, action: str,
    filename: Optional[str] = None
) -> None:
    """Raises the exception of the failure's kind for a call of function that
    returned -1, from error, which it frees (error holds null after)."""
    try:
        if not error:
            raise Error(action, ("%s failed without messages." % function.__name__,))
        raise error_from(library, error, action, filename)
    finally:
        library.kovra_error_free(ctypes.byref(error))


def call(library: ctypes.CDLL, function: Callable[..., Any], *arguments: Any, action: str,
         filename: Optional[str] = None) -> Any:
    """Calls function with arguments and an error out-parameter; returns its
    result, or raises the exception of the failure's kind when it is -1.
    action names what failed in the exception's message, filename the file
    that an OSError names."""
    error = ctypes.c_void_p()
    result = function(*arguments, ctypes.byref(error))
    if result == -1:
        raise_failure(library, function, error, action, filename)
    if error:
        # A success leaves no error object; one that did is not kept.
        library.kovra_error_free(ctypes.byref(error))
    return result
