/*
 * Walks the script text once, left to right, and appends events to the caller's vector.
 * ParseScript cuts the tokens itself, because quoted text may hold blanks, and tries the forms in
 * order: quoted text, wait, snap, click, named key, single character. A wait makes no event of its
 * own: its time gathers in pendingDelay and goes into the next event appended, or into a closing
 * Pause. Characters pass from UTF-8 through a code point to a code page 437 byte and then a key
 * value. The first bad token stops the parse.
 */
#include "host/common/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "host/common/dumps.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace host {
namespace {

struct NamedKey {
    std::string_view name;
    uint16_t key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Enter", pc::key::Enter},         NamedKey{"Esc", pc::key::Escape},
    NamedKey{"Space", pc::key::Space},         NamedKey{"Backspace", pc::key::Backspace},
    NamedKey{"Tab", pc::key::Tab},             NamedKey{"Up", pc::key::Up},
    NamedKey{"Down", pc::key::Down},           NamedKey{"Left", pc::key::Left},
    NamedKey{"Right", pc::key::Right},         NamedKey{"Home", pc::key::Home},
    NamedKey{"End", pc::key::End},             NamedKey{"PgUp", pc::key::PageUp},
    NamedKey{"PgDn", pc::key::PageDown},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // above 0x7F may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Takes the whole text as one decimal number from 0 to maximum. Empty text, a sign, trailing
// characters ("12x") and values too large for 64 bits all give nullopt.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > maximum)
        return std::nullopt;
    return value;
}

// Decodes one UTF-8 sequence at text[at], advancing at; nullopt when malformed.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length; a continuation byte (0x80 to 0xBF) in this place
    // gives 0 and is refused.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                               : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For é (C3 A9), 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 0x2) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    // Moves on only after success, so a malformed sequence leaves the position unchanged.
    at += length;
    return code;
}

// The code page 437 byte whose glyph is the given character.
std::optional<uint8_t> Cp437ByteFor(char32_t code) {
    // Printable ASCII has the same value in code page 437; other characters are searched for in
    // the table, and the lowest matching byte wins.
    if (code >= 0x20 && code < 0x7F) return static_cast<uint8_t>(code);
    for (int byte = 0; byte < 256; ++byte) {
        if (pc::Cp437ToUnicode(static_cast<uint8_t>(byte)) == code) return static_cast<uint8_t>(byte);
    }
    return std::nullopt;
}

// The key events of the characters of a text; false on a character code page
// 437 has no glyph for.
bool AppendCharacters(std::string_view text, ScriptEvent pattern,
                      std::vector<ScriptEvent>& events) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::optional<char32_t> code = DecodeUtf8(text, at);
        if (!code) return false;
        std::optional<uint8_t> byte = Cp437ByteFor(*code);
        if (!byte) return false;
        pattern.key = pc::key::Character(*byte);
        events.push_back(pattern);
        // Only the first character carries the wait; the rest are due at once after it. The urgent
        // flag stays in pattern and so applies to each character.
        pattern.delayMicroseconds = 0;
    }
    return true;
}

std::optional<uint16_t> NamedKeyValue(std::string_view token) {
    for (const NamedKey& named : kNamedKeys) {
        if (EqualsIgnoringCase(token, named.name)) return named.key;
    }
    // The length of 5 allows exactly one letter after "Alt-", in either case.
    if (token.size() == 5 && StartsWith(token, "Alt-") &&
        std::isalpha(static_cast<unsigned char>(token[4]))) {
        return pc::key::Alt(static_cast<char>(std::toupper(static_cast<unsigned char>(token[4]))));
    }
    if (token.size() >= 2 && (token[0] == 'F' || token[0] == 'f')) {
        std::optional<uint64_t> n = ParseNumber(token.substr(1), 10);
        // The test for '0' refuses forms such as "F01", which ParseNumber alone would read as 1. A
        // lone "F" is too short for this branch and ends up as a bare character.
        if (n && *n >= 1 && token[1] != '0') return pc::key::Function(static_cast<int>(*n));
    }
    return std::nullopt;
}

// "COL,ROW" of a click token, 1-based, within the 80x25 cells of the mouse's
// virtual screen.
bool ParseCell(std::string_view text, ScriptEvent& event) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    std::optional<uint64_t> column = ParseNumber(text.substr(0, comma), 80);
    std::optional<uint64_t> row = ParseNumber(text.substr(comma + 1), 25);
    if (!column || !row || *column < 1 || *row < 1) return false;
    // Cells are 8 units each way: "10,5" gives x = 72, y = 32, and the last cell, "80,25", gives
    // 632 and 192.
    event.x = static_cast<uint16_t>((*column - 1) * 8);
    event.y = static_cast<uint16_t>((*row - 1) * 8);
    return true;
}

