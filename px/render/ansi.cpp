// The ANSI sequence interpreter: the block loop of one file, the control
// characters, the collection of escape sequences and their execution.
#include "px/render/ansi.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/render/render_seam.h"
#include "px/sys/files.h"
#include "px/sys/services.h"

namespace px {

bool InSequence = false;
std::array<uint8_t, 256> SeqBuffer{};
uint8_t SeqLength = 0;
uint16_t SavedPos = kNothingSaved;
bool RenderAborted = false;
bool RenderOpened = false;
bool RenderCutShort = false;

namespace {

constexpr uint16_t kPollInterval = 256;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint8_t kEscape = 27;

uint16_t ReadCount = 0;
uint16_t ReadError = 0;

// The characters a sequence may end with; "J" and "n" end one only after
// "2" and "6".
constexpr bool IsFinal(uint8_t c) {
    switch (c) {
        case 'A': case 'C': case 'H': case 'm': case 's': case 'u': case 'B':
        case 'D': case 'K': case 'h': case 'l': case 'p': case 'f': case 'R':
            return true;
        default:
            return false;
    }
}

constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// An unsigned decimal number; empty gives 0, beyond the signed 32-bit range
// gives 0, otherwise the low 16 bits count.
uint16_t ReadNumber(const uint8_t* first, const uint8_t* last) {
    uint64_t value = 0;
    for (const uint8_t* p = first; p != last; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) return 0;
    }
    return static_cast<uint16_t>(value);
}

// The parameter text P of a sequence of n characters: SeqBuffer[1 .. n-2].
struct Parameters {
    const uint8_t* first = nullptr;
    const uint8_t* last = nullptr;
};

// 1-based position in P of the first character that is not allowed, or 0.
uint16_t FirstOffending(const Parameters& p, bool semicolons) {
    for (const uint8_t* c = p.first; c != p.last; ++c) {
        if (!IsDigit(*c) && !(semicolons && *c == ';')) {
            return static_cast<uint16_t>(c - p.first + 1);
        }
    }
    return 0;
}

bool HoldsDigit(const uint8_t* first, const uint8_t* last) {
    return std::any_of(first, last, [](uint8_t c) { return IsDigit(c); });
}

// The text after the offending character, up to and including the final
// character, reappears as ordinary text.
void Reject(uint16_t offending, uint8_t length) {
    PutChars(std::span<const uint8_t>(SeqBuffer.data() + offending + 1,
                                      SeqBuffer.data() + length));
}

// What a rendition number does to the attribute: the bits it keeps and the
// bits it sets. Numbers not listed keep everything. A list of numbers comes
// to one such pair too.
struct SgrEffect {
    uint8_t keep = 0xFF;
    uint8_t set = 0;

    uint8_t On(uint8_t attribute) const { return static_cast<uint8_t>((attribute & keep) | set); }
    SgrEffect Then(const SgrEffect& next) const {
        return {static_cast<uint8_t>(keep & next.keep), next.On(set)};
    }
};
constexpr uint16_t kSgrNumbers = 48;
constexpr std::array<SgrEffect, kSgrNumbers> kSgrEffects = [] {
    // ANSI colour order to PC colour numbers.
    constexpr std::array<uint8_t, 8> kPcColour{0, 4, 2, 6, 1, 5, 3, 7};
    std::array<SgrEffect, kSgrNumbers> effects{};
    effects[0] = {0x00, kPlainAttribute};
    effects[1] = {0xFF, 0x08};
    effects[5] = {0xFF, 0x80};
    for (int k = 0; k < 8; ++k) {
        effects[30 + k] = {0xF8, kPcColour[k]};
        effects[40 + k] = {0x8F, static_cast<uint8_t>(kPcColour[k] << 4)};
    }
    return effects;
}();

SgrEffect EffectOf(uint16_t value) { return value < kSgrNumbers ? kSgrEffects[value] : SgrEffect{}; }

// The effect of the parameters in one pass, the numbers read as ReadNumber
// reads them; with no digit at all the attribute becomes plain. Returns the
// place of the first character out of place instead (1-based), or 0.
uint16_t ParseRendition(const Parameters& p, SgrEffect& effect) {
    // Past the signed 32-bit range a number stays at kTooLarge and counts as 0.
    constexpr uint64_t kTooLarge = 0x80000000;
    auto number = [](uint64_t value) {
        return value == kTooLarge ? uint16_t{0} : static_cast<uint16_t>(value);
    };
    SgrEffect total;
    uint64_t value = 0;
    bool anyDigit = false;
    for (const uint8_t* c = p.first; c != p.last; ++c) {
        if (IsDigit(*c)) {
            anyDigit = true;
            value = std::min(value * 10 + (*c - '0'), kTooLarge);
        } else if (*c == ';') {
            total = total.Then(EffectOf(number(value)));
            value = 0;
        } else {
            return static_cast<uint16_t>(c - p.first + 1);
        }
    }
    effect = anyDigit ? total.Then(EffectOf(number(value))) : kSgrEffects[0];
    return 0;
}

// Art repeats a few dozen renditions over and over: the effects of the
// parameter texts met lately, each text of up to 16 characters its own key
// (zero-padded, with its length). A text has two places in its set; a new
// one takes the first and moves the text there to the second.
struct RememberedRendition {
    uint64_t low = 0;
    uint64_t high = 0;
    uint8_t length = 0xFF;
    SgrEffect effect;

