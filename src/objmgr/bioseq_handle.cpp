/*
 * Implements the read handle and the edit handle of a Bioseq. The read side forwards plain queries
 * to the CBioseq_Info behind the handle and adds what needs a scope, such as synonyms, access ids,
 * segment search and location mapping. On the edit side, methods that take a new value wrap it in
 * a command and run it through a CCommandProcessor bound to the scope. The x_Real methods apply a
 * change directly, to the info or, for ids, to the scope's record of the Bioseq. Moves and
 * annotation edits are passed on to the target or parent entry.
 */
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/edit_commands.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/seq_entry_info.hpp>

namespace vorn {
namespace objects {

// Prefers the stored length. Without one, the sequence map is built and asked for its length with
// this handle's scope, whereas CBioseq_Info::GetInst_Length asks a map without any scope.
TSeqPos CBioseq_Handle::GetBioseqLength(void) const
{
    const CBioseq_Info& info = x_GetInfo();
    if (info.IsSetInst_Length()) {
        return info.GetInst_Length();
    }
    return info.GetSeqMap().GetLength(&GetScope());
}

bool CBioseq_Handle::IsSetId(void) const
{
    return x_GetInfo().IsSetId();
}

// Tests the handle before touching the info, so an empty handle gives false. IsSetId has no such
// test and needs a valid handle.
bool CBioseq_Handle::CanGetId(void) const
{
    return bool(*this) && x_GetInfo().CanGetId();
}

const std::vector<CSeq_id_Handle>& CBioseq_Handle::GetId(void) const
{
    return x_GetInfo().GetId();
}

// Gives null for an empty handle; IsSynonym and ContainsSegment test for that before they use the
// set.
CConstRef<CSynonymsSet> CBioseq_Handle::GetSynonyms(void) const
{
    if (!*this) {
        return CConstRef<CSynonymsSet>();
    }
    return GetScope().GetSynonyms(*this);
}

bool CBioseq_Handle::IsSynonym(const CSeq_id_Handle& id) const
{
    CConstRef<CSynonymsSet> syns = GetSynonyms();
    return syns && syns->ContainsSynonym(id);
}

bool CBioseq_Handle::IsSynonym(const CSeq_id& id) const
{
    return IsSynonym(CSeq_id_Handle::GetHandle(id));
}

// Returns the id the handle was requested with, unchecked, if there is one. Otherwise it searches
// the Bioseq's own ids in order of preference and throws when none of them leads back here.
CSeq_id_Handle CBioseq_Handle::GetAccessSeq_id_Handle(void) const
{
    if (m_RequestedId) {
        return m_RequestedId;
    }
    const CTSE_Handle& tse = GetTSE_Handle();
    // gi ids first, then accessions, then anything else
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& id : GetId()) {
            bool gi = id.IsGi();
            bool text = !gi && id.GetSeqId()->GetTextseq_Id() != 0;
            // Each id belongs to exactly one pass, so none is tried twice. For ids listed as
            // local, accession, gi, pass 0 tries the third, pass 1 the second and pass 2 the
            // first.
            if ((pass == 0 && !gi) || (pass == 1 && !text) || (pass == 2 && (gi || text))) {
                continue;
            }
            // Carrying an id is not enough: it must resolve within this TSE to this same Bioseq,
            // or a caller using it could end up at another one.
            if (GetScope().GetBioseqHandleFromTSE(id, tse) == *this) {
                return id;
            }
        }
    }
    VORN_THROW(CObjMgrException, eOtherError,
               "CBioseq_Handle::GetAccessSeq_id_Handle "
               "can not find seq-id to access this bioseq");
}

// Throws when no id gives access to the Bioseq, as the search behind it does.
CConstRef<CSeq_id> CBioseq_Handle::GetSeqId(void) const
{
    return GetAccessSeq_id_Handle().GetSeqId();
}

