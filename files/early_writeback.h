#pragma once
// The disk set to work on a new file's pages while the rest is still being written: a helper
// thread asks the kernel to begin writing each few megabytes as soon as they are written, so a
// large rewrite's flush at the end finds little left to do, and copying and disk work overlap.
// It only starts the writing and waits for none of it, so the file's own flush (fsync) is what
// makes it safe, as without it; a write error still shows there. Files smaller than one step
// never start the thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace files {

class EarlyWriteback {
 public:
  // The descriptor of a file written from its start, front to back; it must stay open until
  // stop() has returned.
  explicit EarlyWriteback(int fd) : fd_(fd) {}
  ~EarlyWriteback() { stop(); }
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;

  // The file now holds `bytes` from its start.
  void written(std::uint64_t bytes);
  // Ends the helper thread, leaving what is not yet started to the file's flush.
  void stop();

 private:
  void start(std::uint64_t bytes);
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable more_;
  std::uint64_t written_ = 0;  // under mutex_
  bool stopping_ = false;      // under mutex_
  bool tried_ = false;         // whether the thread was started, or could not be
  std::thread thread_;
};

}  // namespace files
