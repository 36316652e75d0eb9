// Lengths, ids, strands and extremes of locations; their comparison;
// scope-aware merging, id changes and coverage.

#include "sequence_priv.hpp"

#include <corelib/range_coll.hpp>
#include <objects/seq/seq_id_mapper.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/seq_loc_reverse_complement.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <serial/iterator.hpp>

#include <algorithm>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

[[noreturn]] void s_ThrowUnknownLength(void)
{
    VORN_THROW(CObjmgrUtilException, eUnknownLength, "Unable to determine length");
}

/// Folds part strands into one: plus and unknown give plus, any other
/// disagreement gives other.
class CStrandMerger
{
public:
    CStrandMerger(void) : m_Strand(eNa_strand_unknown), m_Set(false), m_Other(false) {}

    void Add(ENa_strand s)
    {
        if (m_Other) {
            return;
        }
        if (m_Strand == eNa_strand_unknown && s == eNa_strand_plus) {
            m_Strand = eNa_strand_plus;
            m_Set = true;
        }
        else if (m_Strand == eNa_strand_plus && s == eNa_strand_unknown) {
            m_Set = true;
        }
        else if (!m_Set) {
            m_Strand = s;
            m_Set = true;
        }
        else if (s != m_Strand) {
            m_Other = true;
        }
    }
    ENa_strand Get(void) const { return m_Other ? eNa_strand_other : m_Strand; }

private:
    ENa_strand m_Strand;
    bool       m_Set;
    bool       m_Other;
};

/// The first id of the location when every later one names the same
/// sequence; null otherwise, with the reason in `msg` when given.
const CSeq_id* s_FindSingleId(const CSeq_loc& loc, CScope* scope, std::string* msg)
{
    if (msg) {
        msg->clear();
    }
    const CSeq_id* kept = nullptr;
    CSeq_id_Handle kept_h;
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Allow, CSeq_loc_CI::eOrder_Biological);
         it; ++it) {
        const CSeq_id& id = it.GetSeq_id();
        if (id.Which() == CSeq_id::e_not_set) {
            continue;
        }
        if (!kept) {
            kept = &id;
            kept_h = it.GetSeq_id_Handle();
            continue;
        }
        if (!IsSameBioseq(kept_h, it.GetSeq_id_Handle(), scope,
                          CScope::eGetBioseq_LoadIfNeeded)) {
            if (msg) {
                *msg = "Location contains segments on more than one bioseq.";
            }
            return nullptr;
        }
    }
    if (!kept && msg && msg->empty()) {
        *msg = "Location contains no IDs.";
    }
    return kept;
}

} // namespace

// ---- length, identity and extremes ----

TSeqPos GetLength(const CSeq_id& id, CScope* scope)
{
    return scope ? scope->GetSequenceLength(id, 0) : kInvalidSeqPos;
}

TSeqPos GetLength(const CSeq_loc& loc, CScope* scope)
{
    switch (loc.Which()) {
    case CSeq_loc::e_Null:
    case CSeq_loc::e_Empty:
        return 0;
    case CSeq_loc::e_Whole:
        return GetLength(loc.GetWhole(), scope);
    case CSeq_loc::e_Int: {
        const CSeq_interval& ival = loc.GetInt();
        return ival.GetTo() >= ival.GetFrom() ? ival.GetTo() - ival.GetFrom() + 1 : 0;
    }
    case CSeq_loc::e_Packed_int:
        return loc.GetPacked_int().GetLength();
    case CSeq_loc::e_Pnt:
        return 1;
    case CSeq_loc::e_Packed_pnt:
        return TSeqPos(loc.GetPacked_pnt().GetPoints().size());
    case CSeq_loc::e_Mix:
        return GetLength(loc.GetMix(), scope);
    case CSeq_loc::e_Bond:
        return (loc.GetBond().IsSetA() ? 1 : 0) + (loc.GetBond().IsSetB() ? 1 : 0);
    default:
        s_ThrowUnknownLength();
    }
}