// Unlike GetSeqId, this neither searches nor throws; it is null when the handle holds no requested
// id.
CConstRef<CSeq_id> CBioseq_Handle::GetInitialSeqIdOrNull(void) const
{
    return m_RequestedId ? m_RequestedId.GetSeqId() : CConstRef<CSeq_id>();
}

bool CBioseq_Handle::IsSetDescr(void) const
{
    return x_GetInfo().IsSetDescr();
}

const CSeq_descr& CBioseq_Handle::GetDescr(void) const
{
    return x_GetInfo().GetDescr();
}

bool CBioseq_Handle::IsSetInst(void) const
{
    return x_GetInfo().IsSetInst();
}

bool CBioseq_Handle::CanGetInst(void) const
{
    return bool(*this) && x_GetInfo().IsSetInst();
}

const CSeq_inst& CBioseq_Handle::GetInst(void) const
{
    return x_GetInfo().GetInst();
}

// The length answers from a built map: edits go there first.
bool CBioseq_Handle::IsSetInst_Length(void) const
{
    return x_GetInfo().IsSetInst_Length();
}

// Goes through GetInst(), which brings the Seq-inst up to date, so this can load pending sequence
// data. IsSetInst_Length looks at the stored field alone.
bool CBioseq_Handle::CanGetInst_Length(void) const
{
    return CanGetInst() && GetInst().CanGetLength();
}

TSeqPos CBioseq_Handle::GetInst_Length(void) const
{
    return x_GetInfo().GetInst_Length();
}

// Defines the IsSet, CanGet and Get methods for one Seq-inst field F with return type T. Each
// reads through GetInst(), so even a query may load pending chunks and write map edits back first.
// CanGet accepts an empty handle; the other two need a valid one.
#define VORN_BIOSEQ_INST_FIELD(F, T)                          \
bool CBioseq_Handle::IsSetInst_##F(void) const                \
{                                                             \
    const CBioseq_Info& info = x_GetInfo();                   \
    return info.IsSetInst() && info.GetInst().IsSet##F();     \
}                                                             \
bool CBioseq_Handle::CanGetInst_##F(void) const               \
{                                                             \
    return CanGetInst() && GetInst().CanGet##F();             \
}                                                             \
T CBioseq_Handle::GetInst_##F(void) const                     \
{                                                             \
    return GetInst().Get##F();                                \
}
// Length must stay out of this list: its three methods are written by hand above, and a second
// definition would not compile.
VORN_BIOSEQ_INST_FIELDS(VORN_BIOSEQ_INST_FIELD)
#undef VORN_BIOSEQ_INST_FIELD

CSeq_inst::EMol CBioseq_Handle::GetBioseqMolType(void) const
{
    return GetInst_Mol();
}

// A mol that is neither one of these three nor eMol_aa makes both IsNa and IsAa false, so one is
// not the negation of the other.
bool CBioseq_Handle::IsNa(void) const
{
    CSeq_inst::TMol mol = GetInst_Mol();
    return mol == CSeq_inst::eMol_dna || mol == CSeq_inst::eMol_rna ||
        mol == CSeq_inst::eMol_na;
}

bool CBioseq_Handle::IsAa(void) const
{
    return GetInst_Mol() == CSeq_inst::eMol_aa;
}

// The map is built on first use and held by the info. Edits such as SetInst_Ext or SetInst_Length
// make the info let go of it, so the reference should not be kept across them.
const CSeqMap& CBioseq_Handle::GetSeqMap(void) const
{
    return x_GetInfo().GetSeqMap();
}

CSeqVector CBioseq_Handle::GetSeqVector(EVectorCoding coding, ENa_strand strand) const
{
    return CSeqVector(*this, coding, strand);
}

CSeqVector CBioseq_Handle::GetSeqVector(ENa_strand strand) const
{
    return CSeqVector(*this, eVectorCoding_Vorn, strand);
}

// Any value other than eVectorStrand_Minus is taken as plus. The overloads without a coding
// argument use eVectorCoding_Vorn.
CSeqVector CBioseq_Handle::GetSeqVector(EVectorCoding coding, EVectorStrand strand) const
{
    return CSeqVector(*this, coding,
                      strand == eVectorStrand_Minus ? eNa_strand_minus : eNa_strand_plus);
}

