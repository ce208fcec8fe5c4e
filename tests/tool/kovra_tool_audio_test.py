# SPDX-License-Identifier: MIT
"""The kovra tool on images whose audio is kept in FLAC files: info's decoded
form, read --wav and verify --hashes of the decoded samples.

The FLAC files are made by the flac encoder from a counting pattern of
samples; without it the tests are skipped.

    KOVRA_TOOL=build/kovra pytest-3 tests/tool/kovra_tool_audio_test.py
"""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import wave

import pytest

TOOL = os.environ.get("KOVRA_TOOL", "kovra")
SECTOR = 2352
SAMPLES_PER_SECTOR = 588

pytestmark = pytest.mark.skipif(shutil.which("flac") is None, reason="the flac encoder is not installed")


def counting(count, first=0):
    """count stereo samples of a counting pattern, 16-bit little-endian."""
    return b"".join(struct.pack("<hh", ((i * 7) & 0xFFFF) - 0x8000, -(i % 30000)) for i in range(first, first + count))


def write_flac(path, samples):
    raw = str(path) + ".raw"
    with open(raw, "wb") as stream:
        stream.write(samples)
    subprocess.run(
        ["flac", "--silent", "--force", "--force-raw-format", "--endian=little", "--sign=signed",
         "--channels=2", "--bps=16", "--sample-rate=44100", "-o", str(path), raw],
        check=True,
    )
    os.remove(raw)


def run(*arguments):
    return subprocess.run([TOOL, *arguments], capture_output=True, check=False)


def padded(samples):
    return samples + b"\0" * (-len(samples) % SECTOR)


@pytest.fixture
def album(tmp_path):
    """One FLAC file of 40 sectors and 100 samples, named as WAVE, with
    four tracks; returns the cue sheet and the samples."""
    samples = counting(SAMPLES_PER_SECTOR * 40 + 100)
    write_flac(tmp_path / "album.flac", samples)
    cue = tmp_path / "album.cue"
    cue.write_text(
        'FILE "album.flac" WAVE\n'
        + "".join(
            "  TRACK %02d AUDIO\n    INDEX 01 00:00:%02d\n" % (number, start)
            for number, start in [(1, 0), (2, 10), (3, 25), (4, 33)]
        )
    )
    return str(cue), samples


def test_info_shows_the_decoded_form(album):
    cue, samples = album
    result = run("info", cue)
    assert result.returncode == 0, result.stderr
    assert "Decoded data files" in result.stdout.decode()
    assert re.search(r"\n +0 +FLAC +%d +00:00:41\n" % (len(samples) // 4), result.stdout.decode())
    info = json.loads(run("info", "--json", cue).stdout)
    assert info["data_files"][0]["decoded"] == {"codec": "FLAC", "samples": len(samples) // 4}
    assert [track["number_of_sectors"] for track in info["tracks"]] == [10, 15, 8, 8]


def test_read_wav_gives_the_samples_written(album, tmp_path):
    cue, samples = album
    disc = padded(samples)
    for number, start, sectors in [(1, 0, 10), (3, 25, 8), (4, 33, 8)]:
        output = str(tmp_path / ("track%d.wav" % number))
        result = run("read", "--track", str(number), "--wav", "-o", output, cue)
        assert result.returncode == 0, result.stderr
        with wave.open(output, "rb") as sound:
            assert (sound.getnchannels(), sound.getsampwidth(), sound.getframerate()) == (2, 2, 44100)
            assert sound.readframes(sound.getnframes()) == disc[start * SECTOR : (start + sectors) * SECTOR]


def test_verify_hashes_are_those_of_the_decoded_samples(album):
    cue, samples = album
    result = run("verify", "--hashes", cue)
    assert result.returncode == 0, result.stderr
    disc = padded(samples)
    text = result.stdout.decode()
    for start, sectors in [(0, 10), (10, 15), (25, 8), (33, 8)]:
        assert hashlib.md5(disc[start * SECTOR : (start + sectors) * SECTOR]).hexdigest() in text


def test_a_cut_flac_fails_naming_the_data_file(album, tmp_path):
    # libsndfile refuses this cut file already when it opens it; a stream
    # that opens and breaks later fails at its sector (the library's tests).
    cue, _ = album
    flac = tmp_path / "album.flac"
    os.truncate(flac, os.path.getsize(flac) // 2)
    output = str(tmp_path / "out.wav")
    result = run("read", "--track", "4", "--wav", "-o", output, cue)
    assert result.returncode == 1
    assert not os.path.exists(output)
    message = result.stderr.decode()
    assert "unable to decode FLAC data file: %s" % flac in message, message


def wav_samples(path):
    with wave.open(str(path), "rb") as sound:
        assert (sound.getnchannels(), sound.getsampwidth(), sound.getframerate()) == (2, 2, 44100)
        return sound.readframes(sound.getnframes())


def test_extract_of_one_flac_equals_that_of_per_track_flac_files(album, tmp_path):
    cue, samples = album
    disc = padded(samples)
    per_track = tmp_path / "tracks"
    per_track.mkdir()
    sheet = ""
    for number, start, sectors in [(1, 0, 10), (2, 10, 15), (3, 25, 8), (4, 33, 8)]:
        name = "%02d.flac" % number
        # The last track's file ends with the samples, as a ripper cuts it.
        end = min((start + sectors) * SECTOR, len(samples))
        write_flac(per_track / name, samples[start * SECTOR : end])
        sheet += 'FILE "%s" WAVE\n  TRACK %02d AUDIO\n    INDEX 01 00:00:00\n' % (name, number)
    (per_track / "album.cue").write_text(sheet)
    one, many = tmp_path / "one", tmp_path / "many"
    for directory, sheet_path in [(one, cue), (many, str(per_track / "album.cue"))]:
        directory.mkdir()
        result = run("extract", "-q", "-d", str(directory), sheet_path)
        assert result.returncode == 0, result.stderr
    for number, start, sectors in [(1, 0, 10), (2, 10, 15), (3, 25, 8), (4, 33, 8)]:
        name = "album (Track %d).wav" % number
        assert wav_samples(one / name) == disc[start * SECTOR : (start + sectors) * SECTOR]
        assert wav_samples(many / name) == wav_samples(one / name)


def test_extract_flac_writes_the_samples_as_flac(album, tmp_path):
    cue, samples = album
    disc = padded(samples)
    output = tmp_path / "flac"
    output.mkdir()
    result = run("extract", "-q", "--flac", "-d", str(output), cue)
    assert result.returncode == 0, result.stderr
    for number, start, sectors in [(1, 0, 10), (2, 10, 15), (3, 25, 8), (4, 33, 8)]:
        flac = output / ("album (Track %d).flac" % number)
        assert str(flac) in result.stdout.decode()
        decoded = subprocess.run(
            ["flac", "--silent", "-d", "-c", "--force-raw-format", "--endian=little", "--sign=signed", str(flac)],
            capture_output=True, check=True,
        ).stdout
        assert decoded == disc[start * SECTOR : (start + sectors) * SECTOR]
    assert run("extract", "--flac", "--raw", cue).returncode == 2