TSeqPos GetLength(const CSeq_loc_mix& mix, CScope* scope)
{
    TSeqPos sum = 0;
    for (const CRef<CSeq_loc>& part : mix.Get()) {
        const TSeqPos len = GetLength(*part, scope);
        // an unknown sequence counts for nothing rather than poisoning the sum
        if (len != kInvalidSeqPos) {
            sum += len;
        }
    }
    return sum;
}

bool IsValid(const CSeq_point& pt, CScope* scope)
{
    return pt.GetPoint() < GetLength(pt.GetId(), scope);
}

bool IsValid(const CPacked_seqpnt& pts, CScope* scope)
{
    const TSeqPos len = GetLength(pts.GetId(), scope);
    for (TSeqPos p : pts.GetPoints()) {
        if (p >= len) {
            return false;
        }
    }
    return true;
}

bool IsValid(const CSeq_interval& ival, CScope* scope)
{
    return ival.GetFrom() <= ival.GetTo() && ival.GetTo() < GetLength(ival.GetId(), scope);
}

bool IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2, CScope* scope,
                  CScope::EGetBioseqFlag get_flag)
{
    if (id1 == id2) {
        return true;
    }
    return scope ? scope->IsSameBioseq(id1, id2, get_flag) : false;
}

bool IsSameBioseq(const CSeq_id& id1, const CSeq_id& id2, CScope* scope,
                  CScope::EGetBioseqFlag get_flag)
{
    return IsSameBioseq(CSeq_id_Handle::GetHandle(id1), CSeq_id_Handle::GetHandle(id2),
                        scope, get_flag);
}

const CSeq_id& GetId(const CSeq_loc& loc, CScope* scope)
{
    std::string msg;
    const CSeq_id* id = s_FindSingleId(loc, scope, &msg);
    if (!id) {
        throw CObjmgrUtilException(DIAG_COMPILE_INFO, 0, CObjmgrUtilException::eNotUnique,
                                   msg);
    }
    return *id;
}

CSeq_id_Handle GetIdHandle(const CSeq_loc& loc, CScope* scope)
{
    if (loc.IsNull()) {
        return CSeq_id_Handle();
    }
    try {
        return CSeq_id_Handle::GetHandle(GetId(loc, scope));
    }
    catch (CObjmgrUtilException&) {
        return CSeq_id_Handle();
    }
}

bool IsOneBioseq(const CSeq_loc& loc, CScope* scope)
{
    return s_FindSingleId(loc, scope, nullptr) != nullptr;
}

TSeqPos GetStart(const CSeq_loc& loc, CScope* scope, ESeqLocExtremes ext)
{
    GetId(loc, scope);
    return loc.GetStart(ext);
}

TSeqPos GetStop(const CSeq_loc& loc, CScope* scope, ESeqLocExtremes ext)
{
    GetId(loc, scope);
    if (loc.IsWhole() && scope) {
        CBioseq_Handle bh = GetBioseqFromSeqLoc(loc, *scope, CScope::eGetBioseq_LoadedOnly);
        if (bh) {
            return bh.GetBioseqLength() - 1;
        }
    }
    return loc.GetStop(ext);
}

ENa_strand GetStrand(const CSeq_loc& loc, CScope* scope)
{
    switch (loc.Which()) {
    case CSeq_loc::e_Whole:
        return eNa_strand_both;
    case CSeq_loc::e_Int:
        return loc.GetInt().IsSetStrand() ? loc.GetInt().GetStrand() : eNa_strand_unknown;
    case CSeq_loc::e_Pnt:
        return loc.GetPnt().IsSetStrand() ? loc.GetPnt().GetStrand() : eNa_strand_unknown;
    case CSeq_loc::e_Packed_pnt:
        return loc.GetPacked_pnt().IsSetStrand() ? loc.GetPacked_pnt().GetStrand()
                                                 : eNa_strand_unknown;
    default:
        break;
    }
    if (!IsOneBioseq(loc, scope)) {
        return eNa_strand_unknown;
    }
    CStrandMerger merged;
    switch (loc.Which()) {
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& ival : loc.GetPacked_int().Get()) {
            merged.Add(ival->IsSetStrand() ? ival->GetStrand() : eNa_strand_unknown);
        }
        return merged.Get();
    case CSeq_loc::e_Mix:
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            if (part->IsNull() || part->IsEmpty()) {
                continue;
            }
            merged.Add(GetStrand(*part, nullptr));
        }
        return merged.Get();
    case CSeq_loc::e_Bond: {
        const CSeq_bond& bond = loc.GetBond();
        const ENa_strand a = bond.GetA().IsSetStrand() ? bond.GetA().GetStrand()
                                                       : eNa_strand_unknown;
        const ENa_strand b = bond.IsSetB() && bond.GetB().IsSetStrand()
            ? bond.GetB().GetStrand() : eNa_strand_unknown;
        if (a == eNa_strand_unknown && b != eNa_strand_unknown) {
            return b;
        }
        if (b == eNa_strand_unknown && a != eNa_strand_unknown) {
            return a;
        }
        return a == b ? a : eNa_strand_other;
    }
    default:
        return eNa_strand_unknown;
    }
}

