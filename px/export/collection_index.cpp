/*
 * Finds which pieces earlier runs finished and whether their outputs still stand. PastPieces::Load
 * reads the index and then the journal, keeping for each piece only where its last usable line
 * lies; Take and Left read that line back through the descriptors Load left open and compare the
 * outputs' size and time with it. Load must come first, since it sets the output folder and the
 * finder that the others use. A taken mark shared by Take and Left keeps a line from being handed
 * out twice. AppendJournal writes the lines that a later Load picks up.
 */
#include "px/export/collection_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "px/export/collection_work.h"

namespace px {

namespace {

// Only a key for the map: two identities may share a hash, so Take compares the identity itself.
uint64_t IdentityHash(const std::string& identity) { return PieceHash(identity, ""); }

// Removes a regular file beneath the output folder, never through a link;
// true when it is gone (or was never there).
bool RemoveOutput(int outputFolder, const std::string& path, std::string& error) {
    std::string leaf;
    const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
    if (folder < 0) {
        // A missing folder means the file in it is missing too, which counts as removed.
        if (errno == ENOENT) return true;
        if (error.empty()) error = path + " cannot be removed (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat info {};
    bool removed = true;
    // A link, folder or other non-regular file of that name is left where it is and is not
    // reported as a failure.
    if (fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        unlinkat(folder, leaf.c_str(), 0) != 0) {
        if (error.empty()) error = path + " cannot be removed (" + std::strerror(errno) + ")";
        removed = false;
    }
    close(folder);
    return removed;
}

// The folders of a path, deepest first, as long as they are empty.
void RemoveEmptyFolders(int outputFolder, std::string path) {
    // For "a/b/c.png" this tries "a/b", then "a". It ends once no slash is left, so the output
    // folder itself is never a candidate.
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/')) {
        path.resize(slash);
        std::string leaf;
        const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
        if (folder < 0) return;
        // The system refuses to remove a folder that still holds something, so this call is also
        // the test for emptiness. The first refusal ends the climb, as the folders above are then
        // not empty either.
        const bool removed = unlinkat(folder, leaf.c_str(), AT_REMOVEDIR) == 0;
        close(folder);
        if (!removed) return;
    }
}

}  // namespace

std::optional<FileStamp> StampAt(int folder, const std::string& leaf) {
    struct stat info {};
    if (fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(info.st_size), TimeStamp(info.st_mtim)};
}

std::optional<FileStamp> FindOutput(int outputFolder, const std::string& path) {
    std::string leaf;
    const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
    if (folder < 0) return std::nullopt;
    std::optional<FileStamp> file = StampAt(folder, leaf);
    close(folder);
    return file;
}

// Reopens only when the folder part changes: "a/1.png" then "a/2.png" opens "a" once. After a
// failed open folder_ is negative, so the next call tries again even for the same folder.
std::optional<FileStamp> OutputFinder::Find(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (folder_ < 0 || folderPath != folderPath_) {
        if (folder_ >= 0) close(folder_);
        std::string leaf;
        folder_ = OpenOutputFolder(root_, path, false, leaf);
        folderPath_ = folderPath;
        if (folder_ < 0) return std::nullopt;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path is the leaf.
    return StampAt(folder_, path.substr(slash + 1));
}

// root_ belongs to the caller and stays open.
OutputFinder::~OutputFinder() {
    if (folder_ >= 0) close(folder_);
}

PastPieces::~PastPieces() {
    if (index_ >= 0) close(index_);
    if (journal_ >= 0) close(journal_);
}

bool PastPieces::Load(int outputFolder, const std::string& indexName, const std::string& journalName,
                      std::string& error) {
    outputFolder_ = outputFolder;
    finder_.emplace(outputFolder);
    // The index goes first so that the journal's lines replace its lines for the same piece.
    for (const bool journal : {false, true}) {
        const std::string& name = journal ? journalName : indexName;
        const int descriptor = openat(outputFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            // Either file may be absent, as on a first run; that leaves its lines out and is no
            // error.
            if (errno == ENOENT) continue;
            error = name + " cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        (journal ? journal_ : index_) = descriptor;
        struct stat info {};
        if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = name + " cannot be read (" + std::strerror(errno != 0 ? errno : EINVAL) + ")";
            return false;
        }
        if (!ReadLines(descriptor, journal, error)) {
            error = name + " cannot be read (" + error + ")";
            return false;
        }
    }
    return true;
}

// Each line's place by the piece it is of; a later line of a piece (the
// journal's after the index's) takes the earlier one's place. Lines that do
// not read (cut short by a crash, far too long to be one) are passed over.
bool PastPieces::ReadLines(int descriptor, bool journal, std::string& error) {
    constexpr std::size_t kLongestLine = 4 << 20;
    std::vector<char> buffer(1 << 20);
    std::string line;
    bool overlong = false;
    uint64_t offset = 0;
    uint64_t lineStart = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        const auto size = static_cast<std::size_t>(got);
        for (std::size_t at = 0; at < size;) {
            const char* start = buffer.data() + at;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', size - at));
            const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - start) : size - at;
            // Once set, this holds until the next newline, so an endless line cannot grow the
            // string past the limit.
            overlong = overlong || line.size() + length > kLongestLine;
            if (!overlong) line.append(start, length);
            at += length;
            // The rest of the block begins a line that the next block continues. At the end of the
            // file such a line has no newline and is never recorded.
            if (newline == nullptr) break;
            ++at;
            PieceRecord record;
            // A line without a picture's stamp is not recorded, so it does not displace an earlier
            // line of the piece that has one.
            if (!overlong && ReadIndexLine(line, record) && record.pictureFile) {
                lines_[IdentityHash(PieceIdentity(record.source, record.member))] =
                    Line{journal, false, lineStart, static_cast<uint32_t>(line.size())};
            }
            line.clear();
            overlong = false;
            // Counted from the start of the file: with offset 1048576 and a newline at index 99 of
            // the block, the next line starts at 1048676.
            lineStart = offset + at;
        }
        offset += size;
    }
    return true;
}