struct ClickToken {
    std::string_view prefix;
    pc::MouseButton button;
};
constexpr std::array kClickTokens = {
    ClickToken{"click:", pc::MouseButton::Left},
    ClickToken{"mclick:", pc::MouseButton::Middle},
    ClickToken{"rclick:", pc::MouseButton::Right},
};

std::string Quoted(std::string_view token) {
    return "\"" + std::string(token) + "\"";
}

}  // namespace

// Events are appended behind those already in the vector, and those of tokens before a bad one
// stay there when the result is false.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
    uint64_t pendingDelay = 0;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size()) break;

        std::size_t start = at;
        ScriptEvent event;
        // Copied into the event now, but pendingDelay is cleared only once an event has really
        // been appended.
        event.delayMicroseconds = pendingDelay;
        // A lone "!" is the character itself.
        if (text[at] == '!' && at + 1 < text.size() && !IsBlank(text[at + 1])) {
            event.urgent = true;
            ++at;
        }

        if (text[at] == '"') {
            // The next quote always closes the text, as there is no escape for one inside it.
            std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos) {
                error = "unterminated quoted text " + Quoted(text.substr(start));
                return false;
            }
            std::string_view quoted = text.substr(at + 1, close - at - 1);
            at = close + 1;
            // A closing quote must end the token: "ab"c is refused rather than split in two.
            if (at < text.size() && !IsBlank(text[at])) {
                error = "text after the closing quote in " +
                        Quoted(text.substr(start, at + 1 - start));
                return false;
            }
            if (!AppendCharacters(quoted, event, events)) {
                error = "a character without a code page 437 glyph in " +
                        Quoted(text.substr(start, at - start));
                return false;
            }
            // Empty quotes append no event, so the time waited so far is kept for the next token.
            if (!quoted.empty()) pendingDelay = 0;
            continue;
        }

        while (at < text.size() && !IsBlank(text[at])) ++at;
        // whole keeps the "!" for error messages, while token is what gets matched. Neither is
        // empty here, since a "!" is taken as a prefix only when a non-blank follows.
        std::string_view whole = text.substr(start, at - start);
        std::string_view token = whole.substr(event.urgent ? 1 : 0);

        if (StartsWith(token, "wait:")) {
            std::optional<uint64_t> ms = ParseNumber(token.substr(5), 100'000'000);
            if (!ms || event.urgent) {
                error = "bad wait token " + Quoted(whole) + " (wait:MS, no \"!\")";
                return false;
            }
            // Waits in a row add up: "wait:100 wait:50 a" makes the key due 150000 microseconds
            // after the previous event. The limit on a single wait keeps the product far below 64
            // bits.
            pendingDelay += *ms * 1000;
            continue;
        }

        bool parsed = false;
        if (StartsWith(token, "snap:")) {
            event.kind = EventKind::Snap;
            event.path = std::string(token.substr(5));
            // The ending is checked while parsing, so a wrong path is reported before any event of
            // the script is played.
            if (!DumpKindForPath(event.path)) {
                error = "snap token " + Quoted(whole) + " wants a path ending in " + DumpEndingsText();
                return false;
            }
            parsed = true;
        }
        for (const ClickToken& click : kClickTokens) {
            // Prefixes are matched from the token's start, so "mclick:" is not taken for "click:".
            if (!parsed && StartsWith(token, click.prefix)) {
                event.kind = EventKind::Click;
                event.button = click.button;
                if (!ParseCell(token.substr(click.prefix.size()), event)) {
                    error = "bad click token " + Quoted(whole) +
                            " (COL 1-80 and ROW 1-25, e.g. click:10,5)";
                    return false;
                }
                parsed = true;
            }
        }
        if (!parsed) {
            // Named keys go first; a token that matches none must then be exactly one character.
            if (std::optional<uint16_t> key = NamedKeyValue(token)) {
                event.key = *key;
                events.push_back(event);
                pendingDelay = 0;
                continue;
            }
            // A single bare character, possibly several bytes of UTF-8.
            std::size_t end = 0;
            std::optional<char32_t> code = DecodeUtf8(token, end);
            std::vector<ScriptEvent> one;
            // Decoding must use up the whole token, so "ab" fails with end at 1. The event goes to
            // a local vector, which therefore holds exactly one entry on success.
            if (!code || end != token.size() || !AppendCharacters(token, event, one)) {
                error = "unknown key token " + Quoted(whole);
                return false;
            }
            events.push_back(one.front());
            pendingDelay = 0;
            continue;
        }
        // Snaps and clicks arrive here with their fields filled in, and take the gathered wait
        // with them.
        events.push_back(event);
        pendingDelay = 0;
    }
    // A wait at the end still lets its time pass before the script ends.
    if (pendingDelay > 0) {
        ScriptEvent pause;
        pause.kind = EventKind::Pause;
        pause.delayMicroseconds = pendingDelay;
        events.push_back(pause);
    }
    return true;
}

}  // namespace host
