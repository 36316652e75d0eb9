// The remote names of the search options.

#include <objects/tovin/names.hpp>

#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(Tovin4Field, RowsAreBuiltOnceAndKept)
{
    const CTovin4Field& word = CTovin4Field::Get(eTovinOpt_WordThreshold);
    EXPECT_EQ("WordThreshold", word.GetName());
    EXPECT_EQ(5, word.GetType());  // integer
    // Equal addresses show that the second call returned the stored entry and did not build
    // another. The line also pins eTovinOpt_WordThreshold to index 101.
    EXPECT_EQ(&word, &CTovin4Field::Get(ETovinOptIdx(101)));
    EXPECT_EQ("MatrixTable", CTovin4Field::GetName(ETovinOptIdx(179)));
    EXPECT_EQ(6, CTovin4Field::Get(ETovinOptIdx(179)).GetType());  // matrix

    // One name, two fields told apart by their variant.
    EXPECT_EQ("Culling", CTovin4Field::GetName(ETovinOptIdx(132)));
    // Indexes 132 and 169 share a name, so the two type checks below are what separates them.
    EXPECT_EQ("Culling", CTovin4Field::GetName(ETovinOptIdx(169)));
    EXPECT_EQ(5, CTovin4Field::Get(ETovinOptIdx(132)).GetType());
    EXPECT_EQ(3, CTovin4Field::Get(ETovinOptIdx(169)).GetType());  // boolean

    // A default-built field has a placeholder name and type 0, which no row of the table uses.
    const CTovin4Field unset;
    EXPECT_EQ("-", unset.GetName());
    EXPECT_EQ(0, unset.GetType());
}

// "-" handed out as a name would go out as a parameter name.
TEST(Tovin4Field, IndexesWithoutANameRaise)
{
    // Indexes that have no row in the table, several of them lying between indexes that do.
    for (int idx : {100, 102, 104, 122, 130, 143, 151, 198}) {
        // The second pass shows that a failed lookup leaves nothing in the map that a later call
        // could return.
        for (int twice = 0; twice < 2; ++twice) {
            try {
                CTovin4Field::Get(ETovinOptIdx(idx));
                // Reached only if Get returned. The failure is not fatal, so the remaining indexes
                // are still tried.
                ADD_FAILURE() << idx;
            } catch (const CCoreException& e) {
                EXPECT_EQ(CCoreException::eInvalidArg, e.GetErrCode());
                // Position 0 means that the message begins with this text; the option index
                // follows it.
                EXPECT_EQ(0u, e.GetMsg().find("Undefined remote TOVIN options used")) << idx;
            }
        }
        EXPECT_THROW(CTovin4Field::GetName(ETovinOptIdx(idx)), CCoreException);
    }
}

TEST(Tovin4Field, ReplyNames)
{
    EXPECT_EQ("search-status", Tovin4SearchInfo_BuildReplyName(kTovin4SearchInfoReqName_Search,
                                                               kTovin4SearchInfoReqValue_Status));
    EXPECT_EQ("-", Tovin4SearchInfo_BuildReplyName("", ""));
    EXPECT_STREQ("psi_iteration_number", kTovin4SearchInfoReqValue_PsiIterationNum);
}
