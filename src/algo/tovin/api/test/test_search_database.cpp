// The search database description before the database is opened.

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/uniform_search.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;

// Checks what a CSearchDatabase keeps with no reader open: a single id list, and a masking
// algorithm held either as a number or as a name. Objects are built on "dom", which is not there
// to open, so setters and plain getters have to work from stored values. Only translating a name
// reaches for the database, and that is expected to throw.
TEST(SearchDatabase, OneIdListAtMost)
{
    struct SCase {
        bool first_negative, second_negative;
    };
    for (SCase c : {SCase{false, false}, SCase{false, true}, SCase{true, false}}) {
        CSearchDatabase db("dom", CSearchDatabase::eProteinDatabase);
        CRef<CSeqDBGiList> list(new CSeqDBGiList);
        list->AddSi("ref|NP_1.1|");
        c.first_negative ? db.SetNegativeGiList(list.GetPointer()) : db.SetGiList(list.GetPointer());
        try {
            // Even a null pointer counts as a second list here: the refusal depends on a list
            // being set already, not on what the new one holds.
            c.second_negative ? db.SetNegativeGiList(nullptr) : db.SetGiList(nullptr);
            ADD_FAILURE() << "a second list was taken";
        } catch (const CTovinException& e) {
            EXPECT_EQ(CTovinException::eInvalidArgument, e.GetErrCode());
            EXPECT_EQ("Cannot have more than one type of id list filtering.", e.GetMsg());
        }
        // Only strings: no GIs to give.
        EXPECT_TRUE(db.GetGiListLimitation().empty());
        EXPECT_TRUE(db.GetNegativeGiListLimitation().empty());
    }
    CSearchDatabase db("dom", CSearchDatabase::eProteinDatabase, "restricted[x]");
    CRef<CSeqDBGiList> list(new CSeqDBGiList);
    list->AddGi(7);
    list->AddGi(3);
    db.SetNegativeGiList(list.GetPointer());
    EXPECT_EQ(2u, db.GetNegativeGiListLimitation().size());
    EXPECT_TRUE(db.GetGiListLimitation().empty());
    EXPECT_EQ(list, db.GetNegativeGiList());
    EXPECT_EQ("restricted[x]", db.GetPorvaneQueryLimitation());
}

TEST(SearchDatabase, FilteringAlgorithm)
{
    struct SCase {
        const char*         text;
        ESubjectMaskingType type;
        int                 id;       // what GetFilteringAlgorithm gives, unopened
        const char*         key;
    };
    // Under soft masking, text that parses as an int becomes the id and leaves the key empty, with
    // the sign kept for "-2". Under eNoSubjectMasking both number and name are dropped, giving -1
    // and no key.
    const SCase cases[] = {
        {"30", eSoftSubjectMasking, 30, ""},
        {"-2", eSoftSubjectMasking, -2, ""},
        {"30", eNoSubjectMasking, -1, ""},
        {"seg", eNoSubjectMasking, -1, ""},
        // Digits out of range read as a name.
        {"99999999999", eSoftSubjectMasking, 0, "99999999999"},
        {"seg", eSoftSubjectMasking, 0, "seg"},
    };
    for (const SCase& c : cases) {
        CSearchDatabase db("dom", CSearchDatabase::eProteinDatabase);
        db.SetFilteringAlgorithm(c.text, c.type);
        EXPECT_EQ(c.key, db.GetFilteringAlgorithmKey()) << c.text;
        EXPECT_EQ(c.type, db.GetMaskType()) << c.text;
        // A non-empty key marks a name still untranslated, so the 0 in those rows is a filler that
        // is not compared.
        if (*c.key)
            // A name waits for the database to translate it; "dom" is
            // not there to open.
            EXPECT_THROW(db.GetFilteringAlgorithm(), CSeqDBException) << c.text;
        else
            EXPECT_EQ(c.id, db.GetFilteringAlgorithm()) << c.text;
    }
    CSearchDatabase db("dom", CSearchDatabase::eNucleotideDatabase);
    db.SetFilteringAlgorithm(11);
    EXPECT_EQ(eSoftSubjectMasking, db.GetMaskType());
    EXPECT_EQ(11, db.GetFilteringAlgorithm());
    // The later call replaces the earlier one: id 11 is given again, but turning masking off makes
    // the getter return -1.
    db.SetFilteringAlgorithm(11, eNoSubjectMasking);
    EXPECT_EQ(-1, db.GetFilteringAlgorithm());
}
