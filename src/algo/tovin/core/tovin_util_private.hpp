#ifndef ALGO_TOVIN_CORE___TOVIN_UTIL_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_UTIL_PRIVATE__HPP

/// The genetic code a translated subject without its own is read with, and
/// the guard of the engine's entry points against running out of memory.

#include <algo/tovin/core/tovin_util.hpp>

#include <new>
#include <stdexcept>

namespace vorn {

/// The registered table of genetic code `id`, else the registered code 1,
/// else the standard code built in, so that a subject can always be read.
/// Reads the registry: callers in parallel regions hold its lock.
const uint8_t* Tovin_GenCodeOrStandard(uint32_t id);

/// Runs the body of an entry point of the engine, whose callers see status
/// codes only: a standard container that cannot grow ends it with
/// `out_of_memory` instead of an exception.
template <class TResult, class TBody>
TResult Tovin_GuardMemory(TResult out_of_memory, TBody&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return out_of_memory;
    } catch (const std::length_error&) {
        return out_of_memory;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
/// Whether the processor runs AVX2, asked once.
inline bool Tovin_CpuHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

/// Whether the processor has AVX-512's byte and word lanes and their
/// 256-bit forms, asked once.
inline bool Tovin_CpuHasAvx512Lanes()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
}
#endif

}  // namespace vorn

#endif