    bool Holds(const RememberedRendition& key) const {
        return length == key.length && low == key.low && high == key.high;
    }
};
constexpr std::size_t kRenditionSets = 256;  // chosen by the top 8 bits of a hash
std::array<std::array<RememberedRendition, 2>, kRenditionSets> RememberedRenditions{};

uint64_t PaddedBytes(const uint8_t* bytes, std::size_t count) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, 8);
    return count >= 8 ? value : value & ((uint64_t{1} << (8 * count)) - 1);
}

void SelectRendition(const Parameters& p, uint8_t length) {
    const auto count = static_cast<std::size_t>(p.last - p.first);
    std::array<RememberedRendition, 2>* set = nullptr;
    RememberedRendition key;
    // SeqBuffer holds at least 16 bytes from the parameters' start.
    if (count <= 16) {
        key.low = PaddedBytes(p.first, count);
        key.high = count > 8 ? PaddedBytes(p.first + 8, count - 8) : 0;
        key.length = static_cast<uint8_t>(count);
        const uint64_t hash = (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu) ^ count;
        set = &RememberedRenditions[hash >> 56];
        for (const RememberedRendition& known : *set) {
            if (known.Holds(key)) {
                RenderAttribute = known.effect.On(RenderAttribute);
                return;
            }
        }
    }
    SgrEffect effect;
    if (uint16_t bad = ParseRendition(p, effect); bad != 0) {
        Reject(bad, length);
        return;
    }
    if (set != nullptr) {
        key.effect = effect;
        (*set)[1] = (*set)[0];
        (*set)[0] = key;
    }
    RenderAttribute = effect.On(RenderAttribute);
}

void MoveCursor(uint8_t final, const Parameters& p, uint8_t length) {
    uint16_t count = 1;
    if (length != 2) {
        if (uint16_t bad = FirstOffending(p, false); bad != 0) {
            Reject(bad, length);
            return;
        }
        count = ReadNumber(p.first, p.last);
    }
    switch (final) {
        case 'A': CursorUp(count); break;
        case 'B': CursorDown(count); break;
        case 'C': CursorForward(count); break;
        default: CursorBack(count); break;
    }
}

void PositionCursor(const Parameters& p, uint8_t length) {
    if (uint16_t bad = FirstOffending(p, true); bad != 0) {
        Reject(bad, length);
        return;
    }
    uint16_t row = 1;
    uint16_t column = 1;
    if (HoldsDigit(p.first, p.last)) {
        const uint8_t* semicolon = std::find(p.first, p.last, ';');
        row = (semicolon == p.first) ? 1 : ReadNumber(p.first, semicolon);
        if (semicolon != p.last && HoldsDigit(semicolon + 1, p.last)) {
            const uint8_t* end = std::find(semicolon + 1, p.last, ';');
            column = ReadNumber(semicolon + 1, end);
        }
    }
    row = std::clamp<uint16_t>(row, 1, ScreenLines);
    column = std::clamp<uint16_t>(column, 1, kRowCells);
    RenderPos = static_cast<uint16_t>((row - 1) * kRowBytes + (column - 1) * 2);
}

