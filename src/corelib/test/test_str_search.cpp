// Finding patterns, words and elements, and the overlap of two texts.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// These short names keep each table row on one line; they add no meaning of their own.
const size_t npos = NStr::npos;
const NStr::ECase      kExact = NStr::eCaseExact;
const NStr::ECase      kNoCase = NStr::eCaseIgnore;
const NStr::EDirection kFwd = NStr::eSearchForward;
const NStr::EDirection kBack = NStr::eSearchBackward;

// Occurrences are counted from 0 in the search direction, and each match starts clear of the one
// before. Searching "aaa" backward for "aa" finds 1; the next match would have to end at or before
// 1, so there is none. Positions count from the start of the text in both directions. An empty
// pattern matches at the near end, 0 or the length, whatever the occurrence, but only when case
// matters; ignoring case it is not found.
TEST(StrSearch, Find)
{
    struct {
        const char*      text;
        const char*      pattern;
        NStr::ECase      use_case;
        NStr::EDirection dir;
        size_t           occurrence;
        size_t           expected;
    } cases[] = {
        { "ab",     "abc", kExact,  kFwd,  0, npos },
        { "ab",     "abc", kExact,  kBack, 0, npos },
        { "ab",     "ABC", kNoCase, kFwd,  0, npos },
        { "ab",     "ABC", kNoCase, kBack, 0, npos },
        // Empty pattern.
        { "abc",    "",    kExact,  kFwd,  0, 0 },
        { "abc",    "",    kExact,  kFwd,  7, 0 },
        { "abc",    "",    kExact,  kBack, 0, 3 },
        { "abc",    "",    kExact,  kBack, 5, 3 },
        { "abc",    "",    kNoCase, kFwd,  0, npos },
        { "abc",    "",    kNoCase, kBack, 0, npos },
        { "",       "",    kExact,  kFwd,  0, 0 },
        // Occurrences, without overlap.
        { "ababab", "ab",  kExact,  kFwd,  0, 0 },
        { "ababab", "ab",  kExact,  kFwd,  1, 2 },
        { "ababab", "ab",  kExact,  kFwd,  2, 4 },
        { "ababab", "ab",  kExact,  kFwd,  3, npos },
        { "ababab", "ab",  kExact,  kBack, 0, 4 },
        { "ababab", "ab",  kExact,  kBack, 1, 2 },
        { "ababab", "ab",  kExact,  kBack, 2, 0 },
        { "ababab", "ab",  kExact,  kBack, 3, npos },
        { "aaaa",   "aa",  kExact,  kFwd,  1, 2 },
        { "aaaa",   "aa",  kExact,  kFwd,  2, npos },
        { "aaaa",   "aa",  kExact,  kBack, 0, 2 },
        { "aaaa",   "aa",  kExact,  kBack, 1, 0 },
        { "aaaa",   "aa",  kExact,  kBack, 2, npos },
        { "aaa",    "aa",  kExact,  kBack, 0, 1 },
        { "aaa",    "aa",  kExact,  kBack, 1, npos },
        { "xabyab", "ab",  kExact,  kBack, 0, 4 },
        { "xaBy",   "ab",  kExact,  kFwd,  0, npos },
        // Ignoring case.
        { "xaBy",   "AB",  kNoCase, kFwd,  0, 1 },
        { "xaBy",   "AB",  kNoCase, kBack, 0, 1 },
        { "axyz",   "ab",  kNoCase, kBack, 0, npos },
        { "abyz",   "AB",  kNoCase, kBack, 0, 0 },
        { "1X",     "1x",  kNoCase, kFwd,  0, 0 },
        { "AbAbAB", "ab",  kNoCase, kFwd,  2, 4 },
        { "AbAbAB", "ab",  kNoCase, kBack, 1, 2 },
        { "AAAA",   "aa",  kNoCase, kBack, 1, 0 },
        { "aaa",    "AA",  kNoCase, kBack, 1, npos },
        { "xyzA",   "a",   kNoCase, kFwd,  0, 3 },
    };
    for (const auto& c : cases) {
        // The trace names the row, since a bare position in a failure would not tell which one it
        // was.
        SCOPED_TRACE(string(c.text) + " / " + c.pattern + " case "
                     + std::to_string(c.use_case) + " dir "
                     + std::to_string(c.dir) + " occ "
                     + std::to_string(c.occurrence));
        EXPECT_EQ(NStr::Find(c.text, c.pattern, c.use_case, c.dir,
                             c.occurrence), c.expected);
    }
}

