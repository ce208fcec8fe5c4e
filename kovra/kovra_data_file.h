// SPDX-License-Identifier: MIT
// The data file object handed to a caller: a view of one data file descriptor
// of a handle. It owns neither the handle nor the descriptor, and is usable
// until the handle's data file descriptors are emptied or the handle is freed.
// The exported operations are declared in <kovra/data_file.h>.
#pragma once

#include <kovra/data_file.h>

#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "tesk/tesk_error.h"

struct kovra_data_file {
    kovra_handle *handle;                             // holds the descriptor; not owned
    kovra_data_file_descriptor *data_file_descriptor; // the presented descriptor; not owned
};

// Creates in *data_file, which must hold null, an object that presents
// data_file_descriptor of handle.
int kovra_data_file_initialize(kovra_data_file **data_file, kovra_handle *handle,
                               kovra_data_file_descriptor *data_file_descriptor,
                               tesk_error **error);
