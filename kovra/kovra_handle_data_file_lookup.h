// SPDX-License-Identifier: MIT
// Where a data file of the cue sheet is found: the one place that turns a
// data file descriptor's name into the path that is opened.
#pragma once

#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "tesk/tesk_memory.h"

// Sets path to a new terminated path under which the data file of descriptor
// is opened. A name that the caller set through a data file object is used
// as it stands. A name from the cue sheet is looked for by its final
// component in the cue sheet's directory; when no file is there, then by the
// whole name below that directory (backslashes and slashes both separating
// its folders; a name with a ".." component or an absolute one is not looked
// for so), then by its final component matched without regard to case in
// that directory. A file found by one of these fallbacks is a warning of the
// handle; when none finds one, the path is that of the first lookup.
// Returns 1 or -1.
int kovra_handle_find_data_file(kovra_handle *handle, const kovra_data_file_descriptor *descriptor,
                                tesk_buffer<kovra_wide_char_t> &path, tesk_error **error);

// Sets path to the path of the first lookup of kovra_handle_find_data_file,
// without looking at the file system: the name that the caller set, or the
// final component of the cue sheet's name in the cue sheet's directory.
// Returns 1 or -1.
int kovra_handle_first_data_file_path(kovra_handle *handle,
                                      const kovra_data_file_descriptor *descriptor,
                                      tesk_buffer<kovra_wide_char_t> &path, tesk_error **error);
