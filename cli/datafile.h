// SPDX-License-Identifier: MIT
// A dump database's datafile: its games, each with the size and hashes of
// its files (roms), read from the Logiqx XML form (<datafile>, <header>,
// <game name> with <rom name size crc md5 sha1 sha256>), plain or, on POSIX
// hosts, in a ZIP archive as the databases offer it for download.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kovra_tool {

struct DatafileRom {
    std::string name;
    uint64_t size = 0;
    std::string crc32;  // lower-case hexadecimal, 8 digits; empty when not given
    std::string md5;    // lower-case hexadecimal; empty when not given
    std::string sha1;   // lower-case hexadecimal; empty when not given
    std::string sha256; // lower-case hexadecimal; empty when not given
};

struct DatafileGame {
    std::string name;
    std::vector<DatafileRom> roms;
};

struct Datafile {
    std::string name; // the header's name; may be empty
    std::vector<DatafileGame> games;
};

// Reads the datafile at path. False with a message that names the fault: a
// file that cannot be read, an archive without a datafile, a malformed or
// truncated XML document (with its line), a datafile of another form, a rom
// without a size or without hashes, two games of one name.
bool read_datafile(const std::string &path, Datafile &datafile, std::string &message);

// The datafile from its XML text; name is the file named in messages.
bool parse_datafile(const std::string &text, const std::string &name, Datafile &datafile,
                    std::string &message);

// The bytes of the file at path, or of the one datafile (.dat or .xml) in it
// when it is a ZIP archive. False with a message.
bool read_datafile_text(const std::string &path, std::string &text, std::string &message);

// The host's parts of reading a datafile: the file at path (UTF-8) opened for
// reading, null with errno set; the one datafile in the ZIP archive at path,
// false with a message (always on Windows, which reads no archive).
FILE *open_datafile(const std::string &path);
bool read_zipped_datafile(const std::string &path, std::string &text, std::string &message);

} // namespace kovra_tool
