# SPDX-License-Identifier: MIT
"""The refusal to copy or pickle an object that owns a library handle or reads
through one: a copy would share it, and closing one would leave the other
holding a handle that is gone."""

from __future__ import annotations

from typing import Any, NoReturn


class Unshared:
    """Refuses copy.copy, copy.deepcopy and pickling with a TypeError that
    names the class and says what to do instead (_instead)."""

    _instead = ""

    def _refuse(self, what: str) -> NoReturn:
        raise TypeError("a kovra.%s cannot be %s: %s" % (type(self).__name__, what, self._instead))

    def __copy__(self) -> NoReturn:
        self._refuse("copied")

    def __deepcopy__(self, memo: object) -> NoReturn:
        self._refuse("copied")

    def __reduce_ex__(self, protocol: Any) -> NoReturn:
        self._refuse("pickled")
