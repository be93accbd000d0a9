// VectorLevel: what the processor offers, narrowed by RAVELIND_VECTORS.
#include "vectors/CpuFeatures.h"

#include <cstdlib>
#include <string_view>

namespace {

TVectorLevel OfferedLevel() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
        return vlAvx512;
    }
    if (__builtin_cpu_supports("avx2")) return vlAvx2;
    if (__builtin_cpu_supports("ssse3")) return vlSsse3;
#endif
    return vlPortable;
}

TVectorLevel NamedLevel(std::string_view name) {
    if (name == "none") return vlPortable;
    if (name == "ssse3") return vlSsse3;
    if (name == "avx2") return vlAvx2;
    return vlAvx512;  // unknown names narrow nothing
}

}  // namespace

TVectorLevel VectorLevel() {
    static const TVectorLevel level = [] {
        const TVectorLevel offered = OfferedLevel();
        const char* named = std::getenv("RAVELIND_VECTORS");
        if (named == nullptr) return offered;
        const TVectorLevel wanted = NamedLevel(named);
        return wanted < offered ? wanted : offered;
    }();
    return level;
}
