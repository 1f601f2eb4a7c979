// The VGA's I/O ports the programs use: 3C4h/3C5h sequencer index/data,
// 3C7h DAC read address (reads back the DAC state: 0 = writing, 3 =
// reading), 3C8h DAC write address, 3C9h DAC data, 3DAh input status 1.
// Other ports ignore writes and read as FFh.
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {

void OutPort(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C4: vga::SequencerWriteIndex(value); break;
    case 0x3C5: vga::SequencerWriteData(value); break;
    case 0x3C7: vga::DacReadAddress(value); break;
    case 0x3C8: vga::DacWriteAddress(value); break;
    case 0x3C9: vga::DacWriteData(value); break;
    default: break;
    }
}

uint8_t InPort(uint16_t port) {
    switch (port) {
    case 0x3C4: return vga::SequencerReadIndex();
    case 0x3C5: return vga::SequencerReadData();
    case 0x3C7: return vga::DacState();
    case 0x3C8: return vga::DacWriteAddressValue();
    case 0x3C9: return vga::DacReadData();
    case 0x3DA: return vga::ReadInputStatus1();
    default: return 0xFF;
    }
}

}  // namespace pc
