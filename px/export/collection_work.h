// The work of the collection export between the first process and its
// workers: one task a piece, one answer a piece, as datagrams on a socket
// pair; and the worker's side.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

namespace px {

struct PieceTask {
    uint64_t sequence = 0;
    std::string hostPath;     // the file, or the pack that holds the piece
    bool inPack = false;
    uint64_t memberIndex = 0;
    std::string member;       // the member's path in the pack
    std::string source;       // the input's name and the path below it
    std::string outputBase;   // beneath the output folder, "/"-joined safe names
    std::string format;
};

struct PieceAnswer {
    uint64_t sequence = 0;
    bool done = false;
    std::string line;  // the index line
};

struct WorkSettings {
    pc::CellWidth cellWidth = pc::CellWidth::EightDots;
    bool followSauce = false;  // --sauce
    bool blink = false;        // --blink
    int thumbnailSize = 0;   // 0: none
    bool mayKeep = false;    // outputs newer than the source are kept
    int outputFolder = -1;   // descriptor of the output folder
    std::string scratchRoot;  // the run's scratch folder; each worker has one in it
};

std::vector<uint8_t> EncodeTask(const PieceTask& task);
bool DecodeTask(const uint8_t* data, std::size_t size, PieceTask& task);
std::vector<uint8_t> EncodeAnswer(const PieceAnswer& answer);
bool DecodeAnswer(const uint8_t* data, std::size_t size, PieceAnswer& answer);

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

}  // namespace px
