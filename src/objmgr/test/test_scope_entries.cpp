// Objects already in a scope: handles and edit handles by data object, and
// removing top-level entries by the handle of their content or by command.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Cuts off the first 14 characters, the length of "Seq-entry ::= ", so the result can stand inside
// a set's braces. A caller that wants a lone entry puts the prefix back itself. The number depends
// on the text SeqText starts with and has to change along with it.
std::string s_Seq(const std::string& name)
{
    // "seq { ... }" without the module header
    return SeqText("local str \"" + name + "\"", "MKV").substr(14);
}

// a set of two Bioseqs, the first of them inside a nested set
CRef<CSeq_entry> s_Nested(void)
{
    // Order matters here: the nested set with in1 comes first and in2 last. s_InnerSet relies on
    // front() being a set, and the edit handle test takes back() to reach in2.
    return ReadEntry("Seq-entry ::= set { seq-set { set { seq-set { " + s_Seq("in1") +
                     " } }, " + s_Seq("in2") + " } }");
}

// Works only on an entry shaped like the one from s_Nested, whose first child is a set. The
// reference points into top rather than to a copy, which the scope's lookups by object need.
CBioseq_set& s_InnerSet(CSeq_entry& top)
{
    return top.SetSet().SetSeq_set().front()->SetSet();
}

// Calling SetFtable selects the feature table as the annotation's data and leaves it empty. Each
// call returns a separate object, so two annotations with equal content can still be told apart by
// a lookup.
CRef<CSeq_annot> s_Annot(void)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetData().SetFtable();
    return annot;
}

// Checks both the code and the exact message. A call that returns normally is recorded as a
// failure without ending the test, while an exception of an unrelated type passes through to the
// test framework.
void s_ExpectObjMgrError(const std::function<void()>& call, CObjMgrException::EErrCode code,
                         const std::string& msg)
{
    try {
        call();
        ADD_FAILURE() << "no error: " << msg;
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), code) << msg;
        EXPECT_EQ(e.GetMsg(), msg);
    }
}

}

TEST(ScopeEntries, SetHandleByObject)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> top = s_Nested();
    scope->AddTopLevelSeqEntry(*top);
    CBioseq_set_Handle outer = scope->GetBioseq_setHandle(top->GetSet());
    CBioseq_set_Handle inner = scope->GetBioseq_setHandle(s_InnerSet(*top));
    ASSERT_TRUE(outer);
    ASSERT_TRUE(inner);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(inner.GetParentBioseq_set(), outer);

    // This entry has the same content as top but is another object. It is not found, which shows
    // that the lookup goes by the object's identity and not by what it contains.
    CRef<CSeq_entry> other = s_Nested();
    // The flag turns the same miss from an exception into a null handle.
    EXPECT_FALSE(scope->GetBioseq_setHandle(other->GetSet(), CScope::eMissing_ReturnNull));
    s_ExpectObjMgrError([&] { scope->GetBioseq_setHandle(other->GetSet()); },
                        CObjMgrException::eFindFailed,
                        "CScope_Impl::x_GetBioseq_set_Lock: bioseq set is not attached");
}

// A handle made from the object names the sequence by the id it is
// accessed by: a gi before an accession before any other id.
TEST(ScopeEntries, BioseqHandleByObjectTakesItsAccessId)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // The ids are listed in the reverse of their preference, so an implementation that merely took
    // the first one would return lcl|first and fail.
    CRef<CSeq_entry> entry = ReadEntry(SeqText(
        "local str \"first\", ddbj { accession \"DB000002\" }, gi 7", "MKV"));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle bh = scope->GetBioseqHandle(entry->GetSeq());
    ASSERT_TRUE(bh);
    EXPECT_EQ(bh.GetSeq_id_Handle(), Id("gi|7"));
    // Handles compare by the sequence they refer to: one names it by gi|7, the other was looked up
    // by its local id, and they are still equal.
    EXPECT_EQ(bh, scope->GetBioseqHandle(Id("lcl|first")));

    CRef<CSeq_entry> local = ReadEntry(SeqText("local str \"only\"", "MKV"));
    scope->AddTopLevelSeqEntry(*local);
    EXPECT_EQ(scope->GetBioseqHandle(local->GetSeq()).GetSeq_id_Handle(), Id("lcl|only"));
}

