# SPDX-License-Identifier: MIT
"""What a cue sheet says beyond its layout, in the package's records and in
`kovra info` and `kovra info --json`: sheets written by the tests with every
CD-TEXT statement, CATALOG, CDTEXTFILE, FLAGS, ISRC, PREGAP, POSTGAP, INDEX
and remark at disc and track level, in UTF-8, Windows-1252 and Windows-932."""

import json
import os
import subprocess

import pytest

import kovra
from records_as_json import plain
from kovra._metadata import TEXT_NAMES

AUDIO_SECTOR = 2352

# (codepage of the sheet or None for UTF-8, the text that every value holds)
ENCODINGS = [
    (None, "Ünï 日本"),
    (1252, "Café Noël"),
    (932, "日本語"),
]


@pytest.fixture
def tool():
    path = os.environ.get("KOVRA_TOOL")
    assert path, "KOVRA_TOOL names the kovra tool"
    return path


def sheet_text(word):
    lines = [
        "REM GENRE Rock",
        "REM DATE 1994",
        "REM DISCID 860B640B",
        'REM COMMENT "ripped %s"' % word,
        "CATALOG 0123456789012",
        'CDTEXTFILE "disc %s.cdt"' % word,
    ]
    lines += ['%s "disc %s %s"' % (name.upper(), name, word) for name in TEXT_NAMES]
    lines += ['FILE "disc.bin" BINARY', "  TRACK 01 AUDIO"]
    lines += ['    %s "track %s %s"' % (name.upper(), name, word) for name in TEXT_NAMES]
    lines += [
        "    FLAGS DCP PRE",
        "    ISRC USRC17607839",
        "    PREGAP 00:02:00",
        "    INDEX 01 00:00:00",
        "    INDEX 02 00:01:00",
        "    REM REPLAYGAIN_TRACK_GAIN -7.89 dB",
        "    POSTGAP 00:00:10",
        "  TRACK 02 AUDIO",
        "    FLAGS 4CH SCMS OTHER",
        "    INDEX 00 00:03:00",
        "    INDEX 01 00:04:00",
        "    REM %s spoke" % word,
    ]
    return "\r\n".join(lines) + "\r\n"


def write_image(directory, codepage, word):
    encoding = "utf-8" if codepage is None else "cp%d" % codepage
    with open(os.path.join(str(directory), "disc.bin"), "wb") as output:
        output.write(bytes(600 * AUDIO_SECTOR))
    path = os.path.join(str(directory), "disc.cue")
    with open(path, "wb") as output:
        output.write(sheet_text(word).encode(encoding))
    return path


def expected_disc(word):
    disc = {name: "disc %s %s" % (name, word) for name in TEXT_NAMES}
    disc.update(
        catalog="0123456789012",
        cdtextfile="disc %s.cdt" % word,
        remarks=[
            {"name": "GENRE", "value": "Rock"},
            {"name": "DATE", "value": "1994"},
            {"name": "DISCID", "value": "860B640B"},
            {"name": "COMMENT", "value": "ripped %s" % word},
        ],
    )
    return disc


def expected_tracks(word):
    first = {name: "track %s %s" % (name, word) for name in TEXT_NAMES}
    first.update(
        isrc="USRC17607839",
        flags=["DCP", "PRE"],
        sheet_pregap=150,
        sheet_postgap=10,
        indexes=[{"number": 1, "sector": 0}, {"number": 2, "sector": 75}],
        remarks=[{"name": "REPLAYGAIN_TRACK_GAIN", "value": "-7.89 dB"}],
    )
    second = {name: None for name in TEXT_NAMES}
    second.update(
        isrc=None,
        flags=["4CH", "SCMS", "OTHER"],
        sheet_pregap=0,
        sheet_postgap=0,
        indexes=[{"number": 0, "sector": 225}, {"number": 1, "sector": 300}],
        remarks=[{"name": "", "value": "%s spoke" % word}],
    )
    return [first, second]


def codepage_options(codepage):
    return [] if codepage is None else ["--codepage", str(codepage)]


@pytest.mark.parametrize("codepage, word", ENCODINGS, ids=["utf-8", "cp1252", "cp932"])
def test_the_records_and_the_tools_json_carry_every_statement(tmp_path, tool, codepage, word):
    cue = write_image(tmp_path, codepage, word)
    with kovra.open(cue, codepage=codepage) as image:
        assert plain(image.disc) == expected_disc(word)
        tracks = [plain(track) for track in image.tracks]
        for track, expected in zip(tracks, expected_tracks(word)):
            assert {name: track[name] for name in expected} == expected
        assert image.tracks[0].flags == ("DCP", "PRE")
        assert image.tracks[1].indexes[0] == kovra.Index(0, 225)
        assert image.disc.remarks[0] == kovra.Remark("GENRE", "Rock")
        # The layout is the design's: INDEX 00 and the gaps change nothing.
        assert [(t.start_sector, t.number_of_sectors) for t in image.tracks] == [(0, 300), (300, 300)]

    result = subprocess.run([tool, "info", "--json", cue] + codepage_options(codepage), capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    assert info["disc"] == expected_disc(word)
    assert [{name: track[name] for name in expected} for track, expected in zip(info["tracks"], expected_tracks(word))] == (
        expected_tracks(word)
    )
    assert info["tracks"] == tracks


def test_info_shows_the_titles_isrc_and_flags(tmp_path, tool):
    cue = write_image(tmp_path, 1252, "Café")
    result = subprocess.run([tool, "info", cue, "--codepage", "1252"], capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode("utf-8").splitlines()
    assert "Title: disc title Café" in lines
    assert "Performer: disc performer Café" in lines
    heading = next(line for line in lines if line.lstrip().startswith("Track "))
    assert heading.split()[-3:] == ["ISRC", "Flags", "Title"]
    first = lines[lines.index(heading) + 1]
    assert first.split()[-7:] == ["USRC17607839", "DCP", "PRE", "(pre-emphasised)", "track", "title", "Café"]
    assert "4CH SCMS OTHER" in lines[lines.index(heading) + 2]


def test_info_without_metadata_shows_no_more_than_the_layout(tmp_path, tool):
    with open(os.path.join(str(tmp_path), "disc.bin"), "wb") as output:
        output.write(bytes(10 * AUDIO_SECTOR))
    cue = os.path.join(str(tmp_path), "disc.cue")
    with open(cue, "w") as output:
        output.write('FILE "disc.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n')
    result = subprocess.run([tool, "info", cue], capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    text = result.stdout.decode("utf-8")
    assert "Title" not in text and "Performer" not in text and "ISRC" not in text and "Flags" not in text
    info = json.loads(subprocess.run([tool, "info", "--json", cue], capture_output=True, check=True).stdout)
    assert info["disc"]["title"] is None and info["disc"]["remarks"] == []
    assert info["tracks"][0]["flags"] == [] and info["tracks"][0]["indexes"] == [{"number": 1, "sector": 0}]
