// The packs of a collection through the drives' pack reader (every format
// it reads, and the archives of other kinds, which it refuses by name), its
// folders left out.
#include "px/export/collection_packs.h"

#include <cstdint>

#include "host/packs/pack_reader.h"

namespace px {

namespace {

class ReaderPack final : public CollectionPack {
public:
    explicit ReaderPack(std::unique_ptr<host::Pack> pack) : pack_(std::move(pack)) {
        const auto& members = pack_->Members();
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].directory) continue;
            members_.push_back({members[i].path, members[i].size, members[i].stored});
            indices_.push_back(i);
        }
        for (const host::LeftOutMember& left : pack_->LeftOut()) {
            (left.archive ? notes_ : leftOut_).push_back({left.decoded, left.stored, left.reason});
        }
    }

    const std::vector<CollectionMember>& Members() const override { return members_; }
    const std::vector<CollectionLeftOut>& LeftOut() const override { return leftOut_; }
    const std::vector<CollectionLeftOut>& ArchiveNotes() const override { return notes_; }
    bool Read(std::size_t index, std::vector<uint8_t>& bytes, std::string& reason) override {
        if (index >= indices_.size()) {
            reason = "the pack has no such member";
            return false;
        }
        return pack_->Read(indices_[index], bytes, reason);
    }

private:
    std::unique_ptr<host::Pack> pack_;
    std::vector<CollectionMember> members_;
    std::vector<std::size_t> indices_;
    std::vector<CollectionLeftOut> leftOut_;
    std::vector<CollectionLeftOut> notes_;
};

}  // namespace

std::unique_ptr<CollectionPack> CollectionPack::Open(const std::string& path, std::string& error) {
    // Members are read one at a time and let go: no total over the members
    // of a pack, however many of them one worker reads. Each worker reads
    // its members in the pack's order, so a compressed tar is unpacked as it
    // goes rather than kept whole in every worker's memory. Names of any
    // length: they become output names only once shortened.
    host::PackLimits limits;
    limits.totalBytes = UINT64_MAX;
    limits.keptBytes = 0;
    limits.componentBytes = SIZE_MAX;
    std::unique_ptr<host::Pack> pack = host::Pack::Open(path, error, limits);
    if (!pack) return nullptr;
    return std::make_unique<ReaderPack>(std::move(pack));
}

bool IsCollectionPack(const std::string& path) { return host::IsPackFile(path); }

}  // namespace px
