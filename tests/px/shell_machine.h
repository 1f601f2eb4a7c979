// A freshly powered-on machine for in-process tests of PX, drive C: a new
// temporary host directory; helpers to lay out files and to read the text
// screen as characters and attributes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/video.h"
#include "px/shell/startup.h"
#include "tests/px/px_run.h"

namespace px_test {

namespace fs = std::filesystem;

class PxMachine : public testing::Test {
protected:
    void SetUp() override {
        config.rootDirectory = root.string();
        PowerOn();
    }

    void PowerOn() { pc::ResetMachine(config); }

    // Powers on with that command line and runs PX's start-up; the exit
    // code when the start-up ended the program.
    std::optional<int> Parse(std::vector<std::string> arguments) {
        config.commandLine = std::move(arguments);
        PowerOn();
        try {
            px::ParseCommandLine();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        return std::nullopt;
    }

    void HostFile(const std::string& relative, const std::string& content = "") {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string HostContent(const std::string& relative) {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool HostExists(const std::string& relative) { return fs::exists(root / relative); }

    // Characters and attributes of a text-screen row (1-based), from column 1.
    static std::string RowChars(int row, int columns = 80) {
        std::string text;
        const uint8_t* cells = pc::TextMemory() + (row - 1) * 160;
        for (int c = 0; c < columns; ++c) text += static_cast<char>(cells[c * 2]);
        return text;
    }
    static std::vector<uint8_t> RowAttrs(int row, int columns = 80) {
        std::vector<uint8_t> attrs;
        const uint8_t* cells = pc::TextMemory() + (row - 1) * 160;
        for (int c = 0; c < columns; ++c) attrs.push_back(cells[c * 2 + 1]);
        return attrs;
    }

    pxtest::TempDir temp{"px_test_"};
    fs::path root = temp.Path();
    pc::MachineConfig config;
};

}  // namespace px_test
