// Edits of the objects of a Seq-annot: features, alignments and graphs,
// each an undoable command of the scope's current transaction.

#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/seq_align_handle.hpp>
#include <objmgr/seq_graph_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/scope_transaction.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/edit_commands.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>

namespace vorn {
namespace objects {

namespace {

CScope_Impl& s_Scope(const CSeq_annot_Handle& annot)
{
    return annot.GetScope().GetImpl();
}

// Runs an edit as a command in the scope of the annotation and passes on what the command returns,
// for example the handle of an added object. The callers hand over a command fresh from new and do
// not delete it themselves.
template<class TCommand>
typename TCommand::TReturn s_Run(const CSeq_annot_Handle& annot, TCommand* cmd)
{
    CCommandProcessor processor(s_Scope(annot));
    return processor.run(cmd);
}

// Handles give out the information object as const. The callers here make an edit handle of the
// annotation first, and the cast relies on that; do not use it with a handle that only reads.
CSeq_annot_Info& s_Info(const CSeq_annot_Handle& annot)
{
    return const_cast<CSeq_annot_Info&>(annot.x_GetInfo());
}

// The record checks its index against the annotation's record count.
const CAnnotObject_Info& s_Record(const CSeq_annot_Handle& annot, int index)
{
    return annot.x_GetInfo().GetInfo(index);
}

// Changes the annotation directly, without making a command, so nothing is recorded here for a
// later undo. Remove() on the handles is the form that goes through a command.
template<class THandle>
void s_RealRemove(const THandle& h)
{
    CSeq_annot_EditHandle annot = h.GetAnnot().GetEditHandle();
    // The result is not used. The call is made for its index check, which has to come before the
    // annotation is changed.
    s_Record(annot, h.x_GetIndex());
    s_Info(annot).Remove(h.x_GetIndex());
}

template<class THandle, class TObject>
void s_RealReplace(const THandle& h, const TObject& obj)
{
    CSeq_annot_EditHandle annot = h.GetAnnot().GetEditHandle();
    s_Record(annot, h.x_GetIndex());
    s_Info(annot).Replace(h.x_GetIndex(), obj);
}

// Unlike Remove() and Replace(), this makes no command, so a rollback has nothing to undo for it.
template<class THandle>
void s_Update(const THandle& h)
{
    CSeq_annot_EditHandle annot = h.GetAnnot().GetEditHandle();
    s_Record(annot, h.x_GetIndex());
    s_Info(annot).Update(h.x_GetIndex());
}

} // namespace

// alignments and graphs

#define VORN_ANNOT_OBJECT_HANDLE(Kind, Get)                                        \
    void CSeq_##Kind##_Handle::Reset(void)                                         \
    {                                                                              \
        m_ObjectIndex = kNoIndex;                                                  \
        m_OwnerAnnot.Reset();                                                      \
    }                                                                              \
    bool CSeq_##Kind##_Handle::IsRemoved(void) const                               \
    {                                                                              \
        return s_Record(m_OwnerAnnot, m_ObjectIndex).IsRemoved();                  \
    }                                                                              \
    const CSeq_##Kind& CSeq_##Kind##_Handle::x_GetSeq_##Kind(void) const           \
    {                                                                              \
        const CAnnotObject_Info& info = s_Record(m_OwnerAnnot, m_ObjectIndex);     \
        if (info.IsRemoved()) {                                                    \
            VORN_THROW(CObjMgrException, eInvalidHandle,                           \
                       "CSeq_" #Kind "_Handle: removed");                          \
        }                                                                          \
        return info.Get();                                                         \
    }                                                                              \
    CConstRef<CSeq_##Kind> CSeq_##Kind##_Handle::GetSeq_##Kind(void) const         \
    {                                                                              \
        return CConstRef<CSeq_##Kind>(&x_GetSeq_##Kind());                         \
    }                                                                              \
    void CSeq_##Kind##_Handle::Remove(void) const                                  \
    {                                                                              \
        s_Run(m_OwnerAnnot,                                                        \
              new CSeq_annot_Remove_EditCommand<CSeq_##Kind##_Handle>(*this));     \
    }                                                                              \
    void CSeq_##Kind##_Handle::Replace(const CSeq_##Kind& new_obj) const           \
    {                                                                              \
        s_Run(m_OwnerAnnot, new CSeq_annot_Replace_EditCommand<CSeq_##Kind##_Handle>( \
                  *this, new_obj));                                                \
    }                                                                              \
    void CSeq_##Kind##_Handle::Update(void) const { s_Update(*this); }             \
    void CSeq_##Kind##_Handle::x_RealRemove(void) const { s_RealRemove(*this); }   \
    void CSeq_##Kind##_Handle::x_RealReplace(const CSeq_##Kind& new_obj) const     \
    {                                                                              \
        s_RealReplace(*this, new_obj);                                             \
    }

// The two handle types differ only in the object type and in the getter named by the second
// argument. In both, Remove() and Replace() go through a command, while Update() and the x_Real
// forms act at once. Reading a removed object throws, so IsRemoved() should be asked first where
// that can happen.
VORN_ANNOT_OBJECT_HANDLE(align, GetAlign)
VORN_ANNOT_OBJECT_HANDLE(graph, GetGraph)

#undef VORN_ANNOT_OBJECT_HANDLE

// the annotation edit handle

CSeq_entry_EditHandle CSeq_annot_EditHandle::GetParentEntry(void) const
{
    CSeq_entry_Handle parent = CSeq_annot_Handle::GetParentEntry();
    // An annotation without a parent gives an empty edit handle, which the caller can test.
    return parent ? CSeq_entry_EditHandle(parent) : CSeq_entry_EditHandle();
}

CSeq_feat_EditHandle CSeq_annot_EditHandle::AddFeat(const CSeq_feat& feat) const
{
    // The handle type given to the command is also the type returned: an edit handle for features,
    // plain handles for alignments and graphs.
    return s_Run(*this, new CSeq_annot_Add_EditCommand<CSeq_feat_EditHandle>(*this, feat));
}

CSeq_align_Handle CSeq_annot_EditHandle::AddAlign(const CSeq_align& align) const
{
    return s_Run(*this, new CSeq_annot_Add_EditCommand<CSeq_align_Handle>(*this, align));
}

CSeq_graph_Handle CSeq_annot_EditHandle::AddGraph(const CSeq_graph& graph) const
{
    return s_Run(*this, new CSeq_annot_Add_EditCommand<CSeq_graph_Handle>(*this, graph));
}

// The x_RealAdd() forms store the object directly and make no command. What Add() returns is the
// place of the new record, and it becomes the slot or index of the handle, so the handle is good
// for this annotation only.
CSeq_feat_EditHandle CSeq_annot_EditHandle::x_RealAdd(const CSeq_feat& feat) const
{
    return CSeq_feat_EditHandle(*this, x_GetInfo().Add(feat));
}

CSeq_align_Handle CSeq_annot_EditHandle::x_RealAdd(const CSeq_align& align) const
{
    return CSeq_align_Handle(*this, x_GetInfo().Add(align));
}

CSeq_graph_Handle CSeq_annot_EditHandle::x_RealAdd(const CSeq_graph& graph) const
{
    return CSeq_graph_Handle(*this, x_GetInfo().Add(graph));
}

namespace {

// the source is removed and the same object added here, as one unit
template<class THandle, class TGet, class TAdd>
THandle s_Take(const THandle& src, TGet get, TAdd add)
{
    // If the removal or the addition throws, Commit() is not reached and the destructor of tr
    // rolls back, so the object is not lost from the source.
    CScopeTransaction tr = src.GetAnnot().GetScope().GetTransaction();
    // Fetched before Remove(), because a removed alignment or graph can no longer be read through
    // its handle. The reference in obj also keeps the object in existence until it has been added.
    auto obj = get(src);
    src.Remove();
    THandle ret = add(*obj);
    tr.Commit();
    return ret;
}

} // namespace

CSeq_feat_EditHandle CSeq_annot_EditHandle::TakeFeat(const CSeq_feat_EditHandle& feat) const
{
    return s_Take(feat, [](const CSeq_feat_EditHandle& h) { return h.GetSeq_feat(); },
                  [this](const CSeq_feat& f) { return AddFeat(f); });
}

CSeq_align_Handle CSeq_annot_EditHandle::TakeAlign(const CSeq_align_Handle& align) const
{
    return s_Take(align, [](const CSeq_align_Handle& h) { return h.GetSeq_align(); },
                  [this](const CSeq_align& a) { return AddAlign(a); });
}

CSeq_graph_Handle CSeq_annot_EditHandle::TakeGraph(const CSeq_graph_Handle& graph) const
{
    return s_Take(graph, [](const CSeq_graph_Handle& h) { return h.GetSeq_graph(); },
                  [this](const CSeq_graph& g) { return AddGraph(g); });
}

void CSeq_annot_EditHandle::TakeAllAnnots(const CSeq_annot_EditHandle& annot) const
{
    // Checked before a transaction is opened, so a refused call has changed nothing.
    if (Which() != annot.Which()) {
        VORN_THROW(CAnnotException, eIncomatibleType, "different Seq-annot types");
    }
    if (annot == *this) {
        // each feature taken would join the walk again, without end
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_annot_EditHandle::TakeAllAnnots: the source is the target");
    }
    // Spans the whole walk. Each TakeFeat() commits a transaction of its own, and its commands
    // then belong to this one; an exception halfway therefore takes back the features already
    // moved as well.
    CScopeTransaction tr = annot.GetScope().GetTransaction();
    switch (annot.Which()) {
    case CSeq_annot::C_Data::e_Ftable:
        // Works while the source is being emptied: the step of the iterator needs only the slot
        // number of the current feature, not the feature itself, and passes over records marked as
        // removed.
        for (CSeq_annot_ftable_I it(annot); it; ++it) {
            if (!it->IsRemoved()) {
                TakeFeat(*it);
            }
        }
        break;
    case CSeq_annot::C_Data::e_Align:
        VORN_THROW(CObjMgrException, eNotImplemented, "taking aligns is not implemented yet");
    case CSeq_annot::C_Data::e_Graph:
        VORN_THROW(CObjMgrException, eNotImplemented, "taking graphs is not implemented yet");
    case CSeq_annot::C_Data::e_Locs:
        VORN_THROW(CObjMgrException, eNotImplemented, "taking locs is not implemented yet");
    // Other kinds of annotation end here without an exception and with nothing moved.
    default:
        break;
    }
    tr.Commit();
}

void CSeq_annot_EditHandle::ReorderFtable(const std::vector<CSeq_feat_Handle>& feats) const
{
    // Acts on the annotation directly; no command is made, so the old order is not recorded for an
    // undo.
    x_GetInfo().ReorderFtable(feats);
}

void CSeq_annot_EditHandle::ReorderFtable(CFeat_CI& feat_ci) const
{
    std::vector<CSeq_feat_Handle> feats;
    feats.reserve(feat_ci.GetSize());
    // Rewound so that the position the caller left the iterator at does not matter. On return it
    // stands at its end.
    feat_ci.Rewind();
    for (; feat_ci; ++feat_ci) {
        CSeq_feat_Handle feat = *feat_ci;
        // The iterator may also cover other annotations; their features are left out, and the rest
        // keep the iterator's order, which becomes the order of the table.
        if (feat.GetAnnot() == *this) {
            feats.push_back(feat);
        }
    }
    ReorderFtable(feats);
}

// A plain feature handle has no edit code of its own. Turning it into an edit handle first also
// brings in the check made by that constructor, so an annotation that cannot be edited is refused
// before a command is made.
void CSeq_feat_Handle::Remove(void) const
{
    CSeq_feat_EditHandle(*this).Remove();
}

void CSeq_feat_Handle::Replace(const CSeq_feat& new_feat) const
{
    CSeq_feat_EditHandle(*this).Replace(new_feat);
}

// the feature edit handle

CSeq_feat_EditHandle::CSeq_feat_EditHandle(const CSeq_feat_Handle& h)
    : CSeq_feat_Handle(h)
{
    // Not used further. It is built so that a failure to get an edit handle of the annotation
    // shows here and not at the first edit.
    CSeq_annot_EditHandle check(h.GetAnnot());
}

// Needs no such check, as the annotation already comes as an edit handle.
CSeq_feat_EditHandle::CSeq_feat_EditHandle(const CSeq_annot_EditHandle& annot, int slot)
    : CSeq_feat_Handle(annot, slot)
{
}

CSeq_feat_EditHandle::~CSeq_feat_EditHandle(void)
{
}

CSeq_annot_EditHandle CSeq_feat_EditHandle::GetAnnot(void) const
{
    return CSeq_annot_EditHandle(CSeq_feat_Handle::GetAnnot());
}

// Makes a command and leaves the test of the slot to x_RealRemove(), which does the change itself.
// Replace() and x_RealReplace() share the work in the same way.
void CSeq_feat_EditHandle::Remove(void) const
{
    s_Run(CSeq_feat_Handle::GetAnnot(),
          new CSeq_annot_Remove_EditCommand<CSeq_feat_EditHandle>(*this));
}

void CSeq_feat_EditHandle::Replace(const CSeq_feat& new_feat) const
{
    s_Run(CSeq_feat_Handle::GetAnnot(),
          new CSeq_annot_Replace_EditCommand<CSeq_feat_EditHandle>(*this, new_feat));
}

// a variation or table row slot is not a record index of the annotation
void CSeq_feat_EditHandle::Update(void) const
{
    if (!IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eNotImplemented,
                   "CSeq_feat_Handle::Update: handle is SNP table or Seq-table");
    }
    CSeq_annot_EditHandle annot = GetAnnot();
    s_Info(annot).Update(x_GetFeatSlot());
}

void CSeq_feat_EditHandle::x_RealRemove(void) const
{
    if (!IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eNotImplemented,
                   "CSeq_feat_Handle::Remove: handle is SNP table or Seq-table");
    }
    CSeq_annot_EditHandle annot = GetAnnot();
    s_Info(annot).Remove(x_GetFeatSlot());
}

void CSeq_feat_EditHandle::x_RealReplace(const CSeq_feat& new_feat) const
{
    // a removed row is no stored feature either: only plain slots pass
    bool removed_plain = (x_GetFeatSlot() & 0x80000000) == 0 && IsRemoved();
    // A removed ordinary record is let through, so that an object can be put back into its slot.
    // The top bit of the slot marks a variation row: slot 5 may be refilled after its removal,
    // while 0x80000005 gets no such exception and must pass IsPlainFeat().
    if (!removed_plain && !IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eNotImplemented,
                   "CSeq_feat_Handle::Replace: handle is SNP table or Seq-table");
    }
    CSeq_annot_EditHandle annot = GetAnnot();
    s_Info(annot).Replace(x_GetFeatSlot(), new_feat);
}

