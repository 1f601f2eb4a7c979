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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/option_table.h"
#include "host/common/stop_signals.h"
#include "px/export/collection_packs.h"
#include "px/export/collection_record.h"
#include "px/export/collection_work.h"

namespace px {

namespace {

namespace fs = std::filesystem;

constexpr int kMostJobs = 256;
// Index lines kept back while an earlier piece is still being exported.
constexpr std::size_t kWindow = 4096;

struct Command {
    pc::CellWidth cellWidth = pc::CellWidth::EightDots;
    bool followSauce = false;
    bool blink = false;
    int thumbnailSize = 0;
    uint64_t shard = 1;
    uint64_t shards = 1;
    int jobs = 0;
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
    if (name == "--nine-dot") {
        command.cellWidth = pc::CellWidth::NineDots;
    } else if (name == "--sauce") {
        command.followSauce = true;
    } else if (name == "--blink") {
        command.blink = true;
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

// The pieces of the walk, and the pieces that failed before any worker saw
// them (a pack that cannot be opened, a member left out of one).
class WalkSink {
public:
    virtual ~WalkSink() = default;
    virtual void Piece(PieceTask task) = 0;
    virtual void Failed(const PieceRecord& record) = 0;
};

// A name not yet taken among `taken`, from `name` and a "~N" when needed.
std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string unique = name;
    for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "~" + std::to_string(n);
    return unique;
}

class Walker {
public:
    Walker(const Command& command, WalkSink& sink) : command_(command), sink_(sink) {}

    void Walk(const Input& input) {
        switch (input.kind) {
        case InputKind::Folder: Folder(input.hostPath, input.name, input.safeName); break;
        case InputKind::Pack: Pack(input.hostPath, input.name, input.safeName); break;
        case InputKind::File: {
            std::string format = FormatOfName(input.name);
            File(input.hostPath, input.name, input.safeName, format.empty() ? "ansi" : format);
            break;
        }
        }
    }

private:
    bool Mine(const std::string& source, const std::string& member) const {
        return PieceHash(source, member) % command_.shards == command_.shard - 1;
    }

    void File(const std::string& hostPath, const std::string& source, const std::string& outputBase,
              const std::string& format) {
        if (!Mine(source, "")) return;
        PieceTask task;
        task.hostPath = hostPath;
        task.source = source;
        task.outputBase = outputBase;
        task.format = format;
        sink_.Piece(std::move(task));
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
        if (DIR* listing = opendir(hostPath.c_str())) {
            while (const dirent* entry = readdir(listing)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") continue;
                entries.push_back({std::string(name), entry->d_type});
            }
            closedir(listing);
        } else {
            if (!Mine(source, "")) return;
            PieceRecord record;
            record.source = source;
            record.reason = std::string("the folder cannot be read (") + std::strerror(errno) + ")";
            sink_.Failed(record);
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        std::set<std::string> taken;
        for (const Entry& entry : entries) {
            const std::string path = hostPath + "/" + entry.name;
            bool folder = entry.type == DT_DIR;
            bool file = entry.type == DT_REG;
            if (entry.type == DT_UNKNOWN || entry.type == DT_LNK) {
                struct stat info {};
                if (stat(path.c_str(), &info) != 0) continue;
                file = S_ISREG(info.st_mode);
                folder = S_ISDIR(info.st_mode);
            }
            const std::string childSource = source + "/" + entry.name;
            if (folder) {
                Folder(path, childSource, outputBase + "/" + UniqueName(SafeComponent(entry.name), taken));
                continue;
            }
            if (!file) continue;
            const std::string format = FormatOfName(entry.name);
            if (!format.empty()) {
                File(path, childSource, outputBase + "/" + UniqueName(SafeComponent(entry.name), taken), format);
            } else if (IsCollectionPack(path)) {
                Pack(path, childSource, outputBase + "/" + UniqueName(SafeComponent(entry.name), taken));
            }
        }
    }

    void Pack(const std::string& hostPath, const std::string& source, const std::string& outputBase) {
        std::string error;
        std::unique_ptr<CollectionPack> pack = CollectionPack::Open(hostPath, error);
        if (!pack) {
            if (!Mine(source, "")) return;
            PieceRecord record;
            record.source = source;
            record.reason = "the pack cannot be read (" + error + ")";
            sink_.Failed(record);
            return;
        }
        // A pack cut short or with a damaged directory is listed once, as
        // the pack, with what its reader says first.
        if (!pack->ArchiveNotes().empty() && Mine(source, "")) {
            PieceRecord record;
            record.source = source;
            record.reason = "the pack is damaged (" + pack->ArchiveNotes().front().reason + ")";
            sink_.Failed(record);
        }
        for (const CollectionLeftOut& left : pack->LeftOut()) {
            const std::string format = FormatOfName(left.name);
            if (format.empty() || !Mine(source, left.name)) continue;
            PieceRecord record;
            record.source = source;
            record.member = left.name;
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
            task.source = source;
            task.outputBase = outputBase + "/" + UniqueName(safe, taken);
            task.format = format;
            sink_.Piece(std::move(task));
        }
    }

    const Command& command_;
    WalkSink& sink_;
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
};

class Counter final : public WalkSink {
public:
    void Piece(PieceTask) override { ++count; }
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
};

struct Slot {
    bool complete = false;
    bool done = false;
    std::string line;
};

class Export final : public WalkSink {
public:
    // The workers are started as the pieces come, up to `jobs`.
    Export(const WorkSettings& settings, int jobs, std::FILE* index, Progress& progress)
        : settings_(settings), jobs_(static_cast<std::size_t>(jobs)), index_(index), progress_(progress) {}

