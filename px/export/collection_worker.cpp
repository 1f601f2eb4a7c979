// A worker of the collection export: reads a piece (a file, or a member of a
// pack, the last pack kept open), renders it on this process's machine and
// writes its outputs beneath the output folder's descriptor, each under a
// temporary name in its folder first and renamed once it is whole.
#include "px/export/collection_work.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cctype>
#include <memory>

#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "px/export/collection_packs.h"
#include "px/export/collection_record.h"
#include "px/export/export.h"
#include "px/export/thumbnail.h"

namespace px {

namespace {

constexpr int kCellHeight = 16;
constexpr std::size_t kLineBytes = 160;
// A piece is read whole into memory: as large as a pack member may be.
constexpr uint64_t kMostPieceBytes = uint64_t{1} << 30;

// ---- Messages: numbers as 8 bytes, texts with a 4-byte length before them.

class Encoder {
public:
    void Number(uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Text(const std::string& text) {
        const auto length = static_cast<uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(length >> (8 * i)));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class Decoder {
public:
    Decoder(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Number(uint64_t& value) {
        if (size_ - at_ < 8) return false;
        value = 0;
        for (int i = 0; i < 8; ++i) value |= uint64_t{data_[at_ + i]} << (8 * i);
        at_ += 8;
        return true;
    }
    bool Text(std::string& text) {
        if (size_ - at_ < 4) return false;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t{data_[at_ + i]} << (8 * i);
        at_ += 4;
        if (size_ - at_ < length) return false;
        text.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// ---- What a signal removes: the output being written, and the scratch
// drive. Plain arrays set with the signals held, so that the handler only
// unlinks.

struct WorkerFiles {
    int partialFolder = -1;
    char partialName[NAME_MAX + 1] = {};
    char piece[PATH_MAX] = {};         // the piece's bytes, under its own ending
    char driveInput[PATH_MAX] = {};    // drive C:'s INPUT.ART and SCROLL.DAT
    char driveLines[PATH_MAX] = {};
    char made[PATH_MAX] = {};          // an output as its writer makes it
    char drive[PATH_MAX] = {};
    char scratch[PATH_MAX] = {};
};
WorkerFiles Files;

void RemoveWorkerFiles() {
    if (Files.partialFolder >= 0 && Files.partialName[0] != '\0') unlinkat(Files.partialFolder, Files.partialName, 0);
    if (Files.piece[0] != '\0') unlink(Files.piece);
    if (Files.driveInput[0] != '\0') unlink(Files.driveInput);
    if (Files.driveLines[0] != '\0') unlink(Files.driveLines);
    if (Files.made[0] != '\0') unlink(Files.made);
    if (Files.drive[0] != '\0') rmdir(Files.drive);
    if (Files.scratch[0] != '\0') rmdir(Files.scratch);
}

template <std::size_t N>
void SetText(char (&target)[N], const std::string& text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

void SetPartial(int folder, const std::string& name) {
    host::HoldStopSignals(true);
    Files.partialFolder = folder;
    SetText(Files.partialName, name);
    host::HoldStopSignals(false);
}

// ---- The output folder.

// Opens (making them when `make`) the folders of `base` but its last name
// beneath `root`, never following a link; the descriptor of the innermost,
// or -1 with errno set. `leaf` is the last name.
int OpenOutputFolder(int root, const std::string& base, bool make, std::string& leaf) {
    int folder = dup(root);
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = base.find('/', start);
        if (slash == std::string::npos) break;
        const std::string name = base.substr(start, slash - start);
        start = slash + 1;
        if (make && mkdirat(folder, name.c_str(), 0755) != 0 && errno != EEXIST) {
            const int error = errno;
            close(folder);
            errno = error;
            return -1;
        }
        const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(folder);
        if (inner < 0) {
            errno = error;
            return -1;
        }
        folder = inner;
    }
    leaf = base.substr(start);
    return folder;
}

// Width and height from a PNG file's header.
bool PngSize(int folder, const std::string& name, int& width, int& height) {
    const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    uint8_t head[24];
    const bool read = pread(descriptor, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
    close(descriptor);
    if (!read || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto big = [](const uint8_t* p) { return static_cast<int>(uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
    width = big(head + 16);
    height = big(head + 20);
    return width > 0 && height > 0;
}

// The name an output has while it is written: hidden, and with the
// picture's ending, which the export looks at.
std::string PartialName(const std::string& name) { return "." + name + ".partial.png"; }

// Copies a whole file into a new one made under name in the folder, where
// no entry of that name may exist (a link planted there fails the copy).
bool CopyIntoFolder(const char* from, int folder, const std::string& name) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) break;
        copied = got > 0 && write(out, buffer, static_cast<size_t>(got)) == got;
    }
    if (out >= 0 && close(out) != 0) copied = false;
    close(in);
    return copied;
}

// Writes one output: its writer makes it in the worker's own scratch folder,
// then it is copied under its partial name into a file made anew through
// the output folder's descriptor (never through a link), and renamed to
// NAME when whole; nothing of it is left when it fails.
bool WriteOutput(int folder, const std::string& name, const std::function<bool(const std::string&)>& write,
                 int& width, int& height) {
    const std::string partial = PartialName(name);
    const std::string made = std::string(Files.scratch) + "/OUTPUT.png";
    host::HoldStopSignals(true);
    SetText(Files.made, made);
    host::HoldStopSignals(false);
    bool written = write(made) && PngSize(AT_FDCWD, made, width, height);
    if (written) {
        unlinkat(folder, partial.c_str(), 0);
        SetPartial(folder, partial);
        written = CopyIntoFolder(made.c_str(), folder, partial) &&
                  renameat(folder, partial.c_str(), folder, name.c_str()) == 0;
        if (!written) unlinkat(folder, partial.c_str(), 0);
        SetPartial(-1, "");
    }
    unlink(made.c_str());
    host::HoldStopSignals(true);
    Files.made[0] = '\0';
    host::HoldStopSignals(false);
    return written;
}

bool NewerThan(int folder, const std::string& name, const struct timespec& source) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    return info.st_mtim.tv_sec > source.tv_sec ||
           (info.st_mtim.tv_sec == source.tv_sec && info.st_mtim.tv_nsec > source.tv_nsec);
}

// ---- Reading pieces.

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, struct timespec& modified,
                   std::string& reason) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        close(descriptor);
        reason = "it is not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMostPieceBytes) {
        close(descriptor);
        reason = "it is larger than " + std::to_string(kMostPieceBytes >> 20) + " MB";
        return false;
    }
    modified = info.st_mtim;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= kMostPieceBytes) break;
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t read = ::read(descriptor, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
            close(descriptor);
            return false;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    close(descriptor);
    bytes.resize(got);
    return true;
}

struct OpenPack {
    std::string path;
    std::unique_ptr<CollectionPack> pack;
    std::string error;
    struct timespec modified {};
};

bool ReadMember(OpenPack& open, const PieceTask& task, std::vector<uint8_t>& bytes, struct timespec& modified,
                std::string& reason) {
    if (open.path != task.hostPath) {
        open.path = task.hostPath;
        open.error.clear();
        open.pack = CollectionPack::Open(task.hostPath, open.error);
        struct stat info {};
        open.modified = stat(task.hostPath.c_str(), &info) == 0 ? info.st_mtim : timespec{};
    }
    if (!open.pack) {
        reason = "its pack cannot be read (" + open.error + ")";
        return false;
    }
    const auto& members = open.pack->Members();
    if (task.memberIndex >= members.size() || members[task.memberIndex].path != task.member) {
        reason = "its pack changed while it was exported";
        return false;
    }
    modified = open.modified;
    return open.pack->Read(static_cast<std::size_t>(task.memberIndex), bytes, reason);
}

// ---- One piece.

// The ending of a name, letters and digits only (the export tells formats
// by it), or none.
std::string SafeEnding(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ending;
    for (std::size_t i = dot + 1; i < name.size() && ending.size() < 8; ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i]))) ending += name[i];
    }
    return ending;
}

