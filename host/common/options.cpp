#include "host/common/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "host/common/option_table.h"
#include "platform/cp437.h"

namespace host {
namespace {

// Accepts plain decimal digits only: a sign, a blank, a trailing letter as in "640K" or a number
// too large for 64 bits fails. The caller's value is written on success alone.
bool ParseUnsigned(std::string_view text, uint64_t maximum, uint64_t& value) {
    if (text.empty()) return false;
    uint64_t parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed > maximum) return false;
    value = parsed;
    return true;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table; ParseClock checks it first.
int DaysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

pc::DateTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    pc::DateTime clock;
    clock.year = local.tm_year + 1900;
    clock.month = local.tm_mon + 1;
    clock.day = local.tm_mday;
    clock.hour = local.tm_hour;
    clock.minute = local.tm_min;
    // The C library may report second 60 for a leap second, which ParseClock would refuse as well.
    clock.second = std::min(local.tm_sec, 59);
    return clock;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    // An empty file is a success with empty text; only a failed open or a read error returns
    // false.
    return !in.bad();
}

std::optional<FrontEnd> FrontEndOption(std::string_view name) {
    if (name == "--headless") return FrontEnd::Headless;
    if (name == "--window") return FrontEnd::Window;
    if (name == "--terminal") return FrontEnd::Terminal;
    return std::nullopt;
}

// Applies one option that takes no value; false when the table has a flag
// that nothing here sets.
bool ApplyFlagOption(std::string_view name, Options& options, std::string& error) {
    if (const std::optional<FrontEnd> frontEnd = FrontEndOption(name)) {
        if (options.frontEnd != FrontEnd::Automatic && options.frontEnd != *frontEnd) {
            error = "choose one of --headless, --window and --terminal";
            return false;
        }
        options.frontEnd = *frontEnd;
        options.headless = *frontEnd == FrontEnd::Headless;
    } else if (name == "--no-mouse") {
        options.machine.mousePresent = false;
    } else if (name == "--help") {
        options.help = true;
    } else if (name == "--version") {
        options.version = true;
    } else if (name == "--all-notes") {
        options.allNotes = true;
    } else if (name == "--nine-dot") {
        options.pictureCells = pc::CellWidth::NineDots;
    } else {
        error = "host option \"" + std::string(name) + "\" is not handled";
        return false;
    }
    return true;
}

// Applies one option that takes a value.
bool ApplyValueOption(std::string_view name, const std::string& value, Options& options,
                      std::string& error) {
    pc::MachineConfig& machine = options.machine;
    uint64_t number = 0;
    if (name == "--root") {
        machine.rootDirectory = value;
        options.rootGiven = true;
    } else if (name == "--drive") {
        bool letter = value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
                      value[1] == '=';
        if (!letter) {
            error = "--drive wants L=DIR, got \"" + value + "\"";
            return false;
        }
        char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        machine.extraDrives.emplace_back(drive, value.substr(2));
    } else if (name == "--cd") {
        machine.startDirectory = value;
    } else if (name == "--clock") {
        if (!ParseClock(value, machine.startClock)) {
            error = "--clock wants \"YYYY-MM-DD HH:MM:SS\", got \"" + value + "\"";
            return false;
        }
    } else if (name == "--free-memory") {
        if (!ParseUnsigned(value, 640, number)) {
            error = "--free-memory wants kilobytes from 0 to 640, got \"" + value + "\"";
            return false;
        }
        machine.freeMemoryKb = static_cast<uint32_t>(number);
    } else if (name == "--disk-free") {
        if (!ParseUnsigned(value, uint64_t{1} << 40, number)) {
            error = "--disk-free wants kilobytes, got \"" + value + "\"";
            return false;
        }
        machine.diskFreeBytes = static_cast<int64_t>(number * 1024);
    } else if (name == "--keys") {
        options.scripts.push_back({"--keys", value});
    } else if (name == "--script") {
        std::string text;
        if (!ReadWholeFile(value, text)) {
            error = "cannot read script file \"" + value + "\"";
            return false;
        }
        options.scripts.push_back({value, text});
    } else if (name == "--final") {
        options.finalDumps.push_back(value);
    } else if (name == "--trace") {
        options.traceFile = value;
    } else if (name == "--record") {
        if (value.empty() || value.back() == '/') {
            error = "--record wants a file name (FILE.png and FILE.cast are written), got \"" + value + "\"";
            return false;
        }
        options.recordFile = value;
    } else {
        error = "host option \"" + std::string(name) + "\" is not handled";
        return false;
    }
    return true;
}

// An art pack is the first drive from D: that no --drive took; drive C: is
// the pack's directory, where the scratch file of a viewing can go. The DOS
// file specification is taken on the pack's drive: a mask without a drive
// or a leading backslash is its root's ("*.ANS" becomes "D:\*.ANS"), and
// without one the list shows every file of the pack.
void MountArchiveBeside(std::vector<std::string>& words, Options& options) {
    const HostPath& found = options.hostPath;
    char letter = 'D';
    for (const auto& [taken, directory] : options.machine.extraDrives)
        if (taken >= letter) letter = static_cast<char>(taken + 1);
    if (letter > 'Z') return;
    options.machine.extraDrives.emplace_back(letter, found.path.string());
    options.machine.rootDirectory = found.path.parent_path().string();
    const std::string root = std::string(1, letter) + ":\\";
    // Only the first word that is no switch is the file specification: "/V *.ANS" on drive D:
    // becomes "/V D:\*.ANS", and the words after it stay as they are.
    for (std::string& word : words) {
        if (IsSwitchWord(word)) continue;
        const bool placed = word.find(':') != std::string::npos || word.front() == '\\' || word.front() == '/';
        if (!placed) word = root + word;
        return;
    }
    words.push_back(root + "*.*");
}

// Takes the host path out of the DOS words and makes drive C: of it.
void TakeHostPath(std::vector<std::string>& words, Options& options) {
    // With --root the user has chosen drive C: already, so no word is looked up on the host.
    if (options.rootGiven) return;
    options.hostPath = FindHostPath(words);
    const HostPath& found = options.hostPath;
    // The word is copied into the message while its index is still valid, before anything is
    // erased.
    if (!found.problem.empty()) options.hostPathError = words[found.word] + ": " + found.problem;
    if (found.kind == HostPathKind::None) return;
    // The host path must not reach the program, which would read it as a DOS argument. The index
    // counts the words as FindHostPath saw them, so this comes before any other change to the
    // list.
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(found.word));
    if (found.kind == HostPathKind::Archive) {
        MountArchiveBeside(words, options);
        return;
    }
    // The path is canonical, so the parent of a file is the folder that really holds it, even when
    // the word was a link or a bare name.
    options.machine.rootDirectory =
        (found.kind == HostPathKind::Directory ? found.path : found.path.parent_path()).string();
}

}  // namespace

