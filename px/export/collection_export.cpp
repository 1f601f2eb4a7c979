// The first process of a collection export: reads the command, walks the
// inputs in a fixed order (folders by name, packs in their own order), hands
// the pieces of its shard to the workers it forked, and writes their index
// lines in the walk's order, whatever order they come back in.
#include "px/export/collection_export.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/common/option_table.h"
#include "host/common/stop_signals.h"
#include "px/export/collection_index.h"
#include "px/export/collection_packs.h"
#include "px/export/collection_record.h"
#include "px/export/collection_work.h"
#include "px/export/export.h"

namespace px {

namespace {

namespace fs = std::filesystem;

constexpr int kMostJobs = 256;
// Index lines kept back while an earlier piece is still being exported.
constexpr std::size_t kWindow = 4096;

struct Command {
    LookOptions look;
    int thumbnailSize = 0;
    uint64_t shard = 1;
    uint64_t shards = 1;
    int jobs = 0;
    bool prune = false;
    std::vector<std::string> inputs;
    std::string output;
};

bool ParseNumber(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Applies one option of the table's export and collection rows.
bool ApplyOption(std::string_view name, std::string_view text, Command& command, std::string& error) {
    uint64_t number = 0;
    if (ApplyLookOption(name, text, command.look, error)) return true;
    if (!error.empty()) return false;
    if (name == "--prune") {
        command.prune = true;
    } else if (name == "--thumbnails") {
        if (!ParseNumber(text, number) || number < 1 || number > 4096) {
            error = "--thumbnails takes a size in pixels from 1 to 4096";
            return false;
        }
        command.thumbnailSize = static_cast<int>(number);
    } else if (name == "--jobs") {
        if (!ParseNumber(text, number) || number < 1 || number > kMostJobs) {
            error = "--jobs takes a number from 1 to " + std::to_string(kMostJobs);
            return false;
        }
        command.jobs = static_cast<int>(number);
    } else if (name == "--shard") {
        const std::size_t slash = text.find('/');
        if (slash == std::string_view::npos || !ParseNumber(text.substr(0, slash), command.shard) ||
            !ParseNumber(text.substr(slash + 1), command.shards) || command.shards < 1 || command.shard < 1 ||
            command.shard > command.shards) {
            error = "--shard takes K/N, 1 <= K <= N";
            return false;
        }
    } else {
        error = "option " + std::string(name) + " is not handled";
        return false;
    }
    return true;
}

const host::OptionRow* FindExportOption(std::string_view word) {
    const host::OptionRow* row = host::FindOption(host::OptionScope::Export, word);
    return row != nullptr ? row : host::FindOption(host::OptionScope::Collection, word);
}

bool ParseCommand(int argc, char** argv, Command& command, std::string& error) {
    std::vector<std::string> words;
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnd || word.empty() || word[0] != '-' || word == "-") {
            words.emplace_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        const host::OptionRow* option = FindExportOption(word);
        if (option == nullptr) {
            error = "unknown option " + std::string(word);
            return false;
        }
        std::string_view text;
        if (!option->value.empty()) {
            if (i + 1 >= argc) {
                error = std::string(word) + " needs a value";
                return false;
            }
            text = argv[++i];
        }
        if (!ApplyOption(option->name, text, command, error)) return false;
    }
    if (words.size() < 2) {
        error = "give the inputs and the output folder";
        return false;
    }
    command.output = words.back();
    words.pop_back();
    command.inputs = std::move(words);
    return true;
}

int Cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// ---- The inputs and the walk.

enum class InputKind { Folder, Pack, File };

struct Input {
    std::string hostPath;
    std::string name;      // its last name, the first part of its sources
    std::string safeName;  // the first part of its outputs
    InputKind kind = InputKind::File;
};

// What the walk knows of a piece before it is read: its file's size and
// times, or for a member its size in the pack's directory and the pack's
// size and times.
struct SourceFacts {
    uint64_t size = 0;
    std::string modified, changed;
    std::optional<uint64_t> packSize;
};

// The pieces of the walk, and the pieces that failed before any worker saw
// them (a pack that cannot be opened, a member left out of one); and the
// folders and packs whose pieces the walk could not see whole, whichever
// shard they are of.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    virtual void Piece(PieceTask task, const SourceFacts& facts) = 0;
    virtual void Failed(const PieceRecord& record) = 0;
    virtual void Unwalked(const std::string&) {}
};

// A name not yet taken among `taken`, from `name` and a "~N" when needed.
std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string unique = name;
    for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "~" + std::to_string(n);
    return unique;
}

