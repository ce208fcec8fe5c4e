// SPDX-License-Identifier: MIT
// A temporary output file renamed when it is complete.
#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra_tool {

namespace {

// The signals that end the tool at a user's or the system's request.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file that a signal removes; null when there is none.
std::atomic<const char *> temporary_to_remove{nullptr};
static_assert(std::atomic<const char *>::is_always_lock_free);

extern "C" void remove_temporary_and_end(int signal_number) {
    remove_watched_temporary();
    // The handler was reset: the signal ends the process as it would have.
    raise(signal_number);
}

void watch_signals(const std::string &temporary) {
    temporary_to_remove.store(temporary.c_str());
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) {
        struct sigaction previous {};
        // A signal that the caller ignores (nohup) stays ignored.
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

// Blocks the ending signals for the lifetime of the object: a rename and
// the end of the watch happen as one step.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal_number : ending_signals) {
            sigaddset(&set, signal_number);
        }
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

  private:
    sigset_t previous_;
};

void end_watch() {
    temporary_to_remove.store(nullptr);
    struct sigaction action {};
    for (const int signal_number : ending_signals) {
        if (sigaction(signal_number, nullptr, &action) == 0 &&
            action.sa_handler == remove_temporary_and_end) {
            signal(signal_number, SIG_DFL);
        }
    }
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

void remove_watched_temporary() {
    if (const char *path = temporary_to_remove.load()) {
        unlink(path);
    }
}

bool OutputFile::create(const std::string &path) {
    final_ = path;
    // The data replaces the file that a symbolic link points to, not the link.
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char *target = realpath(path.c_str(), nullptr)) {
            final_ = target;
            std::free(target);
        }
    }
    const bool exists = stat(final_.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        in_place_ = true;
        descriptor_ = open(final_.c_str(), O_WRONLY | O_CLOEXEC);
        return descriptor_ >= 0;
    }
    std::string name = final_ + ".kovra-XXXXXX";
    {
        // No signal between the file's creation and its watch.
        SignalsBlocked blocked;
        descriptor_ = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            return false;
        }
        temporary_ = std::move(name);
        watch_signals(temporary_);
    }
    if (fchmod(descriptor_, exists ? status.st_mode & 07777 : new_file_mode()) != 0) {
        const int saved = errno;
        discard();
        errno = saved;
        return false;
    }
    return true;
}

bool OutputFile::cut_to(uint64_t size) {
    return ftruncate(descriptor_, static_cast<off_t>(size)) == 0;
}

bool OutputFile::close_descriptor() {
    if (descriptor_ < 0) {
        return true;
    }
    const int result = close(descriptor_);
    descriptor_ = -1;
    return result == 0;
}

namespace {

// Whether a descriptor's data has reached the disk; a device or pipe
// written in place that cannot be synchronised counts as synchronised.
bool synchronise(int descriptor) {
    return fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// Makes the entry of a renamed file durable: the directory that holds name.
bool synchronise_directory_of(const std::string &name) {
    const size_t separator = name.rfind('/');
    const std::string directory = separator == std::string::npos ? "."
                                  : separator == 0               ? "/"
                                                                 : name.substr(0, separator);
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synchronised = synchronise(descriptor);
    const int saved = errno;
    close(descriptor);
    errno = saved;
    return synchronised;
}

} // namespace

bool OutputFile::close_as(const std::string &name) {
    // The data reaches the disk before it takes its name: after a power loss
    // the name holds either the old file or the whole new one.
    const bool synchronised = descriptor_ < 0 || synchronise(descriptor_);
    if (!close_synchronised(synchronised)) {
        return false;
    }
    if (in_place_ || temporary_.empty()) {
        return true;
    }
    SignalsBlocked blocked;
    const bool renamed = rename(temporary_.c_str(), name.c_str()) == 0;
    const int saved = errno;
    end_watch();
    // The data stays where it is, under its temporary name or its new one,
    // which the caller reports.
    kept_ = true;
    if (!renamed) {
        errno = saved;
        return false;
    }
    temporary_ = name;
    return synchronise_directory_of(name);
}

void OutputFile::discard() {
    close_descriptor();
    if (temporary_.empty() || kept_) {
        return;
    }
    SignalsBlocked blocked;
    unlink(temporary_.c_str());
    end_watch();
    temporary_.clear();
}

} // namespace kovra_tool
