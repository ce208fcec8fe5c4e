// The tool's host services on Windows: the wide command line and wide file
// names converted from and to UTF-8, binary standard streams, the console's
// output codepage, file identity by volume and file index, and a temporary
// file for captured text. Only Win32 code belongs in this file.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kovra_tool {

namespace {

std::wstring to_wide(std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string to_utf8(const wchar_t *text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

UINT console_output_codepage = 0;

void restore_console_output_codepage() {
    SetConsoleOutputCP(console_output_codepage);
}

// The arguments as UTF-8, kept for the whole run.
std::vector<std::string> arguments;
std::vector<char *> argument_pointers;

} // namespace

void prepare_process(int &argc, char **&argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int index = 0; index < count; index++) {
            arguments.push_back(to_utf8(wide[index]));
        }
        LocalFree(wide);
        for (std::string &argument : arguments) {
            argument_pointers.push_back(argument.data());
        }
        argument_pointers.push_back(nullptr);
        argc = count;
        argv = argument_pointers.data();
    }
    // The disc stream and every report leave as the bytes written, as on
    // other hosts: no line ending is translated.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The text is UTF-8; a console shows it as such while the tool runs.
    if (is_console(GetStdHandle(STD_OUTPUT_HANDLE)) || is_console(GetStdHandle(STD_ERROR_HANDLE))) {
        console_output_codepage = GetConsoleOutputCP();
        if (SetConsoleOutputCP(CP_UTF8) != 0) {
            std::atexit(restore_console_output_codepage);
        }
    }
}

bool is_terminal(FILE *stream) {
    return is_console(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

int create_output_file(const std::string &path) {
    return _wopen(to_wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int standard_output_descriptor() {
    return _fileno(stdout);
}

bool close_output_file(int descriptor) {
    return _close(descriptor) == 0;
}

namespace {

// The volume and file index that tell a file apart from every other.
struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identity_of(const std::string &path) {
    // No access is asked for, so a file open elsewhere for writing still tells.
    const HANDLE handle = CreateFileW(to_wide(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    const BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (known == 0) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

} // namespace

bool is_same_file(const std::string &first, const std::string &second) {
    const auto first_identity = identity_of(first);
    return first_identity && first_identity == identity_of(second);
}

std::optional<uint64_t> file_size(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string capture_stream(const std::function<void(FILE *)> &write) {
    static constexpr std::string_view failed = "(the error text could not be captured)";
    wchar_t directory[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"kov", 0, name) == 0) {
        return std::string(failed);
    }
    // The file goes away when the stream is closed ('D').
    FILE *stream = _wfopen(name, L"w+bD");
    if (stream == nullptr) {
        DeleteFileW(name);
        return std::string(failed);
    }
    write(stream);
    std::string result;
    if (std::fflush(stream) == 0 && std::fseek(stream, 0, SEEK_SET) == 0) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), stream)) > 0) {
            result.append(buffer, count);
        }
    }
    std::fclose(stream);
    return result;
}

std::string native_path(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

const std::string_view cue_sheet_separators = "\\";
const std::string_view data_file_name_separators = "\\";

} // namespace kovra_tool
