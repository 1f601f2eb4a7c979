/*
 * Unpacks ZIP archives through libzip and puts the resulting folders in place of the archive paths
 * in a machine's configuration. Mount finds drives whose host path is a regular file, MountOne
 * makes a temporary folder for each, and UnpackArchive fills it. A member that fails a check or
 * its copy is left out with a note, while an archive that cannot be opened ends the mount. One
 * byte budget is shared by all members of an archive. The ArchiveDrives object owns the folders,
 * so it has to outlive the machine's use of them.
 */
#include "host/common/archive_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "host/common/zip_calls.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using Archive = std::unique_ptr<zip_t, int (*)(zip_t*)>;
using Member = std::unique_ptr<zip_file_t, int (*)(zip_file_t*)>;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The components of a member's name ("/" or "\" between them), or false
// when the name leads out of the archive: absolute, with a drive letter, or
// with a ".." component.
bool MemberComponents(std::string_view name, std::vector<std::string>& components) {
    components.clear();
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // A colon in second place counts as a drive letter, so "C:ART.ANS" is refused although it has
    // no separator.
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // The bound includes the end of the name: "ART/" gives a last, empty part at position 4, which
    // is dropped, and the next start of 5 ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return false;
        // "ART//.\A.ANS" gives "ART" and "A.ANS". A name such as "./" succeeds with no components
        // at all, and the caller has to expect that.
        if (!part.empty() && part != ".") components.emplace_back(part);
        start = end + 1;
    }
    return true;
}

void SetTimes(const fs::path& path, time_t stamp) {
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The folders of a member's path, made as needed; false when a file stands
// where a folder must be.
bool MakeFolders(const fs::path& folder, const std::vector<std::string>& components, size_t count,
                 std::vector<fs::path>& made) {
    fs::path path = folder;
    for (size_t i = 0; i < count; ++i) {
        path /= components[i];
        struct stat info {};
        // lstat does not follow links, so a symbolic link in a folder's place counts as no folder
        // and the member is refused.
        if (lstat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
            continue;
        }
        if (mkdir(path.c_str(), 0755) != 0) return false;
        // Only folders made here are recorded, not those found in place, so each is listed once
        // for the stamping at the end of UnpackArchive.
        made.push_back(path);
    }
    return true;
}

// Copies one member's data into a new file; false with a reason, and no file
// left, when it cannot be read whole.
bool UnpackMember(zip_t* archive, zip_uint64_t index, const fs::path& target, uint64_t& budget,
                  std::string& reason) {
    Member member(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!member) {
        reason = zip_strerror(archive);
        return false;
    }
    // O_EXCL makes the first member with a name keep it. A second one fails here and returns
    // before the unlink below, which would otherwise delete the first one's file.
    int descriptor = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        reason = "its name is there twice";
        return false;
    }
    std::array<char, 65536> buffer;
    bool whole = true;
    for (;;) {
        zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
        if (got < 0) {
            reason = "its data is damaged (" + std::string(zip_file_strerror(member.get())) + ")";
            whole = false;
            break;
        }
        if (got == 0) break;
        // The test comes before the subtraction because the budget is unsigned and would wrap:
        // with 1000 bytes left, a block of 4096 is refused and not written.
        if (static_cast<uint64_t>(got) > budget) {
            reason = "the archive unpacks to more than " + std::to_string(kMaxUnpackedBytes >> 20) + " MB";
            whole = false;
            break;
        }
        // What a member used stays spent even when it fails later and its file is removed.
        budget -= static_cast<uint64_t>(got);
        // A short write counts as a failure too, so a partly written block does not pass for a
        // whole file.
        if (write(descriptor, buffer.data(), static_cast<size_t>(got)) != got) {
            reason = "the temporary folder is full";
            whole = false;
            break;
        }
    }
    close(descriptor);
    if (!whole) unlink(target.c_str());
    return whole;
}

}  // namespace

bool IsArchiveFile(const std::string& path) {
    std::error_code error;
    // The form with an error code gives false for a path that does not exist instead of throwing.
    return fs::is_regular_file(path, error);
}

