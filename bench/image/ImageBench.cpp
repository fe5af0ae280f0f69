// CRC-16 beside Boost.CRC on the same 64 KiB buffer, and a HEX load that
// fills 32 K code words.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/crc.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/DeviceCatalogue.h"
#include "image/Workbench.h"
#include "platform/crc/Crc16.h"

namespace {

// 64 KiB a pass, so each pass's bytes match the counter the CRC benchmarks report.
constexpr std::size_t kBufferBytes = 64 * 1024;
using BoostCcittFalse = boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false>;

// Built once, on the first call, from a Mersenne Twister with a fixed seed, keeping each draw's
// low eight bits, so every run and both CRCs see the same 65,536 bytes.
const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(kBufferBytes);
        std::mt19937 random(1);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        return bytes;
    }();
    return buffer;
}

// Runs Boost's table-driven crc_optimal over the buffer: polynomial 0x1021, initial value 0xFFFF,
// no reflection of input or output and no final XOR.
uint16_t BoostCrc(const std::vector<uint8_t>& bytes) {
    BoostCcittFalse crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

void BM_Crc16(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tovrin::crc::Crc16(Buffer()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferBytes));
}
BENCHMARK(BM_Crc16);

void BM_BoostCrc(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BoostCrc(Buffer()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferBytes));
}
BENCHMARK(BM_BoostCrc);

// Both in one run, alternating, so that the ratio compares like with like.
void BM_Crc16VersusBoost(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // The CRCs are compared once before timing, and a mismatch skips the run.
    if (tovrin::crc::Crc16(Buffer()) != BoostCrc(Buffer())) {
        state.SkipWithError("the two CRCs disagree");
        return;
    }
    // Each iteration splits at `middle`: Crc16 gets start to middle, Boost middle to end, each
    // summed over all iterations.
    Clock::duration ours{}, boost{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(tovrin::crc::Crc16(Buffer()));
        auto middle = Clock::now();
        benchmark::DoNotOptimize(BoostCrc(Buffer()));
        auto end = Clock::now();
        ours += middle - start;
        boost += end - middle;
    }
    const double bytes = static_cast<double>(state.iterations()) * kBufferBytes;
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double boostSeconds = std::chrono::duration<double>(boost).count();
    state.counters["tovrin_GBps"] = bytes / oursSeconds / 1e9;
    state.counters["boost_GBps"] = bytes / boostSeconds / 1e9;
    // Above 1 when Crc16 is the faster: 2 s of Boost time against 1 s of ours gives 2.
    state.counters["ratio"] = boostSeconds / oursSeconds;
}
BENCHMARK(BM_Crc16VersusBoost);

// Writes a 64 KiB Intel HEX file once and a catalogue holding one chip for it, in a folder named
// by process id that the destructor removes.
class HexLoad {
public:
    static constexpr int kWords = 32 * 1024;

    HexLoad()
        : dir_(std::filesystem::temp_directory_path() / ("tovrin-image-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_ / "Pats");
        catalogue_.Add({"BIG16", 2 * kWords + 80, 14}, {});
        std::ofstream out(dir_ / "big.hex", std::ios::binary);
        const int bytesPerRecord = 16;
        // 16 data bytes a record, so 65,536 bytes take 4,096 records, addressed 0x0000 to 0xFFF0,
        // each fitting the four hex digits of the address field.
        for (int address = 0; address < 2 * kWords; address += bytesPerRecord) {
            char line[64];
            // The checksum sums the byte count, both address bytes, the record type (0 here) and
            // the data; address 0x0010 starts at 16 + 0 + 16 = 32.
            unsigned sum = bytesPerRecord + (address >> 8) + (address & 0xFF);
            int n = std::snprintf(line, sizeof line, ":%02X%04X00", bytesPerRecord, address);
            for (int k = 0; k < bytesPerRecord; ++k) {
                // Multiplication binds before &, so this is ((address + k) * 7) mod 256.
                const unsigned value = (address + k) * 7 & 0xFF;
                sum += value;
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", value);
            }
            // Two's complement of the sum's low byte, so the record's bytes add to 0 mod 256; the
            // outer mask turns 0x100 into 00. A full line is 45 characters, within the 64-byte
            // buffer.
            std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                          (0x100 - (sum & 0xFF)) & 0xFF);
            out << line;
        }
        // End-of-file record.
        out << ":00000001FF\r\n";
    }
    ~HexLoad() { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    tovrin::catalogue::DeviceCatalogue catalogue_;
};

void BM_LoadHexOf32KWords(benchmark::State& state) {
    // Static, so the file is written once per process rather than on each benchmark run.
    static HexLoad fixture;
    tovrin::image::Workbench bench(fixture.dir_, fixture.catalogue_);
    // Selects catalogue entry 0, the only chip added, before any load.
    bench.SelectInitialChip(0);
    for (auto _ : state) {
        const auto report = bench.SelectSourceFile(fixture.dir_ / "big.hex");
        // Any failed load or bad checksum skips the run, since every record above carries a
        // correct checksum.
        if (!report.success || report.badChecksumRecords != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bench.ProgrammingImage().data());
    }
    // Two bytes per code word: 65,536 bytes an iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * HexLoad::kWords);
}
BENCHMARK(BM_LoadHexOf32KWords)->Unit(benchmark::kMillisecond);

}  // namespace
