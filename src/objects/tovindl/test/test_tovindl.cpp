// The definition-line module: its descriptions against the module's
// tables, the taxonomy-id setters and the reordering of lines.

#include <serial/serialbase.hpp>
#include "../../general/test/objects_test_util.hpp"
#include "../../seqloc/test/seqloc_test_util.hpp"

#include <objects/tovindl/tovindl__.hpp>
#include <objects/tovindl/Tovin_db_mask_info.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objects/tovindl/Tovin_filter_program_.hpp>
#include <objects/tovindl/Tovin_mask_list.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/exception.hpp>

#include <list>
#include <set>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

namespace {

// A line with the given FASTA-style ids ("gi|5", "qrb|WP_1|").
CRef<CTovin_def_line> s_Line(std::initializer_list<const char*> ids,
                             const char* title = nullptr)
{
    CRef<CTovin_def_line> line(new CTovin_def_line);
    if (title)
        line->SetTitle(title);
    // Called outside the loop so that a line given no ids still goes through the setter of this
    // member, which is not optional in the module.
    line->SetSeqid();
    for (const char* id : ids)
        line->SetSeqid().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    return line;
}

// Titles serve as the lines' names, so the order of a set can be compared as a list of strings.
std::vector<std::string> s_Titles(const CTovin_def_line_set& set)
{
    std::vector<std::string> titles;
    for (const auto& line : set.Get())
        titles.push_back(line->GetTitle());
    return titles;
}

// A vector shows the stored order and any duplicates, which the set returned by GetLeafTaxIds
// would hide. It is also called on lines whose links are unset and is then expected to be empty.
std::vector<int> s_Links(const CTovin_def_line& line)
{
    return std::vector<int>(line.GetLinks().begin(), line.GetLinks().end());
}

} // namespace

TEST(TovinDLModule, DescriptionsFollowTheTables)
{
    VORN_TovinDL_RegisterModuleClasses();
    // Each entry gives a type's name, the function returning its type information and the full
    // description expected. A member added, renamed or made optional in the module has to be
    // changed here too.
    static const SModuleCheck kTypes[] = {
        { "Tovin-db-mask-info", &CTovin_db_mask_info::GetTypeInfo,
          "Tovin-db-mask-info ::= SEQUENCE { algo-id INTEGER, "
          "algo-program Tovin-filter-program, algo-options VisibleString, "
          "masks Tovin-mask-list }" },
        { "Tovin-def-line", &CTovin_def_line::GetTypeInfo,
          "Tovin-def-line ::= SEQUENCE { title VisibleString OPTIONAL, "
          "seqid SEQUENCE OF Seq-id, taxid INTEGER OPTIONAL, "
          "memberships SEQUENCE OF INTEGER OPTIONAL, links SEQUENCE OF INTEGER OPTIONAL, "
          "other-info SEQUENCE OF INTEGER OPTIONAL }" },
        { "Tovin-def-line-set", &CTovin_def_line_set::GetTypeInfo,
          "Tovin-def-line-set ::= SEQUENCE OF Tovin-def-line" },
        { "Tovin-mask-list", &CTovin_mask_list::GetTypeInfo,
          "Tovin-mask-list ::= SEQUENCE { masks SEQUENCE OF Seq-loc, more BOOLEAN }" },
    };
    CheckModule("VORN-TovinDL", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 4);

    // The enumeration has no class of its own in the table above, so its values and module name
    // are checked separately.
    const CEnumeratedTypeValues* program = GetTypeInfo_enum_ETovin_filter_program();
    EXPECT_EQ(DescribeValues(*program),
              "INTEGER { not-set (0), dust (10), seg (20), windowmasker (30), repeat (40), "
              "other (100), max (255) }");
    EXPECT_EQ(program->GetModuleName(), "VORN-TovinDL");
}

TEST(TovinDLModule, MaskInfoStartsWithAnEmptyListAndResetsItInPlace)
{
    CTovin_db_mask_info info;
    ASSERT_TRUE(info.GetMasks().GetMasks().empty());
    // The reference is taken before the reset and compared by address after it. ResetMasks must
    // empty this same object, not put a new one in its place, so that references held by callers
    // keep showing the current list.
    CTovin_mask_list& list = info.SetMasks();
    list.SetMore(true);
    list.SetMasks().push_back(CRef<CSeq_loc>(new CSeq_loc));
    info.ResetMasks();
    EXPECT_EQ(&info.GetMasks(), &list);
    EXPECT_TRUE(list.GetMasks().empty());
    EXPECT_FALSE(list.IsSetMore());
}

