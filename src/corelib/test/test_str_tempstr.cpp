// Views, piece lists, storage, the owning array and the string exception.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {

// Checks the string view CTempString, a pointer and a length over text that it doesn't own, and
// the types around it. CTempStringEx adds whether a zero byte is known to follow the text.
// CTempStringList collects views and joins them, handing back a lone piece as it is and putting
// several into a CTempString_Storage or a standard string. The last tests cover ownership in
// AutoArray, the shared empty string and the position carried by CStringException. No test depends
// on what another one leaves behind.
const CTempString::size_type npos = CTempString::npos;

TEST(TempString, Construction)
{
    const string s("hello world");
    EXPECT_EQ(CTempString(s).size(), s.size());
    EXPECT_EQ(CTempString(s, 5), "hello");
    EXPECT_EQ(CTempString(s, 100).size(), s.size());   // clipped to the string
    EXPECT_EQ(CTempString("abcdef", 2, 3), "cde");
    EXPECT_EQ(CTempString("abc", 2), "ab");
    // EXPECT_EQ on two char pointers compares addresses, so this asks for the shared literal
    // itself and not just for empty text. A null argument thus still gives a data() that can be
    // read.
    EXPECT_EQ(CTempString(static_cast<const char*>(nullptr)).data(), kEmptyCStr);

    CTempString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.data(), kEmptyCStr);
    EXPECT_EQ(string(CTempString("xy")), "xy");
}

TEST(TempString, Substr)
{
    // A length that runs past the end is cut: from 4 only "ef" is left, though 100 characters are
    // asked for.
    const CTempString t("abcdef");
    EXPECT_EQ(t.substr(2), "cdef");
    EXPECT_EQ(t.substr(2, 2), "cd");
    EXPECT_EQ(t.substr(4, 100), "ef");
    // A start at or past the end gives the shared empty literal.
    for (size_t pos : {size_t(6), size_t(7), npos}) {
        CTempString sub = t.substr(pos, 1);
        EXPECT_TRUE(sub.empty()) << pos;
        EXPECT_EQ(sub.data(), kEmptyCStr) << pos;
    }
}

TEST(TempString, Find)
{
    // The result counts from the start of the view, not from pos: "bc" searched from 2 is found at
    // 4. An empty pattern matches at pos itself as long as pos isn't beyond the size.
    struct {
        const char* text;
        const char* pattern;
        size_t      pos;
        size_t      expected;
    } cases[] = {
        { "abcabc", "bc",   0, 1 },
        { "abcabc", "bc",   2, 4 },
        { "abcabc", "bc",   5, npos },
        { "abcabc", "",     6, 6 },       // empty pattern at the very end
        { "abcabc", "",     7, npos },    // ... and past it
        { "abcabc", "",     3, 3 },
        { "abc",    "abcd", 0, npos },    // longer than the view
        { "abc",    "c",  npos, npos },
        { "aaab",   "aab",  0, 1 },
        { "abab",   "abb",  0, npos },
        { "",       "",     0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTempString(c.text).find(c.pattern, c.pos), c.expected)
            << c.text << " / " << c.pattern << " @" << c.pos;
    }
    // Characters after the view are not part of it.
    EXPECT_EQ(CTempString("abcd", 3).find("cd"), npos);
    // The literal has a 'd' right after the three characters of the view, so a search that ran on
    // to the zero byte would find it.
    EXPECT_EQ(CTempString("abcd", 3).find('d'), npos);
    EXPECT_EQ(CTempString("abca").find('a', 1), 3u);
}

TEST(TempString, FindOf)
{
    // The characters sit at 2 for 'a', 3 for 'b' and 5 for 'c', with spaces at 0, 1 and 4. The
    // order within the set doesn't matter: "cb" finds 'b' first. For an empty set
    // find_first_not_of() gives npos, where std::string would give 0.
    const CTempString t("  ab c");
    EXPECT_EQ(t.find_first_of("cb"), 3u);
    EXPECT_EQ(t.find_first_of("cb", 4), 5u);
    EXPECT_EQ(t.find_first_of("", 0), npos);
    EXPECT_EQ(t.find_first_of("a", 6), npos);
    EXPECT_EQ(t.find_first_of("a", 100), npos);
    EXPECT_EQ(t.find_first_not_of(" "), 2u);
    EXPECT_EQ(t.find_first_not_of(" ab"), 5u);
    EXPECT_EQ(t.find_first_not_of(" abc"), npos);
    // An empty set finds nothing, even in a non-empty view.
    EXPECT_EQ(t.find_first_not_of(""), npos);
    EXPECT_EQ(t.find_last_of(" "), 4u);
    EXPECT_EQ(t.find_last_not_of("c "), 3u);
    EXPECT_EQ(t.rfind("b"), 3u);
    EXPECT_EQ(t.rfind('a', 1), npos);
    EXPECT_EQ(CTempString("abab").rfind("ab"), 2u);
    // For rfind() the position is the last start allowed. The match at 2 begins after 1, so the
    // one at 0 is the answer.
    EXPECT_EQ(CTempString("abab").rfind("ab", 1), 0u);
}

