/*
 * Checks the value types that name blobs and hold lists of ids: their text forms, ordering, state,
 * sharing and matching. Values are built directly, with no reader or dispatcher, so a failure
 * points at the type itself. An id printed by one method is parsed back by another, and lists are
 * read through their finders to show how state and contents combine. The last test pairs content
 * masks with annotation names, as both have a say in whether a blob is wanted.
 */
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

CSeq_id_Handle Id(const std::string& text)
{
    return CSeq_id_Handle::GetHandle(text);
}

// Goes through operator<<, so the tests check the streamed form and not a separate ToString.
template<class T>
std::string Print(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A blob id of another kind.
class COtherBlobId : public CBlobId
{
public:
    std::string ToString(void) const override { return "other"; }
    // Against another kind there are no common fields to compare, so the order rests on the type
    // alone.
    bool operator<(const CBlobId& id) const override { return LessByTypeId(id); }
};

} // namespace

TEST(BlobId, TextFormRoundTrips)
{
    // The sub= part is printed only for a non-zero sub-sat: 8 and -2 show it, 0 does not. Negative
    // numbers must survive the round trip too.
    struct { int sat, sat_key, sub_sat; const char* text; } cases[] = {
        {4, 123, 0, "Blob(4,123)"},
        {26, 7, 8, "Blob(26,7,sub=8)"},
        {-1, -5, 0, "Blob(-1,-5)"},
        {-3, 0, -2, "Blob(-3,0,sub=-2)"},
    };
    for (const auto& c : cases) {
        CBlob_id id(c.sat, c.sat_key, c.sub_sat);
        EXPECT_EQ(id.ToString(), c.text);
        // CreateFromString hands back a raw pointer that the caller owns.
        std::unique_ptr<CBlob_id> back(CBlob_id::CreateFromString(id.ToString()));
        EXPECT_TRUE(*back == id) << c.text;
    }
}

TEST(BlobId, ParsingStopsAfterTheLastNumberAndRefusesBadTexts)
{
    std::unique_ptr<CBlob_id> sub(CBlob_id::CreateFromString("Blob(1,2,sub=3)"));
    EXPECT_EQ(sub->GetSat(), 1);
    EXPECT_EQ(sub->GetSatKey(), 2);
    EXPECT_EQ(sub->GetSubSat(), 3);
    // What follows the last number is not examined, so trailing junk and a missing bracket both
    // give the id (1,2).
    for (const char* text : {"Blob(1,2)junk", "Blob(1,2"}) {
        std::unique_ptr<CBlob_id> id(CBlob_id::CreateFromString(text));
        EXPECT_TRUE(*id == CBlob_id(1, 2)) << text;
    }
    // Once ",sub=" has been read a number must follow; "sub=x" is refused and does not fall back
    // to (1,2).
    for (const std::string text : {"Blob(1,2,sub=x)", "Blob(1)", ""}) {
        try {
            // The delete frees the id if parsing unexpectedly succeeds, and the next line then
            // reports it.
            delete CBlob_id::CreateFromString(text);
            ADD_FAILURE() << text;
        } catch (const CLoaderException& e) {
            EXPECT_EQ(e.GetErrCode(), CLoaderException::eOtherError);
            EXPECT_EQ(e.GetMsg(), "\"" + text + "\" is not a valid Velbrin BlobId");
        }
    }
}

TEST(BlobId, OrderComparesSubSatBeforeSatKey)
{
    // With equal sats, sub-sat 0 sorts before 1 although key 9 is above key 5. Comparing keys
    // first would reverse this result and the next.
    EXPECT_TRUE(CBlob_id(1, 9) < CBlob_id(1, 5, 1));
    EXPECT_FALSE(CBlob_id(1, 5, 1) < CBlob_id(1, 9));
    EXPECT_TRUE(CBlob_id(-1, 0) < CBlob_id(0, 0));
    // The references keep the temporaries alive to the end of the test and send the comparison
    // through the virtual operator of the base.
    const CBlobId& a = CBlob_id(1, 9);
    const CBlobId& b = CBlob_id(1, 5, 1);
    EXPECT_TRUE(a < b);

    COtherBlobId other;
    CBlob_id id(1, 2);
    EXPECT_FALSE(id == static_cast<const CBlobId&>(other));
    // Which kind sorts first is left open; exactly one direction must hold, or sorted containers
    // of mixed ids would break.
    EXPECT_NE(id < static_cast<const CBlobId&>(other),
              other < static_cast<const CBlobId&>(id));
}