namespace {

// The returned temporary lives until the end of the calling statement, so *s_Id(id) can be passed
// on by reference there, but must not be kept.
CRef<CObject_id> s_Id(int id)
{
    CRef<CObject_id> ret(new CObject_id);
    ret->SetId(id);
    return ret;
}

CRef<CObject_id> s_Id(const std::string& id)
{
    CRef<CObject_id> ret(new CObject_id);
    ret->SetStr(id);
    return ret;
}

} // namespace

#define VORN_FEAT_ID_OP(Op, Call, Kind)                                            \
    void CSeq_feat_EditHandle::Op(const CObject_id& id) const                      \
    {                                                                              \
        if (!IsPlainFeat()) {                                                      \
            VORN_THROW(CObjMgrException, eInvalidHandle,                           \
                       "CSeq_feat_EditHandle::" #Op ": not plain Seq-feat");       \
        }                                                                          \
        CSeq_annot_EditHandle annot = GetAnnot();                                  \
        s_Info(annot).Call(x_GetFeatSlot(), id, Kind);                             \
    }                                                                              \
    void CSeq_feat_EditHandle::Op(int id) const { Op(*s_Id(id)); }                 \
    void CSeq_feat_EditHandle::Op(const std::string& id) const { Op(*s_Id(id)); }

// Each line makes three overloads; those taking a number or a string wrap it and call the one
// taking an object id. Ids and xrefs share the same call on the annotation, and the last argument
// tells them apart. The changes are made directly and not through commands, so a rollback does not
// undo them.
VORN_FEAT_ID_OP(AddFeatId, AddFeatId, eFeatIdType_Id)
VORN_FEAT_ID_OP(AddFeatXref, AddFeatId, eFeatIdType_Xref)
VORN_FEAT_ID_OP(RemoveFeatId, RemoveFeatId, eFeatIdType_Id)
VORN_FEAT_ID_OP(RemoveFeatXref, RemoveFeatId, eFeatIdType_Xref)

#undef VORN_FEAT_ID_OP

void CSeq_feat_EditHandle::ClearFeatIds(void) const
{
    // Only an ordinary stored feature has a record that can be changed; the slot of any other is
    // refused before the annotation is asked for.
    if (!IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_EditHandle::ClearFeatIds: not plain Seq-feat");
    }
    CSeq_annot_EditHandle annot = GetAnnot();
    s_Info(annot).ClearFeatIds(x_GetFeatSlot(), eFeatIdType_Id);
}

void CSeq_feat_EditHandle::ClearFeatXrefs(void) const
{
    if (!IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_EditHandle::ClearFeatXrefs: not plain Seq-feat");
    }
    CSeq_annot_EditHandle annot = GetAnnot();
    s_Info(annot).ClearFeatIds(x_GetFeatSlot(), eFeatIdType_Xref);
}

// Whatever number of ids the feature had, it ends with this one. Both steps test the handle
// themselves, so a feature that is not plain is refused before an id is cleared. Use AddFeatId()
// to keep the present ids.
void CSeq_feat_EditHandle::SetFeatId(const CObject_id& id) const
{
    ClearFeatIds();
    AddFeatId(id);
}

void CSeq_feat_EditHandle::SetFeatId(int id) const { SetFeatId(*s_Id(id)); }
void CSeq_feat_EditHandle::SetFeatId(const std::string& id) const { SetFeatId(*s_Id(id)); }

// The stored Seq-feat of the editable entry's own copy; a built row would
// take the change nowhere.
CSeq_feat& CSeq_feat_EditHandle::x_GetPlainForChange(const char* operation) const
{
    if (!IsPlainFeat()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   std::string("CSeq_feat_EditHandle::") + operation + ": not plain Seq-feat");
    }
    // Not used further, but needed before the read: it makes sure there is edit access, without
    // which the const_cast below would write to an object that is not ours to change. What callers
    // write through the returned reference is no command, so a rollback does not take it back.
    CSeq_annot_EditHandle annot = GetAnnot();
    return const_cast<CSeq_feat&>(x_GetPlainSeq_feat());
}

