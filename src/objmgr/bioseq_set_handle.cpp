/*
 * Gives read and edit access to one set of sequences held in a scope. A read handle keeps a lock
 * on the set's info object, and its queries go through that lock to the info or to the data object
 * beneath it. Edit handles wrap each change in a command object and run it through a command
 * processor bound to the handle's scope; the x_Real methods then write to the data directly. Edits
 * made of several commands open a scope transaction first and commit it after the last step.
 * Climbing from a set to an enclosing entry of a given class relies on a table that ranks the
 * classes.
 */
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/edit_commands.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Date.hpp>
#include <objects/seq/Seq_descr.hpp>

namespace vorn {
namespace objects {

// The lock is taken through the scope info of tse, so tse must be a live handle to the entry that
// contains info. No separate copy of tse is stored; GetTSE_Handle gets it back from the lock.
CBioseq_set_Handle::CBioseq_set_Handle(const CBioseq_set_Info& info, const CTSE_Handle& tse)
    : m_Info(tse.x_GetScopeInfo().GetScopeLock(tse, info))
{
}

// The downcast holds because the constructor accepts nothing but a CBioseq_set_Info. An empty
// handle, such as GetParentBioseq_set returns for a set without a parent set, has no info to
// reach, so test the handle before calling anything that passes through here.
const CBioseq_set_Info& CBioseq_set_Handle::x_GetInfo(void) const
{
    return static_cast<const CBioseq_set_Info&>(m_Info->GetObjectInfo_Base());
}

const CBioseq_set& CBioseq_set_Handle::x_GetObject(void) const
{
    return x_GetInfo().x_GetObject();
}

const CTSE_Handle& CBioseq_set_Handle::GetTSE_Handle(void) const
{
    return m_Info->GetTSE_Handle();
}

CBioseq_set_EditHandle::CBioseq_set_EditHandle(const CBioseq_set_Handle& h)
    : CBioseq_set_Handle(h)
{
    // The empty test must come first, since asking an empty handle for its TSE would go through a
    // missing lock.
    if (!h || !h.GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "object is not in editing mode");
    }
}

const CBioObjectId& CBioseq_set_Handle::GetBioObjectId(void) const
{
    return x_GetInfo().GetBioObjectId();
}

CConstRef<CBioseq_set> CBioseq_set_Handle::GetCompleteBioseq_set(void) const
{
    return x_GetInfo().GetCompleteBioseq_set();
}

CConstRef<CBioseq_set> CBioseq_set_Handle::GetBioseq_setCore(void) const
{
    return x_GetInfo().GetBioseq_setCore();
}

bool CBioseq_set_Handle::IsEmptySeq_set(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    // While the contents are still pending, the set reports itself as not empty, because a missing
    // list at this point proves nothing. Only after this test can an unset or empty list be taken
    // as the answer.
    if (info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Bioseqs)) {
        return false;
    }
    if (!info.x_GetObject().IsSetSeq_set()) {
        return true;
    }
    return info.GetSeq_set().empty();
}

