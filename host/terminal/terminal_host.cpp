#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/common/stop_signals.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace host {
namespace {

// A lone ESC is the Escape key when nothing follows it within this time.
constexpr uint64_t kEscapeTimeout_us = 30'000;
// Input is read at most this often while the program is busy.
constexpr uint64_t kPollInterval_us = 2'000;

// What the signal handlers need to give the terminal back and take it
// again: plain globals, set before the handlers are installed.
termios gSavedTermios{};
termios gRawTermios{};
volatile sig_atomic_t gTaken = 0;
volatile sig_atomic_t gResized = 0;

// The output that enters PX's screen (alternate screen, cursor hidden,
// mouse reports on) and the one that leaves it, from terminfo.
struct Sequence {
    char bytes[256] = {};
    std::size_t size = 0;
    void Set(const std::string& text) {
        size = std::min(text.size(), sizeof bytes);
        std::memcpy(bytes, text.data(), size);
    }
};
Sequence gEnter;
Sequence gLeave;

void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Async-signal-safe, as everything below that handlers call: write and
// tcsetattr only.
void GiveBack() {
    if (!gTaken) return;
    gTaken = 0;
    WriteAll(std::string_view(gLeave.bytes, gLeave.size));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
}

void TakeAgain() {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gRawTermios);
    WriteAll(std::string_view(gEnter.bytes, gEnter.size));
    gTaken = 1;
}

void OnFatalSignal(int signal) {
    GiveBack();
    // The handler was reset on entry: the signal now does what it would have done.
    raise(signal);
}

void OnResize(int) { gResized = 1; }

void OnSuspend(int);

void InstallSuspend() {
    struct sigaction suspend {};
    suspend.sa_handler = OnSuspend;
    sigemptyset(&suspend.sa_mask);
    sigaction(SIGTSTP, &suspend, nullptr);
}

// Ctrl-Z or SIGTSTP from outside: the terminal as the shell wants it, then
// stopped as the signal stops a program; once continued, PX's screen again,
// drawn whole at the next look (also after a change of size meanwhile).
void OnSuspend(int) {
    const int savedErrno = errno;
    const bool taken = gTaken != 0;
    GiveBack();
    signal(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    raise(SIGTSTP);
    // Held while this handler runs: let through, it stops the process here.
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    InstallSuspend();
    if (taken) TakeAgain();
    gResized = 1;
    errno = savedErrno;
}

// Continued after a stop that was not ours (SIGSTOP): the shell may have
// put the terminal back into cooked mode.
void OnContinue(int) {
    if (!gTaken) return;
    const int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &gRawTermios);
    gResized = 1;
    errno = savedErrno;
}

void InstallHandlers() {
    InstallStopSignals(GiveBack, true);

    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    fatal.sa_flags = SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &fatal, nullptr);

    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);

    struct sigaction resume {};
    resume.sa_handler = OnContinue;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, nullptr);
    InstallSuspend();

    static bool atExitRegistered = false;
    if (!atExitRegistered) std::atexit(GiveBack);
    atExitRegistered = true;
}

void RestoreDefaultHandlers() {
    RestoreStopSignals();
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGWINCH, SIGCONT, SIGTSTP}) {
        std::signal(signal, SIG_DFL);
    }
}

void TerminalSize(int& columns, int& rows) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

}  // namespace

bool TerminalHost::Available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::unique_ptr<TerminalHost> TerminalHost::Open(ScriptPlayer& player, bool mouse,
                                                 std::string& error) {
    if (!Available()) {
        error = "the terminal front-end needs a terminal on stdin and stdout";
        return nullptr;
    }
    if (tcgetattr(STDIN_FILENO, &gSavedTermios) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return nullptr;
    }
    TerminalCapabilities caps = CapabilitiesFromTerminfo(nullptr, std::getenv("COLORTERM"));
    if (!mouse) caps.mouse = MouseReports::None;
    // Without an alternate screen PX's screen is cleared away on leaving.
    const std::string leaveScreen = caps.leaveScreen.empty() ? std::string("\x1b[H\x1b[2J") : caps.leaveScreen;
    gEnter.Set(caps.enterScreen + caps.hideCursor + "\x1b[0m\x1b[2J" + caps.MouseOn());
    gLeave.Set(caps.MouseOff() + "\x1b[0m" + caps.showCursor + leaveScreen);

    gRawTermios = gSavedTermios;
    termios& raw = gRawTermios;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    InstallHandlers();
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
        error = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
        RestoreDefaultHandlers();
        return nullptr;
    }
    gTaken = 1;
    gResized = 0;
    WriteAll(std::string_view(gEnter.bytes, gEnter.size));
    std::unique_ptr<TerminalHost> host(new TerminalHost(player, caps));
    // The suspend character as the terminal had it (raw mode reads it as a byte).
    const cc_t suspend = gSavedTermios.c_cc[VSUSP];
    if ((gSavedTermios.c_lflag & ISIG) && suspend != _POSIX_VDISABLE) {
        host->decoder_.SetSuspendByte(static_cast<char>(suspend));
    }
    return host;
}

