// The remote names of the search options.

#include <objects/tovin/names.hpp>

#include <corelib/vornexpt.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(Tovin4Field, RowsAreBuiltOnceAndKept)
{
    const CTovin4Field& word = CTovin4Field::Get(eTovinOpt_WordThreshold);
    EXPECT_EQ("WordThreshold", word.GetName());
    EXPECT_EQ(5, word.GetType());  // integer
    EXPECT_EQ(&word, &CTovin4Field::Get(ETovinOptIdx(101)));
    EXPECT_EQ("MatrixTable", CTovin4Field::GetName(ETovinOptIdx(179)));
    EXPECT_EQ(6, CTovin4Field::Get(ETovinOptIdx(179)).GetType());  // matrix

    // One name, two fields told apart by their variant.
    EXPECT_EQ("Culling", CTovin4Field::GetName(ETovinOptIdx(132)));
    EXPECT_EQ("Culling", CTovin4Field::GetName(ETovinOptIdx(169)));
    EXPECT_EQ(5, CTovin4Field::Get(ETovinOptIdx(132)).GetType());
    EXPECT_EQ(3, CTovin4Field::Get(ETovinOptIdx(169)).GetType());  // boolean

    const CTovin4Field unset;
    EXPECT_EQ("-", unset.GetName());
    EXPECT_EQ(0, unset.GetType());
}

// "-" handed out as a name would go out as a parameter name.
TEST(Tovin4Field, IndexesWithoutANameRaise)
{
    for (int idx : {100, 102, 104, 122, 130, 143, 151, 198}) {
        for (int twice = 0; twice < 2; ++twice) {
            try {
                CTovin4Field::Get(ETovinOptIdx(idx));
                ADD_FAILURE() << idx;
            } catch (const CCoreException& e) {
                EXPECT_EQ(CCoreException::eInvalidArg, e.GetErrCode());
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

namespace {

CRef<CTovin4_parameter> s_Param(const char* name)
{
    CRef<CTovin4_parameter> p(new CTovin4_parameter);
    if (name)
        p->SetName(name);
    return p;
}

} // namespace

TEST(Tovin4Field, ParametersMatchByNameAndVariant)
{
    const CTovin4Field& culling_int = CTovin4Field::Get(ETovinOptIdx(132));
    const CTovin4Field& culling_bool = CTovin4Field::Get(ETovinOptIdx(169));
    CRef<CTovin4_parameter> culling = s_Param("Culling");
    culling->SetValue().SetBoolean(true);
    EXPECT_TRUE(culling_bool.Match(*culling));
    EXPECT_FALSE(culling_int.Match(*culling));

    const CTovin4Field& word = CTovin4Field::Get(eTovinOpt_WordThreshold);
    CRef<CTovin4_parameter> unnamed = s_Param(nullptr);
    unnamed->SetValue().SetInteger(11);
    CRef<CTovin4_parameter> other_case = s_Param("wordthreshold");
    other_case->SetValue().SetInteger(11);
    CRef<CTovin4_parameter> no_value = s_Param("WordThreshold");
    CRef<CTovin4_parameter> right = s_Param("WordThreshold");
    right->SetValue().SetInteger(11);
    EXPECT_FALSE(word.Match(*unnamed));
    EXPECT_FALSE(word.Match(*other_case));
    EXPECT_FALSE(word.Match(*no_value));
    EXPECT_TRUE(word.Match(*right));
    EXPECT_EQ(11, word.GetInteger(*right));
}

TEST(Tovin4Field, TypedGettersReadTheirVariantOnly)
{
    const CTovin4Field& field = CTovin4Field::Get(eTovinOpt_WordThreshold);
    CRef<CTovin4_parameter> real = s_Param("WordThreshold");
    real->SetValue().SetReal(0.5);
    EXPECT_DOUBLE_EQ(0.5, field.GetReal(*real));
    EXPECT_THROW(field.GetInteger(*real), CInvalidChoiceSelection);
    EXPECT_THROW(field.GetInteger(*s_Param("WordThreshold")), CInvalidChoiceSelection);
    EXPECT_THROW(field.GetString(*s_Param(nullptr)), CInvalidChoiceSelection);

    CRef<CTovin4_parameter> list = s_Param("x");
    list->SetValue().SetInteger_list() = {3, 1, 2};
    EXPECT_EQ((std::list<int>{3, 1, 2}), field.GetIntegerList(*list));

    CRef<CTovin4_parameter> cutoff = s_Param("x");
    cutoff->SetValue().SetCutoff().SetE_value(0.01);
    CRef<CTovin4_cutoff> held = field.GetCutoff(*cutoff);
    EXPECT_EQ(&cutoff->GetValue().GetCutoff(), held.GetPointer());

    CRef<CTovin4_parameter> big = s_Param("x");
    big->SetValue().SetBig_integer(Int8(1) << 40);
    EXPECT_EQ(Int8(1) << 40, field.GetBig_integer(*big));
}
