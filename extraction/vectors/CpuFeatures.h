// Which vector instructions the paths that choose at run time may use.
#pragma once

// The vector instructions a path may use, from none to the widest.
enum TVectorLevel {
    vlPortable,  // none: plain byte loops
    vlSsse3,     // 16-byte shuffles
    vlAvx2,      // 32-byte compares and shuffles
    vlAvx512,    // 64-byte compares into masks and the byte compress instruction (AVX-512 VBMI2)
};

// The widest level the processor offers, or a narrower one when the environment variable
// RAVELIND_VECTORS names it ("avx2", "ssse3" or "none"), so that every path can be tested on any
// machine. Never wider than the processor offers; read once.
TVectorLevel VectorLevel();

// The target of the functions that take the AVX-512 paths.
#define RAVELIND_TARGET_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))
