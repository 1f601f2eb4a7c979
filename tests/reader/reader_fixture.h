// Helpers of the reader's tests: temporary directories, whole files, the
// built reader run headless, and a powered-on machine for unit tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace reader_test {

namespace fs = std::filesystem;

inline const fs::path kReaderBinary = PEMBRIX_BINARY_DIR "/reader/reader";
inline const fs::path kBuiltDataFile = PEMBRIX_BINARY_DIR "/reader/FENK-04.DAT";

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "reader_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int ExitStatus(int systemResult) {
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
}

// A 128-byte SAUCE record; only its first five bytes matter to the reader.
inline std::string Sauce() {
    std::string record = "SAUCE00";
    record.resize(128, ' ');
    return record;
}

// One section: the marker, the lines and the end marker, CR LF each.
inline std::string Section(const std::string& key, const std::vector<std::string>& lines) {
    std::string text = "***-[" + key + "];\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "***-[END];\r\n";
}

// A text screen of 80x25 cells, as a .bin dump holds it.
struct Screen {
    std::string cells;

    // Cell (row, column from 1): character and attribute.
    uint8_t Char(int row, int column) const {
        return static_cast<uint8_t>(cells.at((row - 1) * 160 + (column - 1) * 2));
    }
    uint8_t Attr(int row, int column) const {
        return static_cast<uint8_t>(cells.at((row - 1) * 160 + (column - 1) * 2 + 1));
    }
    // count characters of a row from a column.
    std::string Text(int row, int column, int count) const {
        std::string text;
        for (int c = 0; c < count; ++c) text.push_back(static_cast<char>(Char(row, column + c)));
        return text;
    }
};

// One headless run of the built reader in dir (drive C:), with the screen
// and the DAC at its end and its trace.
struct ReaderRun {
    int exitCode = -1;
    Screen screen;
    std::string dac;
    std::string json;  // mode, cursor and background
    std::string trace;
    std::string stderrText;

    int CountTrace(const std::string& text) const {
        int count = 0;
        for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

inline ReaderRun RunReader(const fs::path& dir, const std::string& keys) {
    ReaderRun run;
    const fs::path bin = dir / "final.bin";
    const fs::path dac = dir / "final.dac";
    const fs::path json = dir / "final.json";
    const fs::path trace = dir / "trace.txt";
    const fs::path err = dir / "stderr.txt";
    fs::remove(bin);
    fs::remove(dac);
    fs::remove(json);
    std::string command = "'" + kReaderBinary.string() + "' --headless --root '" + dir.string() +
                          "' --keys '" + keys + "'";
    for (const fs::path& dump : {bin, dac, json}) command += " --final '" + dump.string() + "'";
    command += " --trace '" + trace.string() + "' 2>'" + err.string() + "'";
    run.exitCode = ExitStatus(std::system(command.c_str()));
    run.screen.cells = ReadFile(bin);
    run.dac = ReadFile(dac);
    run.json = ReadFile(json);
    run.trace = ReadFile(trace);
    run.stderrText = ReadFile(err);
    return run;
}

// A machine powered on in virtual time with drive C: at root and no
// front-end; trace lines collected.
class ReaderMachine : public testing::Test {
protected:
    void SetUp() override { PowerOn(); }
    void TearDown() override {
        pc::SetTraceSink(nullptr);
        pc::AttachHost(nullptr);
    }
    void PowerOn() {
        pc::MachineConfig config;
        config.rootDirectory = dir.path().string();
        pc::AttachHost(nullptr);
        pc::ResetMachine(config);
        trace.clear();
        pc::SetTraceSink([this](uint64_t, std::string_view text) { trace.emplace_back(text); });
    }
    int CountTrace(const std::string& text) const {
        int count = 0;
        for (const std::string& line : trace) count += line == text ? 1 : 0;
        return count;
    }

    TempDir dir;
    std::vector<std::string> trace;
};

}  // namespace reader_test
