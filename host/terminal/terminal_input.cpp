/*
 * Turns the raw bytes from the terminal into key, mouse, interrupt and suspend events. Feed
 * appends to pending_ and has DecodeOne take one item at a time off its front; an ESC leads on to
 * DecodeEscape and from there to DecodeCsi. A step that runs out of bytes reports NeedMore before
 * it has pushed anything, so the same bytes are decoded afresh once more arrive. When none arrive,
 * Flush empties pending_ as typed keys. buttons_ carries the held mouse buttons from one report to
 * the next.
 */
#include "host/terminal/terminal_input.h"

#include <array>
#include <charconv>

#include "host/common/typed_key.h"
#include "host/common/utf8.h"
#include "platform/keyboard.h"

namespace host {
namespace {

constexpr char kEsc = 0x1B;
constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kDelete = 0x5300;
constexpr uint16_t kShiftTab = 0x0F00;

TerminalEvent KeyEvent(uint16_t key) {
    TerminalEvent event;
    event.key = key;
    return event;
}

// A key of 0 stands for no key in the tables below, so an unknown sequence is used up without an
// event.
void PushKey(uint16_t key, std::vector<TerminalEvent>& events) {
    if (key != 0) events.push_back(KeyEvent(key));
}

// The key of the final letter of ESC [ x or ESC O x; 0 for none.
uint16_t KeyOfFinalLetter(char final) {
    switch (final) {
    case 'A': return pc::key::Up;
    case 'B': return pc::key::Down;
    case 'C': return pc::key::Right;
    case 'D': return pc::key::Left;
    case 'H': return pc::key::Home;
    case 'F': return pc::key::End;
    case 'P': return pc::key::Function(1);
    case 'Q': return pc::key::Function(2);
    case 'R': return pc::key::Function(3);
    case 'S': return pc::key::Function(4);
    case 'Z': return kShiftTab;
    default: return 0;
    }
}

// The key of ESC [ n ~.
uint16_t KeyOfTildeNumber(int n) {
    switch (n) {
    case 1: case 7: return pc::key::Home;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return pc::key::End;
    case 5: return pc::key::PageUp;
    case 6: return pc::key::PageDown;
    // There is no number 16, so the two ranges take different offsets: 15 gives 15 - 10 = F5, and
    // 17 gives 17 - 11 = F6.
    case 11: case 12: case 13: case 14: case 15: return pc::key::Function(n - 10);
    case 17: case 18: case 19: case 20: case 21: return pc::key::Function(n - 11);
    default: return 0;
    }
}

// Alt with a letter or a digit (Alt-1..Alt-9 7800h..8000h, Alt-0 8100h).
uint16_t AltKey(char c) {
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
    if (c == '0') return 0x8100;
    return pc::key::Alt(c);
}

// The numbers of a parameter string "1;5" or "<0;12;3"; missing ones are 0.
std::vector<int> Parameters(std::string_view text) {
    // Holds at least one number on return, since even an empty text pushes a 0; DecodeCsi relies
    // on this when it takes element 0.
    std::vector<int> numbers;
    if (!text.empty() && (text[0] < '0' || text[0] > '9') && text[0] != ';') text.remove_prefix(1);
    while (true) {
        const std::size_t end = std::min(text.find(';'), text.size());
        int value = 0;
        // from_chars leaves value alone when there are no digits or the number overflows, so both
        // count as 0: "5;" gives 5 and 0.
        std::from_chars(text.data(), text.data() + end, value);
        numbers.push_back(value);
        if (end == text.size()) break;
        text.remove_prefix(end + 1);
    }
    return numbers;
}

}  // namespace

void TerminalInputDecoder::Feed(std::string_view bytes, std::vector<TerminalEvent>& events) {
    pending_.append(bytes);
    while (!pending_.empty()) {
        std::size_t used = 0;
        if (DecodeOne(used, events) == Step::NeedMore) return;
        pending_.erase(0, used);
    }
}

void TerminalInputDecoder::Flush(std::vector<TerminalEvent>& events) {
    if (pending_.empty()) return;
    std::string rest;
    if (pending_[0] == kEsc) {
        if (pending_ == "\x1bO") {
            PushKey(pc::key::Alt('O'), events);
        } else {
            PushKey(pc::key::Escape, events);
            rest = pending_.substr(1);
        }
    }
    // A cut UTF-8 sequence is dropped; the bytes after an ESC that did not
    // become a sequence are typed characters.
    pending_.clear();
    // An ESC [ 1 cut short becomes Escape, '[' and '1'.
    for (char c : rest) {
        if (c == kEsc) PushKey(pc::key::Escape, events);
        else PushKey(KeyForTypedCharacter(static_cast<unsigned char>(c)), events);
    }
}

TerminalInputDecoder::Step TerminalInputDecoder::DecodeOne(std::size_t& used,
                                                           std::vector<TerminalEvent>& events) {
    const auto byte = static_cast<unsigned char>(pending_[0]);
    used = 1;
    if (byte == kEsc) return DecodeEscape(used, events);
    // Tested ahead of the ranges below, which would otherwise turn Ctrl-C (3) and a suspend byte
    // such as Ctrl-Z (1Ah) into ordinary keys.
    if (byte == 0x03) {
        events.push_back({TerminalEvent::Kind::Interrupt});
    } else if (suspend_ != 0 && pending_[0] == suspend_) {
        events.push_back({TerminalEvent::Kind::Suspend});
    } else if (byte == 0x7F || byte == 0x08) {
        PushKey(pc::key::Backspace, events);
    } else if (byte >= 0x01 && byte < 0x20) {
        // The control code is the character itself: Enter arrives as 0Dh, since raw mode turns
        // ICRNL off, and Tab as 09h.
        PushKey(pc::key::Character(byte), events);
    } else if (byte >= 0x80) {
        const int length = Utf8SequenceLength(byte);
        if (length == 0) return Step::Done;
        if (pending_.size() < static_cast<std::size_t>(length)) return Step::NeedMore;
        used = static_cast<std::size_t>(length);
        PushKey(KeyForTypedCharacter(DecodeUtf8(std::string_view(pending_).substr(0, used))), events);
    } else {
        PushKey(KeyForTypedCharacter(byte), events);
    }
    return Step::Done;
}

TerminalInputDecoder::Step TerminalInputDecoder::DecodeEscape(std::size_t& used,
                                                              std::vector<TerminalEvent>& events) {
    // A lone ESC can't be told from the start of a sequence yet; Flush settles it after the pause.
    if (pending_.size() < 2) return Step::NeedMore;
    const char second = pending_[1];
    if (second == '[') return DecodeCsi(used, events);
    if (second == 'O') {
        if (pending_.size() < 3) return Step::NeedMore;
        used = 3;
        PushKey(KeyOfFinalLetter(pending_[2]), events);
        return Step::Done;
    }
    if (second == kEsc) {
        // ESC ESC: the first was the Escape key on its own.
        used = 1;
        PushKey(pc::key::Escape, events);
        return Step::Done;
    }
    used = 2;
    if (const uint16_t alt = AltKey(second)) {
        PushKey(alt, events);
        return Step::Done;
    }
    // Alt with a key that has no Alt value of its own: Escape, then the key.
    PushKey(pc::key::Escape, events);
    // Only the ESC is used up, so the next round of Feed decodes the second byte by itself.
    used = 1;
    return Step::Done;
}

TerminalInputDecoder::Step TerminalInputDecoder::DecodeCsi(std::size_t& used,
                                                           std::vector<TerminalEvent>& events) {
    // Linux console function keys: ESC [ [ A..E.
    if (pending_.size() >= 3 && pending_[2] == '[') {
        if (pending_.size() < 4) return Step::NeedMore;
        used = 4;
        const char letter = pending_[3];
        if (letter >= 'A' && letter <= 'E') PushKey(pc::key::Function(letter - 'A' + 1), events);
        return Step::Done;
    }
    // Runs over the parameter bytes 20h..3Fh; the first byte outside that range ends the sequence.
    // In ESC [ 1 ; 5 A this stops at index 5, the A, so used becomes 6 and the parameters are
    // "1;5".
    std::size_t at = 2;
    while (at < pending_.size() && pending_[at] >= 0x20 && pending_[at] <= 0x3F) ++at;
    if (at == pending_.size()) return Step::NeedMore;
    const char final = pending_[at];
    used = at + 1;
    const std::string_view parameters = std::string_view(pending_).substr(2, at - 2);
    if (final == 'M' && parameters.empty()) {
        // The older report: three bytes of button, column and row, each plus 32.
        if (pending_.size() < used + 3) return Step::NeedMore;
        // A press of the left button in the top left cell comes as 32, 33, 33 and gives code 0,
        // column 1, row 1.
        const int code = static_cast<unsigned char>(pending_[used]) - 32;
        const int column = static_cast<unsigned char>(pending_[used + 1]) - 32;
        const int row = static_cast<unsigned char>(pending_[used + 2]) - 32;
        used += 3;
        MouseReport(code, column, row, (code & 3) == 3, events);
        return Step::Done;
    }
    if (!parameters.empty() && parameters[0] == '<') {
        const std::vector<int> numbers = Parameters(parameters);
        if ((final == 'M' || final == 'm') && numbers.size() == 3) {
            MouseReport(numbers[0], numbers[1], numbers[2], final == 'm', events);
        }
        return Step::Done;
    }
    if (final == '~') {
        PushKey(KeyOfTildeNumber(Parameters(parameters)[0]), events);
    } else {
        PushKey(KeyOfFinalLetter(final), events);
    }
    return Step::Done;
}

// Keeps buttons_ up to date and pushes one event for a report that isn't the wheel's. In code,
// bits 0 and 1 name the button and 32 marks motion; the bits 4, 8 and 16 don't count here.
void TerminalInputDecoder::MouseReport(int code, int column, int row, bool release,
                                       std::vector<TerminalEvent>& events) {
    // Wheel reports (bit 6) move nothing and press nothing.
    if (code & 64) return;
    constexpr std::array<uint16_t, 4> kButtonBits = {1, 4, 2, 0};  // left, middle, right, none
    const uint16_t bit = kButtonBits[code & 3];
    TerminalEvent event;
    event.kind = TerminalEvent::Kind::Mouse;
    event.column = column;
    event.row = row;
    // Motion with a button down is no new press, so a drag reports the held buttons but leaves
    // pressed at 0.
    const bool motion = (code & 32) != 0;
    // With left and right held (3), an SGR release of code 2 leaves 3 & ~2 = 1, the left one; a
    // bit of 0 lets go of them all.
    if (release) {
        // The older report does not say which button was let go.
        buttons_ = bit == 0 ? 0 : static_cast<uint16_t>(buttons_ & ~bit);
    } else if (!motion && bit != 0) {
        buttons_ |= bit;
        event.pressed = bit;
    }
    event.buttons = buttons_;
    events.push_back(event);
}

}  // namespace host
