// What a send costs: the recipient's copy and the sender's, each appended under the folder's
// lock and flushed to disk, into mailboxes that are already there. Once by one program, and
// by 32 programs sending at once into the same folder, as messages a second.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/fixed_text.h"
#include "rules/account_file.h"
#include "rules/delivery.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own with two accounts, current while the benchmark runs; the one before is
// current again afterwards, for the benchmarks that keep theirs.
class SendFolder {
 public:
  SendFolder() : before_(fs::current_path()) {
    char pattern[] = "/tmp/zjmail-send-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::current_path(dir_);
    for (const char* email : {"ann@bench.org", "bob@bench.org"}) {
      rules::Account a;
      files::set_text(a.email, email);
      files::set_text(a.pass, "pw");
      (void)rules::append_account(a);
    }
  }
  ~SendFolder() {
    fs::current_path(before_);
    fs::remove_all(dir_);
  }

 private:
  fs::path before_;
  fs::path dir_;
};

rules::Message message() {
  rules::Message m;
  m.setmsgid(1);
  files::set_text(m.toid, "bob@bench.org");
  files::set_text(m.frmid, "ann@bench.org");
  files::set_text(m.sub, "hello");
  files::set_text(m.body, "a line of mail");
  return m;
}

// What the local folder does for a send that passed its checks.
bool send(const rules::Message& m) {
  return rules::append_for("bob@bench.org", rules::inbox_name("bob@bench.org"), m, "the address")
             .ok() &&
         rules::keep_sent_copy("ann@bench.org", false, m).ok();
}

void BM_Send(benchmark::State& state) {
  SendFolder folder;
  const rules::Message m = message();
  if (!send(m)) state.SkipWithError("the first send failed");  // makes both mailboxes
  for (auto _ : state)
    if (!send(m)) state.SkipWithError("a send failed");
  state.counters["sends/s"] = benchmark::Counter(double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Send)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32 programs, each sending `state.range(0)` messages; the time is the whole of it.
void BM_SendBy32Programs(benchmark::State& state) {
  constexpr int kPrograms = 32;
  const auto each = static_cast<int>(state.range(0));
  SendFolder folder;
  const rules::Message m = message();
  if (!send(m)) state.SkipWithError("the first send failed");
  for (auto _ : state) {
    for (int p = 0; p < kPrograms; ++p) {
      if (fork() != 0) continue;
      bool sent = true;
      for (int i = 0; i < each && sent; ++i) sent = send(m);
      _exit(sent ? 0 : 1);
    }
    int status = 0;
    for (int p = 0; p < kPrograms; ++p)
      if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("a program's send failed");
  }
  state.counters["sends/s"] = benchmark::Counter(double(state.iterations()) * kPrograms * each,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendBy32Programs)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
