// SPDX-License-Identifier: MIT
// Opening a cue sheet: by narrow or wide path, or through a caller's IO handle.
//
// The whole cue sheet is read into one buffer followed by two zero bytes,
// which the scanner needs, the disc layout is emptied and the cue sheet is
// parsed into it. A path's directory, up to and including its last
// separator, becomes the handle's basename, against which the data file
// names are resolved later.
#include <kovra/access.h>
#include <kovra/reading.h>

#include <cstring>

#include "glent/glent_codepage.h"
#include "kovra/cue/cue_lenient_text.h"
#include "kovra/cue/cue_parser.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_open.h"
#include "kovra/kovra_handle_reading.h"
#include "kovra/kovra_sector_conversion.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_sheet_metadata.h"
#include "kovra/kovra_track_value.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

// Counts characters rather than bytes, stopping before the terminating zero, so one function
// serves both path forms. The string must not be null; open_path checks that first.
template <typename Character>
size_t string_length(const Character *string) {
    size_t length = 0;
    while (string[length] != 0)
        length++;
    return length;
}

// The narrow and wide forms of the path opens differ only in these.
struct narrow_path {
    using character = char;
    // Errors raised in the shared open_path carry this name, so a caller sees the entry point that
    // was called.
    static constexpr char function[] = "kovra_handle_open";
    // open_path passes the function name and then the path, so the second conversion depends on
    // the character type of the form.
    static constexpr char open_failed[] = "%s: unable to open file: %s.";
    // The length counts characters without a terminator, because open_path passes the front part
    // of a longer path, which has no zero at that place.
    static int set_basename(kovra_handle *handle, const char *path, size_t length,
                            tesk_error **error) {
        return kovra_handle_set_basename(handle, path, length, error);
    }
    static int set_name(vorrel_handle *file, const char *path, size_t length, tesk_error **error) {
        return vorrel_file_set_name(file, path, length, error);
    }
};

// open_path looks these members up by name at compile time, so a member it uses must exist here
// and in narrow_path with matching parameters.
struct wide_path {
    using character = kovra_wide_char_t;
    static constexpr char function[] = "kovra_handle_open_wide";
    static constexpr char open_failed[] = "%s: unable to open file: %ls.";
    static int set_basename(kovra_handle *handle, const kovra_wide_char_t *path, size_t length,
                            tesk_error **error) {
        return kovra_handle_set_basename_wide(handle, path, length, error);
    }
    static int set_name(vorrel_handle *file, const kovra_wide_char_t *path, size_t length,
                        tesk_error **error) {
        return vorrel_file_set_name_wide(file, path, length, error);
    }
};

// Frees an IO handle on every path but the one that hands it to the handle.
struct io_handle_guard {
    // open_path sets this to null once the handle has taken the IO handle, which leaves the
    // destructor nothing to free.
    vorrel_handle *io_handle = nullptr;
    // A destructor has no way to report a failure, so no error is asked for.
    ~io_handle_guard() { vorrel_handle_free(&io_handle, nullptr); }
};

// The basename belongs to the cue sheet that is open: an open by path puts the
// basename it had aside, and gives it back when the open fails, so that a
// refused or failed open never leaves data files resolved against another
// directory.
class basename_guard {
  public:
    explicit basename_guard(kovra_handle *handle)
        : handle_(handle), basename_(handle->basename), basename_size_(handle->basename_size) {
        // Clearing the field keeps the saved basename alive, because setting a new one first frees
        // whatever the field points to. It also means that a path without a separator opens with
        // no basename instead of the previous one.
        handle->basename = nullptr;
        handle->basename_size = 0;
    }
    ~basename_guard() {
        // After a commit the saved basename is out of use and is freed, while the one set during
        // the open stays in the handle.
        if (committed_) {
            tesk_memory_free(basename_);
            return;
        }
        // The failed open may already have stored a new basename. It is freed before the pointer
        // is overwritten, or it would leak.
        tesk_memory_free(handle_->basename);
        handle_->basename = basename_;
        handle_->basename_size = basename_size_;
    }
    // A copy would hold the same saved pointer, and both destructors would then free it or put it
    // back.
    basename_guard(const basename_guard &) = delete;
    basename_guard &operator=(const basename_guard &) = delete;
    void commit() { committed_ = true; }

  private:
    kovra_handle *handle_;
    // Owned by the guard from construction until the destructor either frees it or returns it to
    // the handle.
    kovra_wide_char_t *basename_;
    size_t basename_size_;
    bool committed_ = false;
};

