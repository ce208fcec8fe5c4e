// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the whole read path through real files: the cue
// sheet and its data files (see read_path_input.h) are written to a temporary
// directory under the names the sheet gives them, and opened and read as a
// caller of kovra_handle_open would. The files are written through the
// library's own file IO handle, in pieces of a size that the first read
// step gives. The low 3 bits of the options byte make the cue sheet a FIFO
// (6) or a directory (7); bit 3 gives every data file its full path as its
// name before they are opened, bit 4 opens the cue sheet by its wide name
// and bit 5 by its path relative to the working directory. Each data file is,
// as its kind in the header says, a regular file (0-5), one kept in the
// folders of its name below the sheet's directory (6), one whose name differs
// from the sheet's in case (7), missing (8), a directory (9), a FIFO (10), a
// link to a regular file (11), empty (12), a file cut to half its size after
// the data files are opened (13), a socket (14) or a link to a character
// device (15). One system call of the platform
// file fails as the header says (system_call_faults.h). After the library's
// run the sheet and the data files are read through a pool of the file IO
// layer by itself (file_io_pool_exercise.h; bits 6 and 7 of the options
// byte).
#include <linux/fs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <kovra.h>

#include "fennic/fennic_directory.h"
#include "fennic/fennic_file.h"
#include "file_io_pool_exercise.h"
#include "read_path_input.h"
#include "system_call_faults.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"