void ClearWindow() {
    if (CountRedraws) CountRedrawnFill(0, ' ', ScreenLines * kRowCells, kPlainAttribute);
    for (uint16_t i = 0; i < ScreenLines * kRowCells; ++i) {
        RenderBuffer[2 * i] = ' ';
        RenderBuffer[2 * i + 1] = kPlainAttribute;
    }
    std::memset(AttrStore(), kPlainAttribute, ScreenLines * kRowCells);
    if (mode::IsText(Settings.DisplayMode) && !Settings.ScrollbackOn) {
        FillWords(TextScreen(), 4000, kBlankCell);
    } else if (mode::IsPreview(Settings.DisplayMode)) {
        FillBytes(GraphicsScreen(), 64000, 0);
    }
    RenderPos = 0;
}

void EraseToEndOfRow() {
    const uint16_t cells = static_cast<uint16_t>((kRowBytes - RenderPos % kRowBytes) / 2);
    const uint8_t shown = Settings.AsciiOn ? kPlainAttribute : RenderAttribute;
    uint8_t* screen = TextScreen();
    if (CountRedraws) CountRedrawnFill(RenderPos, ' ', cells, RenderAttribute);
    for (uint16_t k = 0; k < cells; ++k) {
        const uint16_t offset = static_cast<uint16_t>(RenderPos + 2 * k);
        RenderBuffer[offset] = ' ';
        RenderBuffer[offset + 1] = RenderAttribute;
        AttrStore()[offset / 2] = RenderAttribute;
        if (mode::IsText(Settings.DisplayMode) && !Settings.ScrollbackOn) {
            screen[offset] = ' ';
            screen[offset + 1] = shown;
        } else if (mode::IsPreview(Settings.DisplayMode)) {
            RenderSeam.PreviewCell(' ', RenderAttribute, offset);
        }
    }
}

void Collect(uint8_t c) {
    SeqBuffer[SeqLength] = c;
    SeqLength = static_cast<uint8_t>(SeqLength + 1);
    if (SeqLength == 1) {
        if (c != '[') {
            InSequence = false;
            SeqLength = 0;
        }
        return;
    }
    if (IsFinal(c)) {
        ExecuteSequence();
        return;
    }
    if (SeqLength > 2) {
        const uint8_t before = SeqBuffer[SeqLength - 2];
        if ((before == '2' && c == 'J') || (before == '6' && c == 'n')) ExecuteSequence();
    }
}

// One look at the keyboard and the mouse; true when the user stops the
// render.
bool PollRenderInput() {
    if (KeyPressed()) {
        const uint16_t key = ReadKey();
        if (key == kEscape) {
            RenderAborted = true;
            return true;
        }
        if (!Settings.ScrollbackOn) {
            switch (key) {
                case 'A': case 'a': RenderSeam.ToggleAscii(); break;
                case 'G': case 'g': RenderSeam.ToggleGrey(); break;
                case 'I': case 'i': RenderSeam.ToggleIce(); break;
                case kF4: CycleSpeed(); break;
                default: break;
            }
        }
    }
    if (RightButtonDown()) {
        WaitRightReleased();
        RenderAborted = true;
        return true;
    }
    if (MiddleButtonDown() && !Settings.ScrollbackOn) {
        WaitMiddleRightReleased();
        RenderSeam.ToggleGrey();
    }
    return false;
}

void Backspace() {
    if (RenderPos == 0) return;
    RenderPos = static_cast<uint16_t>(RenderPos - 2);
    if (CountRedraws) CountRedrawnFill(RenderPos, ' ', 1, RenderBuffer[RenderPos + 1]);
    RenderBuffer[RenderPos] = ' ';
    if (mode::IsText(Settings.DisplayMode) && !Settings.ScrollbackOn) TextScreen()[RenderPos] = ' ';
}

