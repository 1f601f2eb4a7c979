// What earlier runs of one index finished, as a run finds it on disk: the
// last whole index, and the journal that every finished piece of a run is
// added to before its outputs are renamed into place, so that a run stopped
// in any way (SIGKILL, a machine's crash) is taken up where it stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "px/export/collection_record.h"

namespace px {

// An output beneath the output folder (or a name in a folder), stat'ed
// without following a link: its size and modification time, when it is a
// regular file.
std::optional<FileStamp> FindOutput(int outputFolder, const std::string& path);
std::optional<FileStamp> StampAt(int folder, const std::string& name);

// The same, for many outputs one after another: the folder of the last one
// stays open, as the pieces of one folder come together.
class OutputFinder {
public:
    explicit OutputFinder(int outputFolder) : root_(outputFolder) {}
    ~OutputFinder();
    OutputFinder(const OutputFinder&) = delete;
    OutputFinder& operator=(const OutputFinder&) = delete;
    std::optional<FileStamp> Find(const std::string& path);

private:
    int root_;
    std::string folderPath_;
    int folder_ = -1;
};

class PastPieces {
public:
    // Reads the index and the journal in the output folder, each when it is
    // there; false with the system's reason when one cannot be read.
    bool Load(int outputFolder, const std::string& indexName, const std::string& journalName, std::string& error);

    struct Past {
        PieceRecord record;
        // Its outputs are the files the line names, as the line found them.
        bool outputsThere = false;
    };
    // The last line of a piece that names outputs, once: the piece is
    // marked as found.
    std::optional<Past> Take(const std::string& identity);
    // The lines never taken, in no order.
    void Left(const std::function<void(Past&)>& each);

    // Removes a line's outputs, and the folders that leaves empty; false
    // with the system's reason when one stays.
    bool RemoveOutputs(const PieceRecord& record, std::string& error);

    ~PastPieces();

private:
    struct Line {
        bool journal = false;
        bool taken = false;
        uint64_t offset = 0;
        uint32_t length = 0;
    };
    bool ReadLines(int descriptor, bool journal, std::string& error);
    bool Parse(const Line& line, PieceRecord& record) const;
    bool OutputsThere(const PieceRecord& record);

    int outputFolder_ = -1;
    std::optional<OutputFinder> finder_;
    int index_ = -1;
    int journal_ = -1;
    // By a hash of the piece's identity; a line read back is checked to be
    // that piece's.
    std::unordered_map<uint64_t, Line> lines_;
};

// Adds one line to the journal in one write; false with the system's
// reason.
bool AppendJournal(int journal, const std::string& line, std::string& error);

}  // namespace px
