// Feature tables stored as Seq-tables: the classification of columns, the
// row value rule, location groups and rows turned into features.

#include "loc_text.hpp"
#include "post_catcher.hpp"

#include <objmgr/annot_selector.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/impl/seq_table_setters.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using loc_text::Read;
using post_catcher::CPostCatcher;

namespace {

/// A table of `rows` rows of feature type 1 with the given column texts.
CRef<CSeq_table> Table(const std::string& columns, int rows = 3,
                       const std::string& type = "feat-type 1")
{
    // Builds the table as text and reads it, so the cases can use any mix of columns. The row
    // count is independent of how many values the columns hold, which lets tests leave trailing
    // rows without data.
    return Read<CSeq_table>("Seq-table ::= { " + type + ", num-rows " +
                            std::to_string(rows) + ", columns { " + columns + " } }");
}

CRef<CSeqTable_column> Column(const std::string& text)
{
    return Read<CSeqTable_column>("SeqTable-column ::= " + text);
}

// A column with just a default, so each row lies on sequence "a". Most tables below start with it
// because a location group needs an id.
const char kLocalIdA[] = "{ header { field-id 1 }, default id local str \"a\" }";

template<class TFunc>
std::string ThrownText(TFunc func)
{
    try {
        // Returns the message so that callers can compare it exactly. If nothing is thrown, the
        // fixed text makes the comparison fail with a readable reason; exceptions not derived from
        // CException pass through.
        func();
    }
    catch (CException& exc) {
        return exc.GetMsg();
    }
    return "(nothing thrown)";
}

std::string Text(const CSeq_loc& loc)
{
    return loc_text::Text(loc);
}

} // namespace

// ---- setters

TEST(SeqTableSetters, RefusedValuesNameTheValue)
{
    // A setter that takes one kind of value refuses the others, and the message names the target
    // object, Seq-feat or Seq-loc. Numbers and strings are quoted in it, while bytes appear by
    // their type alone.
    CSeq_feat feat;
    CSeq_loc loc;
    CSeqTableSetComment comment;
    CSeqTableSetLocFuzzToLim fuzz;
    EXPECT_EQ("Incompatible Seq-feat field value: 2.5",
              ThrownText([&]() { comment.SetReal(feat, 2.5); }));
    EXPECT_EQ("Incompatible Seq-feat field value: 7",
              ThrownText([&]() { comment.SetInt(feat, 7); }));
    EXPECT_EQ("Incompatible Seq-feat field value: vector<char>",
              ThrownText([&]() { comment.SetBytes(feat, std::vector<char>{'x'}); }));
    EXPECT_EQ("Incompatible Seq-loc field value: abc",
              ThrownText([&]() { fuzz.SetString(loc, "abc"); }));
}

TEST(SeqTableSetters, WideIntegersInExtFields)
{
    // The value is 4294967296 + 5. The user field holds a plain integer and ends up with the low
    // 32 bits, 5, while the ext type keeps the whole number as text, 4294967301.
    const Int8 wide = (Int8(1) << 32) + 5;
    CSeq_feat feat;
    CSeqTableSetExt("E.score").SetInt8(feat, wide);
    CSeqTableSetExtType().SetInt8(feat, wide);
    const CUser_object& ext = feat.GetExt();
    ASSERT_EQ(1u, ext.GetData().size());
    EXPECT_EQ(5, ext.GetData().front()->GetData().GetInt());
    ASSERT_TRUE(ext.GetType().IsStr());
    EXPECT_EQ("4294967301", ext.GetType().GetStr());
}

TEST(SeqTableSetters, ExtColumnsShareTheirNestedLists)
{
    CSeq_feat feat;
    // Each dot after "E." goes one field deeper. The second setter finds the field "a" made by the
    // first and adds "c" to its list, so the order of the calls gives the order of the fields: "b"
    // and "c" inside "a", then "d" at the top.
    CSeqTableSetExt("E.a.b").SetInt(feat, 1);
    CSeqTableSetExt("E.a.c").SetString(feat, "two");
    CSeqTableSetExt("E.d").SetReal(feat, 3.5);
    const CUser_object::TData& top = feat.GetExt().GetData();
    ASSERT_EQ(2u, top.size());
    EXPECT_EQ("a", top.front()->GetLabel().GetStr());
    const auto& nested = top.front()->GetData().GetFields();
    ASSERT_EQ(2u, nested.size());
    EXPECT_EQ("b", nested.front()->GetLabel().GetStr());
    EXPECT_EQ(1, nested.front()->GetData().GetInt());
    EXPECT_EQ("c", nested.back()->GetLabel().GetStr());
    EXPECT_EQ("two", nested.back()->GetData().GetStr());
    EXPECT_EQ("d", top.back()->GetLabel().GetStr());
    EXPECT_EQ(3.5, top.back()->GetData().GetReal());
}

TEST(SeqTableSetters, PathCompilationErrors)
{
    // The path is checked when the setter is built, not when a value is written. "location" is a
    // choice, so it needs a variant name such as "int" before "from"; "title" is a plain string
    // with nothing beneath it; and "loc" is not the name of a feature field.
    struct { const char* name; const char* message; } cases[] = {
        { "location.from", "Unknown variant: Seq-loc.from" },
        { "title.more", "Incompatible field: " },
        { "loc.whatever", "Unknown field: Seq-feat.loc" },
    };
    for (const auto& c : cases) {
        std::string text = ThrownText([&]() { CSeqTableSetAnyFeatField setter(c.name); });
        // Only the start of the message is compared, since the text may go on with further detail.
        EXPECT_EQ(0u, text.find(c.message)) << c.name << ": " << text;
    }
}

