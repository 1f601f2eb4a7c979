/*
 * Replaces drives that name a pack file with pack drives before the machine runs, and prints which
 * members were left out. Mount goes through the root and the further drives, MountOne opens each
 * pack and records it in mounted_, and Tell prints what has been added since that pack's last
 * report, at the mount and again from TellLateNotes.
 */
#include "host/packs/archive_drive.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/packs/pack_drive.h"

namespace host {

bool IsArchiveFile(const std::string& path) {
    std::error_code error;
    // The error_code form does not throw for a path that is missing or cannot be read; it answers
    // false, and the drive is then left as it was given.
    return std::filesystem::is_regular_file(path, error);
}

ArchiveDrives::~ArchiveDrives() = default;

bool ArchiveDrives::MountOne(const std::string& path, char letter, pc::MachineConfig& machine,
                             std::string& error) {
    std::string reason;
    std::shared_ptr<PackDrive> drive = OpenPackDrive(path, reason);
    if (!drive) {
        error = path + ": " + reason;
        return false;
    }
    machine.storageDrives.emplace_back(letter, drive);
    // The machine and this list share the drive, so that it can still be asked for late notes when
    // the run ends.
    mounted_.push_back({path, drive, 0});
    Tell(mounted_.back());
    return true;
}

bool ArchiveDrives::Mount(pc::MachineConfig& machine, const std::string& program, bool allNotes,
                          std::string& error) {
    program_ = program;
    allNotes_ = allNotes;
    if (IsArchiveFile(machine.rootDirectory)) {
        if (!MountOne(machine.rootDirectory, 'C', machine, error)) return false;
    }
    for (auto it = machine.extraDrives.begin(); it != machine.extraDrives.end();) {
        if (!IsArchiveFile(it->second)) {
            ++it;
            continue;
        }
        if (!MountOne(it->second, it->first, machine, error)) return false;
        // A mounted pack leaves extraDrives, as it is now in storageDrives: with D: a folder and
        // E: a pack, only D: stays here. erase gives the next element, so the loop does not
        // advance itself.
        it = machine.extraDrives.erase(it);
    }
    return true;
}

void ArchiveDrives::Tell(Mounted& mounted) {
    const std::vector<LeftOutMember> leftOut = mounted.drive->LeftOut();
    if (leftOut.size() <= mounted.told) return;
    const std::vector<LeftOutMember> fresh(leftOut.begin() + static_cast<std::ptrdiff_t>(mounted.told),
                                           leftOut.end());
    mounted.told = leftOut.size();
    for (const std::string& line : LeftOutNotes(fresh, allNotes_))
        std::fprintf(stderr, "%s: %s: %s\n", program_.c_str(), mounted.path.c_str(), line.c_str());
}

void ArchiveDrives::TellLateNotes() {
    for (Mounted& mounted : mounted_) Tell(mounted);
}

}  // namespace host
