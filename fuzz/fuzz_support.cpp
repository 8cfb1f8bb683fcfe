#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "rules/account_file.h"
#include "accounts/signiu.h"
#include "app/globals.h"
#include "app/settings.h"
#include "files/dir_lock.h"
#include "files/names.h"
#include "rules/names.h"
#include "rules/mailbox.h"
#include "mail/msg.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace fuzzing {

namespace fs = std::filesystem;

void require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

std::string expand_keys(std::span<const std::uint8_t> bytes) {
  static constexpr std::size_t kPowersOfTen[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};
  std::string keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0xFF || i + 2 >= bytes.size()) {
      keys += static_cast<char>(bytes[i]);
      continue;
    }
    const std::size_t wanted = kPowersOfTen[bytes[i + 2] % 7];
    const std::size_t room = kMaxScriptKeys - std::min(keys.size(), kMaxScriptKeys);
    keys.append(std::min(wanted, room), static_cast<char>(bytes[i + 1]));
    i += 2;
  }
  return keys;
}

void reset_state() {
  app::reset_globals();
  app::set_start_state();
}

namespace {

// Hands the device's calls to the backend of the current run, so that one device serves every
// run and the font files are read once, not once a run.
class CurrentBackend : public screen::Backend {
 public:
  void use(screen::Backend& backend) { backend_ = &backend; }
  void present(const screen::Scene& scene) override { backend_->present(scene); }
  int read_key() override { return backend_->read_key(); }
  void delay(int ms) override { backend_->delay(ms); }
  bool shows_picture() const override { return backend_->shows_picture(); }

 private:
  screen::Backend* backend_ = nullptr;
};

// The device as a fresh one is: graphics closed and blank, console empty, default styles. Its
// pixels are skipped, as in a headless run without snapshots: no one looks at them, and drawing
// every line a long listing scrolls made inputs of 10^6 keys take minutes, past any timeout.
screen::Device& fresh_device(screen::Backend& backend) {
  static CurrentBackend current;
  static screen::Device device(
      current, {{app::settings().driver_dir, "."}, nullptr, {}, screen::Pixels::kSkipped});
  current.use(backend);
  device.initgraph();
  device.closegraph();
  return device;
}

}  // namespace

void run_with_keys(std::string keys, const std::function<void()>& screens) {
  screen::HeadlessBackend backend(std::move(keys));
  screen::install(&fresh_device(backend));
  try {
    screens();
  } catch (const screen::ExitRequest&) {
    // The keys ran out: the screens stopped at a key wait, never inside a file operation.
  }
  screen::install(nullptr);
}

void require_whole_records() {
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    require(name != rules::kAccountTemp && name != rules::kMailboxTemp,
            "the temporary file " + name + " was left behind");
    if (!entry.is_regular_file()) continue;
    if (name == files::kLockFile) {
      require(entry.file_size() == 0, "the lock file was written to");
      continue;
    }
    const std::size_t record =
        name == rules::kAccountFile ? accounts::signiu::kImageSize : mail::msg::kImageSize;
    require(entry.file_size() % record == 0, name + " holds " + std::to_string(entry.file_size()) +
                                                 " bytes, not whole " + std::to_string(record) +
                                                 "-byte records");
  }
}

std::string terminated_text(const char* field, std::size_t width, const std::string& what) {
  const std::size_t length = strnlen(field, width);
  require(length < width,
          what + " has no terminator inside its " + std::to_string(width) + " bytes");
  return std::string(field, length);
}

}  // namespace fuzzing