TEST(SeqTableSetters, PathsWalkTheFeature)
{
    // Setters share one feature and create what their paths pass through: a choice variant for
    // "data.region", the interval under "location.int", a labelled user field for
    // "ext.data.score".
    CSeq_feat feat;
    CSeqTableSetAnyFeatField("title").SetString(feat, "t1");
    CSeqTableSetAnyFeatField("data.region").SetString(feat, "reg");
    CSeqTableSetAnyFeatField("location.int.from").SetInt(feat, 12);
    CSeqTableSetAnyFeatField("ext.data.score").SetBytes(feat, std::vector<char>{'o', 's'});
    // The first "qual" is the list of qualifiers and the second is the name inside an element.
    // Only the name is written, so the value of the new qualifier stays unset.
    CSeqTableSetAnyFeatField("qual.qual").SetString(feat, "note");
    EXPECT_EQ("t1", feat.GetTitle());
    EXPECT_EQ("reg", feat.GetData().GetRegion());
    EXPECT_EQ(12u, feat.GetLocation().GetInt().GetFrom());
    const CUser_field& field = *feat.GetExt().GetData().front();
    EXPECT_EQ("score", field.GetLabel().GetStr());
    EXPECT_EQ((std::vector<char>{'o', 's'}), field.GetData().GetOs());
    ASSERT_EQ(1u, feat.GetQual().size());
    EXPECT_EQ("note", feat.GetQual().front()->GetQual());
    EXPECT_FALSE(feat.GetQual().front()->IsSetVal());
}

TEST(SeqTableSetters, PathsRefuseValuesTheirEndDoesNotTake)
{
    CSeq_feat feat;
    // A boolean member takes none of the value kinds.
    CSeqTableSetAnyFeatField pseudo("pseudo");
    EXPECT_THROW(pseudo.SetInt(feat, 1), CSerialException);
    EXPECT_THROW(pseudo.SetString(feat, "true"), CSerialException);
    EXPECT_THROW(CSeqTableSetAnyFeatField("title").SetInt(feat, 1), CSerialException);
    // A path ending at a choice has no value to set: every kind is refused
    // alike, integers included.
    CSeqTableSetAnyFeatField data("data");
    EXPECT_THROW(data.SetInt(feat, 1), CSerialException);
    EXPECT_THROW(data.SetInt8(feat, 1), CSerialException);
    EXPECT_THROW(data.SetString(feat, "x"), CSerialException);
}

TEST(SeqTableSetters, FuzzLimitsByLocationForm)
{
    // A point has a single fuzz, which the "from" setter writes, so the "to" setter refuses it. An
    // interval has one at each end and takes both, and a whole location has no place for either.
    CRef<CSeq_loc> pnt = loc_text::Loc("pnt { point 5, id local str \"a\" }");
    CRef<CSeq_loc> ival = loc_text::Loc("int { from 1, to 5, id local str \"a\" }");
    CRef<CSeq_loc> whole = loc_text::Loc("whole local str \"a\"");
    CSeqTableSetLocFuzzFromLim from;
    CSeqTableSetLocFuzzToLim to;
    EXPECT_EQ("Incompatible fuzz field", ThrownText([&]() { to.SetInt(*pnt, 2); }));
    EXPECT_EQ("Incompatible fuzz field", ThrownText([&]() { from.SetInt(*whole, 2); }));
    from.SetInt(*pnt, CInt_fuzz::eLim_lt);
    EXPECT_EQ(CInt_fuzz::eLim_lt, pnt->GetPnt().GetFuzz().GetLim());
    from.SetInt(*ival, CInt_fuzz::eLim_lt);
    to.SetInt(*ival, CInt_fuzz::eLim_gt);
    EXPECT_EQ(CInt_fuzz::eLim_lt, ival->GetInt().GetFuzz_from().GetLim());
    EXPECT_EQ(CInt_fuzz::eLim_gt, ival->GetInt().GetFuzz_to().GetLim());
}

// ---- one column

TEST(SeqTableColumn, RowValueRule)
{
    // Sparse indexes pair up with the data in order, so row 1 takes the first value, 10, and row 3
    // the second, 20. The column does not know the length of its table, so asking for rows past
    // the data is allowed and is answered by the default, or by nothing.
    struct {
        const char* column;
        int expected[4];  // -1: no value
    } cases[] = {
        // sparse rows 1 and 3; unlisted rows take sparse-other, never the default
        { "{ header { }, data int { 10, 20 }, sparse indexes { 1, 3 }, default int 7 }",
          { -1, 10, -1, 20 } },
        { "{ header { }, data int { 10, 20 }, sparse indexes { 1, 3 }, sparse-other int 5 }",
          { 5, 10, 5, 20 } },
        // data shorter than the table: the default fills the rest
        { "{ header { }, data int { 10, 20 } }", { 10, 20, -1, -1 } },
        { "{ header { }, data int { 10, 20 }, default int 7 }", { 10, 20, 7, 7 } },
        { "{ header { }, default int 7 }", { 7, 7, 7, 7 } },
    };
    for (const auto& c : cases) {
        CSeqTableColumnInfo info(*Column(c.column));
        for (size_t row = 0; row < 4; ++row) {
            // Set to -1 before each read and expected to stay so when no value is found, which
            // checks that a failed read leaves the caller's variable alone.
            int value = -1;
            bool found = info.GetValue(row, value);
            EXPECT_EQ(c.expected[row] != -1, found) << c.column << " row " << row;
            EXPECT_EQ(c.expected[row], value) << c.column << " row " << row;
        }
    }
}

TEST(SeqTableColumn, Singular)
{
    // A column is singular when its default alone answers for each row. Having data or a sparse
    // index is enough to rule that out, even if a default is there as well.
    EXPECT_TRUE(CSeqTableColumnInfo(*Column("{ header { }, default int 1 }")).IsSingular());
    EXPECT_FALSE(CSeqTableColumnInfo(
        *Column("{ header { }, sparse indexes { 1 }, default int 1 }")).IsSingular());
    EXPECT_FALSE(CSeqTableColumnInfo(
        *Column("{ header { }, data int { 1 }, default int 1 }")).IsSingular());
}

