# SPDX-License-Identifier: MIT
"""The package's records in the form of the tool's JSON, for comparing them."""


def plain(record):
    """A record as the tool's JSON has it: its nested records as objects, its
    tuples as lists."""
    if hasattr(record, "_asdict"):
        return {name: plain(value) for name, value in record._asdict().items()}
    if isinstance(record, tuple):
        return [plain(value) for value in record]
    return record