std::string DumpOverRecording(const Options& options, const std::string& named, const std::string& path) {
    if (options.recordFile.empty()) return "";
    // Absolute first: the standard library leaves a relative path whose
    // first part does not exist as it was written ("./x.png").
    auto resolved = [](const std::string& p) {
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(p, error);
        if (error) return std::filesystem::path(p).lexically_normal();
        std::filesystem::path canonical = std::filesystem::weakly_canonical(full, error);
        return error ? full.lexically_normal() : canonical;
    };
    const std::string picture = options.recordFile + ".png";
    if (path != picture && resolved(path) != resolved(picture)) return "";
    return named + " is the picture --record " + options.recordFile + " writes";
}

// Runs of blanks count as one, and blanks at either end add nothing: "  /V   A " gives "/V" and
// "A".
std::vector<std::string> SplitCommandTail(const std::string& tail) {
    std::vector<std::string> words;
    std::string word;
    for (char c : tail) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool ParseClock(const std::string& text, pc::DateTime& clock) {
    // Fixed layout: "YYYY-MM-DD HH:MM:SS".
    constexpr std::string_view kLayout = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kLayout.size()) return false;
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A "d" in the layout wants a digit; any other position wants that very character.
        if (kLayout[i] == 'd' ? !digit : text[i] != kLayout[i]) return false;
    }
    // The layout check has left nothing but digits at these places, so the conversion cannot
    // throw.
    auto field = [&](std::size_t at, std::size_t length) {
        return std::stoi(text.substr(at, length));
    };
    pc::DateTime parsed;
    parsed.year = field(0, 4);
    parsed.month = field(5, 2);
    parsed.day = field(8, 2);
    parsed.hour = field(11, 2);
    parsed.minute = field(14, 2);
    parsed.second = field(17, 2);
    // DOS keeps years from 1980 to 2107.
    if (parsed.year < 1980 || parsed.year > 2107) return false;
    if (parsed.month < 1 || parsed.month > 12) return false;
    // The month is known to be valid by now. "2023-02-29" fits the layout but fails here, as that
    // February has 28 days.
    if (parsed.day < 1 || parsed.day > DaysInMonth(parsed.year, parsed.month)) return false;
    if (parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59) return false;
    // The caller's clock changes only when every field has passed.
    clock = parsed;
    return true;
}