namespace {

// Looks for the first xref whose data is of the kind tested by the given member function, such as
// IsGene. The result points into the feature's own list and holds only until that list changes; it
// is 0 when there is no match.
CRef<CSeqFeatXref>* s_FindXref(CSeq_feat& feat, bool (CSeqFeatData::*is)(void) const)
{
    // Asked first, so that a mere search does not set the field on a feature that has none.
    if (feat.IsSetXref()) {
        for (auto& xref : feat.SetXref()) {
            // An xref may come without data, for instance with an id only; it must be passed over
            // before GetData() is called.
            if (xref->IsSetData() && (xref->GetData().*is)()) {
                return &xref;
            }
        }
    }
    return 0;
}

// Reuses the first xref of the kind and appends a new one only if there is none, so repeated calls
// do not pile up entries.
CSeqFeatXref& s_XrefOf(CSeq_feat& feat, bool (CSeqFeatData::*is)(void) const)
{
    if (CRef<CSeqFeatXref>* found = s_FindXref(feat, is)) {
        return **found;
    }
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    // The list now shares the new xref, so the reference returned stays good after the local one
    // is gone. It has no data yet; the caller must set it.
    feat.SetXref().push_back(xref);
    return *xref;
}

} // namespace

void CSeq_feat_EditHandle::SetGeneXref(CGene_ref& value) const
{
    s_XrefOf(x_GetPlainForChange("SetGeneXref"), &CSeqFeatData::IsGene).SetData().SetGene(value);
}