// Does the whole open by path for both forms. Arguments are checked before anything in the handle
// changes; after that, the two guards undo the work on any early return. They are destroyed in
// reverse order, so the new IO handle is freed before the old basename comes back.
template <typename Form>
int open_path(kovra_handle *handle, const typename Form::character *path, int access_flags,
              tesk_error **error) {
    const char *function = Form::function;
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (path == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    if (kovra_handle_check_access_flags(access_flags, function, error) != 1) return -1;

    const size_t length = string_length(path);
    size_t basename_length = 0;
    for (size_t index = 0; index < length; index++) {
        // Later separators overwrite earlier ones, so the last one wins. With '/' as the
        // separator, "discs/a/b.cue" has them at 5 and 7, which gives a length of 8 and the
        // basename "discs/a/". A bare "b.cue" leaves 0.
        if (path[index] == TREVAN_PATH_SEPARATOR) basename_length = index + 1;
    }
    // A handle that is already open is refused further down, in kovra_handle_open_file_io_handle,
    // when the basename has already been replaced. The guard therefore has to exist before the
    // basename is set.
    basename_guard previous_basename(handle);
    if (basename_length > 0 && Form::set_basename(handle, path, basename_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set basename.", function);
    }
    io_handle_guard file;
    if (vorrel_file_initialize(&file.io_handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create file IO handle.", function);
    }
    if (Form::set_name(file.io_handle, path, length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set filename in file IO handle.", function);
    }
    // This is the public entry point, which takes the public error type and unwraps it again,
    // hence the cast. It also adds its own error before the one raised here.
    if (kovra_handle_open_file_io_handle(handle, file.io_handle, access_flags,
                                         reinterpret_cast<kovra_error_t **>(error)) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                Form::open_failed, function, path);
    }
    // The handle now stores this pointer, so the guard must let go of it or the handle would be
    // left with a freed IO handle.
    file.io_handle = nullptr;
    previous_basename.commit();
    // kovra_handle_open_file_io_handle leaves this flag alone, so it tells an IO handle created
    // here from one that a caller passed in.
    handle->owns_toc_file_io_handle = 1;
    return 1;
}

// Empties the four arrays of the disc layout; reports each failure.
int empty_layout(kovra_handle *handle, const char *function, tesk_error **error) {
    if (mossel_array_empty(handle->data_file_descriptors_array, kovra_data_file_descriptor_free,
                           error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to empty data file descriptors array.", function);
    }
    if (mossel_array_empty(handle->sessions_array, kovra_sector_range_free, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to empty sessions array.", function);
    }
    if (mossel_array_empty(handle->lead_outs_array, kovra_sector_range_free, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to empty lead-outs array.", function);
    }
    if (mossel_array_empty(handle->tracks_array, kovra_track_value_free, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to empty tracks array.", function);
    }
    kovra_sheet_metadata_free(&handle->sheet_metadata, nullptr);
    return 1;
}

// Pointer and size are reset together, so a failure while the next basename is being made cannot
// leave a pointer to freed memory.
void free_basename(kovra_handle *handle) {
    tesk_memory_free(handle->basename);
    handle->basename = nullptr;
    handle->basename_size = 0;
}

// The basename is taken as an untyped pointer because it is just compared with null, which lets
// the narrow and wide setters share the check.
int check_basename_arguments(kovra_handle *handle, const void *basename, const char *function,
                             tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (basename == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid basename.", function);
    }
    return 1;
}

} // namespace

int kovra_handle_open(kovra_handle_t *handle, const char *filename, int access_flags,
                      kovra_error_t **error) {
    return open_path<narrow_path>(handle, filename, access_flags, tesk_error_unwrap(error));
}

int kovra_handle_open_wide(kovra_handle_t *handle, const kovra_wide_char_t *filename,
                           int access_flags, kovra_error_t **error) {
    return open_path<wide_path>(handle, filename, access_flags, tesk_error_unwrap(error));
}

// The handle's fields are assigned after everything else has succeeded, so a failed call leaves
// toc_file_io_handle null. The disc layout is not restored: kovra_handle_open_read may have
// emptied it by then.
int kovra_handle_open_file_io_handle(kovra_handle_t *handle, struct vorrel_handle *file_io_handle,
                                     int access_flags, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_open_file_io_handle";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // This has to come before kovra_handle_open_read, which empties the layout; a second open is
    // thus refused with the layout of the open sheet intact.
    if (handle->toc_file_io_handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle - file IO handle already set.", function);
    }
    if (file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO handle.", function);
    }
    if (kovra_handle_check_access_flags(access_flags, function, error) != 1) return -1;

    // There are three outcomes: -1 is an error, 0 means the IO handle still has to be opened, and
    // other values mean the caller has opened it already.
    const int is_open = vorrel_handle_is_open(file_io_handle, error);
    if (is_open == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open file.", function);
    }
    bool opened = false;
    if (is_open == 0) {
        // The cue sheet is opened for reading whatever access_flags holds; the flags are checked
        // above and recorded below.
        if (vorrel_handle_open(file_io_handle, VORREL_ACCESS_FLAG_READ, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to open file IO handle.", function);
        }
        opened = true;
    }
    if (kovra_handle_open_read(handle, file_io_handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read from handle.", function);
    }
    handle->access_flags = access_flags;
    handle->toc_file_io_handle = file_io_handle;
    // Records whether this call opened the IO handle or found it open, which could not be told
    // afterwards from the IO handle itself.
    handle->opened_toc_file_io_handle = opened ? 1 : 0;
    return 1;
}

int kovra_handle_open_read(kovra_handle *handle, vorrel_handle *file_io_handle,
                           tesk_error **error) {
    static constexpr char function[] = "kovra_handle_open_read";
    if (kovra_handle_check_io_handle(handle, function, error) != 1) return -1;
    if (empty_layout(handle, function, error) != 1) return -1;
    handle->io_handle->abort.store(0);
    handle->positions_reading = KOVRA_POSITIONS_ABSOLUTE;
    handle->syntax_error = kovra_syntax_error{};
    handle->number_of_reading_warnings = 0;

    uint64_t size = 0;
    if (vorrel_handle_get_size(file_io_handle, &size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve TOC file size.", function);
    }
    if (size > static_cast<uint64_t>(INT64_MAX) - 2) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid file size value exceeds maximum.", function);
    }
    if (vorrel_handle_seek_offset(file_io_handle, 0, SEEK_SET, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek TOC file offset: 0.", function);
    }
    tesk_buffer<uint8_t> buffer(tesk_memory_allocate_array<uint8_t>(size + 2));
    if (buffer == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create buffer.", function);
    }
    const auto read_count =
        vorrel_handle_read_buffer(file_io_handle, buffer.get(), static_cast<size_t>(size), error);
    if (read_count < 0 || static_cast<uint64_t>(read_count) != size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read TOC file data.", function);
    }
    buffer.get()[size] = 0;
    buffer.get()[size + 1] = 0;
    size_t text_size = size + 2;
    tesk_buffer<uint64_t> gaps;
    size_t number_of_gaps = 0;
    // The lenient reading parses the sheet as it rewrites it in the exact form.
    if (handle->reading == KOVRA_READING_LENIENT) {
        const cue_lenient_warning_sink sink{[](void *context, int32_t, const char *text) {
                                                kovra_handle_warn(
                                                    static_cast<kovra_handle *>(context), text);
                                            },
                                            handle};
        cue_lenient_text rewritten{};
        const int rewrite = cue_lenient_text_rewrite(buffer.get(), static_cast<size_t>(size),
                                                     &rewritten, sink, error);
        buffer.reset(rewritten.text);
        gaps.reset(rewritten.data_file_gaps);
        if (rewrite != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                    "%s: unable to read the cue sheet leniently.", function);
        }
        text_size = rewritten.size;
        number_of_gaps = rewritten.number_of_data_files;
    }
    const int result = cue_parser_parse_buffer(handle, buffer.get(), text_size, error);
    if (result != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                       "%s: unable to parse file data.", function);
    }
    handle->io_handle->abort.store(0);
    if (result != 1) return -1;

    // A sheet with several FILEs is parsed again once the sizes of its data
    // files are known; the parse leaves the text as it found it.
    int32_t number_of_data_files = 0;
    if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array,
                                           &number_of_data_files, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of data file descriptors.",
                                function);
    }
    if (number_of_data_files > 1) {
        handle->toc_file_data = buffer.release();
        handle->toc_file_data_size = text_size;
        handle->data_file_gaps = gaps.release();
        handle->number_of_data_file_gaps = number_of_gaps;
    }
    return 1;
}

int kovra_handle_set_basename(kovra_handle *handle, const char *basename, size_t basename_length,
                              tesk_error **error) {
    static constexpr char function[] = "kovra_handle_set_basename";
    static constexpr yarrel_narrow_conversion_messages messages = {
        "%s: unable to determine basename size.", "%s: unable to create basename.",
        "%s: unable to set basename."};
    // The arguments are checked before the old basename is freed, so a refused call leaves it in
    // place.
    if (check_basename_arguments(handle, basename, function, error) != 1) return -1;
    free_basename(handle);
    // The result of the lookup is not examined, so the variable starts at 0 to have a defined
    // value in any case.
    int32_t codepage = 0;
    glent_codepage_get(&codepage, nullptr);
    // The conversion writes straight into the handle's fields. The old basename is gone by now,
    // and open_path counts on its guard to bring it back after a failure.
    return yarrel_utf16_string_create_from_narrow(
        function, messages, codepage, reinterpret_cast<const uint8_t *>(basename), basename_length,
        &handle->basename, &handle->basename_size, error);
}

int kovra_handle_set_basename_wide(kovra_handle *handle, const kovra_wide_char_t *basename,
                                   size_t basename_length, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_set_basename_wide";
    if (check_basename_arguments(handle, basename, function, error) != 1) return -1;
    // The source must not lie in the handle's present basename, which is freed here before the
    // copy below reads the source.
    free_basename(handle);
    auto *wide = tesk_memory_allocate_array<kovra_wide_char_t>(basename_length + 1);
    if (wide == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create basename.", function);
    }
    std::memcpy(wide, basename, basename_length * sizeof(kovra_wide_char_t));
    // The source is usually the front of a longer path, where the next character starts the file
    // name, so the terminator has to be written here.
    wide[basename_length] = 0;
    handle->basename = wide;
    // The size counts the terminator: the 8 characters of "discs/a/" give a size of 9.
    handle->basename_size = basename_length + 1;
    return 1;
}