TEST(TempString, Compare)
{
    struct {
        CTempString a, b;
        int sign;
    } cases[] = {
        { "",   "",   0 },
        { "",   "a", -1 },
        { "a",  "",   1 },
        { "ab", "a",  1 },
        { "a",  "ab", -1 },
        { "ab", "ab", 0 },
        { CTempString("\x01", 1), CTempString("\xF0", 1), -1 },  // unsigned bytes
        { CTempString("a\0b", 3), CTempString("a\0c", 3), -1 },  // zero bytes are data
    };
    for (const auto& c : cases) {
        int r = c.a.compare(c.b);
        // Reduces the result to -1, 0 or 1, because only the sign of compare() is promised, not
        // its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << string(c.a) << " vs " << string(c.b);
    }
    EXPECT_TRUE(CTempString("abc") == string("abc"));
    EXPECT_TRUE(string("abd") != CTempString("abc"));
    EXPECT_TRUE(CTempString("abc") < "abd");
}

TEST(TempString, ConcatenationAndOutput)
{
    EXPECT_EQ(CTempString("ab") + CTempString("cd", 1), "abc");
    std::ostringstream os;
    // Output goes by length, so the zero byte in the middle must be written and 'b' after it must
    // not be lost.
    os << CTempString("a\0b", 3);
    EXPECT_EQ(os.str(), string("a\0b", 3));
}

// The flag records what is known, not what is there. A view made from "abc" loses the knowledge
// although a zero does follow, while a length given by hand counts only if the caller vouches for
// it with eZeroFollows.
TEST(TempStringEx, ZeroFlag)
{
    EXPECT_TRUE(CTempStringEx("abc").HasZeroAtEnd());
    EXPECT_TRUE(CTempStringEx(string("abc")).HasZeroAtEnd());
    EXPECT_FALSE(CTempStringEx("abc", 2).HasZeroAtEnd());
    EXPECT_FALSE(CTempStringEx(CTempString("abc")).HasZeroAtEnd());
    EXPECT_TRUE(CTempStringEx("ab", 2, CTempStringEx::eZeroFollows).HasZeroAtEnd());
}

TEST(TempStringList, SinglePieceIsNotCopied)
{
    const char* text = "hello";
    CTempStringList list(nullptr);
    list.Add(CTempString(text, 4));
    // Made from a literal, so its zero flag is set at first. Join() has to clear it, since the
    // four characters it hands back are followed by 'o' and not by a zero.
    CTempStringEx joined("x");
    list.Join(&joined);     // no storage needed
    EXPECT_EQ(joined.data(), text);
    EXPECT_EQ(joined.size(), 4u);
    EXPECT_EQ(joined.GetZeroAtEnd(), CTempStringEx::eZeroNotKnown);
}

TEST(TempStringList, SeveralPiecesGoToStorage)
{
    CTempString_Storage storage;
    CTempStringList list(&storage);
    list.Add("ab");
    list.Add("");
    list.Add("c");
    EXPECT_EQ(list.GetSize(), 3u);

    CTempStringEx joined;
    list.Join(&joined);
    EXPECT_EQ(joined, "abc");
    // The stored text does end with a zero byte, yet the flag still says that this isn't known, so
    // users of Join() can't count on HasZeroAtEnd().
    EXPECT_EQ(joined.data()[3], '\0');
    EXPECT_EQ(joined.GetZeroAtEnd(), CTempStringEx::eZeroNotKnown);
    EXPECT_EQ(storage.GetCount(), 1u);

    CTempString view;
    list.Join(&view);
    EXPECT_EQ(view, "abc");

    // Starts with other text to show that Join() replaces the string and doesn't append to it.
    string s = "old";
    list.Join(&s);
    EXPECT_EQ(s, "abc");

    list.Clear();
    EXPECT_EQ(list.GetSize(), 0u);
    // An empty list must still overwrite the target, or "abc" from the join before would remain.
    list.Join(&s);
    EXPECT_EQ(s, "");
    list.Add("z");
    list.Join(&s);
    EXPECT_EQ(s, "z");
}