CSeqVector CBioseq_Handle::GetSeqVector(EVectorStrand strand) const
{
    return GetSeqVector(eVectorCoding_Vorn, strand);
}

int CBioseq_Handle::GetFeatureFetchPolicy(void) const
{
    return x_GetInfo().GetFeatureFetchPolicy();
}

int CBioseq_Handle::GetSequenceClass(void) const
{
    return x_GetInfo().GetSequenceClass();
}

bool CBioseq_Handle::HasAnnots(void) const
{
    return !x_GetInfo().GetAnnot().empty();
}

// The link is made between the two TSEs, not between the single Bioseqs.
bool CBioseq_Handle::AddUsedBioseq(const CBioseq_Handle& used) const
{
    return GetTSE_Handle().AddUsedTSE(used.GetTSE_Handle());
}

CSeq_entry_Handle CBioseq_Handle::GetTopLevelEntry(void) const
{
    return GetTSE_Handle().GetTopLevelEntry();
}

// Gives an empty entry handle both for an empty Bioseq handle and for a Bioseq that has no parent,
// so callers need one test for the two cases.
CSeq_entry_Handle CBioseq_Handle::GetParentEntry(void) const
{
    if (!*this) {
        return CSeq_entry_Handle();
    }
    const CBioseq_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentSeq_entry_Info(), GetTSE_Handle());
}

CSeq_entry_Handle CBioseq_Handle::GetSeq_entry_Handle(void) const
{
    return GetParentEntry();
}

namespace {
// Walks the references of a map to the given depth; `match` decides.
template<class TMatch>
bool s_ContainsSegment(const CBioseq_Handle& bh, size_t depth,
                       CBioseq_Handle::EFindSegment limit, TMatch match)
{
    // The two flags make the walk stop at references, those it descends into as well as those it
    // leaves at the depth limit. Both are needed for a part to be found at an intermediate level
    // and not just at the last one.
    SSeqMapSelector sel(SSeqMapSelector::fStopAtUnfollowedRef |
                        SSeqMapSelector::fStopAtFollowedRef, depth);
    // Keeps the resolution inside the TSE of the searched Bioseq.
    if (limit == CBioseq_Handle::eFindSegment_SameTSE) {
        sel.SetLimitTSE(bh.GetTopLevelEntry());
    }
    for (CSeqMap_CI it = bh.GetSeqMap().BeginResolved(&bh.GetScope(), sel); it; ++it) {
        if (match(it.GetQuorbelid())) {
            return true;
        }
    }
    return false;
}
}

// Compares each reference with the whole synonym set of the part, because the map may name the
// part by a different id than the caller's handle does. Without synonyms the answer is false.
bool CBioseq_Handle::ContainsSegment(const CBioseq_Handle& part, size_t resolve_depth,
                                     EFindSegment limit_flag) const
{
    CConstRef<CSynonymsSet> syns = part.GetSynonyms();
    if (!syns) {
        return false;
    }
    return s_ContainsSegment(*this, resolve_depth, limit_flag,
                             [&](const CSeq_id_Handle& id) {
                                 return syns->ContainsSynonym(id);
                             });
}

// Resolves the id in the scope first, so that the search can use the synonyms of the Bioseq found.
// If nothing is found, just a reference with exactly this id matches, and one that uses another id
// of the same sequence does not.
bool CBioseq_Handle::ContainsSegment(CSeq_id_Handle id, size_t resolve_depth,
                                     EFindSegment limit_flag) const
{
    CBioseq_Handle part = GetScope().GetBioseqHandle(id);
    if (part) {
        return ContainsSegment(part, resolve_depth, limit_flag);
    }
    return s_ContainsSegment(*this, resolve_depth, limit_flag,
                             [&](const CSeq_id_Handle& ref) { return ref == id; });
}