// The third argument of FindCase is the first position where a match may start. An empty pattern
// is found there even if it equals the length, as in 3 for "abc", while a start beyond the length
// finds nothing.
TEST(StrSearch, FindCaseAndRanges)
{
    EXPECT_EQ(NStr::FindCase("abcabc", "bc", 2), 4u);
    EXPECT_EQ(NStr::FindCase("abcabc", "bc"), 1u);
    EXPECT_EQ(NStr::FindCase("abc", "", 3), 3u);
    EXPECT_EQ(NStr::FindCase("abc", "c", 4), npos);
    EXPECT_EQ(NStr::FindCase("abc", "C", 0), npos);
    EXPECT_EQ(NStr::FindNoCase("xxABC", "abc"), 2u);

    struct {
        const char*       text;
        const char*       pattern;
        // The end works differently for the two kinds of search. For eOccurrenceFirst the whole
        // match must lie before it: "abc" at 2 ends at 5, so an end of 3 fails and 5 succeeds. For
        // eOccurrenceLast it is the last position where a match may start, itself included, so
        // "b-a" is found at 1 with an end of 1.
        size_t            start, end;
        NStr::EOccurrence where;
        size_t            expected;
    } cases[] = {
        { "xxabc",    "abc", 0, 3,    NStr::eOccurrenceFirst, npos },
        { "xxabc",    "abc", 0, npos, NStr::eOccurrenceFirst, 2 },
        { "xxabc",    "abc", 0, 5,    NStr::eOccurrenceFirst, 2 },
        { "xxabc",    "abc", 3, npos, NStr::eOccurrenceFirst, npos },
        { "xxabc",    "abc", 9, npos, NStr::eOccurrenceFirst, npos },
        { "xxabc",    "",    0, npos, NStr::eOccurrenceFirst, npos },
        { "ab-AB-ab", "ab",  0, npos, NStr::eOccurrenceLast,  6 },
        { "ab-AB-ab", "ab",  1, 5,    NStr::eOccurrenceLast,  3 },
        { "ab-AB-ab", "ab",  4, 5,    NStr::eOccurrenceLast,  npos },
        { "ab-AB-ab", "AB",  0, 2,    NStr::eOccurrenceLast,  0 },
        { "ab-AB-ab", "b-a", 0, 1,    NStr::eOccurrenceLast,  1 },   // may end beyond
        { "",         "a",   0, npos, NStr::eOccurrenceLast,  npos },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.text) + " / " + c.pattern + " ["
                     + std::to_string(c.start) + ", " + std::to_string(c.end)
                     + "] " + std::to_string(c.where));
        EXPECT_EQ(NStr::FindNoCase(c.text, c.pattern, c.start, c.end, c.where),
                  c.expected);
    }
}

// A match counts only if no letter, digit or underscore touches it on either side, and the search
// goes on after a rejected one. In "aaa aa" the match at 0 has a letter after it and the one at 1
// has a letter before it, so the answer is 4. The retry must move by one character, not by the
// length of the word.
TEST(StrSearch, FindWord)
{
    struct {
        const char*      text;
        const char*      word;
        NStr::ECase      use_case;
        NStr::EDirection dir;
        size_t           expected;
    } cases[] = {
        { "concat cat", "cat", kExact,  kFwd,  7 },
        { "cat_s",      "cat", kExact,  kFwd,  npos },
        { "cat.",       "cat", kExact,  kFwd,  0 },
        { "ab xab",     "ab",  kExact,  kBack, 0 },
        { "ab abx ab",  "ab",  kExact,  kBack, 7 },
        { "xab abx",    "ab",  kExact,  kBack, npos },
        { "Cat CAT",    "cat", kNoCase, kBack, 4 },
        { "Cat CAT",    "cat", kExact,  kFwd,  npos },
        { "aaa aa",     "aa",  kExact,  kFwd,  4 },    // overlapping retries
        { "a9 9",       "9",   kExact,  kFwd,  3 },
        { "\xe9t\xe9",  "t",   kExact,  kFwd,  1 },    // high bytes are no letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.text) + " / " + c.word);
        EXPECT_EQ(NStr::FindWord(c.text, c.word, c.use_case, c.dir), c.expected);
    }
}

// The result is the address of the element inside the container, or null, so it is of use only
// while that element exists. The whole element has to match, and the first one in order wins:
// ignoring case, "abc" stops at "ABC" in v[1].
TEST(StrSearch, FindInContainers)
{
    const std::vector<string> v{"x", "ABC", "abc", ""};
    EXPECT_EQ(NStr::Find(v, "abc"), &v[2]);
    EXPECT_EQ(NStr::Find(v, "abc", kNoCase), &v[1]);
    EXPECT_EQ(NStr::Find(v, "ab", kNoCase), nullptr);
    // In a container an empty pattern finds an empty element, even ignoring case, where the search
    // in a text finds nothing.
    EXPECT_EQ(NStr::Find(v, "", kNoCase), &v[3]);

    const std::list<string> l{"ABC"};
    EXPECT_EQ(NStr::Find(l, "abc", kNoCase), &l.front());
    EXPECT_EQ(NStr::Find(l, "abc", kExact), nullptr);
    // The list is a temporary that is gone after this statement, so a pointer into it could not be
    // kept; the null expected here refers to nothing.
    EXPECT_EQ(NStr::Find(std::list<string>(), "abc"), nullptr);
}

// The result is the length of the longest end of the first text that is also the beginning of the
// second, so the order of the arguments matters. For "xabcab" and "abcabz" both "ab" and "abcab"
// qualify, and the longer one gives 5. Stopping at the first, shortest overlap would give 2.
TEST(StrSearch, CommonOverlapSize)
{
    struct {
        const char* a;
        const char* b;
        size_t      expected;
    } cases[] = {
        { "abcd",      "cdef",    2 },
        { "abc",       "abc",     3 },
        { "abc",       "xyz",     0 },
        { "",          "abc",     0 },
        { "abc",       "",        0 },
        { "123456xxx", "xxxabcd", 3 },
        { "fi",        "i",       1 },
        { "abab",      "ababx",   4 },
        { "aab",       "abaab",   2 },
        { "xabcab",    "abcabz",  5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.a) + " / " + c.b);
        EXPECT_EQ(NStr::CommonOverlapSize(c.a, c.b), c.expected);
    }
}

} // namespace
