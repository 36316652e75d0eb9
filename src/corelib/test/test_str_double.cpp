// Text to double: the shared parser with its flags and failure reports, and
// the locale-independent exact reader.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

using namespace vorn;

namespace {

typedef NStr::TStringToNumFlags TFlags;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row is read in one of two ways: value counts when err is 0 or ERANGE, and pos counts when err
// is EINVAL. The field that does not apply is just filled with 0.
struct SDoubleCase {
    const char* text;
    TFlags      flags;
    double      value;
    int         err;        // errno after the call: 0, ERANGE, or EINVAL (a failure)
    size_t      pos;        // failure position
};

// NaN compares unequal even to itself, so it needs its own branch. The sign bits are compared
// because -0.0 == 0.0 holds, and the "-0" rows would otherwise accept a lost sign.
void ExpectSame(double actual, double expected)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(std::signbit(actual), std::signbit(expected));
    }
}

TEST(StringToDouble, Cases)
{
    const TFlags kPoint = NStr::fS2N_PointOnly;
    const TFlags kLead  = NStr::fS2N_LeadingSpaces;
    const TFlags kClamp = NStr::fS2N_ClampFinite;
    // Neighbouring rows differ in one flag or one character to pin a rule. "1e" gives 1.0 but
    // "1e+" fails at position 1. "  5" with the sign required fails at 2, past the skipped blanks.
    // Clamping changes the value and still reports ERANGE: "-1e400" gives -DBL_MAX, and "1e-310"
    // is raised to DBL_MIN.
    const SDoubleCase cases[] = {
        { "1.5",        kPoint, 1.5, 0, 0 },
        { "1e",         kPoint, 1.0, 0, 0 },
        { "1e+",        kPoint, 0, EINVAL, 1 },    // the e is left over
        { "1e+",        0,      0, EINVAL, 1 },
        { ".5",         0,      0.5, 0, 0 },
        { ".5",         kPoint, 0.5, 0, 0 },
        { ".5",         NStr::fS2N_PointOrLocale, 0.5, 0, 0 },
        { "-2.5e-3",    0,      -2.5e-3, 0, 0 },
        { " 1",         0,      0, EINVAL, 0 },
        { " 1",         kLead,  1.0, 0, 0 },
        { "  x",        kLead,  0, EINVAL, 2 },
        { "+inf",       0,      kInf, 0, 0 },
        { "-Infinity",  0,      -kInf, 0, 0 },
        { "+nan",       0,      kNaN, 0, 0 },
        { "nan",        0,      0, EINVAL, 0 },
        { "nan",        kLead,  kNaN, 0, 0 },
        { "  inf",      kLead,  kInf, 0, 0 },
        { "1e400",      0,      kInf, ERANGE, 0 },
        { "-1e400",     kClamp, -DBL_MAX, ERANGE, 0 },
        { "1e400",      kPoint, kInf, ERANGE, 0 },
        { "1e400",      kPoint | kClamp, DBL_MAX, ERANGE, 0 },
        { "1e-400",     0,      0.0, ERANGE, 0 },          // zero is not clamped
        { "1e-400",     kPoint | kClamp, DBL_MIN, ERANGE, 0 },
        { "1e-310",     kClamp, DBL_MIN, ERANGE, 0 },
        { "-1e-310",    kClamp, -DBL_MIN, ERANGE, 0 },
        { "",           0,      0, EINVAL, 0 },
        { "x",          0,      0, EINVAL, 0 },
        { ",5",         0,      0, EINVAL, 0 },
        { ",5",         NStr::fS2N_PointOrLocale, 0, EINVAL, 0 },
        { "1.5x",       0,      0, EINVAL, 3 },
        { "1.5  ",      NStr::fS2N_TrailingSpaces, 1.5, 0, 0 },
        { "1.5 x",      NStr::fS2N_TrailingSpaces, 0, EINVAL, 4 },
        { "1.5 x",      NStr::fS2N_TrailingAny, 1.5, 0, 0 },
        { "5",          NStr::fS2N_SignRequired, 0, EINVAL, 0 },
        { "+5",         NStr::fS2N_SignRequired, 5.0, 0, 0 },
        { "  5",        NStr::fS2N_SignRequired | kLead, 0, EINVAL, 2 },
        { "  -5",       NStr::fS2N_SignRequired | kLead, -5.0, 0, 0 },
        { "abc1.25",    NStr::fS2N_LeadingAny, 1.25, 0, 0 },
        { "0.1",        kPoint, 0.1, 0, 0 },
    };
    for (const auto& c : cases) {
        // The flags are traced in base 16, so a failing row can be read as a bit mask.
        SCOPED_TRACE(string("text '") + c.text + "' flags " +
                     NStr::IntToString(c.flags, 0, 16));
        if (c.err != EINVAL) {
            // A success must write errno itself. Starting from EINVAL, a call that left errno
            // untouched would fail the check for 0 or ERANGE.
            errno = EINVAL;
            ExpectSame(NStr::StringToDouble(c.text, c.flags), c.value);
            EXPECT_EQ(errno, c.err);
            // The same through a view with no zero after it, and the
            // pointer-and-size form.
            const string padded = string(c.text) + "9";
            // For "1.5" the buffer holds "1.59" and the view covers three characters. A parser
            // that ran on to the terminator would return 1.59.
            ExpectSame(NStr::StringToDouble(CTempString(padded, strlen(c.text)),
                                            c.flags), c.value);
            ExpectSame(NStr::StringToDoubleEx(c.text, strlen(c.text), c.flags),
                       c.value);
            continue;
        }
        const string msg = string("Cannot convert string '") + c.text + "' to double";
        try {
            // The result is dropped because the row passes through the handler below, which checks
            // code, message and position.
            NStr::StringToDouble(c.text, c.flags);
            ADD_FAILURE() << "no exception";
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
            EXPECT_EQ(e.GetMsg(), msg);
            EXPECT_EQ(e.GetPos(), c.pos);
        }
        // Clearing errno first shows that the EINVAL below comes from the non-throwing call, which
        // returns 0.0 and leaves the exception's message in the last error.
        errno = 0;
        EXPECT_EQ(NStr::StringToDouble(c.text, c.flags | NStr::fS2N_NoThrow), 0.0);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(CVornError::GetLast()->Code(), EINVAL);
        EXPECT_EQ(CVornError::GetLast()->Extra(), msg);
        // The call before left msg in the last error, so an empty Extra here shows that the
        // errno-only form does not keep the old text or store its own.
        NStr::StringToDouble(c.text, c.flags | NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly);
        EXPECT_EQ(CVornError::GetLast()->Extra(), "");
    }
}