std::string Because(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

class Walker {
public:
    Walker(const Command& command, WalkSink& sink) : command_(command), sink_(sink) {}

    void Walk(const Input& input) {
        switch (input.kind) {
        case InputKind::Folder: Folder(input.hostPath, input.name, input.safeName); break;
        case InputKind::Pack: Pack(input.hostPath, input.name, input.safeName); break;
        case InputKind::File: {
            std::string format = FormatOfName(input.name);
            struct stat info {};
            if (stat(input.hostPath.c_str(), &info) != 0) {
                FileFailed(input.name, format.empty() ? "ansi" : format, Because("it cannot be read", errno));
                break;
            }
            File(input.hostPath, input.name, input.safeName, format.empty() ? "ansi" : format, info);
            break;
        }
        }
    }

private:
    bool Mine(const std::string& source, const std::string& member) const {
        return PieceHash(source, member) % command_.shards == command_.shard - 1;
    }

    void File(const std::string& hostPath, const std::string& source, const std::string& outputBase,
              const std::string& format, const struct stat& info) {
        if (!Mine(source, "")) return;
        PieceTask task;
        task.hostPath = hostPath;
        task.source = source;
        task.outputBase = outputBase;
        task.format = format;
        SourceFacts facts;
        facts.size = static_cast<uint64_t>(info.st_size);
        facts.modified = TimeStamp(info.st_mtim);
        facts.changed = TimeStamp(info.st_ctim);
        sink_.Piece(std::move(task), facts);
    }

    void FileFailed(const std::string& source, const std::string& format, const std::string& reason) {
        if (!Mine(source, "")) return;
        PieceRecord record;
        record.source = source;
        record.format = format;
        record.reason = reason;
        sink_.Failed(record);
    }

    void ContainerFailed(const std::string& source, const std::string& reason) {
        sink_.Unwalked(source);
        if (!Mine(source, "")) return;
        PieceRecord record;
        record.source = source;
        record.reason = reason;
        sink_.Failed(record);
    }

    void Folder(const std::string& hostPath, const std::string& source, const std::string& outputBase) {
        // A folder inside itself (by a link) is walked once.
        struct stat self {};
        if (stat(hostPath.c_str(), &self) == 0) {
            const std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
            if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) return;
            ancestors_.push_back(id);
        } else {
            ancestors_.push_back({0, 0});
        }
        FolderEntries(hostPath, source, outputBase);
        ancestors_.pop_back();
    }

    void FolderEntries(const std::string& hostPath, const std::string& source, const std::string& outputBase) {
        struct Entry {
            std::string name;
            unsigned char type;
        };
        std::vector<Entry> entries;
        DIR* listing = opendir(hostPath.c_str());
        if (listing == nullptr) {
            ContainerFailed(source, Because("the folder cannot be read", errno));
            return;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(listing);
            if (entry == nullptr) {
                // What was listed before the failure is walked all the same.
                if (errno != 0) ContainerFailed(source, Because("the folder cannot be read to its end", errno));
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            entries.push_back({std::string(name), entry->d_type});
        }
        closedir(listing);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        std::set<std::string> taken;
        for (const Entry& entry : entries) {
            const std::string path = hostPath + "/" + entry.name;
            const std::string childSource = source + "/" + entry.name;
            const std::string format = FormatOfName(entry.name);
            struct stat info {};
            if (entry.type == DT_DIR) {
                info.st_mode = S_IFDIR;
            } else if (stat(path.c_str(), &info) != 0) {
                // A link that leads nowhere, a file gone since the listing.
                if (!format.empty()) FileFailed(childSource, format, Because("it cannot be read", errno));
                continue;
            }
            // A pack is known by its bytes, whatever its name says, as the
            // viewer knows it.
            if (S_ISDIR(info.st_mode)) {
                Folder(path, childSource, outputBase + "/" + UniqueName(SafeComponent(entry.name), taken));
            } else if (S_ISREG(info.st_mode) && IsCollectionPack(path)) {
                Pack(path, childSource, outputBase + "/" + UniqueName(SafeComponent(entry.name), taken));
            } else if (!format.empty()) {
                const std::string base = outputBase + "/" + UniqueName(SafeComponent(entry.name), taken);
                if (S_ISREG(info.st_mode)) File(path, childSource, base, format, info);
                else FileFailed(childSource, format, "it is not a regular file");
            }
        }
    }

    void Pack(const std::string& hostPath, const std::string& source, const std::string& outputBase) {
        struct stat info {};
        const bool stated = stat(hostPath.c_str(), &info) == 0;
        std::string error;
        std::unique_ptr<CollectionPack> pack = CollectionPack::Open(hostPath, error);
        if (!pack) {
            ContainerFailed(source, "the pack cannot be read (" + error + ")");
            return;
        }
        // A pack cut short or with a damaged directory is listed once, as
        // the pack, with what its reader says first.
        if (!pack->ArchiveNotes().empty()) {
            ContainerFailed(source, "the pack is damaged (" + pack->ArchiveNotes().front().reason + ")");
        }
        for (const CollectionLeftOut& left : pack->LeftOut()) {
            const std::string format = FormatOfName(left.name);
            if (format.empty() || !Mine(source, left.name)) continue;
            PieceRecord record;
            record.source = source;
            record.member = left.name;
            if (left.stored != left.name) record.memberStored = left.stored;
            record.format = format;
            record.reason = left.reason;
            sink_.Failed(record);
        }
        std::set<std::string> taken;
        const auto& members = pack->Members();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const std::string& member = members[i].path;
            const std::size_t slash = member.rfind('/');
            const std::string format = FormatOfName(slash == std::string::npos ? member : member.substr(slash + 1));
            if (format.empty() || !Mine(source, member)) continue;
            std::string safe;
            std::size_t start = 0;
            for (;;) {
                const std::size_t end = member.find('/', start);
                if (!safe.empty()) safe += '/';
                safe += SafeComponent(member.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
            PieceTask task;
            task.hostPath = hostPath;
            task.inPack = true;
            task.memberIndex = i;
            task.member = member;
            if (members[i].stored != member) task.memberStored = members[i].stored;
            task.source = source;
            task.outputBase = outputBase + "/" + UniqueName(safe, taken);
            task.format = format;
            SourceFacts facts;
            facts.size = members[i].size;
            if (stated) {
                facts.modified = TimeStamp(info.st_mtim);
                facts.changed = TimeStamp(info.st_ctim);
                facts.packSize = static_cast<uint64_t>(info.st_size);
            }
            sink_.Piece(std::move(task), facts);
        }
    }

    const Command& command_;
    WalkSink& sink_;
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
};

class Counter final : public WalkSink {
public:
    void Piece(PieceTask, const SourceFacts&) override { ++count; }
    void Failed(const PieceRecord&) override { ++count; }
    uint64_t count = 0;
};

// ---- Signals: the first process stops its workers and removes the index
// it was writing.

struct ParentFiles {
    pid_t workers[kMostJobs] = {};
    int outputFolder = -1;
    char partialIndex[NAME_MAX + 1] = {};
    char scratchRoot[PATH_MAX] = {};
};
ParentFiles Parent;

// Each worker removes its own scratch folder and partial output when it is
// told to stop; the run's scratch folder goes once they are gone.
void StopWorkers() {
    for (const pid_t pid : Parent.workers) {
        if (pid > 0) kill(pid, SIGTERM);
    }
    for (const pid_t pid : Parent.workers) {
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    if (Parent.outputFolder >= 0 && Parent.partialIndex[0] != '\0') unlinkat(Parent.outputFolder, Parent.partialIndex, 0);
    if (Parent.scratchRoot[0] != '\0') rmdir(Parent.scratchRoot);
}

// ---- The progress line on a terminal.

class Progress {
public:
    explicit Progress(bool shown) : shown_(shown), start_(Clock::now()) {}
    void SetTotal(uint64_t total) { total_ = total; }
    void Update(uint64_t done, bool force = false) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        char text[160];
        const uint64_t left = total_ > done ? total_ - done : 0;
        const long eta = rate > 0 ? static_cast<long>(left / rate + 0.5) : 0;
        constexpr int kBar = 24;
        const int filled = total_ > 0 ? static_cast<int>(kBar * done / total_) : 0;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kBar, '.');
        std::snprintf(text, sizeof text, "\r\033[K[%s] %llu/%llu pieces  %.0f/s  %ld:%02ld left", bar.c_str(),
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), rate,
                      eta / 60, eta % 60);
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    void Clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    Clock::time_point start_;
    Clock::time_point last_{};
    uint64_t total_ = 0;
};

// ---- The workers and the index.

struct Worker {
    pid_t pid = -1;
    int socket = -1;
    bool busy = false;
    PieceTask task;
    // The drawing key its piece is drawn under, or waits on.
    std::string drawing;
    bool waiting = false;
};

// The outputs a line names.
struct OutputsOf {
    std::string picture, thumbnail;
    std::optional<FileStamp> pictureFile, thumbnailFile;
};

struct Slot {
    bool complete = false;
    PieceRecord record;
    // The outputs of the piece's last drawing, still there: a line that
    // fails names them.
    std::optional<OutputsOf> earlier;
};

// What the run counted as its lines were written.
struct Tally {
    uint64_t done = 0;
    uint64_t failed = 0;
    uint64_t cut = 0;
    uint64_t gone = 0;
};

class Export final : public WalkSink {
public:
    // The workers are started as the pieces come, up to `jobs`.
    Export(const WorkSettings& settings, int jobs, std::FILE* index, Progress& progress, PastPieces& past, bool prune)
        : settings_(settings),
          jobs_(static_cast<std::size_t>(jobs)),
          index_(index),
          progress_(progress),
          past_(past),
          prune_(prune) {}

    void Piece(PieceTask task, const SourceFacts& facts) override {
        while (!Room()) Service();
        task.sequence = next_++;
        window_.emplace_back();
        if (prune_) {
            outputs_.insert(PictureName(task.outputBase));
            outputs_.insert(ThumbnailName(task.outputBase));
        }
        std::optional<PastPieces::Past> past =
            Earlier(PieceIdentity(task.source, task.inPack ? std::optional(task.member) : std::nullopt));
        if (past && MayStand(past->record, task)) {
            past->record.done = true;
            past->record.gone = false;
            // Unchanged by size and times: kept, its bytes not read again.
            if (SameSource(past->record, facts)) {
                Complete(task.sequence, std::move(past->record));
                return;
            }
            // Its size is the same but a time is not: kept when its bytes are.
            if (past->record.size == facts.size) task.pastLine = IndexLine(past->record);
        }
        std::size_t idle = IdleWorker();
        if (idle == workers_.size() && workers_.size() < jobs_) {
            workers_.emplace_back();
            Start(idle);
        }
        while ((idle = IdleWorker()) == workers_.size()) Service();
        std::vector<uint8_t> message = EncodeTask(task);
        if (message.size() > kMostMessageBytes) {
            Complete(task.sequence, FailedRecord(task, "its names are too long to hand to a worker"));
            return;
        }
        Worker& worker = workers_[idle];
        worker.busy = true;
        worker.task = std::move(task);
        // A worker that ended while it had nothing to do is replaced, and
        // the piece goes to the new one.
        for (int attempt = 0; send(worker.socket, message.data(), message.size(), MSG_NOSIGNAL) < 0; ++attempt) {
            if (attempt == 1) {
                Lost(idle, "it could not be handed to a worker", true);
                return;
            }
            Replace(idle);
        }
    }

    void Failed(const PieceRecord& record) override {
        while (!Room()) Service();
        window_.emplace_back();
        Earlier(PieceIdentity(record.source, record.member));
        Complete(next_++, record);
    }

    void Unwalked(const std::string& source) override { unwalked_.push_back(source); }

    // Waits for every piece, then ends the workers.
    void Finish() {
        while (!window_.empty()) Service();
        for (std::size_t w = 0; w < workers_.size(); ++w) End(w, false);
        for (pid_t& pid : Parent.workers) pid = 0;
    }

    // The lines of the last index (and journal) whose pieces the walk did
    // not find, after this run's: as they were, beneath a folder or pack
    // the walk could not read; else gone, or with --prune their outputs
    // removed, as are those of pieces whose outputs have other names now.
    // The first removal that failed is told in error.
    void Leftovers(std::string& error) {
        past_.Left([&](PastPieces::Past& past) {
            PieceRecord& record = past.record;
            if (!past.outputsThere) return;
            if (std::any_of(unwalked_.begin(), unwalked_.end(), [&](const std::string& folder) {
                    return record.source == folder || record.source.starts_with(folder + "/");
                })) {
                Write(record);
            } else if (!prune_) {
                if (record.done) {
                    record.done = false;
                    record.gone = true;
                    record.sameAs.clear();
                }
                Write(record);
                ++tally_.gone;
            } else if (!outputs_.contains(record.picture) && !outputs_.contains(record.thumbnail)) {
                past_.RemoveOutputs(record, error);
            }
        });
        for (const OutputsOf& earlier : renamed_) {
            PieceRecord record;
            record.picture = outputs_.contains(earlier.picture) ? std::string() : earlier.picture;
            record.thumbnail = outputs_.contains(earlier.thumbnail) ? std::string() : earlier.thumbnail;
            past_.RemoveOutputs(record, error);
        }
    }

    const Tally& Counted() const { return tally_; }
    // The first failure to write the index, as errno had it; 0 for none.
    int IndexError() const { return indexError_; }

private:
    bool Room() const { return window_.size() < kWindow; }

    // The piece's last line, when its outputs are still there: they stay
    // named if the piece fails now.
    std::optional<PastPieces::Past> Earlier(const std::string& identity) {
        std::optional<PastPieces::Past> past = past_.Take(identity);
        if (!past || !past->outputsThere) return std::nullopt;
        const PieceRecord& record = past->record;
        window_.back().earlier = OutputsOf{record.picture, record.thumbnail, record.pictureFile, record.thumbnailFile};
        if (prune_) renamed_.push_back(*window_.back().earlier);
        return past;
    }

    // Whether an earlier drawing may stand for the piece: with these
    // settings, by this name (its format is the bytes', which its hash
    // answers for).
    bool MayStand(const PieceRecord& record, const PieceTask& task) const {
        const std::string thumbnail = settings_.thumbnailSize > 0 ? ThumbnailName(task.outputBase) : std::string();
        return (record.done || record.gone) && record.settings == settings_.settings &&
               record.picture == PictureName(task.outputBase) && record.thumbnail == thumbnail;
    }

    static bool SameSource(const PieceRecord& record, const SourceFacts& facts) {
        return !facts.modified.empty() && record.size == facts.size && record.modified == facts.modified &&
               record.changed == facts.changed && record.packSize == facts.packSize;
    }

    static PieceRecord FailedRecord(const PieceTask& task, const std::string& reason) {
        PieceRecord record = RecordOf(task);
        record.reason = reason;
        return record;
    }

    // What a worker needs of a piece to link its own outputs to it.
    static std::string OutputsLine(const PieceRecord& record) {
        PieceRecord outputs;
        outputs.source = "-";
        outputs.done = true;
        outputs.settings = record.settings;
        TakeDrawingFacts(outputs, record);
        outputs.picture = record.picture;
        outputs.thumbnail = record.thumbnail;
        outputs.pictureFile = record.pictureFile;
        outputs.thumbnailFile = record.thumbnailFile;
        return IndexLine(outputs);
    }

    static std::string KeyOf(const PieceRecord& record) {
        if (record.sha256.empty()) return {};
        return DrawingKey(record.sha256, PieceEnding(record.member ? *record.member : record.source));
    }

    std::size_t IdleWorker() const {
        for (std::size_t w = 0; w < workers_.size(); ++w) {
            if (!workers_[w].busy) return w;
        }
        return workers_.size();
    }

    void Start(std::size_t w) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            std::perror("px: socketpair");
            std::exit(1);
        }
        std::fflush(nullptr);
        host::HoldStopSignals(true);
        const pid_t pid = fork();
        if (pid == 0) {
            for (const Worker& other : workers_) {
                if (other.socket >= 0) close(other.socket);
            }
            close(pair[0]);
            host::RestoreStopSignals();
            RunWorker(pair[1], settings_);
        }
        close(pair[1]);
        if (pid < 0) {
            std::perror("px: fork");
            std::exit(1);
        }
        workers_[w].pid = pid;
        workers_[w].socket = pair[0];
        workers_[w].busy = false;
        Parent.workers[w] = pid;
        host::HoldStopSignals(false);
    }

    // Ends worker w (when `stop`) and waits for it; its status.
    int End(std::size_t w, bool stop) {
        Worker& worker = workers_[w];
        close(worker.socket);
        worker.socket = -1;
        int status = 0;
        if (stop) kill(worker.pid, SIGKILL);
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::error_code ignored;
        fs::remove_all(WorkerScratch(settings_, worker.pid), ignored);
        return status;
    }

    void Replace(std::size_t w) {
        End(w, true);
        const PieceTask task = std::move(workers_[w].task);
        Start(w);
        workers_[w].busy = true;
        workers_[w].task = task;
    }

    // The worker ended while it had a piece: the piece failed, and a new
    // worker takes its place.
    void Lost(std::size_t w, const std::string& why, bool stop) {
        const int status = End(w, stop);
        std::string reason = why;
        if (reason.empty()) {
            reason = WIFSIGNALED(status) ? "its export ended with signal " + std::to_string(WTERMSIG(status))
                                         : "its export ended with status " + std::to_string(WEXITSTATUS(status));
        }
        Finished(w, FailedRecord(workers_[w].task, reason));
        Start(w);
    }

    // ---- One drawing of the same bytes.

    void Answer(std::size_t w, const std::string& line) {
        Drawing drawing;
        drawing.sequence = workers_[w].task.sequence;
        drawing.line = line;
        const std::vector<uint8_t> message = EncodeDrawing(drawing);
        // A worker that cannot be told is found gone when it is next polled.
        send(workers_[w].socket, message.data(), message.size(), MSG_NOSIGNAL);
    }

    // A worker read its piece: the outputs of the same bytes when they are
    // made; a wait while another worker makes them; or it draws them.
    void Hashed(std::size_t w, const std::string& key) {
        Worker& worker = workers_[w];
        if (const auto made = made_.find(key); made != made_.end()) {
            Answer(w, made->second.line);
            return;
        }
        worker.drawing = key;
        auto [pending, first] = drawing_.try_emplace(key);
        if (first) {
            Answer(w, "");
            return;
        }
        pending->second.push_back(w);
        worker.waiting = true;
    }

    // The worker's piece is done or failed: the pieces waiting on it are
    // told.
    void Finished(std::size_t w, PieceRecord record) {
        Worker& worker = workers_[w];
        worker.busy = false;
        const std::string key = std::move(worker.drawing);
        worker.drawing.clear();
        const bool waiting = worker.waiting;
        worker.waiting = false;
        Complete(worker.task.sequence, std::move(record));
        const auto pending = drawing_.find(key);
        if (key.empty() || pending == drawing_.end()) return;
        std::vector<std::size_t>& waiters = pending->second;
        if (waiting) {
            waiters.erase(std::remove(waiters.begin(), waiters.end(), w), waiters.end());
            return;
        }
        if (const auto made = made_.find(key); made != made_.end()) {
            for (const std::size_t other : waiters) {
                workers_[other].waiting = false;
                Answer(other, made->second.line);
            }
            drawing_.erase(pending);
            return;
        }
        // It failed: the next one draws them.
        if (waiters.empty()) {
            drawing_.erase(pending);
            return;
        }
        const std::size_t next = waiters.front();
        waiters.erase(waiters.begin());
        workers_[next].waiting = false;
        Answer(next, "");
    }

    // A piece's line is known.
    void Complete(uint64_t sequence, PieceRecord record) {
        const uint64_t first = next_ - window_.size();
        if (sequence < first || sequence >= next_) return;
        Slot& slot = window_[static_cast<std::size_t>(sequence - first)];
        if (slot.complete) return;
        if (!record.done && slot.earlier) {
            record.picture = slot.earlier->picture;
            record.thumbnail = slot.earlier->thumbnail;
            record.pictureFile = slot.earlier->pictureFile;
            record.thumbnailFile = slot.earlier->thumbnailFile;
            if (prune_) outputs_.insert({record.picture, record.thumbnail});
        }
        // The first done piece of its bytes is the one the workers link to.
        if (const std::string key = KeyOf(record); record.done && !key.empty() && !made_.contains(key))
            made_.emplace(key, Made{record.picture, OutputsLine(record)});
        slot.complete = true;
        slot.record = std::move(record);
        Flush();
    }

    // The lines go out in the order of the walk. The first done piece of its
    // bytes in that order is the one the others name as theirs (they share
    // one drawing, whichever worker made it), so that the index is the same
    // whatever the workers' timing.
    void Flush() {
        while (!window_.empty() && window_.front().complete) {
            PieceRecord& record = window_.front().record;
            record.sameAs.clear();
            if (const std::string key = KeyOf(record); record.done && !key.empty()) {
                if (const auto first = firstOfBytes_.find(key); first == firstOfBytes_.end()) {
                    firstOfBytes_.emplace(key, record.picture);
                } else if (first->second != record.picture) {
                    record.sameAs = first->second;
                }
            }
            if (record.done) ++tally_.done;
            else ++tally_.failed;
            if (record.done && record.cutAfterLine > 0) ++tally_.cut;
            Write(record);
            window_.pop_front();
        }
        progress_.Update(tally_.done + tally_.failed);
    }

    void Write(const PieceRecord& record) {
        const std::string line = IndexLine(record) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), index_) != line.size() && indexError_ == 0)
            indexError_ = errno != 0 ? errno : EIO;
    }

    void Service() {
        std::vector<pollfd> watched;
        std::vector<std::size_t> which;
        for (std::size_t w = 0; w < workers_.size(); ++w) {
            if (!workers_[w].busy) continue;
            watched.push_back({workers_[w].socket, POLLIN, 0});
            which.push_back(w);
        }
        if (watched.empty()) return;
        const int ready = poll(watched.data(), watched.size(), 200);
        if (ready <= 0) {
            progress_.Update(tally_.done + tally_.failed);
            return;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            const std::size_t w = which[i];
            const ssize_t got = recv(workers_[w].socket, message_.data(), message_.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            PieceAnswer answer;
            if (got <= 0) {
                Lost(w, "", false);
                continue;
            }
            if (!DecodeAnswer(message_.data(), static_cast<std::size_t>(got), answer) ||
                answer.sequence != workers_[w].task.sequence ||
                (answer.kind == PieceAnswer::Kind::Hashed && !workers_[w].drawing.empty())) {
                Lost(w, "its worker answered out of turn", true);
                continue;
            }
            if (answer.kind == PieceAnswer::Kind::Hashed) {
                Hashed(w, answer.line);
                continue;
            }
            PieceRecord record;
            if (!ReadIndexLine(answer.line, record)) {
                Lost(w, "its worker answered out of turn", true);
                continue;
            }
            Finished(w, std::move(record));
        }
    }

    const WorkSettings& settings_;
    std::size_t jobs_;
    std::FILE* index_;
    Progress& progress_;
    PastPieces& past_;
    bool prune_;
    std::vector<Worker> workers_;
    std::deque<Slot> window_;
    uint64_t next_ = 0;
    Tally tally_;
    int indexError_ = 0;
    // By drawing key: the outputs of the first piece done (its picture, and
    // a line with them for a worker); the workers waiting for the one that
    // is drawing them.
    struct Made {
        std::string picture;
        std::string line;
    };
    std::unordered_map<std::string, Made> made_;
    // The picture of the first done piece of each key, in the walk's order.
    std::unordered_map<std::string, std::string> firstOfBytes_;
    std::unordered_map<std::string, std::vector<std::size_t>> drawing_;
    // The folders and packs the walk could not read whole; for --prune,
    // this run's outputs, and those of the last drawings of its pieces.
    std::vector<std::string> unwalked_;
    std::unordered_set<std::string> outputs_;
    std::vector<OutputsOf> renamed_;
    std::vector<uint8_t> message_ = std::vector<uint8_t>(kMostMessageBytes);
};