// For filling in or changing the gene in place, whereas the form with an argument sets the one
// given.
CGene_ref& CSeq_feat_EditHandle::SetGeneXref(void) const
{
    return s_XrefOf(x_GetPlainForChange("SetGeneXref"), &CSeqFeatData::IsGene)
        .SetData().SetGene();
}

void CSeq_feat_EditHandle::SetProtXref(CProt_ref& value) const
{
    s_XrefOf(x_GetPlainForChange("SetProtXref"), &CSeqFeatData::IsProt).SetData().SetProt(value);
}

CProt_ref& CSeq_feat_EditHandle::SetProtXref(void) const
{
    return s_XrefOf(x_GetPlainForChange("SetProtXref"), &CSeqFeatData::IsProt)
        .SetData().SetProt();
}

void CSeq_feat_EditHandle::AddQualifier(const std::string& qual_name,
                                        const std::string& qual_val) const
{
    CSeq_feat& feat = x_GetPlainForChange("AddQualifier");
    // Appended without a look at the present qualifiers, so the same name may occur several times,
    // with equal or different values.
    CRef<CVb_qual> qual(new CVb_qual);
    qual->SetQual(qual_name);
    qual->SetVal(qual_val);
    feat.SetQual().push_back(qual);
}

void CSeq_feat_EditHandle::RemoveQualifier(const std::string& qual_name) const
{
    CSeq_feat& feat = x_GetPlainForChange("RemoveQualifier");
    if (!feat.IsSetQual()) {
        return;
    }
    auto& quals = feat.SetQual();
    for (auto it = quals.begin(); it != quals.end(); ) {
        // Takes out all qualifiers of that name. erase() returns the element after the erased one,
        // which must be tested as well: removing b from a, b, b, c leaves a, c. Adding 1 after an
        // erase would skip the second b.
        it = (*it)->GetQual() == qual_name ? quals.erase(it) : it + 1;
    }
    // The field is unset rather than left as an empty list, so IsSetQual() tells whether there are
    // qualifiers.
    if (quals.empty()) {
        feat.ResetQual();
    }
}