TEST(StringToDouble, LongViewIsCopied)
{
    // Longer than the local buffer; the characters after the view are not
    // part of the number.
    const string text = "1" + string(299, '0') + "99";
    // The view is a 1 with 299 zeros, which is 1e299. Taking in the two nines as well would give a
    // number about a hundred times larger. The second call sends the same view through the
    // point-only flag.
    EXPECT_EQ(NStr::StringToDouble(CTempString(text, 300)), 1e299);
    EXPECT_EQ(NStr::StringToDouble(CTempString(text, 300), NStr::fS2N_PointOnly), 1e299);
}

TEST(StringToDouble, ExclusivePointFlagsAlwaysThrow)
{
    // The text "1" is a valid number, so the exception can come from nothing but the flag pair.
    const TFlags both = NStr::fS2N_PointOnly | NStr::fS2N_PointOrLocale;
    // The cast gives both list elements the type int, which the braced list needs to have one
    // element type. The second round shows that the no-throw flag does not silence a bad flag
    // combination.
    for (TFlags extra : {0, int(NStr::fS2N_NoThrow)}) {
        try {
            NStr::StringToDouble("1", both | extra);
            ADD_FAILURE() << "no exception";
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eBadArgs);
            EXPECT_EQ(e.GetMsg(),
                      "NStr::StringToDouble():  mutually exclusive flags specified");
            EXPECT_EQ(e.GetPos(), 0u);
        }
    }
}