CSeq_loc* SeqLocRevCmpl(const CSeq_loc& loc, CScope*)
{
    return GetReverseComplement(loc, nullptr);
}

TSeqPos LocationOffset(const CSeq_loc& outer, const CSeq_loc& inner, EOffsetType how,
                       CScope* scope)
{
    SRelLoc rel(outer, inner, scope);
    if (rel.m_RelRanges.empty()) {
        return kInvalidSeqPos;
    }
    bool from_end = false;
    switch (how) {
    case eOffsetFromBioEnd:
        from_end = true;
        break;
    case eOffsetFromLowEnd:
        from_end = s_IsReverse(GetStrand(outer, scope));
        break;
    case eOffsetFromHighEnd:
        from_end = !s_IsReverse(GetStrand(outer, scope));
        break;
    default:
        break;
    }
    if (from_end) {
        return GetLength(outer, scope) - rel.m_RelRanges.back()->GetTo() - 1;
    }
    return rel.m_RelRanges.front()->GetFrom();
}

// ---- comparison ----

CSeq_id_Handle s_GetSynHandle(const CSeq_id_Handle& idh, TSynMap& syns, CScope* scope)
{
    TSynMap::const_iterator found = syns.find(idh);
    if (found != syns.end()) {
        return found->second;
    }
    for (const auto& entry : syns) {
        if (IsSameBioseq(entry.first, idh, scope, CScope::eGetBioseq_LoadIfNeeded)) {
            CSeq_id_Handle rep = entry.second;
            syns[idh] = rep;
            return rep;
        }
    }
    syns[idh] = idh;
    return idh;
}

TRangeInfo s_PartRange(const CSeq_loc_CI& it, CScope* scope)
{
    if (it.IsWhole()) {
        return TRangeInfo(0, GetLength(it.GetSeq_id(), scope));
    }
    return it.GetRange();
}

void s_SeqLocToRangeInfoMap(const CSeq_loc& loc, TRangeInfoMap& infos, TSynMap& syns,
                            CScope* scope)
{
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Positional);
         it; ++it) {
        infos[s_GetSynHandle(it.GetSeq_id_Handle(), syns, scope)].push_back(
            s_PartRange(it, scope));
    }
    for (auto& entry : infos) {
        std::sort(entry.second.begin(), entry.second.end(), s_RangeLess);
    }
}

namespace {

bool s_SameRanges(const TRangeInfoMap& a, const TRangeInfoMap& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.size() != ib->second.size()) {
            return false;
        }
        for (size_t i = 0; i < ia->second.size(); ++i) {
            if (ia->second[i].GetFrom() != ib->second[i].GetFrom() ||
                ia->second[i].GetToOpen() != ib->second[i].GetToOpen()) {
                return false;
            }
        }
    }
    return true;
}

bool s_Contains(const TRangeInfo& outer, const TRangeInfo& inner)
{
    return outer.GetFrom() <= inner.GetFrom() && outer.GetToOpen() >= inner.GetToOpen();
}

