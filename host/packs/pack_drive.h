// An art pack as a read-only DOS drive, read where it lies: the listing is
// the archive's directory, and a member is unpacked into memory when DOS
// opens it and dropped again once it is closed and memory is wanted. Nothing
// of the pack is written to disk.
//
// A member that cannot be read when it is opened (damaged, over a limit) is
// left out from then on: it is no longer listed, and its reason joins the
// notes of the pack.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/packs/pack_reader.h"
#include "platform/drive.h"

namespace host {

// The unpacked members kept in memory after they are closed, at most.
inline constexpr uint64_t kKeptPackBytes = uint64_t{64} << 20;

class PackDrive;

// Opens the pack as a drive; nullptr with a message when it is no pack this
// program reads.
std::shared_ptr<PackDrive> OpenPackDrive(const std::string& path, std::string& error,
                                         const PackLimits& limits = {});

class PackDrive : public pc::DriveBackend {
public:
    ~PackDrive() override;
    // The members left out so far: when the directory was read, and since,
    // when a member failed to unpack.
    std::vector<LeftOutMember> LeftOut() const;

    bool ReadOnly() const override { return true; }
    std::unique_ptr<pc::DriveDirectory> OpenDirectory(const pc::DrivePath& directory) override;
    std::unique_ptr<pc::DriveFile> Open(const pc::DrivePath& directory, const std::string& name, bool write,
                                        uint16_t& error) override;

    struct Folder;
    struct State;

private:
    friend std::shared_ptr<PackDrive> OpenPackDrive(const std::string&, std::string&, const PackLimits&);
    explicit PackDrive(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace host
