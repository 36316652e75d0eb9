/*
 * Supplies random numbers from one of two sources chosen at construction: a state array kept in
 * the object, or the operating system's random device, reached through the process-wide
 * s_RandomSupplier. The built-in source gives a repeatable sequence after Reset() or SetSeed(),
 * while Randomize() seeds it with an unpredictable value. Calls that only make sense for the
 * built-in state go through x_CheckBuiltin(), which throws for a system generator.
 */
#include <util/random_gen.hpp>

#include <corelib/vorn_process.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vorntime.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorn {

const char* CRandomException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUnavailable:          return "eUnavailable";
    case eUnexpectedRandMethod: return "eUnexpectedRandMethod";
    case eSysGeneratorError:    return "eSysGeneratorError";
    default:                    return CException::GetErrCodeString();
    }
}

namespace {

const CRandom::TValue kInitialState[33] = {
    0xd53f1852, 0xdfc78b83, 0x4f256096, 0x0e643df7, 0x82c359bf, 0xc7794dfa,
    0xd5e9ffaa, 0x2c8cb64a, 0x2f07b334, 0xad5a7eb5, 0x96dc0cde, 0x6fc24589,
    0xa5853646, 0xe71576e2, 0x0dae30df, 0xb09ce711, 0x5e56ef87, 0x4b4b0082,
    0x6f4f340e, 0xc5bb17e8, 0xd788d765, 0x67498087, 0x9d7aba26, 0x261351d4,
    0x411ee7ea, 0x0393a263, 0x2c5a5835, 0xc115fcd8, 0x25e9132c, 0xd0c6e906,
    0xc2bc5b2d, 0x6c065c98, 0x6e37bd55
};

// The system's random device, opened once per process.
class CRandomSupplier
{
public:
    CRandomSupplier(void) : m_Fd(::open("/dev/hwrng", O_RDONLY))
    {
        // m_Fd stays -1 when neither device opens, which is what Available() reports.
        if (m_Fd == -1) {
            m_Fd = ::open("/dev/urandom", O_RDONLY);
        }
    }
    ~CRandomSupplier(void)
    {
        if (m_Fd != -1) {
            ::close(m_Fd);
        }
    }
    bool GetRand(CRandom::TValue* value, bool throw_on_error) const
    {
        if (m_Fd == -1) {
            VORN_THROW(CRandomException, eUnavailable,
                       "System-dependent generator is not available");
        }
        for (;;) {
            ssize_t n = ::read(m_Fd, value, sizeof(*value));
            if (n == (ssize_t) sizeof(*value)) {
                return true;
            }
            // A signal can interrupt the read before any byte arrives; that is no device error, so
            // the read is repeated.
            if (n < 0  &&  errno == EINTR) {
                continue;
            }
            if (throw_on_error) {
                VORN_THROW(CRandomException, eSysGeneratorError,
                           std::string("Error getting random value from the "
                                       "system-dependent generator: ")
                           + strerror(errno));
            }
            return false;
        }
    }
    bool Available(void) const { return m_Fd != -1; }
private:
    int m_Fd;
};

CSafeStatic<CRandomSupplier> s_RandomSupplier;

} // namespace


CRandom::CRandom(EGetRandMethod method)
    : m_RandMethod(method), m_RJ(0), m_RK(0), m_Seed(0)
{
    if (method == eGetRand_System) {
        // A missing device is reported at construction, not at the first number drawn.
        if (!s_RandomSupplier->Available()) {
            VORN_THROW(CRandomException, eUnavailable,
                       "System-dependent generator is not available");
        }
    } else {
        // The start state is a constant, so generators built this way run through the same
        // sequence until they are seeded.
        Reset();
    }
}

CRandom::CRandom(TValue seed)
    : m_RandMethod(eGetRand_Builtin), m_RJ(0), m_RK(0), m_Seed(0)
{
    SetSeed(seed);
}

void CRandom::x_CheckBuiltin(const char* what) const
{
    if (m_RandMethod == eGetRand_System) {
        VORN_THROW(CRandomException, eUnexpectedRandMethod,
                   std::string("CRandom::") + what
                   + " is not allowed for system-dependent generator");
    }
}

void CRandom::Reset(void)
{
    x_CheckBuiltin("Reset()");
    memcpy(m_State, kInitialState, sizeof(m_State));
    m_RJ = 12;
    m_RK = 32;
}

void CRandom::SetSeed(TValue seed)
{
    x_CheckBuiltin("SetSeed(...)");
    m_Seed = seed;
    m_State[0] = seed;
    for (int i = 1; i < kStateSize; ++i) {
        // Unsigned arithmetic wraps, which the recurrence relies on; seed 1 gives 1103527590 as
        // the second entry.
        m_State[i] = m_State[i - 1] * 1103515245u + 12345u;
    }
    m_RJ = 12;
    m_RK = 32;
    // The first draws are dropped so that the output does not start with traces of the simple
    // recurrence above. The state, m_RJ and m_RK must be set by then.
    for (int i = 0; i < 10 * kStateSize; ++i) {
        GetRand();
    }
}

CRandom::TValue CRandom::GetSeed(void) const
{
    x_CheckBuiltin("GetSeed(...)");
    return m_Seed;
}

void CRandom::Randomize(void)
{
    if (m_RandMethod == eGetRand_System) {
        return;
    }
    TValue value;
    if (s_RandomSupplier->GetRand(&value, false)) {
        SetSeed(value);
        return;
    }
    // The process and thread ids are mixed in so that seeds taken at the same moment still tend to
    // differ.
    CTime now(CTime::eInitCurrent);
    SetSeed(TValue(now.Second()) ^ TValue(now.NanoSecond())
            ^ (TValue(CProcess::GetCurrentPid()) * 19u)
            ^ (TValue(CThread::GetSelf()) * 5u));
}

CRandom::TValue CRandom::x_GetSysRand32Bits(void) const
{
    TValue value = 0;
    s_RandomSupplier->GetRand(&value, true);
    return value;
}

std::uint64_t CRandom::GetRandIndexUint8(std::uint64_t size)
{
    if (size <= 0xFFFFFFFFull) {
        return GetRandIndex(TValue(size));
    }
    if ((size & (size - 1)) == 0) {
        // For a power of two the top bits of one draw are enough: size 2^40 gives n = 40 and a
        // shift of 24, leaving 40 bits.
        int n = 63;
        while (!(size >> n)) {
            --n;
        }
        return GetRandUint8() >> (64 - n);
    }
    for (;;) {
        std::uint64_t r = GetRandUint8();
        std::uint64_t v = r % size;
        // Accepts r only if its block of size values fits completely below 2^64, as a cut-off last
        // block would favour small results. With size 3 * 2^62 only the first block fits, so any r
        // from 3 * 2^62 up is drawn again.
        if (std::uint64_t(v - size) >= r) {
            return v;
        }
    }
}

} // namespace vorn
