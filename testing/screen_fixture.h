#pragma once
// One screen driven on its own: a scratch folder as the current directory, a headless device
// fed with scripted keys, the shared state reset, and a disk that can be made to fail.

#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "files/disk.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"
#include "screen/trace.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace testing_support {

// Keeps what was on the screen each time the program waited for a key.
class RecordingBackend : public screen::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const screen::Scene& scene) override {
    last_ = {};
    for (const auto& op : scene.drawing)
      if (op.kind == screen::DrawOp::Kind::kText) last_ += op.text + "\n";
    for (int row = 1; row <= screen::ConsoleCells::kRows; ++row) {
      for (int col = 1; col <= screen::ConsoleCells::kColumns; ++col)
        last_ += scene.console.at(col, row).shown();
      last_ += "\n";
    }
  }
  int read_key() override {
    seen_ += last_;
    shots_.push_back(last_);
    return HeadlessBackend::read_key();
  }
  const std::string& seen() const { return seen_; }
  const std::vector<std::string>& shots() const { return shots_; }

 private:
  std::string last_, seen_;
  std::vector<std::string> shots_;
};

class ScreenFixture {
 public:
  ScreenFixture() : disk_(files::disk()), override_(disk_) {
    app::reset_globals();
    app::set_start_state();
  }
  ~ScreenFixture() { screen::install(nullptr); }

  void type(const std::string& keys) {
    backend_ = std::make_unique<RecordingBackend>(keys);
    device_ = std::make_unique<screen::Device>(*backend_, screen::DeviceOptions{});
    screen::install(device_.get());
  }
  void sign_in_as(const char* address) {
    std::snprintf(app::g.ufname, sizeof app::g.ufname, "%s", address);
    std::snprintf(app::g.delemail, sizeof app::g.delemail, "%s", address);
  }
  // The texts drawn and the console rows of every screen that waited for a key.
  const std::string& screens_seen() const { return backend_->seen(); }
  // The same, one screen per key wait: the drawn texts, a line each, then the 30 console rows.
  const std::vector<std::string>& screens_at_keys() const { return backend_->shots(); }
  files::FaultyDisk& disk() { return disk_; }

 private:
  files::ScratchDir dir_;
  files::FaultyDisk disk_;
  files::DiskOverride override_;
  std::unique_ptr<RecordingBackend> backend_;
  std::unique_ptr<screen::Device> device_;
};

}  // namespace testing_support
