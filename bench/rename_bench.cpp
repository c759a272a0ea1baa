// Times RenameRegKey moving the benchmark trees in the real registry, beside
// shlwapi's SHCopyKeyA then SHDeleteKeyA moving identical trees, once as
// they are and once with the copy read back and compared with the source
// before the delete, as RenameRegKey does; and reports the memory the
// process needed for the largest move.
//
//   rename_bench [RUNS...]   runs per size (default 7 5 5), the fastest printed
//
// Each run builds its tree anew and times only the move; the moved tree is
// then read back whole, so a time is only reported for work that was done
// right. The fastest run of each is the figure: what else the machine does
// (the wineserver writing the registry to disk every 30 seconds, other
// programs) only ever adds time, one run here and another there.
#include <windows.h>

#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRow.h"
#include "bench/BenchTree.h"
#include "registry/RegistryRoutines.h"
#include "registry/Win32Registry.h"
#include "tests/support/RegistryTree.h"

namespace {

void Check(LONG status, const char* what) {
    if (status == ERROR_SUCCESS) return;
    std::fprintf(stderr, "rename_bench: %s (status %ld)\n", what, status);
    std::exit(1);
}

// The source must be gone and its whole tree at the destination.
void CheckMoved(std::uint32_t keys, const char* mover) {
    wof::Win32Registry registry;
    const bool sourceGone = !wof::ReadTree(registry, wof::kHkeyCurrentUser, wof::kBenchSource);
    if (!sourceGone || wof::ReadTree(registry, wof::kHkeyCurrentUser, wof::kBenchMoved) != wof::BenchTree(keys)) {
        std::fprintf(stderr, "rename_bench: %s did not move the %u-key tree whole%s\n", mover, keys,
                     sourceGone ? "" : ": the source is still there");
        std::exit(1);
    }
    Check(SHDeleteKeyA(HKEY_CURRENT_USER, wof::kBenchMoved), "SHDeleteKeyA of the moved tree");
}

double Now() {
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return static_cast<double>(ticks.QuadPart) / ticksPerSecond;
}

void BuildSource(std::uint32_t keys) {
    wof::Win32Registry registry;
    wof::WriteTree(registry, wof::kHkeyCurrentUser, wof::kBenchSource, wof::BenchTree(keys));
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

struct MemoryAround {
    PROCESS_MEMORY_COUNTERS before, after;
};

// Milliseconds the move took.
double MoveOurs(std::uint32_t keys, MemoryAround* memory = nullptr) {
    BuildSource(keys);
    wof::Win32Registry registry;
    wof::Win32AnsiCodec codec;
    wof::RegistryRoutines routines(registry, codec);
    if (memory) memory->before = Memory();
    const double start = Now();
    const wof::RegStatus status =
        routines.RenameRegKey(wof::kBenchSourceW, wof::kBenchMovedNameW, wof::kHkeyCurrentUser);
    const double end = Now();
    if (memory) memory->after = Memory();
    Check(status, "RenameRegKey");
    CheckMoved(keys, "RenameRegKey");
    return (end - start) * 1000;
}

// The check a careful caller of SHCopyKeyA would add: the source and its
// copy, enumerated side by side through RegEnumValueW and RegEnumKeyExW,
// hold the same values and subkeys, names as stored, classes, types and
// bytes. Its buffers serve every key.
class TreeComparer {
public:
    bool Same(HKEY a, HKEY b) {
        for (DWORD index = 0;; ++index) {
            const LONG status = Value(a, index, a_);
            if (status != Value(b, index, b_)) return false;
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS || !SameName(a_, b_) || a_.type != b_.type || a_.dataSize != b_.dataSize ||
                !std::equal(a_.data.begin(), a_.data.begin() + a_.dataSize, b_.data.begin()))
                return false;
        }
        for (DWORD index = 0;; ++index) {
            const LONG status = Subkey(a, index, a_);
            if (status != Subkey(b, index, b_)) return false;
            if (status == ERROR_NO_MORE_ITEMS) return true;
            if (status != ERROR_SUCCESS || !SameName(a_, b_) || a_.clsSize != b_.clsSize ||
                !std::equal(a_.cls.begin(), a_.cls.begin() + a_.clsSize, b_.cls.begin()))
                return false;
            HKEY subA, subB;
            if (RegOpenKeyExW(a, a_.name.data(), 0, KEY_READ, &subA) != ERROR_SUCCESS) return false;
            const LONG opened = RegOpenKeyExW(b, b_.name.data(), 0, KEY_READ, &subB);
            const bool same = opened == ERROR_SUCCESS && Same(subA, subB);
            RegCloseKey(subA);
            if (opened == ERROR_SUCCESS) RegCloseKey(subB);
            if (!same) return false;
        }
    }

private:
    struct Side {
        std::vector<wchar_t> name = std::vector<wchar_t>(16384);
        std::vector<wchar_t> cls = std::vector<wchar_t>(256);
        std::vector<BYTE> data = std::vector<BYTE>(4096);
        DWORD nameSize = 0, clsSize = 0, type = 0, dataSize = 0;
    };

    static LONG Value(HKEY key, DWORD index, Side& side) {
        for (;;) {
            side.nameSize = static_cast<DWORD>(side.name.size());
            side.dataSize = static_cast<DWORD>(side.data.size());
            const LONG status = RegEnumValueW(key, index, side.name.data(), &side.nameSize, nullptr, &side.type,
                                              side.data.data(), &side.dataSize);
            if (status != ERROR_MORE_DATA) return status;
            side.data.resize(std::max<std::size_t>(side.dataSize, side.data.size() * 2));
        }
    }

    static LONG Subkey(HKEY key, DWORD index, Side& side) {
        for (;;) {
            side.nameSize = static_cast<DWORD>(side.name.size());
            side.clsSize = static_cast<DWORD>(side.cls.size());
            const LONG status = RegEnumKeyExW(key, index, side.name.data(), &side.nameSize, nullptr, side.cls.data(),
                                              &side.clsSize, nullptr);
            if (status != ERROR_MORE_DATA) return status;
            side.cls.resize(side.cls.size() * 2);
        }
    }

    static bool SameName(const Side& a, const Side& b) {
        return a.nameSize == b.nameSize && std::equal(a.name.begin(), a.name.begin() + a.nameSize, b.name.begin());
    }

    Side a_, b_;
};

// SHCopyKeyA, then, with compare, the copy compared with the source, then
// SHDeleteKeyA.
double MoveTheirs(std::uint32_t keys, bool compare, const char* mover) {
    BuildSource(keys);
    const double start = Now();
    HKEY moved;
    Check(RegCreateKeyExA(HKEY_CURRENT_USER, wof::kBenchMoved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &moved, nullptr),
          "RegCreateKeyExA of the destination");
    Check(SHCopyKeyA(HKEY_CURRENT_USER, wof::kBenchSource, moved, 0), "SHCopyKeyA");
    if (compare) {
        HKEY source;
        Check(RegOpenKeyExA(HKEY_CURRENT_USER, wof::kBenchSource, 0, KEY_READ, &source), "RegOpenKeyExA of the source");
        const bool same = TreeComparer().Same(source, moved);
        RegCloseKey(source);
        if (!same) {
            std::fprintf(stderr, "rename_bench: %s: the %u-key copy does not read back as the source\n", mover, keys);
            std::exit(1);
        }
    }
    RegCloseKey(moved);
    Check(SHDeleteKeyA(HKEY_CURRENT_USER, wof::kBenchSource), "SHDeleteKeyA");
    const double end = Now();
    CheckMoved(keys, mover);
    return (end - start) * 1000;
}

const char kTheirs[] = "SHCopyKeyA + SHDeleteKeyA";
const char kComparing[] = "SHCopyKeyA + the copy compared + SHDeleteKeyA";

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024 * 1024); }

