// The collection export against the loop a user would write otherwise: every
// piece of the corpus, as one collection, through one px --export on 1, 2,
// 4, 8 and all cores, and through one px --export per piece; a collection a
// hundred times the corpus (links to its pieces in a temporary folder), with
// the peak memory of the processes; a second run over some 10,000 pieces
// that have not changed; and a run taken up after SIGKILL at nine tenths,
// against the whole run. The corpus is ../shared/corpus beside the sources,
// or the folder $PEMBRIX_CORPUS names.
#include <benchmark/benchmark.h>
#include "bench/scratch_folder.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_run.h"

namespace {

namespace fs = std::filesystem;

fs::path Corpus() {
    if (const char* named = std::getenv("PEMBRIX_CORPUS"); named != nullptr && named[0] != '\0') return named;
    return PEMBRIX_SOURCE_DIR "/../shared/corpus";
}

// The pieces the collection export takes from the corpus: its art files.
std::vector<fs::path> CorpusPieces() {
    static const std::vector<std::string> kEndings = {".ans", ".asc", ".bin", ".xb",  ".adf", ".idf", ".tnd",
                                                      ".pcb", ".avt", ".pcx", ".ice", ".nfo", ".diz", ".txt"};
    std::vector<fs::path> pieces;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(Corpus(), error)) {
        std::string ending = entry.path().extension().string();
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && std::find(kEndings.begin(), kEndings.end(), ending) != kEndings.end()) {
            pieces.push_back(entry.path());
        }
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

class Scratch : public pxbench::ScratchFolder {
public:
    explicit Scratch(const std::string& name) : ScratchFolder("px-collection-bench-" + name, true) {}
};

int AllCores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

void SetPieces(benchmark::State& state, std::size_t pieces) {
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["pieces_per_s"] =
        benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsIterationInvariantRate);
}

