// The parts of an export a record at a time, in memory: the hash that names a message, the
// table of records seen, and the formatting of a message, each over the bench's records.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/bench_data.h"
#include "export/message_text.h"
#include "export/out_buffer.h"
#include "export/seen_records.h"

namespace {

constexpr std::size_t kRecord = rules::Message::kImageSize;
constexpr std::size_t kBlockRecords = 256;  // as the folder hands them over

// A block of the bench's mailbox records, written once to a file of its own and read back.
const std::vector<std::uint8_t>& block_of_records() {
  static const std::vector<std::uint8_t> records = [] {
    char pattern[] = "/tmp/zjmail-export-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    bench::write_mailbox(pattern, kBlockRecords);
    std::ifstream in(pattern, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(pattern);
    return bytes;
  }();
  return records;
}

exporting::RecordImage image_at(const std::vector<std::uint8_t>& records, std::size_t i) {
  return std::span(records).subspan(i * kRecord).first<kRecord>();
}

void BM_ExportHashes(benchmark::State& state) {
  const auto& records = block_of_records();
  std::vector<std::uint64_t> hashes(kBlockRecords);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlockRecords; ++i)
      hashes[i] = exporting::record_hash(image_at(records, i));
    benchmark::DoNotOptimize(hashes.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlockRecords);
}
BENCHMARK(BM_ExportHashes);

// Records seen, in a table made for `range(0)` records; the hashes are all new.
void BM_ExportSeenRecords(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::uint64_t next = 0x9E3779B97F4A7C15ull;
  for (auto _ : state) {
    state.PauseTiming();
    exporting::SeenRecords seen(count);
    state.ResumeTiming();
    for (std::size_t i = 0; i < count; ++i) {
      next = next * 6364136223846793005ull + 1442695040888963407ull;
      benchmark::DoNotOptimize(seen.copy_of(next | 1));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportSeenRecords)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ExportMessageText(benchmark::State& state) {
  const auto& records = block_of_records();
  exporting::MessageWriter writer(
      {"ann@bench.org", exporting::Folder::kInbox, exporting::Format::kMbox, {2025, 6, 15, 12}});
  exporting::OutBuffer out;
  for (auto _ : state) {
    out.clear();
    for (std::size_t i = 0; i < kBlockRecords; ++i)
      benchmark::DoNotOptimize(writer.append(out, image_at(records, i), {i, 0}));
  }
  state.SetItemsProcessed(state.iterations() * kBlockRecords);
}
BENCHMARK(BM_ExportMessageText);

}  // namespace
