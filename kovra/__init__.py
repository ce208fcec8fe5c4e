# SPDX-License-Identifier: MIT
"""Not the Python package: the folder of the library's C++ sources.

Python started in the root of the source tree finds this folder first under
the name kovra. The package is python/kovra: when it lies elsewhere on the
path (PYTHONPATH=python, or installed), it is loaded in this one's place;
otherwise the import fails with a message that says how to get it.
"""

import importlib.machinery
import importlib.util
import os
import sys

_tree = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_others = [entry for entry in sys.path if os.path.abspath(entry or os.curdir) != _tree]
_spec = importlib.machinery.PathFinder.find_spec(__name__, _others)
if _spec is None or _spec.loader is None or _spec.origin in (None, "namespace"):
    raise ImportError(
        "%s is the folder of kovra's C++ sources, not the Python package: set PYTHONPATH=python "
        "(and KOVRA_LIBRARY=build/libkovra.so) to use the package of the source tree, or install it "
        "(pip install --no-build-isolation ./python, or cmake --install)" % os.path.dirname(__file__),
        name=__name__,
    )
_package = importlib.util.module_from_spec(_spec)
sys.modules[__name__] = _package
_spec.loader.exec_module(_package)
