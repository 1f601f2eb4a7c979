// A worker of the collection export: reads a piece (a file, or a member of a
// pack, the last pack kept open), renders it on this process's machine and
// writes its outputs beneath the output folder's descriptor, each under a
// temporary name in its folder first, written to the disk, added to the
// journal and then renamed into place; or links them to the outputs of the
// same bytes drawn before.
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
#include "px/export/collection_index.h"
#include "px/export/collection_packs.h"
#include "px/export/collection_record.h"
#include "px/export/export.h"
#include "px/export/thumbnail.h"

namespace px {

namespace {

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

// ---- What a signal removes: the outputs being written, and the scratch
// folder they are made in. Plain arrays set with the signals held, so that
// the handler only unlinks. The piece itself is drawn in memory.

struct WorkerFiles {
    int partialFolder = -1;
    char partialNames[2][NAME_MAX + 1] = {};  // the picture's and the thumbnail's
    char made[PATH_MAX] = {};          // an output as its writer makes it
    char scratch[PATH_MAX] = {};
};
WorkerFiles Files;

void RemoveWorkerFiles() {
    for (const char* name : Files.partialNames) {
        if (Files.partialFolder >= 0 && name[0] != '\0') unlinkat(Files.partialFolder, name, 0);
    }
    if (Files.made[0] != '\0') unlink(Files.made);
    if (Files.scratch[0] != '\0') rmdir(Files.scratch);
}

template <std::size_t N>
void SetText(char (&target)[N], const std::string& text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// The partial outputs a signal removes (empty names: none).
void SetPartials(int folder, const std::string& picture, const std::string& thumbnail) {
    host::HoldStopSignals(true);
    Files.partialFolder = folder;
    SetText(Files.partialNames[0], picture);
    SetText(Files.partialNames[1], thumbnail);
    host::HoldStopSignals(false);
}

// ---- The output folder.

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
// no entry of that name may exist (a link planted there fails the copy), and
// writes it to the disk: a crash leaves no picture renamed into place whose
// bytes never got there. False with errno set.
bool CopyIntoFolder(int in, int folder, const std::string& name) {
    const int out = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) return false;
    int error = 0;
    char buffer[1 << 16];
    while (error == 0) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        for (ssize_t at = 0; error == 0 && at < got;) {
            const ssize_t wrote = write(out, buffer + at, static_cast<size_t>(got - at));
            if (wrote < 0 && errno != EINTR) error = errno;
            if (wrote > 0) at += wrote;
        }
    }
    if (error == 0 && fdatasync(out) != 0) error = errno;
    if (close(out) != 0 && error == 0) error = errno;
    errno = error;
    return error == 0;
}

std::string Because(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

// One output made under its partial name: its writer makes it in the
// worker's own scratch folder, then it is copied into a file made anew
// through the output folder's descriptor (never through a link). Nothing of
// it is left when it fails, with the reason in error.
bool WriteOutput(int folder, const std::string& partial, const std::function<bool(const std::string&)>& write,
                 int& width, int& height, std::string& error) {
    const std::string made = std::string(Files.scratch) + "/OUTPUT.png";
    host::HoldStopSignals(true);
    SetText(Files.made, made);
    host::HoldStopSignals(false);
    bool written = write(made) && PngSize(AT_FDCWD, made, width, height);
    if (written) {
        unlinkat(folder, partial.c_str(), 0);
        const int in = open(made.c_str(), O_RDONLY | O_CLOEXEC);
        written = in >= 0 && CopyIntoFolder(in, folder, partial);
        if (!written) {
            error = Because("it cannot be written");
            unlinkat(folder, partial.c_str(), 0);
        }
        if (in >= 0) close(in);
    }
    unlink(made.c_str());
    host::HoldStopSignals(true);
    Files.made[0] = '\0';
    host::HoldStopSignals(false);
    return written;
}

// The output of another piece under this one's partial name: a link to it,
// or a copy where the file system has no links. False with errno set.
bool LinkOutput(int root, const std::string& original, int folder, const std::string& partial) {
    std::string leaf;
    const int from = OpenOutputFolder(root, original, false, leaf);
    if (from < 0) return false;
    unlinkat(folder, partial.c_str(), 0);
    bool made = linkat(from, leaf.c_str(), folder, partial.c_str(), 0) == 0;
    if (!made && errno != ENOENT) {
        const int in = openat(from, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        made = in >= 0 && CopyIntoFolder(in, folder, partial);
        if (in >= 0) close(in);
        if (!made) unlinkat(folder, partial.c_str(), 0);
    }
    const int error = errno;
    close(from);
    errno = error;
    return made;
}

// ---- Reading pieces.

// What a piece was read from: for a file its own size and times, for a
// member its pack's, taken before the bytes are.
struct ReadFrom {
    uint64_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, ReadFrom& from, std::string& reason) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        reason = Because("it cannot be read");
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
    from.size = static_cast<uint64_t>(info.st_size);
    from.modified = info.st_mtim;
    from.changed = info.st_ctim;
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
            reason = Because("it cannot be read");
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
    ReadFrom from;
};

bool ReadMember(OpenPack& open, const PieceTask& task, std::vector<uint8_t>& bytes, ReadFrom& from,
                std::string& reason) {
    if (open.path != task.hostPath) {
        open.path = task.hostPath;
        open.error.clear();
        struct stat info {};
        open.from = stat(task.hostPath.c_str(), &info) == 0
                        ? ReadFrom{static_cast<uint64_t>(info.st_size), info.st_mtim, info.st_ctim}
                        : ReadFrom{};
        open.pack = CollectionPack::Open(task.hostPath, open.error);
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
    from = open.from;
    return open.pack->Read(static_cast<std::size_t>(task.memberIndex), bytes, reason);
}

// ---- One piece.

// A message about the file an output is made in, about the output.
std::string Mentioning(std::string message, const std::string& path, const std::string& instead) {
    for (std::size_t at = message.find(path); !path.empty() && at != std::string::npos; at = message.find(path, at))
        message.replace(at, path.size(), instead);
    return message;
}

bool SendAll(int socket, const std::vector<uint8_t>& message) {
    return send(socket, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

// The outputs of one piece under their partial names in one folder, put in
// place together once the journal holds the line that names them.
struct Outputs {
    int folder = -1;
    std::string picture, thumbnail;  // the names in the folder ("" none)
    std::string partialPicture, partialThumbnail;

    ~Outputs() {
        if (folder < 0) return;
        for (const std::string* partial : {&partialPicture, &partialThumbnail}) {
            if (!partial->empty()) unlinkat(folder, partial->c_str(), 0);
        }
        SetPartials(-1, "", "");
        close(folder);
    }

    // Journals the line with the outputs as they are, then renames them
    // into place.
    bool Commit(const WorkSettings& settings, PieceRecord& record) {
        record.pictureFile = StampAt(folder, partialPicture);
        record.thumbnailFile = partialThumbnail.empty() ? std::nullopt : StampAt(folder, partialThumbnail);
        std::string& reason = record.reason;
        if (!record.pictureFile || (!partialThumbnail.empty() && !record.thumbnailFile)) {
            reason = "its outputs went while they were made";
            return false;
        }
        record.done = true;
        std::string error;
        if (!AppendJournal(settings.journal, IndexLine(record), error)) {
            reason = "its line cannot be added to the journal (" + error + ")";
            return false;
        }
        if (renameat(folder, partialPicture.c_str(), folder, picture.c_str()) != 0 ||
            (!partialThumbnail.empty() && renameat(folder, partialThumbnail.c_str(), folder, thumbnail.c_str()) != 0)) {
            reason = Because("its outputs cannot be put in place");
            return false;
        }
        // A link renamed onto another name of the same file leaves both.
        unlinkat(folder, partialPicture.c_str(), 0);
        if (!partialThumbnail.empty()) unlinkat(folder, partialThumbnail.c_str(), 0);
        partialPicture.clear();
        partialThumbnail.clear();
        return true;
    }
};

class PieceExport {
public:
    PieceExport(const WorkSettings& settings, int socket) : settings_(settings), socket_(socket) {}

    PieceAnswer Run(const PieceTask& task, OpenPack& pack) {
        PieceRecord record = RecordOf(task);
        PieceAnswer answer;
        answer.sequence = task.sequence;
        const bool done = Export(task, pack, record);
        record.done = done;
        if (!done) {
            // What the first process knows of the outputs that stay.
            record.picture.clear();
            record.thumbnail.clear();
            record.pictureFile.reset();
            record.thumbnailFile.reset();
        }
        answer.done = done;
        answer.line = IndexLine(record);
        return answer;
    }

private:
    bool Export(const PieceTask& task, OpenPack& pack, PieceRecord& record) {
        std::vector<uint8_t> bytes;
        ReadFrom from;
        const bool read = task.inPack ? ReadMember(pack, task, bytes, from, record.reason)
                                      : ReadWholeFile(task.hostPath, bytes, from, record.reason);
        if (!read) return false;
        record.size = bytes.size();
        record.modified = TimeStamp(from.modified);
        record.changed = TimeStamp(from.changed);
        if (task.inPack) record.packSize = from.size;
        record.sha256 = Sha256Hex(bytes);
        record.sauce = ReadSauceFields(bytes);
        record.settings = settings_.settings;
        // The format as the piece is drawn, whatever its name says (an XBin
        // named .nfo, binary text named anyhow, a .xb that is only text);
        // text that its name calls ASCII art keeps that word.
        const std::string& name = task.inPack ? task.member : task.source;
        const PieceReading reading = ReadPiece(SampleOf(bytes.data(), bytes.size()), name, settings_.look);
        if (reading.format != ArtFormat::Ansi || task.format != "ascii") record.format = FormatName(reading.format);
        if (Unchanged(task, record)) return true;

        std::string leaf;
        Outputs outputs;
        outputs.folder = OpenOutputFolder(settings_.outputFolder, task.outputBase, true, leaf);
        if (outputs.folder < 0) {
            record.reason = Because("its output folder cannot be made");
            return false;
        }
        outputs.picture = PictureName(leaf);
        outputs.partialPicture = PartialName(outputs.picture);
        if (settings_.thumbnailSize > 0) {
            outputs.thumbnail = ThumbnailName(leaf);
            outputs.partialThumbnail = PartialName(outputs.thumbnail);
        }
        SetPartials(outputs.folder, outputs.partialPicture, outputs.partialThumbnail);
        record.picture = PictureName(task.outputBase);
        if (settings_.thumbnailSize > 0) record.thumbnail = ThumbnailName(task.outputBase);

        // The same bytes drawn before, or being drawn: their outputs.
        const std::string ending = PieceEnding(task.inPack ? task.member : task.source);
        if (!record.sha256.empty()) {
            PieceRecord first;
            if (DrawnBefore(task.sequence, DrawingKey(record.sha256, ending), first) && Linked(first, outputs, record))
                return outputs.Commit(settings_, record);
        }

        return Draw(bytes, name, outputs, record) && outputs.Commit(settings_, record);
    }

    // The bytes the last run drew, with their outputs there: the line stays,
    // with the size and time it has now, and goes to the journal again.
    bool Unchanged(const PieceTask& task, PieceRecord& record) {
        PieceRecord past;
        if (task.pastLine.empty() || !ReadIndexLine(task.pastLine, past) || record.sha256.empty() ||
            past.sha256 != record.sha256) {
            return false;
        }
        if (!past.pictureFile || FindOutput(settings_.outputFolder, past.picture) != past.pictureFile ||
            (!past.thumbnail.empty() && FindOutput(settings_.outputFolder, past.thumbnail) != past.thumbnailFile)) {
            return false;
        }
        past.size = record.size;
        past.modified = record.modified;
        past.changed = record.changed;
        past.packSize = record.packSize;
        past.memberStored = record.memberStored;
        past.done = true;
        past.gone = false;
        std::string error;
        if (!AppendJournal(settings_.journal, IndexLine(past), error)) return false;
        record = std::move(past);
        return true;
    }

    // Asks the first process for the piece drawn from these bytes; it
    // answers once that one is done (or none is).
    bool DrawnBefore(uint64_t sequence, const std::string& key, PieceRecord& first) {
        PieceAnswer question;
        question.kind = PieceAnswer::Kind::Hashed;
        question.sequence = sequence;
        question.line = key;
        if (!SendAll(socket_, EncodeAnswer(question))) return false;
        std::vector<uint8_t> message(kMostMessageBytes);
        ssize_t got = 0;
        do {
            got = recv(socket_, message.data(), message.size(), 0);
        } while (got < 0 && errno == EINTR);
        Drawing drawing;
        if (got <= 0 || !DecodeDrawing(message.data(), static_cast<std::size_t>(got), drawing) ||
            drawing.sequence != sequence) {
            _exit(0);  // the first process is gone or out of step: nothing to answer
        }
        return !drawing.line.empty() && ReadIndexLine(drawing.line, first);
    }

    bool Linked(const PieceRecord& first, Outputs& outputs, PieceRecord& record) {
        if (!LinkOutput(settings_.outputFolder, first.picture, outputs.folder, outputs.partialPicture)) return false;
        if (!outputs.thumbnail.empty() &&
            (first.thumbnail.empty() ||
             !LinkOutput(settings_.outputFolder, first.thumbnail, outputs.folder, outputs.partialThumbnail))) {
            return false;
        }
        TakeDrawingFacts(record, first);
        return true;
    }

    // The piece's picture, drawn in memory, and its thumbnail from it.
    bool Draw(const std::vector<uint8_t>& bytes, const std::string& name, Outputs& outputs, PieceRecord& record) {
        std::string error;
        ExportedPiece facts;
        if (!WriteOutput(
                outputs.folder, outputs.partialPicture,
                [&](const std::string& path) {
                    const bool made = ExportPiece(bytes, name, path, settings_.look, facts, error);
                    error = Mentioning(error, path, "its picture");
                    return made;
                },
                record.width, record.height, error)) {
            record.reason = error.empty() ? "its picture cannot be made" : error;
            if (record.reason.rfind("it cannot be written", 0) == 0) record.reason.replace(0, 2, "its picture");
            return false;
        }
        record.columns = static_cast<int>(facts.columns);
        // An image has no lines; a piece of text at least one.
        const bool image = facts.drawn.reading.look.drawing == PieceDrawing::Image;
        record.lines = image ? 0 : std::max<int>(1, static_cast<int>(facts.lines));
        record.cutAfterLine = facts.cutAfterLine;
        record.animated = facts.animated;
        if (settings_.thumbnailSize == 0) return true;

        // As the desktop's thumbnailer makes it (px --thumbnail): the first
        // screen of the picture just drawn.
        const ThumbnailPicture small = PieceThumbnail(facts.drawn, settings_.thumbnailSize);
        int width = 0;
        int height = 0;
        error.clear();
        if (!WriteOutput(
                outputs.folder, outputs.partialThumbnail,
                [&](const std::string& path) { return host::WritePng(path, small.width, small.height, small.rgb.data()); },
                width, height, error)) {
            record.reason = error.empty() ? "its thumbnail cannot be made" : "its thumbnail" + error.substr(2);
            return false;
        }
        return true;
    }

    const WorkSettings& settings_;
    int socket_;
};

}  // namespace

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

std::string WorkerScratch(const WorkSettings& settings, pid_t worker) {
    return settings.scratchRoot + "/" + std::to_string(worker);
}

std::string PictureName(const std::string& outputBase) { return outputBase + ".png"; }
std::string ThumbnailName(const std::string& outputBase) { return outputBase + ".thumb.png"; }

// Every message starts with its kind.
enum class MessageKind : uint64_t { Task = 1, Hashed, Finished, Drawing };

std::vector<uint8_t> EncodeTask(const PieceTask& task) {
    Encoder out;
    out.Number(static_cast<uint64_t>(MessageKind::Task));
    out.Number(task.sequence);
    out.Text(task.hostPath);
    out.Number(task.inPack ? 1 : 0);
    out.Number(task.memberIndex);
    out.Text(task.member);
    out.Text(task.memberStored);
    out.Text(task.source);
    out.Text(task.outputBase);
    out.Text(task.format);
    out.Text(task.pastLine);
    return std::move(out.bytes());
}

bool DecodeTask(const uint8_t* data, std::size_t size, PieceTask& task) {
    Decoder in(data, size);
    uint64_t kind = 0;
    uint64_t inPack = 0;
    const bool whole = in.Number(kind) && kind == static_cast<uint64_t>(MessageKind::Task) &&
                       in.Number(task.sequence) && in.Text(task.hostPath) && in.Number(inPack) &&
                       in.Number(task.memberIndex) && in.Text(task.member) && in.Text(task.memberStored) &&
                       in.Text(task.source) && in.Text(task.outputBase) && in.Text(task.format) &&
                       in.Text(task.pastLine) && in.AtEnd();
    task.inPack = inPack != 0;
    return whole;
}

std::vector<uint8_t> EncodeAnswer(const PieceAnswer& answer) {
    Encoder out;
    out.Number(static_cast<uint64_t>(answer.kind == PieceAnswer::Kind::Hashed ? MessageKind::Hashed
                                                                              : MessageKind::Finished));
    out.Number(answer.sequence);
    out.Number(answer.done ? 1 : 0);
    out.Text(answer.line);
    return std::move(out.bytes());
}

bool DecodeAnswer(const uint8_t* data, std::size_t size, PieceAnswer& answer) {
    Decoder in(data, size);
    uint64_t kind = 0;
    uint64_t done = 0;
    const bool whole = in.Number(kind) && in.Number(answer.sequence) && in.Number(done) && in.Text(answer.line) &&
                       in.AtEnd();
    if (kind == static_cast<uint64_t>(MessageKind::Hashed)) answer.kind = PieceAnswer::Kind::Hashed;
    else if (kind == static_cast<uint64_t>(MessageKind::Finished)) answer.kind = PieceAnswer::Kind::Finished;
    else return false;
    answer.done = done != 0;
    return whole;
}

std::vector<uint8_t> EncodeDrawing(const Drawing& drawing) {
    Encoder out;
    out.Number(static_cast<uint64_t>(MessageKind::Drawing));
    out.Number(drawing.sequence);
    out.Text(drawing.line);
    return std::move(out.bytes());
}

bool DecodeDrawing(const uint8_t* data, std::size_t size, Drawing& drawing) {
    Decoder in(data, size);
    uint64_t kind = 0;
    return in.Number(kind) && kind == static_cast<uint64_t>(MessageKind::Drawing) && in.Number(drawing.sequence) &&
           in.Text(drawing.line) && in.AtEnd();
}

void RunWorker(int socket, const WorkSettings& settings) {
    // A worker whose first process is gone ends too.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    // A long picture is still deflated on several threads, as the single
    // export does: most pieces are one band and take one, and at the end of
    // a run the last long pieces take the cores the other workers left.

    // A folder of its own in the run's scratch folder, where its outputs are
    // made, which the first process removes when the worker is gone,
    // however it ended.
    host::HoldStopSignals(true);
    const std::string scratch = settings.scratchRoot + "/" + std::to_string(getpid());
    if (mkdir(scratch.c_str(), 0700) != 0) _exit(3);
    SetText(Files.scratch, scratch);
    host::InstallStopSignals(RemoveWorkerFiles, false);
    host::HoldStopSignals(false);

    std::vector<uint8_t> message(kMostMessageBytes);
    OpenPack pack;
    PieceExport exporter(settings, socket);
    for (;;) {
        const ssize_t got = recv(socket, message.data(), message.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        PieceTask task;
        if (!DecodeTask(message.data(), static_cast<std::size_t>(got), task)) break;
        PieceAnswer answer = exporter.Run(task, pack);
        std::vector<uint8_t> reply = EncodeAnswer(answer);
        if (reply.size() > kMostMessageBytes) {
            PieceRecord record = RecordOf(task);
            record.reason = "its index line is too long";
            answer.done = false;
            answer.line = IndexLine(record);
            reply = EncodeAnswer(answer);
        }
        if (!SendAll(socket, reply)) break;
    }
    host::HoldStopSignals(true);
    RemoveWorkerFiles();
    _exit(0);
}

}  // namespace px