TEST(SeqTableColumn, ForcedReadOfMissingValue)
{
    CSeqTableColumnInfo info(*Column("{ header { }, data string { \"x\" } }"));
    EXPECT_EQ("x", *info.GetStringPtr(0));
    // With the second argument false a missing value gives a null pointer. Left at its default,
    // the same row throws instead, so callers that do not pass it need not test for null but must
    // expect the exception.
    EXPECT_EQ(nullptr, info.GetStringPtr(1, false));
    EXPECT_EQ("CSeqTableColumnInfo::GetValue: value is not set",
              ThrownText([&]() { info.GetStringPtr(1); }));
}

TEST(SeqTableColumn, WritesByValueKind)
{
    CSeqTableSetQual qual("q");
    // Row 1 is written in each case, through a setter that takes strings. A missing value writes
    // nothing and posts nothing; a value of an unusable type writes nothing but posts once, with
    // subcode 7 when the type of the data is at fault and 2 when it is the default.
    struct {
        const char* column;
        size_t quals_at_row1;
        int post_subcode;   // 0: no post
        const char* post;
    } cases[] = {
        { "{ header { }, data string { \"a\", \"b\" } }", 1, 0, "" },
        // sparse-listed row with a default but no sparse-other: nothing
        { "{ header { }, data string { \"a\" }, sparse indexes { 0 }, default string \"d\" }",
          0, 0, "" },
        { "{ header { }, data string { \"a\" }, default string \"d\" }", 1, 0, "" },
        { "{ header { }, data string { \"a\" } }", 0, 0, "" },
        // bit data are not a feature value; the default is then not tried
        { "{ header { }, data bit '00'H, default string \"d\" }", 0, 7,
          "Bad field data type: 7" },
        { "{ header { }, data loc { whole local str \"a\", whole local str \"b\" } }", 0, 7,
          "Bad field data type: 8" },
        { "{ header { }, default id local str \"a\" }", 0, 2, "Bad field data type: 7" },
    };
    for (const auto& c : cases) {
        // Made before the column is used so that posts raised while writing are caught, and made
        // anew for each case so that the count is its own.
        CPostCatcher posts;
        CSeqTableColumnInfo info(*Column(c.column));
        CSeq_feat feat;
        info.UpdateSeq_feat(feat, 1, qual);
        // An unset qualifier list counts as 0, since asking an unset member for its content is not
        // a valid way to find it empty.
        EXPECT_EQ(c.quals_at_row1, feat.IsSetQual() ? feat.GetQual().size() : 0) << c.column;
        auto got = posts.Take();
        if (c.post_subcode == 0) {
            EXPECT_TRUE(got.empty()) << c.column;
        }
        else {
            // A fatal check, because the lines below read the first element.
            ASSERT_EQ(1u, got.size()) << c.column;
            EXPECT_EQ(1213, got[0].code);
            EXPECT_EQ(c.post_subcode, got[0].subcode);
            EXPECT_EQ(c.post, got[0].text);
        }
    }
}

TEST(SeqTableColumn, BareColumnWritesZero)
{
    // With neither data nor a default, the column still writes the integer 0 for the row. The
    // comment setter takes no integers, so its message reveals the value that was passed to it.
    CSeqTableColumnInfo info(*Column("{ header { field-id 23 } }"));
    CSeq_feat feat;
    EXPECT_EQ("Incompatible Seq-feat field value: 0",
              ThrownText([&]() { info.UpdateSeq_feat(feat, 0, CSeqTableSetComment()); }));
    // A single bit value is an integer 0 or 1.
    CSeqTableColumnInfo bit(*Column("{ header { }, default bit TRUE }"));
    CSeqTableSetDbxref dbxref("db");
    // TRUE reaches the setter as the integer 1, which the database reference stores as its tag id.
    bit.UpdateSeq_feat(feat, 0, dbxref);
    EXPECT_EQ(1, feat.GetDbxref().front()->GetTag().GetId());
}

// ---- location groups

namespace {

std::string LocError(const std::string& columns)
{
    CRef<CSeq_table> table = Table(columns);
    // The checks on location columns run while the table info is built, so building it is all that
    // is needed to raise them. No row is read.
    return ThrownText([&]() { CSeqTableInfo info(*table); });
}

} // namespace

TEST(SeqTableLocColumns, CombinationErrors)
{
    // Field ids 1 and 2 both give the sequence and so exclude each other, and field id 0 gives a
    // complete location that excludes both. An end needs a start, and a strand makes no sense for
    // a whole location. The product group, with ids from 11 on, goes through the same checks under
    // its own name.
    struct { std::string columns; const char* message; } cases[] = {
        { std::string(kLocalIdA) + ", { header { field-id 2 }, default int 5 }",
          "Conflicting loc columns" },
        { std::string(kLocalIdA) + ", { header { field-id 0 }, default loc whole local str \"a\" }",
          "Conflicting loc columns" },
        { "{ header { field-id 3 }, data int { 1, 2, 3 } }", "No loc.id column" },
        { std::string(kLocalIdA) + ", { header { field-id 4 }, data int { 1, 2, 3 } }",
          "column loc.to without loc.from" },
        { std::string(kLocalIdA) + ", { header { field-id 5 }, default int 1 }",
          "extra columns in whole loc" },
        { std::string(kLocalIdA) + ", { header { field-name \"loc.id\" } }", "Duplicate loc column" },
        { "{ header { field-id 11 }, default id local str \"p\" }, "
          "{ header { field-id 14 }, default int 1 }",
          "column product.to without product.from" },
    };
    for (const auto& c : cases) {
        // The texts are compared in full, so the group's name in the message matters: "loc.to" for
        // the location and "product.to" for the product.
        EXPECT_EQ(c.message, LocError(c.columns)) << c.columns;
    }
}

