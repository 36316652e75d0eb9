// Submissions: which kind of data one carries, without making its choice
// when asked, and the states of its block and contact.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/submit/Contact_info.hpp>
#include <objects/submit/Seq_submit.hpp>
#include <objects/submit/Submit_block.hpp>
#include <corelib/vornmempool.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

TEST(SeqSubmit, KindOfDataSubmitted)
{
    CObjectMemoryPool pool(0);
    // Allocated from the pool, a submission starts with its data unset, whereas the plain object
    // below starts with it set but no kind chosen. The three questions must answer false in both
    // states.
    CRef<CSeq_submit> pooled(new (&pool) CSeq_submit);
    EXPECT_FALSE(pooled->IsSetData());
    EXPECT_FALSE(pooled->IsEntrys());
    EXPECT_FALSE(pooled->IsAnnots());
    EXPECT_FALSE(pooled->IsDelete());
    // asking made no choice
    EXPECT_FALSE(pooled->IsSetData());

    CSeq_submit sub;
    ASSERT_TRUE(sub.IsSetData());
    EXPECT_FALSE(sub.IsEntrys() || sub.IsAnnots() || sub.IsDelete());
    // Calling the setter of a kind selects it, so each later setter replaces the kind chosen
    // before.
    sub.SetData().SetDelete().push_back(CRef<CSeq_id>(new CSeq_id("lcl|x")));
    EXPECT_TRUE(sub.IsDelete());
    EXPECT_FALSE(sub.IsAnnots() || sub.IsEntrys());
    sub.SetData().SetAnnots().push_back(CRef<CSeq_annot>(new CSeq_annot));
    EXPECT_TRUE(sub.IsAnnots());
    EXPECT_FALSE(sub.IsDelete() || sub.IsEntrys());

    // selecting the variant held keeps its list; another drops it
    CSeq_submit::TData& data = sub.SetData();
    // The submission held annotations until now, so this switches the choice and starts a new list
    // with one entry.
    data.SetEntrys().push_back(CRef<CSeq_entry>(new CSeq_entry));
    data.Select(CSeq_submit::TData::e_Entrys, eDoNotResetVariant);
    EXPECT_EQ(data.GetEntrys().size(), 1u);
    data.Select(CSeq_submit::TData::e_Annots, eDoNotResetVariant);
    EXPECT_TRUE(data.GetAnnots().empty());
    EXPECT_EQ(CSeq_submit::TData::SelectionName(CSeq_submit::TData::e_Delete), "delete");
}

TEST(SeqSubmit, BlockStatesAndRoundTrip)
{
    CSubmit_block block;
    // A new block already has its contact and citation, and hup reads as false before it is set.
    EXPECT_TRUE(block.IsSetContact());
    EXPECT_TRUE(block.IsSetCit());
    EXPECT_FALSE(block.GetHup());
    block.SetHup(true);
    block.SetSubtype(CSubmit_block::eSubtype_other);
    block.SetTool("tool");
    EXPECT_EQ(int(block.GetSubtype()), 255);
    // Reset must clear the optional members and bring hup back to false.
    block.Reset();
    EXPECT_FALSE(block.IsSetSubtype());
    EXPECT_FALSE(block.GetHup());
    EXPECT_FALSE(block.IsSetTool());

    CSeq_submit sub;
    sub.SetSub().SetCit().SetAuthors().SetNames().SetStr().push_back("Doe J");
    CContact_info& contact = sub.SetSub().SetContact();
    // The repeated line, in no sorted order, shows that the list keeps both duplicates and order
    // through writing and reading.
    contact.SetAddress() = { "line 2", "line 1", "line 2" };
    // The leading zero byte shows that the password is handled as bytes with a length and does not
    // end at a zero.
    contact.SetPassword() = { '\0', 'p' };
    sub.SetData().SetEntrys().push_back(CRef<CSeq_entry>(new CSeq_entry));
    // Makes the entry a set whose list is present but empty, which has to survive the round trip
    // too.
    sub.SetData().SetEntrys().front()->SetSet().SetSeq_set();
    std::ostringstream out;
    {
        // The inner block destroys the output stream before the text is taken, so buffered output
        // has reached the string by then.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&sub, sub.GetThisTypeInfo());
    }
    std::string text = out.str();
    CSeq_submit back;
    // The input stream is given the characters of text by pointer; text is declared earlier and so
    // outlives it.
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    is->Read(&back, back.GetThisTypeInfo());
    EXPECT_TRUE(back.Equals(sub)) << text;
    EXPECT_EQ(back.GetSub().GetContact().GetAddress(),
              (CContact_info::TAddress{ "line 2", "line 1", "line 2" }));
    EXPECT_TRUE(back.IsEntrys());
}
