// SPDX-License-Identifier: MIT
// Whether a data file is read decoded, and its decoded form.
#include <kovra/decoded.h>

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"

int kovra_handle_get_data_file_decoding(kovra_handle_t *handle, int32_t data_file_index, int *codec,
                                        uint64_t *number_of_samples, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_data_file_decoding";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_data_file_pool(handle, function, error) != 1) return -1;
    kovra_data_file_descriptor *descriptor = nullptr;
    const int found = kovra_handle_find_data_file_descriptor(handle, data_file_index, &descriptor,
                                                             function, error);
    if (found == -1) return -1;
    if (found == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid data file index value out of bounds.", function);
    }
    if (codec == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid codec.", function);
    }
    if (number_of_samples == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of samples.", function);
    }
    *codec = descriptor->decoded_codec;
    *number_of_samples = descriptor->decoded_samples;
    return descriptor->decoded_codec != 0 ? 1 : 0;
}