TEST(SeqTableLocColumns, ClaimedByIdOrDottedName)
{
    CRef<CSeq_table> table = Table(
        std::string(kLocalIdA) +
        ", { header { field-name \"location.from\" }, data int { 1, 2, 3 } }"
        ", { header { field-id 3, field-name \"anything\" }, data int { 4, 5, 6 } }");
    CSeqTableInfo info(*table);
    // The standard name without '.' after "loc" stays out of the group, is
    // found by its id, and its path is no field of a feature.
    EXPECT_EQ(4u, info.GetLocation().GetFrom(0));
    // Looking up id 3 yields the column called "location.from" with values 1, 2 and 3, so its
    // second value is 2. Lookup and the location group can thus settle on different columns for
    // one id.
    EXPECT_EQ(2, (*info.FindColumn(3))->GetData().GetInt()[1]);
    EXPECT_NE(nullptr, info.FindColumn("location.from"));
}

TEST(SeqTableLocColumns, RowsKeysAndLocations)
{
    // Short name for the index type, whose flag constants are combined in the table below.
    typedef SAnnotObject_Index I;
    // Each case states the same row twice: as index data, with a half-open range and flags, and as
    // the location built from it. The two have to agree on the place, so an end of 12 shows as 13
    // in `to_open`, and a point at 7 spans 7 to 8. Without a strand column both strand bits are
    // set; strand value 2 gives minus alone, and 255 gives neither.
    struct {
        std::string columns;
        size_t row;
        const char* loc;
        TSeqPos from, to_open;
        int flags;
    } cases[] = {
        // id only: whole locations, whole range
        { kLocalIdA, 0, "whole a", 0, 0xFFFFFFFF, I::fIndex_StrandBoth | I::fIndex_KindWhole },
        // point form; a row without start is whole, its kind still point
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7 } }", 0,
          "a@7", 7, 8, I::fIndex_StrandBoth | I::fIndex_KindPoint },
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7 } }", 1,
          "whole a", 0, 0xFFFFFFFF, I::fIndex_StrandBoth | I::fIndex_KindPoint },
        // interval form; a row with a start but no end is a point
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7, 9 } }"
          ", { header { field-id 4 }, data int { 12 } }"
          ", { header { field-id 5 }, data int { 2, 255 } }", 0,
          "a:7-12-", 7, 13, I::fIndex_StrandMinus | I::fIndex_KindInterval },
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7, 9 } }"
          ", { header { field-id 4 }, data int { 12 } }"
          ", { header { field-id 5 }, data int { 2, 255 } }", 1,
          "a@9o", 9, 10, I::fIndex_KindInterval },
        // a fuzz column makes the kind uncertain on the rows that have it
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7, 9 } }"
          ", { header { field-id 6 }, data int { 2 } }", 0,
          "a@<7", 7, 8, I::fIndex_StrandBoth },
        { std::string(kLocalIdA) + ", { header { field-id 3 }, data int { 7, 9 } }"
          ", { header { field-id 6 }, data int { 2 } }", 1,
          "a@9", 9, 10, I::fIndex_StrandBoth | I::fIndex_KindPoint },
        // gi column
        { "{ header { field-id 2 }, data int { 33 } }, { header { field-id 3 }, default int 1 }",
          0, "gi|33@1", 1, 2, I::fIndex_StrandBoth | I::fIndex_KindPoint },
    };
    for (const auto& c : cases) {
        CRef<CSeq_table> table = Table(c.columns);
        CSeqTableInfo info(*table);
        const CSeqTableLocColumns& loc = info.GetLocation();
        SAnnotObject_Key key;
        SAnnotObject_Index index;
        // Fills the key, with range and id, and the index flags straight from the columns. No
        // location object is needed for this step.
        loc.SetTableKeyAndIndex(c.row, key, index);
        EXPECT_EQ(c.from, key.m_SeqRange.GetFrom()) << c.columns;
        EXPECT_EQ(c.to_open, key.m_SeqRange.GetToOpen()) << c.columns;
        EXPECT_EQ(c.flags, int(index.m_IndexFlags)) << c.columns;
        EXPECT_TRUE(key.m_IdHandle) << c.columns;
        // Null references are allowed on entry. UpdateSeq_loc makes the objects it needs and
        // leaves them with the caller for the next row.
        CRef<CSeq_loc> seq_loc;
        CRef<CSeq_point> pnt;
        CRef<CSeq_interval> ival;
        loc.UpdateSeq_loc(c.row, seq_loc, pnt, ival);
        EXPECT_EQ(c.loc, Text(*seq_loc)) << c.columns;
    }
}

TEST(SeqTableLocColumns, IdColumnWithoutValues)
{
    CRef<CSeq_table> table = Table("{ header { field-id 1 } }");
    CSeqTableInfo info(*table);
    // The column exists, so building the table info succeeds, but it has neither data nor a
    // default and the handle comes out empty.
    EXPECT_FALSE(info.GetLocation().GetIdHandle(0));
    CRef<CSeq_loc> loc;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    info.GetLocation().UpdateSeq_loc(0, loc, pnt, ival);
    // The location is still built, as a whole location with gi 0, so a missing id shows up as that
    // value and not as an exception.
    ASSERT_TRUE(loc->IsWhole());
    EXPECT_EQ(0, loc->GetWhole().GetGi());
}

