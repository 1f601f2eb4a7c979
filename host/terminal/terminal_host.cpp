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
// Continued (SIGCONT), or started: whether the terminal is PX's to take is
// looked at when the program next looks at its input.
volatile sig_atomic_t gContinued = 0;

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

void SetModes(const termios& modes, int when) {
    while (tcsetattr(STDIN_FILENO, when, &modes) != 0 && errno == EINTR) {
    }
}

// Async-signal-safe, as everything below that handlers call: write and
// tcsetattr only.
void GiveBack() {
    if (!gTaken) return;
    gTaken = 0;
    WriteAll(std::string_view(gLeave.bytes, gLeave.size));
    SetModes(gSavedTermios, TCSAFLUSH);
}

// Whether PX's process group is the terminal's foreground one, whose the
// terminal is to take; one that cannot be told (no terminal any more) is.
bool InForeground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

// The terminal's modes as its user has them now are the ones to give back;
// raw mode is made from them.
void TakeModes(const termios& saved) {
    gSavedTermios = saved;
    gRawTermios = saved;
    termios& raw = gRawTermios;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
}

// In the foreground: raw mode and PX's screen again. The modes the shell
// left are the ones to give back at the end, unless PX held the terminal
// all along (stopped by SIGSTOP).
void TakeAgain() {
    termios now{};
    if (!gTaken && tcgetattr(STDIN_FILENO, &now) == 0) TakeModes(now);
    SetModes(gRawTermios, TCSAFLUSH);
    WriteAll(std::string_view(gEnter.bytes, gEnter.size));
    gTaken = 1;
}

// In the background while PX's screen is up (stopped by SIGSTOP, then
// `bg` or SIGCONT from outside): the shell has set its own modes, and gets
// its screen back (the mouse reports off). SIGTTOU is held meanwhile, so
// that the write is let through.
void LeaveFromBackground() {
    if (!gTaken) return;
    gTaken = 0;
    sigset_t hold;
    sigset_t before;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &before);
    WriteAll(std::string_view(gLeave.bytes, gLeave.size));
    sigprocmask(SIG_SETMASK, &before, nullptr);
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
    suspend.sa_flags = SA_RESTART;
    sigemptyset(&suspend.sa_mask);
    sigaction(SIGTSTP, &suspend, nullptr);
}

// Ctrl-Z or SIGTSTP from outside: the terminal as the shell wants it, then
// stopped as the signal stops a program. Once continued, the next look
// takes the terminal again if it is PX's (`fg`), or stops again (`bg`).
void OnSuspend(int) {
    const int savedErrno = errno;
    GiveBack();
    signal(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    raise(SIGTSTP);
    // Held while this handler runs: let through, it stops the process here.
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    InstallSuspend();
    gContinued = 1;
    errno = savedErrno;
}

// Continued, after any stop: in the foreground or not, as the next look
// sees.
void OnContinue(int) { gContinued = 1; }

void InstallHandlers() {
    InstallStopSignals(GiveBack, true);

    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    fatal.sa_flags = SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &fatal, nullptr);

    struct sigaction resize {};
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);

    struct sigaction resume {};
    resume.sa_handler = OnContinue;
    resume.sa_flags = SA_RESTART;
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
    if (!caps.placesCursor) {
        error = "this terminal (" + (caps.name.empty() ? std::string("no $TERM") : caps.name) +
                ") cannot place the cursor; try --window or --headless";
        return nullptr;
    }
    if (!mouse) caps.mouse = MouseReports::None;
    const TerminalStrings& strings = caps.strings;
    // Without an alternate screen PX's screen is cleared away on leaving.
    const std::string leaveScreen = caps.leaveScreen.empty() ? strings.clear : caps.leaveScreen;
    gEnter.Set(caps.enterScreen + caps.hideCursor + strings.normal + strings.clear + caps.MouseOn());
    gLeave.Set(caps.MouseOff() + strings.normal + caps.showCursor + leaveScreen);

    TakeModes(gSavedTermios);
    InstallHandlers();
    gResized = 0;
    gContinued = 0;
    if (InForeground()) {
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &gRawTermios) != 0) {
            error = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
            RestoreDefaultHandlers();
            return nullptr;
        }
        gTaken = 1;
        WriteAll(std::string_view(gEnter.bytes, gEnter.size));
    } else {
        // Started in the background (`px &`): the first look stops PX until
        // the terminal is its own.
        gContinued = 1;
    }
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
      frames_(caps.depth, caps.strings, caps.hideCursor, caps.showCursor) {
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
    if (last.text) WriteAll(GridAsLines(last.grid, frames_.Screen().Depth(), frames_.Screen().Strings()));
}

void TerminalHost::CheckSignals() {
    ThrowOnStopSignal();
    while (gContinued != 0) {
        gContinued = 0;
        if (InForeground()) {
            TakeAgain();
            frames_.Invalidate();
            drawn_ = false;
            gResized = 1;
            break;
        }
        // Not the terminal's foreground (started with &, continued with bg
        // or by a SIGCONT from outside): stopped again, as a background job
        // that wants its terminal is, until `fg`.
        LeaveFromBackground();
        raise(SIGTTOU);
        if (gContinued == 0) {
            // Not stopped (SIGTTOU ignored, or no shell left to continue
            // the job): look again in a while.
            poll(nullptr, 0, 100);
            gContinued = 1;
        }
        ThrowOnStopSignal();
    }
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
    // The terminal is read only while it is PX's.
    if (gTaken == 0) input.fd = -1;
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
    // Nothing is drawn into a terminal that is not PX's.
    if (gTaken == 0) return;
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