bool CBioseq_Handle::ContainsSegment(const CSeq_id& id, size_t resolve_depth,
                                     EFindSegment limit_flag) const
{
    return ContainsSegment(CSeq_id_Handle::GetHandle(id), resolve_depth, limit_flag);
}

// Builds a location on this Bioseq with both ends inclusive. A start and stop of 0 together stand
// for the whole sequence, so the first base alone cannot be requested this way. Throws when no
// access id exists.
CRef<CSeq_loc> CBioseq_Handle::GetRangeSeq_loc(TSeqPos start, TSeqPos stop,
                                               ENa_strand strand) const
{
    CSeq_id_Handle access = GetAccessSeq_id_Handle();
    CRef<CSeq_id> id(new CSeq_id);
    // A private copy, so that changes to the returned location cannot reach the id shared through
    // the handle.
    id->Assign(*access.GetSeqId());
    CRef<CSeq_loc> loc(new CSeq_loc);
    if (start != 0 || stop != 0) {
        CSeq_interval& ival = loc->SetInt();
        ival.SetId(*id);
        ival.SetFrom(start);
        ival.SetTo(stop);
        // An unknown strand is left unset in the interval.
        if (strand != eNa_strand_unknown) {
            ival.SetStrand(strand);
        }
    }
    else if (strand != eNa_strand_unknown) {
        // A whole location has no place for a strand, so the full range is spelled out as an
        // interval: for length 100 and the minus strand it is 0 to 99, minus.
        CSeq_interval& ival = loc->SetInt();
        ival.SetId(*id);
        ival.SetFrom(0);
        ival.SetTo(GetBioseqLength() - 1);
        ival.SetStrand(strand);
    }
    else {
        loc->SetWhole(*id);
    }
    return loc;
}

// Maps from the coordinates of the segments up to those of this Bioseq. A new mapper is built from
// the sequence map on each call, so for many locations it pays to keep one mapper.
CRef<CSeq_loc> CBioseq_Handle::MapLocation(const CSeq_loc& loc) const
{
    CRef<CSeq_loc_Mapper> mapper(new CSeq_loc_Mapper(*this, CSeq_loc_Mapper::eSeqMap_Up));
    return mapper->Map(loc);
}

// Gate to editing: an edit handle made from a read handle exists only if that handle is set and
// its TSE can be edited. The empty handle is tested first because the second test needs a TSE.
CBioseq_EditHandle::CBioseq_EditHandle(const CBioseq_Handle& h)
    : CBioseq_Handle(h)
{
    if (!h || !h.GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "object is not in editing mode");
    }
}

} // namespace objects
} // namespace vorn

