// Art packs as read-only drives, read where they lie (host/common/
// pack_drive.h): every drive of the machine (C: and the further ones) whose
// host path is a file becomes the pack's drive. The members left out, and
// why, go to standard error: one line each up to a few, then one line that
// counts the rest by reason (every line with --all-notes); those found when
// a member is opened are told when the run ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

class PackDrive;

// True when the path names a regular file (not a folder): a drive given as
// one is an archive.
bool IsArchiveFile(const std::string& path);

// The packs of a run mounted as drives.
class ArchiveDrives {
public:
    ArchiveDrives() = default;
    ArchiveDrives(const ArchiveDrives&) = delete;
    ArchiveDrives& operator=(const ArchiveDrives&) = delete;
    ~ArchiveDrives();

    // False, with a message, when a pack cannot be read at all.
    bool Mount(pc::MachineConfig& machine, const std::string& program, bool allNotes, std::string& error);
    // Tells the members left out since the mount (those that failed to
    // unpack when they were opened).
    void TellLateNotes();

private:
    struct Mounted {
        std::string path;
        std::shared_ptr<PackDrive> drive;
        size_t told = 0;
    };
    bool MountOne(const std::string& path, char letter, pc::MachineConfig& machine, std::string& error);
    void Tell(Mounted& mounted);
    std::vector<Mounted> mounted_;
    std::string program_;
    bool allNotes_ = false;
};

}  // namespace host
