# SPDX-License-Identifier: MIT
"""Tests of the Python package kovra on disc images that the tests make: the
layout against `kovra info --json`, the disc stream against the user data
written into the images, errors, and pycdlib reading the sample image."""

import ctypes
import hashlib
import io
import json
import errno
import os
import random
import re
import subprocess
import threading
import sys

import pycdlib
import pytest

import kovra
from records_as_json import plain
import make_sample_image as image
from kovra import _library

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SECTOR = 2048
# Every message of the library starts with the name of the function that wrote it.
LIBRARY_MESSAGE = re.compile(r"^[a-z0-9]+_[a-z0-9_]+: .+")


def user_data(sector):
    """Distinct 2048 bytes for each data sector."""
    return hashlib.sha256(b"sector %d" % sector).digest() * (SECTOR // 32)


def mode1_raw(first, count):
    """MODE1/2352 sectors of the disc sectors first to first + count - 1."""
    return b"".join(image.mode1_sector(s, user_data(s), error_codes=False) for s in range(first, first + count))


def stream_of(first, count):
    return b"".join(user_data(s) for s in range(first, first + count))


def write(directory, files, cue):
    for name, contents in files.items():
        with open(os.path.join(directory, name), "wb") as output:
            output.write(contents)
    path = os.path.join(str(directory), "disc.cue")
    with open(path, "wb") as output:
        output.write(cue.encode("utf-8") if isinstance(cue, str) else cue)
    return path


def single_file_image(directory):
    """One BIN: a data track, an audio track and a data track of a second
    session, with a lead-out between the sessions (silence, which reads as
    zeros however a lead-out is read)."""
    audio = image.audio_sectors(20) + bytes(10 * image.RAW_SECTOR_SIZE)
    files = {"disc.bin": mode1_raw(0, 10) + audio + mode1_raw(40, 8)}
    cue = (
        "REM SESSION 01\n"
        'FILE "disc.bin" BINARY\n'
        "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n"
        "REM LEAD-OUT 00:00:30\n"
        "REM SESSION 02\n"
        "  TRACK 03 MODE1/2352\n    INDEX 01 00:00:40\n"
    )
    return write(directory, files, cue), stream_of(0, 10) + bytes(30 * SECTOR) + stream_of(40, 8)


def multi_file_image(directory):
    """Three files: MODE1/2352 data, audio, and MODE1/2048 data."""
    files = {
        "data.bin": mode1_raw(0, 30),
        "audio.bin": image.audio_sectors(20),
        "iso.bin": stream_of(50, 12),
    }
    cue = (
        'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
        'FILE "audio.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:30\n'
        'FILE "iso.bin" BINARY\n  TRACK 03 MODE1/2048\n    INDEX 01 00:00:50\n'
    )
    return write(directory, files, cue), stream_of(0, 30) + bytes(20 * SECTOR) + stream_of(50, 12)


def unicode_name_image(directory):
    """A data file whose name is not ASCII."""
    name = "caf\u00e9 \u2603.bin"
    cue = 'FILE "%s" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' % name
    return write(directory, {name: stream_of(0, 3)}, cue), stream_of(0, 3)


def per_file_image(directory):
    """One file per track, the positions of each FILE counted from its own
    start: a data track, then an audio track with a pregap of 5 sectors."""
    files = {"t1.bin": mode1_raw(0, 20), "t2.bin": image.audio_sectors(15)}
    cue = (
        'FILE "t1.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
        'FILE "t2.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n'
    )
    return write(directory, files, cue), stream_of(0, 20) + bytes(15 * SECTOR)


IMAGES = [single_file_image, multi_file_image, per_file_image, unicode_name_image]


def open_image_files(directory):
    """The files under directory that this process holds open."""
    held = []
    for descriptor in os.listdir("/proc/self/fd"):
        try:
            target = os.readlink(os.path.join("/proc/self/fd", descriptor))
        except OSError:
            continue
        if target.startswith(str(directory) + os.sep):
            held.append(target)
    return held


@pytest.fixture
def tool():
    path = os.environ.get("KOVRA_TOOL")
    assert path, "KOVRA_TOOL names the kovra tool"
    return path


@pytest.mark.parametrize("make_image", IMAGES, ids=lambda make: make.__name__)
def test_layout_equals_the_tools_json(tmp_path, tool, make_image):
    cue, _ = make_image(tmp_path)
    result = subprocess.run([tool, "info", "--json", cue], capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    with kovra.open(cue) as disc:
        assert disc.cue_sheet == info["cue_sheet"]
        assert [
            {**data_file._asdict(), "decoded": data_file.decoded and data_file.decoded._asdict()}
            for data_file in disc.data_files
        ] == info["data_files"]
        assert [session._asdict() for session in disc.sessions] == info["sessions"]
        assert [lead_out._asdict() for lead_out in disc.lead_outs] == info["lead_outs"]
        assert [plain(track) for track in disc.tracks] == info["tracks"]
        assert plain(disc.disc) == info["disc"]
        assert disc.positions == info["positions"]
        assert (disc.bytes_per_sector, disc.number_of_sectors, disc.media_size) == (
            info["bytes_per_sector"],
            info["number_of_sectors"],
            info["media_size"],
        )
    # The layout stays readable after close; it was copied at open.
    assert disc.closed and disc.tracks


@pytest.mark.parametrize("make_image, positions", [(multi_file_image, "absolute"), (per_file_image, "per-file")])
def test_positions_name_the_reading_of_a_multi_file_sheet(tmp_path, make_image, positions):
    with kovra.open(make_image(tmp_path)[0]) as disc:
        assert disc.positions == positions
        assert [track.start_sector for track in disc.tracks] == ([0, 30, 50] if positions == "absolute" else [0, 25])


def test_layout_records_are_read_only(tmp_path):
    cue, _ = single_file_image(tmp_path)
    with kovra.open(cue) as disc:
        assert [(session.start_sector, session.number_of_sectors) for session in disc.sessions] == [(0, 40), (40, 8)]
        assert disc.tracks[1].type is kovra.TrackType.AUDIO
        assert disc.data_files[0].type is kovra.FileType.BINARY
        with pytest.raises(AttributeError):
            disc.tracks[0].start_sector = 5
        with pytest.raises(AttributeError):
            disc.tracks = ()


@pytest.mark.parametrize("make_image", IMAGES, ids=lambda make: make.__name__)
def test_whole_stream_equals_the_user_data(tmp_path, make_image):
    cue, expected = make_image(tmp_path)
    with kovra.open(cue) as disc:
        assert disc.media_size == len(expected)
        assert disc.stream().read() == expected
        # Through a buffered reader in pieces that straddle sector boundaries.
        buffered = io.BufferedReader(disc.stream(), 5000)
        pieces = iter(lambda: buffered.read(3001), b"")
        assert b"".join(pieces) == expected


def test_random_reads_equal_the_user_data(tmp_path):
    cue, expected = multi_file_image(tmp_path)
    size = len(expected)
    cases = [
        (0, 0),
        (0, 1),
        (SECTOR - 1, 2),  # across a sector boundary
        (30 * SECTOR - 100, 300),  # from the first data file into the audio file
        (50 * SECTOR - 1, SECTOR + 2),  # from the audio file into the MODE1/2048 file
        (size - 10, 100),  # cut at the end
        (size, 10),
        (size + 10**15, 10),  # far beyond the end
    ]
    generator = random.Random(19)
    cases += [(generator.randrange(size), generator.randrange(1, 3 * SECTOR)) for _ in range(100)]
    with kovra.open(cue) as disc:
        stream = disc.stream()
        for offset, length in cases:
            assert stream.seek(offset) == offset
            data = stream.read(length)
            assert data == expected[offset : offset + length], (offset, length)
            assert stream.tell() == offset + len(data)
            buffer = bytearray(length)
            count = disc.read_at(buffer, offset)
            assert buffer[:count] == expected[offset : offset + length], (offset, length)


def test_seek_and_independent_streams(tmp_path):
    cue, expected = multi_file_image(tmp_path)
    with kovra.open(cue) as disc:
        first, second = disc.stream(), disc.stream()
        assert first.seekable() and first.readable() and not first.writable()
        assert first.seek(100) == 100
        assert first.seek(50, io.SEEK_CUR) == 150
        assert first.seek(-SECTOR, io.SEEK_END) == len(expected) - SECTOR
        assert second.read(10) == expected[:10]
        assert first.read() == expected[-SECTOR:]
        assert second.read(10) == expected[10:20]
        with pytest.raises(ValueError):
            first.seek(-1)
        with pytest.raises(ValueError):
            first.seek(-len(expected) - 1, io.SEEK_END)
        with pytest.raises(ValueError):
            first.seek(0, 3)
        assert first.tell() == len(expected)


def test_closing(tmp_path):
    cue, expected = multi_file_image(tmp_path)
    disc = kovra.open(cue)
    stream = disc.stream()
    assert stream.read(4) == expected[:4]
    stream.close()
    with pytest.raises(ValueError):
        stream.read(4)
    other = disc.stream()
    disc.close()
    disc.close()
    assert open_image_files(tmp_path) == []
    for use in (lambda: other.read(4), lambda: other.seek(0), disc.stream):
        with pytest.raises(ValueError):
            use()


def damaged_sector_image(directory):
    """A MODE1/2352 track whose sector 5 lacks its sync pattern."""
    raw = bytearray(mode1_raw(0, 10))
    raw[5 * image.RAW_SECTOR_SIZE] ^= 0xFF
    return write(directory, {"disc.bin": bytes(raw)}, 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')


MISSING_DATA_FILE = 'FILE "gone.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
LATIN1_NAME = b'FILE "caf\xe9.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n'


@pytest.mark.parametrize(
    "make_cue, options, action, innermost",
    [
        pytest.param(
            lambda d: os.path.join(str(d), "missing.cue"),
            {},
            "cannot open ",
            "no such file",
            id="missing cue sheet",
        ),
        pytest.param(
            lambda d: write(d, {}, MISSING_DATA_FILE),
            {},
            "cannot open the data file ",
            "no such file",
            id="missing data file",
        ),
        pytest.param(
            lambda d: write(d, {}, LATIN1_NAME), {}, "cannot open ", "UTF-8", id="name not in UTF-8"
        ),
        pytest.param(
            lambda d: multi_file_image(d)[0],
            {"codepage": 1255},
            "cannot use codepage 1255",
            "unsupported codepage",
            id="unknown codepage",
        ),
        pytest.param(
            lambda d: multi_file_image(d)[0],
            {"max_open_files": -1},
            "cannot limit the open data files",
            "less than zero",
            id="negative limit of open files",
        ),
    ],
)
def test_failed_open_raises_and_leaves_nothing_open(tmp_path, make_cue, options, action, innermost):
    cue = make_cue(tmp_path)
    with pytest.raises(kovra.Error) as caught:
        kovra.open(cue, **options)
    error = caught.value
    assert error.message.startswith(action)
    assert error.backtrace and all(LIBRARY_MESSAGE.match(message) for message in error.backtrace), error.backtrace
    assert innermost in error.backtrace[0], error.backtrace
    assert str(error) == error.message
    assert open_image_files(tmp_path) == []


def test_exceptions_by_kind(tmp_path):
    # A missing cue sheet and a missing data file are FileNotFoundErrors, with
    # the tool's line as str() and the file that is missing.
    missing = str(tmp_path / "missing.cue")
    with pytest.raises(FileNotFoundError) as caught:
        kovra.open(missing)
    assert isinstance(caught.value, kovra.FileNotFoundError) and isinstance(caught.value, kovra.Error)
    assert caught.value.errno == errno.ENOENT and caught.value.filename == missing
    assert str(caught.value) == "cannot open %s: %s" % (missing, os.strerror(errno.ENOENT))
    assert (caught.value.domain, caught.value.code) == ("I", 7)

    cue = write(tmp_path, {}, MISSING_DATA_FILE)
    gone = str(tmp_path / "gone.bin")
    with pytest.raises(FileNotFoundError) as caught:
        kovra.open(cue)
    assert caught.value.filename == gone
    assert str(caught.value) == "cannot open the data file %s: %s" % (gone, os.strerror(errno.ENOENT))
    assert caught.value.backtrace[-1].startswith("kovra_handle_open_data_files: ")

    # A data file that may not be read (not for root, who may read it all).
    if os.geteuid() != 0:
        locked = tmp_path / "locked"
        locked.mkdir()
        cue = write(locked, {"gone.bin": mode1_raw(0, 2)}, MISSING_DATA_FILE)
        os.chmod(locked / "gone.bin", 0)
        with pytest.raises(PermissionError) as caught:
            kovra.open(cue)
        assert isinstance(caught.value, kovra.PermissionError) and caught.value.errno == errno.EACCES

    # Another system error: a directory where the cue sheet should be.
    with pytest.raises(kovra.OSError) as caught:
        kovra.open(str(tmp_path))
    assert isinstance(caught.value, OSError) and caught.value.errno == errno.EISDIR
    assert str(caught.value) == "cannot open %s: %s" % (tmp_path, os.strerror(errno.EISDIR))

    # A syntax error of the exact reading, with its place.
    bad = write(tmp_path, {}, 'REM a remark\nFILE Game Name (USA).bin BINARY\n')
    with pytest.raises(kovra.SyntaxError) as caught:
        kovra.open(bad, strict=True)
    assert (caught.value.path, caught.value.line, caught.value.column) == (bad, 2, 11)
    assert str(caught.value) == "%s:2:11: syntax error at Name" % bad
    assert caught.value.backtrace[0].startswith("kovra_handle_open_read: ")

    # A damaged sector, with its track and its sector.
    cue = damaged_sector_image(tmp_path)
    with kovra.open(cue) as disc:
        with pytest.raises(kovra.SectorError) as caught:
            disc.read_at(bytearray(3 * SECTOR), 3 * SECTOR)
    assert (caught.value.track, caught.value.sector) == (1, 5)
    assert str(caught.value).startswith("cannot read %d bytes at offset %d of %s: " % (3 * SECTOR, 3 * SECTOR, cue))
    assert "\n" not in str(caught.value)


def test_damaged_sector_raises_and_leaves_nothing_open(tmp_path):
    cue = damaged_sector_image(tmp_path)
    with pytest.raises(kovra.Error) as caught:
        with kovra.open(cue) as disc:
            stream = io.BufferedReader(disc.stream(), SECTOR)
            assert stream.read(5 * SECTOR) == stream_of(0, 5)
            raw = disc.stream()
            raw.seek(4 * SECTOR)
            try:
                raw.read(2 * SECTOR)
            finally:
                # A failed read leaves the position where it began.
                assert raw.tell() == 4 * SECTOR
    error = caught.value
    assert error.message.startswith("cannot read %d bytes at offset %d" % (2 * SECTOR, 4 * SECTOR))
    assert "synchronisation" in error.backtrace[0]
    assert error.backtrace[-1].startswith("kovra_handle_read_buffer_at_offset: ")
    assert open_image_files(tmp_path) == []


def test_reads_after_a_failed_read(tmp_path):
    # The failure's error object is freed and the next reads of the image
    # start from none: those that succeed succeed, the failed one fails again
    # with the same message.
    cue = damaged_sector_image(tmp_path)
    with kovra.open(cue) as disc:
        stream = disc.stream()
        failures = []
        for _ in range(2):
            stream.seek(4 * SECTOR)
            with pytest.raises(kovra.SectorError) as caught:
                stream.read(2 * SECTOR)
            failures.append((str(caught.value), caught.value.backtrace, caught.value.sector))
            buffer = bytearray(SECTOR)
            assert disc.read_at(buffer, 4 * SECTOR) == SECTOR and buffer == user_data(4)
            assert stream.read(SECTOR) == buffer
        assert failures[0] == failures[1] and failures[0][2] == 5


def test_offsets_beyond_32_bits(tmp_path):
    # A MODE1/2048 data file of a little more than 4 GiB, sparse, with data
    # below 2 GiB, across 4 GiB and past it: every read lands where it was
    # asked, whatever the sizes of the reads before it.
    size = 2**32 + 4 * SECTOR
    regions = {2**31 - SECTOR: stream_of(0, 2), 2**32 - SECTOR: stream_of(2, 2), 2**32 + 2 * SECTOR: stream_of(4, 2)}
    path = os.path.join(str(tmp_path), "big.iso")
    with open(path, "wb") as data:
        data.truncate(size)
        for offset, contents in regions.items():
            data.seek(offset)
            data.write(contents)
    if os.stat(path).st_blocks * 512 > 1 << 24:
        pytest.skip("the file system does not keep sparse files")
    cue = write(tmp_path, {}, 'FILE "big.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')

    def expected(offset, length):
        wanted = bytearray(max(min(length, size - offset), 0))
        for start, contents in regions.items():
            low, high = max(start, offset), min(start + len(contents), offset + len(wanted))
            if low < high:
                wanted[low - offset : high - offset] = contents[low - start : high - start]
        return bytes(wanted)

    cases = [
        (2**31 - SECTOR - 10, 2 * SECTOR + 20),
        (2**32 - 100, 200),
        (2**32 + 2 * SECTOR + 5, 100),
        (2**32 + 3 * SECTOR, 3 * SECTOR),  # cut at the end
        (2**31, 10),
    ]
    with kovra.open(cue) as disc:
        assert disc.media_size == size
        stream = disc.stream()
        for offset, length in cases:
            stream.seek(offset)
            assert stream.read(length) == expected(offset, length), (offset, length)
            buffer = bytearray(length)
            count = disc.read_at(buffer, offset)
            assert bytes(buffer[:count]) == expected(offset, length), (offset, length)


def test_arguments_that_c_int_cannot_hold_are_refused(tmp_path):
    cue, _ = multi_file_image(tmp_path)
    # ctypes would pass only the low 32 bits: 2**32 + 1252 as 1252.
    for options in ({"codepage": 2**32 + 1252}, {"max_open_files": 2**32 + 1}):
        with pytest.raises(ValueError):
            kovra.open(cue, **options)
    with pytest.raises(TypeError):
        kovra.open(cue, codepage="1252")
    assert open_image_files(tmp_path) == []


def test_codepage_of_the_names(tmp_path):
    name = "caf\u00e9.bin"
    with open(os.path.join(str(tmp_path), name), "wb") as output:
        output.write(stream_of(0, 2))
    cue = write(tmp_path, {}, LATIN1_NAME)
    library = _library.load()
    library.kovra_set_codepage(1250, None)
    try:
        with kovra.open(cue, codepage=1252) as disc:
            assert disc.data_files[0].name == name
            assert disc.data_files[0].path == os.path.join(str(tmp_path), name)
            assert disc.stream().read() == stream_of(0, 2)
        # The library-wide codepage is the caller's again after the open.
        codepage = ctypes.c_int()
        library.kovra_get_codepage(ctypes.byref(codepage), None)
        assert codepage.value == 1250
    finally:
        library.kovra_set_codepage(1252, None)


def test_max_open_files_limits_the_open_data_files(tmp_path):
    files, cue, expected = {}, "", b""
    for index in range(6):
        files["f%d.bin" % index] = stream_of(4 * index, 4)
        cue += 'FILE "f%d.bin" BINARY\n  TRACK %02d MODE1/2048\n    INDEX 01 %s\n' % (index, index + 1, image.msf(4 * index))
        expected += stream_of(4 * index, 4)
    cue = write(tmp_path, files, cue)

    def open_data_files():
        return [path for path in open_image_files(tmp_path) if path.endswith(".bin")]

    with kovra.open(cue) as disc:
        assert len(open_data_files()) == 6
    with kovra.open(cue, max_open_files=2) as disc:
        stream = disc.stream()
        for offset in range(0, len(expected), SECTOR):
            assert stream.read(SECTOR) == expected[offset : offset + SECTOR]
            assert len(open_data_files()) <= 2
    assert open_image_files(tmp_path) == []


def test_pycdlib_reads_the_sample_image():
    with kovra.open(os.path.join(ROOT, "examples", "sample.cue")) as disc:
        iso = pycdlib.PyCdlib()
        iso.open_fp(io.BufferedReader(disc.stream(), 65536))
        try:
            names = [child.file_identifier() for child in iso.list_children(iso_path="/") if child.is_file()]
            assert names == [b"README.TXT;1"]
            contents = io.BytesIO()
            iso.get_file_from_iso_fp(contents, iso_path="/README.TXT;1")
            assert contents.getvalue() == image.SAMPLE_TEXT
        finally:
            iso.close()


def test_the_readme_example_lists_the_sample(tmp_path):
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    # The README's example is the indented block that imports pycdlib.
    blocks = re.findall(r"(?:^    .*\n|^\n)+", text, re.MULTILINE)
    example = [block for block in blocks if "import pycdlib" in block]
    assert len(example) == 1
    script = tmp_path / "example.py"
    script.write_text("\n".join(line[4:] for line in example[0].splitlines()))
    result = subprocess.run(
        [sys.executable, str(script)], cwd=ROOT, capture_output=True, text=True, timeout=120, check=False
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "README.TXT;1 %d\n" % len(image.SAMPLE_TEXT)


def test_the_library_is_found_or_named(tmp_path):
    # A fresh interpreter, so that the library is looked for again.
    missing = str(tmp_path / "libkovra-missing.so")
    script = "import kovra\ntry:\n    kovra.open('x.cue')\nexcept OSError as error:\n    print(error)\n"
    result = subprocess.run(
        [sys.executable, "-c", script],
        env=dict(os.environ, KOVRA_LIBRARY=missing),
        capture_output=True,
        text=True,
        timeout=120,
        check=False,
    )
    assert result.returncode == 0, result.stderr
    assert missing in result.stdout and "KOVRA_LIBRARY" in result.stdout
    # Importing never needs the library.
    result = subprocess.run(
        [sys.executable, "-c", "import kovra; print(kovra.__version__)"],
        env=dict(os.environ, KOVRA_LIBRARY=missing),
        capture_output=True,
        text=True,
        timeout=120,
        check=False,
    )
    assert result.stdout.strip() == kovra.__version__


@pytest.mark.parametrize(
    "python_path, shown",
    [
        # The C++ folder kovra/ of the source tree is found first; it says
        # how to reach the package instead of giving an empty namespace.
        (None, "is the folder of kovra's C++ sources, not the Python package: set PYTHONPATH=python"),
        ("python", os.path.join(ROOT, "python", "kovra", "__init__.py")),
    ],
)
def test_import_in_the_root_of_the_source_tree(python_path, shown):
    environment = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    if python_path is not None:
        environment["PYTHONPATH"] = python_path
    result = subprocess.run(
        [sys.executable, "-c", "import kovra; print(kovra.__file__, kovra.open)"],
        cwd=ROOT, env=environment, capture_output=True, text=True, timeout=120, check=False,
    )
    assert shown in result.stdout + result.stderr
    assert (result.returncode == 0) == (python_path is not None), result.stderr


def test_streams_of_one_image_on_several_threads(tmp_path):
    # The handle serves one call at a time; the image makes its streams' reads
    # take turns.
    cue, expected = multi_file_image(tmp_path)
    failures = []
    with kovra.open(cue) as disc:

        def reader(seed):
            generator = random.Random(seed)
            stream = disc.stream()
            for _ in range(1000):
                offset = generator.randrange(len(expected))
                length = generator.randrange(1, 4 * SECTOR)
                stream.seek(offset)
                if stream.read(length) != expected[offset : offset + length]:
                    failures.append((seed, offset, length))

        threads = [threading.Thread(target=reader, args=(seed,)) for seed in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == []


def test_raw_reads_equal_the_data_files(tmp_path):
    cue, _ = multi_file_image(tmp_path)
    with open(os.path.join(str(tmp_path), "data.bin"), "rb") as data_file:
        stored = data_file.read()
    raw_size = image.RAW_SECTOR_SIZE
    with kovra.open(cue) as disc:
        first, audio, iso = disc.tracks
        assert disc.read_raw(first, 0, 30) == stored
        assert disc.read_raw(1, 7, 3) == stored[7 * raw_size : 10 * raw_size]
        # Cut where the track ends; nothing beyond it.
        assert disc.read_raw(1, 28, 5) == stored[28 * raw_size :]
        assert disc.read_raw(1, 30, 1) == b"" and disc.read_raw(1, 3, 0) == b""
        assert disc.read_raw(iso, 2, 2) == stream_of(52, 2)
        assert disc.read_raw(audio, 0, 20) == image.audio_sectors(20)
        with pytest.raises(kovra.Error) as caught:
            disc.read_raw(4, 0, 1)
        assert caught.value.backtrace[-1].startswith("kovra_handle_get_track_bytes_per_sector: ")
        for arguments, error in (
            ((0.5, 0, 1), TypeError),
            ((0, 0, 1), ValueError),
            ((1, -1, 1), ValueError),
            ((1, 0, -1), ValueError),
        ):
            with pytest.raises(error):
                disc.read_raw(*arguments)


def test_samples_of_audio_tracks(tmp_path):
    samples = image.audio_sectors(6)
    swapped = bytearray(samples)
    swapped[0::2], swapped[1::2] = samples[1::2], samples[0::2]
    cue = write(
        tmp_path,
        {"little.bin": samples, "big.bin": bytes(swapped), "data.bin": stream_of(0, 2)},
        'FILE "little.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
        'FILE "big.bin" MOTOROLA\n  TRACK 02 AUDIO\n    INDEX 01 00:00:06\n'
        'FILE "data.bin" BINARY\n  TRACK 03 MODE1/2048\n    INDEX 01 00:00:12\n',
    )
    with kovra.open(cue) as disc:
        assert disc.read_samples(1, 0, 6) == samples
        assert disc.read_samples(2, 0, 6) == samples
        assert disc.read_samples(2, 4, 9) == samples[4 * image.RAW_SECTOR_SIZE :]
        with pytest.raises(kovra.Error) as caught:
            disc.read_samples(3, 0, 1)
        assert "unsupported track type" in caught.value.backtrace[0]


def test_lenient_reading_by_default_and_the_exact_one_when_strict(tmp_path):
    cue = write(tmp_path, {"disc.bin": mode1_raw(0, 4)}, "file disc.bin binary\n  track 1 mode1/2352\n    index 1 0:0:0\n")
    with kovra.open(cue) as disc:
        assert [track.number_of_sectors for track in disc.tracks] == [4]
        assert disc.reading_warnings == 8  # three keywords, two types, two numbers, a position
        assert disc.stream().read() == stream_of(0, 4)
    with pytest.raises(kovra.Error):
        kovra.open(cue, strict=True)
    with pytest.raises(TypeError):
        kovra.open(cue, strict=1)
    exact = write(tmp_path, {"disc.bin": mode1_raw(0, 4)}, 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
    with kovra.open(exact, strict=True) as disc:
        assert disc.reading_warnings == 0
