// The decoders that run as programs of their own: Info-ZIP's unzip for the
// PKZIP 1.x methods, 7-Zip for ARJ, nomarch for ARC. Each is started without
// a shell and without an environment, on an archive held in a memory file
// whose name is the only path on its command line; what it writes comes back
// through a pipe into the sink, and it is killed as soon as the sink refuses
// more or its time is up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/packs/pack_internal.h"

namespace host::pack_detail {
namespace {

// Where the child finds the memory file.
constexpr int kArchiveDescriptor = 3;

bool WriteAll(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(descriptor, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Closes the descriptors it holds when it goes.
struct Descriptors {
    std::vector<int> open;
    ~Descriptors() {
        for (int descriptor : open)
            if (descriptor >= 0) close(descriptor);
    }
    int Keep(int descriptor) {
        open.push_back(descriptor);
        return descriptor;
    }
};

int64_t NowMs() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reaps the child once it ends, up to the deadline; false, and the child
// left running, when it has not ended by then.
bool ReapBy(pid_t child, int64_t deadline, int& status) {
    for (long pauseNs = 1000000;; pauseNs = std::min(pauseNs * 2, 32000000L)) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) return true;
        if (NowMs() >= deadline) return false;
        const struct timespec pause {0, pauseNs};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

bool RunDecoder(const Decoder& decoder, const std::vector<uint8_t>& archive, uint32_t seconds, Sink& sink,
                std::string& reason) {
    Descriptors held;
    // Above the standard three and the archive's place in the child, so
    // that no file action of the child's overwrites another.
    const int memory = held.Keep(memfd_create("pembrix-pack-member", MFD_CLOEXEC));
    int pipeEnds[2] = {-1, -1};
    if (memory < 0 || !WriteAll(memory, archive.data(), archive.size()) || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        reason = "there is no memory to unpack it";
        return false;
    }
    held.Keep(pipeEnds[0]);
    held.Keep(pipeEnds[1]);
    const int archiveCopy = held.Keep(fcntl(memory, F_DUPFD_CLOEXEC, 10));
    const int outputCopy = held.Keep(fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, 10));
    if (archiveCopy < 0 || outputCopy < 0) {
        reason = "there are no file descriptors left to unpack it";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputCopy, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, archiveCopy, kArchiveDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kArchiveDescriptor + 1);
    // Default signal handling in the child, whatever the program set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // No environment, so that UNZIP, UNZIPOPT and the like add no options.
    const std::string path = "/proc/self/fd/" + std::to_string(kArchiveDescriptor);
    std::vector<char*> arguments{const_cast<char*>(decoder.program)};
    for (const char* option : decoder.options) arguments.push_back(const_cast<char*>(option));
    arguments.push_back(const_cast<char*>(path.c_str()));
    arguments.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, decoder.program, &actions, &attributes, arguments.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        reason = spawned == ENOENT ? "needs " + std::string(decoder.name) + ", which is not installed"
                                   : "needs " + std::string(decoder.name) + ", which cannot be started: " +
                                         std::strerror(spawned);
        return false;
    }
    // Only the child writes to the pipe now.
    close(pipeEnds[1]);
    close(outputCopy);
    held.open = {memory, pipeEnds[0], archiveCopy};
    std::vector<uint8_t> buffer(65536);
    bool stopped = false, late = false, failed = false;
    const int64_t deadline = NowMs() + int64_t{seconds} * 1000;
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            late = true;
            break;
        }
        struct pollfd ready {pipeEnds[0], POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
        if (polled < 0 && errno != EINTR) failed = true;
        if (polled <= 0) {
            if (failed) break;
            continue;
        }
        const ssize_t got = read(pipeEnds[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        if (!sink.Append(buffer.data(), static_cast<size_t>(got))) {
            stopped = true;
            break;
        }
    }
    int status = 0;
    // Its output has ended: it has until the same time to end too, for a
    // decoder may close its output and go on.
    if (!stopped && !late && !failed && !ReapBy(child, deadline, status)) late = true;
    if (stopped || late || failed) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (stopped) return false;
    if (late) {
        reason = "it takes " + std::string(decoder.name) + " more than " + std::to_string(seconds) +
                 " seconds to unpack";
        return false;
    }
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "its data is damaged (" + std::string(decoder.name) + " could not unpack it)";
        return false;
    }
    return true;
}

}  // namespace host::pack_detail
