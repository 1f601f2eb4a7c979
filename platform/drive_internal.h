// The beneath-resolution of host paths that the host folder drive uses,
// open to the tests that hold it against links changed under it; and the
// hidden-name form of a copy's pending file, for the tests of file systems
// that have no unnamed files; and a copy made in pieces where a reflink
// would make it at once, for the tests that act between its pieces.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace pc::drive_internal {

// Opens the path (components separated by "/", "" the root itself) beneath
// the folder open as root, whose canonical host path is rootPath: a link is
// followed only while it stays beneath it (an absolute one only when it
// names a place under rootPath). -1 with errno otherwise.
int OpenBeneath(int root, std::string_view rootPath, std::string_view relative, int flags, mode_t mode);

// The walk by hand even where the kernel has openat2, for the tests.
extern bool forceBeneathWalk;

// Pending files under a hidden name even where the file system has unnamed
// ones (O_TMPFILE), for the tests.
extern bool forceNamedPending;

// Copies in pieces, looking between them, even where the file system
// shares the source's extents at once (a reflink, which has no pieces).
extern bool forcePiecewiseCopy;

}  // namespace pc::drive_internal
