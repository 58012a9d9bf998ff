#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a finding like a crash: report it and stop, so that libFuzzer keeps the
// input that broke it.
#define VOREL_FUZZ_CHECK(condition, what)                                                                                        \
    do                                                                                                                           \
    {                                                                                                                            \
        if (! (condition))                                                                                                       \
        {                                                                                                                        \
            std::fprintf (stderr, "property broken: %s (%s, %s:%d)\n", what, #condition, __FILE__, __LINE__);                    \
            std::abort();                                                                                                        \
        }                                                                                                                        \
    } while (false)
