# SPDX-License-Identifier: MIT
"""A first program: opens a cue sheet and its data files, lists the tracks,
reads a sector of the disc stream, and prints the library's messages when
something fails.

    python3 first_program.py SHEET.cue
"""

import sys

import kovra


def main(arguments):
    if len(arguments) != 2:
        print("usage: %s SHEET.cue" % arguments[0], file=sys.stderr)
        return 2
    # The package reads names as UTF-8 unless open() is given a codepage.
    try:
        with kovra.open(arguments[1]) as image:
            for track in image.tracks:
                kind = "audio" if track.type == kovra.TrackType.AUDIO else "data"
                last = track.start_sector + track.number_of_sectors - 1
                print("track %d: %s (type %d), sectors %d to %d" % (track.number, kind, track.type, track.start_sector, last))
            # Sector 16 of a data disc holds the first volume descriptor of
            # its ISO 9660 file system, "CD001" from its second byte on.
            sector = bytearray(2048)
            count = image.read_at(sector, 16 * 2048)
            print('sector 16: %d bytes, "%s" from byte 1' % (count, sector[1:6].decode("ascii", "replace")))
    except kovra.Error as error:
        # The library's messages, innermost first, as the C program prints them.
        print("\n".join(error.backtrace) or error.message, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