bool CBioseq_set_Handle::IsSetId(void) const { return x_GetObject().IsSetId(); }
// The IsSet methods reach through the handle and need it to be non-empty. The CanGet methods test
// the handle first and stop there if it is empty, so they may be called on any handle.
bool CBioseq_set_Handle::CanGetId(void) const { return *this && IsSetId(); }
const CBioseq_set_Handle::TId& CBioseq_set_Handle::GetId(void) const { return x_GetObject().GetId(); }
bool CBioseq_set_Handle::IsSetColl(void) const { return x_GetObject().IsSetColl(); }
bool CBioseq_set_Handle::CanGetColl(void) const { return *this && IsSetColl(); }
const CBioseq_set_Handle::TColl& CBioseq_set_Handle::GetColl(void) const { return x_GetObject().GetColl(); }
bool CBioseq_set_Handle::IsSetLevel(void) const { return x_GetObject().IsSetLevel(); }
bool CBioseq_set_Handle::CanGetLevel(void) const { return *this && IsSetLevel(); }
CBioseq_set_Handle::TLevel CBioseq_set_Handle::GetLevel(void) const { return x_GetObject().GetLevel(); }
bool CBioseq_set_Handle::IsSetClass(void) const { return x_GetObject().IsSetClass(); }
// Unlike its neighbours, this does not ask whether the field is set: the class can be read even
// when unset, and GetComplexityLevel counts on that when it reads the class of each ancestor.
bool CBioseq_set_Handle::CanGetClass(void) const { return bool(*this); }
CBioseq_set_Handle::TClass CBioseq_set_Handle::GetClass(void) const { return x_GetObject().GetClass(); }
bool CBioseq_set_Handle::IsSetRelease(void) const { return x_GetObject().IsSetRelease(); }
bool CBioseq_set_Handle::CanGetRelease(void) const { return *this && IsSetRelease(); }
const CBioseq_set_Handle::TRelease& CBioseq_set_Handle::GetRelease(void) const
{
    return x_GetObject().GetRelease();
}
bool CBioseq_set_Handle::IsSetDate(void) const { return x_GetObject().IsSetDate(); }
bool CBioseq_set_Handle::CanGetDate(void) const { return *this && IsSetDate(); }
const CBioseq_set_Handle::TDate& CBioseq_set_Handle::GetDate(void) const { return x_GetObject().GetDate(); }

bool CBioseq_set_Handle::IsSetDescr(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    // Descriptors that are still pending count as set, so a true result does not prove that the
    // list is already in memory.
    return info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Descr) || info.x_IsSetDescr();
}

bool CBioseq_set_Handle::CanGetDescr(void) const
{
    return *this && IsSetDescr();
}

const CBioseq_set_Handle::TDescr& CBioseq_set_Handle::GetDescr(void) const
{
    return x_GetInfo().GetDescr();
}

bool CBioseq_set_Handle::HasAnnots(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    // Pending annotations count as present, so true can mean "not known yet" as well as "at least
    // one".
    return !info.GetAnnot().empty() || info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Annot);
}

CSeq_entry_Handle CBioseq_set_Handle::GetParentEntry(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentSeq_entry_Info(), GetTSE_Handle());
}

CBioseq_set_Handle CBioseq_set_Handle::GetParentBioseq_set(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    // The set's parent is an entry, and only that entry's parent can be another set, so two links
    // are checked. The second one is missing when the set sits in a top-level entry, and the
    // result is then an empty handle.
    if (!info.HasParent_Info() || !info.GetParentSeq_entry_Info().HasParent_Info()) {
        return CBioseq_set_Handle();
    }
    return CBioseq_set_Handle(info.GetParentSeq_entry_Info().GetParentBioseq_set_Info(),
                              GetTSE_Handle());
}

CSeq_entry_Handle CBioseq_set_Handle::GetTopLevelEntry(void) const
{
    return GetTSE_Handle().GetTopLevelEntry();
}

int CBioseq_set_Handle::GetSeq_entry_Index(const CSeq_entry_Handle& entry) const
{
    return x_GetInfo().GetEntryIndex(entry.x_GetInfo());
}

// The classes after named-annot rank with the other collections of level
// 4; "other" stays last.
const CBioseq_set_Handle::TComplexityTable CBioseq_set_Handle::sm_ComplexityTable = {
    0,  // not-set
    3,  // nuc-prot
    2,  // segset
    2,  // conset
    1,  // parts
    1,  // gibb
    1,  // gi
    5,  // velbrin
    3,  // pir
    4,  // pub-set
    4,  // equiv
    3,  // swissprot
    3,  // pdb-entry
    4,  // mut-set
    4,  // pop-set
    4,  // phy-set
    4,  // eco-set
    4,  // gen-prod-set
    4,  // wgs-set
    0,  // named-annot
    4,  // named-annot-prod
    4,  // read-set
    4,  // paired-end-reads
    4,  // small-genome-set
    0   // other
};