void CSeq_feat_EditHandle::AddDbxref(const std::string& db_name,
                                     const std::string& db_key) const
{
    CSeq_feat& feat = x_GetPlainForChange("AddDbxref");
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db_name);
    // This key is stored as a string, and the one of the other overload as a number, so "5" and 5
    // give different kinds of tag. Neither overload looks for a tag already present.
    tag->SetTag().SetStr(db_key);
    feat.SetDbxref().push_back(tag);
}

void CSeq_feat_EditHandle::AddDbxref(const std::string& db_name, int db_key) const
{
    CSeq_feat& feat = x_GetPlainForChange("AddDbxref");
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db_name);
    tag->SetTag().SetId(db_key);
    feat.SetDbxref().push_back(tag);
}

namespace {

// exception texts are one comma-separated list
std::vector<std::string> s_ExceptItems(const std::string& text)
{
    std::vector<std::string> items;
    size_t pos = 0;
    // The end position itself is let in: it is reached after a trailing comma or with an empty
    // text, where substr() gives an empty string that is then dropped.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos
                                       : comma - pos);
        size_t b = item.find_first_not_of(' ');
        size_t e = item.find_last_not_of(' ');
        // No character other than a space was found, so the item is left out. The text "a, b,,c "
        // gives a, b and c.
        if (b != std::string::npos) {
            items.push_back(item.substr(b, e - b + 1));
        }
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
    }
    return items;
}

