// Micro-benchmarks of the core runtime's hot paths, each next to the
// standard-library or C-library way of doing the same thing.  After the
// usual Google Benchmark lines a summary prints toolkit time / baseline
// time for every pair measured in this run (1.00 = as fast; above 2 is
// worth a look).

#include <corelib/vornstr.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vorndiag.hpp>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

using namespace vorn;

namespace {

// Short enough that the whole run stays within seconds; the ratios use
// the median of the repetitions.
const double kMinTime = 0.05;
// The median of five sorted times is the third one, an actual measurement. Google Benchmark
// computes aggregates only from two repetitions up, so with 1 the summary would rest on a single
// run.
const int    kRepetitions = 5;

// Inputs cycle through a small table so that no call can be folded into
// a constant; the table size is a power of two for a cheap wrap.
const size_t kInputs = 8;
// Works as a wrap only while kInputs is a power of two: with 8, (7 + 1) & 7 is 0. With 6 the mask
// would be 5, (1 + 1) & 5 is 0, and the entries after the second would not be reached.
const size_t kInputMask = kInputs - 1;

// Every entry fits an int, so the range checks of the conversions pass.
const std::string s_TypicalInts[kInputs] = {
    "0", "7", "42", "-17", "1024", "65535", "-32768", "123456"
};
// The first two entries are the limits of a signed 64-bit integer, the longest inputs an Int8
// conversion has to accept.
const std::string s_LongInt8s[kInputs] = {
    "9223372036854775807", "-9223372036854775808", "1234567890123456",
    "-987654321098765", "4000000000", "-31415926535897932",
    "100000000000000000", "77777777777777"
};
// The first entry is the unsigned 64-bit maximum and the second is one above the signed maximum,
// so a signed conversion could not take this table's place.
const std::string s_LongUInt8s[kInputs] = {
    "18446744073709551615", "9223372036854775808", "1234567890123456789",
    "4000000000", "12345678901234567890", "31415926535897932",
    "100000000000000000", "77777777777777"
};
// Mixes plain fractions, exponents of both signs and a number without a point.
const std::string s_Doubles[kInputs] = {
    "0.5", "98.25", "-1.5e-10", "3.14159265358979", "1e-50",
    "230.7", "-42", "6.02214076e23"
};
const int s_IntValues[kInputs] = {
    0, 7, 42, -17, 1024, 65535, -32768, 2147483647
};
// The minimum is written as -max - 1 because 9223372036854775808 does not fit a long long literal;
// the minus sign is applied only after the literal is read.
const Int8 s_Int8Values[kInputs] = {
    9223372036854775807LL, -9223372036854775807LL - 1, 1234567890123456LL,
    -987654321098765LL, 4000000000LL, -31415926535897932LL,
    100000000000000000LL, 77777777777777LL
};
// The same numbers as s_Doubles. At six significant digits some of them are rounded on output:
// 3.14159265358979 becomes 3.14159.
const double s_DoubleValues[kInputs] = {
    0.5, 98.25, -1.5e-10, 3.14159265358979, 1e-50, 230.7, -42., 6.02214076e23
};

// One line of a tabular search report: the shape the report readers and
// configuration readers split all day.
const std::string s_TabLine =
    "query_1\tgnl|DB|214330\t98.52\t120\t2\t0\t1\t120\t5\t124\t1.3e-50\t230.7";

// Six white-space characters in front and five behind; the two inner spaces must survive, which
// leaves 24 characters.
const std::string s_Padded = "   \t  some configuration value \t \r\n";

// Pairs of words that compare equal ignoring case, and some that do not.
const std::string s_CaseA[kInputs] = {
    "ProteinProfile", "SEARCH_ENGINE", "evalue", "Matrix",
    "ThresholdValue", "db", "OUTFMT", "composition_based"
};
// Only the fifth pair differs, and only in its last letter, so even there all 14 characters have
// to be folded before the answer is known.
const std::string s_CaseB[kInputs] = {
    "proteinprofile", "search_engine", "EVALUE", "matrix",
    "thresholdvaluf", "DB", "outfmt", "Composition_Based"
};


// ---------------------------------------------------------------------------
// Shared loops: each call takes the next input of a table, and its result
// is kept alive so that nothing can be folded away.

template <class TIn, size_t N, class TOp>
void s_Cycle(benchmark::State& state, const TIn (&in)[N], TOp op)
{
    // The index wraps by kInputMask and not by N, so a shorter table would be read past its end
    // and the tail of a longer one skipped.
    static_assert(N == kInputs, "input tables have kInputs entries");
    size_t i = 0;
    for (auto _ : state) {
        auto result = op(in[i]);
        // Makes the compiler treat the result as used; otherwise a conversion it can see through
        // could be dropped from the loop.
        benchmark::DoNotOptimize(result);
        i = (i + 1) & kInputMask;
    }
}

// Writes every value into the same reused string, so the comparison is the
// conversion, not the allocation.
template <class TIn, size_t N, class TWrite>
void s_WriteEach(benchmark::State& state, const TIn (&in)[N], TWrite write)
{
    static_assert(N == kInputs, "input tables have kInputs entries");
    // Declared outside the timed loop so that the string keeps its capacity from one value to the
    // next.
    std::string out;
    size_t i = 0;
    for (auto _ : state) {
        write(out, in[i]);
        // Passing the data pointer lets the buffer escape, so the characters themselves have to be
        // written, not just the length.
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) & kInputMask;
    }
}