namespace {

// The directory of one input, removed after it, so that a run stopped
// between inputs leaves nothing behind.
class scratch_directory {
  public:
    scratch_directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovra-fuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~scratch_directory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;

    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Formats and frees an error, so that every message's arguments are used.
void consume(tesk_error *&error) {
    if (error == nullptr) return;
    char text[512];
    tesk_error_sprint(error, text, sizeof(text));
    tesk_error_free(&error);
}

// Writes bytes to path through a file IO handle, piece bytes at a time, then
// reads the file's size and its first bytes back, and checks that it exists.
// With misuse, the operations are also called in states and with arguments
// that they refuse.
void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, size_t piece,
                bool misuse) {
    tesk_error *error = nullptr;
    vorrel_file_io_handle *file = nullptr;
    if (vorrel_file_io_handle_initialize(&file, &error) != 1) {
        consume(error);
        return;
    }
    const std::string &name = path.native();
    if (misuse) {
        vorrel_file_io_handle_set_name(file, name.c_str(), 0, &error);
        consume(error);
        vorrel_file_open(file, VORREL_ACCESS_FLAG_READ, &error); // no name yet
        consume(error);
    }
    if (vorrel_file_io_handle_set_name(file, name.c_str(), name.size(), &error) == 1) {
        vorrel_file_exists(file, &error);
        consume(error);
        const int flags =
            VORREL_ACCESS_FLAG_READ | VORREL_ACCESS_FLAG_WRITE | VORREL_ACCESS_FLAG_TRUNCATE;
        if (vorrel_file_open(file, flags, &error) == 1) {
            for (size_t at = 0; at < bytes.size(); at += piece) {
                const size_t size = std::min(piece, bytes.size() - at);
                if (vorrel_file_write(file, bytes.data() + at, size, &error) !=
                    static_cast<ssize_t>(size)) {
                    break;
                }
            }
            consume(error);
            uint64_t size = 0;
            vorrel_file_get_size(file, &size, &error);
            uint8_t start[16];
            if (vorrel_file_seek_offset(file, 0, SEEK_SET, &error) == 0) {
                vorrel_file_read(file, start, sizeof(start), &error);
            }
            consume(error);
            vorrel_file_seek_offset(file, -1, SEEK_END, &error);
            consume(error);
            vorrel_file_seek_offset(file, 0, SEEK_CUR, &error);
            consume(error);
            if (misuse) {
                vorrel_file_io_handle_set_name(file, name.c_str(), name.size(), &error);
                consume(error);
                vorrel_file_open(file, flags, &error);
                consume(error);
                vorrel_file_seek_offset(file, 0, 7, &error);
                consume(error);
                vorrel_file_seek_offset(file, -1, SEEK_SET, &error);
                consume(error);
                vorrel_file_write(file, nullptr, 1, &error);
                consume(error);
                vorrel_file_read(file, nullptr, 1, &error);
                consume(error);
                vorrel_file_get_size(file, nullptr, &error);
                consume(error);
            }
            vorrel_file_is_open(file, &error);
            consume(error);
            vorrel_file_close(file, &error);
        }
        consume(error);
        vorrel_file_exists(file, &error);
        consume(error);
        if (misuse) {
            uint8_t byte = 0;
            vorrel_file_read(file, &byte, 1, &error);
            consume(error);
            vorrel_file_write(file, &byte, 1, &error);
            consume(error);
            vorrel_file_seek_offset(file, 0, SEEK_SET, &error);
            consume(error);
            vorrel_file_io_handle *copy = nullptr;
            if (vorrel_file_io_handle_clone(&copy, file, &error) == 1) {
                vorrel_file_io_handle_clone(&copy, file, &error); // the destination is taken
                consume(error);
                uint64_t size = 0;
                if (vorrel_file_open(copy, VORREL_ACCESS_FLAG_READ, &error) == 1) {
                    vorrel_file_get_size(copy, &size, &error);
                }
            }
            consume(error);
            vorrel_file_io_handle_free(&copy, nullptr);
        }
    }
    consume(error);
    vorrel_file_io_handle_free(&file, nullptr);
}

// The platform file's and the file IO handle's checks of their arguments
// and of their state, around the file at path: each of these calls is
// refused. The search of its directory without regard to case runs too.
void misuse_file_layers(const std::filesystem::path &path) {
    tesk_error *error = nullptr;
    const auto refused = [&error](int64_t result) {
        if (result != -1) __builtin_trap();
        consume(error);
    };
    const std::basic_string<kovra_wide_char_t> wide(path.native().begin(), path.native().end());
    const kovra_wide_char_t *name = wide.c_str();
    const std::string &narrow = path.native();
    uint8_t bytes[8] = {};
    uint64_t size = 0;

    fennic_file *file = nullptr;
    refused(fennic_file_initialize(nullptr, &error));
    if (fennic_file_initialize(&file, &error) == 1) {
        refused(fennic_file_initialize(&file, &error));
        refused(fennic_file_open_wide(nullptr, name, FENNIC_ACCESS_FLAG_READ, &error));
        refused(fennic_file_open_wide(file, nullptr, FENNIC_ACCESS_FLAG_READ, &error));
        refused(fennic_file_open_wide(file, name, 0, &error));
        refused(fennic_file_open_wide_with_error_code(file, name, FENNIC_ACCESS_FLAG_READ, nullptr,
                                                      &error));
        refused(fennic_file_read_buffer(nullptr, bytes, 1, &error));
        refused(fennic_file_read_buffer(file, bytes, 1, &error));
        refused(fennic_file_seek_offset(file, 0, SEEK_SET, &error));
        refused(fennic_file_get_size(file, &size, &error));
        refused(fennic_file_is_device(file, &error));
        refused(fennic_file_close(nullptr, &error));
        refused(fennic_file_is_open(nullptr, &error));
        if (fennic_file_open_wide(file, name, FENNIC_ACCESS_FLAG_READ, &error) == 1) {
            refused(fennic_file_open_wide(file, name, FENNIC_ACCESS_FLAG_READ, &error));
            refused(fennic_file_read_buffer(file, nullptr, 1, &error));
            refused(fennic_file_read_buffer(file, bytes, size_t{UINT32_MAX} + 1, &error));
            refused(fennic_file_read_buffer_with_error_code(file, bytes, 1, nullptr, &error));
            refused(fennic_file_get_size(file, nullptr, &error));
            refused(fennic_file_seek_offset(file, 0, 3, &error));
            // Opened for reading only; and a regular file answers no device
            // control.
            refused(fennic_file_write_buffer(file, bytes, 1, &error));
            refused(fennic_file_io_control_read(file, BLKSSZGET, nullptr, 0, bytes, sizeof(bytes),
                                                &error));
            refused(fennic_file_io_control_read_with_error_code(file, BLKSSZGET, nullptr, 0, bytes,
                                                                sizeof(bytes), nullptr, &error));
        }
    }
    consume(error);
    refused(fennic_file_free(nullptr, &error));
    refused(fennic_file_exists_wide(nullptr, &error));
    fennic_file_free(&file, nullptr);

    vorrel_file_io_handle *file_io_handle = nullptr;
    refused(vorrel_file_io_handle_initialize(nullptr, &error));
    refused(vorrel_file_io_handle_free(nullptr, &error));
    refused(vorrel_file_io_handle_clone(nullptr, file_io_handle, &error));
    refused(vorrel_file_io_handle_set_name(nullptr, narrow.c_str(), narrow.size(), &error));
    refused(vorrel_file_exists(nullptr, &error));
    refused(vorrel_file_is_open(nullptr, &error));
    if (vorrel_file_io_handle_initialize(&file_io_handle, &error) == 1) {
        refused(vorrel_file_io_handle_initialize(&file_io_handle, &error));
        refused(vorrel_file_get_size(file_io_handle, &size, &error));
        refused(vorrel_file_io_handle_set_name(file_io_handle, nullptr, 1, &error));
        refused(vorrel_file_io_handle_set_name(file_io_handle, narrow.c_str(), SIZE_MAX, &error));
        refused(vorrel_file_io_handle_set_name_wide(file_io_handle, name, 0, &error));
        // Named twice, then open: a third name is refused.
        if (vorrel_file_io_handle_set_name(file_io_handle, "x", 1, &error) == 1 &&
            vorrel_file_io_handle_set_name_wide(file_io_handle, name, wide.size(), &error) == 1 &&
            vorrel_file_open(file_io_handle, VORREL_ACCESS_FLAG_READ, &error) == 1) {
            refused(vorrel_file_io_handle_set_name(file_io_handle, "x", 1, &error));
            refused(vorrel_file_read(file_io_handle, nullptr, 1, &error));
            refused(vorrel_file_seek_offset(file_io_handle, 0, -1, &error));
        }
    }
    consume(error);
    vorrel_file_io_handle_free(&file_io_handle, nullptr);

    // The search of a directory without regard to case: the sheet's name in
    // upper case beside it, a name in the working directory, and its
    // refusals.
    const std::string folder = path.parent_path().native();
    const std::basic_string<kovra_wide_char_t> wide_folder(folder.begin(), folder.end());
    const std::u16string upper = u"DISC.CUE";
    kovra_wide_char_t *entry = nullptr;
    size_t entry_size = 0;
    for (const size_t length : {wide_folder.size(), size_t{0}}) {
        if (fennic_directory_find_ignoring_case(wide_folder.c_str(), length, upper.c_str(),
                                                upper.size(), &entry, &entry_size, &error) == -1) {
            consume(error);
        }
        tesk_memory_free(entry);
        entry = nullptr;
    }
    refused(fennic_directory_find_ignoring_case(nullptr, 1, upper.c_str(), upper.size(), &entry,
                                                &entry_size, &error));
    refused(fennic_directory_find_ignoring_case(wide_folder.c_str(), wide_folder.size(), nullptr, 0,
                                                &entry, &entry_size, &error));
    refused(fennic_directory_find_ignoring_case(wide_folder.c_str(), wide_folder.size(),
                                                upper.c_str(), upper.size(), nullptr, &entry_size,
                                                &error));
    refused(fennic_directory_find_ignoring_case(wide_folder.c_str(), wide_folder.size(),
                                                upper.c_str(), upper.size(), &entry, nullptr,
                                                &error));

    vorrel_handle *handle = nullptr;
    refused(vorrel_file_initialize(nullptr, &error));
    refused(vorrel_file_set_name(nullptr, narrow.c_str(), narrow.size(), &error));
    refused(vorrel_file_set_name_wide(nullptr, name, wide.size(), &error));
    if (vorrel_file_initialize(&handle, &error) == 1) {
        refused(vorrel_file_initialize(&handle, &error));
        if (vorrel_file_set_name(handle, narrow.c_str(), narrow.size(), &error) == 1 &&
            vorrel_handle_open(handle, VORREL_ACCESS_FLAG_READ, &error) == 1) {
            refused(vorrel_file_set_name(handle, narrow.c_str(), narrow.size(), &error));
        }
    }
    consume(error);
    vorrel_handle_free(&handle, nullptr);
}

// A socket bound at path, which stays there after the socket is closed.
void make_socket(const std::filesystem::path &path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof(address.sun_path)) return;
    path.native().copy(address.sun_path, path.native().size());
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor == -1) return;
    bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    close(descriptor);
}

