// Reassignment of the ids that bioseqs of one entry tree share, and the
// annotations that follow the new ids.

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// The inner block destroys the object stream before the text is taken, so that output it may still
// hold reaches the string first.
std::string s_Text(const CSerialObject& obj)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// The caller leaves out the type header, which is added here. Reading sets no parent links, and
// the test without conflicts relies on that.
CRef<CSeq_entry> s_Entry(const std::string& text)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::string full = "Seq-entry ::= " + text;
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, full.data(), full.size()));
    is->Read(entry.GetPointer(), entry->GetThisTypeInfo());
    return entry;
}

std::string s_Seq(const std::string& ids, const std::string& annot = "")
{
    return "seq { id { " + ids + " }, inst { repr virtual, mol aa }" +
           (annot.empty() ? "" : ", annot { " + annot + " }") + " }";
}

// Gives the shape s_FeatId expects: a feature table whose first feature has a whole location.
std::string s_Annot(const std::string& id)
{
    return "{ data ftable { { data region \"r\", location whole " + id + " } } }";
}

// The FASTA text of every bioseq's ids, in tree order.
std::vector<std::string> s_Ids(CSeq_entry& entry)
{
    std::vector<std::string> out;
    if (entry.IsSeq()) {
        std::string ids;
        for (const CRef<CSeq_id>& id : entry.GetSeq().GetId()) {
            ids += (ids.empty() ? "" : " ") + id->AsFastaString();
        }
        // Several ids of one bioseq share one string, parted by spaces, so the result has one
        // element per bioseq.
        out.push_back(ids);
    } else {
        for (const CRef<CSeq_entry>& m : entry.SetSet().SetSeq_set()) {
            std::vector<std::string> more = s_Ids(*m);
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

const CSeq_id& s_FeatId(const CSeq_annot& annot)
{
    return annot.GetData().GetFtable().front()->GetLocation().GetWhole();
}

} // namespace

// Where abc_2 is present from the start, the second bioseq gets abc_1, and the third tries 2,
// finds it taken and gets abc_3. An embl id turns into a local one with its bars replaced by
// underscores; its closing bar and the separator give the two underscores before the number.
TEST(ReassignIds, LaterBioseqsGetNumberedIds)
{
    struct {
        // Up to four bioseqs with one id each; null fills the unused places.
        const char* ids[4];
        std::vector<std::string> expected;
    } cases[] = {
        {{"local str \"abc\"", "local str \"abc\"", 0, 0}, {"lcl|abc", "lcl|abc_1"}},
        {{"local str \"abc\"", "local str \"abc\"", "local str \"abc\"", 0},
         {"lcl|abc", "lcl|abc_1", "lcl|abc_2"}},
        {{"local str \"abc\"", "local str \"abc\"", "local str \"abc\"", "local str \"abc_2\""},
         {"lcl|abc", "lcl|abc_1", "lcl|abc_3", "lcl|abc_2"}},
        {{"local id 5", "local id 5", 0, 0}, {"lcl|5", "lcl|5_1"}},
        {{"embl { accession \"AB000001\", version 1 }", "embl { accession \"AB000001\", version 1 }", 0, 0},
         {"emb|AB000001.1|", "lcl|emb_AB000001.1__1"}},
        {{"general { db \"DB\", tag id 12 }", "general { db \"DB\", tag id 12 }", 0, 0},
         {"gnl|DB|12", "gnl|DB|12_1"}},
        // ids of other kinds are never examined
        {{"gi 7", "gi 7", 0, 0}, {"gi|7", "gi|7"}},
    };
    for (const auto& c : cases) {
        std::string members;
        for (const char* id : c.ids) {
            if (id) {
                members += (members.empty() ? "" : ", ") + s_Seq(id);
            }
        }
        CRef<CSeq_entry> entry = s_Entry("set { class velbrin, seq-set { " + members + " } }");
        entry->ReassignConflictingIds();
        EXPECT_EQ(c.expected, s_Ids(*entry)) << c.ids[0];
    }
    // The FASTA form joins database and tag, so the fields are checked one by one: the database
    // stays, and the integer tag 12 becomes the string 12_1.
    CRef<CSeq_entry> general = s_Entry("set { seq-set { " + s_Seq("general { db \"DB\", tag id 12 }") +
                                       ", " + s_Seq("general { db \"DB\", tag id 12 }") + " } }");
    general->ReassignConflictingIds();
    const CDbtag& tag = general->GetSet().GetSeq_set().back()->GetSeq().GetId().front()->GetGeneral();
    EXPECT_EQ("DB", tag.GetDb());
    EXPECT_EQ("12_1", tag.GetTag().GetStr());
}

TEST(ReassignIds, TreesWithoutConflictsAreLeftAlone)
{
    // The first text lists one id twice on the same bioseq, which is its own keeper, so neither
    // copy is renumbered.
    for (const char* ids : {"local str \"abc\", local str \"abc\"", "local str \"x\""}) {
        CRef<CSeq_entry> entry =
            s_Entry("set { seq-set { " + s_Seq(ids) + ", " + s_Seq("local str \"y\"") + " } }");
        std::string before = s_Text(*entry);
        entry->ReassignConflictingIds();
        EXPECT_EQ(before, s_Text(*entry));
    }
    // With no repeated id the call returns before Parentize, so the member still has no parent.
    CRef<CSeq_entry> plain = s_Entry("set { seq-set { " + s_Seq("local str \"x\"") + " } }");
    plain->ReassignConflictingIds();
    EXPECT_EQ(nullptr, plain->GetSet().GetSeq_set().front()->GetParentEntry());
}

TEST(ReassignIds, AnnotationsFollowTheNearestBioseq)
{
    const std::string abc = "local str \"abc\"";
    // Three of the four bioseqs carry abc: two in the nuc-prot set and the last directly under the
    // top. The pop-set has an annotation naming abc but no bioseq with that id.
    CRef<CSeq_entry> entry = s_Entry(
        "set { class velbrin, seq-set {"
        " set { class nuc-prot, seq-set { " + s_Seq(abc, s_Annot(abc)) + ", " +
        s_Seq(abc, s_Annot(abc)) + " }, annot { " + s_Annot(abc) + " } },"
        " set { class pop-set, seq-set { " + s_Seq("local str \"other\"") + " },"
        " annot { " + s_Annot(abc) + " } },"
        " " + s_Seq(abc) + " } }");
    entry->ReassignConflictingIds();
    EXPECT_EQ((std::vector<std::string>{"lcl|abc", "lcl|abc_1", "lcl|other", "lcl|abc_2"}),
              s_Ids(*entry));

    const CSeq_entry& nuc_prot = *entry->GetSet().GetSeq_set().front();
    const CBioseq_set::TSeq_set& members = nuc_prot.GetSet().GetSeq_set();
    // A bioseq's own annotation belongs to the very entry that holds it, 0 steps below, so that
    // bioseq wins over the other two.
    EXPECT_EQ("lcl|abc", s_FeatId(*members.front()->GetSeq().GetAnnot().front()).AsFastaString());
    EXPECT_EQ("lcl|abc_1", s_FeatId(*members.back()->GetSeq().GetAnnot().front()).AsFastaString());
    // on the set: both one level below, the first in tree order keeps it
    EXPECT_EQ("lcl|abc", s_FeatId(*nuc_prot.GetSet().GetAnnot().front()).AsFastaString());
    // a sibling set holding neither: the nearest common ancestor, then the shallower
    const CSeq_entry& sibling = **std::next(entry->GetSet().GetSeq_set().begin());
    // All three candidates meet this set at the top entry; the last bioseq's entry has depth 2,
    // the nuc-prot members have depth 3.
    EXPECT_EQ("lcl|abc_2", s_FeatId(*sibling.GetSet().GetAnnot().front()).AsFastaString());
}

TEST(ReassignIds, ASharedAnnotationIdIsOverwrittenOnce)
{
    const std::string abc = "local str \"abc\"";
    CRef<CSeq_entry> entry = s_Entry("set { class velbrin, seq-set { " + s_Seq(abc) + ", " +
                                     s_Seq(abc, s_Annot(abc)) + ", " + s_Seq("local str \"z\"") +
                                     " } }");
    // the third bioseq's annotation holds the very id object of the second's
    CBioseq_set::TSeq_set& members = entry->SetSet().SetSeq_set();
    CSeq_annot& second = *(*std::next(members.begin()))->SetSeq().SetAnnot().front();
    CRef<CSeq_annot> shared(new CSeq_annot);
    // Assign makes a deep copy with an id of its own, so the shared id object has to be put in
    // afterwards.
    shared->Assign(second);
    CRef<CSeq_id> one(&second.SetData().SetFtable().front()->SetLocation().SetWhole());
    shared->SetData().SetFtable().front()->SetLocation().SetWhole(*one);
    members.back()->SetSeq().SetAnnot().push_back(shared);

    // After the first overwrite the id reads abc_1, whose map entry holds no counter, so the later
    // visit skips it. With an id object of its own, the third bioseq's annotation would have
    // stayed at abc, since the first bioseq wins that tie by tree order.
    entry->ReassignConflictingIds();
    // the second bioseq's entry overwrote it; the third's visit sees abc_1 and leaves it
    EXPECT_EQ("lcl|abc_1", one->AsFastaString());
    // The address is the same: the id was changed inside its object and no new one was linked in.
    EXPECT_EQ(one.GetPointer(), &s_FeatId(*shared));
}