void PrintMemory(const char* when, const PROCESS_MEMORY_COUNTERS& counters, std::uint32_t keys) {
    wof::PrintRow(std::string("peak working set MiB ") + when + " the move (whole process)", keys,
                  wof::Fixed(MiB(counters.PeakWorkingSetSize), 1));
    wof::PrintRow(std::string("peak pagefile usage MiB ") + when + " the move (whole process)", keys,
                  wof::Fixed(MiB(counters.PeakPagefileUsage), 1));
}

}  // namespace

int Run(int argc, char** argv) {
    std::vector<int> runs = {7, 5, 5};
    for (int arg = 1; arg < argc && arg <= static_cast<int>(runs.size()); ++arg)
        runs[arg - 1] = std::max(1, std::atoi(argv[arg]));

    // A tree left by an interrupted run would make every move fail.
    SHDeleteKeyA(HKEY_CURRENT_USER, wof::kBenchParent);
    std::array<double, std::size(wof::kBenchSizes)> ours{};
    for (std::size_t size = 0; size < std::size(wof::kBenchSizes); ++size) {
        const std::uint32_t keys = wof::kBenchSizes[size];
        const bool largest = size + 1 == std::size(wof::kBenchSizes);
        std::vector<double> oursTimes, theirsTimes, comparingTimes;
        for (int run = 0; run < runs[size]; ++run) {
            // The first of our largest moves is the one whose memory is reported.
            if (largest && run == 0) {
                MemoryAround memory;
                oursTimes.push_back(MoveOurs(keys, &memory));
                PrintMemory("before", memory.before, keys);
                PrintMemory("after", memory.after, keys);
            } else {
                oursTimes.push_back(MoveOurs(keys));
            }
            theirsTimes.push_back(MoveTheirs(keys, false, kTheirs));
            comparingTimes.push_back(MoveTheirs(keys, true, kComparing));
        }
        ours[size] = *std::min_element(oursTimes.begin(), oursTimes.end());
        const double theirs = *std::min_element(theirsTimes.begin(), theirsTimes.end());
        const double comparing = *std::min_element(comparingTimes.begin(), comparingTimes.end());
        const std::string fastest = " (fastest of " + std::to_string(runs[size]) + ")";
        wof::PrintRow("move ms RenameRegKey" + fastest, keys, wof::Fixed(ours[size], 1));
        wof::PrintRow(std::string("move ms ") + kTheirs + fastest, keys, wof::Fixed(theirs, 1));
        wof::PrintRow(std::string("move ms ") + kComparing + fastest, keys, wof::Fixed(comparing, 1));
        // XP's own copy reads nothing back; ours reads the whole copy.
        wof::PrintRow(std::string("move time ours / ") + kTheirs, keys, wof::Fixed(ours[size] / theirs, 3), "<= 1.25",
                      wof::PassOrMiss(ours[size] <= 1.25 * theirs));
        wof::PrintRow(std::string("move time ours / ") + kComparing, keys, wof::Fixed(ours[size] / comparing, 3),
                      "<= 1.00", wof::PassOrMiss(ours[size] <= comparing));
    }
    wof::PrintGrowthRows("time", wof::kBenchSizes, ours);
    SHDeleteKeyA(HKEY_CURRENT_USER, wof::kBenchParent);
    return 0;
}

int main(int argc, char** argv) {
    // A tree that could not be built or read back whole ends the benchmark.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rename_bench: %s\n", error.what());
        return 1;
    }
}