// What a data file is on disc.
enum class file_kind {
    regular,
    missing,
    directory,
    fifo,
    link,
    empty,
    cut,
    socket,
    character_device,
    in_folders,
    other_case,
};

file_kind kind_of(const read_path_input &input, size_t file) {
    const uint8_t kind = input.file_kinds[std::min(file, read_path_maximum_data_files - 1)];
    if (kind == 6) return file_kind::in_folders;
    if (kind == 7) return file_kind::other_case;
    return kind < 8 ? file_kind::regular : static_cast<file_kind>(kind - 7);
}

// Makes the data file at path of the given kind, with bytes when it holds any.
void make_data_file(const std::filesystem::path &path, file_kind kind,
                    const std::vector<uint8_t> &bytes, size_t piece, bool misuse) {
    switch (kind) {
    case file_kind::missing:
        break;
    case file_kind::directory:
        mkdir(path.c_str(), 0700);
        break;
    case file_kind::fifo:
        mkfifo(path.c_str(), 0600);
        break;
    case file_kind::link: {
        // A link relative to its directory, to a file beside it.
        std::filesystem::path target = path;
        target += ".target";
        write_file(target, bytes, piece, misuse);
        symlink(target.filename().c_str(), path.c_str());
        break;
    }
    case file_kind::empty:
        write_file(path, {}, piece, misuse);
        break;
    case file_kind::socket:
        make_socket(path);
        break;
    case file_kind::character_device:
        symlink("/dev/null", path.c_str());
        break;
    default:
        write_file(path, bytes, piece, misuse);
        break;
    }
}

