// File identification for the information panel, and the name, date and
// time texts.
#include "px/shell/file_info.h"

#include <algorithm>
#include <cstring>

#include "px/core/state.h"
#include "px/shell/file_list.h"
#include "px/sys/files.h"
#include "px/sys/services.h"

namespace px {

// Finds an artist and a description for the selected file and leaves them in FileArtist and
// FileDescription for the panel. IdentifyFile tries the SAUCE record at the file's end, then the
// description trailer, and falls back on tables keyed by the name's first three characters and its
// extension. Both readers go through ReadTail and share ReadBuffer, so each one overwrites what
// the other read. The date and time formatters at the end stand apart from this.
Text<20> FileArtist;
Text<36> FileDescription;
std::array<uint8_t, 128> SauceRecord{};

constinit const std::array<ArtistRow, 27> ArtistTable{{
    {"US-", "Multiple Artists"},
    {"AX-", "Axolotl"},
    {"BR-", "Brine"},
    {"CQ-", "Cinquefoil"},
    {"DV-", "Dovetail"},
    {"EM-", "Embertusk"},
    {"FJ-", "Fjordling"},
    {"GH-", "Ghostmoth"},
    {"HZ-", "Hazelquill"},
    {"IK-", "Inkwell Kid"},
    {"JN-", "Juniper Night"},
    {"KV-", "Kestrel Vane"},
    {"LQ-", "Lumiquark"},
    {"MW-", "Mothwing"},
    {"NX-", "Nixel"},
    {"OP-", "Opaline"},
    {"PQ-", "Pixquill"},
    {"RF-", "Rustfern"},
    {"SV-", "Saltvane"},
    {"TW-", "Tidewhisk"},
    {"VR-", "Velvet Rook"},
    {"WZ-", "Wizzleglass"},
    {"YB-", "Yarrowbit"},
    {"QLM", "Quillmarrow"},
    {"TRX", "Trixel"},
    {"OBL", "Oblong Owl"},
    {"DK_", "Duskfall"},
}};

constinit const std::array<TypeRow, 12> TypeTable{{
    {"OST", "Ostrel extravaganza"},
    {"ANS", "general ansi"},
    {"BIN", "160-column ansi"},
    {"PCX", "PCX image file"},
    {"ASC", "ascIi fun stuff"},
    {"KOB", "Kobalt Crew pack"},
    {"QRZ", "Quartz Rose art"},
    {"MTH", "Moth Hollow pack"},
    {"VLT", "Velvet Lantern"},
    {"GLM", "Gloam Circle"},
    {"DRF", "Driftwood Ink"},
    {"SPK", "Sparkwheel Guild"},
}};

namespace {

constexpr uint16_t kSauceBytes = 128;
// The end-of-file byte at 0, the length at 14 and up to 36 characters from 15: 15 + 36 = 51.
constexpr uint16_t kTrailerBytes = 51;
constexpr uint8_t kEndOfFile = 26;

char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Reads the last `bytes` bytes of the file into ReadBuffer; false when the
// file cannot be opened or holds fewer bytes.
// The count and error variables the block reader keeps writing to while a
// file read here is registered with it.
uint16_t TailCount = 0;
uint16_t TailError = 0;

// OpenInput is given the addresses of TailCount and TailError, so the later calls report through
// them. A failed open returns without closing; after a good one CloseInput runs even if the seek
// failed. The count test rejects files shorter than the tail asked for.
bool ReadTail(const PathText& path, uint16_t bytes) {
    TailCount = 0;
    TailError = 0;
    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &TailCount, &TailError);
    if (TailError != 0) return false;
    SeekInput(-static_cast<int32_t>(bytes), 2);
    bool positioned = TailError == 0;
    if (positioned) ReadBlock(0);
    CloseInput();
    return positioned && TailError == 0 && TailCount >= bytes;
}

// A view onto the bytes themselves, good only until the buffer behind it is filled again.
std::string_view Field(const uint8_t* bytes, std::size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

}  // namespace

// The title takes 35 bytes from offset 7 and the author 20 from 7 + 35 = 42. On failure neither
// text is touched, so the next source can be tried.
bool ReadSauce(const PathText& path) {
    if (!ReadTail(path, kSauceBytes)) return false;
    if (std::memcmp(ReadBuffer.data(), "SAUCE", 5) != 0) return false;
    std::copy_n(ReadBuffer.begin(), kSauceBytes, SauceRecord.begin());
    FileArtist.Assign(Field(SauceRecord.data() + 42, 20));
    FileDescription.Assign(Field(SauceRecord.data() + 7, 35));
    return true;
}

bool ReadDescriptionTrailer(const PathText& path) {
    if (!ReadTail(path, kTrailerBytes)) return false;
    if (ReadBuffer[0] != kEndOfFile) return false;
    FileArtist.Assign(kUnknownText);
    // The length byte comes from the file; capping it, say 200 to 36, keeps the text inside the 51
    // bytes read.
    uint8_t length = std::min<uint8_t>(ReadBuffer[14], 36);
    FileDescription.Assign(Field(ReadBuffer.data() + 15, length));
    return true;
}

Text<3> FileExtension(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    Text<3> extension(name.substr(dot + 1, 3));
    return UpperCase(extension);
}

Text<12> FileBaseName(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return Text<12>(name);
    return UpperCase(Text<12>(name.substr(0, dot)));
}

void IdentifyFile() {
    Text<12> name = FileListName(BrowserState.CurrentIndex);
    PathText path = BrowserState.BrowseDir;
    path.Append(name.view());
    Text<3> extension = FileExtension(name.view());

    // An empty name, as FileListName gives for entry 0, must not reach the readers, since path
    // would then be the bare directory. A trailer counts as found, so its unknown artist is not
    // looked up in ArtistTable.
    bool found = !name.Empty() && (ReadSauce(path) || ReadDescriptionTrailer(path));
    if (!found) {
        FileArtist.Assign(kUnknownText);
        if (name.length >= 3) {
            // Table codes are in capitals, so the prefix is raised to match names in either case.
            std::array<char, 3> prefix{Capital(name[0]), Capital(name[1]), Capital(name[2])};
            std::string_view code(prefix.data(), 3);
            for (const ArtistRow& row : ArtistTable) {
                if (row.code == code) FileArtist.Assign(row.artist);
            }
        }
        FileDescription.Assign(kUnknownText);
        for (const TypeRow& row : TypeTable) {
            if (!extension.Empty() && row.extension == extension.view()) {
                FileDescription.Assign(row.description);
            }
        }
    }
    // Comes last so that it replaces even a description read from the file; the artist is kept.
    if (extension == "EXE" || extension == "COM") FileDescription.Assign("executable file");
}

namespace {

// Writes the last two decimal digits at most: 7 gives "7", or "07" with twoDigits.
void AppendNumber(Text<8>& text, unsigned value, bool twoDigits) {
    if (twoDigits || value >= 10) text.Append(static_cast<char>('0' + value / 10 % 10));
    text.Append(static_cast<char>('0' + value % 10));
}

}  // namespace

Text<8> FormatDate() {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    GetDate(year, month, day);
    Text<8> text;
    AppendNumber(text, month, false);
    text.Append('/');
    AppendNumber(text, day, true);
    text.Append('/');
    AppendNumber(text, year % 100, true);
    return text;
}

Text<8> FormatTime() {
    uint8_t hour = 0;
    uint8_t minute = 0;
    GetTime(hour, minute);
    std::string_view suffix = " am";
    if (hour > 11) {
        hour = static_cast<uint8_t>(hour - 12);
        suffix = " pm";
    }
    // Tested after the subtraction so that it catches both midnight and noon: 0:05 becomes 12:05
    // am, 12:05 becomes 12:05 pm and 13:05 becomes 1:05 pm.
    if (hour == 0) hour = 12;
    Text<8> text;
    AppendNumber(text, hour, false);
    text.Append(':');
    AppendNumber(text, minute, true);
    text.Append(suffix);
    return text;
}

}  // namespace px
