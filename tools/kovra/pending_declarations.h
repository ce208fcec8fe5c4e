// Declarations of the open, read and seek functions used by the tool until
// <kovra.h> declares them.
#pragma once

#include <kovra.h>

#include <stdint.h>
#include <sys/types.h>

extern "C" {
int kovra_handle_open(kovra_handle_t *handle, const char *filename, int access_flags,
                      kovra_error_t **error);
int kovra_handle_open_data_files(kovra_handle_t *handle, kovra_error_t **error);
int kovra_handle_close(kovra_handle_t *handle, kovra_error_t **error);
ssize_t kovra_handle_read_buffer(kovra_handle_t *handle, void *buffer, size_t buffer_size,
                                 kovra_error_t **error);
off64_t kovra_handle_seek_offset(kovra_handle_t *handle, off64_t offset, int whence,
                                 kovra_error_t **error);
int kovra_handle_get_offset(kovra_handle_t *handle, off64_t *offset, kovra_error_t **error);
}