TEST(SeqTableLocColumns, CachedObjectsAreReused)
{
    CRef<CSeq_table> table = Table(std::string(kLocalIdA) +
                                   ", { header { field-id 3 }, data int { 1, 2, 3 } }");
    CSeqTableInfo info(*table);
    CRef<CSeq_loc> loc;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    info.GetLocation().UpdateSeq_loc(0, loc, pnt, ival);
    // Plain pointers are kept to compare identity. The second call must refill the same location
    // and point, so a caller that wants to keep the location of one row has to copy it before
    // asking for the next.
    const CSeq_loc* loc_before = loc.GetPointer();
    const CSeq_point* pnt_before = pnt.GetPointer();
    info.GetLocation().UpdateSeq_loc(2, loc, pnt, ival);
    EXPECT_EQ(loc_before, loc.GetPointer());
    EXPECT_EQ(pnt_before, pnt.GetPointer());
    EXPECT_EQ(3u, loc->GetPnt().GetPoint());
    // The table has no end column, so its rows are points and the interval object is never
    // created.
    EXPECT_TRUE(ival.IsNull());
}

TEST(SeqTableLocColumns, FuzzToOnAPointFailsPerRow)
{
    CRef<CSeq_table> table = Table(std::string(kLocalIdA) +
                                   ", { header { field-id 3 }, data int { 1 } }"
                                   ", { header { field-id 7 }, data int { 1 } }");
    // Building succeeds although a fuzz for the end cannot apply to a point, because the form of a
    // location is settled row by row. The error appears when row 0, which has a value in that
    // column, is turned into a feature.
    CSeqTableInfo info(*table);
    CRef<CSeq_feat> feat;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    EXPECT_EQ("Incompatible fuzz field",
              ThrownText([&]() { info.UpdateSeq_feat(0, feat, pnt, ival); }));
}

// ---- the table

TEST(SeqTableInfo, Recognition)
{
    // A feature type is accepted from 1 to 22 and a subtype from 1 to 105. Leaving the subtype out
    // is fine, but stating it as 0 is not.
    struct { const char* type; bool good; } cases[] = {
        { "feat-type 0", false }, { "feat-type 23", false }, { "feat-type 1", true },
        { "feat-type 22", true }, { "feat-type 1, feat-subtype 106", false },
        { "feat-type 1, feat-subtype 0", false }, { "feat-type 1, feat-subtype 105", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.good, CSeqTableInfo::IsGoodFeatTable(*Table("", 0, c.type))) << c.type;
    }
    // The second argument makes the table count as a feature table although subtype 255 lies
    // beyond the accepted range. The type and subtype are then taken as they are written.
    CSeqTableInfo any(*Table("", 0, "feat-type 3, feat-subtype 255"), true);
    EXPECT_EQ(255, any.GetType().GetFeatSubtype());
    EXPECT_EQ(3, any.GetType().GetFeatType());
    EXPECT_EQ(1, any.GetType().GetAnnotType());
    // With an accepted subtype, the feature type is worked out from the subtype and not read from
    // the table, as the comparison below shows.
    CSeqTableInfo sub(*Table("", 0, "feat-type 1, feat-subtype 2"));
    EXPECT_EQ(2, sub.GetType().GetFeatSubtype());
    EXPECT_EQ(CSeqFeatData::GetTypeFromSubtype(CSeqFeatData::ESubtype(2)),
              sub.GetType().GetFeatType());
}

TEST(SeqTableInfo, NonFeatureTableOnlyLooksUpColumns)
{
    // "loc" and a location id would conflict in a feature table.
    CRef<CSeq_table> table = Table(std::string(kLocalIdA) +
                                   ", { header { field-name \"loc\" } }", 3, "feat-type 0");
    // Construction succeeds because location groups and setters are prepared for feature tables
    // alone. Looking up columns works all the same.
    CSeqTableInfo info(*table);
    EXPECT_FALSE(info.IsFeatTable());
    EXPECT_FALSE(info.GetLocation().IsSet());
    EXPECT_NE(nullptr, info.FindColumn(1));
    // The column carries the id but no name, and the standard name does not stand in for it here.
    EXPECT_EQ(nullptr, info.FindColumn("location.id"));
    // FindColumn answers null for a column that is not there, while GetColumn throws and puts the
    // name or the id it was asked for into the message.
    EXPECT_EQ("CSeqTableInfo::GetColumn: column nope not found",
              ThrownText([&]() { info.GetColumn("nope"); }));
    EXPECT_EQ("CSeqTableInfo::GetColumn: column 99 not found",
              ThrownText([&]() { info.GetColumn(99); }));
}

TEST(SeqTableInfo, ColumnPostsAndSkips)
{
    // Such columns do not stop the table from being built. Each is reported with its own subcode,
    // and the rest of the table stays usable.
    struct { std::string column; int subcode; const char* text; } cases[] = {
        { "{ header { field-id 24 }, default string \"t\" }", 8,
          "SeqTable-column-info.field-id = 24" },
        { "{ header { title \"x\" }, default string \"t\" }", 9,
          "SeqTable-column-info: neither field-id nor field-name is set" },
        { "{ header { field-name \"\" }, default string \"t\" }", 10,
          "SeqTable-column-info.field-name is empty" },
    };
    for (const auto& c : cases) {
        CPostCatcher posts;
        CRef<CSeq_table> table = Table(std::string(kLocalIdA) + ", " + c.column);
        CSeqTableInfo info(*table);
        auto got = posts.Take();
        // Exactly one post also shows that the valid id column in front causes none. The check is
        // fatal since the first element is read next.
        ASSERT_EQ(1u, got.size()) << c.column;
        EXPECT_EQ(1213, got[0].code);
        EXPECT_EQ(c.subcode, got[0].subcode);
        EXPECT_EQ(c.text, got[0].text);
    }
    // With a name, the title id becomes a path setter.
    CRef<CSeq_table> titled = Table(std::string(kLocalIdA) +
                                    ", { header { field-id 24, field-name \"title\" }, "
                                    "default string \"t\" }");
    CRef<CSeq_feat> feat;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    // The setter for the path "title" comes from the field name, so the id that was reported above
    // does no harm once a name stands beside it.
    CSeqTableInfo(*titled).UpdateSeq_feat(0, feat, pnt, ival);
    EXPECT_EQ("t", feat->GetTitle());
}

