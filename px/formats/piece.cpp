// The reading of a piece: the recognition of its format, then its look
// from the format's own rules, the SAUCE record where it means something,
// and the user's choices over both.
#include "px/formats/piece.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "px/formats/fonts.h"

namespace px {

namespace {

constexpr uint16_t kWideColumns = 160;
constexpr int kScreenColumns = 80;
// The XBin header's flag of the non-blink mode (iCE colours).
constexpr uint8_t kXBinNonBlink = 0x08;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The last component of a host or DOS path.
std::string_view LastName(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\:");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The name's last three characters, upper-cased: the viewing sequence's
// test for PCX and BIN.
std::string LastThree(std::string_view name) {
    name = LastName(name);
    return Upper(name.substr(name.size() - std::min<std::size_t>(3, name.size())));
}

// The text after the name's last dot, upper-cased.
std::string Extension(std::string_view name) {
    name = LastName(name);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : Upper(name.substr(dot + 1));
}

std::optional<ArtFormat> FormatOfName(std::string_view name) {
    const std::string last = LastThree(name);
    if (last == "ANS" || last == "ASC") return ArtFormat::Ansi;
    if (last == "BIN") return ArtFormat::Bin;
    if (last == "PCX") return ArtFormat::Pcx;
    return std::nullopt;
}

// An Artworx file has no signature: its version byte, then a palette of
// 6-bit values.
bool LooksLikeAdf(const PieceSample& sample) {
    if (sample.size < kAdfHeadBytes || sample.head.size() < 2) return false;
    return std::all_of(sample.head.begin() + 1, sample.head.end(), [](uint8_t value) { return value < 64; });
}

ArtFormat Recognise(const PieceSample& sample, std::string_view name, const SauceFacts& sauce) {
    if (const std::optional<ArtFormat> named = FormatOfName(name)) return *named;
    const uint8_t* head = sample.head.data();
    const std::size_t headSize = std::min<uint64_t>(sample.head.size(), sample.size);
    // The signatures are as long as the header they begin, and a file must
    // hold it whole.
    if (HasXBinSignature(head, headSize)) return ArtFormat::XBin;
    if (HasTundraSignature(head, headSize)) return ArtFormat::Tundra;
    if (HasIdfSignature(head, headSize)) return ArtFormat::Idf;
    if (sauce.present) {
        if (sauce.dataType == kSauceBinaryText) return ArtFormat::BinaryText;
        if (sauce.dataType == kSauceCharacter && sauce.fileType == kSaucePcboard) return ArtFormat::Pcboard;
        if (sauce.dataType == kSauceCharacter && sauce.fileType == kSauceAvatar) return ArtFormat::Avatar;
    }
    const std::string extension = Extension(name);
    if (extension == "ADF" && LooksLikeAdf(sample)) return ArtFormat::Adf;
    if (extension == "PCB") return ArtFormat::Pcboard;
    if (extension == "AVT") return ArtFormat::Avatar;
    return ArtFormat::Ansi;
}

// Whether the record's flags and font name are meant for a piece of this
// format: character data that is a stream of text, and binary text. ADF,
// iCE Draw and XBin pieces follow rules of their own.
bool RecordDescribes(ArtFormat format, const SauceFacts& sauce) {
    if (!sauce.present) return false;
    switch (format) {
        case ArtFormat::Ansi:
        case ArtFormat::Pcboard:
        case ArtFormat::Avatar:
        case ArtFormat::Tundra:
            return sauce.dataType == kSauceBinaryText ||
                   (sauce.dataType == kSauceCharacter &&
                    (sauce.fileType == kSauceAscii || sauce.fileType == kSauceAnsi ||
                     sauce.fileType == kSauceAnsimation || sauce.fileType == kSaucePcboard ||
                     sauce.fileType == kSauceAvatar || sauce.fileType == kSauceTundra));
        case ArtFormat::Bin:
        case ArtFormat::BinaryText: return sauce.dataType == kSauceBinaryText;
        default: return false;
    }
}

// The width a record gives: a text's columns, a binary text's file type
// (half its width).
uint16_t RecordColumns(ArtFormat format, const SauceFacts& sauce) {
    if (format == ArtFormat::Ansi && sauce.dataType == kSauceCharacter && sauce.fileType <= kSauceAnsimation &&
        sauce.tinfo1 >= 1 && sauce.tinfo1 <= kMostColumns) {
        return sauce.tinfo1;
    }
    if ((format == ArtFormat::Bin || format == ArtFormat::BinaryText) && sauce.dataType == kSauceBinaryText &&
        sauce.fileType > 0) {
        return static_cast<uint16_t>(sauce.fileType * 2);
    }
    return 0;
}

// The width of the format itself, as far as the first bytes tell.
uint16_t OwnColumns(ArtFormat format, const PieceSample& sample, const SauceFacts& sauce) {
    const uint8_t* head = sample.head.data();
    switch (format) {
        case ArtFormat::Bin: return kWideColumns;
        case ArtFormat::BinaryText: {
            const uint16_t columns = RecordColumns(format, sauce);
            return columns > 0 ? columns : kWideColumns;
        }
        case ArtFormat::XBin: {
            const uint16_t columns = Le16(head + 5);
            return columns == 0 ? kScreenColumns : columns;
        }
        case ArtFormat::Idf: {
            const uint16_t x1 = Le16(head + 4);
            const uint16_t x2 = Le16(head + 8);
            return x2 >= x1 && x2 - x1 < kMostColumns ? static_cast<uint16_t>(x2 - x1 + 1) : kScreenColumns;
        }
        case ArtFormat::Pcx: return 0;
        default: return kScreenColumns;
    }
}

}  // namespace

PieceSample SampleOf(const uint8_t* data, std::size_t size) {
    PieceSample sample;
    sample.size = size;
    sample.head = std::span<const uint8_t>(data, std::min(size, kSampleHeadBytes));
    const std::size_t tail = std::min(size, kSampleTailBytes);
    sample.tail = std::span<const uint8_t>(data + size - tail, tail);
    return sample;
}

bool NameDecides(std::string_view name) { return FormatOfName(name).has_value(); }

PieceReading ReadPiece(const PieceSample& sample, std::string_view name, const LookChoices& choices) {
    PieceReading reading;
    reading.sauce = ReadSauceFacts(sample.tail.data(), sample.tail.size());
    // The tail alone cannot say where the artwork ends (a comment block
    // lies before the record); the readers find that in the whole file.
    reading.sauce.dataBytes = 0;
    reading.format = Recognise(sample, name, reading.sauce);
    const ArtFormat format = reading.format;
    PieceLook& look = reading.look;

    const bool record = choices.followSauce && RecordDescribes(format, reading.sauce);
    look.columns = OwnColumns(format, sample, reading.sauce);
    if (record && RecordColumns(format, reading.sauce) > 0) look.columns = RecordColumns(format, reading.sauce);
    const bool widthChosen = format == ArtFormat::Ansi || format == ArtFormat::Bin || format == ArtFormat::BinaryText;
    if (widthChosen && choices.columns >= 1 && choices.columns <= kMostColumns) look.columns = choices.columns;

    if (format == ArtFormat::Pcx) look.drawing = PieceDrawing::Image;
    else if (format == ArtFormat::Pcboard || format == ArtFormat::Avatar) look.drawing = PieceDrawing::Rendered;
    else if (format == ArtFormat::Ansi && look.columns == kScreenColumns) look.drawing = PieceDrawing::Rendered;
    else look.drawing = PieceDrawing::Cells;

    // iCE colours: PX's own setting (on), or when blinking is asked for, as
    // the record says even where it is not followed; the XBin's flag,
    // always for ADF and iCE Draw pieces, the record's flag where it means
    // one.
    look.iceColours = !choices.blink || (reading.sauce.present && (reading.sauce.flags & kSauceNonBlink) != 0);
    if (format == ArtFormat::Adf || format == ArtFormat::Idf) look.iceColours = true;
    if (format == ArtFormat::XBin) look.iceColours = sample.head.size() > 10 && (sample.head[10] & kXBinNonBlink) != 0;
    if (record) look.iceColours = (reading.sauce.flags & kSauceNonBlink) != 0;
    if (choices.ice) look.iceColours = *choices.ice;
    look.blinking = choices.blink && !look.iceColours && format != ArtFormat::Pcx;

    look.nineDots = choices.nineDots;
    look.legacyAspect = choices.legacyAspect;
    if (record) {
        const uint8_t spacing = reading.sauce.flags & kSauceSpacingMask;
        if (spacing == kSauceEightDots) look.nineDots = false;
        if (spacing == kSauceNineDots) look.nineDots = true;
        if ((reading.sauce.flags & kSauceAspectMask) == kSauceLegacyAspect) look.legacyAspect = true;
    }

    if (record) look.fontName = reading.sauce.fontName;
    if (!choices.font.empty()) look.fontName = choices.font;
    return reading;
}

bool ReadPieceCells(const PieceReading& reading, const uint8_t* data, std::size_t size, ArtCanvas& canvas,
                    std::string& note) {
    bool read = false;
    switch (reading.format) {
        case ArtFormat::XBin: read = ReadXBin(data, size, canvas); break;
        case ArtFormat::Adf: read = ReadAdf(data, size, canvas); break;
        case ArtFormat::Idf: read = ReadIdf(data, size, canvas); break;
        case ArtFormat::Tundra: read = ReadTundra(data, size, canvas); break;
        case ArtFormat::Bin:
        case ArtFormat::BinaryText: read = ReadBinCells(data, size, reading.look.columns, canvas); break;
        case ArtFormat::Ansi:
            RenderAnsiCanvas(data, size, reading.look.columns, canvas);
            read = true;
            break;
        default: return false;
    }
    if (!read) return false;
    ApplyLook(reading.look, canvas, note);
    return true;
}

void ApplyLook(const PieceLook& look, ArtCanvas& canvas, std::string& note) {
    canvas.iceColours = look.iceColours;
    if (look.fontName.empty()) return;
    std::vector<uint8_t> glyphs;
    uint8_t height = 16;
    if (!LoadSauceFont(look.fontName, glyphs, height, note)) return;
    canvas.font = std::move(glyphs);
    canvas.fontHeight = height;
    canvas.font512 = false;
}

std::string PieceAnsiText(const PieceReading& reading, const uint8_t* data, std::size_t size) {
    if (reading.format == ArtFormat::Pcboard) return PcboardToAnsi(data, size);
    if (reading.format == ArtFormat::Avatar) return AvatarToAnsi(data, size);
    return {};
}

int ScanLinesOf(int fontHeight) { return fontHeight == 14 ? 350 : 400; }

// A screen of 80 cells of dots pixels shown 4:3 is 60 x dots pixel rows
// high: 480 for 8-dot cells, 540 for 9-dot ones, from its scan lines.
int StretchedRows(int rows, bool nineDots, int scanLines) {
    const int64_t shown = 60 * (nineDots ? 9 : 8);
    return static_cast<int>((rows * shown + scanLines / 2) / scanLines);
}

int UnstretchedRow(int y, bool nineDots, int scanLines) {
    const int64_t shown = 60 * (nineDots ? 9 : 8);
    return static_cast<int>(y * int64_t{scanLines} / shown);
}

int FirstStretchedRow(int row, bool nineDots, int scanLines) {
    const int64_t shown = 60 * (nineDots ? 9 : 8);
    return static_cast<int>((row * shown + scanLines - 1) / scanLines);
}

std::string_view FormatName(ArtFormat format) {
    switch (format) {
        case ArtFormat::Ansi: return "ansi";
        case ArtFormat::Bin:
        case ArtFormat::BinaryText: return "bin";
        case ArtFormat::Pcx: return "pcx";
        case ArtFormat::XBin: return "xbin";
        case ArtFormat::Adf: return "adf";
        case ArtFormat::Idf: return "idf";
        case ArtFormat::Tundra: return "tundra";
        case ArtFormat::Pcboard: return "pcboard";
        case ArtFormat::Avatar: return "avatar";
    }
    return "ansi";
}

std::span<const ArtEnding> ArtEndings() {
    static constexpr std::array<ArtEnding, 14> kEndings = {{
        {"ANS", "ansi", false}, {"ICE", "ansi", false}, {"ASC", "ascii", false}, {"BIN", "bin", false},
        {"PCX", "pcx", false}, {"XB", "xbin", false}, {"ADF", "adf", false}, {"IDF", "idf", false},
        {"TND", "tundra", false}, {"PCB", "pcboard", false}, {"AVT", "avatar", false}, {"NFO", "ascii", true},
        {"DIZ", "ascii", true}, {"TXT", "ascii", true},
    }};
    return kEndings;
}

const ArtEnding* ArtEndingOf(std::string_view name) {
    const std::string extension = Extension(name);
    for (const ArtEnding& ending : ArtEndings()) {
        if (ending.ending == extension) return &ending;
    }
    return nullptr;
}

bool IsArtName(std::string_view name) {
    const ArtEnding* ending = ArtEndingOf(name);
    return ending != nullptr && !ending->text;
}

}  // namespace px
