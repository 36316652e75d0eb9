// Descriptor lists: the empty-list check when read and written, the
// one-descriptor handle, labels; annotation kinds and descriptors.

#include "../../general/test/objects_test_util.hpp"

#include <objects/general/Date.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/auto_add_desc.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <corelib/vorntime.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

// Checks how descriptor lists behave when they are read, written, searched, edited and labelled.
// The first test moves whole sequences through the text, binary, XML and JSON formats under
// different settings of one parameter, since that setting decides whether an empty list passes.
// The middle tests edit a list through CAutoAddDesc and then look at the list itself, because the
// handle and the list must agree on which descriptor is current. The last ones build molecule,
// sequence and annotation descriptors with setters, then compare the label text or count the
// entries of each kind.
typedef VORN_PARAM_TYPE(OBJECTS, SEQ_DESCR_ALLOW_EMPTY) TAllowEmptyParam;
typedef objects_test::CParamEnvSwitch<TAllowEmptyParam> CAllowEmpty;

// The length 3 agrees with the three residues MKV, so the present but empty descr is the one
// unusual part of this record.
const char* const kBioseqEmptyDescr =
    "Bioseq ::= { id { local id 1 }, descr { }, inst { repr raw, mol aa, length 3, "
    "seq-data iupacaa \"MKV\" } }";

// Makes a new object on each call, so two entries in a list are separate descriptors even when
// their text is equal.
CRef<CSeqdesc> s_Title(const std::string& text)
{
    CRef<CSeqdesc> desc(new CSeqdesc);
    desc->SetTitle(text);
    return desc;
}

size_t s_Count(const CSeq_descr& descr, CSeqdesc::E_Choice which)
{
    size_t n = 0;
    for (const CRef<CSeqdesc>& d : descr.Get()) {
        // The comparison adds 1 or 0. An entry whose variant was not chosen counts under
        // e_not_set, not under the kind somebody meant to set.
        n += d->Which() == which;
    }
    return n;
}

} // namespace

TEST(SeqDescr, EmptyListReadAndWrittenOnlyWhenAllowed)
{
    // The rule is tried in each of these formats, so it cannot hold for text alone and be lost in
    // the others.
    const ESerialDataFormat formats[] = {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                         eSerial_Json};
    struct SCase {
        const char* value;
        bool        allowed;
    } cases[] = {{0, false}, {"false", false}, {"true", true}};
    for (const SCase& c : cases) {
        // A null value stands for the variable being unset, so the first case shows the built-in
        // default, which refuses an empty list just as "false" does.
        CAllowEmpty allow("OBJECTS_SEQ_DESCR_ALLOW_EMPTY", c.value);
        SCOPED_TRACE(c.value ? c.value : "unset");
        CBioseq seq;
        if (c.allowed) {
            Read(kBioseqEmptyDescr, seq);
            // The list must come back set and empty. If reading dropped it, the round trips below
            // would have nothing to carry.
            ASSERT_TRUE(seq.IsSetDescr());
            EXPECT_TRUE(seq.GetDescr().Get().empty());
            for (ESerialDataFormat f : formats) {
                CBioseq back;
                Read(Write(seq, f), back, f);
                EXPECT_TRUE(back.IsSetDescr());
            }
            continue;
        }
        try {
            Read(kBioseqEmptyDescr, seq);
            // ADD_FAILURE records the problem and goes on, so the writing half below still runs;
            // FAIL would leave the test here.
            ADD_FAILURE() << "read an empty list";
        } catch (const CSerialException& e) {
            EXPECT_NE(e.ReportAll().find("empty Seq-descr is not allowed"), std::string::npos);
        }
        // This record is read without a descr, since one with an empty list could not be read
        // under this setting. SetDescr() then makes the member set while its list stays empty,
        // which is the state writing must refuse.
        CBioseq out;
        Read("Bioseq ::= { id { local id 1 }, inst { repr raw, mol aa, length 0 } }", out);
        out.SetDescr();
        for (ESerialDataFormat f : formats) {
            EXPECT_THROW(Write(out, f), CSerialException) << int(f);
        }
        // a list with one entry passes both ways
        out.SetDescr().Set().push_back(s_Title("t"));
        // The same object that was refused now passes with one title added, which shows that the
        // emptiness alone caused the exceptions above.
        for (ESerialDataFormat f : formats) {
            CBioseq back;
            Read(Write(out, f), back, f);
            EXPECT_EQ(back.GetDescr().Get().size(), 1u);
        }
    }
}

