// SPDX-License-Identifier: MIT
// The Windows device namespace test on names: a name that opens a volume or a
// named device (\\.\C:, \\.\PhysicalDrive0, \\.\CdRom0) rather than a file.
// Plain string logic, built on every host; the Win32 platform file opens such
// names for overlapped reads at the tracked offset.
#pragma once

#include <cstddef>

#include <kovra/types.h>

// True when name (length characters) is longer than the four characters of
// the \\.\ prefix, begins with it and is not a drive path, that is a drive
// letter, a colon and a backslash after the prefix (\\.\C:\dir\file).
bool fennic_device_path_is_device_name(const kovra_wide_char_t *name, size_t length);