TEST(StringToDoublePosix, EndAndErrno)
{
    // The end offsets show what was consumed. "1e" ends at 2, but "1ex" ends at 1, before the e.
    // "-INFinit" stops at 4, after the sign and three letters. The smallest subnormal is returned
    // exactly and still reports ERANGE, while "0e99999999999999" is a plain zero without an error.
    // In the long rows digits and exponent cancel: 700 zeros after the point and then a 1 make
    // 1e-701, and e701 brings that back to 1.0.
    struct {
        string text;
        double value;
        size_t end;     // offset of the end pointer
        int    err;
    } cases[] = {
        { "-0",           -0.0, 2, 0 },
        { "7",            7.0,  1, 0 },
        { " -3",          -3.0, 3, 0 },
        { "",             0.0,  0, EINVAL },
        { "  -",          0.0,  0, EINVAL },   // the end is the start of the input
        { ".",            0.0,  0, EINVAL },
        { "e5",           0.0,  0, EINVAL },
        { ".e5",          0.0,  0, EINVAL },
        { "x1",           0.0,  0, EINVAL },
        { "1..2",         1.0,  2, 0 },
        { "1.5.2",        1.5,  3, 0 },
        { "0e5",          0.0,  3, 0 },
        { "-0.0",         -0.0, 4, 0 },
        { "1e5x",         1e5,  3, 0 },
        { "1e",           1.0,  2, 0 },
        { "1ex",          1.0,  1, 0 },
        { "1e-",          1.0,  1, 0 },
        { "2E+2",         200., 4, 0 },
        { "12,5",         12.0, 2, 0 },        // ',' is never the point here
        { "infinity",     kInf, 8, 0 },
        { "-INFinit",     -kInf, 4, 0 },
        { ".inf",         kInf, 4, 0 },
        { "NaN(x)",       kNaN, 3, 0 },
        { "-nan",         kNaN, 4, 0 },
        { ".nan",         0.0,  0, EINVAL },
        { "0.000123",     0.000123, 8, 0 },
        { "123456789012345678", 123456789012345678.0, 18, 0 },
        { "1.7976931348623157e308", DBL_MAX, 22, 0 },
        { "1.7976931348623159e308", kInf, 22, ERANGE },
        { "2.2250738585072014e-308", DBL_MIN, 23, 0 },
        { "4.9406564584124654e-324", 4.9406564584124654e-324, 23, ERANGE },
        { "1e-700",       0.0,  6, ERANGE },
        { "1e700",        kInf, 5, ERANGE },
        { "1e99999999999999", kInf, 16, ERANGE },      // the exponent saturates
        { "1e-99999999999999", 0.0, 17, ERANGE },
        { "0e99999999999999", 0.0, 16, 0 },
        // Many digits: the magnitude, not only the exponent, decides.
        { "1" + string(400, '0') + "e-400", 1.0, 406, 0 },
        { "0." + string(700, '0') + "1e701", 1.0, 707, 0 },
        { "1" + string(400, '0'), kInf, 401, ERANGE },
        { "1" + string(5000, '0') + "e-5000", 1.0, 5007, 0 },
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because some rows hold thousands of digits.
        SCOPED_TRACE("text '" + c.text.substr(0, 40) + "'");
        char* end = nullptr;
        // An errno value that no row expects proves that the reader writes errno on success too.
        errno = 12345;
        ExpectSame(NStr::StringToDoublePosix(c.text.c_str(), &end), c.value);
        // The offset is valid because end points into the buffer of c.text, which is not changed
        // between the calls.
        EXPECT_EQ(size_t(end - c.text.c_str()), c.end);
        EXPECT_EQ(errno, c.err);
    }
    // A null end pointer is accepted. Clamping keeps the sign and moves overflow to DBL_MAX and
    // tiny nonzero values, subnormal ones included, to DBL_MIN.
    ExpectSame(NStr::StringToDoublePosix("1e700", nullptr, NStr::fS2N_ClampFinite),
               DBL_MAX);
    ExpectSame(NStr::StringToDoublePosix("-1e-700", nullptr, NStr::fS2N_ClampFinite),
               -DBL_MIN);
    ExpectSame(NStr::StringToDoublePosix("1e-310", nullptr, NStr::fS2N_ClampFinite),
               DBL_MIN);
}