const CBioseq_set_Handle::TComplexityTable& CBioseq_set_Handle::sx_GetComplexityTable(void)
{
    return sm_ComplexityTable;
}

namespace {

int s_Level(CBioseq_set_Handle::TClass cls)
{
    const CBioseq_set_Handle::TComplexityTable& table = CBioseq_set_Handle::sx_GetComplexityTable();
    // This counts elements only because table is a reference to the array itself; with a pointer,
    // sizeof would measure the pointer.
    const size_t last = sizeof(table) / sizeof(table[0]) - 1;
    size_t index = size_t(cls);
    // Class values past the end of the table share its last slot, the one for "other". A class
    // numbered 200, for example, reads that slot and gets level 0 instead of reading outside the
    // array.
    return table[index < last ? index : last];
}

} // namespace

// Climbs from the set's own entry until an ancestor has the wanted level or a higher one. Take
// parts (1) inside segset (2) inside nuc-prot (3): asking for nuc-prot passes the first two and
// returns the third. With segset directly inside pub-set (4), the same request stops at 4 > 3 and
// returns the segset entry, the last one below the limit.
CSeq_entry_Handle CBioseq_set_Handle::GetComplexityLevel(TClass cls) const
{
    const int wanted = s_Level(cls);
    CSeq_entry_Handle current = GetParentEntry();
    // Starting with the own entry means that a set already above the wanted level gets itself
    // back. The result is empty only when the set has no parent entry.
    CSeq_entry_Handle result = current;
    while (current) {
        int level = s_Level(current.GetSet().GetClass());
        if (level == wanted) {
            result = current;
            break;
        }
        if (level > wanted) {
            break;
        }
        result = current;
        current = current.GetParentEntry();
    }
    return result;
}

// GetComplexityLevel matches ranks, not classes, and may settle for a lower rank. Here the class
// itself must agree: a request for segset that stops at a conset, also level 2, yields an empty
// handle. The search does not go on above that entry.
CSeq_entry_Handle CBioseq_set_Handle::GetExactComplexityLevel(TClass cls) const
{
    CSeq_entry_Handle found = GetComplexityLevel(cls);
    if (!found) {
        return found;
    }
    CBioseq_set_Handle set = found.GetSet();
    // IsSetClass is needed because GetClass can also be called on an unset class; only a stored
    // class counts as a match.
    if (set.IsSetClass() && set.GetClass() == cls) {
        return found;
    }
    return CSeq_entry_Handle();
}

} // namespace objects
} // namespace vorn

