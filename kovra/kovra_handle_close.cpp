// SPDX-License-Identifier: MIT
// Closing a handle: releases what the handle created or opened, forgets what
// the caller lent it, and returns it to its created state (the limit of open
// data files is kept). Once the handle is found open, every step runs even
// after an earlier one failed, and each failure adds its message.
#include <kovra/access.h>

#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_sector_conversion.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_sheet_metadata.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

int kovra_handle_close(kovra_handle_t *handle, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_close";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    int result = 0;
    auto fail = [&](int32_t domain, int32_t code, const char *message) {
        tesk_error_set(error, domain, code, message, function);
        result = -1;
    };
    if (handle->opened_toc_file_io_handle != 0 &&
        vorrel_handle_close(handle->toc_file_io_handle, error) != 0) {
        fail(TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
             "%s: unable to close TOC file IO handle.");
    }
    handle->opened_toc_file_io_handle = 0;
    if (handle->owns_toc_file_io_handle != 0 &&
        vorrel_handle_free(&handle->toc_file_io_handle, error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to free TOC file IO handle.");
    }
    handle->owns_toc_file_io_handle = 0;
    handle->toc_file_io_handle = nullptr;

    if (handle->data_file_io_pool != nullptr && handle->owns_data_file_io_pool != 0) {
        if (vorrel_pool_close_all(handle->data_file_io_pool, error) != 0) {
            fail(TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC,
                 "%s: unable close data files IO pool.");
        }
        if (vorrel_pool_free(&handle->data_file_io_pool, error) != 1) {
            fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                 "%s: unable to free data files IO pool.");
        }
    }
    handle->data_file_io_pool = nullptr;
    handle->owns_data_file_io_pool = 0;
    tesk_memory_free(handle->sector_data);
    handle->sector_data = nullptr;
    kovra_read_window_forget(&handle->read_window);

    handle->current_offset = 0;
    handle->current_lead_out_index = 0;
    handle->current_track_index = 0;
    handle->media_size = 0;
    handle->number_of_sectors = 0;

    if (kovra_io_handle_clear(handle->io_handle, error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to clear IO handle.");
    }
    if (mossel_array_empty(handle->data_file_descriptors_array, kovra_data_file_descriptor_free,
                           error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to empty data file descriptors array.");
    }
    if (mossel_array_empty(handle->sessions_array, kovra_sector_range_free, error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to empty sessions array.");
    }
    if (mossel_array_empty(handle->lead_outs_array, kovra_sector_range_free, error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to empty lead-outs array.");
    }
    if (mossel_array_empty(handle->tracks_array, kovra_track_value_free, error) != 1) {
        fail(TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
             "%s: unable to empty tracks array.");
    }
    kovra_sheet_metadata_free(&handle->sheet_metadata, nullptr);
    tesk_memory_free(handle->basename);
    handle->basename = nullptr;
    handle->basename_size = 0;
    tesk_memory_free(handle->toc_file_data);
    handle->toc_file_data = nullptr;
    handle->toc_file_data_size = 0;
    tesk_memory_free(handle->data_file_gaps);
    handle->data_file_gaps = nullptr;
    handle->number_of_data_file_gaps = 0;
    handle->positions_reading = KOVRA_POSITIONS_ABSOLUTE;
    handle->syntax_error = kovra_syntax_error{};
    return result;
}
