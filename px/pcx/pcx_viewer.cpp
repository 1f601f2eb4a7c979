// The PCX viewer.
#include "px/pcx/pcx_viewer.h"

#include <algorithm>

#include "px/core/state.h"
#include "px/render/pipe_writer.h"
#include "px/sys/files.h"
#include "px/sys/services.h"
#include "px/view/centred_box.h"
#include "px/view/screen_mode.h"
#include "px/view/text_view.h"

namespace px {

PcxHeaderRecord PcxHeader;
std::array<uint8_t, kPcxRowBytes> PcxRow{};
std::string_view PcxRefusal;

namespace {

constexpr uint16_t kHeaderBytes = 128;
constexpr uint8_t kManufacturer = 10;
// The 256-colour palette at the end of the file: a marker byte and 256 x
// (red, green, blue).
constexpr int32_t kPaletteTailBytes = 769;
constexpr uint8_t kPaletteMarker = 12;
constexpr uint16_t kScreenRows = 200;
constexpr uint16_t kPlaneRowBytes = 40;
constexpr uint32_t kPlaneBytes = 65536;
constexpr uint16_t kEscape = 27;
constexpr uint32_t kMessageWait_us = 750000;
constexpr std::size_t kMessageColumns = 75;

enum class PcxKind { Colours16, Colours256 };

struct PcxDecoderRecord {
    PcxKind Kind = PcxKind::Colours16;
    // planes x bytes per line
    uint32_t RowLength = 0;
    uint32_t Column = 0;
    uint16_t Y = 0;
};
PcxDecoderRecord Decoder;

uint16_t ReadCount = 0;
uint16_t ReadError = 0;

// The box's middle line is empty; the message goes over it.
constexpr const char* kErrorBoxLine =
    "|08\xDE\xDB                                                                  "
    "         |08\xDB\xDD\r\n";

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

constexpr std::string_view kNotPcx = "Not a valid PCX file.";
constexpr std::string_view kNotPalette = "Only images with EGA or VGA palettes are currently supported.";
constexpr std::string_view kNot320x200 = "Only 320x200 mode is currently supported.";

void NotPcxMessage() {
    PcxRefusal = kNotPcx;
    WriteStandardOutput("Not a valid PCX file.\r\n");
    WaitMicroseconds(kMessageWait_us);
}

// The header palette keeps the low six bits of each byte (the EGA levels 0,
// 85, 170, 255 give 0, 21, 42, 63). Mode 0Dh shows colours 8-15 through DAC
// registers 16-23, so those get the header's colours 8-15 as well.
void EnterMode0D() {
    for (uint8_t& level : PcxHeader.Palette) level = static_cast<uint8_t>(level & 0x3F);
    SetVideoMode(0x0D);
    SetDacBlock(0, 16, PcxHeader.Palette.data());
    SetDacBlock(16, 8, PcxHeader.Palette.data() + 24);
}

// The palette lies in ReadBuffer after the marker byte, 8 bits a component.
void EnterMode13() {
    uint8_t* palette = ReadBuffer.data() + 1;
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(palette[i] >> 2);
    SetVideoMode(0x13);
    SetDacBlock(0, 256, palette);
}

// Puts count bytes of value into the row; each completed row goes to the
// screen, and the rest of the run goes on at the start of the next row.
// Bytes past the row buffer are dropped, and nothing after the last screen
// row is kept.
void PutRun(uint8_t value, uint8_t count) {
    for (uint8_t i = 0; i < count && Decoder.Y < kScreenRows; ++i) {
        if (Decoder.Column < kPcxRowBytes) PcxRow[Decoder.Column] = value;
        ++Decoder.Column;
        if (Decoder.Column == Decoder.RowLength) {
            ShowPcxRow(Decoder.Y);
            ++Decoder.Y;
            Decoder.Column = 0;
        }
    }
}

// A waiting key is taken; true when it was Escape.
bool EscapeWaiting() { return KeyPressed() && ReadKey() == kEscape; }

// Decodes from the current read position until dataBytes are used, the file
// gives no more, a read fails, Escape is waiting or the screen is full. A
// full block is worked through until at most its last byte is left; that
// byte, which may introduce a run whose value is in the next block, is
// carried over to the start of the next read.
void DecodeImage(int64_t dataBytes) {
    if (Decoder.RowLength == 0) return;
    int64_t used = 0;
    uint16_t keep = 0;
    while (used < dataBytes && Decoder.Y < kScreenRows) {
        ReadBlock(keep);
        if (EscapeWaiting()) return;
        // A byte carried over from the last block still counts: it may be
        // the file's last pixel byte.
        if (ReadError != 0 || ReadCount == 0) return;
        const uint16_t limit = ReadCount == kReadBufferSize ? kReadBufferSize - 1 : ReadCount;
        uint16_t taken = 0;
        while (taken < limit && used < dataBytes && Decoder.Y < kScreenRows) {
            const uint8_t b = ReadBuffer[taken];
            if (PcxHeader.Encoding != 0 && (b & 0xC0) == 0xC0) {
                // A run whose value would lie past the end of the file ends the image.
                if (taken + 1 >= ReadCount) return;
                PutRun(ReadBuffer[taken + 1], static_cast<uint8_t>(b & 0x3F));
                taken = static_cast<uint16_t>(taken + 2);
                used += 2;
            } else {
                PutRun(b, 1);
                ++taken;
                ++used;
            }
        }
        keep = taken < ReadCount ? 1 : 0;
    }
}

// The layouts the two modes show: four planes of one bit (16 colours, or
// fewer in one plane of one bit) and one plane of eight bits (256 colours).
// Three planes of eight bits (true colour), packed pixels of two or four
// bits and the like would come out as noise.
bool PaletteLayout() {
    if (PcxHeader.Planes == 4) return PcxHeader.BitsPerPixel == 1;
    if (PcxHeader.Planes == 1) return PcxHeader.BitsPerPixel == 1 || PcxHeader.BitsPerPixel == 8;
    return false;
}

// The old writers put the screen mode in the resolution fields; current
// ones put dots per inch there, and the picture's size is its window.
bool Fits320x200() {
    if (PcxHeader.HorizontalResolution == 320 && PcxHeader.VerticalResolution == 200) return true;
    const int32_t width = int32_t{PcxHeader.XMax} - PcxHeader.XMin + 1;
    const int32_t height = int32_t{PcxHeader.YMax} - PcxHeader.YMin + 1;
    return width == 320 && height == 200;
}

}  // namespace

bool ReadPcxHeader() {
    SeekInput(0, 1);
    ReadBlock(0);
    if (ReadCount < kHeaderBytes) return false;
    const uint8_t* h = ReadBuffer.data();
    PcxHeader.Manufacturer = h[0];
    PcxHeader.Version = h[1];
    PcxHeader.Encoding = h[2];
    PcxHeader.BitsPerPixel = h[3];
    PcxHeader.XMin = Word(h + 4);
    PcxHeader.YMin = Word(h + 6);
    PcxHeader.XMax = Word(h + 8);
    PcxHeader.YMax = Word(h + 10);
    PcxHeader.HorizontalResolution = Word(h + 12);
    PcxHeader.VerticalResolution = Word(h + 14);
    std::copy_n(h + 16, PcxHeader.Palette.size(), PcxHeader.Palette.begin());
    PcxHeader.Planes = h[65];
    PcxHeader.BytesPerLine = Word(h + 66);
    PcxHeader.PaletteInfo = Word(h + 68);
    return true;
}

// Mode 0Dh: each of the four planes takes 40 bytes from its part of the
// row; a plane whose part lies outside the row buffer, or a row that would
// lie outside the plane, is not written.
void ShowPcxRow(uint16_t y) {
    if (y >= kScreenRows) return;
    if (Decoder.Kind == PcxKind::Colours256) {
        MoveBytes(PcxRow.data(), GraphicsScreen() + y * kPcxRowBytes, kPcxRowBytes);
        return;
    }
    const uint32_t bytesPerLine = PcxHeader.BytesPerLine;
    const uint32_t target = y * bytesPerLine;
    if (target + kPlaneRowBytes > kPlaneBytes) return;
    for (uint32_t plane = 0; plane < 4; ++plane) {
        const uint32_t source = plane * bytesPerLine;
        if (source + kPlaneRowBytes > kPcxRowBytes) break;
        SetPlaneMask(static_cast<uint8_t>(1u << plane));
        WritePlanes(static_cast<uint16_t>(target), PcxRow.data() + source, kPlaneRowBytes);
    }
}

void PcxErrorBox(std::string_view message) {
    const uint16_t middle = static_cast<uint16_t>(ScreenLines / 2);
    ShowCentredBox(kErrorBoxLine);

    message = message.substr(0, kMessageColumns);
    LineText text("|0F");
    for (std::size_t i = 0; i < (kMessageColumns - message.size()) / 2; ++i) text.Append(' ');
    text.Append(message);
    SetCursorPos(static_cast<uint8_t>(middle + 1), 3);
    WritePipeText(text);
    WaitMicroseconds(kMessageWait_us);
}

namespace {

// False when the file could not be read or was refused, after its message.
bool ShowPcxImage(const PathText& path) {
    PcxRefusal = {};
    const uint32_t size = FileSizeOf(path);
    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &ReadCount, &ReadError);
    if (ReadError != 0) return false;
    const bool complete = ReadPcxHeader();
    CloseInput();