// A message about the scratch copy or the partial file, about the piece.
std::string Mentioning(std::string message, const std::string& path, const std::string& instead) {
    for (std::size_t at = message.find(path); !path.empty() && at != std::string::npos; at = message.find(path, at))
        message.replace(at, path.size(), instead);
    return message;
}

void EmptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
}

class PieceExport {
public:
    PieceExport(const WorkSettings& settings, const std::string& scratch)
        : settings_(settings), scratch_(scratch), drive_(scratch + "/drive") {}

    PieceAnswer Run(const PieceTask& task, OpenPack& pack) {
        PieceRecord record;
        record.source = task.source;
        if (task.inPack) record.member = task.member;
        record.format = task.format;
        PieceAnswer answer;
        answer.sequence = task.sequence;
        const bool done = Export(task, pack, record);
        record.done = done;
        answer.done = done;
        answer.line = IndexLine(record);
        host::HoldStopSignals(true);
        unlink(Files.piece);
        Files.piece[0] = '\0';
        host::HoldStopSignals(false);
        return answer;
    }

private:
    bool Export(const PieceTask& task, OpenPack& pack, PieceRecord& record) {
        std::vector<uint8_t> bytes;
        struct timespec modified {};
        const bool read = task.inPack ? ReadMember(pack, task, bytes, modified, record.reason)
                                      : ReadWholeFile(task.hostPath, bytes, modified, record.reason);
        if (!read) return false;
        record.size = bytes.size();
        record.sha256 = Sha256Hex(bytes);
        record.sauce = ReadSauceFields(bytes);

        // The piece's bytes under its own ending, as the export reads a file.
        const std::string ending = SafeEnding(task.inPack ? task.member : task.source);
        const std::string piece = scratch_ + "/PIECE" + (ending.empty() ? "" : "." + ending);
        host::HoldStopSignals(true);
        SetText(Files.piece, piece);
        host::HoldStopSignals(false);
        {
            std::ofstream out(piece, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                record.reason = "its scratch copy cannot be written";
                return false;
            }
        }

        std::string leaf;
        const int folder = OpenOutputFolder(settings_.outputFolder, task.outputBase, true, leaf);
        if (folder < 0) {
            record.reason = std::string("its output folder cannot be made (") + std::strerror(errno) + ")";
            return false;
        }
        const bool done = Outputs(task, piece, folder, leaf, modified, record);
        close(folder);
        return done;
    }

