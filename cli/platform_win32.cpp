// SPDX-License-Identifier: MIT
// The tool's host services on Windows: the wide command line and wide file
// names converted from and to UTF-8, binary standard streams, the console's
// output codepage, file identity by volume and file index, a temporary file
// for captured text and the widths of characters. Only Win32 code belongs in
// this file.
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
#include <cstring>
#include <initializer_list>
#include <thread>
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

unsigned usable_cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

bool is_terminal(FILE *stream) {
    return is_console(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

size_t terminal_columns(FILE *stream) {
    CONSOLE_SCREEN_BUFFER_INFO information = {};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(handle, &information) == 0) {
        return 0;
    }
    return static_cast<size_t>(information.srWindow.Right - information.srWindow.Left + 1);
}

bool standard_output_closed() {
    return _get_osfhandle(_fileno(stdout)) < 0;
}

int standard_output_descriptor() {
    return _fileno(stdout);
}

namespace {

std::optional<FileIdentity> identity_of(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileInformationByHandle(handle, &information) != 0) {
        return FileIdentity{information.dwVolumeSerialNumber,
                            (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                                information.nFileIndexLow};
    }
    // Wine answers only this query for a standard handle over a host's file,
    // and without its volume.
    FILE_ID_INFO id = {};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof(id)) == 0) {
        return std::nullopt;
    }
    uint64_t index = 0;
    std::memcpy(&index, id.FileId.Identifier, sizeof(index));
    return FileIdentity{id.VolumeSerialNumber, index, id.VolumeSerialNumber != 0};
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string &path) {
    // No access is asked for, so a file open elsewhere for writing still tells.
    const HANDLE handle = CreateFileW(to_wide(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto identity = identity_of(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> descriptor_identity(int descriptor) {
    return identity_of(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

ProbedFile::ProbedFile(const std::string &path) {
    const std::wstring name = to_wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = EISDIR;
        return;
    }
    // Opening a pipe connects to an instance or fails at once; it never waits.
    descriptor_ = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
    LARGE_INTEGER size = {};
    regular_ = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) != 0;
    size_ = regular_ ? static_cast<uint64_t>(size.QuadPart) : 0;
}

ProbedFile::~ProbedFile() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
    }
}

int64_t ProbedFile::read(void *buffer, size_t size) {
    return _read(descriptor_, buffer, static_cast<unsigned int>(std::min<size_t>(size, INT_MAX)));
}

std::string library_path(const std::string &path) {
    return path;
}

std::optional<uint64_t> file_size(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

namespace {

// A temporary file that goes away when the stream is closed ('D'), or null.
FILE *temporary_stream() {
    wchar_t directory[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"kov", 0, name) == 0) {
        return nullptr;
    }
    FILE *stream = _wfopen(name, L"w+bD");
    if (stream == nullptr) {
        DeleteFileW(name);
    }
    return stream;
}

// Everything written to stream, which is then closed.
std::string read_and_close(FILE *stream) {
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

} // namespace

std::string capture_stream(const std::function<void(FILE *)> &write) {
    FILE *stream = temporary_stream();
    if (stream == nullptr) {
        return "(the error text could not be captured)";
    }
    write(stream);
    return read_and_close(stream);
}

std::string capture_standard_error(const std::function<void()> &run) {
    std::fflush(stderr);
    FILE *stream = temporary_stream();
    const int saved = stream != nullptr ? _dup(_fileno(stderr)) : -1;
    if (saved < 0 || _dup2(_fileno(stream), _fileno(stderr)) != 0) {
        if (saved >= 0) {
            _close(saved);
        }
        if (stream != nullptr) {
            std::fclose(stream);
        }
        run();
        return {};
    }
    run();
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
    return read_and_close(stream);
}

std::string system_error_text(uint32_t system_error_code) {
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, system_error_code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "system error " + std::to_string(system_error_code);
    }
    std::string result = to_utf8(text);
    LocalFree(text);
    // The system's text ends in a line break and a full stop.
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) {
        result.pop_back();
    }
    return result;
}

bool is_out_of_descriptors(uint32_t system_error_code) {
    return system_error_code == ERROR_TOO_MANY_OPEN_FILES;
}

std::string native_path(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

// The tool measures UTF-8 itself; the C runtime's character types play no part.
void use_utf8_character_types() {}

namespace {

// Characters from first to last.
struct CharacterRange {
    char32_t first;
    char32_t last;
};

bool is_in(char32_t character, std::initializer_list<CharacterRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const CharacterRange &range) {
        return character >= range.first && character <= range.last;
    });
}

} // namespace

// The C runtime of Windows has no wcwidth: the common ranges of combining
// marks and zero-width characters, and of East Asian wide characters.
int character_cells(char32_t character) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
        return -1;
    }
    if (is_in(character, {{0x0300, 0x036F},
                          {0x0483, 0x0489},
                          {0x0591, 0x05BD},
                          {0x1AB0, 0x1AFF},
                          {0x1DC0, 0x1DFF},
                          {0x200B, 0x200F},
                          {0x20D0, 0x20FF},
                          {0xFE00, 0xFE0F},
                          {0xFE20, 0xFE2F}})) {
        return 0;
    }
    if (is_in(character, {{0x1100, 0x115F},
                          {0x2E80, 0x303E},
                          {0x3041, 0x33FF},
                          {0x3400, 0x4DBF},
                          {0x4E00, 0x9FFF},
                          {0xA000, 0xA4CF},
                          {0xAC00, 0xD7A3},
                          {0xF900, 0xFAFF},
                          {0xFE30, 0xFE4F},
                          {0xFF00, 0xFF60},
                          {0xFFE0, 0xFFE6},
                          {0x1F300, 0x1F64F},
                          {0x1F900, 0x1F9FF},
                          {0x20000, 0x3FFFD}})) {
        return 2;
    }
    return 1;
}

const std::string_view cue_sheet_separators = "\\";
const std::string_view data_file_name_separators = "\\";

} // namespace kovra_tool
