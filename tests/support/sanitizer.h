// Whether the tests run under the address sanitizer: QX_TEST_ADDRESS_SANITIZER is defined then.
// GCC names the sanitizer by a macro, clang by a feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