ELocCompare s_CompareOverlapping(const CSeq_loc& loc1, const CSeq_loc& loc2, TSynMap& syns,
                                 CScope* scope)
{
    TRangeInfoMap m1, m2;
    s_SeqLocToRangeInfoMap(loc1, m1, syns, scope);
    s_SeqLocToRangeInfoMap(loc2, m2, syns, scope);
    if (s_SameRanges(m1, m2)) {
        return eLocIdentical;
    }

    bool inside = true, overlap = false;
    for (const auto& entry : m1) {
        TRangeInfoMap::const_iterator other = m2.find(entry.first);
        if (other == m2.end()) {
            inside = false;
            if (overlap) {
                break;
            }
            continue;
        }
        for (const TRangeInfo& m : entry.second) {
            bool held = false;
            for (const TRangeInfo& y : other->second) {
                if (y.GetFrom() < m.GetToOpen() && m.GetFrom() < y.GetToOpen()) {
                    overlap = true;
                    if (s_Contains(y, m)) {
                        held = true;
                        break;
                    }
                }
            }
            if (!held) {
                inside = false;
                if (overlap) {
                    break;
                }
            }
        }
        if (!inside && overlap) {
            break;
        }
    }

    bool holds = true;
    for (const auto& entry : m2) {
        TRangeInfoMap::const_iterator mine = m1.find(entry.first);
        if (mine == m1.end()) {
            holds = false;
            break;
        }
        for (const TRangeInfo& y : entry.second) {
            bool found = false;
            for (const TRangeInfo& m : mine->second) {
                if (s_Contains(m, y)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                holds = false;
                break;
            }
        }
        if (!holds) {
            break;
        }
    }
    if (holds) {
        return eLocHoldsOther;
    }
    return inside ? eLocInsideOther : overlap ? eLocOverlapping : eLocDisjoint;
}

/// Whether the first location ends where the second begins.
bool s_CheckAbutting(const CSeq_loc& loc1, const CSeq_loc& loc2, TSynMap& syns,
                     CScope* scope, ESeqLocExtremes ext)
{
    const CSeq_loc_CI::ESeqLocOrder order = ext == eExtreme_Positional
        ? CSeq_loc_CI::eOrder_Positional : CSeq_loc_CI::eOrder_Biological;
    CSeq_loc_CI last1(loc1, CSeq_loc_CI::eEmpty_Allow, order);
    CSeq_loc_CI first2(loc2, CSeq_loc_CI::eEmpty_Allow, order);
    if (last1.GetSize() > 0) {
        last1.SetPos(last1.GetSize() - 1);
    }
    // on a location without parts these raise the iterator's own error
    const CSeq_id_Handle rep1 = s_GetSynHandle(last1.GetSeq_id_Handle(), syns, scope);
    const CSeq_id_Handle rep2 = s_GetSynHandle(first2.GetSeq_id_Handle(), syns, scope);
    const TRangeInfo r1 = last1.GetRange(), r2 = first2.GetRange();
    if (r1.Empty() || r2.Empty() || last1.IsWhole() || first2.IsWhole() || rep1 != rep2) {
        return false;
    }
    if (ext == eExtreme_Positional) {
        return r1.GetToOpen() == r2.GetFrom();
    }
    const bool rev1 = s_IsReverse(last1.GetStrand());
    const bool rev2 = s_IsReverse(first2.GetStrand());
    if (!rev1 && !rev2) {
        return r1.GetToOpen() == r2.GetFrom();
    }
    if (rev1 && rev2) {
        return r2.GetToOpen() == r1.GetFrom();
    }
    return false;
}

} // namespace

ELocCompare Compare(const CSeq_loc& loc1, const CSeq_loc& loc2, CScope* scope)
{
    TSynMap syns;
    return s_CompareOverlapping(loc1, loc2, syns, scope);
}

