// A file written under a temporary name beside its own (.NAME.partial-XXXXXX
// in the same folder), which takes its name only when it is whole: what was
// there before stays until then, and a failure leaves nothing behind. Made
// with the permissions open(2) would give it, what the umask lets through,
// or those of the file it replaces; a link is written through, and a
// device or a pipe written as it is. Every failure leaves its reason in
// errno too.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace host {

class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile() { Drop(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // False with the system's reason ("cannot write PATH: ...").
    bool Make(const std::string& path, std::string& error);
    std::FILE* file() const { return file_; }
    // Whether all that was written so far reached the file (flushed); false
    // with the system's reason. The file stays open.
    bool Written(std::string& error);
    // Flushed, closed and renamed to its name; false with the reason, and
    // the temporary file removed.
    bool Keep(std::string& error);
    // Closed and removed.
    void Drop();

private:
    std::filesystem::path target_;
    std::string partial_;
    std::FILE* file_ = nullptr;
    int slot_ = -1;
    bool direct_ = false;  // a device or a pipe, written as it is
};

// Removes the temporary files of every PartialFile being written: for the
// urgent way out of a signal's handler (async-signal-safe).
void RemovePartialFiles();

}  // namespace host