    void Piece(PieceTask task) override {
        while (!Room()) Service();
        std::size_t idle = IdleWorker();
        if (idle == workers_.size() && workers_.size() < jobs_) {
            workers_.emplace_back();
            Start(idle);
        }
        while ((idle = IdleWorker()) == workers_.size()) Service();
        task.sequence = next_++;
        window_.emplace_back();
        std::vector<uint8_t> message = EncodeTask(task);
        if (message.size() > kMostMessageBytes) {
            PieceRecord record;
            record.source = task.source;
            if (task.inPack) record.member = task.member;
            record.format = task.format;
            record.reason = "its names are too long to hand to a worker";
            Complete(task.sequence, false, IndexLine(record));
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
        ++next_;
        window_.push_back({true, false, IndexLine(record)});
        Flush();
    }

    // Waits for every piece, then ends the workers.
    void Finish() {
        while (!window_.empty()) Service();
        for (std::size_t w = 0; w < workers_.size(); ++w) End(w, false);
        for (pid_t& pid : Parent.workers) pid = 0;
    }

    uint64_t Done() const { return done_; }
    uint64_t FailedCount() const { return failed_; }
    bool IndexWritten() const { return indexOk_; }

private:
    bool Room() const { return window_.size() < kWindow; }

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
        Worker& worker = workers_[w];
        const int status = End(w, stop);
        std::string reason = why;
        if (reason.empty()) {
            reason = WIFSIGNALED(status) ? "its export ended with signal " + std::to_string(WTERMSIG(status))
                                         : "its export ended with status " + std::to_string(WEXITSTATUS(status));
        }
        PieceRecord record;
        record.source = worker.task.source;
        if (worker.task.inPack) record.member = worker.task.member;
        record.format = worker.task.format;
        record.reason = reason;
        Complete(worker.task.sequence, false, IndexLine(record));
        Start(w);
    }

    void Complete(uint64_t sequence, bool done, std::string line) {
        const uint64_t first = next_ - window_.size();
        if (sequence < first || sequence >= next_) return;
        Slot& slot = window_[static_cast<std::size_t>(sequence - first)];
        if (slot.complete) return;
        slot.complete = true;
        slot.done = done;
        slot.line = std::move(line);
        Flush();
    }

    void Flush() {
        while (!window_.empty() && window_.front().complete) {
            Slot& slot = window_.front();
            if (slot.done) ++done_;
            else ++failed_;
            slot.line += '\n';
            if (std::fwrite(slot.line.data(), 1, slot.line.size(), index_) != slot.line.size()) indexOk_ = false;
            window_.pop_front();
        }
        progress_.Update(done_ + failed_);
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
            progress_.Update(done_ + failed_);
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
                answer.sequence != workers_[w].task.sequence) {
                Lost(w, "its worker answered out of turn", true);
                continue;
            }
            workers_[w].busy = false;
            Complete(answer.sequence, answer.done, std::move(answer.line));
        }
    }

