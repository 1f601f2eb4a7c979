// The emulated PC as a whole: power-on configuration, the clock, the idle
// service, the program's exit and the event trace.
//
// One machine exists per process. A front-end (host/) configures it with
// ResetMachine, attaches itself with AttachHost and then calls the program's
// entry point on the same thread. The program never sees the host: it calls
// the flat services of video.h, keyboard.h, mouse.h, timer.h and dos.h, and
// those call back into the host only through the hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class DriveBackend;

// Thrown by Terminate and caught by the host that started the program.
struct ProgramExit {
    int code = 0;
};

// A calendar date and time of day as DOS keeps it.
struct DateTime {
    int year = 1996;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct MachineConfig {
    // Virtual time: waits, retraces and idle calls advance the clock and
    // nothing sleeps. Real time: they sleep (window and terminal hosts).
    bool virtualTime = true;
    // Host directory that is drive C:.
    std::string rootDirectory = ".";
    // Further drives, letter (upper case) to host directory.
    std::vector<std::pair<char, std::string>> extraDrives;
    // Letters (upper case) of drives that refuse every write, as a CD-ROM
    // does: create, write, delete and attribute changes fail with 5.
    std::string readOnlyDrives;
    // Drives whose storage the front-end provides (an archive read in
    // place), letter (upper case) to storage (platform/drive.h).
    std::vector<std::pair<char, std::shared_ptr<DriveBackend>>> storageDrives;
    // The program's scratch files go to a private drive of the run's own,
    // held in memory, instead of the current directory (DosScratchDirectory).
    bool privateScratch = false;
    // The drives move files themselves (DosMoveFile: a rename where the
    // storage can make one); without, a program moves as DOS programs do,
    // by a copy and a delete.
    bool storageMoves = false;
    // DOS current directory at start, as a DOS path ("C:\", "C:\ART").
    std::string startDirectory = "C:\\";
    // DOS date and time at start.
    DateTime startClock;
    // Conventional memory free for the program's allocations.
    uint32_t freeMemoryKb = 600;
    bool mousePresent = true;
    // Bytes a drive may still take in new data; a write beyond it stores
    // less than it was given, as on a full disk. Negative: no limit.
    int64_t diskFreeBytes = -1;
    // The DOS command tail, already split at blanks.
    std::vector<std::string> commandLine;
};

// What the machine asks of the front-end that runs it.
class Host {
public:
    virtual ~Host() = default;
    // The program waits for input and releases its time slice.
    virtual void Idle() = 0;
    // The program looks at the keyboard or the mouse, busy or not.
    virtual void Poll() = 0;
    // Video memory or registers may have changed since the last call.
    virtual void Present() {}
    // The speaker sounds at the given frequency, or falls silent at 0.
    virtual void Tone(uint16_t /*hertz*/) {}
    // The machine is at long work for the program (a copy of a large file)
    // and looks up between its steps: the front-end may end the program
    // here, as it may at a look at the keyboard.
    virtual void Busy() {}
};

// Powers the machine on: mode 03h, a blank screen, the cursor at row 1,
// column 1, the default palette, an empty keyboard buffer, the clock at
// MachineConfig::startClock, drives and memory as configured.
void ResetMachine(const MachineConfig& config);
const MachineConfig& Config();

void AttachHost(Host* host);
Host* AttachedHost();

// Ends the program with the given exit code (throws ProgramExit).
[[noreturn]] void Terminate(int code);

// The DOS command tail, split at blanks (ParamCount / ParamStr).
const std::vector<std::string>& CommandLine();

// ---- The clock.
// Real time as the machine reads it: the system's steady clock, or a test's
// stand-in. Now counts microseconds from the last Restart (ResetMachine
// restarts it); SleepUntil returns at that moment or later.
class RealClock {
public:
    virtual ~RealClock() = default;
    virtual void Restart() = 0;
    virtual uint64_t Now() = 0;
    virtual void SleepUntil(uint64_t microseconds) = 0;
};
// nullptr gives the system's clock back.
void UseRealClock(RealClock* clock);

// Microseconds since power-on, virtual or real.
uint64_t NowMicroseconds();
// Lets time pass until the given moment: advances the virtual clock, or
// sleeps in real time, polling the host every few milliseconds meanwhile
// (keys typed during a wait reach the buffer, as the keyboard interrupt
// stores them on a PC). Never goes back.
void AdvanceTo(uint64_t microseconds);
// A wait of span_us that began at from_us (read before the caller's own
// work, such as showing the screen): AdvanceTo(from_us + span_us) in
// virtual time. In real time a run of waits keeps true time: the time the
// front-end took outside waits (its looks at the input, its drawing, the
// overhead of idle calls that did not sleep) and the time a sleep woke
// late are taken off the next waits, up to 50 ms in all.
void WaitFrom(uint64_t from_us, uint64_t span_us);

// The display's own clock, which the vertical retrace follows (70 Hz
// frames counted from power-on). In virtual time it is the clock. In real
// time it follows the clock, except that what the front-end takes to show
// a frame (PresentDisplay) and a sleep that wakes late are made up by the
// next waits for the display, up to 100 ms in all: a slow picture drops
// frames from the window, never from the machine, and a program that
// counts retraces keeps 70 a second.
uint64_t DisplayNow();
// Lets time pass until the display's clock reads display_us.
void AdvanceDisplayTo(uint64_t display_us);
// The host shows the frame (Host::Present), the display's clock standing.
void PresentDisplay();

// The idle service (int 2Fh, AX = 1680h): the program waits for input.
// Calls Host::Idle.
void Idle();
// Whether the program let time pass itself (a wait, a look at the retrace)
// between its previous idle call and this one; for Host::Idle. Such a
// program keeps its own time: a real-time idle call then only looks at the
// input and the screen, and does not sleep.
bool IdleAfterWait();

// ---- Watching time pass, for a recording of what the screen did.
// Called when a wait is about to let time pass from from_us to to_us (both
// on the clock, NowMicroseconds), and in real time after an idle call that
// slept: the program does not run meanwhile, so the screen as it is holds
// for the span. nullptr ends the watch.
using TimeWatch = std::function<void(uint64_t from_us, uint64_t to_us)>;
void SetTimeWatch(TimeWatch watch);

// ---- The trace: one line per platform event, "<microseconds> <text>".
using TraceSink = std::function<void(uint64_t microseconds, std::string_view text)>;
void SetTraceSink(TraceSink sink);
void Trace(std::string_view text);
// A line stamped with an earlier moment (a tone traced when it ends).
void TraceAt(uint64_t microseconds, std::string_view text);
bool TraceEnabled();

}  // namespace pc
