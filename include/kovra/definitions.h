// SPDX-License-Identifier: MIT
/* Constants of the kovra interface: version, access flags, track and file types. */
#ifndef KOVRA_DEFINITIONS_H
#define KOVRA_DEFINITIONS_H

/* The version of the interface: the date (yyyymmdd) on which its functions
 * and their contracts were fixed. */
#define KOVRA_VERSION 20150105
/* The same version as the string that kovra_get_version returns. */
#define KOVRA_VERSION_STRING "20150105"

/* Access flags; only read access is supported. */
enum KOVRA_ACCESS_FLAGS { KOVRA_ACCESS_FLAG_READ = 0x01, KOVRA_ACCESS_FLAG_WRITE = 0x02 };

/* The access flags of kovra_handle_open for reading. */
#define KOVRA_OPEN_READ (KOVRA_ACCESS_FLAG_READ)

/* Track types as the cue sheet's TRACK statement names them. */
enum KOVRA_TRACK_TYPES {
    KOVRA_TRACK_TYPE_UNDEFINED = 0,
    KOVRA_TRACK_TYPE_AUDIO = 1,
    KOVRA_TRACK_TYPE_CDG = 2,
    KOVRA_TRACK_TYPE_MODE1_2048 = 3,
    KOVRA_TRACK_TYPE_MODE1_2352 = 4,
    KOVRA_TRACK_TYPE_MODE2_2048 = 5,
    KOVRA_TRACK_TYPE_MODE2_2324 = 6,
    KOVRA_TRACK_TYPE_MODE2_2336 = 7,
    KOVRA_TRACK_TYPE_MODE2_2352 = 8,
    KOVRA_TRACK_TYPE_CDI_2336 = 9,
    KOVRA_TRACK_TYPE_CDI_2352 = 10
};

/* Data file types as the cue sheet's FILE statement names them. */
enum KOVRA_FILE_TYPES {
    KOVRA_FILE_TYPE_UNDEFINED = 0,
    KOVRA_FILE_TYPE_BINARY = 1,
    KOVRA_FILE_TYPE_MOTOROLA = 2,
    KOVRA_FILE_TYPE_AIFF = 3,
    KOVRA_FILE_TYPE_WAVE = 4,
    KOVRA_FILE_TYPE_MP3 = 5
};

#endif
