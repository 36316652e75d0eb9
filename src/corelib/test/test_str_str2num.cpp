// Integers, pointers and booleans read from text: values, flags, bases and
// the exact failure reports in every mode.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace vorn;

namespace {

// Runs the NStr readers of numbers, pointers and booleans over tables of texts and compares
// results with failure reports. Most rows pass through Check(), which makes the same conversion in
// a throwing call and in the no-throw modes, then compares value, errno, exception and last error.
// Readers that take other arguments or report in another way, such as StringToNonNegativeInt(),
// StringToPtr() and StringToBool(), are called directly. errno and the last error are state shared
// by all these calls, so tests put known values there first, and the order of calls within a check
// matters.
typedef NStr::TStringToNumFlags TFlags;

// Without any of these flags the whole text must be the number: " 12" fails at 0, "1,234" at 1 and
// "12a" at 2. Rows combine flags with |.
const TFlags kLeadAny   = NStr::fS2N_LeadingAny;
const TFlags kLeadSp    = NStr::fS2N_LeadingSpaces;
const TFlags kTrailSp   = NStr::fS2N_TrailingSpaces;
const TFlags kTrailAny  = NStr::fS2N_TrailingAny;
const TFlags kCommas    = NStr::fS2N_Commas;
const TFlags kSign      = NStr::fS2N_SignRequired;

// One conversion case.  A failure has a non-zero errno code; its message is
// "Cannot convert string '<text>' to <type>" plus ", <detail>" if any.
struct SCase {
    // A string and not a char pointer, because some rows hold zero bytes: string("12\0ab", 5) must
    // reach the reader with all five bytes.
    string      text;
    TFlags      flags;
    // With base 0 the prefix chooses: "0x1f" is 31, "010" is 8 and "10" is 10. Base 16 takes text
    // with or without 0x, while base 10 refuses "0x10" at index 1.
    int         base;
    // UINT64_MAX is stored here as -1 and gets its value back when Check() casts it to the result
    // type. Failing rows don't use the field; their no-throw result is compared with zero.
    long long   value;      // as the signed or unsigned result type
    int         err;        // 0, EINVAL or ERANGE
    // Index of the character where reading stopped, which may equal the length of the text, as for
    // "-" with 1. It is compared with the exception's position, so rows that succeed leave it 0.
    size_t      pos;
    const char* detail;
};

// The type is a parameter because it isn't always the type the caller asked for: StringToInt("x")
// names "Int8". The text goes in as a whole string, so zero bytes inside it are expected in the
// message too.
string Msg(const string& text, const char* type, const char* detail)
{
    string msg = "Cannot convert string '" + text + "' to " + type;
    // The null test has to come before the dereference. With an empty detail the message ends
    // right after the type, without a comma.
    if (detail  &&  *detail) {
        msg += ", ";
        msg += detail;
    }
    return msg;
}

// Checks the three modes of one conversion: throwing, no-throw with a
// message in the last error, and no-throw with the code only.
template <class TResult>
void Check(const SCase& c, const char* type,
           const std::function<TResult(const CTempString, TFlags, int)>& conv)
{
    // The view refers to the characters of c.text, so the case must stay alive until the last call
    // below. A temporary case passed straight to Check() does, as it lasts to the end of the full
    // expression.
    const CTempString text(c.text);
    SCOPED_TRACE("text '" + c.text + "' flags " + NStr::IntToString(c.flags, 0, 16)
                 + " base " + NStr::IntToString(c.base));
    if (c.err == 0) {
        // Success has to reset errno to 0. The seed exposes a reader that leaves it alone, and
        // callers depend on the reset: in no-throw mode a result of 0 may be a real "0" or a
        // failure, and errno tells which.
        errno = EINVAL;
        EXPECT_EQ(conv(text, c.flags, c.base), static_cast<TResult>(c.value));
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(conv(text, c.flags | NStr::fS2N_NoThrow, c.base),
                  static_cast<TResult>(c.value));
        return;
    }
    // A number that no row expects, so that both a reset to 0 and a stored EINVAL or ERANGE would
    // show up after the throw.
    errno = 12345;
    try {
        conv(text, c.flags, c.base);
        // Records the failure and carries on, so the no-throw modes below are still checked for
        // this row.
        ADD_FAILURE() << "no exception";
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
        EXPECT_EQ(e.GetMsg(), Msg(c.text, type, c.detail));
        EXPECT_EQ(e.GetPos(), c.pos);
        EXPECT_EQ(e.GetSeverity(), eDiag_Error);
        // The exception must stand alone, without an inner one chained to it, even when a narrower
        // reader relies on the 64-bit one.
        EXPECT_EQ(e.GetPredecessor(), nullptr);
    }
    EXPECT_EQ(errno, 12345) << "a throwing conversion changed errno";

    // Clears what an earlier row left behind. Otherwise a conversion that forgot to set the last
    // error could pass on an old entry with the same code.
    CVornError::Set(CVornError::eSuccess);
    EXPECT_EQ(conv(text, c.flags | NStr::fS2N_NoThrow, c.base), TResult(0));
    EXPECT_EQ(errno, c.err);
    EXPECT_EQ(CVornError::GetLast()->Code(), c.err);
    EXPECT_EQ(CVornError::GetLast()->Extra(), Msg(c.text, type, c.detail));

    // This must follow the call that stores a message. The code is the same in both modes, so the
    // empty Extra() is what proves that the errno-only call replaced the last error and didn't
    // leave the old text in it.
    EXPECT_EQ(conv(text, c.flags | NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly,
                   c.base), TResult(0));
    EXPECT_EQ(errno, c.err);
    EXPECT_EQ(CVornError::GetLast()->Code(), c.err);
    EXPECT_EQ(CVornError::GetLast()->Extra(), "");
}

// Overflow is reported at the digit that leaves the range. In "9223372036854775808" the first 18
// digits fit and the last one, at index 18, doesn't; a minus sign moves that to 19. Twenty nines
// also stop at 18, since 19 of them are already too many.
TEST(StringToNum, Int8)
{
    // With kCommas the first group may have any length, as in "1234,567", but each later one needs
    // three digits. A group of the wrong size is reported where it ends: "12,34" at 5 and "1,2345"
    // at 6, both the end of the text, and "1,,234" at its second comma. Skipping any leading
    // characters stops at a decimal separator, so "x.5" fails at 1, while "x,5" gives 5 or fails
    // depending on whether the flags let a comma be one.
    const SCase cases[] = {
        { "0",                    0, 10, 0, 0, 0, "" },
        { "-9223372036854775808", 0, 10, INT64_MIN, 0, 0, "" },
        { "9223372036854775807",  0, 10, INT64_MAX, 0, 0, "" },
        { "+17",                  0, 10, 17, 0, 0, "" },
        { "9223372036854775808",  0, 10, 0, ERANGE, 18, "overflow" },
        { "-9223372036854775809", 0, 10, 0, ERANGE, 19, "overflow" },
        { "99999999999999999999", 0, 10, 0, ERANGE, 18, "overflow" },
        { "",                     0, 10, 0, EINVAL, 0, "" },
        { "-",                    0, 10, 0, EINVAL, 1, "" },
        { "12a",                  0, 10, 0, EINVAL, 2, "" },
        { " 12",                  0, 10, 0, EINVAL, 0, "" },
        { "12 ",                  0, 10, 0, EINVAL, 2, "" },
        // bases and prefixes
        { "0x",                   0, 16, 0, 0, 0, "" },
        { "0x",                   0,  0, 0, 0, 0, "" },
        { "0x1f",                 0,  0, 31, 0, 0, "" },
        { "-0X10",                0, 16, -16, 0, 0, "" },
        { "010",                  0,  0, 8, 0, 0, "" },
        { "09",                   0,  0, 0, EINVAL, 1, "" },
        { "10",                   0,  0, 10, 0, 0, "" },
        { "1F",                   0, 16, 31, 0, 0, "" },
        { "z",                    0, 36, 35, 0, 0, "" },
        { "Z",                    0, 36, 35, 0, 0, "" },
        { "101",                  0,  2, 5, 0, 0, "" },
        { "102",                  0,  2, 0, EINVAL, 2, "" },
        { "0x10",                 0, 10, 0, EINVAL, 1, "" },
        { "7fffffffffffffff",     0, 16, INT64_MAX, 0, 0, "" },
        { "8000000000000000",     0, 16, 0, ERANGE, 15, "overflow" },
        { "-8000000000000000",    0, 16, INT64_MIN, 0, 0, "" },
        { "-8000000000000001",    0, 16, 0, ERANGE, 16, "overflow" },
        { "-1000000000000000000000000000000000000000000000000000000000000000", 0, 2,
          INT64_MIN, 0, 0, "" },
        { "5",                    0,  1, 0, EINVAL, 0, "bad numeric base '1'" },
        { "+5",                   0, 37, 0, EINVAL, 1, "bad numeric base '37'" },
        { "5",                    0, -2, 0, EINVAL, 0, "bad numeric base '-2'" },
        // commas
        { "1,234,567",       kCommas, 10, 1234567, 0, 0, "" },
        { "1234,567",        kCommas, 10, 1234567, 0, 0, "" },
        { "-1,000",          kCommas, 10, -1000, 0, 0, "" },
        { "12,34",           kCommas, 10, 0, EINVAL, 5, "" },
        { "1,,234",          kCommas, 10, 0, EINVAL, 2, "" },
        { "1,234,",          kCommas, 10, 0, EINVAL, 6, "" },
        { ",123",            kCommas, 10, 0, EINVAL, 0, "" },
        { "1,2345",          kCommas, 10, 0, EINVAL, 6, "" },
        { "1,234",                 0, 10, 0, EINVAL, 1, "" },
        // skips
        { "abc-5",          kLeadAny, 10, -5, 0, 0, "" },
        { "  7",              kLeadSp, 10, 7, 0, 0, "" },
        { " x7",              kLeadSp, 10, 0, EINVAL, 1, "" },
        { "x.5", kLeadAny | NStr::fS2N_PointOnly, 10, 0, EINVAL, 1, "" },
        { "x,5", kLeadAny | NStr::fS2N_PointOnly, 10, 5, 0, 0, "" },
        { "x,5", kLeadAny | NStr::fS2N_PointOrLocale, 10, 0, EINVAL, 1, "" },
        { "12  ",            kTrailSp, 10, 12, 0, 0, "" },
        { "12 3",            kTrailSp, 10, 0, EINVAL, 3, "" },
        { "12 x",            kTrailSp, 10, 0, EINVAL, 3, "" },
        { "12abc",          kTrailAny, 10, 12, 0, 0, "" },
        { string("12\0ab", 5),     0, 10, 12, 0, 0, "" },   // a zero byte ends it
        // sign
        { "5",                 kSign, 10, 0, EINVAL, 0, "" },
        { "  5",     kSign | kLeadSp, 10, 0, EINVAL, 2, "" },
        { "+5",                kSign, 10, 5, 0, 0, "" },
        { "-5",                kSign, 10, -5, 0, 0, "" },
    };
    for (const auto& c : cases) {
        Check<Int8>(c, "Int8", [](const CTempString s, TFlags f, int b)
                    { return NStr::StringToInt8(s, f, b); });
        // The same rows and the name "Int8" hold for long where it has 64 bits. In a 32-bit long
        // the cast of INT64_MAX in Check() would not keep the value.
        Check<long>(c, "Int8", [](const CTempString s, TFlags f, int b)
                    { return NStr::StringToLong(s, f, b); });
    }
}

// The unsigned reader differs from the signed one in two ways seen here. A minus sign is refused
// at index 0, even for "-1" with kSign, and a zero byte doesn't end the text: "12\0ab" fails at 2
// unless trailing characters are allowed.
TEST(StringToNum, UInt8)
{
    const SCase cases[] = {
        { "18446744073709551615", 0, 10, (long long)UINT64_MAX, 0, 0, "" },
        { "18446744073709551616", 0, 10, 0, ERANGE, 19, "overflow" },
        { "+18446744073709551615", 0, 10, (long long)UINT64_MAX, 0, 0, "" },
        { "-1",                   0, 10, 0, EINVAL, 0, "" },
        { "",                     0, 10, 0, EINVAL, 0, "" },
        { "+",                    0, 10, 0, EINVAL, 1, "" },
        { "1x",                   0, 10, 0, EINVAL, 1, "" },
        { string("12\0ab", 5),    0, 10, 0, EINVAL, 2, "" },   // not the end here
        { string("12\0ab", 5), kTrailAny, 10, 12, 0, 0, "" },
        { string("12\0", 3),  kTrailSp, 10, 0, EINVAL, 2, "" },
        { "ffffffffffffffff",     0, 16, (long long)UINT64_MAX, 0, 0, "" },
        { "10000000000000000",    0, 16, 0, ERANGE, 16, "overflow" },
        { "0x",                   0, 16, 0, 0, 0, "" },
        { "077",                  0,  0, 63, 0, 0, "" },
        { "-1",                   0, 16, 0, EINVAL, 0, "" },
        { "1",                    0, 99, 0, EINVAL, 0, "bad numeric base '99'" },
        { " +1,000 ", kLeadSp | kTrailSp | kCommas, 10, 1000, 0, 0, "" },
        { "1",                kSign, 10, 0, EINVAL, 0, "" },
        { "-1",               kSign, 10, 0, EINVAL, 0, "" },
    };
    for (const auto& c : cases) {
        Check<Uint8>(c, "Uint8", [](const CTempString s, TFlags f, int b)
                     { return NStr::StringToUInt8(s, f, b); });
        // size_t and unsigned long reuse the rows and expect "Uint8" in the message, the name of
        // the 64-bit type. This too needs both types to have 64 bits.
        Check<size_t>(c, "Uint8", [](const CTempString s, TFlags f, int b)
                      { return NStr::StringToSizet(s, f, b); });
        Check<unsigned long>(c, "Uint8", [](const CTempString s, TFlags f, int b)
                             { return NStr::StringToULong(s, f, b); });
    }
}

// The narrow readers have two kinds of failure. "2147483648" is a valid 64-bit number that doesn't
// fit an int, so the report names "int" and gives position 0, not the index of a digit. Text that
// the 64-bit reader refuses is reported under that reader's type name.
TEST(StringToNum, IntAndUInt)
{
    const SCase int_cases[] = {
        { "2147483647",  0, 10, 2147483647, 0, 0, "" },
        { "-2147483648", 0, 10, -2147483648LL, 0, 0, "" },
        { "2147483648",  0, 10, 0, ERANGE, 0, "overflow" },
        { "-2147483649", 0, 10, 0, ERANGE, 0, "overflow" },
    };
    for (const auto& c : int_cases) {
        Check<int>(c, "int", [](const CTempString s, TFlags f, int b)
                   { return NStr::StringToInt(s, f, b); });
    }
    // A failure of the 64-bit conversion is reported as its own.
    Check<int>({ "x", 0, 10, 0, EINVAL, 0, "" }, "Int8",
               [](const CTempString s, TFlags f, int b)
               { return NStr::StringToInt(s, f, b); });

    // 4294967295 is the largest 32-bit unsigned value, and one more must give ERANGE and not wrap
    // to 0.
    const SCase uint_cases[] = {
        { "4294967295", 0, 10, 4294967295LL, 0, 0, "" },
        { "4294967296", 0, 10, 0, ERANGE, 0, "overflow" },
    };
    for (const auto& c : uint_cases) {
        Check<unsigned int>(c, "unsigned int", [](const CTempString s, TFlags f, int b)
                            { return NStr::StringToUInt(s, f, b); });
    }
}

// Plain decimal text is read by a shortcut; at its edges (the most
// digits it takes, the type's limits, signs, leading zeros, a zero byte
// after the digits) the result must be the full reader's.
TEST(StringToNum, PlainDecimalEdges)
{
    // Any 18 digits fit in 64 signed bits, but 19 may not: 9999999999999999999 overflows at index
    // 18. Length alone can't decide, though, because leading zeros add digits without value:
    // "09223372036854775807" has 20 and is still INT64_MAX.
    const SCase int8_cases[] = {
        { "+9223372036854775807",  0, 10, INT64_MAX, 0, 0, "" },
        { "-0",                    0, 10, 0, 0, 0, "" },
        { "999999999999999999",    0, 10, 999999999999999999LL, 0, 0, "" },
        { "9999999999999999999",   0, 10, 0, ERANGE, 18, "overflow" },
        { "09223372036854775807",  0, 10, INT64_MAX, 0, 0, "" },
        { "-000000000000000000001", 0, 10, -1, 0, 0, "" },
        { string("12\0", 3),       0, 10, 12, 0, 0, "" },
        { "+",                     0, 10, 0, EINVAL, 1, "" },
        { "1-",                    0, 10, 0, EINVAL, 1, "" },
        { "--1",                   0, 10, 0, EINVAL, 1, "" },
    };
    for (const auto& c : int8_cases) {
        Check<Int8>(c, "Int8", [](const CTempString s, TFlags f, int b)
                    { return NStr::StringToInt8(s, f, b); });
    }
    // For int the edge lies between nine digits, which fit, and ten, which may not. As in the test
    // above, range failures give position 0 and leading zeros don't count.
    const SCase int_cases[] = {
        { "+2147483647",           0, 10, 2147483647, 0, 0, "" },
        { "-0000000002147483648",  0, 10, -2147483648LL, 0, 0, "" },
        { "999999999",             0, 10, 999999999, 0, 0, "" },
        { "9999999999",            0, 10, 0, ERANGE, 0, "overflow" },
        { "-9999999999",           0, 10, 0, ERANGE, 0, "overflow" },
        { "99999999999",           0, 10, 0, ERANGE, 0, "overflow" },
        { string("-7\0", 3),       0, 10, -7, 0, 0, "" },
    };
    for (const auto& c : int_cases) {
        Check<int>(c, "int", [](const CTempString s, TFlags f, int b)
                   { return NStr::StringToInt(s, f, b); });
    }
    // Empty text has no digits to narrow, so its failure must carry the 64-bit type name, just
    // like "x".
    Check<int>({ "", 0, 10, 0, EINVAL, 0, "" }, "Int8",
               [](const CTempString s, TFlags f, int b)
               { return NStr::StringToInt(s, f, b); });
}

// This reader reports failure by returning -1 with errno set, not by throwing. The value can't be
// mistaken for a result, because the text "-1" is itself refused with EINVAL.
TEST(StringToNum, NonNegativeInt)
{
    struct {
        string text;
        int    value;
        int    err;
    } cases[] = {
        { "+",          -1, EINVAL },
        { "+7",          7, 0 },
        { "0",           0, 0 },
        { "2147483647",  2147483647, 0 },
        { "2147483648", -1, ERANGE },
        { "",           -1, EINVAL },
        { "-1",         -1, EINVAL },
        { "1 ",         -1, EINVAL },
        { "++1",        -1, EINVAL },
    };
    for (const auto& c : cases) {
        // Success must change this to 0 and failure to the row's code, so a call that leaves errno
        // alone fails either way.
        errno = 12345;
        EXPECT_EQ(NStr::StringToNonNegativeInt(c.text), c.value) << c.text;
        EXPECT_EQ(errno, c.err) << c.text;
        if (c.err) {
            EXPECT_EQ(CVornError::GetLast()->Code(), c.err);
            // The last error holds the bare text here, not the "Cannot convert" sentence that
            // Msg() builds.
            EXPECT_EQ(CVornError::GetLast()->Extra(), c.text);
            // Runs while the last error still holds the text of the call before, so the empty
            // Extra() shows that it was replaced. For the row with empty text the two can't be
            // told apart.
            EXPECT_EQ(NStr::StringToNonNegativeInt(c.text, NStr::fS2N_ErrnoOnly), -1);
            EXPECT_EQ(CVornError::GetLast()->Extra(), "");
        }
    }
}

// The text comes from PtrToString(), so the test relies on the round trip and not on how an
// address is written.
TEST(StringToNum, Ptr)
{
    int x = 0;
    const string text = NStr::PtrToString(&x);
    errno = EINVAL;
    EXPECT_EQ(NStr::StringToPtr(text), &x);
    EXPECT_EQ(errno, 0);
    // A view without a known zero after it is copied first.
    const string padded = text + "99";
    // The view ends where the digits of the string go on. Reading up to the zero byte would take
    // in the "99" as well and give some other address.
    EXPECT_EQ(NStr::StringToPtr(CTempString(padded, text.size())), &x);

    // Failure returns a null pointer without throwing, sets errno to EINVAL and keeps the bare
    // text as Extra().
    EXPECT_EQ(NStr::StringToPtr("junk"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(CVornError::GetLast()->Extra(), "junk");
    EXPECT_EQ(NStr::StringToPtr("", NStr::fS2N_ErrnoOnly), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(CVornError::GetLast()->Extra(), "");
}

// Full words and their first letters are accepted in either case. Beginnings such as "tru", longer
// words such as "yess" and the digits 1 and 0 are not.
TEST(StringToNum, Bool)
{
    struct {
        const char* text;
        bool value;
    } good[] = {
        { "true", true }, { "TRUE", true }, { "t", true }, { "Yes", true },
        { "Y", true }, { "false", false }, { "F", false }, { "no", false },
        { "N", false },
    };
    for (const auto& c : good) {
        errno = EINVAL;
        EXPECT_EQ(NStr::StringToBool(c.text), c.value) << c.text;
        EXPECT_EQ(errno, 0);
    }
    // Failure throws with a fixed message that doesn't quote the text. The position is 0 even for
    // "yess", whose first three letters make a valid word.
    for (const char* text : { "", "1", "0", "tru", "yess", "on" }) {
        try {
            NStr::StringToBool(text);
            ADD_FAILURE() << text;
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
            EXPECT_EQ(e.GetMsg(), "String cannot be converted to bool");
            EXPECT_EQ(e.GetPos(), 0u);
        }
    }
}

} // namespace
