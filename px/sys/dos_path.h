// A length-prefixed path as DOS sees it: at most 79 characters, ended by
// the first zero byte.
#pragma once

#include <string>

#include "px/sys/text.h"

namespace px {

inline std::string DosPath(const PathText& path) {
    std::string_view chars = path.view().substr(0, 79);
    return std::string(chars.substr(0, chars.find('\0')));
}

}  // namespace px
