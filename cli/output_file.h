// SPDX-License-Identifier: MIT
// The output of read -o: a temporary file beside OUT that takes OUT's name
// only when everything was written, so that OUT is never a part of the disc
// stream that looks whole, and only once its data is on the disk. A signal
// that ends the tool removes the temporary file; a failure keeps it under a
// name that says it is partial. An OUT that
// is not a regular file (a device, a pipe) is written in place.
#pragma once

#include <cstdint>
#include <string>

namespace kovra_tool {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // Removes the temporary file unless it was given a name.
    ~OutputFile();

    // Creates the temporary file beside path, with the mode that path has or
    // that a new file gets; false with errno set.
    bool create(const std::string &path);
    int descriptor() const { return descriptor_; }
    // Whether the data goes straight to the named file.
    bool in_place() const { return in_place_; }

    // Cuts the file back to its first size bytes, such as the bytes of the
    // writes that completed before one failed part-way; false with errno set.
    bool cut_to(uint64_t size);
    // Makes the data durable (fsync), closes the file, renames it to name
    // (the final name or a partial one) and makes the directory's entry
    // durable. False with errno set: when the data could not be made durable
    // or closed, the temporary file is removed (current_name() is then
    // empty); when the rename or the directory failed, the data stays under
    // current_name().
    bool close_as(const std::string &name);
    // Closes and removes the temporary file.
    void discard();
    // The name that the data is under now; empty once it was removed.
    const std::string &current_name() const { return in_place_ ? final_ : temporary_; }
    // The name given to create, with a symbolic link resolved.
    const std::string &final_name() const { return final_; }

  private:
    bool close_descriptor();
    // Closes the file after the host's synchronisation of its data; when
    // either failed, removes the temporary file (what was written may not be
    // on the disk) and returns false with errno of the first failure.
    bool close_synchronised(bool synchronised);

    std::string final_;
    std::string temporary_; // the file written, then its name; empty when there is none
    int descriptor_ = -1;
    bool in_place_ = false;
    bool kept_ = false; // the file stays: renamed, or left after a failed rename
};

// Removes the temporary file that a signal that ends the tool would remove,
// if there is one: for a signal handler of another fault that ends the
// tool (POSIX hosts).
void remove_watched_temporary();

} // namespace kovra_tool