TerminalHost::TerminalHost(ScriptPlayer& player, const TerminalCapabilities& caps)
    : typeAhead_(player),
      frames_(caps.depth, ScrollStrings{caps.scrollRegion, caps.scrollUp, caps.scrollDown}, caps.hideCursor,
              caps.showCursor) {
    TerminalSize(columns_, rows_);
    frames_.Screen().SetTerminalRows(rows_);
}

TerminalHost::~TerminalHost() {
    const bool taken = gTaken != 0;
    GiveBack();
    RestoreDefaultHandlers();
    // The last text screen stays on the normal screen, as DOS left it.
    if (!taken) return;
    const Capture last = CaptureScreen(columns_, rows_, true);
    if (last.text) WriteAll(GridAsLines(last.grid, frames_.Screen().Depth()));
}

void TerminalHost::CheckSignals() {
    ThrowOnStopSignal();
    if (gResized != 0) {
        gResized = 0;
        TerminalSize(columns_, rows_);
        frames_.Screen().SetTerminalRows(rows_);
        frames_.Invalidate();
        drawn_ = false;
    }
}

void TerminalHost::ReadInput(int wait_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, wait_ms) > 0 && (input.revents & POLLIN)) {
        char bytes[4096] = {};
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), events_);
            lastByte_us_ = pc::NowMicroseconds();
        }
    }
    if (decoder_.Pending() && pc::NowMicroseconds() - lastByte_us_ >= kEscapeTimeout_us) {
        decoder_.Flush(events_);
    }
    lastRead_us_ = pc::NowMicroseconds();
    // Delivered one at a time: an interrupt ends the program at once.
    std::vector<TerminalEvent> events;
    events.swap(events_);
    for (const TerminalEvent& event : events) Deliver(event);
}

void TerminalHost::Deliver(const TerminalEvent& event) {
    switch (event.kind) {
    case TerminalEvent::Kind::Key:
        pc::KeyboardPush(event.key);
        break;
    case TerminalEvent::Kind::Mouse: {
        uint16_t x = 0;
        uint16_t y = 0;
        CellToMousePosition(shown_, event.column, event.row, x, y);
        pc::MouseHostMoveTo(x, y);
        if (event.pressed != 0) pc::MouseHostClick(static_cast<pc::MouseButton>(event.pressed));
        pc::MouseHostSetButtons(event.buttons);
        break;
    }
    case TerminalEvent::Kind::Interrupt:
        throw HostClosed{130};
    case TerminalEvent::Kind::Suspend:
        // Stops here until continued; the next look draws the screen whole.
        raise(SIGTSTP);
        break;
    }
}

void TerminalHost::Draw() {
    const uint64_t now = pc::NowMicroseconds();
    shown_ = CaptureScreen(columns_, rows_, BlinkPhaseOn(now));
    const std::string out = frames_.Next(shown_);
    drawn_ = true;
    lastDraw_us_ = now;
    if (!out.empty()) WriteAll(out);
}

void TerminalHost::DrawIfDue() {
    if (!drawn_ || pc::NowMicroseconds() - lastDraw_us_ >= kRedrawInterval_us) Draw();
}

void TerminalHost::Idle() {
    CheckSignals();
    typeAhead_.Idle();
    if (pc::IdleAfterWait()) {
        ReadInput(0);
        CheckSignals();
        DrawIfDue();
        return;
    }
    // The program waits for input and nothing else: the screen as it is now,
    // then a sleep until the next thing to show, a lone ESC's time-out or
    // input.
    Draw();
    const uint64_t now = pc::NowMicroseconds();
    uint64_t wake = IdleWakeTime(now, typeAhead_.NextDue());
    if (decoder_.Pending()) wake = std::min(wake, lastByte_us_ + kEscapeTimeout_us);
    ReadInput(MillisecondsUntil(now, wake));
    CheckSignals();
    DrawIfDue();
}

void TerminalHost::Busy() { ThrowOnStopSignal(); }

void TerminalHost::Poll() {
    CheckSignals();
    typeAhead_.Poll();
    if (pc::NowMicroseconds() - lastRead_us_ >= kPollInterval_us) ReadInput(0);
    DrawIfDue();
}

void TerminalHost::Present() { DrawIfDue(); }

void TerminalHost::Tone(uint16_t hertz) {
    if (hertz != 0) WriteAll("\a");
}

}  // namespace host
