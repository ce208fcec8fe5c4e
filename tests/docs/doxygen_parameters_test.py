#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs Doxygen with the API reference's configuration over small headers:
a function without a @param line for one of its parameters, or without its
@return line, fails the build; one with all of them passes.

    doxygen_parameters_test.py DOXYGEN DOXYFILE
"""

import os
import subprocess
import sys
import tempfile
import unittest

DOXYGEN = None
DOXYFILE = None

HEADER = """\
// SPDX-License-Identifier: MIT
/* A header of the test. */
#ifndef T_H
#define T_H

/* Opens a thing.
%s */
KOVRA_EXTERN int kovra_test_open(int flags, int *result);

#endif
"""


class DoxygenParametersTest(unittest.TestCase):
    def build(self, comment):
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "t.h"), "w", encoding="utf-8") as header:
                header.write(HEADER % comment)
            with open(DOXYFILE, encoding="utf-8") as configuration:
                text = configuration.read()
            # The reference's configuration, over this header alone.
            text += "\nINPUT = %s\nOUTPUT_DIRECTORY = %s\nUSE_MDFILE_AS_MAINPAGE =\nGENERATE_XML = NO\n" % (
                directory, os.path.join(directory, "out"))
            return subprocess.run([DOXYGEN, "-"], input=text, capture_output=True, text=True,
                                  cwd=directory, timeout=120, check=False)

    def test_every_parameter_and_the_result_are_needed(self):
        cases = [
            (" * @param flags the flags\n * @param result receives it\n * @return 1 or -1.", None),
            (" * @param flags the flags\n * @return 1 or -1.", "parameter 'result'"),
            (" * @return 1 or -1.", "parameters of member kovra_test_open are not documented"),
            (" * @param flags the flags\n * @param result receives it", "return type of member kovra_test_open is not documented"),
        ]
        for comment, warning in cases:
            with self.subTest(comment=comment):
                result = self.build(comment)
                if warning is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0, result.stderr)
                    self.assertIn(warning, result.stderr)


if __name__ == "__main__":
    DOXYGEN, DOXYFILE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
