#pragma once
// The input of folder_service_fuzz, shared with the program that writes its seeds
// (folder_service_seeds.cpp), so that both read and write one layout:
//
//   byte 0    the opening: bits 0-1 who the target signs in before the input's frames
//             (Opening), bit 2 set when the input's first frame is its own hello (else the
//             target greets the service with the right version itself)
//   then      frames, each a 16-bit little-endian length and that many bytes (fewer when the
//             input ends first): a kind byte and its fields, as on the wire
//
// A frame of length 0 is one the socket would refuse: the conversation ends there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzzing::service_input {

// The scratch folder's accounts, and the administrator password of its Session.
inline constexpr char kAnn[] = "ann@x.org";
inline constexpr char kAnnPassword[] = "pw";
inline constexpr char kBob[] = "bob@x.org";
inline constexpr char kBobPassword[] = "Secret";
inline constexpr char kAdminPassword[] = "morel";

enum class Opening : std::uint8_t { kNobody = 0, kAnn = 1, kBob = 2, kAdministrator = 3 };
inline constexpr std::uint8_t kOwnHello = 1 << 2;

struct Input {
  Opening signed_in = Opening::kNobody;
  bool own_hello = false;
  std::vector<std::vector<std::uint8_t>> frames;
};

inline Input split(std::span<const std::uint8_t> bytes) {
  Input input;
  if (bytes.empty()) return input;
  input.signed_in = static_cast<Opening>(bytes[0] & 3);
  input.own_hello = (bytes[0] & kOwnHello) != 0;
  std::size_t at = 1;
  while (at + 2 <= bytes.size()) {
    const std::size_t length = bytes[at] | std::size_t{bytes[at + 1]} << 8;
    at += 2;
    const std::size_t taken = length < bytes.size() - at ? length : bytes.size() - at;
    input.frames.emplace_back(bytes.begin() + at, bytes.begin() + at + taken);
    at += taken;
  }
  return input;
}

inline std::vector<std::uint8_t> join(const Input& input) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(
      static_cast<std::uint8_t>(input.signed_in) | (input.own_hello ? kOwnHello : 0))};
  for (const auto& frame : input.frames) {
    bytes.push_back(static_cast<std::uint8_t>(frame.size()));
    bytes.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

}  // namespace fuzzing::service_input