namespace vorn {
namespace objects {

namespace {

CScope_Impl& s_Scope(const CBioseq_set_Handle& h)
{
    return h.GetScope().GetImpl();
}

// Callers pass a freshly allocated command and nothing here deletes it, so ownership goes to the
// processor with the call. Commands whose TReturn is void fit too, since a void function may
// return a void expression.
template<class TCommand>
typename TCommand::TReturn s_Run(const CBioseq_set_Handle& h, TCommand* cmd)
{
    CCommandProcessor processor(s_Scope(h));
    return processor.run(cmd);
}

// Drops the const that the getters add, so that the x_Real methods can write to the stored object.
// Taking an edit handle keeps read-only handles from being passed in.
CBioseq_set& s_Object(const CBioseq_set_EditHandle& h)
{
    return const_cast<CBioseq_set&>(h.x_GetInfo().x_GetObject());
}

// a composite edit commits as one, or rolls back when dropped
class CEditTransaction
{
public:
    // The transaction opens on construction, so the object must be created before the first step
    // of the edit. An exception in a later step skips Commit.
    explicit CEditTransaction(CScope_Impl& scope) : m_Tr(&scope.CreateTransaction()) {}
    void Commit(void) { m_Tr->Commit(); }

private:
    CRef<IScopeTransaction_Impl> m_Tr;
};

template<class T>
void s_SetValue(const CBioseq_set_EditHandle& h, const T& v)
{
    s_Run(h, new CSetValue_EditCommand<CBioseq_set_EditHandle, T>(h, v));
}

// The command is told only the value type, not a field name, so the type alone selects the field.
// Two fields sharing one type would produce the same command; a new field needs a type of its own.
template<class T>
void s_ResetValue(const CBioseq_set_EditHandle& h)
{
    s_Run(h, new CResetValue_EditCommand<CBioseq_set_EditHandle, T>(h));
}

} // namespace

// No CanBeEdited test runs here, unlike in the conversion from a read handle. The caller answers
// for that by supplying a non-const info.
CBioseq_set_EditHandle::CBioseq_set_EditHandle(CBioseq_set_Info& info, const CTSE_Handle& tse)
    : CBioseq_set_Handle(info, tse)
{
}

CBioseq_set_Info& CBioseq_set_EditHandle::x_GetInfo(void) const
{
    return const_cast<CBioseq_set_Info&>(CBioseq_set_Handle::x_GetInfo());
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::GetParentEntry(void) const
{
    CSeq_entry_Handle parent = CBioseq_set_Handle::GetParentEntry();
    // A set without a parent gives an empty edit handle directly, with no conversion of an empty
    // read handle.
    return parent ? CSeq_entry_EditHandle(parent) : CSeq_entry_EditHandle();
}

void CBioseq_set_EditHandle::SetId(TId& id) const { s_SetValue(*this, id); }
void CBioseq_set_EditHandle::ResetId(void) const { s_ResetValue<TId>(*this); }
void CBioseq_set_EditHandle::SetColl(TColl& coll) const { s_SetValue(*this, coll); }
void CBioseq_set_EditHandle::ResetColl(void) const { s_ResetValue<TColl>(*this); }
void CBioseq_set_EditHandle::SetLevel(TLevel level) const { s_SetValue(*this, level); }
void CBioseq_set_EditHandle::ResetLevel(void) const { s_ResetValue<TLevel>(*this); }
void CBioseq_set_EditHandle::SetClass(TClass cls) const { s_SetValue(*this, cls); }
void CBioseq_set_EditHandle::ResetClass(void) const { s_ResetValue<TClass>(*this); }
void CBioseq_set_EditHandle::SetRelease(TRelease& release) const { s_SetValue(*this, release); }
void CBioseq_set_EditHandle::ResetRelease(void) const { s_ResetValue<TRelease>(*this); }
void CBioseq_set_EditHandle::SetDate(TDate& date) const { s_SetValue(*this, date); }
void CBioseq_set_EditHandle::ResetDate(void) const { s_ResetValue<TDate>(*this); }
void CBioseq_set_EditHandle::SetDescr(TDescr& v) const { s_SetValue(*this, v); }
void CBioseq_set_EditHandle::ResetDescr(void) const { s_ResetValue<TDescr>(*this); }

CBioseq_set_EditHandle::TDescr& CBioseq_set_EditHandle::SetDescr(void) const
{
    // The returned reference lets the caller change descriptors without any command, so a
    // transaction could not undo the change and an edit saver would not be told of it. The call is
    // therefore refused when either is present.
    if (s_Scope(*this).IsTransactionActive() || GetEditSaver(*this)) {
        VORN_THROW(CObjMgrException, eTransaction,
                   "TDescr& CBioseq_set_EditHandle::SetDescr(): method can not be called "
                   "if a transaction is required");
    }
    return x_GetInfo().x_SetDescr();
}

void CBioseq_set_EditHandle::AddSeq_descr(TDescr& v) const
{
    // Addresses are compared, not contents: a separate list with equal descriptors is accepted.
    if (IsSetDescr() && &GetDescr() == &v) {
        // the append would read the list it extends
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CBioseq_set_EditHandle::AddSeq_descr: the source is the set's own list");
    }
    s_Run(*this, new CAddDescr_EditCommand<CBioseq_set_EditHandle>(*this, v));
}

bool CBioseq_set_EditHandle::AddSeqdesc(CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CBioseq_set_EditHandle, true>(*this, d));
}

CRef<CSeqdesc> CBioseq_set_EditHandle::RemoveSeqdesc(const CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CBioseq_set_EditHandle, false>(*this, d));
}

// The x_Real methods change the data at once, without a command or transaction. Code that wants an
// undoable edit calls the public methods above instead. Plain fields are written straight to the
// data object.
void CBioseq_set_EditHandle::x_RealSetId(TId& id) const { s_Object(*this).SetId(id); }
void CBioseq_set_EditHandle::x_RealResetId(void) const { s_Object(*this).ResetId(); }
void CBioseq_set_EditHandle::x_RealSetColl(TColl& coll) const { s_Object(*this).SetColl(coll); }
void CBioseq_set_EditHandle::x_RealResetColl(void) const { s_Object(*this).ResetColl(); }
void CBioseq_set_EditHandle::x_RealSetLevel(TLevel level) const
{
    s_Object(*this).SetLevel(level);
}
void CBioseq_set_EditHandle::x_RealResetLevel(void) const { s_Object(*this).ResetLevel(); }
void CBioseq_set_EditHandle::x_RealSetClass(TClass cls) const { s_Object(*this).SetClass(cls); }
void CBioseq_set_EditHandle::x_RealResetClass(void) const { s_Object(*this).ResetClass(); }
void CBioseq_set_EditHandle::x_RealSetRelease(TRelease& release) const
{
    s_Object(*this).SetRelease(release);
}
void CBioseq_set_EditHandle::x_RealResetRelease(void) const { s_Object(*this).ResetRelease(); }
void CBioseq_set_EditHandle::x_RealSetDate(TDate& date) const { s_Object(*this).SetDate(date); }
void CBioseq_set_EditHandle::x_RealResetDate(void) const { s_Object(*this).ResetDate(); }
// Descriptor changes go through the info object rather than s_Object, because the info tracks
// whether descriptors are still pending, which IsSetDescr consults.
void CBioseq_set_EditHandle::x_RealSetDescr(TDescr& v) const { x_GetInfo().SetDescr(v); }
void CBioseq_set_EditHandle::x_RealResetDescr(void) const { x_GetInfo().ResetDescr(); }
bool CBioseq_set_EditHandle::x_RealAddSeqdesc(CSeqdesc& d) const
{
    return x_GetInfo().AddSeqdesc(d);
}
CRef<CSeqdesc> CBioseq_set_EditHandle::x_RealRemoveSeqdesc(const CSeqdesc& d) const
{
    return x_GetInfo().RemoveSeqdesc(d);
}
void CBioseq_set_EditHandle::x_RealAddSeq_descr(TDescr& v) const { x_GetInfo().AddSeq_descr(v); }

// child entries

CSeq_entry_EditHandle CBioseq_set_EditHandle::AttachEntry(CRef<CSeq_entry_Info> entry,
                                                          int index) const
{
    return s_Run(*this, new CAttachEntry_EditCommand<CRef<CSeq_entry_Info> >(
                     *this, entry, index, s_Scope(*this)));
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::AttachEntry(CSeq_entry& entry, int index) const
{
    // The raw entry gets a new info object, after which it follows the same command path as the
    // overload above.
    return AttachEntry(CRef<CSeq_entry_Info>(new CSeq_entry_Info(entry)), index);
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::AttachEntry(const CSeq_entry_EditHandle& entry,
                                                          int index) const
{
    // An entry that already has a handle uses a command type of its own and keeps its existing
    // info; TakeEntry comes here after detaching the entry.
    return s_Run(*this, new CAttachEntry_EditCommand<CSeq_entry_EditHandle>(
                     *this, entry, index, s_Scope(*this)));
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::AddNewEntry(int index) const
{
    // The CRef keeps the new entry alive while it is passed on by plain reference.
    CRef<CSeq_entry> entry(new CSeq_entry);
    return AttachEntry(*entry, index);
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::CopyEntry(const CSeq_entry_Handle& entry,
                                                        int index) const
{
    // A second info is built from the source's info, so the source entry stays where it is.
    return AttachEntry(CRef<CSeq_entry_Info>(new CSeq_entry_Info(entry.x_GetInfo(), 0)), index);
}

CSeq_entry_EditHandle CBioseq_set_EditHandle::TakeEntry(const CSeq_entry_EditHandle& entry,
                                                        int index) const
{
    CEditTransaction tr(s_Scope(*this));
    // The entry must leave its old place before it can be attached here. If the attach throws,
    // Commit is never reached and the removal is undone too.
    entry.Remove();
    CSeq_entry_EditHandle ret = AttachEntry(entry, index);
    tr.Commit();
    return ret;
}

CBioseq_EditHandle CBioseq_set_EditHandle::AttachBioseq(CBioseq& seq, int index) const
{
    CEditTransaction tr(s_Scope(*this));
    // An empty entry is inserted first and then filled with the sequence. The transaction spans
    // both steps, so a failure in SelectSeq does not leave the empty entry behind.
    CBioseq_EditHandle ret = AddNewEntry(index).SelectSeq(seq);
    tr.Commit();
    return ret;
}

CBioseq_EditHandle CBioseq_set_EditHandle::CopyBioseq(const CBioseq_Handle& seq, int index) const
{
    CEditTransaction tr(s_Scope(*this));
    CBioseq_EditHandle ret = AddNewEntry(index).CopySeq(seq);
    tr.Commit();
    return ret;
}

CBioseq_EditHandle CBioseq_set_EditHandle::TakeBioseq(const CBioseq_EditHandle& seq,
                                                      int index) const
{
    CEditTransaction tr(s_Scope(*this));
    // TakeSeq moves the sequence out of its present entry, so the transaction covers the source as
    // well as the new entry.
    CBioseq_EditHandle ret = AddNewEntry(index).TakeSeq(seq);
    tr.Commit();
    return ret;
}

CSeq_annot_EditHandle CBioseq_set_EditHandle::AttachAnnot(CSeq_annot& annot) const
{
    // Annotations are attached through the entry that holds this set, so the set must still have a
    // parent; after Remove it has none.
    return GetParentEntry().AttachAnnot(annot);
}

CSeq_annot_EditHandle CBioseq_set_EditHandle::CopyAnnot(const CSeq_annot_Handle& annot) const
{
    return GetParentEntry().CopyAnnot(annot);
}

CSeq_annot_EditHandle CBioseq_set_EditHandle::TakeAnnot(const CSeq_annot_EditHandle& annot) const
{
    return GetParentEntry().TakeAnnot(annot);
}

void CBioseq_set_EditHandle::Remove(ERemoveMode mode) const
{
    // Only the set is detached in this mode and its entry stays. A single command does the work,
    // so no transaction is opened here.
    if (mode == eKeepEmptyEntry) {
        x_Detach();
        return;
    }
    CEditTransaction tr(s_Scope(*this));
    // The parent has to be fetched before x_Detach, because the link to it is gone afterwards and
    // the emptied entry could no longer be found for removal.
    CSeq_entry_EditHandle entry = GetParentEntry();
    x_Detach();
    entry.Remove();
    tr.Commit();
}

void CBioseq_set_EditHandle::x_Detach(void) const
{
    s_Run(*this, new CRemove_EditCommand<CBioseq_set_EditHandle>(*this, s_Scope(*this)));
}

} // namespace objects
} // namespace vorn