TEST(BlobId, SeqrefTextForms)
{
    // The first constructor argument is printed last: (7, 4, 5) gives SeqRef(4,5,7). printTSE
    // leaves it out.
    EXPECT_EQ(CSeqref(7, 4, 5).print(), "SeqRef(4,5,7)");
    EXPECT_EQ(CSeqref(7, 4, 5).GetFlags(), fContents_main);
    CSeqref sub(7, 4, 5, 2, 0);
    EXPECT_EQ(sub.print(), "SeqRef(4.2,5,7)");
    EXPECT_EQ(sub.printTSE(), "TSE(4.2,5)");
    EXPECT_EQ(CSeqref(0, 4, 123).printTSE(), "TSE(4,123)");
}

TEST(FixedSeqIds, StatesOfEmptyLists)
{
    // An empty list has 0xA0 joined to its state: 0 becomes 0xA0 and 0x10 becomes 0xB0.
    EXPECT_EQ(CFixedSeq_ids(0).GetState(), 0xA0);
    EXPECT_EQ(CFixedSeq_ids(0x10).GetState(), 0xB0);
    // A default-made list is unset, not known to be empty, so its state gets no added bits and it
    // still counts as found.
    EXPECT_EQ(CFixedSeq_ids().GetState(), kBlobStateUnset);
    EXPECT_TRUE(CFixedSeq_ids().IsFound());
    // Passing an empty vector makes the emptiness known, so the unset state gives 0xA0, just as 0
    // does.
    EXPECT_EQ(CFixedSeq_ids(std::vector<CSeq_id_Handle>(), kBlobStateUnset).GetState(), 0xA0);
    EXPECT_EQ(CFixedBlob_ids(0).GetState(), 0xA0);
    EXPECT_EQ(CFixedBlob_ids().GetState(), kBlobStateUnset);
    EXPECT_EQ(CFixedSeq_ids({Id("gi|5")}, 0).GetState(), 0);
}

TEST(FixedSeqIds, FindersFollowStateAndKinds)
{
    // State outranks contents: with 0x80 neither finder reports anything, though a gi and an
    // accession are listed. With state 0 both report found even if no id of their kind is there,
    // giving gi 0 or an empty handle.
    struct {
        std::vector<const char*> ids;
        int state;
        bool found;
        int gi;
        const char* acc;   // expected accession handle, or null
    } cases[] = {
        {{"gi|12", "NM_000001.2"}, 0x80, false, 0, nullptr},
        {{"lcl|x", "NM_000001.2"}, 0, true, 0, "NM_000001.2"},
        {{"gi|12", "NP_000002.1"}, 0, true, 12, "NP_000002.1"},
        {{"gi|12", "lcl|y"}, 0, true, 12, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<CSeq_id_Handle> handles;
        for (const char* t : c.ids) handles.push_back(Id(t));
        CFixedSeq_ids ids(handles, c.state);
        CDataLoader::SGiFound gi = ids.FindGi();
        CDataLoader::SAccVerFound acc = ids.FindAccVer();
        EXPECT_EQ(gi.found, c.found) << c.ids[0];
        EXPECT_EQ(gi.gi, c.gi) << c.ids[0];
        EXPECT_EQ(acc.found, c.found) << c.ids[0];
        EXPECT_EQ(acc.accession, c.acc ? Id(c.acc) : CSeq_id_Handle()) << c.ids[0];
        EXPECT_EQ(ids.FindLabel().empty(), !c.found) << c.ids[0];
    }
}

TEST(FixedSeqIds, OwnershipAndSharing)
{
    std::vector<CSeq_id_Handle> v{Id("lcl|a"), Id("lcl|b")};
    CFixedSeq_ids copied(eNoOwnership, v, 0);
    EXPECT_EQ(v.size(), 2u);
    // Taking ownership empties the caller's vector, while the copy above left both ids in it.
    CFixedSeq_ids taken(eTakeOwnership, v, 0);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(taken.size(), 2u);
    CFixedSeq_ids copy = taken;
    // Copies of a list share one vector, shown by the equal addresses.
    EXPECT_EQ(&copy.Get(), &taken.Get());
}

TEST(FixedSeqIds, TextForms)
{
    EXPECT_EQ(Print(CFixedSeq_ids()), "()");
    CFixedSeq_ids two({Id("lcl|a"), Id("lcl|b")}, 0);
    // The expected text is built from each handle's own printed form, so only the brackets and
    // separators are tested here.
    EXPECT_EQ(Print(two), "( " + Print(Id("lcl|a")) + ", " + Print(Id("lcl|b")) + " )");
    std::vector<CBlob_Info> infos{
        CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, 5)), fContents_main),
        CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(26, 7, 8)), fContents_external)};
    EXPECT_EQ(Print(CFixedBlob_ids(infos, 0)), "( Blob(4,5), Blob(26,7,sub=8) )");
    EXPECT_EQ(Print(CFixedBlob_ids(0)), "()");
}