    bool Outputs(const PieceTask& task, const std::string& piece, int folder, const std::string& leaf,
                 const struct timespec& modified, PieceRecord& record) {
        const std::string picture = PictureName(leaf);
        const std::string thumbnail = ThumbnailName(leaf);
        record.picture = PictureName(task.outputBase);
        if (settings_.thumbnailSize > 0) record.thumbnail = ThumbnailName(task.outputBase);
        std::string error;
        ExportedPiece facts;

        // Outputs newer than the source, made with these settings, are kept
        // when their index line can be told without drawing them again.
        if (settings_.mayKeep && NewerThan(folder, picture, modified) &&
            (settings_.thumbnailSize == 0 || NewerThan(folder, thumbnail, modified)) &&
            PngSize(folder, picture, record.width, record.height) && (EmptyFolder(drive_), true) &&
            ExportPiece(piece, "look.png", settings_.cellWidth, settings_.followSauce, drive_, facts, error, true,
                        settings_.blink)) {
            record.animated = facts.animated;
            if (facts.columns > 0) {
                record.columns = static_cast<int>(facts.columns);
                record.lines = static_cast<int>(facts.lines);
                return true;
            }
            if (facts.plainText && record.height % kCellHeight == 0) {
                record.columns = 80;
                record.lines = record.height / kCellHeight;
                return true;
            }
        }

        EmptyFolder(drive_);
        facts = ExportedPiece();
        if (!WriteOutput(
                folder, picture,
                [&](const std::string& path) {
                    const bool made = ExportPiece(piece, path, settings_.cellWidth, settings_.followSauce, drive_,
                                                  facts, error, false, settings_.blink);
                    error = Mentioning(Mentioning(error, path, "its picture"), piece, "it");
                    return made;
                },
                record.width, record.height)) {
            record.reason = error.empty() ? "its picture cannot be written" : error;
            return false;
        }
        record.columns = static_cast<int>(facts.columns);
        record.lines = std::max<int>(1, static_cast<int>(facts.lines));
        record.animated = facts.animated;
        if (settings_.thumbnailSize == 0) return true;

        // As the desktop's thumbnailer makes it (px --thumbnail): the first
        // screen of the piece rendered as text art, in 8-dot cells.
        std::vector<uint8_t> cells = std::move(facts.textCells);
        if (cells.empty()) {
            EmptyFolder(drive_);
            if (!RenderExportCells(piece, drive_, cells, error)) {
                record.reason = "its thumbnail cannot be made (" + Mentioning(error, piece, "it") + ")";
                return false;
            }
        }
        const ThumbnailPicture small = TextArtThumbnail(std::move(cells), settings_.thumbnailSize);
        int width = 0;
        int height = 0;
        if (!WriteOutput(
                folder, thumbnail,
                [&](const std::string& path) { return host::WritePng(path, small.width, small.height, small.rgb.data()); },
                width, height)) {
            record.reason = "its thumbnail cannot be written";
            return false;
        }
        return true;
    }