int Usage(const std::string& message) {
    using host::OptionScope;
    std::cerr << "px: " << message << "\n"
              << "usage: px --export " << host::OptionSynopsis({OptionScope::Export})
              << " IN OUT  (OUT ending in .png or .bin)\n"
              << "       px --export " << host::OptionSynopsis({OptionScope::Export, OptionScope::Collection})
              << " INPUT... OUTDIR\n";
    return 2;
}

// A run that cannot go on: what it could not do, with the system's reason.
int Fail(const std::string& message) {
    std::cerr << "px: " << message << "\n";
    return 1;
}

// Opens the journal to add to and locks it: "busy" when another run holds
// it. A journal locked just as the run before removed it is not the one
// there now, and is opened again.
bool OpenJournal(int outputFolder, const std::string& name, int& journal, std::string& error) {
    for (;;) {
        journal = openat(outputFolder, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (journal < 0) {
            error = Because("the journal cannot be written", errno);
            return false;
        }
        if (flock(journal, LOCK_EX | LOCK_NB) != 0) {
            error = errno == EWOULDBLOCK ? "busy" : Because("the journal cannot be locked", errno);
            close(journal);
            return false;
        }
        struct stat locked {};
        struct stat there {};
        if (fstat(journal, &locked) == 0 && fstatat(outputFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == there.st_dev && locked.st_ino == there.st_ino) {
            return true;
        }
        close(journal);
    }
}

// The settings the pictures are drawn with, as the index lines give them.
ExportSettings SettingsOf(const Command& command) {
    ExportSettings settings;
    settings.version = PEMBRIX_VERSION;
    const LookChoices& look = command.look.choices;
    settings.nineDot = look.nineDots;
    settings.followSauce = look.followSauce;
    settings.blink = look.blink;
    settings.columns = look.columns;
    settings.ice = look.ice ? (*look.ice ? "on" : "off") : "";
    settings.font = look.font;
    settings.aspect = look.legacyAspect;
    settings.thumbnails = command.thumbnailSize;
    return settings;
}

// Writes the index whole: its lines on the disk, the outputs' names in
// their folders too, before it takes the last one's place. 0, or errno.
int PutIndexInPlace(std::FILE* index, int outputFolder, const std::string& partial, const std::string& name) {
    int error = 0;
    if (std::fflush(index) != 0 || fsync(fileno(index)) != 0) error = errno;
    if (std::fclose(index) != 0 && error == 0) error = errno;
    if (error == 0 && syncfs(outputFolder) != 0) error = errno;
    if (error == 0 && renameat(outputFolder, partial.c_str(), outputFolder, name.c_str()) != 0) error = errno;
    if (error == 0 && fsync(outputFolder) != 0) error = errno;
    return error;
}

}  // namespace

bool IsCollectionExport(int argc, char** argv) {
    std::vector<std::string_view> words;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (host::FindOption(host::OptionScope::Collection, word) != nullptr) return true;
        const host::OptionRow* option = host::FindOption(host::OptionScope::Export, word);
        if (option == nullptr) words.push_back(word);
        else if (!option->value.empty()) ++i;
    }
    if (words.size() != 2) return words.size() > 2;
    const std::string_view in = words[0];
    const std::string_view out = words[1];
    std::string ending(out.substr(out.size() >= 4 ? out.size() - 4 : 0));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".png" || ending == ".bin") return false;
    std::error_code error;
    if (out.ends_with('/') || fs::is_directory(out, error) || fs::is_directory(in, error)) return true;
    // A name with an ending is a picture of a kind px does not write: the
    // single export says so.
    const std::size_t slash = out.rfind('/');
    return out.substr(slash == std::string_view::npos ? 0 : slash + 1).find('.') == std::string_view::npos;
}