// Names data file index by its full path, as a caller of
// kovra_data_file_set_filename would.
void set_full_name(kovra_handle_t *handle, int32_t index, const std::filesystem::path &path) {
    kovra_data_file_t *data_file = nullptr;
    if (kovra_handle_get_data_file(handle, index, &data_file, nullptr) != 1) return;
    kovra_data_file_set_filename(data_file, path.c_str(), path.native().size(), nullptr);
    kovra_data_file_free(&data_file, nullptr);
}

// Where a data file is written, relative to the sheet's directory: where the
// library looks for it first, by the final component of the sheet's name for
// it; for a file of its folders, that name with its folders (when it has
// only plain ones); for a file of another case, the final component with
// its ASCII letters' case swapped. Empty when that names no plain entry.
std::filesystem::path data_file_place(kovra_handle_t *handle, int32_t index, file_kind kind) {
    kovra_data_file_t *data_file = nullptr;
    if (kovra_handle_get_data_file(handle, index, &data_file, nullptr) != 1) return {};
    size_t size = 0;
    std::string full;
    if (kovra_data_file_get_filename_size(data_file, &size, nullptr) == 1 && size > 1) {
        full.assign(size, '\0');
        if (kovra_data_file_get_filename(data_file, full.data(), size, nullptr) != 1) full.clear();
        full.resize(full.find('\0'));
    }
    kovra_data_file_free(&data_file, nullptr);
    std::string name = full.substr(full.find_last_of("/\\") + 1);
    if (name.empty() || name == "." || name == ".." || full.size() > 200) return {};
    if (kind == file_kind::other_case) {
        for (char &letter : name) {
            if (std::isalpha(static_cast<unsigned char>(letter))) letter ^= 0x20;
        }
    }
    if (kind != file_kind::in_folders) return name;
    std::replace(full.begin(), full.end(), '\\', '/');
    const std::filesystem::path folders = std::filesystem::path(full).lexically_normal();
    if (folders.is_absolute() || folders.empty() || *folders.begin() == "..") return name;
    return folders;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const scratch_directory directory;
    const read_path_input input = read_path_split(data, size);
    const std::filesystem::path sheet = directory.path() / "disc.cue";
    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    read_path_begin(input);
    system_call_faults_on(system_call_fault_from(input.system_call_fault));
    // The first step's position gives the size of the pieces written, from
    // 1031 bytes (so that pieces end inside sectors) to 16 times that.
    const size_t piece = (input.steps[1] % 16 + 1) * size_t{1031};
    if ((input.options & 7) == 6) {
        mkfifo(sheet.c_str(), 0600);
    } else if ((input.options & 7) == 7) {
        mkdir(sheet.c_str(), 0700);
    } else {
        write_file(sheet, std::vector<uint8_t>(input.sheet.begin(), input.sheet.end()), piece,
                   input.misuse);
        if (input.misuse) misuse_file_layers(sheet);
    }
    kovra_error_t *error = nullptr;
    read_path_configure(handle, input);
    int number_of_data_files = 0;
    const std::basic_string<kovra_wide_char_t> wide_sheet(sheet.native().begin(),
                                                          sheet.native().end());
    std::error_code ignored;
    const std::string relative_sheet = std::filesystem::relative(sheet, ignored).native();
    int opened = -1;
    std::vector<std::filesystem::path> files = {sheet};
    if ((input.options & 16) != 0) {
        opened = kovra_handle_open_wide(handle, wide_sheet.c_str(), KOVRA_ACCESS_FLAG_READ, &error);
    } else if ((input.options & 32) != 0 && !relative_sheet.empty()) {
        opened = kovra_handle_open(handle, relative_sheet.c_str(), KOVRA_ACCESS_FLAG_READ, &error);
    } else {
        opened = kovra_handle_open(handle, sheet.c_str(), KOVRA_ACCESS_FLAG_READ, &error);
    }
    if (opened == 1 &&
        kovra_handle_get_number_of_data_files(handle, &number_of_data_files, nullptr) == 1) {
        const std::vector<std::vector<uint8_t>> contents =
            read_path_data_files(input, static_cast<size_t>(number_of_data_files));
        std::vector<std::filesystem::path> cut;
        for (int32_t file = 0; file < number_of_data_files; file++) {
            const file_kind kind = kind_of(input, static_cast<size_t>(file));
            const std::filesystem::path place = data_file_place(handle, file, kind);
            if (place.empty() || place == "disc.cue") continue;
            const std::filesystem::path path = directory.path() / place;
            if ((input.options & 8) != 0) set_full_name(handle, file, path);
            if (kind == file_kind::in_folders) {
                std::filesystem::create_directories(path.parent_path(), ignored);
            }
            make_data_file(path, kind, contents[static_cast<size_t>(file)], piece, input.misuse);
            if (kind == file_kind::cut) cut.push_back(path);
            files.push_back(path);
        }
        read_path_exercise_without_data_files(handle, input);
        if (kovra_handle_open_data_files(handle, &error) == 1) {
            for (const std::filesystem::path &path : cut) {
                const auto size_now = std::filesystem::file_size(path, ignored);
                if (!ignored) std::filesystem::resize_file(path, size_now / 2, ignored);
            }
            read_path_exercise(handle, input);
        }
    }
    kovra_error_free(&error);
    kovra_handle_close(handle, nullptr);
    read_path_exercise_without_data_files(handle, input);
    kovra_handle_free(&handle, nullptr);
    exercise_file_io_pool(files, input);
    system_call_faults_off();
    read_path_end();
    return 0;
}
