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

// Entered on taking the terminal, left on giving it back.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kLeave =
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// A lone ESC is the Escape key when nothing follows it within this time.
constexpr uint64_t kEscapeTimeout_us = 30'000;
// Input is read at most this often while the program is busy.
constexpr uint64_t kPollInterval_us = 2'000;

// What the signal handlers need to give the terminal back: plain globals.
termios gSavedTermios{};
volatile sig_atomic_t gTaken = 0;
volatile sig_atomic_t gResized = 0;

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

// Async-signal-safe: write and tcsetattr only.
void GiveBack() {
    if (!gTaken) return;
    gTaken = 0;
    WriteAll(kLeave);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
}

void OnFatalSignal(int signal) {
    GiveBack();
    // The handler was reset on entry: the signal now does what it would have done.
    raise(signal);
}

void OnResize(int) { gResized = 1; }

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

    static bool atExitRegistered = false;
    if (!atExitRegistered) std::atexit(GiveBack);
    atExitRegistered = true;
}

void RestoreDefaultHandlers() {
    RestoreStopSignals();
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGWINCH}) {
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

ColourDepth DepthFromEnvironment() {
    const char* colourTerm = std::getenv("COLORTERM");
    if (colourTerm != nullptr) {
        const std::string_view value = colourTerm;
        if (value == "truecolor" || value == "24bit") return ColourDepth::TrueColour;
    }
    return ColourDepth::Palette256;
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
    termios raw = gSavedTermios;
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
    WriteAll(kEnter);
    if (mouse) WriteAll(kMouseOn);
    return std::unique_ptr<TerminalHost>(new TerminalHost(player, DepthFromEnvironment()));
}

TerminalHost::TerminalHost(ScriptPlayer& player, ColourDepth depth)
    : typeAhead_(player), screen_(depth) {
    TerminalSize(columns_, rows_);
}

TerminalHost::~TerminalHost() {
    const bool taken = gTaken != 0;
    GiveBack();
    RestoreDefaultHandlers();
    // The last text screen stays on the normal screen, as DOS left it.
    if (!taken) return;
    const Capture last = CaptureScreen(columns_, rows_, true);
    if (last.text) WriteAll(GridAsLines(last.grid, screen_.Depth()));
}

void TerminalHost::CheckSignals() {
    ThrowOnStopSignal();
    if (gResized != 0) {
        gResized = 0;
        TerminalSize(columns_, rows_);
        screen_.Invalidate();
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
    }
}

void TerminalHost::Draw() {
    const uint64_t now = pc::NowMicroseconds();
    shown_ = CaptureScreen(columns_, rows_, BlinkPhaseOn(now));
    std::string out = screen_.Update(shown_.grid);
    // The terminal's cursor would run along with the output.
    if (!out.empty() && cursorShown_) out.insert(0, "\x1b[?25l");
    if (!out.empty()) cursorShown_ = false;
    if (shown_.cursorVisible) {
        if (!out.empty() || !cursorShown_) {
            out += "\x1b[" + std::to_string(shown_.cursorRow + 1) + ";" +
                   std::to_string(shown_.cursorColumn + 1) + "H\x1b[?25h";
        }
    } else if (cursorShown_ || !drawn_) {
        out += "\x1b[?25l";
    }
    cursorShown_ = shown_.cursorVisible;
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
