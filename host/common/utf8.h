// UTF-8, as terminals, windows and the text dumps speak it.
#pragma once

#include <string>
#include <string_view>

namespace host {

void AppendUtf8(std::string& out, char32_t code);

// The length of the sequence that starts with this byte: 1 to 4, or 0 for a
// byte that cannot start one.
int Utf8SequenceLength(unsigned char lead);

// The code point of one whole sequence (as long as Utf8SequenceLength says);
// U+FFFD when it is malformed.
char32_t DecodeUtf8(std::string_view sequence);

// Whether the bytes are UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// Bytes as a line of standard error may show them: control characters (C0,
// DEL and C1) and bytes that are no UTF-8 as '?'.
std::string PrintableText(std::string_view bytes);

}  // namespace host
