// Whole viewings through the real PX binary, headless, in a fresh
// temporary directory as drive C:, with a key script, a final cell dump
// and a trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/px/px_run.h"

namespace pxtest {

struct RunResult {
    int exitCode = -1;
    std::vector<uint8_t> cells;  // the final display, 160 bytes a row
    std::string trace;
};

// The words of a line as a shell splits them: blanks between words, and
// single quotes around a part that keeps its blanks and stars.
inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

class ViewRun {
public:
    ViewRun() { std::filesystem::create_directories(Path("art")); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path("art") / name, std::ios::binary) << bytes;
    }

    // Runs px with the switches after "--", the art folder as C:.
    RunResult Run(const std::string& keys, const std::string& switches,
                  const std::string& hostOptions = "") {
        const auto dump = Path("final.bin");
        const HeadlessResult run = RunHeadless({.root = Path("art"),
                                                .keys = keys,
                                                .hostOptions = Words(hostOptions),
                                                .finals = {dump},
                                                .trace = Path("trace.txt"),
                                                .arguments = Words(switches)});
        const std::string cells = ReadFile(dump);
        return {run.exitCode, std::vector<uint8_t>(cells.begin(), cells.end()), run.trace};
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(Path("art") / name); }
    std::filesystem::path Path(const std::string& name) const { return temp_.Path() / name; }

private:
    TempDir temp_{"px-view-"};
};

}  // namespace pxtest