TEST(TempStringList, SeveralPiecesWithoutStorageThrow)
{
    // Missing storage is no error while pieces are added. It matters when several of them are
    // joined into a view, which needs memory that outlives the call.
    CTempStringList list(nullptr);
    list.Add("a");
    list.Add("b");
    CTempStringEx joined("keep");
    try {
        list.Join(&joined);
        FAIL() << "no exception";
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetErrCode(), CStringException::eBadArgs);
        EXPECT_EQ(e.GetMsg(), "CTempStringList::Join(): non-NULL storage required");
        EXPECT_EQ(e.GetPos(), 0u);
    }
    // A Join() that throws must leave its target as it was.
    EXPECT_EQ(joined, "keep");
    string s;
    list.Join(&s);          // a standard string needs no storage
    EXPECT_EQ(s, "ab");
}

TEST(TempStringList, LongChainIsReleased)
{
    // Deep enough that a recursive release would exhaust the stack.
    CTempStringList list(nullptr);
    for (int i = 0;  i < 1000000;  ++i) {
        list.Add("x");
    }
    EXPECT_EQ(list.GetSize(), 1000000u);
    list.Clear();
    // Fills the list again and leaves it to the destructor, so both Clear() and destruction have
    // to cope with the full chain.
    for (int i = 0;  i < 1000000;  ++i) {
        list.Add("y");
    }
}

TEST(AutoArray, Reset)
{
    char* p = new char[4];
    AutoArray<char> a(p);
    // Deleting the old pointer before comparing it with the new one would leave the object holding
    // freed memory.
    a.reset(p);             // the same pointer: nothing is deleted
    EXPECT_EQ(a.get(), p);
    EXPECT_TRUE(a.IsOwner());

    // After release() the array belongs to the caller. The reset(q) below has to take ownership
    // back, or nobody would delete it.
    char* q = a.release();
    EXPECT_FALSE(a.IsOwner());
    a.reset(q);             // owned again
    EXPECT_TRUE(a.IsOwner());
    a.reset(new char[2]);   // the old one is deleted (the sanitizer build checks)
    // Without an argument the array is deleted and the pointer becomes null, but the object still
    // counts as owner.
    a.reset();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_TRUE(a.IsOwner());
}

TEST(EmptyString, IsOneAndEmpty)
{
    EXPECT_TRUE(CVornEmptyString::Get().empty());
    // Compares addresses: two calls must return the same object, not two equal ones.
    EXPECT_EQ(&CVornEmptyString::Get(), &CVornEmptyString::Get());
}

TEST(StringException, CodesAndPosition)
{
    struct {
        CStringException::EErrCode code;
        const char* text;
    } cases[] = {
        { CStringException::eConvert, "eConvert" },
        { CStringException::eBadArgs, "eBadArgs" },
        { CStringException::eFormat,  "eFormat"  },
    };
    for (const auto& c : cases) {
        CStringException e(DIAG_COMPILE_INFO, 0, c.code, "msg", 17);
        EXPECT_STREQ(e.GetErrCodeString(), c.text);
        EXPECT_STREQ(e.GetType(), "CStringException");
        EXPECT_EQ(e.GetMsg(), "msg");       // the position is kept apart
        EXPECT_EQ(e.GetPos(), 17u);
        EXPECT_EQ(e.GetSeverity(), eDiag_Error);
        std::ostringstream os;
        // The position isn't part of the message, so this extra output is where it appears in a
        // report.
        e.ReportExtra(os);
        EXPECT_EQ(os.str(), "m_Pos = 17");
    }
    CStringException e(DIAG_COMPILE_INFO, 0, CStringException::eFormat, "m", 3);
    // The copy must carry the position and the code along, not just the message.
    CStringException copy(e);
    EXPECT_EQ(copy.GetPos(), 3u);
    EXPECT_EQ(copy.GetErrCode(), CStringException::eFormat);
    // Throw() has to throw the object as its own type. Thrown as a base class it would miss this
    // handler and lose the position.
    EXPECT_THROW(e.Throw(), CStringException);
}

} // namespace
