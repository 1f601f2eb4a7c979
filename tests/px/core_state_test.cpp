// The shared settings' cycles: the display mode (F2) and the modem speed
// (F4), from every value to the next, and from an unknown one.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "px/core/state.h"

namespace {

TEST(SharedSettings, Cycles) {
    const px::SettingsRecord saved = px::Settings;
    const std::pair<uint16_t, uint16_t> modes[] = {
        {0x8025, 0x8050}, {0x8050, 0x3225}, {0x3225, 0x3250}, {0x3250, 0x8025}, {0x0003, 0x8050}};
    for (auto [from, to] : modes) {
        px::Settings.DisplayMode = from;
        px::CycleDisplayMode();
        EXPECT_EQ(px::Settings.DisplayMode, to) << std::hex << from;
    }
    const std::pair<uint16_t, uint16_t> speeds[] = {
        {0, 14400}, {14400, 9600}, {9600, 2400}, {2400, 1200}, {1200, 0}, {7, 14400}};
    for (auto [from, to] : speeds) {
        px::Settings.Speed = from;
        px::CycleSpeed();
        EXPECT_EQ(px::Settings.Speed, to) << from;
    }
    px::Settings = saved;
}

}  // namespace