ELocCompare Compare(const CSeq_loc& loc1, const CSeq_loc& loc2, CScope* scope,
                    TCompareFlags flags)
{
    TSynMap syns;
    if (flags & fCmpAdjacent) {
        const bool adjacent = s_CheckAbutting(
            loc1, loc2, syns, scope,
            (flags & fCmpPositional) ? eExtreme_Positional : eExtreme_Biological);
        if (flags & fCmpOverlap) {
            const ELocCompare r = s_CompareOverlapping(loc1, loc2, syns, scope);
            if (!adjacent) {
                return r;
            }
            return r != eLocDisjoint ? eLocAdjacentOverlapping : eLocAdjacent;
        }
        return adjacent ? eLocAdjacent : eLocDisjoint;
    }
    if (flags & fCmpOverlap) {
        return s_CompareOverlapping(loc1, loc2, syns, scope);
    }
    return eLocDisjoint;
}

// ---- synonyms, id changes, merging and coverage ----

namespace {

/// Distinct positions per id as written; touching ranges join.
struct SCoverageCollector
{
    typedef std::map<CSeq_id_Handle, CRangeCollection<TSeqPos>> TRangeMap;

    void Add(const CSeq_id& id, TSeqPos first, TSeqPos last)
    {
        m_Ranges[CSeq_id_Handle::GetHandle(id)].Add(
            CRange<TSeqPos>(first, last + 1));
    }

    void Add(const CSeq_loc& loc, CScope* scope)
    {
        switch (loc.Which()) {
        case CSeq_loc::e_Null:
        case CSeq_loc::e_Empty:
            break;
        case CSeq_loc::e_Whole:
            Add(loc.GetWhole(), 0, GetLength(loc.GetWhole(), scope) - 1);
            break;
        case CSeq_loc::e_Int:
            Add(loc.GetInt().GetId(), loc.GetInt().GetFrom(), loc.GetInt().GetTo());
            break;
        case CSeq_loc::e_Packed_int:
            for (const CRef<CSeq_interval>& ival : loc.GetPacked_int().Get()) {
                Add(ival->GetId(), ival->GetFrom(), ival->GetTo());
            }
            break;
        case CSeq_loc::e_Pnt:
            Add(loc.GetPnt().GetId(), loc.GetPnt().GetPoint(), loc.GetPnt().GetPoint());
            break;
        case CSeq_loc::e_Packed_pnt:
            for (TSeqPos p : loc.GetPacked_pnt().GetPoints()) {
                Add(loc.GetPacked_pnt().GetId(), p, p);
            }
            break;
        case CSeq_loc::e_Mix:
            for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
                Add(*part, scope);
            }
            break;
        case CSeq_loc::e_Bond:
            Add(loc.GetBond().GetA().GetId(), loc.GetBond().GetA().GetPoint(),
                loc.GetBond().GetA().GetPoint());
            if (loc.GetBond().IsSetB()) {
                Add(loc.GetBond().GetB().GetId(), loc.GetBond().GetB().GetPoint(),
                    loc.GetBond().GetB().GetPoint());
            }
            break;
        default:
            VORN_THROW(CObjmgrUtilException, eUnknownLength, "Unable to determine coverage");
        }
    }

    TSeqPos GetTotal(void) const
    {
        TSeqPos total = 0;
        for (const auto& entry : m_Ranges) {
            for (const CRange<TSeqPos>& r : entry.second) {
                if (r.GetFrom() < r.GetToOpen()) {
                    total += r.GetToOpen() - r.GetFrom();
                }
            }
        }
        return total;
    }

    TRangeMap m_Ranges;
};

} // namespace

} // namespace sequence

CDefaultSynonymMapper::CDefaultSynonymMapper(CScope* scope)
    : m_IdMapper(CSeq_id_Mapper::GetInstance()),
      m_Scope(scope)
{
}

CDefaultSynonymMapper::~CDefaultSynonymMapper(void)
{
}

