// A JSON string of UTF-8 text: quotes and backslashes escaped, control
// characters as \u00XX, the rest as it is.
#pragma once

#include <string>
#include <string_view>

namespace host {

void AppendJsonString(std::string& out, std::string_view text);

}  // namespace host