    const WorkSettings& settings_;
    std::size_t jobs_;
    std::FILE* index_;
    Progress& progress_;
    std::vector<Worker> workers_;
    std::deque<Slot> window_;
    uint64_t next_ = 0;
    uint64_t done_ = 0;
    uint64_t failed_ = 0;
    bool indexOk_ = true;
    std::vector<uint8_t> message_ = std::vector<uint8_t>(kMostMessageBytes);
};

// The settings a run's outputs were made with, kept beside its index once it
// ended: a run with others keeps none of the outputs it finds.
std::string SettingsStamp(const Command& command) {
    return std::string("px --export " PEMBRIX_VERSION "\ncells ") +
           std::to_string(pc::DotsPerCell(command.cellWidth)) + "\nsauce " + (command.followSauce ? "1" : "0") +
           "\nblink " + (command.blink ? "1" : "0") +
           "\nthumbnails " +
           std::to_string(command.thumbnailSize) + "\n";
}

std::string ReadSmallFile(int folder, const std::string& name) {
    const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return {};
    char buffer[512];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    close(descriptor);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

bool WriteSmallFile(int folder, const std::string& name, const std::string& text) {
    const std::string partial = "." + name + ".partial";
    unlinkat(folder, partial.c_str(), 0);
    const int descriptor = openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    const bool written = write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(descriptor);
    return written && renameat(folder, partial.c_str(), folder, name.c_str()) == 0;
}

int Usage(const std::string& message) {
    using host::OptionScope;
    std::cerr << "px: " << message << "\n"
              << "usage: px --export " << host::OptionSynopsis({OptionScope::Export})
              << " IN OUT  (OUT ending in .png or .bin)\n"
              << "       px --export " << host::OptionSynopsis({OptionScope::Export, OptionScope::Collection})
              << " INPUT... OUTDIR\n";
    return 2;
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
        else if (FormatOfName(input.name).empty() && IsCollectionPack(path)) input.kind = InputKind::Pack;
        else input.kind = InputKind::File;
        const std::string outputName = input.kind == InputKind::File ? PictureName(input.safeName) : input.safeName;
        if (input.safeName == indexName || !names.insert(outputName).second) {
            return Usage(path + ": another input has the same name (" + input.name + ")");
        }
        inputs.push_back(std::move(input));
    }

    std::error_code made;
    fs::create_directories(command.output, made);
    const int outputFolder = open(command.output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (outputFolder < 0) return Usage(command.output + ": cannot be made a folder (" + std::strerror(errno) + ")");

    // Outputs are kept only when the last whole run of this index made them
    // with the same settings; the stamp goes at once when they differ, so
    // that a run stopped half-way keeps nothing the next time either.
    const std::string stampName = "." + indexName + ".settings";
    const std::string stamp = SettingsStamp(command);
    WorkSettings settings;
    settings.cellWidth = command.cellWidth;
    settings.followSauce = command.followSauce;
    settings.blink = command.blink;
    settings.thumbnailSize = command.thumbnailSize;
    settings.outputFolder = outputFolder;
    settings.mayKeep = ReadSmallFile(outputFolder, stampName) == stamp;
    if (!settings.mayKeep) unlinkat(outputFolder, stampName.c_str(), 0);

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
        host::RestoreStopSignals();
        return Usage(command.output + ": the index cannot be written (" + std::strerror(errno) + ")");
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
        host::HoldStopSignals(false);
        std::fclose(index);
        unlinkat(outputFolder, partialIndex.c_str(), 0);
        host::RestoreStopSignals();
        return Usage("cannot create a temporary folder");
    }
    std::snprintf(Parent.scratchRoot, sizeof Parent.scratchRoot, "%s", scratchRoot.c_str());
    host::HoldStopSignals(false);
    settings.scratchRoot = scratchRoot;

    const int jobs = command.jobs > 0 ? command.jobs : std::min(Cores(), kMostJobs);
    Export run(settings, jobs, index, progress);
    Walker walker(command, run);
    for (const Input& input : inputs) walker.Walk(input);
    run.Finish();
    progress.Update(run.Done() + run.FailedCount(), true);
    progress.Clear();

    bool indexed = run.IndexWritten() && std::fflush(index) == 0;
    indexed = std::fclose(index) == 0 && indexed;
    indexed = indexed && renameat(outputFolder, partialIndex.c_str(), outputFolder, indexName.c_str()) == 0;
    host::HoldStopSignals(true);
    Parent.partialIndex[0] = '\0';
    rmdir(Parent.scratchRoot);
    Parent.scratchRoot[0] = '\0';
    host::RestoreStopSignals();
    host::HoldStopSignals(false);
    if (!indexed) {
        unlinkat(outputFolder, partialIndex.c_str(), 0);
        std::cerr << "px: " << indexPath << " cannot be written\n";
        close(outputFolder);
        return 1;
    }
    WriteSmallFile(outputFolder, stampName, stamp);
    close(outputFolder);
    if (run.FailedCount() > 0) {
        std::cerr << "px: " << run.FailedCount() << " of " << run.Done() + run.FailedCount()
                  << " pieces failed; the index lists why (" << indexPath << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace px