// The checks the toolkit makes of a C-library conversion: the whole text
// read, no range error.
template <class T, class TStrto>
std::pair<T, bool> s_Strto(const std::string& text, TStrto strto)
{
    const char* s = text.c_str();
    char* end;
    // The strto functions set errno on a range error but do not clear it on success, so an old
    // value would make a good conversion look failed.
    errno = 0;
    T v = strto(s, &end);
    // Each test catches a different failure: "12x" stops at the x, an empty text has *end == '\0'
    // but leaves end at s, and an out-of-range number sets errno to ERANGE.
    return { v, *end == '\0'  &&  end != s  &&  errno == 0 };
}

// Applies the same acceptance rule as s_Strto, but from_chars works on a pointer range and reports
// errors in its result, so neither errno nor a terminating zero is involved. It accepts no leading
// white space or plus sign.
template <class T>
std::pair<T, bool> s_FromChars(const std::string& s)
{
    T v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return { v, r.ec == std::errc()  &&  r.ptr == s.data() + s.size() };
}

template <class T>
void s_ToChars(std::string& out, T v)
{
    // The longest 64-bit integer text, "-9223372036854775808", has 20 characters, so to_chars
    // cannot run out of room here and r.ec is not examined.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    // to_chars writes no terminating zero; r.ptr marks the end of the text.
    out.assign(buf, r.ptr);
}

// The format must match T, since the argument passes through C varargs. The text must also fit in
// 63 characters, because snprintf returns the full length it wanted and that length is then copied
// from buf.
template <class T>
void s_Printf(std::string& out, const char* format, T v)
{
    char buf[64];
    int n = std::snprintf(buf, sizeof(buf), format, v);
    out.assign(buf, size_t(n));
}


// ---------------------------------------------------------------------------
// Text to integer

void NStr_StringToInt_Typical(benchmark::State& state)
{
    s_Cycle(state, s_TypicalInts, [](const std::string& s) {
        return NStr::StringToInt(s, NStr::fS2N_NoThrow);
    });
}

void Base_strtol_Int_Typical(benchmark::State& state)
{
    s_Cycle(state, s_TypicalInts, [](const std::string& s) {
        // The lambda fixes base 10 and gives strtol the two-argument form that s_Strto calls.
        auto r = s_Strto<long>(s, [](const char* p, char** e) {
            return std::strtol(p, e, 10);
        });
        // Where long has 64 bits, strtol accepts 2147483648 without a range error, so the int
        // limits need a test of their own.
        r.second = r.second  &&  r.first >= INT_MIN  &&  r.first <= INT_MAX;
        return r;
    });
}

void Base_from_chars_Int_Typical(benchmark::State& state)
{
    s_Cycle(state, s_TypicalInts, s_FromChars<int>);
}