// Sets a numeric locale whose decimal point is a comma for its lifetime.
class CCommaLocale
{
public:
    CCommaLocale(void)
    {
        // Locale names differ between systems, so several spellings are tried in turn. The first
        // one that is installed and really uses a comma wins.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                 "fr_FR.utf8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                // A successful setlocale says nothing about the decimal point, so it is read back
                // from the active locale.
                m_Set = *std::localeconv()->decimal_point == ',';
                if (m_Set) {
                    return;
                }
            }
        }
        // A locale from the loop may be active here without having a comma, so the numeric
        // category goes back to "C".
        std::setlocale(LC_NUMERIC, "C");
    }
    // The reset goes to "C", the locale a C program starts in. Tests that read or write a '.'
    // through the C library depend on it.
    ~CCommaLocale(void) { std::setlocale(LC_NUMERIC, "C"); }
    bool IsSet(void) const { return m_Set; }
private:
    bool m_Set = false;
};

TEST(StringToDouble, CommaLocale)
{
    // The object has to be a named local: a temporary would restore "C" at the end of this
    // statement. Leaving through the skip below still runs its destructor.
    CCommaLocale locale;
    if ( !locale.IsSet() ) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(NStr::StringToDoublePosix("1.5"), 1.5);
    EXPECT_EQ(NStr::StringToDouble("1.5", NStr::fS2N_PointOnly), 1.5);
    // Without a point flag the parser takes the locale's point, so "1,5" reads as 1.5 while "1.5"
    // throws further down. The point-or-locale flag accepts both spellings.
    EXPECT_EQ(NStr::StringToDouble("1,5"), 1.5);
    EXPECT_EQ(NStr::StringToDouble("1.5", NStr::fS2N_PointOrLocale), 1.5);
    EXPECT_EQ(NStr::StringToDouble("1,5", NStr::fS2N_PointOrLocale), 1.5);
    EXPECT_THROW(NStr::StringToDouble("1.5"), CStringException);
    // The integer skips stop at the locale's point.
    EXPECT_EQ(NStr::StringToInt8("x,5", NStr::fS2N_LeadingAny | NStr::fS2N_NoThrow), 0);
    EXPECT_EQ(errno, EINVAL);
    // Here '.' is not the locale's point, so it is skipped like the x and 5 is found. In "x,5" the
    // skip stopped at the comma, where no number starts.
    EXPECT_EQ(NStr::StringToInt8("x.5", NStr::fS2N_LeadingAny), 5);
    // Writing: the locale's point unless the text is locale-independent.
    EXPECT_EQ(NStr::DoubleToString(2.5, 2), "2,50");
    EXPECT_EQ(NStr::DoubleToString(2.5, 2, NStr::fN2S_Posix), "2.50");
    EXPECT_EQ(NStr::DoubleToString(2.5, -1, NStr::fN2S_Posix), "2.5");
    char buf[32];
    // The writer returns the length, and the string is built from that count, not from a
    // terminator.
    EXPECT_EQ(string(buf, NStr::DoubleToStringPosix(2.5, 17, buf, sizeof(buf))), "2.5");
}

TEST(StringToDoublePosix, CloseToCorrectRounding)
{
    // The C library's reader rounds correctly; the extended-precision reader
    // may differ by one unit in the last place at most.
    std::mt19937_64 rng(20261219);
    int differ = 0;
    const int kCount = 200000;
    for (int i = 0;  i < kCount;  ++i) {
        string digits;
        const int ndigits = 1 + int(rng() % 19);
        for (int k = 0;  k < ndigits;  ++k) {
            digits += char('0' + rng() % 10);
        }
        // The exponent runs from -330 to 309, so the samples reach past both ends of the double
        // range.
        const int exp = int(rng() % 640) - 330;
        // A single digit gives text such as "7.e12", because substr(1) of a one-character string
        // is empty, not an error.
        const string text = digits.substr(0, 1) + "." + digits.substr(1)
            + "e" + std::to_string(exp);
        // strtod follows the numeric locale, so this comparison needs the "C" point to be in
        // force.
        const double expected = std::strtod(text.c_str(), nullptr);
        const double actual = NStr::StringToDoublePosix(text.c_str());
        if (actual != expected) {
            ++differ;
            // A difference is allowed if the result is the next double above or below. This also
            // covers DBL_MAX against infinity, which are neighbours for nextafter.
            ASSERT_TRUE(std::nextafter(expected, kInf) == actual
                        ||  std::nextafter(expected, -kInf) == actual)
                << text << ": " << actual << " vs " << expected;
        }
    }
    // With 200000 samples, fewer than 200 may differ at all, even by the one unit allowed above.
    EXPECT_LT(differ, kCount / 1000);
}

} // namespace
