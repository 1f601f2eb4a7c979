#include "px/export/collection_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "px/export/collection_work.h"

namespace px {

namespace {

bool Later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

uint64_t IdentityHash(const std::string& identity) { return PieceHash(identity, ""); }

// Removes a regular file beneath the output folder, never through a link;
// true when it is gone (or was never there).
bool RemoveOutput(int outputFolder, const std::string& path, std::string& error) {
    std::string leaf;
    const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
    if (folder < 0) return errno == ENOENT;
    struct stat info {};
    bool removed = true;
    if (fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        unlinkat(folder, leaf.c_str(), 0) != 0) {
        error = path + " cannot be removed (" + std::strerror(errno) + ")";
        removed = false;
    }
    close(folder);
    return removed;
}

// The folders of a path, deepest first, as long as they are empty.
void RemoveEmptyFolders(int outputFolder, std::string path) {
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/')) {
        path.resize(slash);
        std::string leaf;
        const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
        if (folder < 0) return;
        const bool removed = unlinkat(folder, leaf.c_str(), AT_REMOVEDIR) == 0;
        close(folder);
        if (!removed) return;
    }
}

}  // namespace

std::optional<OutputFile> FindOutput(int outputFolder, const std::string& path) {
    std::string leaf;
    const int folder = OpenOutputFolder(outputFolder, path, false, leaf);
    if (folder < 0) return std::nullopt;
    struct stat info {};
    const bool found = fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    close(folder);
    if (!found) return std::nullopt;
    OutputFile file;
    file.stamp.size = static_cast<uint64_t>(info.st_size);
    file.stamp.modified = TimeStamp(info.st_mtim);
    file.modified = info.st_mtim;
    return file;
}

PastPieces::~PastPieces() {
    if (index_ >= 0) close(index_);
    if (journal_ >= 0) close(journal_);
}

bool PastPieces::Load(int outputFolder, const std::string& indexName, const std::string& journalName,
                      std::string& error) {
    outputFolder_ = outputFolder;
    for (const bool journal : {false, true}) {
        const std::string& name = journal ? journalName : indexName;
        const int descriptor = openat(outputFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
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
        if (!journal) indexModified_ = info.st_mtim;
        if (!ReadLines(descriptor, journal, error)) {
            error = name + " cannot be read (" + error + ")";
            return false;
        }
    }
    return true;
}

// Each line's place by the piece it is of; a later line of a piece (the
// journal's after the index's) takes the earlier one's place. Lines that do
// not read (cut short by a crash) are passed over.
bool PastPieces::ReadLines(int descriptor, bool journal, std::string& error) {
    std::vector<char> buffer(1 << 20);
    std::string line;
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
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            PieceRecord record;
            FileStamp picture;
            std::optional<FileStamp> thumbnail;
            const bool read = journal ? ReadJournalLine(line, record, picture, thumbnail) : ReadIndexLine(line, record);
            if (read && record.done && line.size() <= UINT32_MAX) {
                lines_[IdentityHash(PieceIdentity(record.source, record.member))] =
                    Line{journal, false, lineStart, static_cast<uint32_t>(line.size())};
            }
            line.clear();
            lineStart = offset + static_cast<uint64_t>(i) + 1;
        }
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool PastPieces::Parse(const Line& line, PieceRecord& record, std::optional<FileStamp>& picture,
                       std::optional<FileStamp>& thumbnail) const {
    std::string text(line.length, '\0');
    const int descriptor = line.journal ? journal_ : index_;
    if (pread(descriptor, text.data(), text.size(), static_cast<off_t>(line.offset)) != static_cast<ssize_t>(text.size()))
        return false;
    if (!line.journal) return ReadIndexLine(text, record);
    picture.emplace();
    return ReadJournalLine(text, record, *picture, thumbnail);
}

bool PastPieces::OutputsThere(const PieceRecord& record, const Line& line, const std::optional<FileStamp>& picture,
                              const std::optional<FileStamp>& thumbnail) const {
    const std::optional<OutputFile> drawn = FindOutput(outputFolder_, record.picture);
    if (!drawn) return false;
    const std::optional<OutputFile> small =
        record.thumbnail.empty() ? std::nullopt : FindOutput(outputFolder_, record.thumbnail);
    if (!record.thumbnail.empty() && !small) return false;
    if (line.journal) {
        return drawn->stamp == *picture && (record.thumbnail.empty() ? !thumbnail : thumbnail && small->stamp == *thumbnail);
    }
    return !Later(drawn->modified, indexModified_) && (!small || !Later(small->modified, indexModified_));
}

std::optional<PastPieces::Past> PastPieces::Take(const std::string& identity) {
    const auto found = lines_.find(IdentityHash(identity));
    if (found == lines_.end() || found->second.taken) return std::nullopt;
    Past past;
    std::optional<FileStamp> picture, thumbnail;
    if (!Parse(found->second, past.record, picture, thumbnail) ||
        PieceIdentity(past.record.source, past.record.member) != identity) {
        return std::nullopt;
    }
    found->second.taken = true;
    past.outputsThere = OutputsThere(past.record, found->second, picture, thumbnail);
    return past;
}

uint64_t PastPieces::Prune(const std::function<bool(const PieceRecord&)>& gone, std::string& error) {
    uint64_t pruned = 0;
    for (const auto& [hash, line] : lines_) {
        PieceRecord record;
        std::optional<FileStamp> picture, thumbnail;
        if (line.taken || !Parse(line, record, picture, thumbnail) || !gone(record)) continue;
        bool removed = true;
        for (const std::string* output : {&record.picture, &record.thumbnail}) {
            if (output->empty()) continue;
            std::string why;
            if (!RemoveOutput(outputFolder_, *output, why)) {
                if (error.empty()) error = why;
                removed = false;
                continue;
            }
            RemoveEmptyFolders(outputFolder_, *output);
        }
        if (removed) ++pruned;
    }
    return pruned;
}

bool AppendJournal(int journal, const std::string& line, std::string& error) {
    const std::string whole = line + "\n";
    std::size_t written = 0;
    while (written < whole.size()) {
        const ssize_t wrote = write(journal, whole.data() + written, whole.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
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