CSeq_id_Handle CDefaultSynonymMapper::GetBestSynonym(const CSeq_id& id)
{
    CSeq_id_Handle h = CSeq_id_Handle::GetHandle(id);
    if (!m_Scope || id.Which() == CSeq_id::e_not_set) {
        return h;
    }
    TSynonymMap::const_iterator cached = m_SynMap.find(h);
    if (cached != m_SynMap.end()) {
        return cached->second;
    }
    CConstRef<CSynonymsSet> syns = m_Scope->GetSynonyms(h);
    const int kNoRank = 99999;
    int best_rank = kNoRank;
    CSeq_id_Handle best;
    for (CSynonymsSet::const_iterator it = syns->begin(); it != syns->end(); ++it) {
        CSeq_id_Handle s = CSynonymsSet::GetSeq_id_Handle(it);
        CConstRef<CSeq_id> sid = s.GetSeqId();
        const int rank = sid->AdjustScore(sid->BaseBestRankScore());
        if (rank < best_rank) {
            best_rank = rank;
            best = s;
        }
    }
    if (!best) {
        m_SynMap[h] = h;
        return h;
    }
    // one lookup answers every id of the sequence
    for (CSynonymsSet::const_iterator it = syns->begin(); it != syns->end(); ++it) {
        m_SynMap[CSynonymsSet::GetSeq_id_Handle(it)] = best;
    }
    return best;
}

CDefaultLengthGetter::CDefaultLengthGetter(CScope* scope)
    : m_Scope(scope)
{
}

CDefaultLengthGetter::~CDefaultLengthGetter(void)
{
}

TSeqPos CDefaultLengthGetter::GetLength(const CSeq_id& id)
{
    if (id.Which() == CSeq_id::e_not_set) {
        return 0;
    }
    if (m_Scope) {
        CBioseq_Handle bh = m_Scope->GetBioseqHandle(id);
        if (bh) {
            return bh.GetBioseqLength();
        }
    }
    VORN_THROW(CException, eUnknown, "Can not get length of whole location");
}

namespace sequence {

CRef<CSeq_loc> Seq_loc_Merge(const CSeq_loc& loc, int flags, CScope* scope)
{
    CDefaultSynonymMapper syns(scope);
    return loc.Merge(flags, &syns);
}

CRef<CSeq_loc> Seq_loc_Add(const CSeq_loc& loc1, const CSeq_loc& loc2, int flags,
                           CScope* scope)
{
    CDefaultSynonymMapper syns(scope);
    return loc1.Add(loc2, flags, &syns);
}

CRef<CSeq_loc> Seq_loc_Subtract(const CSeq_loc& loc1, const CSeq_loc& loc2, int flags,
                                CScope* scope)
{
    CDefaultSynonymMapper syns(scope);
    CDefaultLengthGetter lengths(scope);
    return loc1.Subtract(loc2, flags, &syns, &lengths);
}

void ChangeSeqId(CSeq_id* id, bool best, CScope* scope)
{
    if (!scope || !id) {
        return;
    }
    CBioseq_Handle bh = scope->GetBioseqHandle(*id);
    CConstRef<CBioseq> seq = bh.GetBioseqCore();
    const CSeq_id* chosen = nullptr;
    int chosen_rank = 2147483647;
    for (const CRef<CSeq_id>& cand : seq->GetId()) {
        const int rank = best ? CSeq_id::BestRank(cand) : CSeq_id::WorstRank(cand);
        if (rank < chosen_rank) {
            chosen_rank = rank;
            chosen = cand.GetPointer();
        }
    }
    if (!chosen) {
        return;
    }
    CSeq_id copy;
    copy.Assign(*chosen);
    id->Reset();
    id->Assign(copy);
}

void ChangeSeqLocId(CSeq_loc* loc, bool best, CScope* scope)
{
    if (!scope || !loc) {
        return;
    }
    for (CTypeIterator<CSeq_id> it{CBeginInfo(*loc)}; it; ++it) {
        ChangeSeqId(&*it, best, scope);
    }
}

TSeqPos GetCoverage(const CSeq_loc& loc, CScope* scope)
{
    switch (loc.Which()) {
    case CSeq_loc::e_Packed_int:
    case CSeq_loc::e_Packed_pnt:
    case CSeq_loc::e_Mix:
    case CSeq_loc::e_Bond: {
        SCoverageCollector coll;
        coll.Add(loc, scope);
        return coll.GetTotal();
    }
    default:
        // a single range covers what it is long
        return GetLength(loc, scope);
    }
}

} // namespace sequence
} // namespace objects
} // namespace vorn