void NStr_StringToInt8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongInt8s, [](const std::string& s) {
        return NStr::StringToInt8(s, NStr::fS2N_NoThrow);
    });
}

void Base_strtoll_Int8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongInt8s, [](const std::string& s) {
        // No further range test is needed as for int: long long has the limits that the table
        // covers, and strtoll reports anything beyond them through errno.
        return s_Strto<long long>(s, [](const char* p, char** e) {
            return std::strtoll(p, e, 10);
        });
    });
}

void Base_from_chars_Int8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongInt8s, s_FromChars<Int8>);
}

void NStr_StringToUInt8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongUInt8s, [](const std::string& s) {
        return NStr::StringToUInt8(s, NStr::fS2N_NoThrow);
    });
}

void Base_strtoull_UInt8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongUInt8s, [](const std::string& s) {
        return s_Strto<unsigned long long>(s, [](const char* p, char** e) {
            return std::strtoull(p, e, 10);
        });
    });
}

void Base_from_chars_UInt8_Long(benchmark::State& state)
{
    s_Cycle(state, s_LongUInt8s, s_FromChars<Uint8>);
}


// ---------------------------------------------------------------------------
// Text to double

void NStr_StringToDouble(benchmark::State& state)
{
    s_Cycle(state, s_Doubles, [](const std::string& s) {
        return NStr::StringToDouble(s, NStr::fS2N_NoThrow);
    });
}

void NStr_StringToDouble_PointOnly(benchmark::State& state)
{
    // Runs on the same inputs as the variant without fS2N_PointOnly and is paired with the same
    // baseline, so the two rows of the summary can be compared directly.
    s_Cycle(state, s_Doubles, [](const std::string& s) {
        return NStr::StringToDouble(s, NStr::fS2N_NoThrow | NStr::fS2N_PointOnly);
    });
}

void Base_strtod(benchmark::State& state)
{
    s_Cycle(state, s_Doubles, [](const std::string& s) {
        return s_Strto<double>(s, [](const char* p, char** e) {
            // strtod takes its decimal point from the C locale setting. A program starts in the
            // "C" locale, where it is the '.' used in the table.
            return std::strtod(p, e);
        });
    });
}


// ---------------------------------------------------------------------------
// Number to text

void NStr_IntToString(benchmark::State& state)
{
    s_WriteEach(state, s_IntValues, [](std::string& out, int v) {
        NStr::IntToString(out, v);
    });
}

void Base_snprintf_Int(benchmark::State& state)
{
    s_WriteEach(state, s_IntValues, [](std::string& out, int v) {
        s_Printf(out, "%d", v);
    });
}

void Base_to_chars_Int(benchmark::State& state)
{
    s_WriteEach(state, s_IntValues, s_ToChars<int>);
}

void NStr_Int8ToString(benchmark::State& state)
{
    s_WriteEach(state, s_Int8Values, [](std::string& out, Int8 v) {
        NStr::Int8ToString(out, v);
    });
}

void Base_snprintf_Int8(benchmark::State& state)
{
    s_WriteEach(state, s_Int8Values, [](std::string& out, Int8 v) {
        // The cast makes the argument exactly the type %lld expects, whichever 64-bit type Int8
        // is.
        s_Printf(out, "%lld", static_cast<long long>(v));
    });
}

void Base_to_chars_Int8(benchmark::State& state)
{
    s_WriteEach(state, s_Int8Values, s_ToChars<Int8>);
}

// Default precision: "%g", six significant digits.
void NStr_DoubleToString(benchmark::State& state)
{
    s_WriteEach(state, s_DoubleValues, [](std::string& out, double v) {
        NStr::DoubleToString(out, v);
    });
}

void Base_snprintf_Double(benchmark::State& state)
{
    s_WriteEach(state, s_DoubleValues, [](std::string& out, double v) {
        s_Printf(out, "%g", v);
    });
}

