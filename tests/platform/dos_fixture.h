// A machine whose drive C: is a fresh temporary host directory, with helpers
// to lay out host files and to list what a DOS search finds.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace dos_test {

namespace fs = std::filesystem;

// Gives a test an emulated machine whose drive C: is a new temporary host directory, and removes
// that directory afterwards. SetUp stores the directory in root and config and powers the machine
// on; a test that changes config later must call PowerOn again for the change to count. The Host
// helpers work on the host's files directly, relative to root, while Find and ReadAll go through
// the DOS calls, so a test can prepare on one side and check on the other.
class DosMachine : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dos_test_XXXXXX").string();
        // mkdtemp replaces the six X in the string itself, so it needs a writable buffer, and root
        // may be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        config.rootDirectory = root.string();
        PowerOn();
    }
    void TearDown() override {
        pc::AttachHost(nullptr);
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        fs::remove_all(root, ignored);
    }

    void PowerOn() { pc::ResetMachine(config); }

    void HostFile(const std::string& relative, const std::string& content = "") {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void HostDirectory(const std::string& relative) { fs::create_directories(root / relative); }
    std::string HostContent(const std::string& relative) {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void HostMode(const std::string& relative, mode_t mode) { chmod((root / relative).c_str(), mode); }
    mode_t HostModeOf(const std::string& relative) {
        struct stat info {};
        stat((root / relative).c_str(), &info);
        return info.st_mode & 0777;
    }

    // The names a search finds, in order.
    std::vector<std::string> Find(const std::string& mask, uint8_t attributes) {
        std::vector<std::string> names;
        // Each call overwrites the transfer area, so the name at offset 1Eh is copied before the
        // next one. A search without a match gives an empty list.
        for (uint16_t error = pc::DosFindFirst(mask, attributes); error == 0; error = pc::DosFindNext())
            names.emplace_back(reinterpret_cast<const char*>(pc::DosTransferArea() + 0x1E));
        return names;
    }

    std::string ReadAll(std::string_view path) {
        pc::DosResult opened = pc::DosOpen(path, 0);
        // Errors come back as text, such as <error 2>, so that one comparison covers both content
        // and failure.
        if (!opened.ok()) return "<error " + std::to_string(opened.error) + ">";
        std::string content;
        // Seven bytes make longer files take several reads through one handle.
        char buffer[7];
        for (pc::DosResult got; (got = pc::DosRead(opened.value, buffer, sizeof buffer)).value > 0;)
            content.append(buffer, got.value);
        pc::DosClose(opened.value);
        return content;
    }

    fs::path root;
    pc::MachineConfig config;
};

}  // namespace dos_test
