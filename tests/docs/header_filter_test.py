#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Test of the Doxygen filter of the public headers (docs/header_filter.py):
each form of comment that the headers use comes out as Doxygen reads it, on
the same lines."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs"))
import header_filter  # noqa: E402

HEADER = """\
/* SPDX-License-Identifier: MIT */
/* The file's first comment,
 * over two lines; it names include/kovra/*.h. */
#ifndef X_H
#define X_H /* a guard's comment stays */

/* One function; bytes shown as \\xHH. */
KOVRA_EXTERN int one(void);

/* A narrow and a wide form. */
KOVRA_EXTERN int two(const char *name,
                     size_t length);
KOVRA_EXTERN int two_wide(const wchar_t *name, size_t length);

/** Already a documentation block. */
KOVRA_EXTERN int three(void);
KOVRA_EXTERN int four(void);

enum VALUES {
    VALUE_A = 0, /* the first */
    VALUE_B =
        1 /* the second */
};

#endif
"""

FILTERED = """\
/* SPDX-License-Identifier: MIT */
/** The file's first comment,
 * over two lines; it names include/kovra/*.h. @file */
#ifndef X_H
#define X_H /* a guard's comment stays */

/** One function; bytes shown as \\\\xHH. */
KOVRA_EXTERN int one(void);

/** A narrow and a wide form. */
/**@{*/ KOVRA_EXTERN int two(const char *name,
                     size_t length);
KOVRA_EXTERN int two_wide(const wchar_t *name, size_t length); /**@}*/

/** Already a documentation block. */
/**@{*/ KOVRA_EXTERN int three(void);
KOVRA_EXTERN int four(void); /**@}*/

enum VALUES {
    VALUE_A = 0, /**< the first */
    VALUE_B =
        1 /**< the second */
};

#endif
"""


class HeaderFilterTest(unittest.TestCase):
    def test_every_form_of_comment(self):
        self.assertEqual(header_filter.filter_header(HEADER), FILTERED)

    def test_a_file_block_of_its_own_is_kept(self):
        header = "/** @file\n * Documented already. */\nKOVRA_EXTERN int one(void);\n"
        self.assertEqual(header_filter.filter_header(header), header)


if __name__ == "__main__":
    unittest.main()