void Base_to_chars_Double(benchmark::State& state)
{
    s_WriteEach(state, s_DoubleValues, [](std::string& out, double v) {
        char buf[64];
        // General format with precision 6 follows the rules of "%g", so this baseline does the
        // same rounding as the snprintf one. Without a precision, to_chars would look for the
        // shortest text that reads back exactly, which is a different job.
        auto r = std::to_chars(buf, buf + sizeof(buf), v,
                               std::chars_format::general, 6);
        out.assign(buf, r.ptr);
    });
}


// ---------------------------------------------------------------------------
// Case-blind comparison

// Runs `cmp` over the pairs of the two case tables in turn.
template <class TCmp>
void s_CyclePairs(benchmark::State& state, TCmp cmp)
{
    size_t i = 0;
    for (auto _ : state) {
        // One index serves both tables, so entry i of s_CaseA must stay the partner of entry i of
        // s_CaseB.
        int r = cmp(s_CaseA[i], s_CaseB[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & kInputMask;
    }
}

void NStr_CompareNocase(benchmark::State& state)
{
    s_CyclePairs(state, [](const std::string& a, const std::string& b) {
        return NStr::CompareNocase(a, b);
    });
}

void Base_strcasecmp(benchmark::State& state)
{
    s_CyclePairs(state, [](const std::string& a, const std::string& b) {
        return ::strcasecmp(a.c_str(), b.c_str());
    });
}

// The obvious loop over views, std::tolower per byte as the toolkit does:
// tells the cost of the folding apart from the cost of the wrapper.
void Base_Loop_Nocase(benchmark::State& state)
{
    // The strings convert to views without copying, so taking views here adds no allocation to the
    // baseline.
    s_CyclePairs(state, [](std::string_view a, std::string_view b) {
        const size_t n = std::min(a.size(), b.size());
        int r = 0;
        // Stops at the first difference, so the sign of r comes from the earliest unequal letters.
        // For "ThresholdValue" and "thresholdvaluf" thirteen letters match, then 'e' - 'f' gives
        // -1.
        for (size_t k = 0; k < n && r == 0; ++k) {
            // std::tolower is undefined for negative values other than EOF, which a plain char
            // above 127 may be; hence the casts.
            r = std::tolower(static_cast<unsigned char>(a[k]))
                - std::tolower(static_cast<unsigned char>(b[k]));
        }
        // With an equal common part the shorter text sorts first: "db" against "dbx" gives -1.
        if (r == 0 && a.size() != b.size()) {
            r = a.size() < b.size() ? -1 : 1;
        }
        return r;
    });
}


// ---------------------------------------------------------------------------
// Splitting one tab-separated line.  Result containers are reused, as a
// reader looping over lines would.

template <class TField>
void s_NStrSplit(benchmark::State& state)
{
    std::vector<TField> fields;
    // The line has 11 tabs and so 12 fields, which fit without the vector growing inside the timed
    // loop.
    fields.reserve(16);
    for (auto _ : state) {
        // clear() destroys the fields but keeps the vector's storage, so after the reserve no
        // iteration pays for allocating the array again.
        fields.clear();
        NStr::Split(s_TabLine, "\t", fields);
        benchmark::DoNotOptimize(fields.data());
    }
}

// The plain find loop the toolkit's split is measured against.
template <class TField>
void s_LoopSplit(benchmark::State& state)
{
    std::vector<TField> fields;
    fields.reserve(16);
    const std::string_view line(s_TabLine);
    for (auto _ : state) {
        fields.clear();
        size_t start = 0;
        // Takes one field per turn: the first tab is at 7, giving "query_1", and the next search
        // starts at 8. Adjacent tabs would give an empty field.
        for (;;) {
            size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) {
                // What follows the last tab is a field too, here "230.7"; a line without tabs
                // would come out as one field.
                fields.emplace_back(line.substr(start));
                break;
            }
            fields.emplace_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        benchmark::DoNotOptimize(fields.data());
    }
}

// The view pair and the string pair run the same loops; only the field type differs. The string
// variants also pay for copying each field's text, so each must be compared with its own kind.
void NStr_Split_Views(benchmark::State& state)   { s_NStrSplit<CTempString>(state); }
void Base_Loop_Views(benchmark::State& state)    { s_LoopSplit<std::string_view>(state); }
void NStr_Split_Strings(benchmark::State& state) { s_NStrSplit<std::string>(state); }
void Base_Loop_Strings(benchmark::State& state)  { s_LoopSplit<std::string>(state); }


// ---------------------------------------------------------------------------
// Trimming white space off both ends

void NStr_TruncateSpaces_Unsafe(benchmark::State& state)
{
    for (auto _ : state) {
        CTempString t = NStr::TruncateSpaces_Unsafe(s_Padded);
        benchmark::DoNotOptimize(t.data());
        // The length is kept alive as well as the pointer, since the search for the trailing end
        // affects only the length.
        benchmark::DoNotOptimize(t.size());
    }
}

void Base_Loop_Trim(benchmark::State& state)
{
    const std::string_view s(s_Padded);
    for (auto _ : state) {
        // b and e close in from both ends, from 0 and 35 to 6 and 30 for s_Padded. Since b < e
        // guards both scans, a text of nothing but white space ends with b == e and an empty view.
        size_t b = 0, e = s.size();
        while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
        std::string_view t = s.substr(b, e - b);
        benchmark::DoNotOptimize(t.data());
        benchmark::DoNotOptimize(t.size());
    }
}


// ---------------------------------------------------------------------------
// Counted references, single thread

class CBenchObject : public CObject
{
public:
    // The same payload as in SBenchPlain, so the two reference tests differ in the way of counting
    // and not in the object's data.
    int m_Value = 0;
};

struct SBenchPlain
{
    int m_Value = 0;
};

void Vorn_CRef_CopyDestroy(benchmark::State& state)
{
    // This outer reference lives through the whole loop, so destroying a copy does not destroy the
    // object and no deallocation is timed.
    CRef<CBenchObject> ref(new CBenchObject);
    for (auto _ : state) {
        CRef<CBenchObject> copy(ref);
        benchmark::DoNotOptimize(copy.GetPointerOrNull());
    }
}

void Base_shared_ptr_CopyDestroy(benchmark::State& state)
{
    // make_shared puts the object and its counts in one allocation. It happens before the loop, so
    // only the count updates are measured.
    std::shared_ptr<SBenchPlain> ptr = std::make_shared<SBenchPlain>();
    for (auto _ : state) {
        std::shared_ptr<SBenchPlain> copy(ptr);
        benchmark::DoNotOptimize(copy.get());
    }
}


// ---------------------------------------------------------------------------
// A diagnostic below the post level

void Vorn_ErrPost_Suppressed(benchmark::State& state)
{
    // The level stays set when the function returns; benchmarks registered after this one run with
    // it.
    SetDiagPostLevel(eDiag_Error);
    // If the message were visible, the loop would time its output instead of its suppression. The
    // error also makes CRatioReporter leave this run out of the summary.
    if (IsVisibleDiagPostLevel(eDiag_Info)) {
        state.SkipWithError("Info messages are visible; nothing to measure");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        ERR_POST(Info << "skipped record " << i);
        // Keeps the counter changing in the compiler's eyes. Base_EmptyLoop does the same, so the
        // two loops differ only by the ERR_POST line.
        benchmark::DoNotOptimize(i);
        ++i;
    }
}

void Base_EmptyLoop(benchmark::State& state)
{
    // The loop costs very little, so small timing noise here moves the ERR_POST ratio visibly.
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(i);
        ++i;
    }
}


// ---------------------------------------------------------------------------
// Uncontended lock and unlock

void Vorn_CFastMutex_LockUnlock(benchmark::State& state)
{
    CFastMutex mutex;
    for (auto _ : state) {
        mutex.Lock();
        // Acts as a compiler barrier inside the locked region, so that the lock and unlock do not
        // enclose a region the compiler sees as empty. Both mutex tests have it.
        benchmark::ClobberMemory();
        mutex.Unlock();
    }
}

void Base_std_mutex_LockUnlock(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}


// BENCHMARK registers the function under its own spelled name, and that name is what s_Pairs
// refers to. With DisplayAggregatesOnly the reporter is handed the aggregates and not the five
// single repetitions.
#define VORN_BENCH(fn)                                                  \
    BENCHMARK(fn)->MinTime(kMinTime)->Repetitions(kRepetitions)         \
        ->DisplayAggregatesOnly(true)

// Benchmarks run in the order of registration, so keeping a toolkit function next to its baselines
// lets both see similar machine conditions. A new one needs a line here to run and an entry in
// s_Pairs to get a ratio.
VORN_BENCH(NStr_StringToInt_Typical);
VORN_BENCH(Base_strtol_Int_Typical);
VORN_BENCH(Base_from_chars_Int_Typical);
VORN_BENCH(NStr_StringToInt8_Long);
VORN_BENCH(Base_strtoll_Int8_Long);
VORN_BENCH(Base_from_chars_Int8_Long);
VORN_BENCH(NStr_StringToUInt8_Long);
VORN_BENCH(Base_strtoull_UInt8_Long);
VORN_BENCH(Base_from_chars_UInt8_Long);
VORN_BENCH(NStr_StringToDouble);
VORN_BENCH(NStr_StringToDouble_PointOnly);
VORN_BENCH(Base_strtod);
VORN_BENCH(NStr_IntToString);
VORN_BENCH(Base_snprintf_Int);
VORN_BENCH(Base_to_chars_Int);
VORN_BENCH(NStr_Int8ToString);
VORN_BENCH(Base_snprintf_Int8);
VORN_BENCH(Base_to_chars_Int8);
VORN_BENCH(NStr_DoubleToString);
VORN_BENCH(Base_snprintf_Double);
VORN_BENCH(Base_to_chars_Double);
VORN_BENCH(NStr_CompareNocase);
VORN_BENCH(Base_strcasecmp);
VORN_BENCH(Base_Loop_Nocase);
VORN_BENCH(NStr_Split_Views);
VORN_BENCH(Base_Loop_Views);
VORN_BENCH(NStr_Split_Strings);
VORN_BENCH(Base_Loop_Strings);
VORN_BENCH(NStr_TruncateSpaces_Unsafe);
VORN_BENCH(Base_Loop_Trim);
VORN_BENCH(Vorn_CRef_CopyDestroy);
VORN_BENCH(Base_shared_ptr_CopyDestroy);
VORN_BENCH(Vorn_ErrPost_Suppressed);
VORN_BENCH(Base_EmptyLoop);
VORN_BENCH(Vorn_CFastMutex_LockUnlock);
VORN_BENCH(Base_std_mutex_LockUnlock);


// ---------------------------------------------------------------------------
// Ratio summary

struct SRatioPair
{
    const char* toolkit;
    const char* baseline;
};

// Names are matched as text when the summary is printed, so a misspelled one compiles and merely
// loses its row. A name may occur in several pairs, as Base_strtod does.
const SRatioPair s_Pairs[] = {
    { "NStr_StringToInt_Typical",      "Base_strtol_Int_Typical" },
    { "NStr_StringToInt_Typical",      "Base_from_chars_Int_Typical" },
    { "NStr_StringToInt8_Long",        "Base_strtoll_Int8_Long" },
    { "NStr_StringToInt8_Long",        "Base_from_chars_Int8_Long" },
    { "NStr_StringToUInt8_Long",       "Base_strtoull_UInt8_Long" },
    { "NStr_StringToUInt8_Long",       "Base_from_chars_UInt8_Long" },
    { "NStr_StringToDouble",           "Base_strtod" },
    { "NStr_StringToDouble_PointOnly", "Base_strtod" },
    { "NStr_IntToString",              "Base_snprintf_Int" },
    { "NStr_IntToString",              "Base_to_chars_Int" },
    { "NStr_Int8ToString",             "Base_snprintf_Int8" },
    { "NStr_Int8ToString",             "Base_to_chars_Int8" },
    { "NStr_DoubleToString",           "Base_snprintf_Double" },
    { "NStr_DoubleToString",           "Base_to_chars_Double" },
    { "NStr_CompareNocase",            "Base_strcasecmp" },
    { "NStr_CompareNocase",            "Base_Loop_Nocase" },
    { "NStr_Split_Views",              "Base_Loop_Views" },
    { "NStr_Split_Strings",            "Base_Loop_Strings" },
    { "NStr_TruncateSpaces_Unsafe",    "Base_Loop_Trim" },
    { "Vorn_CRef_CopyDestroy",         "Base_shared_ptr_CopyDestroy" },
    { "Vorn_ErrPost_Suppressed",       "Base_EmptyLoop" },
    { "Vorn_CFastMutex_LockUnlock",    "Base_std_mutex_LockUnlock" },
};

// Console output as usual, plus the time per iteration of every run kept
// for the summary.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        // The base class does the normal printing; without this call the usual benchmark lines
        // would disappear.
        ConsoleReporter::ReportRuns(reports);
        // The median of the repetitions where there is one: the machine
        // may be shared, and a single stray slice would skew a ratio.
        for (const Run& run : reports) {
            // A run that failed or was skipped has no usable time; leaving it out of m_Times drops
            // its pairs from the summary.
            if (run.error_occurred) {
                continue;
            }
            // The other aggregates, such as mean and standard deviation, arrive under the same
            // function name and must not overwrite the median.
            const bool median = run.run_type == Run::RT_Aggregate
                                && run.aggregate_name == "median";
            // The bare function name, without the suffixes for minimum time and repetitions that
            // the full run name carries; the full name would not match s_Pairs.
            const std::string& name = run.run_name.function_name;
            // A single run serves as a fallback where no median has come. Once one has, later
            // single runs are ignored, while a median replaces whatever was stored before.
            if (median || (run.run_type == Run::RT_Iteration
                           && m_Medians.count(name) == 0)) {
                // The adjusted time is per iteration in the run's own unit. Dividing by the units
                // per second brings all runs to seconds: 25 ns / 1e9 is 2.5e-8.
                m_Times[name] = run.GetAdjustedRealTime()
                    / benchmark::GetTimeUnitMultiplier(run.time_unit);
                if (median) {
                    m_Medians.insert(name);
                }
            }
        }
    }

    void PrintRatios(std::ostream& out) const
    {
        bool header = false;
        for (const SRatioPair& pair : s_Pairs) {
            auto t = m_Times.find(pair.toolkit);
            auto b = m_Times.find(pair.baseline);
            // A command-line filter may have run only one side of a pair, and a baseline time of
            // zero cannot be divided by; such pairs are passed over.
            if (t == m_Times.end() || b == m_Times.end() || b->second <= 0) {
                continue;
            }
            // The heading waits for the first complete pair, so a run that measured none prints no
            // empty table.
            if ( !header ) {
                out << "\nRatio toolkit / baseline (same run, median time)\n"
                    << std::left << std::setw(31) << "toolkit"
                    << std::setw(29) << "baseline"
                    << std::right << std::setw(10) << "toolkit ns"
                    << std::setw(10) << "base ns"
                    << std::setw(9) << "ratio" << "\n";
                header = true;
            }
            const double ratio = t->second / b->second;
            // Alignment and precision stay set on the stream while setw lasts for one item, so
            // every row goes back to left and gives each width again. For example, 30 ns against
            // 12 ns prints 2.50 and is marked; exactly 2.0 is not.
            out << std::left << std::setw(31) << pair.toolkit
                << std::setw(29) << pair.baseline << std::right
                << std::fixed << std::setprecision(2)
                << std::setw(10) << t->second * 1e9
                << std::setw(10) << b->second * 1e9
                << std::setw(9) << ratio
                << (ratio > 2.0 ? "  > 2x" : "") << "\n";
        }
        out.flush();
    }

private:
    // Seconds per iteration by benchmark name.
    std::map<std::string, double> m_Times;
    // Names whose entry in m_Times is already a median, which a single run may not replace.
    std::set<std::string>         m_Medians;
};

} // namespace


int main(int argc, char** argv)
{
    // Removes the flags it recognizes from argv, so whatever is left for the next check is a
    // mistyped or unknown argument and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CRatioReporter reporter;
    // Passing the reporter puts it in place of the default console one. The call returns after all
    // selected benchmarks have run, so the ratios can be printed only after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cout);
    benchmark::Shutdown();
    return 0;
}