std::string s_Join(const std::vector<std::string>& items)
{
    std::string ret;
    for (const auto& item : items) {
        // A separator goes in front of each item once there is text before it, so a, b and c give
        // "a, b, c" with none at the ends.
        ret += (ret.empty() ? "" : ", ") + item;
    }
    return ret;
}

} // namespace

void CSeq_feat_EditHandle::AddExceptText(const std::string& exception_text) const
{
    CSeq_feat& feat = x_GetPlainForChange("AddExceptText");
    std::vector<std::string> items =
        s_ExceptItems(feat.IsSetExcept_text() ? feat.GetExcept_text() : std::string());
    for (const auto& item : items) {
        // Whole items are compared, not parts of the text: with "trans-splicing" present,
        // "splicing" is still added. If the item is there already, the stored text stays exactly
        // as it was, spacing included.
        if (item == exception_text) {
            return;
        }
    }
    items.push_back(exception_text);
    feat.SetExcept_text(s_Join(items));
}

// Removes each item equal to the given text. The rest is joined anew even when nothing matched, so
// "a,b" is stored again as "a, b".
void CSeq_feat_EditHandle::RemoveExceptText(const std::string& exception_text) const
{
    CSeq_feat& feat = x_GetPlainForChange("RemoveExceptText");
    if (!feat.IsSetExcept_text()) {
        return;
    }
    std::vector<std::string> items = s_ExceptItems(feat.GetExcept_text());
    std::vector<std::string> kept;
    for (const auto& item : items) {
        if (item != exception_text) {
            kept.push_back(item);
        }
    }
    // With no item left the field is unset, so that no empty text stays behind.
    if (kept.empty()) {
        feat.ResetExcept_text();
    }
    else {
        feat.SetExcept_text(s_Join(kept));
    }
}