std::string ProgramName(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') return "program";
    std::string name = std::filesystem::path(argv0).filename().string();
    // A path that ends in a slash has no last component, so argv[0] is then used whole.
    return name.empty() ? std::string(argv0) : name;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    options = Options{};
    options.machine.virtualTime = true;
    options.machine.startClock = LocalTimeNow();
    std::error_code cwdError;
    std::filesystem::path cwd = std::filesystem::current_path(cwdError);
    options.machine.rootDirectory = cwdError ? std::string(".") : cwd.string();

    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // "--name", "--name value" or "--name=value"; of the short forms
        // only those the table names (-h: PX has no /H switch).
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const bool longForm = arg.size() >= 3 && arg.substr(0, 2) == "--";
        const OptionRow* row = FindOption(OptionScope::Host, name);
        if (!longForm && row == nullptr) break;
        if (row == nullptr) {
            error = "unknown host option \"" + std::string(name) + "\"";
            return false;
        }
        if (row->value.empty()) {
            if (equals != std::string_view::npos) {
                error = "host option \"" + std::string(name) + "\" takes no value";
                return false;
            }
            if (!ApplyFlagOption(row->name, options, error)) return false;
            continue;
        }
        std::string value;
        if (equals != std::string_view::npos) {
            value = std::string(arg.substr(equals + 1));
        } else {
            if (i + 1 >= argc) {
                error = "host option \"" + std::string(arg) + "\" needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!ApplyValueOption(row->name, value, options, error)) return false;
    }
    // The recording's picture is written when the program ends, as the
    // dumps are: one path for both would leave only one of them.
    for (const std::string& dump : options.finalDumps) {
        error = DumpOverRecording(options, "--final " + dump, dump);
        if (!error.empty()) return false;
    }

    std::vector<std::string> words(argv + i, argv + argc);
    TakeHostPath(words, options);
    // Drive C: is the user's own folder unless --root hands it over: the
    // program's scratch files then go to a private drive of the run's own,
    // and a move is the drives' own (a rename where it can be one).
    options.machine.privateScratch = !options.rootGiven;
    options.machine.storageMoves = !options.rootGiven;
    std::string tail;
    for (const std::string& word : words) {
        if (!tail.empty()) tail += ' ';
        tail += word;
    }
    // DOS sees its command line in code page 437, as it sees names and keys;
    // a character the code page lacks would reach the program as something
    // else, so such a line is refused.
    std::string dosTail;
    if (!pc::Utf8ToCp437(tail, dosTail)) {
        error = "the DOS command line \"" + tail + "\" has a character code page 437 lacks";
        return false;
    }
    options.machine.commandLine = SplitCommandTail(dosTail);
    return true;
}

}  // namespace host
