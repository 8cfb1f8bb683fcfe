#pragma once
// Zeroed memory for a table far larger than the processor's caches and looked up at random,
// asked for in huge pages where the system gives them: in pages of 4 KiB nearly every lookup
// of such a table also walks the page tables.

#include <cstddef>

namespace base {

class TableMemory {
 public:
  TableMemory() = default;
  // At least `bytes` of zeros; throws std::bad_alloc when the memory cannot be had.
  explicit TableMemory(std::size_t bytes);
  ~TableMemory();
  TableMemory(TableMemory&& other) noexcept;
  TableMemory& operator=(TableMemory&& other) noexcept;
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;

  void* data() const { return data_; }

 private:
  void* mapped_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  void* data_ = nullptr;
};

}  // namespace base