TEST(BlobInfo, MatchesByContentsAndAnnotationNames)
{
    CRef<CBlob_Annot_Info> na(new CBlob_Annot_Info);
    na->AddNamedAnnotName("NA000001.1");
    na->AddNamedAnnotName("NA000002.1");
    // A repeated name is kept once, hence two names from three calls.
    na->AddNamedAnnotName("NA000002.1");
    EXPECT_EQ(na->GetNamedAnnotNames().size(), 2u);

    SAnnotSelector wants2, wants_any, wants_other;
    wants2.IncludeNamedAnnotAccession("NA000002.1");
    wants_any.IncludeNamedAnnotAccession("NA*");
    wants_other.IncludeNamedAnnotAccession("NA000009.1");
    EXPECT_TRUE(na->Matches(&wants2));
    EXPECT_TRUE(na->Matches(&wants_any));
    EXPECT_FALSE(na->Matches(&wants_other));
    // With nothing but NA accessions, a selector must ask for one of them, and a null selector
    // asks for none.
    EXPECT_FALSE(na->Matches(nullptr));

    // One name that is not an NA accession makes any of the selectors tried here match, but a null
    // one still does not. With no names at all, even null matches.
    CRef<CBlob_Annot_Info> mixed(new CBlob_Annot_Info);
    mixed->AddNamedAnnotName("NA000001.1");
    mixed->AddNamedAnnotName("SNP");
    EXPECT_TRUE(mixed->Matches(&wants_other));
    EXPECT_FALSE(mixed->Matches(nullptr));
    EXPECT_TRUE(CBlob_Annot_Info().Matches(nullptr));

    // The annotation info decides only when the masks share nothing but
    // external or named bits.
    struct { int contents; bool with_info; int mask; bool matches; } cases[] = {
        {0x049F, true, 0x0010, true},
        {0x049F, true, 0x0920, false},
        {0x2020, true, 0x0030, false},
        {0x2020, true, 0x2030, false},
        {0x2030, true, 0x0030, true},
        {0x2020, false, 0x0030, true},
        {0x2020, false, 0x0001, false},
    };
    // For 0x2020 and 0x0030 the common bit is 0x0020, so the names decide and wants_other refuses.
    // For 0x2030 and 0x0030 the bit 0x0010 is common too, so the blob matches without asking the
    // names. 0x049F and 0x0920 share nothing and never match.
    for (const auto& c : cases) {
        CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(5, 1)), c.contents);
        if (c.with_info) info.SetAnnotInfo(na);
        EXPECT_EQ(info.Matches(c.mask, &wants_other), c.matches)
            << std::hex << c.contents << " " << c.mask;
    }
    // External-annotation blobs are wanted whenever the masks meet.
    CBlob_Info ext(CConstRef<CBlob_id>(new CBlob_id(26, 1, 4)), 0x2020);
    // The same contents, mask and names were refused for blob (5,1) above; the blob id (26,1,4) is
    // what changes the answer.
    ext.SetAnnotInfo(na);
    EXPECT_TRUE(ext.Matches(0x0030, &wants_other));
}
