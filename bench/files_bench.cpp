// The file work against its physical limit: each scan beside a plain read of the same file
// (what `cat` does, in-process), the delete beside a copy of the file flushed to disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "rules/account_file.h"
#include "accounts/signiu.h"
#include "app/globals.h"
#include "bench/bench_data.h"
#include "mail/listing.h"
#include "rules/mailbox.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each data set, made once and current while a benchmark runs.
class DataDir {
 public:
  DataDir() {
    char pattern[] = "/tmp/zjmail-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::current_path(dir_);
  }
  ~DataDir() { fs::remove_all(dir_); }

 private:
  fs::path dir_;
};

DataDir& data_dir() {
  static DataDir dir;
  return dir;
}

const std::string& accounts_file(std::size_t count) {
  static std::size_t written = 0;
  static const std::string name = "zjmail.txt";
  data_dir();
  if (written != count) bench::write_accounts(name, count), written = count;
  return name;
}

std::string mailbox_file(std::size_t count) {
  data_dir();
  const std::string name = "sann@bench.org";
  bench::write_mailbox(name, count);
  return name;
}

// What `cat` does: read the file in large blocks and throw the bytes away.
void read_whole(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY);
  std::vector<char> block(1 << 16);
  while (read(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

void BM_AccountsCat(benchmark::State& state) {
  const std::string& name = accounts_file(state.range(0));
  for (auto _ : state) read_whole(name);
  state.SetBytesProcessed(state.iterations() * fs::file_size(name));
}
BENCHMARK(BM_AccountsCat)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SignInScan(benchmark::State& state) {
  const std::string& name = accounts_file(state.range(0));
  accounts::signiu s{};
  for (auto _ : state) benchmark::DoNotOptimize(rules::find_signin(s, "LAST@bench.org", "PW"));
  state.SetBytesProcessed(state.iterations() * fs::file_size(name));
}
BENCHMARK(BM_SignInScan)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_InboxCat(benchmark::State& state) {
  const std::string name = mailbox_file(state.range(0));
  for (auto _ : state) read_whole(name);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InboxCat)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond);

// The inbox screen: heading, a row for every message into the console, the prompt, "0".
void BM_InboxListing(benchmark::State& state) {
  mailbox_file(state.range(0));
  app::reset_globals();
  std::snprintf(app::g.ufname, sizeof app::g.ufname, "ann@bench.org");
  for (auto _ : state) {
    screen::HeadlessBackend backend("0\n");
    screen::Device device(backend, {});
    screen::install(&device);
    mail::read_msg_inbox();
    screen::install(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InboxListing)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Unit(benchmark::kMillisecond);

void BM_CopyAndSync(benchmark::State& state) {
  const std::string name = mailbox_file(state.range(0));
  for (auto _ : state) {
    fs::copy_file(name, "copy", fs::copy_options::overwrite_existing);
    const int fd = open("copy", O_RDONLY);
    fsync(fd);
    close(fd);
  }
}
BENCHMARK(BM_CopyAndSync)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Deletes an id that one message in the middle has; the file is laid out afresh each time.
void BM_DeleteById(benchmark::State& state) {
  const std::string name = mailbox_file(state.range(0));
  const std::string original = "original";
  fs::copy_file(name, original, fs::copy_options::overwrite_existing);
  std::vector<rules::Message::Digest> listed;  // as the listing saw the message
  rules::scan_messages(name, [&](const rules::Message& m) {
    if (m.retimsgid() == 29'999) listed.push_back(rules::Message::digest_of(m.image()));
    return files::ScanStep::kContinue;
  });
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(original, name, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (!rules::delete_messages(name, 29'999, listed).ok()) state.SkipWithError("delete failed");
  }
}
BENCHMARK(BM_DeleteById)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
