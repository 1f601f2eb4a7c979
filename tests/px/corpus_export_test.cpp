// Every piece of the third-party corpus (read where it lies, never copied)
// goes through px --export to a picture and to cells without a crash, a
// sanitizer report or a message; a PCX image to a picture only, unless PX's
// viewer refuses it, and then with its reason. Skipped when the corpus is
// not there.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/px/export_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PEMBRIX_SOURCE_DIR "/../shared/corpus";

// Directory iteration has no guaranteed order, so the sort makes the piece numbering repeatable
// between runs.
std::vector<fs::path> Pieces() {
    std::vector<fs::path> pieces;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        // rfind with position 0 can only match at the start, so this is a prefix test: LICENSE.txt
        // is left out as well as LICENSE.
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "README.md" || name.rfind("LICENSE", 0) == 0) continue;
        pieces.push_back(entry.path());
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

TEST(CorpusExport, EveryPieceRenders) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    const std::vector<fs::path> pieces = Pieces();
    ASSERT_FALSE(pieces.empty());
    const TempDir temp("px-corpus-");
    const fs::path out = temp.Path();

    std::atomic<std::size_t> next{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto work = [&](int worker) {
        const fs::path mine = out / std::to_string(worker);
        fs::create_directories(mine);
        for (std::size_t i = next++; i < pieces.size(); i = next++) {
            const bool image = pieces[i].extension() == ".pcx";
            for (const char* kind : {"out.png", "out.bin", "sauce.png"}) {
                const std::vector<std::string> options =
                    std::string(kind) == "sauce.png" ? std::vector<std::string>{"--sauce"} : std::vector<std::string>{};
                const ExportResult result = RunExport(pieces[i], mine / kind, mine / "stderr.txt", {}, options);
                // An image has no cells, and one PX's viewer refuses is
                // refused with the viewer's reason.
                const bool refused =
                    image && result.exitCode == 1 && !fs::exists(mine / kind) &&
                    (std::string(kind) == "out.bin" ? result.error.find("has no cells") != std::string::npos
                                                    : result.error.find("PX does not show this image (") != std::string::npos);
                if (!refused && (result.exitCode != 0 || !result.error.empty() || !fs::exists(mine / kind))) {
                    std::lock_guard<std::mutex> lock(failuresLock);
                    failures.push_back(pieces[i].string() + " (" + kind + "): exit " +
                                       std::to_string(result.exitCode) + " " + result.error);
                }
                fs::remove(mine / kind);
            }
        }
    };
    std::vector<std::thread> workers;
    const int count = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (int w = 0; w < count; ++w) workers.emplace_back(work, w);
    for (std::thread& t : workers) t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
}

}  // namespace
}  // namespace pxtest
