// The data file FENK-04.DAT: the start-up checks that refuse to
// run without a sound file, the error exit, and the line source of one
// article section (marker line "***-[KEY];" to "***-[END];").
#pragma once

#include <cstdint>
#include <string_view>

#include "reader/text_file.h"

namespace reader {

inline constexpr std::string_view kDataFileName = "FENK-04.DAT";

// Returns only when the file exists and ends in a SAUCE record.
void CheckDataFile();
bool FileExists(std::string_view name);
bool HasSauceRecord(std::string_view name);
[[noreturn]] void Fail(std::string_view message, int exitCode);
void ErrorBeep();

// ---- SectionReader.
void OpenSection(std::string_view key);
// The next article line; false at "***-[END];" or at the end of the file.
bool NextArticleLine(LineText& line);
void CloseSection();

}  // namespace reader
