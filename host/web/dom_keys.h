// The browser's key events as keyboard BIOS key values, through the PC key
// table the front-ends share (host/common/pc_keys.h): the same keys as the
// window's. `code` names the key's place (KeyboardEvent.code), `key` what
// it types or its name (KeyboardEvent.key).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/common/pc_keys.h"

namespace host {

PressedKey PressedKeyForDomKey(std::string_view code, std::string_view key);

// The character a key event types, or 0 when it types none (named keys,
// dead keys).
char32_t TypedCharacterOfDomKey(std::string_view key);

}  // namespace host
