// Length-prefixed texts of code page 437: a length byte and at most N
// characters; an assigned text is cut to N.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace px {

template <std::size_t N>
struct Text {
    static_assert(N >= 1 && N <= 255);
    uint8_t length = 0;
    std::array<char, N> chars{};

    Text() = default;
    Text(std::string_view s) { Assign(s); }  // NOLINT: texts convert freely

    void Assign(std::string_view s) {
        length = static_cast<uint8_t>(std::min(s.size(), N));
        std::copy_n(s.data(), length, chars.data());
    }
    template <std::size_t M>
    void Assign(const Text<M>& other) { Assign(other.view()); }
    void Append(std::string_view s) {
        std::size_t room = N - length;
        std::size_t n = std::min(room, s.size());
        std::copy_n(s.data(), n, chars.data() + length);
        length = static_cast<uint8_t>(length + n);
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    void Clear() { length = 0; }
    bool Empty() const { return length == 0; }
    std::string_view view() const { return {chars.data(), length}; }
    char operator[](std::size_t i) const { return chars[i]; }  // 0-based
    char& operator[](std::size_t i) { return chars[i]; }
    template <std::size_t M>
    bool operator==(const Text<M>& other) const { return view() == other.view(); }
    bool operator==(std::string_view s) const { return view() == s; }
};

using PathText = Text<80>;
using LineText = Text<255>;

// Every byte from a to z becomes its capital; every other byte stays.
template <std::size_t N>
Text<N> UpperCase(const Text<N>& text) {
    Text<N> result = text;
    for (std::size_t i = 0; i < result.length; ++i) {
        char& c = result.chars[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

}  // namespace px