TEST(SeqTableInfo, DuplicateFlagColumnsEndConstruction)
{
    // The flag for partial features can be claimed by id 22 or by its name, so one of each makes a
    // duplicate. Unlike the reported columns in the test above, a duplicate flag column ends the
    // construction with an exception.
    EXPECT_EQ("Duplicate partial column",
              LocError(std::string(kLocalIdA) + ", { header { field-id 22 } }"
                       ", { header { field-name \"partial\" } }"));
    // The message ends in a space, and the comparison is exact.
    EXPECT_EQ("Duplicate disabled column ",
              LocError(std::string(kLocalIdA) + ", { header { field-name \"disabled\" } }"
                       ", { header { field-name \"disabled\" } }"));
}

TEST(SeqTableInfo, RowBecomesFeature)
{
    CRef<CSeq_table> table = Table(
        std::string(kLocalIdA) +
        ", { header { field-id 3 }, data int { 10, 20 } }"
        ", { header { field-id 4 }, data int { 15, 25 } }"
        ", { header { field-id 11 }, default id local str \"p\" }"
        ", { header { field-id 22 }, data bit '40'H }"
        ", { header { field-name \"disabled\" }, data bit '80'H }"
        ", { header { field-id 23 }, data string { \"c0\", \"c1\" } }"
        ", { header { field-id 30 }, default string \"misc\" }"
        ", { header { field-name \"Q.gene\" }, data string { \"abc\" } }"
        ", { header { field-name \"Q.gene\" }, data string { \"def\" } }"
        ", { header { field-name \"Q.note\" }, data string { \"\" } }"
        ", { header { field-name \"D.db1\" }, data int { 5, 6 } }"
        ", { header { field-name \"E.hit.score\" }, data real { 1.5, 2.5 } }",
        2);
    // Bits are read from the high end of the byte: hex 80 sets row 0 of "disabled", and hex 40
    // sets row 1 of the partial column. The checks below test both rows of each to catch a
    // reversed bit order.
    CSeqTableInfo info(*table);
    EXPECT_TRUE(info.IsDisabled(0));
    EXPECT_FALSE(info.IsDisabled(1));
    EXPECT_FALSE(info.IsPartial(0));
    EXPECT_TRUE(info.IsPartial(1));
    // The label joins the "Q." columns in table order. A value follows its name after an equals
    // sign, and both an empty value, as for "note" in row 0, and a missing one, as in row 1, leave
    // the bare name.
    EXPECT_EQ("/gene=abc gene=def note", info.GetLabel(0));
    EXPECT_EQ("/gene gene note", info.GetLabel(1));
    // The row lies past the end of the table. Whether there is a label depends on the table having
    // qualifier columns, not on the row.
    EXPECT_TRUE(info.HasLabel(5));
    // The first of two columns of one name is the one found.
    EXPECT_EQ("abc", *info.GetColumn("Q.gene").GetStringPtr(0));

    CRef<CSeq_feat> feat;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    // Row 1 is built first on purpose: it is partial and has no qualifiers, the opposite of row 0,
    // so anything left over from it would show when the feature is reused below.
    info.UpdateSeq_feat(1, feat, pnt, ival);
    const CSeq_feat* first = feat.GetPointer();
    EXPECT_EQ("a:20-25", Text(feat->GetLocation()));
    EXPECT_EQ("whole p", Text(feat->GetProduct()));
    EXPECT_TRUE(feat->GetPartial());
    EXPECT_EQ("c1", feat->GetComment());
    EXPECT_EQ("misc", feat->GetData().GetImp().GetKey());
    // The qualifier columns hold one value each, for row 0, and have no default, so row 1 gets no
    // qualifier list at all.
    EXPECT_FALSE(feat->IsSetQual());
    EXPECT_EQ(6, feat->GetDbxref().front()->GetTag().GetId());
    EXPECT_EQ("db1", feat->GetDbxref().front()->GetDb());
    // The part after "E." is a path, so the score sits in a field inside the field "hit".
    EXPECT_EQ(2.5, feat->GetExt().GetData().front()->GetData().GetFields().front()
                       ->GetData().GetReal());

    // The next row reuses the feature and keeps nothing of the last one.
    info.UpdateSeq_feat(0, feat, pnt, ival);
    // The address is the same, so whoever holds the feature of the previous row now sees this
    // row's content.
    EXPECT_EQ(first, feat.GetPointer());
    EXPECT_EQ("a:10-15", Text(feat->GetLocation()));
    EXPECT_FALSE(feat->GetPartial());
    // Three columns give three qualifiers, in column order and with the repeated name kept twice.
    // The last has an empty string, which counts as a value here, while a missing value makes no
    // qualifier.
    ASSERT_EQ(3u, feat->GetQual().size());
    EXPECT_EQ("gene", feat->GetQual().front()->GetQual());
    EXPECT_EQ("abc", feat->GetQual().front()->GetVal());
    EXPECT_EQ("", feat->GetQual().back()->GetVal());
    // Still one reference after two rows: the list is emptied for a new row and does not grow.
    EXPECT_EQ(1u, feat->GetDbxref().size());
}

