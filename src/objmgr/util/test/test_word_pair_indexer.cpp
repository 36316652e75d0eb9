/*
 * Checks CWordPairIndexer from the outside: the sorted word and pair lists it builds from a text,
 * then the static helpers that clean the text and filter common words. The cases are tables, and a
 * failed check prints its input. One indexer is filled twice in a row to show that a second text
 * replaces the results of the first.
 */
#include <objmgr/util/indexer.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef std::vector<std::string> TList;

TEST(WordPairIndexer, WordsAndPairsOfBothReadings)
{
    // Both readings of the second text yield "gamma delta", yet the list holds it once; "x ray"
    // and "ray gamma" come from the reading that splits at the hyphen. Lists are in byte order, so
    // "x ray" precedes "x-ray gamma". The last literal is written in two parts because c and d
    // would otherwise extend the hex escape.
    const struct { const char* text; TList words; TList pairs; } cases[] = {
        { "The <i>alpha</i> beta", {"alpha", "beta"}, {"alpha beta"} },
        { "x-ray gamma, delta.", {"delta", "gamma", "ray", "x", "x-ray"},
          {"gamma delta", "ray gamma", "x ray", "x-ray gamma"} },
        { "alpha of beta", {"alpha", "beta"}, {} },
        // the punctuation-only piece is an empty word that ends a chain of
        // the first reading; the second reading has no such piece
        { "alpha ;; beta", {"", "alpha", "beta"}, {"alpha ", "alpha beta"} },
        // a lone "<" stays: a word of the first reading only
        { "alpha < beta", {"<", "alpha", "beta"}, {"< beta", "alpha <", "alpha beta"} },
        { "CO\xE2\x82\x82 x\xE2\x81\xB1", {"co2", "x1"}, {"co2 x1"} },
        { "ab\xFF" "cd", {"abcd"}, {} },
    };
    for (const auto& c : cases) {
        CWordPairIndexer idx;
        idx.PopulateWordPairIndex(c.text);
        EXPECT_EQ(c.words, idx.GetWordList()) << c.text;
        EXPECT_EQ(c.pairs, idx.GetPairList()) << c.text;
    }
    CWordPairIndexer idx;
    idx.PopulateWordPairIndex("one two");
    idx.PopulateWordPairIndex("three");
    EXPECT_EQ(TList{"three"}, idx.GetWordList());
    EXPECT_TRUE(idx.GetPairList().empty());
}

TEST(WordPairIndexer, TrimPunctuation)
{
    const struct { const char* in; const char* out; } cases[] = {
        { "(word)", "word" }, { "(word", "word" }, { "word)", "word" },
        { "a(b)c", "a(b)c" }, { "((word))", "(word)" }, { "(", "" }, { ")", ")" },
        { ",.;:", "" }, { ";(word),", "word" }, { "(a)b", "(a)b" }, { "()", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, CWordPairIndexer::TrimPunctuation(c.in)) << c.in;
    }
}

TEST(WordPairIndexer, StopWordsMarkupAndUtf8)
{
    for (const char* w : {"+", "-", "a", "its", "itself", "theirs", "would", "lxid"}) {
        EXPECT_TRUE(CWordPairIndexer::IsStopWord(w)) << w;
    }
    // The lookup is case-sensitive, so "The" passes here; indexing lowers the text before it asks.
    // The empty string is no stop word either, which is how an empty piece gets into the word
    // list.
    for (const char* w : {"", "The", "word", "zz"}) {
        EXPECT_FALSE(CWordPairIndexer::IsStopWord(w)) << w;
    }
    EXPECT_EQ("x2y", CWordPairIndexer::TrimMixedContent("x<sub>2</sub>y"));
    EXPECT_EQ("ab", CWordPairIndexer::TrimMixedContent("a&amp;lt;i&amp;gt;b"));
    EXPECT_EQ("a<c>&b", CWordPairIndexer::TrimMixedContent("a<c>&b"));
    EXPECT_EQ("H2O n", CWordPairIndexer::ConvertUTF8ToAscii("H\xE2\x82\x82O \xE2\x81\xBF"));
}

} // namespace
