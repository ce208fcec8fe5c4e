#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the sample disc image examples/sample.cue + examples/sample.bin.

The BIN holds a MODE1/2352 data track with a small ISO 9660 file system (one
text file, README.TXT) followed by a short AUDIO track (a 440 Hz tone). Every
data sector carries the full raw framing: sync pattern, header with the BCD
MSF address and mode 1, the user data, EDC and the P and Q parity of the
error correction code. The output is identical on every run.

The functions are also used by the tool's tests and by the benchmark to build
images of their own; they need the Python standard library only.

    examples/make_sample_image.py [OUTPUT_DIRECTORY]
"""

import math
import os
import struct
import sys

RAW_SECTOR_SIZE = 2352
USER_DATA_SIZE = 2048
SYNC_PATTERN = b"\x00" + b"\xff" * 10 + b"\x00"
# Frames of the disc's first two seconds precede sector 0 of the data area.
LEAD_IN_OFFSET = 150

# Fixed time stamp (2015-01-05 00:00:00 UTC) keeps the image reproducible.
RECORDING_TIME = (2015, 1, 5, 0, 0, 0)

SAMPLE_TEXT = (
    b"Hello from the kovra sample image.\n"
    b"This file lives in an ISO 9660 file system on a MODE1/2352 data track.\n"
)


def _make_edc_table():
    table = []
    for value in range(256):
        for _ in range(8):
            value = (value >> 1) ^ (0xD8018001 if value & 1 else 0)
        table.append(value)
    return table


_EDC_TABLE = _make_edc_table()


def edc(data):
    """The 32-bit error detection code of a sector's leading bytes."""
    value = 0
    for byte in data:
        value = (value >> 8) ^ _EDC_TABLE[(value ^ byte) & 0xFF]
    return value


def _make_gf_tables():
    # Multiplication by alpha in GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, and
    # division by (alpha + 1), as the parity computation needs them.
    forward = [0] * 256
    backward = [0] * 256
    for value in range(256):
        doubled = (value << 1) ^ (0x11D if value & 0x80 else 0)
        forward[value] = doubled
        backward[value ^ doubled] = value
    return forward, backward


_GF_FORWARD, _GF_BACKWARD = _make_gf_tables()


def _parity(sector, major_count, minor_count, major_step, minor_step, destination):
    # Reed-Solomon parity over the bytes from the header on; P runs down the
    # columns, Q along the diagonals (which include the P parity).
    source = 12
    size = major_count * minor_count
    for major in range(major_count):
        index = (major >> 1) * major_step + (major & 1)
        weighted = 0
        plain = 0
        for _ in range(minor_count):
            byte = sector[source + index]
            index += minor_step
            if index >= size:
                index -= size
            weighted = _GF_FORWARD[weighted ^ byte]
            plain ^= byte
        weighted = _GF_BACKWARD[_GF_FORWARD[weighted] ^ plain]
        sector[destination + major] = weighted
        sector[destination + major + major_count] = weighted ^ plain