    if (!complete || PcxHeader.Manufacturer != kManufacturer) {
        NotPcxMessage();
        return false;
    }
    if ((PcxHeader.Version != 2 && PcxHeader.Version != 5) || !PaletteLayout()) {
        PcxRefusal = kNotPalette;
        PcxErrorBox(kNotPalette);
        return false;
    }
    if (!Fits320x200()) {
        PcxRefusal = kNot320x200;
        PcxErrorBox(kNot320x200);
        return false;
    }

    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &ReadCount, &ReadError);
    if (ReadError != 0) return false;
    SeekInput(-kPaletteTailBytes, 2);
    const bool tailFound = ReadError == 0;
    ReadBlock(0);
    int64_t dataBytes = 0;
    if (tailFound && ReadCount == kPaletteTailBytes && ReadBuffer[0] == kPaletteMarker) {
        Decoder.Kind = PcxKind::Colours256;
        EnterMode13();
        dataBytes = static_cast<int64_t>(size) - kHeaderBytes - kPaletteTailBytes;
    } else {
        Decoder.Kind = PcxKind::Colours16;
        EnterMode0D();
        dataBytes = static_cast<int64_t>(size) - kHeaderBytes;
    }
    Decoder.RowLength = static_cast<uint32_t>(PcxHeader.Planes) * PcxHeader.BytesPerLine;
    Decoder.Column = 0;
    Decoder.Y = 0;
    PcxRow.fill(0);

    SeekInput(kHeaderBytes, 1);
    if (ReadError == 0) DecodeImage(dataBytes);
    Beep();
    if (ReadKey() == kEscape && Settings.ViewAllOn) AbortRequested = true;
    CloseInput();
    SetScreenMode(mode::Browser);
    return true;
}

}  // namespace

// In a view-all run Escape ends the run: at the key wait after an image,
// or waiting in the keyboard buffer when the file was refused or could not
// be read (no key is read then). In a browser slide show an image never
// stops the show.
void ViewPcxFile(const PathText& path) {
    if (!ShowPcxImage(path)) TakeViewAllEscape();
}

}  // namespace px
