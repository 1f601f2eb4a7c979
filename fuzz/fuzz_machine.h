// What every harness needs: a machine whose drive C: is a fresh temporary
// folder (removed at exit), PX started on it, and each input written there
// as the file the program then opens.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "px/shell/startup.h"

namespace fuzz {

// A user who pages through a viewing: each wait for a key gets the next
// paging key; Enter ends the viewing.
class Pager : public pc::Host {
public:
    void Idle() override {
        static constexpr std::array<uint16_t, 9> kKeys = {0x4F00, 0x4D00, 0x5100, 0x4700, 0x4B00,
                                                          0x5000, 0x4900, 0x4800, 13};
        pc::KeyboardPush(kKeys[next_ % kKeys.size()]);
        ++next_;
        pc::AdvanceTo(pc::NowMicroseconds() + 1000);
    }
    void Poll() override {}
    void Restart() { next_ = 0; }

private:
    std::size_t next_ = 0;
};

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
