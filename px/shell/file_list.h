// The file list: the names of one directory that match the file mask (or
// the two default masks), sorted, with one tag byte per entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "px/core/state.h"

namespace px {

// Rebuilds FileList, FileCount, TagFlags and CurrentIndex from BrowseDir
// and FileMask.
void ScanFiles();
// Orders entries 1 to FileCount ascending, byte by byte.
void SortFileList();
// The name of entry index (1-based), or the empty text outside the list.
Text<12> FileListName(uint16_t index);
bool IsDefaultMask(const Text<12>& mask);

// The FileMask that stands for the two default masks.
Text<12> DefaultMask();
// Takes a file specification as the mask to scan with: a directory part (up
// to its last "\" or "/", both separators to DOS) becomes BrowseDir, so that
// the directory the list comes from is the one every action on it uses; the
// rest becomes FileMask, or the default masks when it is empty. Without a
// directory part BrowseDir stays. (A drive prefix alone, as in C:*.ANS, stays
// in the mask: DOS resolves it against the same directory either way.)
void TakeFileSpec(std::string_view spec);

}  // namespace px
