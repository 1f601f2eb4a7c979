// The pack reader's speed on a pack as big as the scene's largest: 5,000
// members in ten folders, about 110 MB, made here (text pieces deflated,
// the rest stored). Opening it and listing its members, reading one member
// near its end, and the same three steps on the files unpacked into a
// folder, the time a drive on a host folder starts from; and the same files
// as a tar.gz.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/packs/pack_reader.h"
#include "tests/host/raw_zip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 5000;

class BigPack {
public:
    BigPack() {
        std::string pattern = (fs::temp_directory_path() / "pack_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        top_ = pattern;
        std::mt19937 random(1990);
        std::vector<raw_zip::Member> members;
        for (int i = 0; i < kMembers; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ART%02d/P%04d.ANS", i / 500, i);
            std::string data;
            if (i % 4 == 0) {
                for (int line = 0; line < 300; ++line)
                    data += "\x1b[1;3" + std::to_string((line + i) % 8) + "m\xdb\xdb\xb2\xb1\xb0 line " +
                            std::to_string(line) + "\r\n";
                members.emplace_back(name, data, 8);
            } else {
                data.resize(27000 + random() % 4000);
                for (char& c : data) c = static_cast<char>(random());
                members.emplace_back(name, data, 0);
            }
            fs::create_directories(top_ / "unpacked" / fs::path(name).parent_path());
            std::ofstream(top_ / "unpacked" / name, std::ios::binary) << data;
        }
        raw_zip::Write(top_ / "pack.zip", raw_zip::Build(members));
        const std::string tar = "cd '" + (top_ / "unpacked").string() + "' && tar -cf - . | gzip -6 > '" +
                                (top_ / "pack.tar.gz").string() + "'";
        if (std::system(tar.c_str()) != 0) std::abort();
    }
    ~BigPack() {
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    std::string Pack() const { return (top_ / "pack.zip").string(); }
    std::string TarGz() const { return (top_ / "pack.tar.gz").string(); }
    fs::path Unpacked() const { return top_ / "unpacked"; }

private:
    fs::path top_;
};

const BigPack& ThePack() {
    static BigPack pack;
    return pack;
}

void BM_PackOpenAndList(benchmark::State& state) {
    const std::string path = ThePack().Pack();
    for (auto _ : state) {
        std::string error;
        auto pack = host::Pack::Open(path, error);
        if (!pack || pack->Members().size() != kMembers + 10) state.SkipWithError("the pack did not open whole");
        benchmark::DoNotOptimize(pack);
    }
    state.counters["pack_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_PackOpenAndList)->Unit(benchmark::kMillisecond);

// One member near the end, from a pack already open (member 0 is a stored
// one of random bytes, 1 a deflated piece).
void BM_PackReadMember(benchmark::State& state) {
    std::string error;
    auto pack = host::Pack::Open(ThePack().Pack(), error);
    const size_t index = pack->Members().size() - 1 - static_cast<size_t>(state.range(0));
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        std::string reason;
        if (!pack->Read(index, bytes, reason)) state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(pack->Members()[index].path);
}
BENCHMARK(BM_PackReadMember)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// Open, list and read the first piece: what comes before the first frame.
void BM_PackFirstPiece(benchmark::State& state) {
    const std::string path = ThePack().Pack();
    for (auto _ : state) {
        std::string error, reason;
        auto pack = host::Pack::Open(path, error);
        std::vector<uint8_t> bytes;
        if (!pack || !pack->Read(1, bytes, reason)) state.SkipWithError("the first piece was not read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PackFirstPiece)->Unit(benchmark::kMillisecond);

// The same on the unpacked folder: every folder read and every file's
// details looked at, then the first piece read.
void BM_FolderFirstPiece(benchmark::State& state) {
    const fs::path root = ThePack().Unpacked();
    for (auto _ : state) {
        size_t files = 0;
        std::vector<fs::path> folders = {root};
        while (!folders.empty()) {
            const fs::path folder = folders.back();
            folders.pop_back();
            DIR* directory = opendir(folder.c_str());
            while (dirent* entry = readdir(directory)) {
                if (entry->d_name[0] == '.') continue;
                struct stat info {};
                const fs::path path = folder / entry->d_name;
                stat(path.c_str(), &info);
                if (S_ISDIR(info.st_mode))
                    folders.push_back(path);
                else
                    ++files;
            }
            closedir(directory);
        }
        std::ifstream in(root / "ART00" / "P0000.ANS", std::ios::binary);
        std::string first(std::istreambuf_iterator<char>(in), {});
        if (files != kMembers || first.empty()) state.SkipWithError("the folder is not whole");
        benchmark::DoNotOptimize(first.data());
    }
}
BENCHMARK(BM_FolderFirstPiece)->Unit(benchmark::kMillisecond);

// The same files as one tar.gz: opening it unpacks its stream once (and
// checks it), and a member near its end is then read from what that pass
// kept, with no second one; unpacked again instead (nothing kept), the
// read costs a pass of its own.
void BM_TarGzOpenAndList(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto pack = host::Pack::Open(ThePack().TarGz(), error);
        if (!pack || pack->Members().size() != kMembers + 10) state.SkipWithError("the pack did not open whole");
        benchmark::DoNotOptimize(pack);
    }
}
BENCHMARK(BM_TarGzOpenAndList)->Unit(benchmark::kMillisecond);

void BM_TarGzOpenAndReadNearItsEnd(benchmark::State& state) {
    host::PackLimits limits;
    limits.keptBytes = state.range(0) != 0 ? limits.keptBytes : 0;
    for (auto _ : state) {
        std::string error, reason;
        auto pack = host::Pack::Open(ThePack().TarGz(), error, limits);
        std::vector<uint8_t> bytes;
        if (!pack || !pack->Read(pack->Members().size() - 2, bytes, reason)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(state.range(0) != 0 ? "kept" : "unpacked again");
}
BENCHMARK(BM_TarGzOpenAndReadNearItsEnd)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