TEST(AutoAddDesc, LocateSetAndErase)
{
    CRef<CSeq_descr> descr(new CSeq_descr);
    descr->Set().push_back(s_Title("one"));
    CAutoAddDesc molinfo(*descr, CSeqdesc::e_Molinfo);
    // The list holds a title only, so a handle for molinfo finds nothing: IsNull is true and Get
    // throws instead of adding an entry.
    EXPECT_TRUE(molinfo.IsNull());
    EXPECT_THROW(molinfo.Get(), CCoreException);
    CSeqdesc& added = molinfo.Set();
    // Set appends a descriptor but does not choose its variant. The caller has to do that, as
    // SetMolinfo does below, or the list keeps an entry of no kind.
    EXPECT_EQ(added.Which(), CSeqdesc::e_not_set);
    EXPECT_EQ(descr->Get().size(), 2u);
    // The handle remembers the entry it added. A second Set returns the same object and the list
    // stays at 2, although a lookup by kind could not find the entry yet.
    EXPECT_EQ(&molinfo.Set(), &added);
    EXPECT_EQ(descr->Get().size(), 2u);
    added.SetMolinfo().SetBiomol(CMolInfo::eBiomol_genomic);
    EXPECT_FALSE(molinfo.IsNull());
    EXPECT_EQ(&molinfo.Get(), &added);
    // The static lookup goes by variant, so it finds the entry only because SetMolinfo has been
    // called on it by now.
    EXPECT_EQ(CAutoAddDesc::LocateDesc(*descr, CSeqdesc::e_Molinfo).GetPointer(), &added);

    // a const handle looks the descriptor up too
    const CAutoAddDesc title(*descr, CSeqdesc::e_Title);
    EXPECT_EQ(title.Get().GetTitle(), "one");

    // skip_lookup appends another even though one exists
    CAutoAddDesc titles(*descr, CSeqdesc::e_Title);
    // The argument true leaves out the search, so "one" stays untouched and the number of titles
    // goes from 1 to 2.
    titles.Set(true).SetTitle("two");
    EXPECT_EQ(s_Count(*descr, CSeqdesc::e_Title), 2u);
}

TEST(AutoAddDesc, EraseForgetsTheRemovedDescriptor)
{
    CRef<CSeq_descr> descr(new CSeq_descr);
    descr->Set().push_back(s_Title("old"));
    CAutoAddDesc title(*descr, CSeqdesc::e_Title);
    // By this point the handle has found "old", so Erase has a remembered descriptor to drop as
    // well as a list entry to remove.
    ASSERT_FALSE(title.IsNull());
    title.Erase();
    EXPECT_TRUE(descr->Get().empty());
    EXPECT_TRUE(title.IsNull());
    // the next edit goes into the list, not to the removed descriptor
    title.Set().SetTitle("new");
    // If the handle still held the removed object, "new" would be written there and the list would
    // stay empty.
    ASSERT_EQ(descr->Get().size(), 1u);
    EXPECT_EQ(descr->Get().front()->GetTitle(), "new");
    // The first call removes "new"; the second finds nothing left and must return quietly.
    title.Erase();
    title.Erase();
    EXPECT_TRUE(descr->Get().empty());
}

