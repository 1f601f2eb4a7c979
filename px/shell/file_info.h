// What the information panel shows about a file: an artist and a
// description from its SAUCE record, its description trailer or the
// built-in tables; and the small texts the shell forms around names, the
// date and the time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "px/sys/text.h"

namespace px {

extern Text<20> FileArtist;
extern Text<36> FileDescription;
extern std::array<uint8_t, 128> SauceRecord;

struct ArtistRow {
    std::string_view code;    // the first three characters of the name
    std::string_view artist;  // at most 18 characters
};
struct TypeRow {
    std::string_view extension;
    std::string_view description;  // at most 19 characters
};
extern const std::array<ArtistRow, 27> ArtistTable;
extern const std::array<TypeRow, 12> TypeTable;
constexpr std::string_view kUnknownText = "i dunno";

// Sets FileArtist and FileDescription for the entry at CurrentIndex.
void IdentifyFile();
bool ReadSauce(const PathText& path);
bool ReadDescriptionTrailer(const PathText& path);

// The characters after the first dot, at most 3, in capitals.
Text<3> FileExtension(std::string_view name);
// The characters before the first dot, in capitals; a name without a dot
// whole and unchanged.
Text<12> FileBaseName(std::string_view name);

Text<8> FormatDate();  // m/dd/yy
Text<8> FormatTime();  // h:mm am

}  // namespace px
