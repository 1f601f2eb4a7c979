#include "host/run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/packs/archive_drive.h"
#include "host/common/dumps.h"
#include "host/common/help.h"
#include "host/common/notes.h"
#include "host/common/options.h"
#include "host/common/real_time.h"
#include "host/common/script.h"
#include "host/common/script_player.h"
#include "host/common/shipped_data.h"
#include "host/common/stop_signals.h"
#include "host/headless/headless_host.h"
#include "platform/dos_host_paths.h"
#include "platform/machine.h"
#ifdef __EMSCRIPTEN__
#include "host/web/web_host.h"
#else
#include "host/common/recording.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"
#endif

namespace host {
namespace {

constexpr int kUsageStatus = 2;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Why the program does not start, on standard error; and in a message box
// as well when it would have opened a window and was started from a
// desktop, with no terminal on standard input and error to read it from.
int StartFailure(const std::string& title, const Options& options, const std::string& message, int status) {
    std::fprintf(stderr, "%s", message.c_str());
#ifndef __EMSCRIPTEN__
    const bool window = options.frontEnd == FrontEnd::Window ||
                        (options.frontEnd == FrontEnd::Automatic && WindowHost::DisplayAvailable());
    if (window && !isatty(STDIN_FILENO) && !isatty(STDERR_FILENO)) WindowHost::ShowStartFailure(title, message);
#else
    (void)title;
    (void)options;
#endif
    return status;
}

// "FENK-04.DAT" and "fenk-04.dat" alike, as DOS finds the file.
bool SameDosName(std::string hostName, std::string_view dosName) {
    for (char& c : hostName) {
        // Only the host's name is raised, so dosName must already be in capitals. Subtracting 32
        // takes 'f' (102) to 'F' (70); digits, dots and bytes above ASCII stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return hostName == dosName;
}

// The program's own rules for drive C:: the name a data file must have, and
// the data file's installed folder when nothing else names drive C:.
bool ChooseDriveC(const Program& program, Options& options, std::string& error) {
    if (program.dataFile == nullptr) return true;
    const HostPath& hostPath = options.hostPath;
    const bool file = hostPath.kind == HostPathKind::File || hostPath.kind == HostPathKind::Archive;
    // A directory passes this check; only a named file or archive must match. For /tmp/fenk-04.dat
    // just the last part, fenk-04.dat, is compared.
    if (file && !SameDosName(hostPath.path.filename().string(), program.dataFile)) {
        error = "\"" + hostPath.path.string() + "\" is not named " + program.dataFile +
                ", the only file this program reads; name the folder that holds it instead";
        return false;
    }
    // An explicit root or host path wins over the installed folder. When no installed folder is
    // found, rootDirectory keeps the value it had.
    if (hostPath.kind == HostPathKind::None && !options.rootGiven) {
        const std::filesystem::path shipped = ShippedDataDirectory(program.dataFile);
        if (!shipped.empty()) options.machine.rootDirectory = shipped.string();
    }
    return true;
}

// A dump that fails is reported and the remaining paths are still tried; the exit status is not
// affected.
void WriteFinalDumps(const std::string& program, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::string error;
        if (!WriteDump(path, error)) std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    }
}

// Ends the trace file's use by the platform however Run is left.
struct TraceSinkGuard {
    ~TraceSinkGuard() { pc::SetTraceSink(nullptr); }
};
struct HostGuard {
    ~HostGuard() { pc::AttachHost(nullptr); }
};
struct TimeWatchGuard {
    ~TimeWatchGuard() { pc::SetTimeWatch(nullptr); }
};

#ifdef __EMSCRIPTEN__

// In a web page the page is the front-end, on real time, unless headless
// is asked for.
bool OpenFrontEnd(const std::string& program, const std::string& title, Options& options,
                  std::vector<ScriptEvent> events, std::unique_ptr<ScriptPlayer>& player,
                  std::unique_ptr<pc::Host>& frontEnd, std::string&) {
    // Any choice other than headless gets the page here, so a request for a window or a terminal
    // is no error.
    options.machine.virtualTime = options.frontEnd == FrontEnd::Headless;
    if (options.machine.virtualTime) {
        player = std::make_unique<ScriptPlayer>(std::move(events), program);
        frontEnd = std::make_unique<HeadlessHost>(*player);
    } else {
        // KeepRunning because a user can go on typing after the script's last event; the headless
        // player above is made without it.
        player = std::make_unique<ScriptPlayer>(std::move(events), program, ScriptEnd::KeepRunning);
        frontEnd = std::make_unique<WebHost>(*player, title);
    }
    return true;
}

#else

bool OpenWindow(const std::string& program, const std::string& title, std::vector<ScriptEvent> events,
                std::unique_ptr<ScriptPlayer>& player, std::unique_ptr<pc::Host>& frontEnd,
                std::string& error) {
    // The player comes first because the front-end is built on it. If Open fails, frontEnd is null
    // and error holds the reason; the player left behind is replaced by the next attempt.
    player = std::make_unique<ScriptPlayer>(std::move(events), program, ScriptEnd::KeepRunning);
    frontEnd = WindowHost::Open(*player, title, error);
    return frontEnd != nullptr;
}

bool OpenTerminal(const std::string& program, std::vector<ScriptEvent> events, bool mouse,
                  std::unique_ptr<ScriptPlayer>& player, std::unique_ptr<pc::Host>& frontEnd,
                  std::string& error) {
    player = std::make_unique<ScriptPlayer>(std::move(events), program, ScriptEnd::KeepRunning);
    frontEnd = TerminalHost::Open(*player, mouse, error);
    return frontEnd != nullptr;
}

// The front-end asked for, or the first that works of the window (with a
// display), the terminal (with a terminal on stdin and stdout) and headless.
// The window and the terminal run on real time.
bool OpenFrontEnd(const std::string& program, const std::string& title, Options& options,
                  std::vector<ScriptEvent> events, std::unique_ptr<ScriptPlayer>& player,
                  std::unique_ptr<pc::Host>& frontEnd, std::string& error) {
    const bool mouse = options.machine.mousePresent;
    options.machine.virtualTime = false;
    switch (options.frontEnd) {
    case FrontEnd::Window:
        return OpenWindow(program, title, std::move(events), player, frontEnd, error);
    case FrontEnd::Terminal:
        return OpenTerminal(program, std::move(events), mouse, player, frontEnd, error);
    case FrontEnd::Automatic:
        if (WindowHost::DisplayAvailable()) {
            if (OpenWindow(program, title, events, player, frontEnd, error)) return true;
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        }
        // A terminal that cannot show the program is said so, not run
        // headless behind its back.
        if (TerminalHost::Available()) return OpenTerminal(program, events, mouse, player, frontEnd, error);
        std::fprintf(stderr, "%s: no display and no terminal; running headless\n", program.c_str());
        break;
    case FrontEnd::Headless:
        break;
    }
    options.machine.virtualTime = true;
    player = std::make_unique<ScriptPlayer>(std::move(events), program);
    frontEnd = std::make_unique<HeadlessHost>(*player);
    return true;
}

#endif

}  // namespace

int Run(int argc, char** argv, ProgramEntry entry) {
    // The fields left at their defaults switch the extras off: no data file to check for, nothing
    // to open at start, and the file name as title.
    Program plain;
    plain.entry = entry;
    return Run(argc, argv, plain);
}

int Run(int argc, char** argv, const Program& description) {
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    const std::string title = description.title != nullptr ? description.title : program;

    Options options;
    std::string error;
    // A failure at start: the message after the program's name.
    auto fail = [&](const std::string& message, int status = kUsageStatus) {
        return StartFailure(title, options, program + ": " + message + "\n", status);
    };
    // A bad host option is followed by the short usage.
    if (!ParseOptions(argc, argv, options, error)) {
        return StartFailure(title, options, program + ": " + error + "\n" + ShortUsage(program, description),
                            kUsageStatus);
    }
    if (options.help || options.version) {
        const std::string text =
            options.help ? HelpText(program, description) : VersionText(program, description);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // A host path that is not there or cannot be read, as the Linux tools say it.
    if (!options.hostPathError.empty()) return fail(options.hostPathError, 1);
    if (!ChooseDriveC(description, options, error)) return fail(error);

    std::vector<ScriptEvent> events;
    for (const Options::ScriptSource& source : options.scripts) {
        if (!ParseScript(source.text, events, error)) {
            return fail(source.name + ": " + error);
        }
    }
    // A snap is written while the program runs, the recording's picture
    // after it: one path for both would leave only the picture.
    for (const ScriptEvent& event : events) {
        if (event.kind != EventKind::Snap) continue;
        const std::string clash = DumpOverRecording(options, "snap:" + event.path, event.path);
        if (!clash.empty()) return fail(clash);
    }
    for (const std::string& path : options.finalDumps) {
        if (!DumpKindForPath(path)) {
            return fail("--final \"" + path + "\" wants a path ending in " + DumpEndingsText());
        }
    }

    ArchiveDrives archives;
    if (!archives.Mount(options.machine, program, options.allNotes, error)) return fail(error);
    SetPictureCellWidth(options.pictureCells);

    File trace(nullptr, &std::fclose);
    if (!options.traceFile.empty()) {
        trace.reset(std::fopen(options.traceFile.c_str(), "w"));
        if (!trace) return fail("cannot write trace file \"" + options.traceFile + "\"");
    }

#ifdef __EMSCRIPTEN__
    if (!options.recordFile.empty()) return fail("--record: a web page writes no files");
#else
    // Made before the front-end takes the terminal, so that a file that
    // cannot be made is told plainly.
    std::unique_ptr<Recording> recording;
    if (!options.recordFile.empty()) {
        recording = std::make_unique<Recording>();
        if (!recording->Open(options.recordFile, options.pictureCells, title, error)) return fail(error);
    }
#endif

    std::unique_ptr<ScriptPlayer> player;
    std::unique_ptr<pc::Host> frontEnd;
    if (!OpenFrontEnd(program, title, options, std::move(events), player, frontEnd, error)) {
        return fail(error);
    }
    pc::ResetMachine(options.machine);
    if (options.hostPath.kind == HostPathKind::File && description.openAtStart != nullptr) {
        const std::string dosPath = pc::DosPathOfHostPath(options.hostPath.path);
        if (dosPath.empty()) {
            frontEnd.reset();
            return fail("\"" + options.hostPath.path.string() + "\" has no DOS name on drive C:");
        }
        description.openAtStart(dosPath);
    }
    pc::AttachHost(frontEnd.get());
    HostGuard hostGuard;
    TimeWatchGuard timeWatchGuard;
#ifndef __EMSCRIPTEN__
    if (recording) {
        Recording* watched = recording.get();
        pc::SetTimeWatch([watched](uint64_t from, uint64_t to) { watched->TimePasses(from, to); });
    }
#endif

    TraceSinkGuard traceGuard;
    if (trace) {
        std::FILE* file = trace.get();
        pc::SetTraceSink([file](uint64_t microseconds, std::string_view text) {
            std::fprintf(file, "%llu %.*s\n", static_cast<unsigned long long>(microseconds),
                         static_cast<int>(text.size()), text.data());
        });
    }

    int status = 0;
    try {
        description.entry();
        // A program that returns ends as DOS ends it, with exit code 0.
        pc::Terminate(0);
    } catch (const pc::ProgramExit& exit) {
        status = exit.code;
    } catch (const ScriptEnded&) {
        status = kScriptEndedStatus;
    } catch (const HostClosed& closed) {
        status = closed.status;
    }
    // The terminal is given back before anything more is written.
    pc::SetTimeWatch(nullptr);
    const uint64_t ended = pc::NowMicroseconds();
    pc::AttachHost(nullptr);
    frontEnd.reset();
#ifndef __EMSCRIPTEN__
    if (recording && !recording->Finish(ended, error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        if (status == 0) status = 1;
    }
#endif
    // A signal that came ends the run with its status, whenever it came.
    if (const int stopped = StopSignalStatus()) status = stopped;
    WriteFinalDumps(program, options.finalDumps);
    archives.TellLateNotes();
    // On the user's own folders a copy, move or delete that was not made is
    // told (the program shows nothing); --root keeps a DOS program's silence.
    if (!options.rootGiven) {
        for (const std::string& line : FileOperationNotes(pc::FileReports(), options.allNotes))
            std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
    }
    return status;
}

}  // namespace host