namespace vorn {
namespace objects {

namespace {

// The handle gives const access to its scope record; the x_Real id methods need to change it.
CBioseq_ScopeInfo& s_Record(const CBioseq_EditHandle& h)
{
    return const_cast<CBioseq_ScopeInfo&>(h.x_GetScopeInfo());
}

CScope_Impl& s_ScopeOf(const CBioseq_Handle& h)
{
    return h.GetScope().GetImpl();
}

} // namespace

// The id edits hold the scope's configuration lock for writing across the
// whole run, so that no lookup sees a half-changed index; its writer may
// take it again.
bool CBioseq_EditHandle::AddId(const CSeq_id_Handle& id) const
{
    // Declared before the processor and so destroyed after it: the lock outlasts the command and
    // the processor's own cleanup.
    CWriteLockGuard guard(s_ScopeOf(*this).GetConfigLock());
    CCommandProcessor processor(s_ScopeOf(*this));
    return processor.run(new CId_EditCommand<true>(*this, id));
}

bool CBioseq_EditHandle::RemoveId(const CSeq_id_Handle& id) const
{
    CWriteLockGuard guard(s_ScopeOf(*this).GetConfigLock());
    CCommandProcessor processor(s_ScopeOf(*this));
    // The template flag picks the direction: true adds the id, false removes it.
    return processor.run(new CId_EditCommand<false>(*this, id));
}

void CBioseq_EditHandle::ResetId(void) const
{
    CWriteLockGuard guard(s_ScopeOf(*this).GetConfigLock());
    CCommandProcessor processor(s_ScopeOf(*this));
    processor.run(new CResetIds_EditCommand(*this));
}

// Hides the read version to return an editable parent. An empty Bioseq handle or a missing parent
// gives an empty edit handle, with no attempt to convert an empty entry.
CSeq_entry_EditHandle CBioseq_EditHandle::GetParentEntry(void) const
{
    CSeq_entry_Handle parent = *this ? CBioseq_Handle::GetParentEntry() : CSeq_entry_Handle();
    return parent ? CSeq_entry_EditHandle(parent) : CSeq_entry_EditHandle();
}

// Takes the Bioseq out of its entry and leaves the entry itself in place.
void CBioseq_EditHandle::x_Detach(void) const
{
    CScope_Impl& scope = s_ScopeOf(*this);
    CCommandProcessor processor(scope);
    processor.run(new CRemove_EditCommand<CBioseq_EditHandle>(*this, scope));
}

// With eRemoveKeepEntry the entry stays behind without its Bioseq; in the other mode the entry is
// removed as well.
void CBioseq_EditHandle::Remove(ERemoveMode mode) const
{
    if (mode == eRemoveKeepEntry) {
        x_Detach();
        return;
    }
    // one unit: a failing entry removal puts the bioseq back
    CRef<IScopeTransaction_Impl> tr(&s_ScopeOf(*this).CreateTransaction());
    // Must be fetched before the detach, which cuts the link from the Bioseq to its entry.
    CSeq_entry_EditHandle entry = GetParentEntry();
    x_Detach();
    entry.Remove();
    // Reached when both removals have succeeded; an exception from either one leaves the
    // transaction uncommitted.
    tr->Commit();
}

// Annotation edits are carried out by the entry that wraps the Bioseq, here and in CopyAnnot and
// TakeAnnot. The Bioseq must therefore be attached, or the call would go to an empty entry handle.
CSeq_annot_EditHandle CBioseq_EditHandle::AttachAnnot(CSeq_annot& annot) const
{
    return GetParentEntry().AttachAnnot(annot);
}

CSeq_annot_EditHandle CBioseq_EditHandle::CopyAnnot(const CSeq_annot_Handle& annot) const
{
    return GetParentEntry().CopyAnnot(annot);
}

CSeq_annot_EditHandle CBioseq_EditHandle::TakeAnnot(const CSeq_annot_EditHandle& annot) const
{
    return GetParentEntry().TakeAnnot(annot);
}

// The target does the move by taking the Bioseq, and its returned handle is passed on unchanged.
// The same holds for the other overload and for MoveToSeq.
CBioseq_EditHandle CBioseq_EditHandle::MoveTo(const CSeq_entry_EditHandle& entry,
                                              int index) const
{
    return entry.TakeBioseq(*this, index);
}

CBioseq_EditHandle CBioseq_EditHandle::MoveTo(const CBioseq_set_EditHandle& set,
                                              int index) const
{
    return set.TakeBioseq(*this, index);
}

CBioseq_EditHandle CBioseq_EditHandle::MoveToSeq(const CSeq_entry_EditHandle& entry) const
{
    return entry.TakeSeq(*this);
}

namespace {

// Runs one command with a processor of its own. The result type comes from the command, so the
// same helper serves edits that return nothing, a bool or a removed descriptor.
template<class TCommand>
typename TCommand::TReturn s_Run(const CBioseq_EditHandle& h, TCommand* cmd)
{
    CCommandProcessor processor(s_ScopeOf(h));
    return processor.run(cmd);
}

// T is deduced from the argument and is all that tells the command which field to set: an ERepr
// selects repr, a TSeqPos selects length. A value of a merely convertible type, such as a plain
// int, would select a different command.
template<class T>
void s_SetValue(const CBioseq_EditHandle& h, const T& v)
{
    s_Run(h, new CSetValue_EditCommand<CBioseq_EditHandle, T>(h, v));
}

// Drops the const of the handle's info. Changes made through this bypass the commands, so it
// serves the x_Real methods and the direct SetDescr().
CBioseq_Info& s_Info(const CBioseq_EditHandle& h)
{
    return const_cast<CBioseq_Info&>(h.x_GetInfo());
}

} // namespace

// Hands out the live descriptor list. Changes made through that reference cannot be captured as
// commands, so the call is refused while a transaction is active or an edit saver is present.
CSeq_descr& CBioseq_EditHandle::SetDescr(void) const
{
    if (s_ScopeOf(*this).IsTransactionActive() || GetEditSaver(*this)) {
        VORN_THROW(CObjMgrException, eTransaction,
                   "TDescr& CBioseq_EditHandle::SetDescr(): method can not be called "
                   "if a transaction is required");
    }
    // Brings in pending descriptors before the list is handed out, so that the caller starts from
    // the complete list.
    s_Info(*this).x_Update(CTSE_Info_Object::fUpdate_Descr);
    return s_Info(*this).x_SetDescr();
}

void CBioseq_EditHandle::SetDescr(CSeq_descr& v) const { s_SetValue(*this, v); }

void CBioseq_EditHandle::ResetDescr(void) const
{
    s_Run(*this, new CResetValue_EditCommand<CBioseq_EditHandle, CSeq_descr>(*this));
}

void CBioseq_EditHandle::AddSeq_descr(CSeq_descr& v) const
{
    // Compares addresses, so only the very same object is refused; an equal list in another object
    // is appended. IsSetDescr() comes first so that an unset list is not read.
    if (IsSetDescr() && &GetDescr() == &v) {
        // the append would read the list it extends
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CBioseq_EditHandle::AddSeq_descr: the source is the bioseq's own list");
    }
    s_Run(*this, new CAddDescr_EditCommand<CBioseq_EditHandle>(*this, v));
}

bool CBioseq_EditHandle::AddSeqdesc(CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CBioseq_EditHandle, true>(*this, d));
}

CRef<CSeqdesc> CBioseq_EditHandle::RemoveSeqdesc(const CSeqdesc& d) const
{
    return s_Run(*this, new CDesc_EditCommand<CBioseq_EditHandle, false>(*this, d));
}

// The setters down to SetInst_Hist differ in nothing but parameter type, and s_SetValue depends on
// that. If two of them came to share one type, both would run the same command.
void CBioseq_EditHandle::SetInst(CSeq_inst& v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Repr(CSeq_inst::ERepr v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Mol(CSeq_inst::EMol v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Length(TSeqPos v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Fuzz(CInt_fuzz& v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Topology(CSeq_inst::ETopology v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Strand(CSeq_inst::EStrand v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Seq_data(CSeq_data& v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Ext(CSeq_ext& v) const { s_SetValue(*this, v); }
void CBioseq_EditHandle::SetInst_Hist(CSeq_hist& v) const { s_SetValue(*this, v); }

// The same map as GetSeqMap() gives, built if needed, but open to change. The info later copies
// the edits into the Seq-inst, when x_DoUpdate finds the map marked as newer. Edits made through
// the map create no command here.
CSeqMap& CBioseq_EditHandle::SetSeqMap(void) const
{
    return const_cast<CSeqMap&>(GetSeqMap());
}

// From here on the x_Real methods do the work itself: they change the info and create no command,
// so a command can call them without starting another edit.
void CBioseq_EditHandle::x_RealSetDescr(CSeq_descr& v) const { s_Info(*this).SetDescr(v); }
void CBioseq_EditHandle::x_RealResetDescr(void) const { s_Info(*this).ResetDescr(); }
void CBioseq_EditHandle::x_RealAddSeq_descr(CSeq_descr& v) const
{
    s_Info(*this).AddSeq_descr(v);
}
bool CBioseq_EditHandle::x_RealAddSeqdesc(CSeqdesc& d) const
{
    return s_Info(*this).AddSeqdesc(d);
}
CRef<CSeqdesc> CBioseq_EditHandle::x_RealRemoveSeqdesc(const CSeqdesc& d) const
{
    return s_Info(*this).RemoveSeqdesc(d);
}
// Replaces the whole Seq-inst; the info drops its map and its list of pending sequence chunks
// along with the old one.
void CBioseq_EditHandle::x_RealSetInst(CSeq_inst& v) const { s_Info(*this).SetInst(v); }
void CBioseq_EditHandle::x_RealResetInst(void) const { s_Info(*this).ResetInst(); }
void CBioseq_EditHandle::x_RealSetInst_Repr(CSeq_inst::ERepr v) const
{
    s_Info(*this).SetInst_Repr(v);
}
void CBioseq_EditHandle::x_RealResetInst_Repr(void) const { s_Info(*this).ResetInst_Repr(); }
void CBioseq_EditHandle::x_RealSetInst_Mol(CSeq_inst::EMol v) const
{
    s_Info(*this).SetInst_Mol(v);
}
void CBioseq_EditHandle::x_RealResetInst_Mol(void) const { s_Info(*this).ResetInst_Mol(); }
void CBioseq_EditHandle::x_RealSetInst_Length(TSeqPos v) const
{
    // The info drops a built map, which would otherwise go on answering with its own length.
    s_Info(*this).SetInst_Length(v);
}
void CBioseq_EditHandle::x_RealResetInst_Length(void) const
{
    s_Info(*this).ResetInst_Length();
}
void CBioseq_EditHandle::x_RealSetInst_Fuzz(CInt_fuzz& v) const
{
    s_Info(*this).SetInst_Fuzz(v);
}
void CBioseq_EditHandle::x_RealResetInst_Fuzz(void) const { s_Info(*this).ResetInst_Fuzz(); }
void CBioseq_EditHandle::x_RealSetInst_Topology(CSeq_inst::ETopology v) const
{
    s_Info(*this).SetInst_Topology(v);
}
void CBioseq_EditHandle::x_RealResetInst_Topology(void) const
{
    s_Info(*this).ResetInst_Topology();
}
void CBioseq_EditHandle::x_RealSetInst_Strand(CSeq_inst::EStrand v) const
{
    s_Info(*this).SetInst_Strand(v);
}
void CBioseq_EditHandle::x_RealResetInst_Strand(void) const
{
    s_Info(*this).ResetInst_Strand();
}
// The pending sequence chunks of the old data are dealt with in the info before the new data goes
// in.
void CBioseq_EditHandle::x_RealSetInst_Seq_data(CSeq_data& v) const
{
    s_Info(*this).SetInst_Seq_data(v);
}
void CBioseq_EditHandle::x_RealResetInst_Seq_data(void) const
{
    s_Info(*this).ResetInst_Seq_data();
}
void CBioseq_EditHandle::x_RealSetInst_Ext(CSeq_ext& v) const { s_Info(*this).SetInst_Ext(v); }
void CBioseq_EditHandle::x_RealResetInst_Ext(void) const { s_Info(*this).ResetInst_Ext(); }
// The info loads a pending assembly chunk before it replaces the history.
void CBioseq_EditHandle::x_RealSetInst_Hist(CSeq_hist& v) const
{
    s_Info(*this).SetInst_Hist(v);
}
void CBioseq_EditHandle::x_RealResetInst_Hist(void) const { s_Info(*this).ResetInst_Hist(); }

// the record takes the scope's configuration lock for writing itself
bool CBioseq_EditHandle::x_RealAddId(const CSeq_id_Handle& id) const
{
    return s_Record(*this).AddId(id);
}

bool CBioseq_EditHandle::x_RealRemoveId(const CSeq_id_Handle& id) const
{
    return s_Record(*this).RemoveId(id);
}

// Ids are changed through the scope record and not through s_Info(), which would leave out the
// record and the lock it takes.
void CBioseq_EditHandle::x_RealResetId(void) const
{
    s_Record(*this).ResetId();
}

} // namespace objects
} // namespace vorn