// Writes a set in four formats, reads it back and writes it again. Comparing the objects shows
// that the values survive, and comparing the bytes shows that the second writing is identical. The
// expected bytes of the empty set are built with an explicit length of 4, because a plain C string
// would end at the first zero byte.
TEST(TovinDLModule, SetRoundTripsThroughEveryFormat)
{
    CTovin_def_line_set set;
    // The two lines differ in what they leave out: the first has two ids and no taxid, while the
    // second has a taxid, a membership and a negative other-info value.
    set.Set().push_back(s_Line({"gi|7", "qrb|NP_1.2|"}, "first"));
    set.Set().push_back(s_Line({"gnl|TV_ORD_ID|5"}, "second"));
    set.Set().back()->SetTaxid(9606);
    set.Set().back()->SetMemberships().push_back(4);
    set.Set().back()->SetOther_info().push_back(-1);
    for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        const std::string bytes = seqloc_test::Write(set, f);
        CRef<CTovin_def_line_set> back = seqloc_test::Read<CTovin_def_line_set>(bytes, f);
        EXPECT_TRUE(back->Equals(set)) << f;
        EXPECT_EQ(seqloc_test::Write(*back, f), bytes) << f;
    }
    // The set is the list itself: no member tag before the lines.
    EXPECT_EQ(seqloc_test::Write(CTovin_def_line_set(), eSerial_AsnBinary),
              std::string("\x30\x80\x00\x00", 4));
}

// Runs SetTaxIds over a table of starting taxids and id sets, then checks the merged result
// through the getters.
TEST(TovinDefLine, SetTaxIds)
{
    // The fields ending in before, and taxid_set, describe the line ahead of the call; ids is the
    // argument and the rest is the expected state.
    struct SCase {
        const char*   what;
        bool          taxid_set;
        int           taxid_before;
        std::set<int> ids;
        bool          taxid_after_set;
        int           taxid_after;
        bool          links_set;
        std::vector<int> links;
    };
    const SCase cases[] = {
        {"one id", false, 0, {9606}, true, 9606, false, {}},
        {"several, taxid among them", true, 10090, {10090, 9606}, true, 10090, true,
         {9606, 10090}},
        {"several, taxid not among them", true, 562, {10090, 9606}, true, 9606, true,
         {9606, 10090}},
        {"several, taxid 0", true, 0, {10090, 9606}, true, 9606, true, {9606, 10090}},
        {"none", true, 562, {}, false, 0, false, {}},
    };
    for (const SCase& c : cases) {
        CTovin_def_line line;
        // Every case starts with a stale link, so 77 showing up in the result would mean the old
        // list was not dropped.
        line.SetLinks().push_back(77);
        if (c.taxid_set)
            line.SetTaxid(c.taxid_before);
        line.SetTaxIds(c.ids);
        EXPECT_EQ(line.IsSetTaxid(), c.taxid_after_set) << c.what;
        // The value is compared only where a taxid is expected; the case with no ids ends with it
        // unset.
        if (c.taxid_after_set) {
            EXPECT_EQ(line.GetTaxid(), c.taxid_after) << c.what;
        }
        EXPECT_EQ(line.IsSetLinks(), c.links_set) << c.what;
        EXPECT_EQ(s_Links(line), c.links) << c.what;
    }

    CTovin_def_line line;
    line.SetTaxIds({9606});
    EXPECT_EQ(line.GetTaxIds(), std::set<int>{9606});
    EXPECT_TRUE(line.GetLeafTaxIds().empty());
    // The taxid is still 9606 from the call above and is among the new ids, so it stays. It is
    // then held both as taxid and in the links, and the merged set lists it once.
    line.SetTaxIds({10090, 9606, 562});
    EXPECT_EQ(line.GetTaxIds(), (std::set<int>{562, 9606, 10090}));
}