TEST(AutoAddDesc, EraseDescRemovesEveryOneOfTheKind)
{
    CSeq_descr descr;
    descr.Set().push_back(s_Title("a"));
    CRef<CSeqdesc> name(new CSeqdesc);
    name->SetName("n");
    descr.Set().push_back(name);
    descr.Set().push_back(s_Title("b"));
    // The list is title, name, title. Both titles go, the name between them stays, and the result
    // says whether something was removed.
    EXPECT_TRUE(CAutoAddDesc::EraseDesc(descr, CSeqdesc::e_Title));
    ASSERT_EQ(descr.Get().size(), 1u);
    EXPECT_EQ(descr.Get().front()->Which(), CSeqdesc::e_Name);
    EXPECT_FALSE(CAutoAddDesc::EraseDesc(descr, CSeqdesc::e_Title));

    CSeq_descr unset;
    EXPECT_FALSE(CAutoAddDesc::EraseDesc(unset, CSeqdesc::e_Title));
    // Even with nothing to erase, the call leaves the list set. A caller that cares about set
    // against unset has to look before calling.
    EXPECT_TRUE(unset.IsSet());
}

TEST(MolInfo, BiomolNamesAndLabels)
{
    const struct {
        CMolInfo::TBiomol biomol;
        const char*       name;
    } names[] = {
        {CMolInfo::eBiomol_pre_RNA, "precursor RNA"},
        {CMolInfo::eBiomol_mRNA, "mRNA [cDNA]"},
        {CMolInfo::eBiomol_unknown, ""},
        {CMolInfo::eBiomol_genomic_mRNA, "genomic mRNA"},
        {CMolInfo::eBiomol_other, "other"},
        {CMolInfo::TBiomol(77), ""},
    };
    for (const auto& c : names) {
        EXPECT_EQ(CMolInfo::GetBiomolName(c.biomol), c.name) << int(c.biomol);
    }

    CMolInfo mi;
    mi.SetBiomol(CMolInfo::eBiomol_genomic);
    mi.SetCompleteness(CMolInfo::eCompleteness_complete);
    std::string label;
    mi.GetLabel(&label);
    EXPECT_EQ(label, "genomic,complete");
    // GetLabel appends to what the string holds and puts a comma before its first part when there
    // is text already.
    label = "x";
    mi.GetLabel(&label);
    EXPECT_EQ(label, "x,genomic,complete");
    // 99 is not a listed technique, so its part is blank but keeps its place: "genomic", a blank,
    // "pcr", then "complete", hence the two commas in a row.
    mi.SetTech(CMolInfo::ETech(99));
    mi.SetTechexp("pcr");
    label.clear();
    mi.GetLabel(&label);
    EXPECT_EQ(label, "genomic,,pcr,complete");
    // A null label pointer must be accepted, with nothing written.
    mi.GetLabel(0);
}

TEST(Seqdesc, Labels)
{
    CSeqdesc title;
    title.SetTitle("A title");
    CSeqdesc molinfo;
    molinfo.SetMolinfo().SetBiomol(CMolInfo::eBiomol_mRNA);
    CSeqdesc modif;
    modif.SetModif().push_back(eGIBB_mod_partial);
    modif.SetModif().push_back(eGIBB_mod_complete);
    CSeqdesc date;
    // Year 2020, month 3 and day 7 give "03-07-2020": the month comes first, and month and day are
    // padded to two digits.
    date.SetCreate_date().SetStd().SetYear(2020);
    date.SetCreate_date().SetStd().SetMonth(3);
    date.SetCreate_date().SetStd().SetDay(7);
    CSeqdesc org;
    org.SetOrg().SetTaxname("Homo sapiens");
    CSeqdesc none;
    CSeqdesc num;
    num.SetNum();

    // For eLabel_Both the type name and ": " are written first. Molinfo and modif then see a label
    // that already holds text and add their comma, which gives "molinfo: ,mRNA", while
    // eLabel_Content alone gives "mRNA". The type value 3 lies outside the listed ones and adds
    // nothing.
    const struct {
        const CSeqdesc*      desc;
        CSeqdesc::ELabelType type;
        const char*          label;
    } cases[] = {
        {&title, CSeqdesc::eLabel_Both, "title: A title"},
        {&title, CSeqdesc::eLabel_Type, "title"},
        {&title, CSeqdesc::eLabel_Content, "A title"},
        {&molinfo, CSeqdesc::eLabel_Both, "molinfo: ,mRNA"},
        {&molinfo, CSeqdesc::eLabel_Content, "mRNA"},
        {&modif, CSeqdesc::eLabel_Content, "partial,complete"},
        {&modif, CSeqdesc::eLabel_Both, "modif: ,partial,complete"},
        {&date, CSeqdesc::eLabel_Content, "03-07-2020"},
        {&org, CSeqdesc::eLabel_Content, "Homo sapiens"},
        {&none, CSeqdesc::eLabel_Type, "not set"},
        {&none, CSeqdesc::eLabel_Both, "not set: "},
        {&num, CSeqdesc::eLabel_Both, "num: "},
        {&title, CSeqdesc::ELabelType(3), ""},
    };
    for (const auto& c : cases) {
        // The string is new for each case, because text left from the case before would change the
        // result.
        std::string label;
        c.desc->GetLabel(&label, c.type);
        EXPECT_EQ(label, c.label);
    }
    title.GetLabel(0, CSeqdesc::eLabel_Both);
}

