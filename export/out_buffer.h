#pragma once
// The bytes an export has formatted and not yet written. Messages are formatted straight into
// it through a pointer: room for a whole message is made once, the formatting then checks
// nothing, and only what was written is kept.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace exporting {

class OutBuffer {
 public:
  // Room for `n` more bytes, and where they go; commit() says how far they went.
  char* reserve(std::size_t n) {
    if (capacity_ - size_ < n) grow(size_ + n);
    return data_.get() + size_;
  }
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  void append(std::string_view text) {
    char* at = reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t at_least) {
    std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity < at_least) capacity *= 2;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace exporting