TEST(TovinDefLine, SetLeafTaxIdsReplacesLinksAndKeepsTaxid)
{
    CTovin_def_line line;
    line.SetTaxid(5);
    // Four old links against three new ones: a setter that overwrote in place without shortening
    // the list would leave the 10 behind.
    for (int v : {7, 8, 9, 10})
        line.SetLinks().push_back(v);
    // Given as 3, 1, 2 but stored as 1, 2, 3, since the argument is an ordered set.
    line.SetLeafTaxIds({3, 1, 2});
    EXPECT_EQ(s_Links(line), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(line.GetLeafTaxIds(), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(line.GetTaxid(), 5);
    // No ids means the member becomes unset, not set to an empty list.
    line.SetLeafTaxIds({});
    EXPECT_FALSE(line.IsSetLinks());
}

// Covers a refused GI, an absent one, one carried by two lines, and a list holding a null line.
TEST(TovinDefLineSet, PutTargetGiFirst)
{
    CTovin_def_line_set set;
    set.Set().push_back(s_Line({"gi|1"}, "a"));
    set.Set().push_back(s_Line({"qrb|NP_1|", "gi|3"}, "b"));
    set.Set().push_back(s_Line({"gi|3"}, "c"));
    // Zero is turned away before the search and 99 is found in no line; both calls leave a, b, c
    // as they were.
    set.PutTargetGiFirst(0);
    set.PutTargetGiFirst(99);
    EXPECT_EQ(s_Titles(set), (std::vector<std::string>{"a", "b", "c"}));
    // Only the first line carrying the GI moves, even by a later id.
    set.PutTargetGiFirst(3);
    EXPECT_EQ(s_Titles(set), (std::vector<std::string>{"b", "a", "c"}));

    // GI 42 is in none of the three lines, so the search reaches the null one at the end and
    // throws on using it. A GI found earlier would return before getting there.
    set.Set().push_back(CRef<CTovin_def_line>());
    EXPECT_THROW(set.PutTargetGiFirst(42), CCoreException);
}

TEST(TovinDefLineSet, SortBySeqIdRank)
{
    struct SCase {
        const char* what;
        bool        is_protein;
        std::vector<std::vector<const char*>> lines;  // ids of lines "0", "1", ...
        std::vector<std::string> order;
    };
    // The input order is mostly the reverse of the expected one, so a sort that did nothing would
    // fail. In the case of the smaller first GI, the sp ids are best in both lines and rank
    // equally, so the leading GIs decide and 10 comes before 20.
    const SCase cases[] = {
        {"WP_ before NP_ of equal rank", true,
         {{"qrb|NP_2|"}, {"qrb|WP_1|"}}, {"1", "0"}},
        {"NP_ against YP_ falls to the first ids' text", true,
         {{"qrb|YP_3|"}, {"qrb|NP_2|"}}, {"1", "0"}},
        {"XM_ after NM_", false, {{"qrb|XM_5|"}, {"qrb|NM_6|"}}, {"1", "0"}},
        {"smaller first GI first", true,
         {{"gi|20", "sp|P1|"}, {"gi|10", "sp|P2|"}}, {"1", "0"}},
        {"a first GI before a first text id", true,
         {{"sp|P2|", "gi|20"}, {"gi|30", "sp|P1|"}}, {"1", "0"}},
        {"better rank first", true, {{"gi|5"}, {"sp|P1|"}}, {"1", "0"}},
        {"equal lines keep their order", true, {{"gi|5"}, {"gi|5"}}, {"0", "1"}},
        // Lines without any identifier go last and keep their order.
        {"lines without ids go last", true,
         {{}, {"gi|5"}, {}, {"sp|P1|"}}, {"3", "1", "0", "2"}},
    };
    for (const SCase& c : cases) {
        CTovin_def_line_set set;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            CRef<CTovin_def_line> line(new CTovin_def_line);
            // The title is the line's input position: an expected order of 1, 0 means that the two
            // lines were swapped.
            line->SetTitle(std::to_string(i));
            line->SetSeqid();
            for (const char* id : c.lines[i])
                line->SetSeqid().push_back(CRef<CSeq_id>(new CSeq_id(id)));
            set.Set().push_back(line);
        }
        set.SortBySeqIdRank(c.is_protein);
        EXPECT_EQ(s_Titles(set), c.order) << c.what;
    }
}

TEST(TovinDefLine, LinkoutTypes)
{
    // Three entries are there beforehand, so a size of exactly ten proves that the vector was
    // cleared first.
    std::vector<std::pair<LinkoutTypes, std::string>> out(3);
    GetLinkoutTypes(out);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out.front(), std::make_pair(eFromType, std::string("eFromType")));
    EXPECT_EQ(out.back(), std::make_pair(eReprMicrobialGenomes,
                                         std::string("eReprMicrobialGenomes")));
    // The kinds are single bits in ascending order, from 1 for the first to 512 for the tenth. A
    // kind inserted in the middle of the list, or out of bit order, fails here.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].first, 1 << i) << out[i].second;
}
