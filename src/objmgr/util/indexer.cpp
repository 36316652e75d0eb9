// The entry index: one index per bioseq and per set of an entry; a
// bioseq's descriptors, gaps and features are collected once, on first
// demand.

#include <objmgr/util/indexer.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/util/sequence.hpp>
#include <objmgr/bioseq_ci.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/submit/Seq_submit.hpp>
#include <objects/submit/Submit_block.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include <functional>
#include <limits>

namespace vorn {
namespace objects {

namespace {

// Names the id kinds that count as accessions here. The same test picks the ids that may name a
// record, the accession stored in CBioseqIndex and the id used for a sub-range location, so adding
// or removing a kind changes how Bioseqs are keyed and found.
bool s_IsAccessionChoice(CSeq_id::E_Choice choice)
{
    switch (choice) {
    case CSeq_id::e_Velbrin:
    case CSeq_id::e_Embl:
    case CSeq_id::e_Other:
    case CSeq_id::e_Ddbj:
    case CSeq_id::e_Tpg:
    case CSeq_id::e_Tpe:
    case CSeq_id::e_Tpd:
        return true;
    default:
        return false;
    }
}

/// The text of the best-scoring id among the kinds that name a record.
std::string s_BestIdText(const CBioseq_Handle& bsh)
{
    // A null handle gives the empty text, which GetBioseqIndex treats as having no record id.
    if (!bsh) {
        return std::string();
    }
    CSeq_id_Handle best;
    int best_score = std::numeric_limits<int>::max();
    for (const CSeq_id_Handle& idh : bsh.GetId()) {
        CConstRef<CSeq_id> id = idh.GetSeqId();
        if (!id) {
            continue;
        }
        // The break leaves just the switch and goes on to scoring, while the continue below drops
        // the id. Local ids fall into the default case and are dropped, so a Bioseq with nothing
        // but local ids yields the empty text.
        switch (id->Which()) {
        case CSeq_id::e_General:
        case CSeq_id::e_Gi:
        case CSeq_id::e_Zorph:
            break;
        default:
            if (!s_IsAccessionChoice(id->Which())) {
                continue;
            }
        }
        int score = id->AdjustScore(id->BaseTextScore());
        // The lower score wins and a tie keeps the earlier id: with scores 10, 5 and 5 the second
        // id is kept. Testing for an unset best lets the first candidate in even if its score
        // equals the starting maximum.
        if (!best || score < best_score) {
            best = idh;
            best_score = score;
        }
    }
    return best ? best.AsString() : std::string();
}

// Reuses the entry that already holds the set, if a parent link is present, so the set does not
// end up under two entries; otherwise a new entry is made around it.
CRef<CSeq_entry> s_WrapInEntry(CBioseq_set& seqset)
{
    if (CSeq_entry* parent = seqset.GetParentEntry()) {
        return CRef<CSeq_entry>(parent);
    }
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSet(seqset);
    return entry;
}

CRef<CSeq_entry> s_WrapInEntry(CBioseq& bioseq)
{
    if (CSeq_entry* parent = bioseq.GetParentEntry()) {
        return CRef<CSeq_entry>(parent);
    }
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(bioseq);
    return entry;
}

// Picks the first entry of the submission; further entries are not indexed. The list must hold at
// least one entry, since front() on an empty list is undefined.
CSeq_entry& s_SubmitEntry(CSeq_submit& submit)
{
    return *submit.SetData().SetEntrys().front();
}

} // namespace

// ---- entry ----

CSeqEntryIndex::CSeqEntryIndex(const CSeq_entry_Handle& topseh, EPolicy policy,
                               TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    // The master index is already held by m_Idx at this point. That order matters, because the
    // Bioseq indexes built during initialization are handed a reference back to the master.
    m_Idx->x_Initialize(topseh, policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CSeq_entry& topsep, EPolicy policy, TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    m_Idx->x_Initialize(topsep, policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CBioseq_set& seqset, EPolicy policy, TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    // The temporary reference returned by s_WrapInEntry lives until the full call ends, so a newly
    // made entry stays alive while it is being indexed.
    m_Idx->x_Initialize(*s_WrapInEntry(seqset), policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CBioseq& bioseq, EPolicy policy, TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    m_Idx->x_Initialize(*s_WrapInEntry(bioseq), policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CSeq_submit& submit, EPolicy policy, TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    CSeq_entry& entry = s_SubmitEntry(submit);
    // The submit block travels with the entry, so GetSbtBlk can hand it back later.
    m_Idx->x_Initialize(entry, submit.SetSub(), policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CSeq_entry& topsep, CSubmit_block& sblock, EPolicy policy,
                               TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    m_Idx->x_Initialize(topsep, sblock, policy, flags, depth);
}

CSeqEntryIndex::CSeqEntryIndex(CSeq_entry& topsep, CSeq_descr& descr, EPolicy policy,
                               TFlags flags, int depth)
    : m_Idx(new CSeqMasterIndex)
{
    m_Idx->x_Initialize(topsep, descr, policy, flags, depth);
}

CSeqEntryIndex::~CSeqEntryIndex(void)
{
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(void) const
{
    return m_Idx->GetBioseqIndex();
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(int n) const
{
    return m_Idx->GetBioseqIndex(n);
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const std::string& accn) const
{
    return m_Idx->GetBioseqIndex(accn);
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const CBioseq_Handle& bsh) const
{
    return m_Idx->GetBioseqIndex(bsh);
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const CMappedFeat& mf) const
{
    return m_Idx->GetBioseqIndex(mf);
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const CSeq_loc& loc) const
{
    return m_Idx->GetBioseqIndex(loc);
}

// The range and location forms build a new index over a temporary Bioseq on each call and do not
// add it to the list of indexes. The caller's reference keeps it alive; when the last reference
// goes, the temporary Bioseq leaves the scope.
CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const std::string& accn, int from, int to,
                                                  bool rev_comp) const
{
    return m_Idx->GetBioseqIndex(accn, from, to, rev_comp);
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(int from, int to, bool rev_comp) const
{
    return m_Idx->GetBioseqIndex(from, to, rev_comp);
}

const std::vector<CRef<CBioseqIndex>>& CSeqEntryIndex::GetBioseqIndices(void) const
{
    return m_Idx->GetBioseqIndices();
}

const std::vector<CRef<CSeqsetIndex>>& CSeqEntryIndex::GetSeqsetIndices(void) const
{
    return m_Idx->GetSeqsetIndices();
}

bool CSeqEntryIndex::IsFetchFailure(void) const
{
    return m_Idx->IsFetchFailure();
}

// ---- master ----

CSeqMasterIndex::CSeqMasterIndex(void)
    : m_Policy(CSeqEntryIndex::eFetchDefault), m_Flags(0), m_Depth(-1), m_Counter(0)
{
}

CSeqMasterIndex::~CSeqMasterIndex(void)
{
}

// Indexes an entry that already lives in a scope, and works in that scope instead of creating one.
// A handle to a nested entry is widened to its top-level entry, so the whole record is indexed.
void CSeqMasterIndex::x_Initialize(const CSeq_entry_Handle& topseh, EPolicy policy,
                                   TFlags flags, int depth)
{
    m_Policy = policy;
    m_Flags = flags;
    m_Depth = depth;
    m_Tseh = topseh.GetTopLevelEntry();
    // Fetching the complete entry happens outside the try block, so an exception here reaches the
    // caller, while one from x_InitSeqs is logged and absorbed.
    CConstRef<CSeq_entry> tcsep = m_Tseh.GetCompleteSeq_entry();
    // The cast is needed because Parentize writes parent links into the entry. The entry belongs
    // to the caller's scope and is otherwise left as it was.
    CSeq_entry& topsep = const_cast<CSeq_entry&>(*tcsep);
    topsep.Parentize();
    m_Tsep.Reset(&topsep);
    m_Scope.Reset(&m_Tseh.GetScope());
    m_Counter = 0;
    try {
        x_InitSeqs(*m_Tsep, CRef<CSeqsetIndex>());
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CSeqMasterIndex::x_Init: " << e.what());
    }
}

void CSeqMasterIndex::x_Initialize(CSeq_entry& topsep, EPolicy policy, TFlags flags,
                                   int depth)
{
    x_Init(topsep, policy, flags, depth);
}

void CSeqMasterIndex::x_Initialize(CSeq_entry& topsep, CSubmit_block& sblock,
                                   EPolicy policy, TFlags flags, int depth)
{
    // Stored before x_Init, so the block is in place even when indexing fails and the error is
    // absorbed there.
    m_SbtBlk.Reset(&sblock);
    x_Init(topsep, policy, flags, depth);
}

void CSeqMasterIndex::x_Initialize(CSeq_entry& topsep, CSeq_descr& descr, EPolicy policy,
                                   TFlags flags, int depth)
{
    m_TopDescr.Reset(&descr);
    x_Init(topsep, policy, flags, depth);
}

// Shared path for entries that come as plain objects: link parents, create a private scope, add
// the entry to it, then walk it.
void CSeqMasterIndex::x_Init(CSeq_entry& topsep, EPolicy policy, TFlags flags, int depth)
{
    m_Policy = policy;
    m_Flags = flags;
    m_Depth = depth;
    topsep.Parentize();
    m_Tsep.Reset(&topsep);
    try {
        m_Objmgr = CObjectManager::GetInstance();
        m_Scope.Reset(new CScope(*m_Objmgr));
        m_Counter = 0;
        // The default data loaders give the scope a way to resolve ids that lie outside the entry,
        // which feature collection across far segments depends on.
        m_Scope->AddDefaults();
        // The entry must be in the scope before x_InitSeqs runs, because that method asks the
        // scope for a handle to each Bioseq and set and skips those it gets none for.
        m_Tseh = m_Scope->AddTopLevelSeqEntry(topsep);
        x_InitSeqs(*m_Tsep, CRef<CSeqsetIndex>());
    }
    catch (CException& e) {
        // The error is logged and not rethrown, so construction completes with the Bioseqs and
        // sets indexed up to that point, possibly none.
        ERR_POST(Error << "Error in CSeqMasterIndex::x_Init: " << e.what());
    }
}

// Walks the entry depth first and passes each set's index down as the parent of its members. The
// visiting order fixes the numbering used by GetBioseqIndex(n): a set holding one nucleotide and
// then two proteins gives the nucleotide as 1 and the second protein as 3.
void CSeqMasterIndex::x_InitSeqs(const CSeq_entry& sep, CRef<CSeqsetIndex> prnt)
{
    if (sep.IsSeq()) {
        const CBioseq& bsp = sep.GetSeq();
        CBioseq_Handle bsh = m_Scope->GetBioseqHandle(bsp);
        if (bsh) {
            // The handle is passed twice because an ordinary Bioseq is its own original; the two
            // differ for the temporary Bioseqs of x_DeltaIndex.
            CRef<CBioseqIndex> bsx(new CBioseqIndex(bsh, bsp, bsh, prnt, m_Tseh, m_Scope, *this,
                                                    m_Policy, m_Flags, m_Depth, false));
            m_BsxList.push_back(bsx);
            // A repeated key is overwritten, so the Bioseq visited last answers for it. This also
            // holds for the empty accession shared by Bioseqs that have none.
            m_AccnIndexMap[bsx->GetAccession()] = bsx;
            m_BestIdIndexMap[s_BestIdText(bsh)] = bsx;
        }
    }
    else if (sep.IsSet()) {
        const CBioseq_set& bssp = sep.GetSet();
        CBioseq_set_Handle ssh = m_Scope->GetBioseq_setHandle(bssp);
        // A set without a handle is skipped together with its members, since the recursion sits
        // inside this test.
        if (ssh) {
            CRef<CSeqsetIndex> ssx(new CSeqsetIndex(ssh, bssp, prnt));
            m_SsxList.push_back(ssx);
            if (bssp.IsSetSeq_set()) {
                for (const auto& sub : bssp.GetSeq_set()) {
                    x_InitSeqs(*sub, ssx);
                }
            }
        }
    }
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(void) const
{
    return m_BsxList.empty() ? CRef<CBioseqIndex>() : m_BsxList.front();
}

// Positions count from 1. Zero and negative values are treated as 1, and a position past the end
// gives null: with three Bioseqs, 3 reads element 2 and 4 returns null.
CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(int n) const
{
    if (n <= 1) {
        return GetBioseqIndex();
    }
    return size_t(n) > m_BsxList.size() ? CRef<CBioseqIndex>() : m_BsxList[size_t(n) - 1];
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const std::string& accn) const
{
    auto found = m_AccnIndexMap.find(accn);
    return found == m_AccnIndexMap.end() ? CRef<CBioseqIndex>() : found->second;
}

// Looks the Bioseq up by the same best-id text that x_InitSeqs used as the key, so a handle
// obtained elsewhere still finds the index built here. Both sides must go on using s_BestIdText,
// or lookups would miss.
CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const CBioseq_Handle& bsh) const
{
    const std::string text = s_BestIdText(bsh);
    if (text.empty()) {
        // Every Bioseq without a record id shares the empty text; only the
        // Bioseq itself may answer for it.
        for (const auto& bsx : m_BsxList) {
            if (bsx->GetBioseqHandle() == bsh) {
                return bsx;
            }
        }
        return CRef<CBioseqIndex>();
    }
    auto found = m_BestIdIndexMap.find(text);
    return found == m_BestIdIndexMap.end() ? CRef<CBioseqIndex>() : found->second;
}

// Goes by the feature's location, not its product: a coding region leads to the sequence it lies
// on.
CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const CMappedFeat& mf) const
{
    return GetBioseqIndex(m_Scope->GetBioseqHandle(mf.GetLocationId()));
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const CSeq_loc& loc)
{
    return x_DeltaIndex(loc);
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const std::string& accn, int from, int to,
                                                   bool rev_comp)
{
    CConstRef<CSeq_loc> loc = x_SubRangeLoc(accn, from, to, rev_comp);
    return loc ? x_DeltaIndex(*loc) : CRef<CBioseqIndex>();
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(int from, int to, bool rev_comp)
{
    // The empty accession stands for the first Bioseq; x_SubRangeLoc makes the substitution.
    return GetBioseqIndex(std::string(), from, to, rev_comp);
}

CConstRef<CSubmit_block> CSeqMasterIndex::GetSbtBlk(void) const
{
    return m_SbtBlk;
}

CConstRef<CSeq_descr> CSeqMasterIndex::GetTopDescr(void) const
{
    return m_TopDescr;
}

// Reports failures recorded so far on the Bioseqs of the entry. Features and residues are fetched
// on demand, so false before they are requested does not mean that a later fetch will succeed.
// Indexes made for sub-ranges are not in this list and carry their own flag.
bool CSeqMasterIndex::IsFetchFailure(void) const
{
    for (const auto& bsx : m_BsxList) {
        if (bsx->IsFetchFailure()) {
            return true;
        }
    }
    return false;
}

CRef<CSeq_id> CSeqMasterIndex::x_MakeUniqueId(void)
{
    CRef<CSeq_id> id(new CSeq_id);
    // Counts upward until the scope knows no Bioseq under the id. The first candidate is
    // tmp_delta_subset_1; if that is taken, the next is tmp_delta_subset_2.
    do {
        Int8 n = ++m_Counter;
        id->SetLocal().SetStr("tmp_delta_subset_" + NStr::Int8ToString(n));
    } while (m_Scope->GetBioseqHandle(*id));
    return id;
}

// Presents a location as a Bioseq of its own: a delta sequence whose single piece points at the
// location. The residues are not copied but resolved through the scope, and features of the
// underlying sequence can be mapped onto the new coordinates. Returns null when a step throws or
// the scope gives no handle.
CRef<CBioseqIndex> CSeqMasterIndex::x_DeltaIndex(const CSeq_loc& loc)
{
    try {
        CBioseq_Handle obsh = m_Scope->GetBioseqHandle(loc);
        CRef<CBioseq> delta(new CBioseq);
        delta->SetId().push_back(x_MakeUniqueId());
        CSeq_inst& inst = delta->SetInst();
        // Copying the original's instance carries over properties such as the molecule type. The
        // residue data and extension are then cleared because they describe the whole original,
        // and the representation, extension and length are set anew for the piece.
        inst.Assign(obsh.GetInst());
        inst.ResetSeq_data();
        inst.ResetExt();
        inst.SetRepr(CSeq_inst::eRepr_delta);
        CRef<CDelta_seq> piece(new CDelta_seq);
        piece->SetLoc().Assign(loc);
        inst.SetExt().SetDelta().Set().push_back(piece);
        // The length is that of the location, not of the original: positions 10 to 19 give 10.
        inst.SetLength(sequence::GetLength(loc, m_Scope.GetPointer()));
        CBioseq_Handle bsh = m_Scope->AddBioseq(*delta);
        if (bsh) {
            // The original's handle supplies the accession, since the temporary id has none. The
            // null parent means that x_InitFeats sets no entry limit, and the final true makes the
            // index remove the Bioseq from the scope when it is destroyed.
            return CRef<CBioseqIndex>(new CBioseqIndex(bsh, *delta, obsh, CRef<CSeqsetIndex>(),
                                                       m_Tseh, m_Scope, *this, m_Policy,
                                                       m_Flags, m_Depth, true));
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CSeqMasterIndex::x_DeltaIndex: " << e.what());
    }
    return CRef<CBioseqIndex>();
}

// Builds the interval for a sub-range request. Both ends are zero-based and inclusive, so 10 and
// 19 cover ten residues, unlike GetSequence, where the end is exclusive. Returns null for an
// unknown accession or a Bioseq without an accession-type id.
CConstRef<CSeq_loc> CSeqMasterIndex::x_SubRangeLoc(const std::string& accn, int from, int to,
                                                   bool rev_comp)
{
    // An empty accession is replaced by that of the first Bioseq, provided there is one.
    const std::string& key = accn.empty() && !m_BsxList.empty()
        ? m_BsxList.front()->GetAccession() : accn;
    auto found = m_AccnIndexMap.find(key);
    if (found == m_AccnIndexMap.end()) {
        return CConstRef<CSeq_loc>();
    }
    for (const auto& id : found->second->GetBioseq().GetId()) {
        if (s_IsAccessionChoice(id->Which())) {
            return CConstRef<CSeq_loc>(new CSeq_loc(const_cast<CSeq_id&>(*id), TSeqPos(from),
                                                    TSeqPos(to),
                                                    rev_comp ? eNa_strand_minus
                                                             : eNa_strand_unknown));
        }
    }
    return CConstRef<CSeq_loc>();
}

// ---- set ----

CSeqsetIndex::CSeqsetIndex(const CBioseq_set_Handle& ssh, const CBioseq_set& bssp,
                           CRef<CSeqsetIndex> prnt)
    : m_Ssh(ssh), m_Bssp(&bssp), m_Prnt(prnt),
      m_Class(ssh.IsSetClass() ? ssh.GetClass() : CBioseq_set::eClass_not_set)
{
}

CSeqsetIndex::~CSeqsetIndex(void)
{
}

// ---- bioseq ----

bool SFeatHandleLess::operator()(const CSeq_feat_Handle& a, const CSeq_feat_Handle& b) const
{
    // Features are ordered by the address of the annotation that holds them, then by slot: in one
    // annotation slot 3 sorts before slot 7. The order is stable within a run but not between
    // runs, so it suits lookup and not output.
    const void* ia = a.GetAnnot() ? &a.GetAnnot().x_GetInfo() : nullptr;
    const void* ib = b.GetAnnot() ? &b.GetAnnot().x_GetInfo() : nullptr;
    if (ia != ib) {
        // std::less guarantees a total order for pointers to unrelated objects, which the built-in
        // comparison does not.
        return std::less<const void*>()(ia, ib);
    }
    return a.x_GetFeatSlot() < b.x_GetFeatSlot();
}

CBioseqIndex::CBioseqIndex(const CBioseq_Handle& bsh, const CBioseq& bsp,
                           const CBioseq_Handle& obsh, CRef<CSeqsetIndex> prnt,
                           const CSeq_entry_Handle& tseh, CRef<CScope> scope,
                           CSeqMasterIndex& idx, CSeqEntryIndex::EPolicy policy,
                           CSeqEntryIndex::TFlags flags, int depth, bool surrogate)
    : m_Bsh(bsh), m_Bsp(&bsp), m_OrigBsh(obsh), m_Prnt(prnt), m_Tseh(tseh), m_Scope(scope),
      m_Idx(&idx), m_GapsInitialized(false), m_DescsInitialized(false),
      m_FeatsInitialized(false), m_HasSourceFeats(false), m_Policy(policy), m_Flags(flags),
      m_Depth(depth), m_FetchFailure(false), m_IsNA(bsh.IsNa()), m_IsAA(bsh.IsAa()),
      m_Topology(0), m_Length(0), m_IsDelta(false), m_IsVirtual(false), m_IsMap(false),
      m_Biomol(0), m_Tech(0), m_Completeness(0), m_ForceOnlyNearFeats(false),
      m_Surrogate(surrogate)
{
    // Reads the ids of the original Bioseq, so an index over a sub-range reports the accession of
    // the sequence it was cut from. If several ids carry an accession, the last one is kept.
    for (const CSeq_id_Handle& idh : obsh.GetId()) {
        CConstRef<CSeq_id> id = idh.GetSeqId();
        if (id && s_IsAccessionChoice(id->Which())) {
            const CTextseq_id* tsid = id->GetTextseq_Id();
            if (tsid && tsid->IsSetAccession()) {
                m_Accession = tsid->GetAccession();
            }
        }
    }
    if (bsp.IsSetInst()) {
        const CSeq_inst& inst = bsp.GetInst();
        if (inst.IsSetTopology()) {
            m_Topology = inst.GetTopology();
        }
        // The handle is asked for the length only when the instance does not state one.
        m_Length = inst.IsSetLength() ? inst.GetLength() : bsh.GetBioseqLength();
        if (inst.IsSetRepr()) {
            m_IsDelta = inst.GetRepr() == CSeq_inst::eRepr_delta;
            m_IsVirtual = inst.GetRepr() == CSeq_inst::eRepr_virtual;
            m_IsMap = inst.GetRepr() == CSeq_inst::eRepr_map;
        }
    }
}

CBioseqIndex::~CBioseqIndex(void)
{
    // A surrogate index owns the temporary Bioseq that x_DeltaIndex put into the shared scope and
    // takes it out again here. Exceptions are swallowed because one leaving a destructor would end
    // the program.
    if (m_Surrogate) {
        try {
            m_Scope->RemoveBioseq(m_Bsh);
        }
        catch (CException&) {
            // the scope may have let it go already
        }
    }
}

void CBioseqIndex::x_InitDescs(void)
{
    // Set before the work starts, so a failure is not retried; the accessors then return whatever
    // was gathered before it.
    m_DescsInitialized = true;
    try {
        // The iterator starts with the Bioseq's own descriptors and goes on to those of the
        // enclosing sets. Because the first title, source and molinfo are kept below, the nearest
        // one wins over one on an outer set.
        for (CSeqdesc_CI it(m_Bsh); it; ++it) {
            const CSeqdesc& sd = *it;
            m_SdxList.push_back(CRef<CDescriptorIndex>(new CDescriptorIndex(sd, *this)));
            switch (sd.Which()) {
            case CSeqdesc::e_Title:
                if (m_Title.empty()) {
                    m_Title = sd.GetTitle();
                }
                break;
            case CSeqdesc::e_User:
            {
                const CUser_object& usr = sd.GetUser();
                // A user object of type FeatureFetchPolicy with a field Policy set to
                // OnlyNearFeatures restricts feature collection to near features. The three
                // strings are compared without regard to case. x_InitFeats reads the resulting
                // flag, which is why it collects descriptors first.
                if (usr.IsSetType() && usr.GetType().IsStr() &&
                    NStr::EqualNocase(usr.GetType().GetStr(), "FeatureFetchPolicy") &&
                    usr.IsSetData()) {
                    for (const auto& fld : usr.GetData()) {
                        if (fld->IsSetLabel() && fld->GetLabel().IsStr() &&
                            NStr::EqualNocase(fld->GetLabel().GetStr(), "Policy") &&
                            fld->IsSetData() && fld->GetData().IsStr() &&
                            NStr::EqualNocase(fld->GetData().GetStr(), "OnlyNearFeatures")) {
                            m_ForceOnlyNearFeats = true;
                        }
                    }
                }
                break;
            }
            case CSeqdesc::e_Source:
                // The taxname comes from the same source descriptor as m_BioSource. If that one
                // has no taxname, the name stays empty even when a later source has one.
                if (!m_BioSource) {
                    m_BioSource.Reset(&sd.GetSource());
                    if (m_BioSource->IsSetOrgname() && m_BioSource->GetOrg().IsSetTaxname()) {
                        m_Taxname = m_BioSource->GetOrg().GetTaxname();
                    }
                }
                break;
            case CSeqdesc::e_Molinfo:
                if (!m_MolInfo) {
                    m_MolInfo.Reset(&sd.GetMolinfo());
                    m_Biomol = m_MolInfo->GetBiomol();
                    m_Tech = m_MolInfo->GetTech();
                    m_Completeness = m_MolInfo->GetCompleteness();
                }
                break;
            default:
                break;
            }
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CBioseqIndex::x_InitDescs: " << e.what());
    }
}

// Each generated accessor triggers x_InitDescs on first use. A single pass fills all the fields,
// so the first call to one of them bears the cost for the rest.
#define VORN_DESC_ACCESSOR(Type, Name, Field)   \
    Type CBioseqIndex::Name(void)               \
    {                                           \
        if (!m_DescsInitialized) {              \
            x_InitDescs();                      \
        }                                       \
        return Field;                           \
    }
VORN_DESC_ACCESSOR(const std::string&, GetTitle, m_Title)
VORN_DESC_ACCESSOR(CConstRef<CMolInfo>, GetMolInfo, m_MolInfo)
VORN_DESC_ACCESSOR(int, GetBiomol, m_Biomol)
VORN_DESC_ACCESSOR(int, GetTech, m_Tech)
VORN_DESC_ACCESSOR(int, GetCompleteness, m_Completeness)
VORN_DESC_ACCESSOR(CConstRef<CBioSource>, GetBioSource, m_BioSource)
VORN_DESC_ACCESSOR(const std::string&, GetTaxname, m_Taxname)
VORN_DESC_ACCESSOR(bool, IsOnlyNearFeatures, m_ForceOnlyNearFeats)
VORN_DESC_ACCESSOR(const std::vector<CRef<CDescriptorIndex>>&, GetDescriptorIndices, m_SdxList)
#undef VORN_DESC_ACCESSOR

void CBioseqIndex::x_InitGaps(void)
{
    // Set even for sequences that are not delta, so those answer with an empty list from then on
    // without further checks.
    m_GapsInitialized = true;
    if (!m_IsDelta) {
        return;
    }
    try {
        // Resolution stops one level down, so the gaps listed are those in this sequence's own
        // delta and not gaps deep inside the sequences it refers to.
        SSeqMapSelector sel(SSeqMapSelector::fStopAtGap, 1);
        for (CSeqMap_CI it(m_Bsh, sel, 0); it; ++it) {
            TSeqPos start = it.GetPosition();
            TSeqPos length = it.GetLength();
            std::string type;
            std::vector<std::string> evidence;
            CConstRef<CSeq_literal> lit = it.GetRefGapLiteral();
            // Only a literal that carries a Seq-gap yields a type and linkage evidence. For a
            // plain gap both stay empty, and the gap is then not marked as an assembly gap.
            if (lit && lit->IsSetSeq_data() && lit->GetSeq_data().IsGap()) {
                CFastaOstream::SGapModText text;
                CFastaOstream::GetGapModText(lit->GetSeq_data().GetGap(), text);
                type = text.gap_type;
                evidence.assign(text.linkage_evidences.begin(), text.linkage_evidences.end());
            }
            bool assembly = !type.empty() || !evidence.empty();
            // The stored end is inclusive: a gap at 100 with length 50 ends at 149.
            m_GapList.push_back(CRef<CGapIndex>(
                new CGapIndex(start, start + length - 1, length, type, evidence,
                              it.IsUnknownLength(), assembly, *this)));
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CBioseqIndex::x_InitGaps: " << e.what());
    }
}

const std::vector<CRef<CGapIndex>>& CBioseqIndex::GetGapIndices(void)
{
    if (!m_GapsInitialized) {
        x_InitGaps();
    }
    return m_GapList;
}

const std::vector<CRef<CFeatureIndex>>& CBioseqIndex::GetFeatureIndices(void)
{
    if (!m_FeatsInitialized) {
        x_InitFeats();
    }
    return m_SfxList;
}

bool CBioseqIndex::HasSourceFeats(void)
{
    if (!m_FeatsInitialized) {
        x_InitFeats();
    }
    return m_HasSourceFeats;
}

CRef<CFeatureIndex> CBioseqIndex::GetBestProteinFeature(void)
{
    if (!m_FeatsInitialized) {
        x_InitFeats();
    }
    return m_BestProtFeatPtr;
}

// Finds the feature whose product is this Bioseq, such as the coding region of a protein. The
// pointer is not set here: x_LinkProduct fills it in while the features of the other Bioseq are
// collected, and this method makes that collection happen when needed.
CRef<CFeatureIndex> CBioseqIndex::GetFeatureForProduct(void)
{
    if (m_FeatForProdPtr || !m_Bsh) {
        return m_FeatForProdPtr;
    }
    static const CSeqFeatData::E_Choice kTypes[] = {
        CSeqFeatData::e_Cdregion, CSeqFeatData::e_Rna, CSeqFeatData::e_Prot
    };
    CMappedFeat found;
    for (CSeqFeatData::E_Choice type : kTypes) {
        // The types are tried in order and the first with a hit ends the search. The search goes
        // by product and stays within the same top-level entry.
        SAnnotSelector sel(type);
        sel.SetByProduct().SetLimitTSE(m_Bsh.GetTSE_Handle());
        CFeat_CI it(m_Bsh, sel);
        if (it) {
            found = *it;
            break;
        }
    }
    if (!found) {
        return m_FeatForProdPtr;
    }
    // the link is made while the bioseq the feature lies on is collected
    const CBioseq_Handle on = m_Scope->GetBioseqHandle(found.GetLocationId());
    const CRef<CSeqMasterIndex> master = m_Idx.Lock();
    if (on && master) {
        const CRef<CBioseqIndex> bsx = master->GetBioseqIndex(on);
        // Collecting twice would append the same features to the list again, so an index that is
        // already filled, or is being filled, is left alone. If that collection made no link, the
        // result is null.
        if (bsx && !bsx->m_FeatsInitialized) {
            bsx->x_InitFeats();
        }
    }
    return m_FeatForProdPtr;
}

// Gives the Bioseq on which the producing feature lies; for a protein this is the nucleotide that
// carries its coding region. The weak reference does not keep that index alive.
CWeakRef<CBioseqIndex> CBioseqIndex::GetBioseqForProduct(void)
{
    CRef<CFeatureIndex> sfx = GetFeatureForProduct();
    return sfx ? sfx->GetBioseqIndex() : CWeakRef<CBioseqIndex>();
}

CRef<CFeatureIndex> CBioseqIndex::GetFeatIndex(const CMappedFeat& mf)
{
    // Searches what has been collected and does not start a collection, so before x_InitFeats has
    // run the answer is null.
    auto found = m_FeatIndexMap.find(mf);
    return found == m_FeatIndexMap.end() ? CRef<CFeatureIndex>() : found->second;
}

void CBioseqIndex::x_InitFeats(void)
{
    // The descriptors must come first, because m_ForceOnlyNearFeats is read a few lines below.
    if (!m_DescsInitialized) {
        x_InitDescs();
    }
    // marked first: a failure leaves the partial list for good
    m_FeatsInitialized = true;
    try {
        SAnnotSelector sel;
        const bool near = m_Policy == CSeqEntryIndex::eFetchNear || m_ForceOnlyNearFeats;
        // The order of these tests sets the precedence. Adaptive and far are decided before the
        // near flag is looked at, so a descriptor asking for near features does not override them.
        // An explicit depth counts only after those cases: with eFetchDefault a depth of 2 is
        // used, while -1 falls through to adaptive depth.
        if (m_Policy == CSeqEntryIndex::eFetchAdaptive) {
            sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
            sel.SetAdaptiveDepth(true);
        }
        else {
            sel.ExcludeNamedAnnots("KVX");
            sel.ExcludeNamedAnnots("SNP");
            sel.ExcludeNamedAnnots("STS");
            if (m_Policy == CSeqEntryIndex::eFetchFar) {
                sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
                sel.SetResolveDepth(std::numeric_limits<int>::max());
            }
            else if (near && m_Surrogate) {
                sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
                sel.SetResolveDepth(1);
                sel.SetExcludeExternal();
            }
            else if (near) {
                sel.SetResolveDepth(0);
                sel.SetExcludeExternal();
            }
            else if (m_Depth >= 0) {
                sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
                sel.SetResolveDepth(m_Depth);
            }
            else if (m_Policy == CSeqEntryIndex::eFetchDefault) {
                sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
                sel.SetAdaptiveDepth(true);
            }
        }
        if (m_Flags & CSeqEntryIndex::fSkipImpFeatures) {
            sel.ExcludeFeatType(CSeqFeatData::e_Imp);
        }
        if (m_Flags & CSeqEntryIndex::fSkipVariationFeatures) {
            sel.ExcludeFeatType(CSeqFeatData::e_Variation);
            sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_variation);
        }
        if (m_Flags & CSeqEntryIndex::fSkipStsFeatures) {
            sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_STS);
        }
        if (m_Flags & CSeqEntryIndex::fSkipExonFeatures) {
            sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_exon);
        }
        if (m_Flags & CSeqEntryIndex::fSkipIntronFeatures) {
            sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_intron);
        }
        if (m_Flags & CSeqEntryIndex::fSkipMiscFeatures) {
            sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_misc_feature);
        }
        sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_non_std_residue);
        sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_rsite);
        sel.ExcludeFeatSubtype(CSeqFeatData::eSubtype_seq);
        sel.SetFeatComparator(new feature::CFeatComparatorByLabel);
        // With this flag a segment that cannot be resolved raises an exception, which the handler
        // below records as a fetch failure, instead of features going missing unnoticed.
        sel.SetUnresolvedFlag(SAnnotSelector::eUnresolved_Fail);
        // For a Bioseq inside a set, the search is limited to annotations within the entry of that
        // set.
        if (m_Prnt && m_Prnt->GetSeqsetHandle()) {
            CSeq_entry_Handle pseh = m_Prnt->GetSeqsetHandle().GetParentEntry();
            if (pseh) {
                sel.SetLimitSeqEntry(pseh);
            }
        }
        const bool is_aa = m_IsAA;
        const bool is_na = m_IsNA;
        TSeqPos best_len = 0;
        int best_processed = 0;
        for (CFeat_CI it(m_Bsh, sel); it; ++it) {
            const CMappedFeat& mf = *it;
            CRef<CFeatureIndex> sfx(new CFeatureIndex(mf, mf, *this));
            m_SfxList.push_back(sfx);
            // The tree lets GetBestGene relate features to one another, and the map leads from the
            // gene it finds back to its index. Both must be filled for each feature added to the
            // list.
            m_FeatTree.AddFeature(mf);
            m_FeatIndexMap[mf] = sfx;
            const CSeq_feat& feat = mf.GetOriginalFeature();
            switch (sfx->GetType()) {
            case CSeqFeatData::e_Biosrc:
                m_HasSourceFeats = true;
                break;
            case CSeqFeatData::e_Prot:
                if (is_aa && feat.IsSetData()) {
                    const TSeqPos len = sequence::GetLength(mf.GetLocation(), m_Scope.GetPointer());
                    const CProt_ref& prot = feat.GetData().GetProt();
                    const int processed = prot.IsSetProcessed() ? prot.GetProcessed() : 0;
                    // The longest protein feature wins, and at equal length the one with the lower
                    // processed value. With lengths 300 and 300 and processed values 2 and 0, the
                    // second replaces the first; a full tie keeps the earlier one.
                    if (best_len < len || (best_len == len && processed < best_processed)) {
                        m_BestProtFeatPtr = sfx;
                        best_len = len;
                        best_processed = processed;
                    }
                }
                else if (!is_aa && is_na) {
                    x_LinkProduct(*sfx);
                }
                break;
            case CSeqFeatData::e_Cdregion:
                if (is_na) {
                    x_LinkProduct(*sfx);
                }
                break;
            case CSeqFeatData::e_Rna:
                if (is_aa) {
                    x_LinkProduct(*sfx);
                }
                break;
            default:
                break;
            }
        }
    }
    catch (CException& e) {
        // The flag tells callers that the feature list may be incomplete; features collected
        // before the exception stay in it.
        m_FetchFailure = true;
        ERR_POST(Error << "Error in CBioseqIndex::x_InitFeats: " << e.what());
    }
}

// Records the feature on the index of its product, the other half of GetFeatureForProduct. Nothing
// happens when the feature has no product, the product is not in the scope, or it is not among the
// indexed Bioseqs. If several features name one product, the last one linked stays.
void CBioseqIndex::x_LinkProduct(CFeatureIndex& feat)
{
    const CSeq_id_Handle product = feat.GetMappedFeat().GetProductId();
    if (!product) {
        return;
    }
    const CBioseq_Handle prod_bsh = m_Scope->GetBioseqHandle(product);
    const CRef<CSeqMasterIndex> master = m_Idx.Lock();
    if (!prod_bsh || !master) {
        return;
    }
    const CRef<CBioseqIndex> prod = master->GetBioseqIndex(prod_bsh);
    if (prod) {
        prod->m_FeatForProdPtr.Reset(&feat);
    }
}

namespace {

/// Residues from..to of a vector made on first use; false when the vector
/// cannot deliver them.
bool s_GetResidues(CSeqVector& vec, int from, int to, std::string& buffer)
{
    if (from < 0) {
        from = 0;
    }
    // The end is exclusive and a negative one means the end of the sequence: on 500 residues, 0
    // and -1 read all 500, while 10 and 20 read ten. An end beyond the sequence is cut back to its
    // size.
    if (to < 0 || TSeqPos(to) >= vec.size()) {
        to = int(vec.size());
    }
    // Asking first turns unavailable data into a return value, and the buffer is left untouched in
    // that case.
    if (!vec.CanGetRange(TSeqPos(from), TSeqPos(to))) {
        return false;
    }
    vec.GetSeqData(TSeqPos(from), TSeqPos(to), buffer);
    return true;
}

} // namespace

void CBioseqIndex::GetSequence(int from, int to, std::string& buffer)
{
    try {
        // The vector is created on the first request and reused, so repeated reads do not set it
        // up again. Switching the coding to IUPAC makes the residues come back as letters.
        if (!m_SeqVec) {
            m_SeqVec.Reset(new CSeqVector(m_Bsh, CBioseq_Handle::eVectorCoding_Vorn));
            m_SeqVec->SetCoding(CBioseq_Handle::eVectorCoding_Iupac);
        }
        if (!s_GetResidues(*m_SeqVec, from, to, buffer)) {
            m_FetchFailure = true;
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CBioseqIndex::GetSequence: " << e.what());
    }
}

std::string CBioseqIndex::GetSequence(int from, int to)
{
    std::string buffer;
    GetSequence(from, to, buffer);
    return buffer;
}

// ---- descriptor and gap ----

CDescriptorIndex::CDescriptorIndex(const CSeqdesc& sd, CBioseqIndex& bsx)
    : m_Sd(&sd), m_Bsx(&bsx), m_Type(sd.Which())
{
}

CDescriptorIndex::~CDescriptorIndex(void)
{
}

CGapIndex::CGapIndex(TSeqPos start, TSeqPos end, TSeqPos length, const std::string& type,
                     const std::vector<std::string>& evidence, bool unknown_length,
                     bool is_assembly_gap, CBioseqIndex& bsx)
    : m_Bsx(&bsx), m_Start(start), m_End(end), m_Length(length), m_GapType(type),
      m_GapEvidence(evidence), m_IsUnknownLength(unknown_length),
      m_IsAssemblyGap(is_assembly_gap)
{
}

CGapIndex::~CGapIndex(void)
{
}

// ---- feature ----

CFeatureIndex::CFeatureIndex(const CSeq_feat_Handle& sfh, const CMappedFeat& mf,
                             CBioseqIndex& bsx)
    : m_Sfh(sfh), m_Mf(mf), m_Bsx(&bsx), m_Type(CSeqFeatData::e_not_set),
      m_Subtype(CSeqFeatData::eSubtype_bad), m_Start(0), m_End(0)
{
    const CSeq_feat& feat = mf.GetOriginalFeature();
    // Type and subtype come from the original feature and keep their unset values when it has no
    // data, so such a feature falls to the default case in x_InitFeats.
    if (feat.IsSetData()) {
        m_Type = feat.GetData().Which();
        m_Subtype = feat.GetData().GetSubtype();
    }
    m_Fl.Reset(&mf.GetLocation());
    // Positional extremes ignore the strand, so the start is the lowest coordinate: a minus-strand
    // feature covering 100 to 900 has start 100 and end 900. The mapped location is used, so the
    // values are in the coordinates of the indexed Bioseq.
    m_Start = m_Fl->GetStart(eExtreme_Positional);
    m_End = m_Fl->GetStop(eExtreme_Positional);
}

CFeatureIndex::~CFeatureIndex(void)
{
}

CRef<CFeatureIndex> CFeatureIndex::GetBestGene(void)
{
    CRef<CFeatureIndex> result;
    // The Bioseq index owns its features and they refer back weakly, which avoids an ownership
    // cycle. The lock fails once that index is gone, and the answer is then null.
    const CRef<CBioseqIndex> bsx = m_Bsx.Lock();
    if (!bsx) {
        return result;
    }
    try {
        const CMappedFeat gene = feature::GetBestGeneForFeat(
            m_Mf, &bsx->m_FeatTree, nullptr, feature::CFeatTree::eBestGene_TreeThenAssigned);
        if (gene && !gene.IsRemoved()) {
            // Null is also returned when the gene was found but is not among the collected
            // features of this Bioseq.
            result = bsx->GetFeatIndex(gene);
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CFeatureIndex::GetBestGene: " << e.what());
    }
    return result;
}

void CFeatureIndex::GetSequence(int from, int to, std::string& buffer)
{
    try {
        if (!m_SeqVec) {
            const CRef<CBioseqIndex> bsx = m_Bsx.Lock();
            if (!bsx || !m_Fl) {
                return;
            }
            // The vector runs over the feature's location, so positions count along the feature
            // with its intervals joined. For plus-strand intervals 100 to 199 and 300 to 349 it is
            // 150 long, and position 100 is residue 300 of the Bioseq.
            m_SeqVec.Reset(new CSeqVector(*m_Fl, bsx->GetScope(),
                                          CBioseq_Handle::eVectorCoding_Vorn));
            m_SeqVec->SetCoding(CBioseq_Handle::eVectorCoding_Iupac);
        }
        if (!s_GetResidues(*m_SeqVec, from, to, buffer)) {
            SetFetchFailure(true);
        }
    }
    catch (CException& e) {
        SetFetchFailure(true);
        ERR_POST(Error << "Error in CFeatureIndex::GetSequence: " << e.what());
    }
}

std::string CFeatureIndex::GetSequence(int from, int to)
{
    std::string buffer;
    GetSequence(from, to, buffer);
    return buffer;
}

// The flag is kept on the Bioseq index and not on the feature, so CSeqMasterIndex::IsFetchFailure
// can see a failed feature read. Once the Bioseq index is gone there is nowhere to record it and
// the call does nothing.
void CFeatureIndex::SetFetchFailure(bool value)
{
    const CRef<CBioseqIndex> bsx = m_Bsx.Lock();
    if (bsx) {
        bsx->SetFetchFailure(value);
    }
}

} // namespace objects
} // namespace vorn
