// The ways of marking a block, a bit a word: the portable loops, and on
// x86 processors the vector kernels, each chosen at run time where this
// processor and its system support it. The tests hold every one that runs
// here to the portable loops' bits.
#ifndef PALCONV_FIND_KERNELS_HPP
#define PALCONV_FIND_KERNELS_HPP

#include <algorithm>
#include <array>

#if !defined(PALCONV_PORTABLE_ONLY) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PALCONV_FIND_X86_KERNELS 1
#endif

namespace find {

// Narrowest first: SSE2 or SSSE3, AVX2, and AVX-512 (with BW, and VBMI
// where it looks bytes up).
enum class kernel : unsigned char { portable, sse, avx2, avx512 };
constexpr std::array<kernel, 4> KERNELS = {kernel::portable, kernel::sse, kernel::avx2, kernel::avx512};

// What this processor and its system support of the wider vectors.
struct vector_support {
    bool avx2;
    bool avx512bw;
    bool avx512vbmi;
};

// Asked of the processor at the first call alone, in two CPUID leaves and
// one XGETBV, since under a hypervisor each CPUID traps; nothing on
// processors other than x86, or in a build with PALCONV_PORTABLE_ONLY.
vector_support processor_vectors();

// The widest kernel that `runs_here(way)` allows: at the narrowest, the
// portable loop, which every build and processor allows.
template <typename Allows> kernel widest_allowed(Allows runs_here)
{
    return *std::find_if(KERNELS.rbegin(), KERNELS.rend(), runs_here);
}

} // namespace find

#endif
