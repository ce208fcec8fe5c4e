# SPDX-License-Identifier: MIT
"""Settings of the Python package's tests, which CTest runs with pytest:

    KOVRA_LIBRARY=build/libkovra.so KOVRA_TOOL=build/kovra PYTHONPATH=python \
        pytest-3 -p no:cacheprovider tests/python

The images are made by the tests in temporary directories with the helpers of
examples/make_sample_image.py.
"""

import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "examples"))