def bcd(value):
    return ((value // 10) << 4) | (value % 10)


def sector_address(sector_number):
    """The header address of a data area sector: BCD minutes, seconds, frames."""
    address = sector_number + LEAD_IN_OFFSET
    return bytes(
        [bcd(address // (60 * 75)), bcd((address // 75) % 60), bcd(address % 75)]
    )


def mode1_sector(sector_number, user_data, error_codes=True):
    """One raw MODE1 sector of 2352 bytes around 2048 bytes of user data.

    Without error_codes the EDC and ECC areas stay zero, which is much faster
    for large images."""
    if len(user_data) != USER_DATA_SIZE:
        raise ValueError("a MODE1 sector holds exactly 2048 bytes of user data")
    sector = bytearray(RAW_SECTOR_SIZE)
    sector[0:12] = SYNC_PATTERN
    sector[12:15] = sector_address(sector_number)
    sector[15] = 1
    sector[16:2064] = user_data
    if error_codes:
        sector[2064:2068] = struct.pack("<I", edc(sector[0:2064]))
        _parity(sector, 86, 24, 2, 86, 2076)
        _parity(sector, 52, 43, 86, 88, 2248)
    return bytes(sector)


def audio_sectors(count, frequency=440.0, amplitude=0.25):
    """count sectors of 16-bit stereo little-endian samples at 44.1 kHz."""
    frames = count * RAW_SECTOR_SIZE // 4
    samples = bytearray()
    for frame in range(frames):
        value = int(amplitude * 32767 * math.sin(2 * math.pi * frequency * frame / 44100))
        samples += struct.pack("<hh", value, value)
    return bytes(samples)


def _both16(value):
    return struct.pack("<H", value) + struct.pack(">H", value)


def _both32(value):
    return struct.pack("<I", value) + struct.pack(">I", value)


def _text(value, size):
    return value.encode("ascii").ljust(size, b" ")


def _directory_time():
    year, month, day, hour, minute, second = RECORDING_TIME
    return bytes([year - 1900, month, day, hour, minute, second, 0])


def _volume_time():
    return ("%04d%02d%02d%02d%02d%02d00" % RECORDING_TIME).encode("ascii") + b"\x00"


_UNUSED_VOLUME_TIME = b"0" * 16 + b"\x00"


def _directory_record(extent, size, is_directory, identifier):
    length = 33 + len(identifier) + (1 - len(identifier) % 2)
    record = (
        bytes([length, 0])
        + _both32(extent)
        + _both32(size)
        + _directory_time()
        + bytes([2 if is_directory else 0, 0, 0])
        + _both16(1)
        + bytes([len(identifier)])
        + identifier
    )
    return record.ljust(length, b"\x00")


def iso9660_blocks(volume_identifier, files, minimum_blocks=0):
    """A file system with the given (name, contents) files in its root
    directory, as a list of 2048-byte blocks. Names follow the 8.3 rule of
    ISO 9660 level 1 in upper case, for example README.TXT."""
    primary_block, terminator_block = 16, 17
    path_table_l, path_table_m, root_block = 18, 19, 20
    extents = []
    next_block = root_block + 1
    for _, contents in files:
        extents.append(next_block)
        next_block += max(1, -(-len(contents) // USER_DATA_SIZE))
    total_blocks = max(next_block, minimum_blocks)

    root = _directory_record(root_block, USER_DATA_SIZE, True, b"\x00")
    root += _directory_record(root_block, USER_DATA_SIZE, True, b"\x01")
    for (name, contents), extent in zip(files, extents):
        root += _directory_record(extent, len(contents), False, name.encode("ascii") + b";1")
    if len(root) > USER_DATA_SIZE:
        raise ValueError("the root directory must fit in one block")

    def path_table(pack):
        return bytes([1, 0]) + pack("I", root_block) + pack("H", 1) + b"\x00\x00"

    little = path_table(lambda kind, value: struct.pack("<" + kind, value))
    big = path_table(lambda kind, value: struct.pack(">" + kind, value))

    primary = (
        b"\x01CD001\x01\x00"
        + _text("", 32)
        + _text(volume_identifier, 32)
        + bytes(8)
        + _both32(total_blocks)
        + bytes(32)
        + _both16(1)
        + _both16(1)
        + _both16(USER_DATA_SIZE)
        + _both32(len(little))
        + struct.pack("<I", path_table_l)
        + bytes(4)
        + struct.pack(">I", path_table_m)
        + bytes(4)
        + _directory_record(root_block, USER_DATA_SIZE, True, b"\x00")
        + _text("", 128)
        + _text("", 128)
        + _text("", 128)
        + _text("KOVRA MAKE_SAMPLE_IMAGE.PY", 128)
        + _text("", 37) * 3
        + _volume_time() * 2
        + _UNUSED_VOLUME_TIME
        + _volume_time()
        + b"\x01\x00"
    )
    assert len(primary) == 883

    blocks = [bytes(USER_DATA_SIZE)] * total_blocks
    blocks[primary_block] = primary.ljust(USER_DATA_SIZE, b"\x00")
    blocks[terminator_block] = b"\xffCD001\x01".ljust(USER_DATA_SIZE, b"\x00")
    blocks[path_table_l] = little.ljust(USER_DATA_SIZE, b"\x00")
    blocks[path_table_m] = big.ljust(USER_DATA_SIZE, b"\x00")
    blocks[root_block] = root.ljust(USER_DATA_SIZE, b"\x00")
    for (_, contents), extent in zip(files, extents):
        for offset in range(0, max(1, len(contents)), USER_DATA_SIZE):
            chunk = contents[offset : offset + USER_DATA_SIZE]
            blocks[extent + offset // USER_DATA_SIZE] = chunk.ljust(USER_DATA_SIZE, b"\x00")
    return blocks


def msf(sector_number):
    """A cue sheet position mm:ss:ff, counted from the start of the data file."""
    return "%02d:%02d:%02d" % (
        sector_number // (60 * 75),
        (sector_number // 75) % 60,
        sector_number % 75,
    )


DATA_TRACK_SECTORS = 24
AUDIO_TRACK_SECTORS = 24


def sample_image():
    """The sample's cue sheet text and BIN contents."""
    blocks = iso9660_blocks("KOVRA_SAMPLE", [("README.TXT", SAMPLE_TEXT)], DATA_TRACK_SECTORS)
    data = b"".join(mode1_sector(number, block) for number, block in enumerate(blocks))
    data += audio_sectors(AUDIO_TRACK_SECTORS)
    cue = (
        'FILE "sample.bin" BINARY\n'
        "  TRACK 01 MODE1/2352\n"
        "    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n"
        "    INDEX 01 %s\n" % msf(len(blocks))
    )
    return cue, data


def main(arguments):
    directory = arguments[1] if len(arguments) > 1 else os.path.dirname(os.path.abspath(__file__))
    cue, data = sample_image()
    with open(os.path.join(directory, "sample.bin"), "wb") as output:
        output.write(data)
    with open(os.path.join(directory, "sample.cue"), "w", encoding="ascii", newline="\n") as output:
        output.write(cue)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
