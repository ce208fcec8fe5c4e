# SPDX-License-Identifier: MIT
"""The Python package's guards: values checked against the layout before they
reach a C type, buffers sized by what can be read, paths with a NUL, images
and streams that cannot be copied or pickled, and the warning for an image
collected open."""

import copy
import gc
import os
import pickle
import tracemalloc
import warnings

import pytest

import kovra
import make_sample_image as image

SECTOR = 2048


@pytest.fixture
def disc(tmp_path):
    """A MODE1/2352 track of 6 sectors and an AUDIO track of 4."""
    data = b"".join(image.mode1_sector(s, bytes([s]) * SECTOR, error_codes=False) for s in range(6))
    (tmp_path / "disc.bin").write_bytes(data + image.audio_sectors(4))
    cue = tmp_path / "disc.cue"
    cue.write_text('FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                   "  TRACK 02 AUDIO\n    INDEX 01 00:00:06\n")
    with kovra.open(str(cue)) as opened:
        yield opened, data


# (label, arguments of read_raw, the exception, or None and the sectors read)
READ_RAW_CASES = [
    ("first beyond the 64 bits of a C type", (1, 2**64 + 5, 1), ValueError, None),
    ("first beyond the track", (1, 7, 1), ValueError, None),
    ("negative first", (1, -1, 1), ValueError, None),
    ("count beyond the 64 bits of a C type", (1, 0, 2**64 + 1), None, range(0, 6)),
    ("a huge count reads what the track holds", (1, 5, 10**6), None, range(5, 6)),
    ("first at the end reads nothing", (1, 6, 3), None, range(0)),
    ("negative count", (1, 0, -1), ValueError, None),
    ("track 0", (0, 0, 1), ValueError, None),
    ("track beyond the last, first beyond a C type", (3, 2**64, 1), kovra.Error, None),
    ("track beyond the C int", (2**32 + 1, 0, 1), ValueError, None),
    ("first that is no int", (1, 1.0, 1), TypeError, None),
    ("count that is a bool", (1, 0, True), TypeError, None),
]


@pytest.mark.parametrize("label, arguments, exception, sectors", READ_RAW_CASES,
                         ids=[case[0] for case in READ_RAW_CASES])
def test_read_raw_arguments(disc, label, arguments, exception, sectors):
    opened, data = disc
    if exception is not None:
        with pytest.raises(exception):
            opened.read_raw(*arguments)
        return
    tracemalloc.start()
    try:
        result = opened.read_raw(*arguments)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    raw = image.RAW_SECTOR_SIZE
    assert result == b"".join(data[s * raw : (s + 1) * raw] for s in sectors)
    # Memory for what the track holds, not for what was asked.
    assert peak < 4 * len(data) + (1 << 20)


def test_read_at_offsets_beyond_a_c_type(disc):
    opened, _ = disc
    buffer = bytearray(SECTOR)
    assert opened.read_at(buffer, 2**64 + 5) == 0
    assert opened.read_at(buffer, 5 * SECTOR) == SECTOR and buffer == bytes([5]) * SECTOR
    with pytest.raises(ValueError):
        opened.read_at(buffer, -1)
    with pytest.raises(TypeError):
        opened.read_at(bytes(SECTOR), 0)


@pytest.mark.parametrize("path", ["disc.cue\0junk", "\0", "dir\0/disc.cue"])
def test_paths_with_a_nul_are_refused(tmp_path, path):
    with pytest.raises(ValueError, match="null character"):
        kovra.open(os.path.join(str(tmp_path), path))


# (label, the call that would share the handle)
COPY_CASES = [
    ("copy.copy", copy.copy),
    ("copy.deepcopy", copy.deepcopy),
    ("pickle.dumps", pickle.dumps),
]


@pytest.mark.parametrize("label, duplicate", COPY_CASES, ids=[case[0] for case in COPY_CASES])
@pytest.mark.parametrize("what", ["image", "stream"])
def test_images_and_streams_cannot_be_copied(disc, label, duplicate, what):
    opened, _ = disc
    with opened.stream() as stream:
        target = opened if what == "image" else stream
        with pytest.raises(TypeError, match="cannot be (copied|pickled)"):
            duplicate(target)
        # The original works on.
        assert stream.read(SECTOR) == bytes([0]) * SECTOR
    assert not opened.closed


def test_image_collected_open_warns(disc, tmp_path):
    cue = str(tmp_path / "disc.cue")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        forgotten = kovra.open(cue)
        del forgotten
        gc.collect()
        closed = kovra.open(cue)
        closed.close()
        del closed
        gc.collect()
    resource = [w for w in caught if issubclass(w.category, ResourceWarning)]
    assert len(resource) == 1
    assert "unclosed kovra.Image" in str(resource[0].message)


def test_stream_reads_reuse_nothing_of_the_callers_buffer(disc):
    # A buffer that a read filled can be resized at once: the stream keeps
    # no hold on it.
    opened, _ = disc
    with opened.stream() as stream:
        buffer = bytearray(SECTOR)
        assert stream.readinto(buffer) == SECTOR
        buffer.extend(b"more")
        del buffer[:]
        view = memoryview(bytearray(SECTOR))
        assert stream.readinto(view) == SECTOR
        view.release()
        assert stream.read(3) == bytes([2]) * 3