TEST(SeqTableInfo, LabelOfABareQualifierName)
{
    CRef<CSeq_table> table = Table(std::string(kLocalIdA) +
                                   ", { header { field-name \"Q\" }, data string { \"v\" } }");
    // With no dot and no name after it, the column's own name serves as the qualifier name.
    EXPECT_EQ("/Q=v", CSeqTableInfo(*table).GetLabel(0));
    // A table with no qualifier columns has an empty label, without even the leading slash, and
    // HasLabel says so in advance.
    EXPECT_EQ("", CSeqTableInfo(*Table(kLocalIdA)).GetLabel(0));
    EXPECT_FALSE(CSeqTableInfo(*Table(kLocalIdA)).HasLabel(0));
}

TEST(SeqTableInfo, SortedPromise)
{
    // The maximum length column claims that no row is longer than 100. This claim is accepted only
    // together with a table location of sufficient size, which the cases add.
    const std::string sorted_cols =
        "{ header { field-id 1 }, default id local str \"a\" }"
        ", { header { field-id 3 }, data int { 1, 5, 9 } }"
        ", { header { field-name \"Sorted, max length\" }, default int 100 }";
    // The table interval must be long enough for the stated maximum: 0 to 1599 is 1600 positions,
    // 16 times 100, and passes, while one position less does not. A product column, a whole table
    // location or no table location also make the table count as unsorted.
    struct { std::string extra; bool sorted; } cases[] = {
        { ", { header { field-name \"Seq-table location\" }, "
          "default loc int { from 0, to 1599, id local str \"a\" } }", true },
        { ", { header { field-name \"Seq-table location\" }, "
          "default loc int { from 0, to 1598, id local str \"a\" } }", false },
        { ", { header { field-name \"Seq-table location\" }, "
          "default loc int { from 0, to 1599, id local str \"a\" } }"
          ", { header { field-id 11 }, default id local str \"p\" }", false },
        { ", { header { field-name \"Seq-table location\" }, "
          "default loc whole local str \"a\" }", false },
        { "", false },
    };
    for (const auto& c : cases) {
        CSeqTableInfo info(*Table(sorted_cols + c.extra));
        EXPECT_EQ(c.sorted, info.IsSorted()) << c.extra;
        // A rejected claim is dropped altogether: the length reads 0 and not the 100 that stands
        // in the column.
        EXPECT_EQ(c.sorted ? 100 : 0, info.GetSortedMaxLength()) << c.extra;
    }
}

TEST(SeqTableInfo, TableWideColumnsPostTheirTroubles)
{
    CPostCatcher posts;
    CSeqTableInfo info(*Table(
        std::string(kLocalIdA) +
        ", { header { field-name \"Seq-table location\" }, default loc whole local str \"a\" }"
        ", { header { field-name \"Seq-table location\" }, default loc whole local str \"b\" }"
        ", { header { field-name \"Sorted, max length\" }, default string \"x\" }"));
    auto got = posts.Take();
    // Fatal, because front and back are read next. The number of posts is left open.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("Duplicate 'Seq-table location' column", got.front().text);
    EXPECT_EQ(0u, got.back().text.find("Bad 'Sorted, max length' column")) << got.back().text;
    // A duplicate table location is reported but not refused, and the later column replaces the
    // earlier one.
    EXPECT_EQ("whole b", Text(*info.GetTableLocation()));
}

TEST(SeqTableInfo, BitFilter)
{
    // Bytes in host order: 0x...01 in the lowest byte on the usual hosts.
    Uint8 word = 0x0102030405060708ULL;
    std::vector<char> bytes(8);
    // Copying the word as it lies in memory and reading it back in the same host's order gives the
    // same number, so the masks below hold on either byte order.
    std::memcpy(bytes.data(), &word, 8);
    std::string hex;
    for (char b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        // Each byte becomes two digits, high half first, as the text form of the bytes expects.
        // The cast to unsigned keeps the shift from spreading a sign.
        hex += digits[(unsigned char)b >> 4];
        hex += digits[(unsigned char)b & 15];
    }
    CSeqTableInfo info(*Table(
        std::string(kLocalIdA) +
        ", { header { field-name \"E.QualityCodes\" }, data bytes { '00112233445566'H, '" + hex +
        "'H } }"));
    SAnnotSelector sel;
    // The first argument is the mask and the second the value wanted under it. The word ends in
    // 08, so 08 matches and 07 does not.
    sel.SetFilterBits(0xFF, 0x08);
    EXPECT_TRUE(info.MatchBitFilter(sel, 1));
    sel.SetFilterBits(0xFF, 0x07);
    EXPECT_FALSE(info.MatchBitFilter(sel, 1));
    // seven bytes decide nothing
    EXPECT_TRUE(info.MatchBitFilter(sel, 0));
    // Row 2 has no value in the column and passes, as does the short one in row 0. A filter can
    // only drop rows that have a full eight-byte value.
    EXPECT_TRUE(info.MatchBitFilter(sel, 2));
}

// ---- rows found as features

TEST(SeqTableFeatures, RowsFoundByTheFeatureIterator)
{
    // Row 1 is disabled and never indexed; row 2 is partial.
    CRef<CSeq_entry> entry = Read<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 300 }, "
        "annot { { data seq-table { feat-type 12, num-rows 3, columns { " +
        std::string(kLocalIdA) +
        ", { header { field-id 3 }, data int { 10, 50, 200 } }"
        ", { header { field-id 4 }, data int { 20, 60, 250 } }"
        ", { header { field-id 31 }, data string { \"r0\", \"r1\", \"r2\" } }"
        ", { header { field-name \"disabled\" }, data bit '40'H }"
        ", { header { field-id 22 }, data bit '20'H } } } } } }");
    // The table arrives as an ordinary annotation of the sequence, and the iterator turns its rows
    // into features without the test building a table info.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle bh = scope->GetBioseqHandle(CSeq_id("lcl|a"));
    std::vector<std::string> found;
    for (CFeat_CI it(bh); it; ++it) {
        // The region name is read from the original feature, while the location and the partial
        // flag come through the iterator's own object.
        found.push_back(it->GetOriginalFeature().GetData().GetRegion() + " " +
                        Text(it->GetLocation()) + (it->GetPartial() ? " partial" : ""));
    }
    EXPECT_EQ((std::vector<std::string>{ "r0 a:10-20", "r2 a:200-250 partial" }), found);
    // The search range is half-open, 205 to 209, and lies inside row 2 at 200 to 250.
    EXPECT_EQ(1u, CFeat_CI(bh, CRange<TSeqPos>(205, 210)).GetSize());
    // Row 1 lies at 50 to 60, but the second bit of its "disabled" column is set, so the range
    // comes back empty.
    EXPECT_EQ(0u, CFeat_CI(bh, CRange<TSeqPos>(50, 60)).GetSize());
}