// Only content that is itself the top-level entry's choice takes its entry
// away; nothing is removed otherwise.
TEST(ScopeEntries, RemovingTopLevelContent)
{
    // The field what selects the kind of content and the removal call; top_level tells whether the
    // chosen object is the entry's own choice or sits deeper, and so whether the removal should
    // succeed.
    struct SCase {
        const char* what;
        bool top_level;
    };
    const SCase cases[] = {
        {"set", true}, {"set", false}, {"bioseq", true}, {"bioseq", false},
        {"annot", true}, {"annot", false},
    };
    // Each case builds its own scope and entries, so a removal in one case cannot affect the
    // checks of the next.
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.top_level ? " top" : " nested"));
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        CRef<CSeq_entry> top = s_Nested();
        CRef<CSeq_entry> lone = ReadEntry("Seq-entry ::= " + s_Seq("lone"));
        CRef<CSeq_annot> annot = s_Annot();
        CRef<CSeq_annot> nested_annot = s_Annot();
        // Attached before the entry joins the scope, so that it can be looked up by object there
        // while belonging to a set and not to an entry of its own.
        top->SetSet().SetAnnot().push_back(nested_annot);
        scope->AddTopLevelSeqEntry(*top);
        // The removal is stored and run later, so an error from looking up the handle is not
        // mistaken for the expected error from the removal.
        std::function<void()> remove;
        std::string error;
        std::string what = c.what;
        if (what == "set") {
            CBioseq_set_Handle sh = scope->GetBioseq_setHandle(
                c.top_level ? top->GetSet() : s_InnerSet(*top));
            // Captured by value because sh goes out of scope at the end of this branch, before
            // remove is called.
            remove = [=] { scope->GetImpl().RemoveTopLevelBioseq_set(sh); };
            error = "Not a top level Bioseq-set";
        }
        else if (what == "bioseq") {
            // The lone sequence is the direct choice of its own entry, whereas in2 is a member of
            // the set. It is added in both bioseq cases, so the nested one can check that it
            // stays.
            scope->AddTopLevelSeqEntry(*lone);
            CBioseq_Handle bh = c.top_level ? scope->GetBioseqHandle(lone->GetSeq())
                : scope->GetBioseqHandle(Id("lcl|in2"));
            remove = [=] { scope->RemoveBioseq(bh); };
            error = "Not a top level Bioseq";
        }
        else {
            // Added in both annot cases: the top case removes it, and the nested case checks that
            // the refused removal left it in place.
            scope->AddSeq_annot(*annot);
            CSeq_annot_Handle ah = scope->GetSeq_annotHandle(c.top_level ? *annot
                                                             : *nested_annot);
            remove = [=] { scope->RemoveSeq_annot(ah); };
            error = "Not a top level Seq-annot";
        }
        if (c.top_level) {
            remove();
        }
        else {
            s_ExpectObjMgrError(remove, CObjMgrException::eInvalidHandle, error);
        }
        // Of the six cases, just the top-level set takes in1 and its entry away. Removing the lone
        // sequence or the separate annotation must leave top untouched.
        bool set_gone = c.top_level && what == "set";
        EXPECT_EQ(bool(scope->GetBioseqHandle(Id("lcl|in1"))), !set_gone);
        EXPECT_EQ(bool(scope->GetSeq_entryHandle(*top, CScope::eMissing_ReturnNull)),
                  !set_gone);
        if (what == "bioseq") {
            // Checked in the bioseq cases alone, since lone is not in the scope otherwise. With
            // top_level true it must be gone, with false still found.
            EXPECT_EQ(bool(scope->GetBioseqHandle(Id("lcl|lone"))), !c.top_level);
        }
        if (what == "annot") {
            EXPECT_EQ(bool(scope->GetSeq_annotHandle(*annot, CScope::eMissing_ReturnNull)),
                      !c.top_level);
        }
    }
}