// Uses pread, so the two files' positions don't matter; a short read counts as failure.
bool PastPieces::Parse(const Line& line, PieceRecord& record) const {
    std::string text(line.length, '\0');
    const int descriptor = line.journal ? journal_ : index_;
    return pread(descriptor, text.data(), text.size(), static_cast<off_t>(line.offset)) ==
               static_cast<ssize_t>(text.size()) &&
           ReadIndexLine(text, record);
}

// Goes by size and modification time without reading contents, so a file merely touched since
// counts as not there.
bool PastPieces::OutputsThere(const PieceRecord& record) {
    const std::optional<FileStamp> drawn = finder_->Find(record.picture);
    if (!drawn || drawn != record.pictureFile) return false;
    if (record.thumbnail.empty()) return true;
    return finder_->Find(record.thumbnail) == record.thumbnailFile;
}

std::optional<PastPieces::Past> PastPieces::Take(const std::string& identity) {
    const auto found = lines_.find(IdentityHash(identity));
    if (found == lines_.end() || found->second.taken) return std::nullopt;
    Past past;
    // Fails before the mark is set, so a line of another piece with the same hash remains for
    // Left.
    if (!Parse(found->second, past.record) || PieceIdentity(past.record.source, past.record.member) != identity)
        return std::nullopt;
    found->second.taken = true;
    past.outputsThere = OutputsThere(past.record);
    return past;
}

// Call it after the last Take, since whatever is not yet taken is handed over here and marked. A
// line that cannot be read back is skipped.
void PastPieces::Left(const std::function<void(Past&)>& each) {
    for (auto& [hash, line] : lines_) {
        Past past;
        if (line.taken || !Parse(line, past.record)) continue;
        line.taken = true;
        past.outputsThere = OutputsThere(past.record);
        each(past);
    }
}

// Tries the thumbnail even when the picture stays; error keeps the first reason, as RemoveOutput
// fills it only when empty.
bool PastPieces::RemoveOutputs(const PieceRecord& record, std::string& error) {
    bool removed = true;
    for (const std::string* output : {&record.picture, &record.thumbnail}) {
        if (output->empty()) continue;
        if (!RemoveOutput(outputFolder_, *output, error)) {
            removed = false;
            continue;
        }
        RemoveEmptyFolders(outputFolder_, *output);
    }
    return removed;
}

bool AppendJournal(int journal, const std::string& line, std::string& error) {
    // The newline goes out with the text, because ReadLines ignores a line that lacks one.
    const std::string whole = line + "\n";
    std::size_t written = 0;
    while (written < whole.size()) {
        const ssize_t wrote = write(journal, whole.data() + written, whole.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        // A write may take only part: of 300 bytes, 200 may go first and the loop sends the other
        // 100. A write of nothing is reported as a full disk.
        if (wrote <= 0) {
            // Taken before the newline is written below, since that write may change errno.
            error = std::strerror(wrote < 0 ? errno : ENOSPC);
            // The part written ends as a line of its own, which no reading
            // takes, so that the next line is whole.
            if (written > 0 && write(journal, "\n", 1) < 0) {
            }
            return false;
        }
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace px
