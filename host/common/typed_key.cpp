/*
 * Finds the key value of a typed character: printable ASCII directly, other characters by
 * searching the upper half of code page 437 for their code point.
 */
#include "host/common/typed_key.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace host {

uint16_t KeyForTypedCharacter(char32_t code) {
    if (code >= 0x20 && code <= 0x7E) return pc::key::Character(static_cast<uint8_t>(code));
    if (code < 0x80) return 0;
    for (int c = 0x80; c <= 0xFF; ++c) {
        if (pc::Cp437ToUnicode(static_cast<uint8_t>(c)) == code) {
            return pc::key::Character(static_cast<uint8_t>(c));
        }
    }
    return 0;
}

}  // namespace host
