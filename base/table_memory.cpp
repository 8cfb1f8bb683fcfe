#include "base/table_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace base {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TableMemory::TableMemory(std::size_t bytes) {
  // A huge page more than asked, so that the table can start on a huge page's boundary.
  mapped_bytes_ = bytes + kHugePage;
  mapped_ =
      ::mmap(nullptr, mapped_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped_ == MAP_FAILED) {
    mapped_ = nullptr;
    throw std::bad_alloc();
  }
  const auto start = (reinterpret_cast<std::uintptr_t>(mapped_) + kHugePage - 1) & ~(kHugePage - 1);
  data_ = reinterpret_cast<void*>(start);
  // Advice only: without huge pages the table works the same, more slowly.
  (void)::madvise(data_, bytes, MADV_HUGEPAGE);
}

TableMemory::~TableMemory() {
  if (mapped_ != nullptr) ::munmap(mapped_, mapped_bytes_);
}

TableMemory::TableMemory(TableMemory&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mapped_bytes_(std::exchange(other.mapped_bytes_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

TableMemory& TableMemory::operator=(TableMemory&& other) noexcept {
  if (this != &other) {
    if (mapped_ != nullptr) ::munmap(mapped_, mapped_bytes_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mapped_bytes_ = std::exchange(other.mapped_bytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

}  // namespace base
