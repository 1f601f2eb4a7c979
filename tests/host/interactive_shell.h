// A shell run as a person runs one: interactive, on a pseudo-terminal of its
// own whose session it leads, with job control. The test types into it and
// reads what the terminal shows.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell_test {

class InteractiveShell {
public:
    // argv[0] is the shell's path; env is set in the shell's environment
    // (DISPLAY and WAYLAND_DISPLAY are taken away).
    InteractiveShell(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                     int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pid_ > 0) slave_ = ptsname(master_);
    }
    ~InteractiveShell() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    InteractiveShell(const InteractiveShell&) = delete;
    InteractiveShell& operator=(const InteractiveShell&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }
    int Master() const { return master_; }
    // The terminal's device, for `stty -F`.
    const std::string& Slave() const { return slave_; }

    bool Type(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(master_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Reads until text is in the output from `from` on; false after
    // `seconds` or when the terminal closes.
    bool ReadUntil(std::string_view text, std::size_t from = 0, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (output.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!ReadSome(50)) return false;
        }
        return true;
    }
    // Reads whatever comes within `milliseconds`.
    void Drain(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end && ReadSome(20)) {
        }
    }

    termios Modes() const {
        termios modes{};
        tcgetattr(master_, &modes);
        return modes;
    }

    // Everything the terminal was sent.
    std::string output;

private:
    bool ReadSome(int wait_ms) {
        pollfd input{master_, POLLIN, 0};
        const int ready = poll(&input, 1, wait_ms);
        if (ready <= 0) return ready == 0 || errno == EINTR;
        char bytes[4096];
        const ssize_t count = read(master_, bytes, sizeof bytes);
        if (count <= 0) return count < 0 && (errno == EINTR || errno == EAGAIN);
        output.append(bytes, static_cast<std::size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string slave_;
};

}  // namespace shell_test
