// The packs of a collection through libzip (ZIP archives), loaded when the
// first pack is opened. The other pack formats come in here, behind the same
// class, once the drives' pack reader reads them.
#include "px/collection_packs.h"

#include <zip.h>

#include <algorithm>
#include <string_view>

#include "host/common/zip_calls.h"

namespace px {

namespace {

// List does not test this limit. Read checks it twice, on the size the archive gives before
// anything is allocated and again as the buffer grows.
constexpr uint64_t kMostMemberBytes = uint64_t{1} << 30;
constexpr zip_int64_t kMostMembers = 65536;

// The member's path as '/'-joined components, or false when it leads out
// of the pack (absolute, a drive letter, a ".." component).
bool MemberPath(std::string_view name, std::string& path) {
    // Both separators split the name, and empty and "." components are dropped, so "a\./b//c"
    // becomes "a/b/c". A name such as "./" leaves the path empty and still returns true, which is
    // why the caller tests for an empty path as well.
    path.clear();
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // The bound includes name.size() so that a name ending in a separator gets one last, empty
    // part, which is dropped. Setting start past the end then stops the loop.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '/';
            path += part;
        }
        start = end + 1;
    }
    return true;
}

// Owns the open archive. members_ and indices_ grow together: entry i of one belongs to entry i of
// the other.
class ZipPack final : public CollectionPack {
public:
    explicit ZipPack(zip_t* archive) : archive_(archive) {}
    ~ZipPack() override { zip_close(archive_); }
    // A copy would close the same archive a second time.
    ZipPack(const ZipPack&) = delete;
    ZipPack& operator=(const ZipPack&) = delete;

    // Fills the lists by appending, so it is to run once, right after construction.
    void List() {
        const zip_int64_t count = std::min(zip_get_num_entries(archive_, 0), kMostMembers);
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
                leftOut_.push_back({"member " + std::to_string(i), "its entry is damaged"});
                continue;
            }
            const std::string name = stat.name;
            // An entry whose name ends in a separator is a folder. It holds no data, so it is
            // passed over without a left-out note.
            if (name.back() == '/' || name.back() == '\\') continue;
            std::string path;
            if (!MemberPath(name, path) || path.empty()) {
                // The raw name is reported here because no usable path came out of it; the later
                // reasons give the cleaned path.
                leftOut_.push_back({name, "its path leads out of the archive"});
                continue;
            }
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
                leftOut_.push_back({path, "it is encrypted"});
                continue;
            }
            if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0)) {
                leftOut_.push_back({path, "it is packed with a method this program cannot unpack"});
                continue;
            }
            members_.push_back({path, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0});
            // Skipped entries make a member's position differ from its place in the archive: if
            // entry 0 is a folder, entry 1 becomes member 0 and indices_[0] is 1.
            indices_.push_back(index);
        }
    }

    const std::vector<CollectionMember>& Members() const override { return members_; }
    const std::vector<CollectionLeftOut>& LeftOut() const override { return leftOut_; }

    // The index counts in Members(), not in the archive. On false the reason is set, and bytes may
    // still hold the part that was read.
    bool Read(std::size_t index, std::vector<uint8_t>& bytes, std::string& reason) override {
        bytes.clear();
        if (index >= members_.size()) {
            reason = "the pack has no such member";
            return false;
        }
        if (members_[index].size > kMostMemberBytes) {
            reason = "it unpacks to more than " + std::to_string(kMostMemberBytes >> 20) + " MB";
            return false;
        }
        zip_file_t* member = zip_fopen_index(archive_, indices_[index], 0);
        if (member == nullptr) {
            reason = zip_strerror(archive_);
            return false;
        }
        // The size the archive gives is only the first guess for the buffer; the loop goes on
        // until the data itself ends.
        bytes.resize(static_cast<std::size_t>(members_[index].size));
        std::size_t got = 0;
        bool whole = true;
        for (;;) {
            // A full buffer does not prove the end. For a member of 100 bytes the buffer grows to
            // 65536 after the first 100, and the next read returns 0. Data longer than stated is
            // noticed this way too.
            if (got == bytes.size()) {
                if (bytes.size() >= kMostMemberBytes) break;
                bytes.resize(std::max<std::size_t>(bytes.size() * 2, 65536));
            }
            const zip_int64_t read = zip_fread(member, bytes.data() + got, bytes.size() - got);
            if (read < 0) {
                // The text belongs to the open member, so it is copied before zip_fclose.
                reason = "its data is damaged (" + std::string(zip_file_strerror(member)) + ")";
                whole = false;
                break;
            }
            if (read == 0) break;
            got += static_cast<std::size_t>(read);
        }
        zip_fclose(member);
        bytes.resize(got);
        if (whole && got != members_[index].size) {
            reason = "its data is damaged (not the size the archive gives)";
            whole = false;
        }
        return whole;
    }

private:
    zip_t* archive_;
    std::vector<CollectionMember> members_;
    std::vector<zip_uint64_t> indices_;
    std::vector<CollectionLeftOut> leftOut_;
};

}  // namespace

std::unique_ptr<CollectionPack> CollectionPack::Open(const std::string& path, std::string& error) {
    // This has to succeed before any zip_ call, since the library is loaded at run time.
    if (!host::LoadZip(error)) return nullptr;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        // Copied into a string before zip_error_fini releases what the text may rest on.
        error = "not a readable ZIP archive (" + std::string(zip_error_strerror(&zipError)) + ")";
        zip_error_fini(&zipError);
        return nullptr;
    }
    auto pack = std::make_unique<ZipPack>(archive);
    pack->List();
    return pack;
}

bool IsCollectionPackName(const std::string& name) {
    // Without this test the subtraction below would wrap around for names shorter than four
    // characters.
    if (name.size() < 4) return false;
    std::string ending = name.substr(name.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".zip";
}

}  // namespace px
