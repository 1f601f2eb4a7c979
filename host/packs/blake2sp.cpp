// BLAKE2s as RFC 7693 gives it, with the tree parameters BLAKE2sp sets: the
// input is dealt out in 64-byte blocks to eight leaves in turn (block k to
// leaf k mod 8), each leaf hashed with its node offset, and the root hashes
// the eight leaf digests one after the other; the last leaf and the root
// mark themselves the last node of their level.
#include "host/packs/blake2sp.h"

#include <cstring>

namespace host::pack_detail {
namespace {

constexpr std::array<uint32_t, 8> kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                         0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

constexpr uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t Load32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class Blake2s {
public:
    // A node of the BLAKE2sp tree: its offset among the leaves and its depth
    // (0 for a leaf, 1 for the root).
    Blake2s(uint32_t nodeOffset, uint8_t nodeDepth, bool lastNode) : lastNode_(lastNode) {
        h_ = kIv;
        h_[0] ^= 32u | 0u << 8 | 8u << 16 | 2u << 24;  // digest length, no key, fanout 8, depth 2
        h_[2] ^= nodeOffset;
        h_[3] ^= uint32_t{nodeDepth} << 16 | 32u << 24;  // inner length 32
    }

    void Update(const uint8_t* data, size_t size) {
        while (size > 0) {
            // The last block is kept for Final, which marks it.
            if (filled_ == 64) {
                Compress(block_, false);
                filled_ = 0;
            }
            const size_t part = std::min<size_t>(64 - filled_, size);
            std::memcpy(block_ + filled_, data, part);
            filled_ += part;
            data += part;
            size -= part;
        }
    }

    std::array<uint8_t, 32> Final() {
        std::memset(block_ + filled_, 0, 64 - filled_);
        Compress(block_, true);
        std::array<uint8_t, 32> digest{};
        for (size_t i = 0; i < 8; ++i)
            for (size_t b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<uint8_t>(h_[i] >> (8 * b));
        return digest;
    }

private:
    void Compress(const uint8_t* block, bool last) {
        counter_ += last ? filled_ : 64;
        uint32_t m[16], v[16];
        for (int i = 0; i < 16; ++i) m[i] = Load32(block + i * 4);
        for (int i = 0; i < 8; ++i) {
            v[i] = h_[i];
            v[i + 8] = kIv[i];
        }
        v[12] ^= static_cast<uint32_t>(counter_);
        v[13] ^= static_cast<uint32_t>(counter_ >> 32);
        if (last) {
            v[14] = ~v[14];
            if (lastNode_) v[15] = ~v[15];
        }
        auto mix = [&](int a, int b, int c, int d, uint32_t x, uint32_t y) {
            v[a] = v[a] + v[b] + x;
            v[d] = Rotate(v[d] ^ v[a], 16);
            v[c] = v[c] + v[d];
            v[b] = Rotate(v[b] ^ v[c], 12);
            v[a] = v[a] + v[b] + y;
            v[d] = Rotate(v[d] ^ v[a], 8);
            v[c] = v[c] + v[d];
            v[b] = Rotate(v[b] ^ v[c], 7);
        };
        for (const auto& s : kSigma) {
            mix(0, 4, 8, 12, m[s[0]], m[s[1]]);
            mix(1, 5, 9, 13, m[s[2]], m[s[3]]);
            mix(2, 6, 10, 14, m[s[4]], m[s[5]]);
            mix(3, 7, 11, 15, m[s[6]], m[s[7]]);
            mix(0, 5, 10, 15, m[s[8]], m[s[9]]);
            mix(1, 6, 11, 12, m[s[10]], m[s[11]]);
            mix(2, 7, 8, 13, m[s[12]], m[s[13]]);
            mix(3, 4, 9, 14, m[s[14]], m[s[15]]);
        }
        for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
    }

    std::array<uint32_t, 8> h_{};
    uint8_t block_[64] = {};
    size_t filled_ = 0;
    uint64_t counter_ = 0;
    bool lastNode_ = false;
};

}  // namespace

std::array<uint8_t, 32> Blake2sp(const uint8_t* data, size_t size) {
    constexpr uint32_t kLeaves = 8;
    Blake2s root(0, 1, true);
    for (uint32_t leaf = 0; leaf < kLeaves; ++leaf) {
        Blake2s node(leaf, 0, leaf == kLeaves - 1);
        for (size_t at = size_t{leaf} * 64; at < size; at += kLeaves * 64)
            node.Update(data + at, std::min<size_t>(64, size - at));
        const std::array<uint8_t, 32> digest = node.Final();
        root.Update(digest.data(), digest.size());
    }
    return root.Final();
}

}  // namespace host::pack_detail