TEST(SeqAnnot, KindsAndDescriptors)
{
    CSeq_annot annot;
    // With no data chosen yet, the kind tests answer false and do not throw.
    EXPECT_FALSE(annot.IsFtable());
    annot.SetData().SetAlign();
    EXPECT_TRUE(annot.IsAlign());
    EXPECT_FALSE(annot.IsFtable() || annot.IsGraph() || annot.IsIds() || annot.IsLocs() ||
                 annot.IsSeq_table());

    // Names and titles are single: a later value replaces the earlier one whether it came by a Set
    // or an Add method. Comments pile up instead, so both c1 and c2 stay.
    annot.SetNameDesc("first");
    annot.AddName("second");
    annot.AddComment("c1");
    annot.AddComment("c2");
    annot.SetTitleDesc("t1");
    annot.SetTitle("t2");
    annot.AddTitle("t3");
    CRef<CDate> created(new CDate);
    // The first date is in string form and the second, made from a CTime, in standard form. The
    // IsStd check below therefore fails if the first one survives.
    created->SetStr("then");
    annot.SetCreateDate(*created);
    annot.SetCreateDate(CTime(2021, 5, 6, 7, 8, 9));
    CRef<CUser_object> user(new CUser_object);
    annot.AddUserObject(*user);

    size_t names = 0, comments = 0, titles = 0, dates = 0, users = 0;
    for (const CRef<CAnnotdesc>& d : annot.GetDesc().Get()) {
        switch (d->Which()) {
        case CAnnotdesc::e_Name:
            ++names;
            EXPECT_EQ(d->GetName(), "second");
            break;
        case CAnnotdesc::e_Comment:
            ++comments;
            break;
        case CAnnotdesc::e_Title:
            ++titles;
            EXPECT_EQ(d->GetTitle(), "t3");
            break;
        case CAnnotdesc::e_Create_date:
            ++dates;
            ASSERT_TRUE(d->GetCreate_date().IsStd());
            EXPECT_EQ(d->GetCreate_date().GetStd().GetSecond(), 9);
            EXPECT_EQ(d->GetCreate_date().GetStd().GetYear(), 2021);
            break;
        case CAnnotdesc::e_User:
            ++users;
            // Equal addresses show that the annotation refers to the user object passed in and
            // holds no copy of it.
            EXPECT_EQ(&d->GetUser(), user.GetPointer());
            break;
        default:
            ADD_FAILURE() << int(d->Which());
        }
    }
    EXPECT_EQ(names, 1u);
    EXPECT_EQ(comments, 2u);
    EXPECT_EQ(titles, 1u);
    EXPECT_EQ(dates, 1u);
    EXPECT_EQ(users, 1u);

    // the date form refers to the object given
    CSeq_annot other;
    other.SetUpdateDate(*created);
    // Since the descriptor shares this object, a later change to created would show in the
    // annotation too.
    EXPECT_EQ(&other.GetDesc().Get().front()->GetUpdate_date(), created.GetPointer());
}
