// What every harness needs: a machine whose drive C: is a fresh temporary
// folder (removed at exit), PX started on it, and each input written there
// as the file the program then opens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "px/shell/startup.h"

namespace fuzz {

inline std::filesystem::path& Root() {
    static std::filesystem::path root;
    return root;
}

// The machine alone, for a harness of either program.
inline void StartMachine(const std::string& name, pc::Host* host = nullptr) {
    Root() = std::filesystem::temp_directory_path() /
             ("pembrix-fuzz-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Root(), ignored);
    });
    pc::MachineConfig config;
    config.rootDirectory = Root().string();
    config.mousePresent = false;
    pc::ResetMachine(config);
    if (host != nullptr) pc::AttachHost(host);
}

inline void StartPx(const std::string& format, pc::Host* host = nullptr) {
    StartMachine("px-" + format, host);
    px::ParseCommandLine();
}

inline void WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream(Root() / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