int RunCollectionExport(int argc, char** argv) {
    Command command;
    std::string error;
    if (!ParseCommand(argc, argv, command, error)) return Usage(error);

    std::vector<Input> inputs;
    std::set<std::string> names;
    const std::string indexName = command.shards == 1 ? std::string("index.jsonl")
                                                      : "index-" + std::to_string(command.shard) + "-of-" +
                                                            std::to_string(command.shards) + ".jsonl";
    const std::string indexPath = (fs::path(command.output) / indexName).string();
    for (const std::string& path : command.inputs) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return Usage(path + ": " + std::strerror(errno));
        Input input;
        input.hostPath = path;
        while (input.hostPath.size() > 1 && input.hostPath.back() == '/') input.hostPath.pop_back();
        input.name = fs::path(input.hostPath).filename().string();
        if (input.name.empty() || input.name == "." || input.name == "..") {
            input.name = fs::weakly_canonical(fs::absolute(input.hostPath)).filename().string();
        }
        if (input.name.empty()) input.name = "root";
        input.safeName = SafeComponent(input.name);
        if (S_ISDIR(info.st_mode)) input.kind = InputKind::Folder;
        else if (!S_ISREG(info.st_mode)) return Usage(path + ": not a folder or a file");
        else if (IsCollectionPack(path)) input.kind = InputKind::Pack;
        else input.kind = InputKind::File;
        const std::string outputName = input.kind == InputKind::File ? PictureName(input.safeName) : input.safeName;
        if (input.safeName == indexName || !names.insert(outputName).second) {
            return Usage(path + ": another input has the same name (" + input.name + ")");
        }
        inputs.push_back(std::move(input));
    }

    std::error_code made;
    fs::create_directories(command.output, made);
    if (made && !fs::is_directory(command.output)) {
        return Fail(command.output + ": the output folder cannot be made (" + made.message() + ")");
    }
    const int outputFolder = open(command.output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (outputFolder < 0) return Fail(Because(command.output + ": the output folder cannot be opened", errno));

    // The journal of this index: one run at a time writes it, and every run
    // adds to it until one ends whole.
    const std::string journalName = "." + indexName + ".journal";
    int journal = -1;
    if (!OpenJournal(outputFolder, journalName, journal, error)) {
        close(outputFolder);
        return Fail(error == "busy" ? indexPath + " is being written by another px --export"
                                    : command.output + ": " + error);
    }
    PastPieces past;
    if (!past.Load(outputFolder, indexName, journalName, error)) return Fail(command.output + ": " + error);
    // What the versions before kept of their settings: the lines hold them now.
    unlinkat(outputFolder, ("." + indexName + ".settings").c_str(), 0);

    WorkSettings settings;
    settings.look = command.look.choices;
    settings.thumbnailSize = command.thumbnailSize;
    settings.settings = SettingsOf(command);
    settings.outputFolder = outputFolder;
    settings.journal = journal;

    Progress progress(isatty(STDERR_FILENO) != 0);
    if (isatty(STDERR_FILENO) != 0) {
        Counter counter;
        Walker counting(command, counter);
        for (const Input& input : inputs) counting.Walk(input);
        progress.SetTotal(counter.count);
    }

    const std::string partialIndex = "." + indexName + ".partial";
    Parent.outputFolder = outputFolder;
    std::snprintf(Parent.partialIndex, sizeof Parent.partialIndex, "%s", partialIndex.c_str());
    host::InstallStopSignals(StopWorkers, false);
    unlinkat(outputFolder, partialIndex.c_str(), 0);
    const int indexDescriptor =
        openat(outputFolder, partialIndex.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    std::FILE* index = indexDescriptor >= 0 ? fdopen(indexDescriptor, "w") : nullptr;
    if (index == nullptr) {
        const int why = errno;
        host::RestoreStopSignals();
        return Fail(Because(indexPath + " cannot be written", why));
    }

    // The workers' scratch folders, in $TMPDIR, or in /tmp when that names
    // no folder to make one in.
    std::string scratchRoot;
    bool scratchMade = false;
    host::HoldStopSignals(true);
    if (const char* temp = std::getenv("TMPDIR"); temp != nullptr && temp[0] != '\0') {
        scratchRoot = std::string(temp) + "/px-export-XXXXXX";
        scratchMade = mkdtemp(scratchRoot.data()) != nullptr;
    }
    if (!scratchMade) {
        scratchRoot = "/tmp/px-export-XXXXXX";
        scratchMade = mkdtemp(scratchRoot.data()) != nullptr;
    }
    if (!scratchMade) {
        const int why = errno;
        host::HoldStopSignals(false);
        std::fclose(index);
        unlinkat(outputFolder, partialIndex.c_str(), 0);
        host::RestoreStopSignals();
        return Fail(Because("cannot create a temporary folder", why));
    }
    std::snprintf(Parent.scratchRoot, sizeof Parent.scratchRoot, "%s", scratchRoot.c_str());
    host::HoldStopSignals(false);
    settings.scratchRoot = scratchRoot;

    const int jobs = command.jobs > 0 ? command.jobs : std::min(Cores(), kMostJobs);
    Export run(settings, jobs, index, progress, past, command.prune);
    Walker walker(command, run);
    for (const Input& input : inputs) walker.Walk(input);
    run.Finish();
    const Tally& tally = run.Counted();
    progress.Update(tally.done + tally.failed, true);
    progress.Clear();

    // Before the index that no longer lists them takes the old one's place.
    std::string pruneError;
    run.Leftovers(pruneError);

    int indexError = run.IndexError();
    if (indexError == 0) indexError = PutIndexInPlace(index, outputFolder, partialIndex, indexName);
    else std::fclose(index);
    host::HoldStopSignals(true);
    Parent.partialIndex[0] = '\0';
    rmdir(Parent.scratchRoot);
    Parent.scratchRoot[0] = '\0';
    host::RestoreStopSignals();
    host::HoldStopSignals(false);
    if (indexError != 0) {
        // The last whole index stays, and the journal with what this run did.
        unlinkat(outputFolder, partialIndex.c_str(), 0);
        close(outputFolder);
        return Fail(Because(indexPath + " cannot be written", indexError));
    }
    // The index holds every line the journal did.
    unlinkat(outputFolder, journalName.c_str(), 0);
    close(journal);
    close(outputFolder);
    int status = 0;
    if (!pruneError.empty()) {
        std::cerr << "px: --prune: " << pruneError << "\n";
        status = 1;
    }
    if (tally.gone > 0) {
        const bool one = tally.gone == 1;
        std::cerr << "px: " << tally.gone << (one ? " piece of the last index is" : " pieces of the last index are")
                  << " no longer there (\"gone\" in " << indexPath << "); --prune removes "
                  << (one ? "its" : "their") << " outputs\n";
    }
    if (tally.cut > 0) {
        std::cerr << "px: " << tally.cut << " of " << tally.done + tally.failed
                  << (tally.cut == 1 ? " pieces was" : " pieces were")
                  << " drawn only in part; the index says where each stops (" << indexPath << ")\n";
    }
    if (tally.failed > 0) {
        std::cerr << "px: " << tally.failed << " of " << tally.done + tally.failed
                  << " pieces failed; the index lists why (" << indexPath << ")\n";
        status = 1;
    }
    return status;
}

}  // namespace px
