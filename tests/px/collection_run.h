// Running px --export on a collection from a test: small art made here,
// the run and its standard error, the index read back, the pictures there
// and which of them a run made anew.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/px/export_run.h"

namespace pxtest {

namespace fs = std::filesystem;

// Art of that many lines, coloured after the seed: other seeds, other bytes.
inline std::string Art(int lines, int seed) {
    std::string art;
    for (int line = 0; line < lines; ++line) {
        art += "\x1b[" + std::to_string(30 + (line + seed) % 8) + ";" + std::to_string(40 + (line / 3 + seed) % 8) +
               "m" + "line " + std::to_string(line) + " of piece " + std::to_string(seed) + "\xDB\xB1\r\n";
    }
    return art;
}

// A SAUCE record (with two comment lines) after the art.
inline std::string WithSauce(const std::string& art) {
    std::string bytes = art + "\x1A" + "COMNT";
    auto field = [](std::string text, std::size_t length) {
        text.resize(length, ' ');
        return text;
    };
    bytes += field("first comment", 64) + field("second \x82t\x82", 64);
    std::string record = "SAUCE00" + field("Night \x84 Day", 35) + field("Artist", 20) + field("Group", 20) + "19960307";
    const uint32_t size = static_cast<uint32_t>(art.size());
    for (int i = 0; i < 4; ++i) record += static_cast<char>(size >> (8 * i));
    record += '\x01';  // data type: character
    record += '\x01';  // file type: ANSi
    for (const uint16_t info : {uint16_t{80}, uint16_t{300}, uint16_t{0}, uint16_t{7}}) {
        record += static_cast<char>(info & 0xFF);
        record += static_cast<char>(info >> 8);
    }
    record += '\x02';  // comments
    record += '\x01';  // flags: iCE colour
    record += field("IBM VGA", 22);
    return bytes + record;
}

inline void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct CollectionRun {
    int exitCode = -1;
    std::string error;
};

inline CollectionRun Export(const fs::path& errorFile, std::vector<std::string> words) {
    std::vector<std::string> argv = {kPxBinary, "--export"};
    argv.insert(argv.end(), words.begin(), words.end());
    CollectionRun run;
    run.exitCode = RunProgram(argv, errorFile);
    run.error = ReadFile(errorFile);
    return run;
}

inline std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of a key of an index line: a text without its quotes, or a
// number, true, false or null as written.
inline std::string Field(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return "<none>";
    std::size_t start = at + marker.size();
    if (line[start] == '"') {
        std::string text;
        for (std::size_t i = start + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\') ++i;
            text += line[i];
        }
        return text;
    }
    const std::size_t end = line.find_first_of(",}", start);
    return line.substr(start, end - start);
}

// An index line without its outputs' sizes and times ("picture_file",
// "thumbnail_file"), which are those of the files one run made.
inline std::string WithoutOutputFiles(std::string line) {
    for (const std::string key : {"\"picture_file\":", "\"thumbnail_file\":"}) {
        const std::size_t at = line.find(key);
        if (at == std::string::npos) continue;
        const std::size_t end = line[at + key.size()] == '{' ? line.find('}', at) + 1 : line.find(',', at);
        line.erase(at, end - at);
    }
    return line;
}

// Every file beneath a folder, by its path there, but the index files and
// their journals.
inline std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.starts_with("index") || name.starts_with(".index")) continue;
        files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    }
    return files;
}

// Long pieces, so that the run is at work when it is stopped.
inline void LongCollection(const fs::path& in, int pieces) {
    for (int i = 0; i < pieces; ++i) Write(in / ("long" + std::to_string(i) + ".ans"), Art(3000, i));
}

// A file an output is written to before it is whole (".NAME.partial.png").
inline bool IsPartial(const std::string& name) { return name.find(".partial") != std::string::npos; }

// Every picture there is whole: a PNG signature, and its last chunk IEND.
inline void ExpectNoPartialPicture(const fs::path& out, const std::string& what) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (IsPartial(name) || !name.ends_with(".png")) continue;
        const std::string bytes = ReadFile(entry.path());
        EXPECT_TRUE(bytes.starts_with(kSignature) && bytes.ends_with(kEnd)) << what << ": " << entry.path();
    }
}

// A picture as a run left it: a run that draws it again makes a new file.
struct PictureFile {
    ino_t inode = 0;
    int64_t modified_ns = 0;
    bool operator==(const PictureFile&) const = default;
};

// Every whole picture beneath the output folder, by its path there.
inline std::map<std::string, PictureFile> Pictures(const fs::path& out) {
    std::map<std::string, PictureFile> pictures;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(out, ignored)) {
        const std::string name = entry.path().filename().string();
        if (IsPartial(name) || !name.ends_with(".png")) continue;
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        pictures[fs::relative(entry.path(), out).string()] =
            PictureFile{info.st_ino, int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
    }
    return pictures;
}

// The pictures of `before` that are not the same files now.
inline std::vector<std::string> Redrawn(const std::map<std::string, PictureFile>& before,
                                        const std::map<std::string, PictureFile>& after) {
    std::vector<std::string> redrawn;
    for (const auto& [path, file] : before) {
        const auto now = after.find(path);
        if (now == after.end() || !(now->second == file)) redrawn.push_back(path);
    }
    return redrawn;
}

// px --export with words, in a process group of its own (so that a signal
// can take every process of the run), $TMPDIR and standard error given.
inline pid_t StartExport(std::vector<std::string> words, const fs::path& scratch, const fs::path& errors) {
    words.insert(words.begin(), {kPxBinary, "--export"});
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        setenv("TMPDIR", scratch.c_str(), 1);
        const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error >= 0) dup2(error, STDERR_FILENO);
        std::vector<char*> raw;
        for (std::string& word : words) raw.push_back(word.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return child;
}

// Waits up to 20 s for the condition; whether it came.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// The bytes of a name as an index line's "..._bytes" field gives them:
// "%" and two hexadecimal digits for a byte.
inline std::string FromPercent(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// A modification time as the index writes it.
inline std::string IndexTime(const struct timespec& time) {
    struct tm fields {};
    gmtime_r(&time.tv_sec, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<long>(time.tv_nsec));
    return text;
}

}  // namespace pxtest