// The result's ok stays false on every early return and turns true only at the end, so members
// left out do not make the unpacking fail.
UnpackResult UnpackArchive(const std::string& path, const fs::path& folder) {
    UnpackResult result;
    if (!LoadZip(result.error)) return result;
    int code = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code), zip_close);
    if (!archive) {
        result.error = "not a readable ZIP archive (" + ZipErrorText(code) + ")";
        return result;
    }
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > kMaxMembers) {
        result.error = "more members than a drive can hold";
        return result;
    }
    uint64_t budget = kMaxUnpackedBytes;
    std::vector<fs::path> folders;
    std::vector<std::pair<fs::path, time_t>> folderTimes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Without a valid name the note can only give the member's index.
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
            result.notes.push_back("member " + std::to_string(i) + " left out: its entry is damaged");
            continue;
        }
        const std::string name = stat.name;
        auto leftOut = [&result, &name](const std::string& reason) {
            result.notes.push_back("\"" + name + "\" left out: " + reason);
        };
        std::vector<std::string> components;
        if (!MemberComponents(name, components)) {
            leftOut("its path leads out of the archive");
            continue;
        }
        // Names that come down to nothing, such as "./", are skipped without a note.
        if (components.empty()) continue;
        // The trailing separator alone tells a folder from a file; the components no longer show
        // it.
        const bool isFolder = name.back() == '/' || name.back() == '\\';
        const time_t stamp = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : 0;
        // A file's last component is its own name and is not made as a folder: "A/B/C.ANS" makes
        // "A" and "A/B", while "A/B/" makes the same two from all its components.
        if (!MakeFolders(folder, components, isFolder ? components.size() : components.size() - 1, folders)) {
            leftOut("a file of the archive stands where its folder would be");
            continue;
        }
        fs::path target = folder;
        for (const std::string& component : components) target /= component;
        // The stamp waits, since each file created in the folder later would change its
        // modification time again.
        if (isFolder) {
            folderTimes.emplace_back(target, stamp);
            continue;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            leftOut("it is encrypted");
            continue;
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0)) {
            leftOut("it is packed with a method this program cannot unpack");
            continue;
        }
        std::string reason;
        if (!UnpackMember(archive.get(), index, target, budget, reason)) {
            leftOut(reason);
            continue;
        }
        SetTimes(target, stamp);
        ++result.files;
    }
    // Folders without a member of their own take the archive's time; a
    // folder's stamp is set last, after its files went in.
    struct stat archiveInfo {};
    const time_t archiveStamp = stat(path.c_str(), &archiveInfo) == 0 ? archiveInfo.st_mtime : 0;
    // This list also holds folders that have a member of their own, so the next loop must come
    // second to replace the archive's time with the member's.
    for (const fs::path& made : folders) SetTimes(made, archiveStamp);
    for (const auto& [made, stamp] : folderTimes) SetTimes(made, stamp);
    SetTimes(folder, archiveStamp);
    result.ok = true;
    return result;
}

ArchiveDrives::~ArchiveDrives() {
    for (const fs::path& folder : folders_) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

bool ArchiveDrives::MountOne(std::string& path, char letter, pc::MachineConfig& machine,
                             const std::string& program, std::string& error) {
    // mkdtemp replaces the six X's in this string, so afterwards it holds the real folder's path.
    std::string pattern = (fs::temp_directory_path() / "pembrix-archive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder for \"" + path + "\"";
        return false;
    }
    // Recorded before unpacking, so the destructor removes the folder even when the archive turns
    // out unreadable.
    folders_.emplace_back(pattern);
    UnpackResult unpacked = UnpackArchive(path, pattern);
    for (const std::string& note : unpacked.notes)
        std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), path.c_str(), note.c_str());
    if (!unpacked.ok) {
        error = path + ": " + unpacked.error;
        return false;
    }
    // The path is the machine's own entry, changed only after success; the messages above still
    // need the archive's name.
    path = pattern;
    machine.readOnlyDrives += letter;
    return true;
}

// Stops at the first failure. Drives mounted before it keep their changed paths, and their folders
// stay until this object goes.
bool ArchiveDrives::Mount(pc::MachineConfig& machine, const std::string& program, std::string& error) {
    if (IsArchiveFile(machine.rootDirectory) && !MountOne(machine.rootDirectory, 'C', machine, program, error))
        return false;
    for (auto& [letter, directory] : machine.extraDrives) {
        if (IsArchiveFile(directory) && !MountOne(directory, letter, machine, program, error)) return false;
    }
    return true;
}

}  // namespace host