// the feature-table iterators

namespace {

// The top bit of a slot marks a row of the variation table, and the other bits are the row index:
// row 3 has slot 0x80000003. Slots without the bit are record indexes of the annotation.
const int kSnpSlot = int(0x80000000u);

// Moves slot to the next live feature at or after it; in the variation
// phase goes on with the ordinary features unless asked not to.  Returns
// false at the end.
bool s_Settle(const CSeq_annot_Handle& annot, int flags, int& slot)
{
    const CSeq_annot_Info& info = annot.x_GetInfo();
    for (;;) {
        bool snp = (slot & kSnpSlot) != 0;
        if (snp) {
            // Without a variation table the count is 0, so the loop below is passed over.
            int count = info.x_HasSNP_annot_Info() ? int(info.x_GetSNP_annot_Info().size()) : 0;
            int index = slot & ~kSnpSlot;
            while (index < count) {
                // A removed row is passed over. With three rows of which row 1 is removed, slot
                // 0x80000001 moves on to 0x80000002; the step after that gives index 3, which
                // equals the count and ends this phase.
                CSeq_feat_Handle h(annot, index | kSnpSlot);
                if (!h.IsRemoved()) {
                    slot = index | kSnpSlot;
                    return true;
                }
                ++index;
            }
            if (flags & CSeq_annot_ftable_CI::fSnpRowsOnly) {
                return false;
            }
            // Clears the mark, so the next round starts at the first ordinary record.
            slot = 0;
            continue;
        }
        int count = int(info.x_GetAnnotCount());
        while (slot < count) {
            if (!info.GetInfo(slot).IsRemoved()) {
                return true;
            }
            ++slot;
        }
        return false;
    }
}

// The variation rows come first in the walk, if they are asked for and the annotation has them;
// otherwise it starts at record 0. The slot may be removed or past the end, so it must go through
// s_Settle() before use.
int s_FirstSlot(const CSeq_annot_Handle& annot, int flags)
{
    bool snp = (flags & CSeq_annot_ftable_CI::fIncludeSnpRows) &&
        annot.x_GetInfo().x_HasSNP_annot_Info();
    return snp ? kSnpSlot : 0;
}

} // namespace

