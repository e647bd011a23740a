// Whether this test program is built with AddressSanitizer: KOVO_TESTKIT_SANITIZED is defined
// then, under g++ (which names the sanitizer in __SANITIZE_ADDRESS__) and clang++ (which answers
// __has_feature) alike.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KOVO_TESTKIT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVO_TESTKIT_SANITIZED 1
#endif
#endif