void CarriageReturn() {
    RenderPos = static_cast<uint16_t>(RenderPos - RenderPos % kRowBytes);
    if (!Settings.ScrollbackOn) SetCursorPos(WhereRow(), 1);
}

enum class BlockEnd { More, Stop };

// What a byte is to the block loop: text, a character of a sequence's
// parameters (none of them ends a sequence, so a run of them is collected
// without a look at anything else), or a control that acts in and out of
// sequences.
enum class ByteKind : uint8_t { Text, Parameter, Control };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = '0'; c <= '9'; ++c) kinds[c] = ByteKind::Parameter;
    kinds[';'] = ByteKind::Parameter;
    for (int c : {8, 10, 13, 26, 27}) kinds[c] = ByteKind::Control;
    return kinds;
}();

// The runs of text and of parameters, most of the bytes of art, are
// scanned eight bytes at a time: a word's bytes of a kind are marked by the
// high bit of each.
constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The bytes of word whose values lie strictly between low and high (high at
// most 128). Seven-bit sums never carry into the next byte.
constexpr uint64_t BytesBetween(uint64_t word, uint64_t low, uint64_t high) {
    const uint64_t seven = word & (kEveryByte * 127);
    return (kEveryByte * (127 + high) - seven) & ~word & (seven + kEveryByte * (127 - low)) & kHighBits;
}

constexpr uint64_t ControlBytes(uint64_t word) {
    return BytesBetween(word, 7, 9) | BytesBetween(word, 9, 11) | BytesBetween(word, 12, 14) |
           BytesBetween(word, 25, 28);
}

constexpr uint64_t ParameterBytes(uint64_t word) {
    return BytesBetween(word, '0' - 1, '9' + 1) | BytesBetween(word, ';' - 1, ';' + 1);
}

uint64_t WordAt(const uint8_t* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The first marked byte of a word read little-endian.
std::size_t FirstMarked(uint64_t marks) { return static_cast<std::size_t>(std::countr_zero(marks) / 8); }

// How many of the count bytes from bytes on come before the first control.
std::size_t TextRun(const uint8_t* bytes, std::size_t count) {
    std::size_t n = 0;
    for (; n + 8 <= count; n += 8) {
        if (const uint64_t controls = ControlBytes(WordAt(bytes + n)); controls != 0) {
            return n + FirstMarked(controls);
        }
    }
    while (n < count && kByteKinds[bytes[n]] != ByteKind::Control) ++n;
    return n;
}

// "[", parameters and a final character at the front of bytes, when all
// of it is there and short enough to be collected whole, into SeqBuffer:
// what collecting it byte by byte does. Its length, or 0 for anything else,
// which goes byte by byte (and finds SeqBuffer past its "[" as it was or
// scribbled on, which is all the same to it).
uint8_t CollectWhole(const uint8_t* bytes, uint16_t available) {
    if (available == 0 || bytes[0] != '[') return 0;
    const uint16_t end = std::min<uint16_t>(available, kSeqLimit);
    uint8_t* seq = SeqBuffer.data();
    seq[0] = '[';
    uint16_t n = 1;
    bool scanned = false;
    // Whole words are copied: n + 8 stays within the limit, so inside SeqBuffer.
    while (n + 8 <= end) {
        const uint64_t word = WordAt(bytes + n);
        std::memcpy(seq + n, &word, 8);
        if (const uint64_t others = ~ParameterBytes(word) & kHighBits; others != 0) {
            n = static_cast<uint16_t>(n + FirstMarked(others));
            scanned = true;
            break;
        }
        n = static_cast<uint16_t>(n + 8);
    }
    if (!scanned) {
        while (n < end && kByteKinds[bytes[n]] == ByteKind::Parameter) {
            seq[n] = bytes[n];
            ++n;
        }
    }
    if (n == end || !IsFinal(bytes[n])) return 0;
    // A word copied the final character already; storing it again would
    // keep the rendition's reading of that word waiting.
    if (!scanned) seq[n] = bytes[n];
    return static_cast<uint8_t>(n + 1);
}

// Bytes first to last of the block, between two looks at the input: runs
// of parameters are collected, runs of text are written, anything else goes
// through the byte switch. Stop at byte 26.
BlockEnd RenderBytes(uint16_t first, uint16_t last) {
    const uint8_t* bytes = ReadBuffer.data();
    uint16_t i = first;
    while (i < last) {
        if (!InSequence) {
            const uint16_t start = i;
            i = static_cast<uint16_t>(i + TextRun(bytes + i, last - i));
            PutChars(std::span<const uint8_t>(bytes + start, bytes + i));
            if (i == last) break;
            if (bytes[i] == kEscape) {
                const uint8_t length = CollectWhole(bytes + i + 1, static_cast<uint16_t>(last - i - 1));
                if (length != 0) {
                    SeqLength = length;
                    ExecuteSequence();
                    i = static_cast<uint16_t>(i + 1 + length);
                    continue;
                }
            }
        } else if (SeqLength > 0) {
            uint8_t length = SeqLength;
            const uint16_t end = static_cast<uint16_t>(std::min<int>(last, i + (kSeqLimit - length)));
            uint8_t* seq = SeqBuffer.data();
            while (i < end && kByteKinds[bytes[i]] == ByteKind::Parameter) seq[length++] = bytes[i++];
            SeqLength = length;
            if (i == last) break;
        }
        if (SeqLength == kSeqLimit) ExecuteSequence();
        const uint8_t b = bytes[i++];
        switch (b) {
            case 8: Backspace(); break;
            case 10: NewLine(false); break;
            case 13: CarriageReturn(); break;
            case 26:
                InSequence = false;
                SeqLength = 0;
                return BlockEnd::Stop;
            case kEscape:
                if (InSequence) {
                    InSequence = false;
                    SeqLength = 0;
                    PutChar(kEscape);
                } else {
                    InSequence = true;
                }
                break;
            default:
                if (InSequence) {
                    Collect(b);
                } else {
                    PutChar(b);
                }
                break;
        }
    }
    return BlockEnd::More;
}

// The bytes of one block, with a look at the keyboard and the mouse (and
// at the picture's size) before every 256th; Stop at byte 26, when the user
// aborts or once the picture is full.
BlockEnd RenderBlock() {
    for (uint32_t i = 0; i < ReadCount; i += kPollInterval) {
        if (PollRenderInput()) return BlockEnd::Stop;
        if (PictureFull()) {
            RenderCutShort = true;
            return BlockEnd::Stop;
        }
        const auto last = static_cast<uint16_t>(std::min<uint32_t>(ReadCount, i + kPollInterval));
        if (RenderBytes(static_cast<uint16_t>(i), last) == BlockEnd::Stop) return BlockEnd::Stop;
    }
    return BlockEnd::More;
}

// The remaining rows of the window, without its blank bottom rows, become
// the last records, as far as the picture has room for them.
void WriteWindowRows() {
    uint16_t blankRows = 0;
    for (uint16_t row = ScreenLines; row >= 1 && IsBufferRowBlank(row); --row) ++blankRows;
    const bool asciiAttributes = mode::IsText(Settings.DisplayMode) && Settings.AsciiOn;
    uint16_t r = 0;
    for (; r < ScreenLines - blankRows && !PictureFull(); ++r) {
        std::memcpy(FinishedLine.data(), RenderBuffer.data() + r * kRowBytes, kRowBytes);
        if (asciiAttributes) {
            const uint8_t* store = AttrStore() + r * kRowCells;
            for (uint16_t k = 0; k < kRowCells; ++k) FinishedLine[2 * k + 1] = store[k];
        }
        RenderSeam.FinishedLine(FinishedLine.data());
        TopLine = static_cast<uint16_t>(TopLine + 1);
    }
    if (r < ScreenLines - blankRows) RenderCutShort = true;
    ClearRenderWindow();
    RenderSeam.CloseLines();
}

}  // namespace

void RenderFile(const PathText& path) {
    ResetRenderState();
    SavedPos = kNothingSaved;
    ReadError = 0;
    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &ReadCount, &ReadError);
    RenderOpened = ReadError == 0;
    RenderCutShort = false;
    if (!RenderOpened) return;
    if (Settings.ScrollbackOn) RenderSeam.OpenLines();
    if (mode::IsText(Settings.DisplayMode) && !Settings.ScrollbackOn) ClearTextScreen();
    RenderAborted = false;
    InSequence = false;
    SeqLength = 0;

    while (true) {
        // A sequence cut by the end of the block continues at the front of
        // the next one, collected again from its "[".
        if (SeqLength > 0) {
            std::memcpy(ReadBuffer.data() + kReadBufferSize - SeqLength, SeqBuffer.data(),
                        SeqLength);
        }
        ReadBlock(SeqLength);
        if (ReadCount == SeqLength || ReadError != 0) {
            if (InSequence && SeqLength >= 2) ExecuteSequence();
            InSequence = false;
            SeqLength = 0;
            break;
        }
        SeqLength = 0;
        if (RenderBlock() == BlockEnd::Stop) break;
    }

    CloseInput();
    if (RenderAborted) {
        if (Settings.ScrollbackOn) RenderSeam.CloseLines();
        return;
    }
    if (Settings.ScrollbackOn) WriteWindowRows();
    LineCount = static_cast<uint16_t>(TopLine - 1);
    TopLine = (LineCount > ScreenLines) ? static_cast<uint16_t>(LineCount - ScreenLines + 1) : 1;
}

