// The packs a collection holds, read in place: the collection export's one
// door to archives, shaped as the pack reader of the drives is (members read
// whole into memory, the left-out ones with a reason).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace px {

struct CollectionMember {
    std::string path;  // components joined by '/', never absolute, no "." or ".."
    uint64_t size = 0;
    std::string stored;  // the name's bytes as the pack stores them
};

struct CollectionLeftOut {
    std::string name;    // the whole name in UTF-8, as the pack reader decodes it
    std::string stored;  // its bytes as the pack stores them
    std::string reason;
};

class CollectionPack {
public:
    // nullptr with a reason when the file is no pack that can be read.
    static std::unique_ptr<CollectionPack> Open(const std::string& path, std::string& error);
    virtual ~CollectionPack() = default;
    // The files of the pack (no folders), in the pack's order.
    virtual const std::vector<CollectionMember>& Members() const = 0;
    // The members left out when the directory was read.
    virtual const std::vector<CollectionLeftOut>& LeftOut() const = 0;
    // What is wrong with the pack itself (cut short, its directory damaged):
    // the members it took with it are not listed.
    virtual const std::vector<CollectionLeftOut>& ArchiveNotes() const = 0;
    virtual bool Read(std::size_t index, std::vector<uint8_t>& bytes, std::string& reason) = 0;
};

// True when the file's content or name says it is a pack this export opens.
bool IsCollectionPack(const std::string& path);

}  // namespace px
