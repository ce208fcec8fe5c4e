// Declarations of the handle interface used by the tool until its public
// headers are in place; removed once <kovra.h> declares them.
#pragma once

#include <kovra.h>

#include <stdint.h>
#include <sys/types.h>

extern "C" {
int kovra_handle_initialize(kovra_handle_t **handle, kovra_error_t **error);
int kovra_handle_free(kovra_handle_t **handle, kovra_error_t **error);
int kovra_handle_open(kovra_handle_t *handle, const char *filename, int access_flags,
                      kovra_error_t **error);
int kovra_handle_open_data_files(kovra_handle_t *handle, kovra_error_t **error);
int kovra_handle_close(kovra_handle_t *handle, kovra_error_t **error);
ssize_t kovra_handle_read_buffer(kovra_handle_t *handle, void *buffer, size_t buffer_size,
                                 kovra_error_t **error);
off64_t kovra_handle_seek_offset(kovra_handle_t *handle, off64_t offset, int whence,
                                 kovra_error_t **error);
int kovra_handle_get_offset(kovra_handle_t *handle, off64_t *offset, kovra_error_t **error);
int kovra_handle_get_media_size(kovra_handle_t *handle, uint64_t *media_size,
                                kovra_error_t **error);
int kovra_handle_get_number_of_sectors(kovra_handle_t *handle, uint64_t *number_of_sectors,
                                       kovra_error_t **error);
int kovra_handle_get_number_of_sessions(kovra_handle_t *handle, int *number_of_sessions,
                                        kovra_error_t **error);
int kovra_handle_get_session(kovra_handle_t *handle, int index, uint64_t *start_sector,
                             uint64_t *number_of_sectors, kovra_error_t **error);
int kovra_handle_get_number_of_lead_outs(kovra_handle_t *handle, int *number_of_lead_outs,
                                         kovra_error_t **error);
int kovra_handle_get_lead_out(kovra_handle_t *handle, int index, uint64_t *start_sector,
                              uint64_t *number_of_sectors, kovra_error_t **error);
int kovra_handle_get_number_of_tracks(kovra_handle_t *handle, int *number_of_tracks,
                                      kovra_error_t **error);
int kovra_handle_get_track(kovra_handle_t *handle, int index, uint64_t *start_sector,
                           uint64_t *number_of_sectors, uint8_t *type, int *data_file_index,
                           uint64_t *data_file_start_sector, kovra_error_t **error);
int kovra_handle_get_number_of_data_files(kovra_handle_t *handle, int *number_of_data_files,
                                          kovra_error_t **error);
int kovra_handle_get_data_file(kovra_handle_t *handle, int index, kovra_data_file_t **data_file,
                               kovra_error_t **error);
int kovra_data_file_free(kovra_data_file_t **data_file, kovra_error_t **error);
int kovra_data_file_get_filename_size(kovra_data_file_t *data_file, size_t *filename_size,
                                      kovra_error_t **error);
int kovra_data_file_get_filename(kovra_data_file_t *data_file, char *filename, size_t filename_size,
                                 kovra_error_t **error);
int kovra_data_file_get_type(kovra_data_file_t *data_file, uint8_t *type, kovra_error_t **error);
}
