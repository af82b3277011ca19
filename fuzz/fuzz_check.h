#pragma once
// What a fuzz target asserts. Unlike assert() it holds in every build type
// (NDEBUG does not remove it): a broken property prints where and which and
// aborts, which libFuzzer records as a crash and the replay as a failure.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "%s:%d: FUZZ_CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
            std::fflush(stderr);                                                                \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)
