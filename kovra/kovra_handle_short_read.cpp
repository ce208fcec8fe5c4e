// SPDX-License-Identifier: MIT
// The report of a read of a data file that delivered fewer bytes than asked:
// a data file that is shorter than its layout needs, or that shrank after it
// was opened.
#include "kovra/kovra_handle_short_read.h"

#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "mossel/mossel_array.h"

int kovra_handle_report_short_read(kovra_handle *handle, int32_t data_file_index, uint64_t offset,
                                   uint64_t asked, uint64_t delivered, const char *function,
                                   tesk_error **error) {
    // The name is a courtesy: a pool of the caller's may hold more entries
    // than the cue sheet has data files.
    kovra_data_file_descriptor *descriptor = nullptr;
    if (handle != nullptr &&
        mossel_array_get_entry_by_index(handle->data_file_descriptors_array, data_file_index,
                                        &descriptor, nullptr) == 1 &&
        descriptor != nullptr && descriptor->name != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: short read of data file: %d (%ls) at offset: %I64i: %I64i "
                                "bytes asked, %I64i read.",
                                function, data_file_index, descriptor->name, offset, asked,
                                delivered);
    }
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                            "%s: short read of data file: %d at offset: %I64i: %I64i bytes "
                            "asked, %I64i read.",
                            function, data_file_index, offset, asked, delivered);
}
