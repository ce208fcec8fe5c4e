// SPDX-License-Identifier: MIT
// The notify verbose flag and stream: process-wide, unlocked.
#include "wisket/wisket_notify.h"

#include <cerrno>

namespace {

int32_t notify_verbose = 0;
FILE *notify_stream = nullptr;
// True only from a successful wisket_stream_open until the next close attempt. A stream passed to
// wisket_stream_set leaves it false, so that stream is never closed here and stays the caller's to
// close.
bool notify_stream_opened = false; // the stream is a file that wisket_stream_open opened

// Closes the opened file, if any; returns false when fclose fails. The stream
// is gone after fclose whatever it returns, so it is never kept to be closed
// a second time.
bool close_opened_stream() {
    if (!notify_stream_opened) return true;
    const bool closed = std::fclose(notify_stream) == 0;
    notify_stream = nullptr;
    notify_stream_opened = false;
    return closed;
}

} // namespace

void wisket_verbose_set(int32_t verbose) {
    notify_verbose = verbose;
}

int32_t wisket_verbose_get() {
    return notify_verbose;
}

// May return null. A pointer to a file opened by wisket_stream_open dangles after the next set,
// open or close call.
FILE *wisket_stream_get() {
    return notify_stream;
}

int wisket_stream_set(FILE *stream, tesk_error **error) {
    static constexpr char function[] = "wisket_stream_set";
    // When this fails the new stream is not installed and notify_stream is already null, so a
    // repeated call gets past this step.
    if (!close_opened_stream()) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                       "%s: unable to close notify stream.", function);
        return -1;
    }
    notify_stream = stream;
    return 1;
}

int wisket_stream_open(const char *filename, tesk_error **error) {
    static constexpr char function[] = "wisket_stream_open";
    // Checked before the close, so a null filename leaves the current stream in place.
    if (filename == nullptr) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_INVALID_VALUE,
                       "%s: invalid filename.", function);
        return -1;
    }
    if (!close_opened_stream()) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                       "%s: unable to close notify stream.", function);
        return -1;
    }
    // Cleared so that a stale value, such as an earlier ENOENT, cannot choose the message below if
    // fopen fails without setting errno.
    errno = 0;
    // Append mode keeps existing content and creates a missing file, so ENOENT usually means a
    // missing directory. A failure leaves notify_stream null, dropping even a stream the caller
    // had set.
    notify_stream = std::fopen(filename, "a");
    if (notify_stream == nullptr) {
        // Copied at once, because later calls may overwrite errno.
        const int system_error = errno;
        if (system_error == ENOENT) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_NO_SUCH_FILE,
                           "%s: no such file: %s.", function, filename);
        } else if (system_error == EACCES) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_ACCESS_DENIED,
                           "%s: access denied to file: %s.", function, filename);
        } else {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                           "%s: unable to open file: %s.", function, filename);
        }
        return -1;
    }
    notify_stream_opened = true;
    return 1;
}

int wisket_stream_close(tesk_error **error) {
    static constexpr char function[] = "wisket_stream_close";
    // With a caller's stream this closes nothing, leaves that stream set and still returns 0.
    if (!close_opened_stream()) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                       "%s: unable to close stream.", function);
        return -1;
    }
    return 0;
}
