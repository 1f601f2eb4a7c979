// The file operations a program made for its user (DosReportOperation), as
// the front-end tells them when the run ends: each one in order, the files
// named by their host paths.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace pc {

struct FileReport {
    FileOperation operation = FileOperation::Copy;
    // The host path of the file ("/home/me/art/b.ans"), or its DOS path
    // where no host folder holds it (a pack's member).
    std::string source;
    // The same of the target directory; empty for a delete.
    std::string target;
    // Why it was not made; empty when it was.
    std::string failure;
};

// Every report since the machine was reset.
const std::vector<FileReport>& FileReports();

}  // namespace pc