void ExecuteSequence() {
    const uint8_t length = SeqLength;
    InSequence = false;
    SeqLength = 0;
    if (length < 2) return;
    const uint8_t final = SeqBuffer[length - 1];
    const Parameters p{SeqBuffer.data() + 1, SeqBuffer.data() + length - 1};
    const uint8_t first = SeqBuffer[1];
    if (final == 'm') {
        SelectRendition(p, length);
    } else if (final >= 'A' && final <= 'D') {
        MoveCursor(final, p, length);
    } else if (first == 's') {
        SavedPos = RenderPos;
    } else if (first == 'u') {
        if (SavedPos != kNothingSaved) RenderPos = SavedPos;
        SavedPos = kNothingSaved;
    } else if (final == 'H' || final == 'f') {
        PositionCursor(p, length);
    } else if (length >= 3 && first == '2' && SeqBuffer[2] == 'J') {
        ClearWindow();
    } else if (first == 'K' || first == 'k') {
        EraseToEndOfRow();
    }
}

void ApplySgr(uint16_t value) { RenderAttribute = EffectOf(value).On(RenderAttribute); }

void CursorUp(uint16_t count) {
    const uint16_t row = static_cast<uint16_t>(RenderPos / kRowBytes + 1);
    if (count < row) {
        RenderPos = static_cast<uint16_t>(RenderPos - count * kRowBytes);
    } else {
        RenderPos = static_cast<uint16_t>(RenderPos % kRowBytes);
    }
}

void CursorDown(uint16_t count) {
    const uint16_t row = static_cast<uint16_t>(RenderPos / kRowBytes + 1);
    if (ScreenLines - row < count) {
        RenderPos = static_cast<uint16_t>((ScreenLines - 1) * kRowBytes + RenderPos % kRowBytes);
    } else {
        RenderPos = static_cast<uint16_t>(RenderPos + count * kRowBytes);
    }
}

void CursorForward(uint16_t count) {
    const uint16_t column = static_cast<uint16_t>((RenderPos % kRowBytes) / 2);
    if (column + count > 79) {
        RenderPos = static_cast<uint16_t>(RenderPos - RenderPos % kRowBytes + 158);
    } else {
        RenderPos = static_cast<uint16_t>(RenderPos + 2 * count);
    }
}

void CursorBack(uint16_t count) {
    const uint16_t column = static_cast<uint16_t>((RenderPos % kRowBytes) / 2);
    if (count > column) {
        RenderPos = static_cast<uint16_t>(RenderPos - RenderPos % kRowBytes);
    } else {
        RenderPos = static_cast<uint16_t>(RenderPos - 2 * count);
    }
}

}  // namespace px
