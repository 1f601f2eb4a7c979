// The file list: the names of one directory that match the file mask (or
// the two default masks), sorted, with one tag byte per entry.
#pragma once

#include <cstdint>

#include "px/shell/state.h"

namespace px {

// Rebuilds FileList, FileCount, TagFlags and CurrentIndex from BrowseDir
// and FileMask.
void ScanFiles();
// Orders entries 1 to FileCount ascending, byte by byte.
void SortFileList();

}  // namespace px