// The object forms hand out edit handles only for the scope's own editable
// entries; the handle forms copy a shared entry for editing.
TEST(ScopeEntries, EditHandlesByObject)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> mine = s_Nested();
    CRef<CSeq_annot> my_annot = s_Annot();
    // Passed as a non-const object, which makes the entry the scope's own to edit. The shared
    // entry further down goes through the const overload instead.
    scope->AddTopLevelSeqEntry(*mine);
    scope->AddSeq_annot(*my_annot);
    CBioseq& my_seq = mine->SetSet().SetSeq_set().back()->SetSeq();

    CSeq_entry_EditHandle eh = scope->GetSeq_entryEditHandle(*mine);
    // Equality with the plain handle shows that the edit handle refers to the same entry and that
    // no copy was made.
    EXPECT_EQ(eh, scope->GetSeq_entryHandle(*mine));
    CBioseq_set_EditHandle sh = scope->GetBioseq_setEditHandle(s_InnerSet(*mine));
    EXPECT_EQ(sh, scope->GetBioseq_setHandle(s_InnerSet(*mine)));
    CBioseq_EditHandle bh = scope->GetBioseqEditHandle(my_seq);
    EXPECT_EQ(bh, scope->GetBioseqHandle(Id("lcl|in2")));
    CSeq_annot_EditHandle ah = scope->GetSeq_annotEditHandle(*my_annot);
    EXPECT_EQ(ah, scope->GetSeq_annotHandle(*my_annot));

    CRef<CSeq_entry> shared = ReadEntry("Seq-entry ::= set { seq-set { " +
                                        s_Seq("sh") + " } }");
    CRef<CSeq_annot> shared_annot = s_Annot();
    // The cast to const selects the overload that adds the entry as shared, so the object forms
    // below refuse to edit it.
    scope->AddTopLevelSeqEntry(const_cast<const CSeq_entry&>(*shared));
    scope->AddSeq_annot(const_cast<const CSeq_annot&>(*shared_annot));
    const CBioseq& shared_seq = shared->GetSet().GetSeq_set().front()->GetSeq();
    s_ExpectObjMgrError([&] { scope->GetSeq_entryEditHandle(*shared); },
                        CObjMgrException::eModifyDataError,
                        "CScope::GetSeq_entryEditHandle: entry cannot be edited");
    s_ExpectObjMgrError([&] { scope->GetBioseq_setEditHandle(shared->GetSet()); },
                        CObjMgrException::eModifyDataError,
                        "CScope::GetBioseq_setEditHandle: bioseq set cannot be edited");
    s_ExpectObjMgrError([&] { scope->GetBioseqEditHandle(shared_seq); },
                        CObjMgrException::eModifyDataError,
                        "CScope::GetBioseqEditHandle: bioseq cannot be edited");
    s_ExpectObjMgrError([&] { scope->GetSeq_annotEditHandle(*shared_annot); },
                        CObjMgrException::eModifyDataError,
                        "CScope::GetSeq_annotEditHandle: annot cannot be edited");
    // a missing object is the lookup's own error
    CRef<CSeq_entry> absent = s_Nested();
    // The lookup fails before editability is considered, hence eFindFailed and not
    // eModifyDataError.
    s_ExpectObjMgrError([&] { scope->GetSeq_entryEditHandle(*absent); },
                        CObjMgrException::eFindFailed,
                        "CScope_Impl::x_GetSeq_entry_Lock: entry is not attached");

    CBioseq_Handle plain = scope->GetBioseqHandle(Id("lcl|sh"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.GetTSE_Handle().CanBeEdited());
    // This call makes the shared entry editable. The older handle follows the change: plain equals
    // the new handle, and its entry reports that it can be edited from here on.
    CBioseq_EditHandle copied = scope->GetEditHandle(plain);
    EXPECT_EQ(copied, plain);
    EXPECT_TRUE(plain.GetTSE_Handle().CanBeEdited());
    EXPECT_TRUE(scope->GetEditHandle(copied.GetParentEntry().GetParentBioseq_set()));
    EXPECT_TRUE(scope->GetEditHandle(plain.GetParentEntry()));

    s_ExpectObjMgrError([&] { scope->GetEditHandle(CBioseq_Handle()); },
                        CObjMgrException::eInvalidHandle,
                        "CScope_Impl::GetEditHandle: null h handle");
    s_ExpectObjMgrError([&] { scope->GetEditHandle(CSeq_entry_Handle()); },
                        CObjMgrException::eInvalidHandle,
                        "CScope_Impl::GetEditHandle: null h handle");
    s_ExpectObjMgrError([&] { scope->GetEditHandle(CBioseq_set_Handle()); },
                        CObjMgrException::eInvalidHandle,
                        "CScope_Impl::GetEditHandle: null h handle");
}

namespace {

// records what the commands register
class CRecordingTransaction : public IScopeTransaction_Impl
{
public:
    void AddCommand(CRef<IEditCommand> cmd) override { m_Commands.push_back(cmd); }
    // Stored as a bare pointer without ownership; the command in contrast is held by a CRef and
    // stays alive as long as the transaction does.
    void AddEditSaver(IEditSaver* saver) override { m_Savers.push_back(saver); }
    void Commit(void) override {}
    void RollBack(void) override {}
    void AddScope(CScope_Impl&) override {}
    bool HasScope(CScope_Impl&) const override { return false; }
    bool x_CanCommitRollBack(void) const override { return true; }

    std::vector<CRef<IEditCommand> > m_Commands;
    std::vector<IEditSaver*> m_Savers;
};

}

TEST(ScopeEntries, RemoveTSECommand)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = s_Nested();
    // The entry is added as non-const, so the returned handle can be turned into an edit handle
    // directly.
    CSeq_entry_EditHandle eh(scope->AddTopLevelSeqEntry(*entry));
    CRef<CRemoveTSE_EditCommand> cmd(new CRemoveTSE_EditCommand(eh, scope->GetImpl()));
    CRecordingTransaction tr;
    cmd->Do(tr);
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|in1")));
    EXPECT_FALSE(scope->GetSeq_entryHandle(*entry, CScope::eMissing_ReturnNull));
    // The command registers itself, once, and no saver comes with it.
    ASSERT_EQ(tr.m_Commands.size(), 1u);
    EXPECT_EQ(tr.m_Commands[0].GetPointer(), cmd.GetPointer());
    EXPECT_TRUE(tr.m_Savers.empty());
    // a failed removal registers nothing
    CRecordingTransaction tr2;
    // The entry is already gone, so a second Do throws. The empty list afterwards shows that
    // registering must not come before a successful removal.
    EXPECT_THROW(cmd->Do(tr2), CObjMgrException);
    EXPECT_TRUE(tr2.m_Commands.empty());

    // the undo brings the content back as a new entry
    cmd->Undo();
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|in1")));
    // The old handle is not revived, so code that undoes a removal has to look the entry up again.
    EXPECT_FALSE(eh);
}
