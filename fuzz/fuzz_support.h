#pragma once
// What the fuzz targets share: a check that stops the run, key scripts from fuzz bytes, screens
// run on a headless device, and the check that the files left behind hold whole records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace fuzzing {

// Ends the run with `what` on standard error when `holds` is false; libFuzzer keeps the input.
void require(bool holds, const std::string& what);

// The longest script expand_keys makes, so that one input costs a bounded time.
inline constexpr std::size_t kMaxScriptKeys = 1'100'000;

// Every byte is one key press, except that 0xFF, k, n is the key k pressed 10^(n % 7) times:
// a line of 10^6 characters takes three bytes. A 0xFF without two bytes after it is itself.
std::string expand_keys(std::span<const std::uint8_t> bytes);

// The shared state as start-up leaves it: nobody signed in, message ids counted from 15.
void reset_state();

// Runs `screens` on a fresh headless device fed with `keys` until they return or the keys run
// out; the shared state carries over from the run before. The delays take no time.
void run_with_keys(std::string keys, const std::function<void()>& screens);

// Every file of the current directory holds whole records: accounts (107 bytes) in the account
// file, messages (389 bytes) in every other but the lock file, which stays empty; and no
// temporary file of a rewrite is left.
void require_whole_records();

// The text of a field that must end inside its width, checked to do so.
std::string terminated_text(const char* field, std::size_t width, const std::string& what);

}  // namespace fuzzing
