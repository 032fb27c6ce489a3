#include "kernels.hpp"

#include <atomic>
#include <cstdint>

#ifdef PALCONV_FIND_X86_KERNELS
#include <cpuid.h>
#endif

namespace find {

namespace {

#ifdef PALCONV_FIND_X86_KERNELS
// The bits of the processor's extended state that the system saves.
std::uint64_t saved_state()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t{high} << 32U | low;
}

// Each wider vector needs the processor's feature and the system's saving
// of its registers: XMM and YMM state for AVX2, and the mask and ZMM state
// besides for AVX-512. Leaf 1 is on every processor that runs this build;
// one with OSXSAVE enumerates its state in leaf 13, so it has leaf 7.
vector_support ask_processor()
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned int OSXSAVE_AND_AVX = 3U << 27U;
    if ((ecx & OSXSAVE_AND_AVX) != OSXSAVE_AND_AVX) {
        return {};
    }
    const std::uint64_t state = saved_state();
    constexpr std::uint64_t YMM_STATE = 0x06;
    constexpr std::uint64_t ZMM_STATE = 0xE6;
    if ((state & YMM_STATE) != YMM_STATE) {
        return {};
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool zmm = (state & ZMM_STATE) == ZMM_STATE && (ebx & bit_AVX512F) != 0;
    const bool avx512bw = zmm && (ebx & bit_AVX512BW) != 0;
    return {(ebx & bit_AVX2) != 0, avx512bw, avx512bw && (ecx & bit_AVX512VBMI) != 0};
}
#else
vector_support ask_processor()
{
    return {};
}
#endif

// Packed as bits, with one that says they are known; no local static,
// whose guard would cost a static build a system call.
constexpr unsigned KNOWN = 1U;
constexpr unsigned AVX2 = 2U;
constexpr unsigned AVX512BW = 4U;
constexpr unsigned AVX512VBMI = 8U;
std::atomic<unsigned> known_support{0};

} // namespace

vector_support processor_vectors()
{
    unsigned bits = known_support.load(std::memory_order_relaxed);
    if (bits == 0) {
        const vector_support asked = ask_processor();
        bits = KNOWN | (asked.avx2 ? AVX2 : 0U) | (asked.avx512bw ? AVX512BW : 0U) |
               (asked.avx512vbmi ? AVX512VBMI : 0U);
        known_support.store(bits, std::memory_order_relaxed);
    }
    return {(bits & AVX2) != 0, (bits & AVX512BW) != 0, (bits & AVX512VBMI) != 0};
}

} // namespace find
