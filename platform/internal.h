// What the blocks of the platform need of each other and nothing outside
// the platform uses: the power-on reset of each block, called by
// ResetMachine in this order.
#pragma once

#include "platform/machine.h"

namespace pc::internal {

void ResetClock(const MachineConfig& config);     // machine.cpp
void ResetVideo();                                // bios_video.cpp and the VGA blocks
void ResetKeyboard();                             // keyboard.cpp
void ResetMouse(const MachineConfig& config);     // mouse.cpp
void ResetSpeaker();                              // speaker.cpp
void ResetDos(const MachineConfig& config);       // dos_*.cpp
void ResetConsole();                              // console.cpp

// The host's Poll hook, called by the keyboard and mouse services.
void PollHost();

}  // namespace pc::internal