CSeq_annot_ftable_CI::CSeq_annot_ftable_CI(const CSeq_annot_Handle& annot, TFlags flags)
    : m_IterFlags(flags)
{
    if (!annot.IsFtable()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "CSeq_annot_ftable_CI: annot is not ftable");
    }
    // Only a candidate until x_Settle() has looked at it. With an empty table or with removed
    // features alone, the iterator is at its end right after construction.
    m_CurrentFeat = CSeq_feat_Handle(annot, s_FirstSlot(annot, flags));
    x_Settle();
}

void CSeq_annot_ftable_CI::x_Step(void)
{
    // Adding 1 works in both phases, since the mark in the top bit stays as it is while the row
    // index below it grows. The iterator must have a current feature here, because both the
    // annotation and the slot are taken from it.
    m_CurrentFeat = CSeq_feat_Handle(m_CurrentFeat.GetAnnot(), m_CurrentFeat.x_GetFeatSlot() + 1);
    x_Settle();
}

void CSeq_annot_ftable_CI::x_Reset(void)
{
    // An empty feature handle is what marks the end of the walk.
    m_CurrentFeat.Reset();
}

void CSeq_annot_ftable_CI::x_Settle(void)
{
    int slot = m_CurrentFeat.x_GetFeatSlot();
    // The slot is a local copy that s_Settle() moves; the handle is rebuilt from it only when a
    // live feature was found.
    if (s_Settle(m_CurrentFeat.GetAnnot(), m_IterFlags, slot)) {
        m_CurrentFeat = CSeq_feat_Handle(m_CurrentFeat.GetAnnot(), slot);
    }
    else {
        x_Reset();
    }
}

CSeq_annot_ftable_I::CSeq_annot_ftable_I(const CSeq_annot_EditHandle& annot, TFlags flags)
    : m_AnnotEdit(annot), m_IterFlags(flags)
{
    if (!annot.IsFtable()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "CSeq_annot_ftable_I: annot is not ftable");
    }
    // The edit iterator uses the same slot helpers as the reading one, but keeps the annotation in
    // a member of its own, so it does not have to get it from the current feature.
    m_CurrentFeat = CSeq_feat_EditHandle(annot, s_FirstSlot(annot, flags));
    x_Settle();
}

CSeq_annot_ftable_I::~CSeq_annot_ftable_I(void)
{
}

void CSeq_annot_ftable_I::x_Step(void)
{
    // Takes only the slot from the current feature, so the loop body may have removed that feature
    // before the step.
    m_CurrentFeat = CSeq_feat_EditHandle(CSeq_annot_EditHandle(m_AnnotEdit),
                                         m_CurrentFeat.x_GetFeatSlot() + 1);
    x_Settle();
}

void CSeq_annot_ftable_I::x_Reset(void)
{
    m_CurrentFeat.Reset();
}

void CSeq_annot_ftable_I::x_Settle(void)
{
    int slot = m_CurrentFeat.x_GetFeatSlot();
    if (s_Settle(m_AnnotEdit, m_IterFlags, slot)) {
        m_CurrentFeat = CSeq_feat_EditHandle(CSeq_annot_EditHandle(m_AnnotEdit), slot);
    }
    else {
        x_Reset();
    }
}

} // namespace objects
} // namespace vorn