TEST(SeqTableFeatures, SortedTableRowsByRange)
{
    // One index entry stands for the table; rows are found by their starts.
    CRef<CSeq_entry> entry = Read<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 1600 }, "
        "annot { { data seq-table { feat-type 12, num-rows 4, columns { " +
        std::string(kLocalIdA) +
        ", { header { field-id 3 }, data int { 10, 50, 90, 130 } }"
        ", { header { field-id 4 }, data int { 15, 55, 95, 135 } }"
        ", { header { field-id 31 }, data string { \"r0\", \"r1\", \"r2\", \"r3\" } }"
        ", { header { field-name \"disabled\" }, data bit '10'H }"
        ", { header { field-name \"Sorted, max length\" }, default int 6 }"
        ", { header { field-name \"Seq-table location\" }, "
        "default loc int { from 0, to 1599, id local str \"a\" } } } } } } }");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle bh = scope->GetBioseqHandle(CSeq_id("lcl|a"));
    // Makes sure that the table is taken as sorted. Otherwise its rows would be found in the
    // ordinary way and the cases below would pass without touching the sorted search.
    ASSERT_TRUE(CSeqTableInfo(bh.GetCompleteBioseq()->GetAnnot().front()->GetData()
                                  .GetSeq_table()).IsSorted());
    // In a sorted table the search has to look back from the start of the range by the maximum
    // length: row 1 starts at 50, before 52, yet reaches 55 and must be found. The end is open, so
    // 16 to 50 just misses row 0, which ends at 15, and row 1, which starts at 50.
    struct { TSeqPos from, to_open; std::vector<std::string> found; } cases[] = {
        { 0, 1600, { "r0 a:10-15", "r1 a:50-55", "r2 a:90-95" } },
        { 52, 92, { "r1 a:50-55", "r2 a:90-95" } },
        // the disabled row is never visited
        { 120, 140, {} },
        { 16, 50, {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (CFeat_CI it(bh, CRange<TSeqPos>(c.from, c.to_open)); it; ++it) {
            found.push_back(it->GetOriginalFeature().GetData().GetRegion() + " " +
                            Text(it->GetLocation()));
        }
        // The order of the found rows is checked together with their places, since both sides are
        // compared as lists.
        EXPECT_EQ(c.found, found) << c.from << ".." << c.to_open;
    }
}

TEST(SeqTableFeatures, RowsMappedOntoASegmentedMaster)
{
    CRef<CSeq_entry> entry = Read<CSeq_entry>(
        "Seq-entry ::= set { class segset, seq-set { "
        "seq { id { local str \"m\" }, inst { repr seg, mol aa, length 200, ext seg { "
        "int { from 100, to 199, id local str \"b\" }, int { from 0, to 99, id local str \"a\" } } } }, "
        "seq { id { local str \"a\" }, inst { repr raw, mol aa, length 100 }, "
        "annot { { data seq-table { feat-type 12, num-rows 2, columns { " +
        std::string(kLocalIdA) +
        ", { header { field-id 3 }, data int { 10, 60 } }"
        ", { header { field-id 4 }, data int { 20, 70 } }"
        ", { header { field-id 31 }, data string { \"r0\", \"r1\" } } } } } } }, "
        "seq { id { local str \"b\" }, inst { repr raw, mol aa, length 200 } } } }");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle master = scope->GetBioseqHandle(CSeq_id("lcl|m"));
    std::vector<std::string> found;
    // The annotation sits on "a", but the search runs on the master. Segment "b" takes master 0 to
    // 99 and "a" takes 100 to 199, so each row moves up by 100: 10 to 20 is found at 110 to 120.
    for (CFeat_CI it(master); it; ++it) {
        found.push_back(it->GetOriginalFeature().GetData().GetRegion() + " " +
                        Text(it->GetLocation()));
    }
    EXPECT_EQ((std::vector<std::string>{ "r0 m:110-120", "r1 m:160-170" }), found);
}

TEST(SeqTableFeatures, RowsOnOnePlaceOrderedByLabel)
{
    CRef<CSeq_entry> entry = Read<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 300 }, "
        "annot { { data seq-table { feat-type 12, num-rows 2, columns { " +
        std::string(kLocalIdA) +
        ", { header { field-id 3 }, default int 10 }, { header { field-id 4 }, default int 20 }"
        ", { header { field-id 31 }, data string { \"r0\", \"r1\" } }"
        ", { header { field-name \"Q.note\" }, data string { \"b\", \"a\" } } } } } } }");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*entry);
    std::vector<std::string> found;
    // Both rows lie at 10 to 20 with the same type, so their places do not decide the order. The
    // labels do: "/note=a" of row 1 sorts before "/note=b" of row 0, which reverses the order in
    // the table.
    for (CFeat_CI it(scope->GetBioseqHandle(CSeq_id("lcl|a"))); it; ++it) {
        found.push_back(it->GetOriginalFeature().GetData().GetRegion());
    }
    EXPECT_EQ((std::vector<std::string>{ "r1", "r0" }), found);
}
