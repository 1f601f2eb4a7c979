// The work of the collection export between the first process and its
// workers: one task a piece, one answer a piece, as datagrams on a socket
// pair (and between them, for a piece read and hashed, the question whether
// the same bytes are drawn already); and the worker's side.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "px/export/collection_record.h"
#include "px/formats/piece.h"

namespace px {

struct PieceTask {
    uint64_t sequence = 0;
    std::string hostPath;     // the file, or the pack that holds the piece
    bool inPack = false;
    uint64_t memberIndex = 0;
    std::string member;       // the member's path in the pack
    std::string memberStored;  // its name as the pack stores it, when other than member
    std::string source;       // the input's name and the path below it
    std::string outputBase;   // beneath the output folder, "/"-joined safe names
    std::string format;
    // The last run's line of the piece when its outputs are there but its
    // size or time changed: kept when its bytes are still the same.
    std::string pastLine;
};

// The line of a task's piece before anything is known of it but its names.
inline PieceRecord RecordOf(const PieceTask& task) {
    PieceRecord record;
    record.source = task.source;
    if (task.inPack) {
        record.member = task.member;
        record.memberStored = task.memberStored;
    }
    record.format = task.format;
    return record;
}

// What a worker sends: the drawing key of a piece read and hashed (the
// first process answers with a Drawing), or the piece's index line.
struct PieceAnswer {
    enum class Kind { Hashed, Finished };
    Kind kind = Kind::Finished;
    uint64_t sequence = 0;
    bool done = false;
    std::string line;  // the index line, or the drawing key
};

// The answer to Hashed: the line of the piece whose outputs this one's are
// to be (its outputs, size and cut), or none: draw it.
struct Drawing {
    uint64_t sequence = 0;
    std::string line;
};

struct WorkSettings {
    LookChoices look;        // --nine-dot, --sauce, --columns, --ice, --font, --aspect, --blink
    int thumbnailSize = 0;   // 0: none
    ExportSettings settings;  // as the index lines give them
    int outputFolder = -1;   // descriptor of the output folder
    int journal = -1;        // the journal, open to append
    std::string scratchRoot;  // the run's scratch folder; each worker has one in it
};

std::vector<uint8_t> EncodeTask(const PieceTask& task);
bool DecodeTask(const uint8_t* data, std::size_t size, PieceTask& task);
std::vector<uint8_t> EncodeAnswer(const PieceAnswer& answer);
bool DecodeAnswer(const uint8_t* data, std::size_t size, PieceAnswer& answer);
std::vector<uint8_t> EncodeDrawing(const Drawing& drawing);
bool DecodeDrawing(const uint8_t* data, std::size_t size, Drawing& drawing);

// The largest datagram either side sends.
constexpr std::size_t kMostMessageBytes = 256 * 1024;

// The worker: takes tasks from `socket` until it closes, answers each, and
// ends the process (never returns).
[[noreturn]] void RunWorker(int socket, const WorkSettings& settings);

// The scratch folder of a worker.
std::string WorkerScratch(const WorkSettings& settings, pid_t worker);

// The names the export gives a piece's outputs.
std::string PictureName(const std::string& outputBase);
std::string ThumbnailName(const std::string& outputBase);

// Opens (making them when `make`) the folders of `base` but its last name
// beneath `root`, never following a link; the descriptor of the innermost,
// or -1 with errno set. `leaf` is the last name.
int OpenOutputFolder(int root, const std::string& base, bool make, std::string& leaf);

}  // namespace px