    const WorkSettings& settings_;
    std::string scratch_;
    std::string drive_;
};

}  // namespace

std::string WorkerScratch(const WorkSettings& settings, pid_t worker) {
    return settings.scratchRoot + "/" + std::to_string(worker);
}

std::string PictureName(const std::string& outputBase) { return outputBase + ".png"; }
std::string ThumbnailName(const std::string& outputBase) { return outputBase + ".thumb.png"; }

std::vector<uint8_t> EncodeTask(const PieceTask& task) {
    Encoder out;
    out.Number(task.sequence);
    out.Text(task.hostPath);
    out.Number(task.inPack ? 1 : 0);
    out.Number(task.memberIndex);
    out.Text(task.member);
    out.Text(task.source);
    out.Text(task.outputBase);
    out.Text(task.format);
    return std::move(out.bytes());
}

bool DecodeTask(const uint8_t* data, std::size_t size, PieceTask& task) {
    Decoder in(data, size);
    uint64_t inPack = 0;
    const bool whole = in.Number(task.sequence) && in.Text(task.hostPath) && in.Number(inPack) &&
                       in.Number(task.memberIndex) && in.Text(task.member) && in.Text(task.source) &&
                       in.Text(task.outputBase) && in.Text(task.format) && in.AtEnd();
    task.inPack = inPack != 0;
    return whole;
}

std::vector<uint8_t> EncodeAnswer(const PieceAnswer& answer) {
    Encoder out;
    out.Number(answer.sequence);
    out.Number(answer.done ? 1 : 0);
    out.Text(answer.line);
    return std::move(out.bytes());
}

bool DecodeAnswer(const uint8_t* data, std::size_t size, PieceAnswer& answer) {
    Decoder in(data, size);
    uint64_t done = 0;
    const bool whole = in.Number(answer.sequence) && in.Number(done) && in.Text(answer.line) && in.AtEnd();
    answer.done = done != 0;
    return whole;
}

void RunWorker(int socket, const WorkSettings& settings) {
    // A worker whose first process is gone ends too.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    // A long picture is still deflated on several threads, as the single
    // export does: most pieces are one band and take one, and at the end of
    // a run the last long pieces take the cores the other workers left.

    // A folder of its own in the run's scratch folder, which the first
    // process removes when the worker is gone, however it ended.
    host::HoldStopSignals(true);
    const std::string scratch = settings.scratchRoot + "/" + std::to_string(getpid());
    if (mkdir(scratch.c_str(), 0700) != 0) _exit(3);
    const std::string drive = scratch + "/drive";
    if (mkdir(drive.c_str(), 0700) != 0) {
        rmdir(scratch.c_str());
        _exit(3);
    }
    SetText(Files.scratch, scratch);
    SetText(Files.drive, drive);
    SetText(Files.driveInput, drive + "/INPUT.ART");
    SetText(Files.driveLines, drive + "/SCROLL.DAT");
    host::InstallStopSignals(RemoveWorkerFiles, false);
    host::HoldStopSignals(false);

    std::vector<uint8_t> message(kMostMessageBytes);
    OpenPack pack;
    PieceExport exporter(settings, scratch);
    for (;;) {
        const ssize_t got = recv(socket, message.data(), message.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        PieceTask task;
        if (!DecodeTask(message.data(), static_cast<std::size_t>(got), task)) break;
        PieceAnswer answer = exporter.Run(task, pack);
        std::vector<uint8_t> reply = EncodeAnswer(answer);
        if (reply.size() > kMostMessageBytes) {
            PieceRecord record;
            record.source = task.source;
            if (task.inPack) record.member = task.member;
            record.format = task.format;
            record.reason = "its index line is too long";
            answer.done = false;
            answer.line = IndexLine(record);
            reply = EncodeAnswer(answer);
        }
        if (send(socket, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
    }
    host::HoldStopSignals(true);
    EmptyFolder(drive);
    RemoveWorkerFiles();
    _exit(0);
}

}  // namespace px
