#pragma once
// Whether this test program was built with AddressSanitizer or ThreadSanitizer, which run the
// code several times slower and hold freed memory back: checks of pace and of memory peaks mean
// something only without them.

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace testsupport
