#pragma once
// Whether the tests run under AddressSanitizer (the sanitizer build): its checks make file work
// several times slower, so a bounded wait that a behaviour promises is given more room there.

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace testing_support