// One px --export per piece, one after the other, as a shell loop does.
void BM_CorpusLoopOfSingleExports(benchmark::State& state) {
    const std::vector<fs::path> pieces = CorpusPieces();
    if (pieces.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    Scratch out("loop");
    int refused = 0;
    for (auto _ : state) {
        refused = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string picture = (out.path() / (std::to_string(i) + ".png")).string();
            // Exit status 1: a piece PX does not draw (an image its viewer
            // refuses), as the collection lists it.
            const int status = pxbench::RunQuietly({PEMBRIX_PX_BINARY, "--export", pieces[i].string(), picture});
            if (status != 0 && status != 1) {
                state.SkipWithError("px --export failed");
                return;
            }
            refused += status == 1;
        }
    }
    SetPieces(state, pieces.size());
    state.counters["refused"] = refused;
}
BENCHMARK(BM_CorpusLoopOfSingleExports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The corpus as one collection, into a fresh output folder each time.
void CollectionExport(benchmark::State& state, const fs::path& collection, std::size_t pieces, int jobs) {
    Scratch out("out");
    int run = 0;
    for (auto _ : state) {
        const std::string folder = (out.path() / std::to_string(run++)).string();
        const int status = pxbench::RunQuietly(
            {PEMBRIX_PX_BINARY, "--export", "--jobs", std::to_string(jobs), collection.string(), folder});
        // Exit status 1: some pieces failed (the images PX's viewer
        // refuses), each in the index.
        if (status != 0 && status != 1) {
            state.SkipWithError("px --export of the collection failed");
            return;
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["jobs"] = jobs;
    SetPieces(state, pieces);
    // The largest resident set of any one process this benchmark binary ran
    // so far (the first process and each worker are each one): run one
    // benchmark alone to read it for that one.
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_process_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CorpusCollection(benchmark::State& state) {
    const std::vector<fs::path> pieces = CorpusPieces();
    if (pieces.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    const int jobs = state.range(0) == 0 ? AllCores() : static_cast<int>(state.range(0));
    CollectionExport(state, Corpus(), pieces.size(), jobs);
}
// 0: every core this process may use.
BENCHMARK(BM_CorpusCollection)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hundred copies of the corpus's pieces (hard links, or copies where the
// file system has none) in folders of their own: 100 times the collection.
void CopiesOfTheCorpus(const std::vector<fs::path>& pieces, int copies, const fs::path& collection) {
    for (int copy = 0; copy < copies; ++copy) {
        for (const fs::path& piece : pieces) {
            const fs::path target = collection / ("copy" + std::to_string(copy)) / fs::relative(piece, Corpus());
            fs::create_directories(target.parent_path());
            std::error_code linked;
            fs::create_hard_link(piece, target, linked);
            if (linked) fs::copy_file(piece, target);
        }
    }
}

void BM_HundredfoldCollection(benchmark::State& state) {
    const std::vector<fs::path> pieces = CorpusPieces();
    if (pieces.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    Scratch collection("hundredfold");
    CopiesOfTheCorpus(pieces, 100, collection.path());
    CollectionExport(state, collection.path(), pieces.size() * 100, AllCores());
}
BENCHMARK(BM_HundredfoldCollection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 22 copies of the corpus (some 10,000 pieces) exported once, then exported
// again with nothing changed: the time of the second run, which reads no
// piece and starts no worker.
void BM_SecondRunOverUnchangedPieces(benchmark::State& state) {
    const std::vector<fs::path> pieces = CorpusPieces();
    if (pieces.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    Scratch collection("unchanged");
    CopiesOfTheCorpus(pieces, 22, collection.path());
    Scratch out("unchanged-out");
    const std::vector<std::string> command = {PEMBRIX_PX_BINARY, "--export", collection.path().string(),
                                              out.path().string()};
    if (pxbench::RunQuietly(command) != 0) {
        state.SkipWithError("the first run failed");
        return;
    }
    for (auto _ : state) {
        if (pxbench::RunQuietly(command) != 0) {
            state.SkipWithError("a second run failed");
            return;
        }
    }
    SetPieces(state, pieces.size() * 22);
}
BENCHMARK(BM_SecondRunOverUnchangedPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 pieces of 100 lines the benchmark makes, each other than the rest.
void MadePieces(const fs::path& folder) {
    for (int seed = 0; seed < 2000; ++seed) {
        std::string art;
        for (int line = 0; line < 100; ++line) {
            art += "\x1b[" + std::to_string(30 + (line + seed) % 8) + ";" + std::to_string(40 + (line / 3 + seed) % 8) +
                   "mline " + std::to_string(line) + " of piece " + std::to_string(seed) + " \xDB\xB1\xB0\r\n";
        }
        fs::create_directories(folder / std::to_string(seed % 20));
        std::ofstream(folder / std::to_string(seed % 20) / ("piece" + std::to_string(seed) + ".ans"), std::ios::binary)
            << art;
    }
}

// Lines in the journal of a run under way: its pieces finished.
std::size_t JournalLines(const fs::path& out) {
    std::ifstream in(out / ".index.jsonl.journal", std::ios::binary);
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

// The made pieces exported whole, into a fresh folder each time.
void BM_MadeCollectionWhole(benchmark::State& state) {
    Scratch collection("made");
    MadePieces(collection.path());
    CollectionExport(state, collection.path(), 2000, AllCores());
}
BENCHMARK(BM_MadeCollectionWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, stopped by SIGKILL to every process of the run once nine
// tenths of its pieces are finished, then run again: the time of the run
// that takes it up.
void BM_MadeCollectionTakenUpAfterKill(benchmark::State& state) {
    Scratch collection("made-killed");
    MadePieces(collection.path());
    Scratch out("made-killed-out");
    int run = 0;
    double finished = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = out.path() / std::to_string(run++);
        std::vector<std::string> argv = {PEMBRIX_PX_BINARY, "--export", collection.path().string(), folder.string()};
        std::vector<char*> raw;
        for (std::string& word : argv) raw.push_back(word.data());
        raw.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t child = 0;
        const int failed = posix_spawn(&child, raw[0], nullptr, &attributes, raw.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            state.SkipWithError("px did not start");
            return;
        }
        while (JournalLines(folder) < 1800) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(-child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        finished += static_cast<double>(JournalLines(folder));
        state.ResumeTiming();
        if (pxbench::RunQuietly({PEMBRIX_PX_BINARY, "--export", collection.path().string(), folder.string()}) != 0) {
            state.SkipWithError("the run taking it up failed");
            return;
        }
    }
    state.counters["finished_before"] = finished / static_cast<double>(run);
    SetPieces(state, 2000);
}
BENCHMARK(BM_MadeCollectionTakenUpAfterKill)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
