#ifndef UTIL___RANDOM_GEN__HPP
#define UTIL___RANDOM_GEN__HPP

/// @file random_gen.hpp
/// Reproducible pseudo-random 32-bit values (a lagged-Fibonacci generator)
/// or values of the system's random device.

#include <corelib/vornexpt.hpp>

#include <cstdint>

namespace vorn {

class CRandomException : public CException
{
public:
    enum EErrCode : int {
        eUnavailable,
        eUnexpectedRandMethod,
        eSysGeneratorError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CRandomException, CException);
};

class CRandom
{
public:
    typedef std::uint32_t TValue;

    enum EGetRandMethod {
        eGetRand_Builtin = 0,
        eGetRand_System  = 1
    };

    explicit CRandom(EGetRandMethod method = eGetRand_Builtin);
    explicit CRandom(TValue seed);

    void Reset(void);
    void SetSeed(TValue seed);
    TValue GetSeed(void) const;
    void Randomize(void);

    TValue GetRand(void)
    {
        if (m_RandMethod == eGetRand_System) {
            return x_GetSysRand32Bits();
        }
        TValue r = m_State[m_RK] += m_State[m_RJ];
        // Both indices step on every draw so that their lag stays fixed;
        // they are 20 apart and never wrap together.
        if (--m_RK < 0) {
            m_RK = kStateSize - 1;
        }
        if (--m_RJ < 0) {
            m_RJ = kStateSize - 1;
        }
        return r;
    }
    /// Uniform in [0, size).
    TValue GetRandIndex(TValue size)
    {
        if ((size & (size - 1)) == 0) {
            return TValue((std::uint64_t(GetRand()) * size) >> 32);
        }
        for (;;) {
            TValue r = GetRand();
            TValue v = r % size;
            if (TValue(v - size) >= r) {
                return v;
            }
        }
    }
    std::uint64_t GetRandUint8(void)
    {
        std::uint64_t high = GetRand();
        return (high << 32) | GetRand();
    }
    std::uint64_t GetRandIndexUint8(std::uint64_t size);

    /// The largest value GetRand returns.
    static TValue GetMax(void) { return 0xFFFFFFFFu; }

private:
    TValue x_GetSysRand32Bits(void) const;
    void x_CheckBuiltin(const char* what) const;

    enum { kStateSize = 33 };
    EGetRandMethod m_RandMethod;
    TValue         m_State[kStateSize];
    std::int32_t   m_RJ;
    std::int32_t   m_RK;
    TValue         m_Seed;
};

} // namespace vorn

#endif // UTIL___RANDOM_GEN__HPP
