// A worker of the collection export: reads a piece (a file, or a member of a
// pack, the last pack kept open), renders it on this process's machine and
// writes its outputs beneath the output folder's descriptor, each under a
// temporary name in its folder first and renamed once it is whole.
#include "px/collection_work.h"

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
#include <functional>
#include <memory>

#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "px/collection_packs.h"
#include "px/collection_record.h"
#include "px/export.h"
#include "px/thumbnail.h"

namespace px {

namespace {

constexpr int kCellHeight = 16;
// 80 cells of two bytes, character and attribute.
constexpr std::size_t kLineBytes = 160;
// A piece is read whole into memory: as large as a pack member may be.
constexpr uint64_t kMostPieceBytes = uint64_t{1} << 30;

// ---- Messages: numbers as 8 bytes, texts with a 4-byte length before them.

class Encoder {
public:
    // Lowest byte first, whatever the machine's own order: 258 goes out as 2, 1 and six zeros.
    void Number(uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // The length counts bytes and no terminator follows: "ab" takes six bytes, 2, 0, 0, 0 and the
    // two letters.
    void Text(const std::string& text) {
        const auto length = static_cast<uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(length >> (8 * i)));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads the values back in the order the Encoder wrote them. It keeps a pointer to the caller's
// bytes, which must outlive it. at_ never passes size_, so size_ - at_ cannot wrap, and each read
// checks what is left before it moves on.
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
        // The length comes from the message, so it is held against the bytes left before any are
        // copied.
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
    // A folder of -1 or an empty name means that there is nothing to remove.
    int partialFolder = -1;
    char partialName[NAME_MAX + 1] = {};
    char scratchInput[PATH_MAX] = {};
    char scratchLines[PATH_MAX] = {};
    char scratch[PATH_MAX] = {};
};
WorkerFiles Files;

// Runs from the signal handler and at the worker's normal end. The two files go before the folder
// because rmdir takes only an empty one. Results are ignored, as a file may not have been made
// yet.
void RemoveWorkerFiles() {
    if (Files.partialFolder >= 0 && Files.partialName[0] != '\0') unlinkat(Files.partialFolder, Files.partialName, 0);
    if (Files.scratchInput[0] != '\0') unlink(Files.scratchInput);
    if (Files.scratchLines[0] != '\0') unlink(Files.scratchLines);
    if (Files.scratch[0] != '\0') rmdir(Files.scratch);
}

template <std::size_t N>
void SetText(char (&target)[N], const std::string& text) {
    // Text that does not fit is cut so that the terminator always has room.
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

void SetPartial(int folder, const std::string& name) {
    // Folder and name change as a pair; a signal between the two assignments would have the
    // handler unlink the old name in the new folder.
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
    // A duplicate lets the loop close each folder it leaves while the caller's root stays open.
    int folder = dup(root);
    std::size_t start = 0;
    // For "a/b/c" this opens a, then b inside it, and leaves "c" as the leaf. A base without a
    // slash returns the duplicate of the root itself.
    for (;;) {
        const std::size_t slash = base.find('/', start);
        if (slash == std::string::npos) break;
        const std::string name = base.substr(start, slash - start);
        start = slash + 1;
        // A folder that already exists is the usual case, as many pieces share one; whether it
        // really is a folder is settled by the openat below.
        if (make && mkdirat(folder, name.c_str(), 0755) != 0 && errno != EEXIST) {
            const int error = errno;
            close(folder);
            errno = error;
            return -1;
        }
        const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved at once, because close may change errno before the failure is reported.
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

// Writes one output: under ".NAME.partial" first, renamed to NAME when it is
// whole; nothing of it is left when it fails.
bool WriteOutput(int folder, const std::string& name, const std::function<bool(std::FILE*)>& write,
                 std::string& reason) {
    const std::string partial = "." + name + ".partial";
    // Clears what an interrupted run may have left; O_EXCL below would refuse to create the file
    // over it.
    unlinkat(folder, partial.c_str(), 0);
    // Noted before the file exists, so that a signal right after its creation still finds it.
    SetPartial(folder, partial);
    const int descriptor =
        openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        SetPartial(-1, "");
        return false;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    bool written = file != nullptr && write(file);
    if (!written) reason = errno != 0 ? std::strerror(errno) : "the picture could not be made";
    if (file != nullptr) {
        // Buffered data may reach the disk only here, so a full disk can show up as a failing
        // fclose after every write seemed to work. fclose also closes the descriptor.
        if (std::fclose(file) != 0 && written) {
            reason = std::strerror(errno);
            written = false;
        }
    } else {
        // Without a stream the descriptor is still this function's to close.
        close(descriptor);
    }
    // A rename within one folder replaces an older output in one step, so a reader sees the old
    // file or the new one, not a part. When anything before it fails, the older output stays as it
    // was.
    if (written && renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) unlinkat(folder, partial.c_str(), 0);
    SetPartial(-1, "");
    return written;
}

// The output must be strictly newer: equal times count as out of date, so the piece is rendered
// again. A missing file or a link gives false as well.
bool NewerThan(int folder, const std::string& name, const struct timespec& source) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    return info.st_mtim.tv_sec > source.tv_sec ||
           (info.st_mtim.tv_sec == source.tv_sec && info.st_mtim.tv_nsec > source.tv_nsec);
}

// Width and height from a PNG file's header.
bool PngSize(int folder, const std::string& name, int& width, int& height) {
    const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    // Eight bytes of signature, four of chunk length, "IHDR" at 12, then width at 16 and height at
    // 20: 24 bytes hold all that is needed.
    uint8_t head[24];
    const bool read = pread(descriptor, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
    close(descriptor);
    if (!read || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores the highest byte first: 0, 0, 2, 128 is 640. A value too large for an int comes
    // out negative and fails the test for sizes above zero.
    auto big = [](const uint8_t* p) { return static_cast<int>(uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
    width = big(head + 16);
    height = big(head + 20);
    return width > 0 && height > 0;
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
    // Taken from the same descriptor as the bytes, so the time belongs to the file that is read
    // even if its path is replaced meanwhile.
    modified = info.st_mtim;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    for (;;) {
        // The size from fstat is a first guess. Once it is filled, the buffer grows by 65536 and
        // reading goes on until read returns 0, which also covers a file that grew meanwhile and
        // one that reports no size.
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

// The pack opened last, kept between tasks so that a run of members from one pack opens it once.
struct OpenPack {
    std::string path;
    std::unique_ptr<CollectionPack> pack;
    std::string error;
    struct timespec modified {};
};

bool ReadMember(OpenPack& open, const PieceTask& task, std::vector<uint8_t>& bytes, struct timespec& modified,
                std::string& reason) {
    // The path is stored even when opening fails, together with the error, so further members of
    // an unreadable pack are answered without trying again.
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
    // Index and path must both agree with the pack as opened here; an index alone could pick
    // another member if the archive was rewritten after the task was made.
    if (task.memberIndex >= members.size() || members[task.memberIndex].path != task.member) {
        reason = "its pack changed while it was exported";
        return false;
    }
    modified = open.modified;
    return open.pack->Read(static_cast<std::size_t>(task.memberIndex), bytes, reason);
}

// ---- One piece.

PieceAnswer ExportPiece(const PieceTask& task, const WorkSettings& settings, const std::string& scratch,
                        OpenPack& pack) {
    PieceRecord record;
    record.source = task.source;
    if (task.inPack) record.member = task.member;
    record.format = task.format;
    PieceAnswer answer;
    answer.sequence = task.sequence;
    // Every way out goes through here, which keeps the record's done flag, the answer's and the
    // index line in agreement.
    auto finish = [&](bool done) {
        record.done = done;
        answer.done = done;
        answer.line = IndexLine(record);
        return answer;
    };

    std::vector<uint8_t> bytes;
    struct timespec modified {};
    const bool read = task.inPack ? ReadMember(pack, task, bytes, modified, record.reason)
                                  : ReadWholeFile(task.hostPath, bytes, modified, record.reason);
    if (!read) return finish(false);
    // Worked out before the check for existing outputs, so that a kept piece gets the same details
    // in its line as a rendered one.
    record.size = bytes.size();
    record.sha256 = Sha256Hex(bytes);
    record.sauce = ReadSauceFields(bytes);

    std::string leaf;
    const int folder = OpenOutputFolder(settings.outputFolder, task.outputBase, true, leaf);
    if (folder < 0) {
        record.reason = std::string("its output folder cannot be made (") + std::strerror(errno) + ")";
        return finish(false);
    }
    // Files are made by their last name within the open folder, while the record holds the path
    // from the output root: for the base "a/b" the file is "b.png" and the record says "a/b.png".
    const std::string picture = PictureName(leaf);
    const std::string thumbnail = ThumbnailName(leaf);
    record.picture = PictureName(task.outputBase);
    if (settings.thumbnailSize > 0) record.thumbnail = ThumbnailName(task.outputBase);
    const int dots = pc::DotsPerCell(settings.cellWidth);

    // Outputs newer than the source, made with these settings, are kept.
    int width = 0;
    int height = 0;
    if (settings.mayKeep && NewerThan(folder, picture, modified) &&
        (settings.thumbnailSize == 0 || NewerThan(folder, thumbnail, modified)) &&
        PngSize(folder, picture, width, height) && width % dots == 0 && height % kCellHeight == 0) {
        close(folder);
        // Nothing is rendered on this path, so columns and lines are worked back from the pixels:
        // 640 by 800 with eight dots a cell gives 80 columns and 50 lines.
        record.width = width;
        record.height = height;
        record.columns = width / dots;
        record.lines = height / kCellHeight;
        return finish(true);
    }

    std::vector<uint8_t> cells;
    int stopCode = 0;
    // Done leaves the reason empty, and the test after the switch relies on that to tell success
    // from failure.
    switch (RenderPieceBytes(scratch, bytes, cells, stopCode)) {
    case PieceRender::Done: break;
    case PieceRender::Stopped: record.reason = "rendering stopped with code " + std::to_string(stopCode); break;
    case PieceRender::Unreadable: record.reason = "PX cannot open it"; break;
    case PieceRender::NoLines: record.reason = "rendering left no lines"; break;
    }
    if (!record.reason.empty()) {
        close(folder);
        return finish(false);
    }
    record.columns = 80;
    // Whole lines only, and at least one: 4800 bytes are 30 lines, a picture 480 pixels high.
    record.lines = std::max<int>(1, static_cast<int>(cells.size() / kLineBytes));
    record.width = 80 * dots;
    record.height = record.lines * kCellHeight;
    std::string reason;
    // The picture comes first, and the thumbnail is tried only once it is in place. If the
    // thumbnail then fails, the piece is reported as not done although its picture remains.
    bool written = WriteOutput(
        folder, picture, [&](std::FILE* file) { return WritePicture(file, cells, settings.cellWidth); }, reason);
    if (written && settings.thumbnailSize > 0) {
        // As the desktop's thumbnailer makes it (px --thumbnail), whatever
        // the picture's cell width.
        const ThumbnailPicture small = TextArtThumbnail(cells, settings.thumbnailSize);
        written = WriteOutput(
            folder, thumbnail,
            [&](std::FILE* file) { return host::WritePng(file, small.width, small.height, small.rgb.data()); },
            reason);
        if (!written) reason = "its thumbnail cannot be written (" + reason + ")";
    } else if (!written) {
        reason = "its picture cannot be written (" + reason + ")";
    }
    close(folder);
    if (!written) {
        record.reason = reason;
        return finish(false);
    }
    return finish(true);
}

}  // namespace

std::string PictureName(const std::string& outputBase) { return outputBase + ".png"; }
std::string ThumbnailName(const std::string& outputBase) { return outputBase + ".thumb.png"; }

// The order of the fields is the format: nothing in the message names them, so DecodeTask has to
// read them in the same order.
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
    // Stops at the first field that does not fit and wants no bytes left over. On false the task
    // may be partly filled and must not be used.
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

// The counterpart of EncodeAnswer, with the same rule: a short message or trailing bytes make it
// false.
bool DecodeAnswer(const uint8_t* data, std::size_t size, PieceAnswer& answer) {
    Decoder in(data, size);
    uint64_t done = 0;
    const bool whole = in.Number(answer.sequence) && in.Number(done) && in.Text(answer.line) && in.AtEnd();
    answer.done = done != 0;
    return whole;
}

// Answers tasks from the socket one at a time and does not return: the process ends here through
// _exit. The pack lives outside the loop so that it carries over from task to task.
void RunWorker(int socket, const WorkSettings& settings) {
    // A worker whose first process is gone ends too.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that ends after prctl. If it ended just before, the
    // parent id has changed by now and no signal would come.
    if (getppid() != parent) _exit(0);
    // A long picture is still deflated on several threads, as the single
    // export does: most pieces are one band and take one, and at the end of
    // a run the last long pieces take the cores the other workers left.

    host::HoldStopSignals(true);
    std::string scratch = "/tmp";
    if (const char* temp = std::getenv("TMPDIR"); temp != nullptr && temp[0] != '\0') scratch = temp;
    scratch += "/px-export-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the paths built from it below name the
    // folder actually made.
    if (mkdtemp(scratch.data()) == nullptr) _exit(3);
    SetText(Files.scratch, scratch);
    SetText(Files.scratchInput, scratch + "/INPUT.ART");
    SetText(Files.scratchLines, scratch + "/SCROLL.DAT");
    host::InstallStopSignals(RemoveWorkerFiles, false);
    host::HoldStopSignals(false);

    std::vector<uint8_t> message(kMostMessageBytes);
    OpenPack pack;
    for (;;) {
        const ssize_t got = recv(socket, message.data(), message.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end closed the socket, the normal end of the work; errors leave the
        // loop the same way, and both reach the clean-up below.
        if (got <= 0) break;
        PieceTask task;
        if (!DecodeTask(message.data(), static_cast<std::size_t>(got), task)) break;
        PieceAnswer answer = ExportPiece(task, settings, scratch, pack);
        std::vector<uint8_t> reply = EncodeAnswer(answer);
        // A reply over the limit is replaced by a failure with just the source, member and format,
        // so the sender still gets an answer under this sequence number. Outputs already written
        // stay.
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
        // With MSG_NOSIGNAL a closed other end shows as an error here instead of a SIGPIPE that
        // would end the process before the clean-up.
        if (send(socket, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
    }
    // Held for good, so that the handler cannot start the same removal halfway through this one.
    host::HoldStopSignals(true);
    RemoveWorkerFiles();
    // _exit runs no destructors or exit handlers, so whatever must be removed has to be gone by
    // now.
    _exit(0);
}

}  // namespace px
