// The location set operations: merge, add, subtract and intersect, over
// the parts of a location grouped by sequence and written back as a new
// location.

#include "seq_loc_ranges.hpp"
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/range_coll.hpp>
#include "seq_loc_util.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// Works on locations by reading their parts into records of range, fuzz and strand, combining the
// records and writing them to a new location. Merge and Add go through s_Merge; Subtract first
// gathers the other operand in SSubtracted and cuts each part with it, and Intersect is built from
// two Subtract calls. Flags choose the route: one span on a single id, maps per strand side that
// are sorted before merging, or a comparison with just the previous range. The last two routes
// hold ranges back until a closing Flush, so leaving that call out loses them.
typedef CRangeWithFuzz::TRange TRange;
typedef CRangeWithFuzz::TFuzz TFuzz;

// An unknown strand counts as direct, along with plus and both.
bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

// Gives the last position inside the range: an open end of 20 gives 19.
TSeqPos s_To(const TRange& r)
{
    return r.GetToOpen() - 1;
}

/// +1 upwards, -1 downwards, 0 for a limit with no direction.
int s_Direction(CInt_fuzz::ELim lim, ENa_strand strand)
{
    switch (lim) {
    case CInt_fuzz::eLim_gt: return 1;
    case CInt_fuzz::eLim_lt: return -1;
    // gt and lt point the same way on both strands, but tr and tl swap on a reverse one. tr on
    // minus gives -1 like lt, so x_AddFuzz sees these two as agreeing.
    case CInt_fuzz::eLim_tr: return s_IsReverse(strand) ? -1 : 1;
    case CInt_fuzz::eLim_tl: return s_IsReverse(strand) ? 1 : -1;
    default:                 return 0;
    }
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Working records

CRangeWithFuzz::CRangeWithFuzz(const CSeq_loc_CI& it)
    : m_Range(it.GetRange()), m_Fuzz_from(it.GetFuzzFrom()), m_Fuzz_to(it.GetFuzzTo()),
      m_Strand(it.GetStrand())
{
}

// Range and strand are copied while the fuzz references are handed over, so the source keeps its
// positions but ends up without fuzz.
CRangeWithFuzz& CRangeWithFuzz::operator=(CRangeWithFuzz&& other)
{
    m_Range = other.m_Range;
    m_Strand = other.m_Strand;
    m_Fuzz_from = std::move(other.m_Fuzz_from);
    m_Fuzz_to = std::move(other.m_Fuzz_to);
    other.m_Fuzz_from.Reset();
    other.m_Fuzz_to.Reset();
    return *this;
}

// Puts a new object in `end`, a copy of `source` or a blank one, and returns it for editing. The
// object held before is not edited, because other records and the location being read can share
// it.
CRef<CInt_fuzz> CRangeWithFuzz::x_SetFuzz(TFuzz& end, const CInt_fuzz* source)
{
    TFuzz keep(source);
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    if (source) {
        fuzz->Assign(*source);
    }
    end.Reset(fuzz.GetPointer());
    return fuzz;
}

// Combines the fuzz of two range ends. If one is missing the other is used, equal kinds follow the
// rule of that kind, and different kinds become eLim_unk. `end` has to belong to this record,
// since its limit is judged by m_Strand.
void CRangeWithFuzz::x_AddFuzz(TFuzz& end, const TFuzz& other, ENa_strand other_strand)
{
    TFuzz o_ref(other);
    if (!end) {
        if (o_ref) {
            x_SetFuzz(end, o_ref.GetPointer());
        }
        return;
    }
    if (!o_ref) {
        return;
    }
    // Both objects are held by reference here so that f and o stay valid while x_SetFuzz replaces
    // what `end` points to.
    TFuzz f_ref(end);
    const CInt_fuzz& f = *f_ref;
    const CInt_fuzz& o = *o_ref;
    if (f.Which() != o.Which()) {
        x_SetFuzz(end, nullptr)->SetLim(CInt_fuzz::eLim_unk);
        return;
    }
    switch (f.Which()) {
    case CInt_fuzz::e_P_m:
        // The larger tolerance wins: 3 combined with 5 gives 5, and 5 combined with 3 leaves the
        // object alone.
        if (o.GetP_m() > f.GetP_m()) {
            x_SetFuzz(end, nullptr)->SetP_m(o.GetP_m());
        }
        break;
    case CInt_fuzz::e_Range: {
        const CInt_fuzz::TRange& fr = f.GetRange();
        const CInt_fuzz::TRange& orng = o.GetRange();
        TSeqPos fmin = fr.GetMin(), fmax = fr.GetMax();
        TSeqPos omin = orng.GetMin(), omax = orng.GetMax();
        // The result spans both: 10..20 with 15..30 gives 10..30. A range lying inside the present
        // one changes nothing.
        if (omin < fmin || omax > fmax) {
            CRef<CInt_fuzz> n = x_SetFuzz(end, nullptr);
            n->SetRange().SetMin(std::min(fmin, omin));
            n->SetRange().SetMax(std::max(fmax, omax));
        }
        break;
    }
    case CInt_fuzz::e_Pct:
        if (o.GetPct() > f.GetPct()) {
            x_SetFuzz(end, nullptr)->SetPct(o.GetPct());
        }
        break;
    case CInt_fuzz::e_Alt: {
        // The other alternatives are appended to a copy, so a position listed in both occurs
        // twice.
        CRef<CInt_fuzz> n = x_SetFuzz(end, &f);
        n->SetAlt().insert(n->SetAlt().end(), o.GetAlt().begin(), o.GetAlt().end());
        break;
    }
    case CInt_fuzz::e_Lim: {
        int df = s_Direction(f.GetLim(), m_Strand);
        int dof = s_Direction(o.GetLim(), other_strand);
        // Limits with the same direction agree even if their kinds differ, and the one already
        // held stays. Opposite ones, such as lt and gt, fall through to eLim_unk.
        if (df != 0 && df == dof) {
            break;
        }
        if (df == 0 && dof == 0 && f.GetLim() == o.GetLim()) {
            break;
        }
        x_SetFuzz(end, nullptr)->SetLim(CInt_fuzz::eLim_unk);
        break;
    }
    default:
        end.Reset();
        break;
    }
}

CSeq_id_Handle_Wrapper::CSeq_id_Handle_Wrapper(const CSeq_id_Handle& idh, const CSeq_id& id)
    : m_Handle(idh)
{
    // A local id with a string is kept as given, and GetSeqId() then prefers it to the id of the
    // handle. Results therefore show this id even where the mapper chose another synonym as the
    // handle.
    if (id.IsLocal() && id.GetLocal().IsStr()) {
        m_Id.Reset(&id);
    }
}

CConstRef<CSeq_id> CSeq_id_Handle_Wrapper::GetSeqId(void) const
{
    return m_Id ? m_Id : m_Handle.GetSeqId();
}

namespace {

/// 0 whole, 1 empty, 2 a range with positions.
int s_RangeClass(const TRange& r)
{
    return r.IsWhole() ? 0 : r.Empty() ? 1 : 2;
}

} // namespace

bool CRange_Less::operator()(const CRangeWithFuzz& a, const CRangeWithFuzz& b) const
{
    int ca = s_RangeClass(a.m_Range), cb = s_RangeClass(b.m_Range);
    // Whole ranges come first and empty ones second, whatever their positions. Two of the same
    // class compare as equivalent, which keeps the ordering valid for std::sort.
    if (ca != 2 || cb != 2) {
        return ca < cb;
    }
    if (a.m_Range.GetFrom() != b.m_Range.GetFrom()) {
        return a.m_Range.GetFrom() < b.m_Range.GetFrom();
    }
    return a.m_Range.GetToOpen() < b.m_Range.GetToOpen();
}

// Orders by last position downwards, so that a reverse strand is met in its reading direction. On
// equal ends the longer range comes first: 20..29, then 10..19, then 15..19.
bool CRange_ReverseLess::operator()(const CRangeWithFuzz& a, const CRangeWithFuzz& b) const
{
    int ca = s_RangeClass(a.m_Range), cb = s_RangeClass(b.m_Range);
    if (ca != 2 || cb != 2) {
        return ca < cb;
    }
    if (s_To(a.m_Range) != s_To(b.m_Range)) {
        return s_To(a.m_Range) > s_To(b.m_Range);
    }
    return a.m_Range.GetFrom() < b.m_Range.GetFrom();
}

// Tries to absorb `next` into `acc`; on false `acc` is unchanged and the caller has to keep `next`
// separately. Containment is tested first, then overlap, then abutting, each under its own flag.
// In the first two, an end shared by both ranges gets the combined fuzz, and otherwise the outer
// range supplies it.
bool x_TryMergeRange(CRangeWithFuzz& acc, ENa_strand acc_strand, const CRangeWithFuzz& next,
                     ENa_strand next_strand, int flags)
{
    // Just the side is compared, so a plus range can merge with one whose strand is unknown.
    if (!(flags & CSeq_loc::fOpIgnoreStrand) &&
        s_IsReverse(acc_strand) != s_IsReverse(next_strand)) {
        return false;
    }
    TSeqPos af = acc.m_Range.GetFrom(), at = s_To(acc.m_Range);
    TSeqPos nf = next.m_Range.GetFrom(), nt = s_To(next.m_Range);
    if (flags & CSeq_loc::fOpMergeContained) {
        if (af <= nf && nt <= at) {
            if (af == nf) {
                acc.x_AddFuzz(acc.m_Fuzz_from, next.m_Fuzz_from, next.m_Strand);
            }
            if (at == nt) {
                acc.x_AddFuzz(acc.m_Fuzz_to, next.m_Fuzz_to, next.m_Strand);
            }
            return true;
        }
        // Here `next` is the larger one. CRange_Less puts 10..20 before 10..30, so the accumulated
        // range has to be able to give way to a later one.
        if ((af > nf && nt >= at) || (af == nf && nt > at)) {
            if (af == nf) {
                acc.x_AddFuzz(acc.m_Fuzz_from, next.m_Fuzz_from, next.m_Strand);
            } else {
                acc.m_Fuzz_from = next.m_Fuzz_from;
            }
            if (at == nt) {
                acc.x_AddFuzz(acc.m_Fuzz_to, next.m_Fuzz_to, next.m_Strand);
            } else {
                acc.m_Fuzz_to = next.m_Fuzz_to;
            }
            acc.m_Range = next.m_Range;
            acc.m_Strand = next.m_Strand;
            return true;
        }
    }
    TSeqPos ato = acc.m_Range.GetToOpen(), nto = next.m_Range.GetToOpen();
    // Half-open ends make this a strict overlap: 10..19 with 15..25 tests 20 > 15, while 10..19
    // with 20..29 tests 20 > 20 and is left to the abutting case. Nested ranges also join here if
    // the containment flag is off.
    if ((flags & CSeq_loc::fOpMergeOverlapping) && std::min(ato, nto) > std::max(af, nf)) {
        if (nf < af) {
            acc.m_Fuzz_from = next.m_Fuzz_from;
        } else if (nf == af) {
            acc.x_AddFuzz(acc.m_Fuzz_from, next.m_Fuzz_from, next.m_Strand);
        }
        if (nto > ato) {
            acc.m_Fuzz_to = next.m_Fuzz_to;
        } else if (nto == ato) {
            acc.x_AddFuzz(acc.m_Fuzz_to, next.m_Fuzz_to, next.m_Strand);
        }
        acc.m_Range.Set(std::min(af, nf), std::max(ato, nto));
        return true;
    }
    // Abutting depends on the order of arrival. On the direct side 10..19 must come before 20..29
    // (20 == 20); on the reverse side 20..29 must come first. The fuzz at the seam is dropped and
    // the far end takes that of `next`.
    if (flags & CSeq_loc::fOpMergeAbutting) {
        if (!s_IsReverse(acc_strand) && ato == nf) {
            acc.m_Range.SetToOpen(nto);
            acc.m_Fuzz_to = next.m_Fuzz_to;
            return true;
        }
        if (s_IsReverse(acc_strand) && af == nto) {
            acc.m_Range.SetFrom(nf);
            acc.m_Fuzz_from = next.m_Fuzz_from;
            return true;
        }
    }
    return false;
}

// Each id stands for itself, so without a caller's mapper two ids are not joined as synonyms.
CSeq_id_Handle CDummySynonymMapper::GetBestSynonym(const CSeq_id& id)
{
    return CSeq_id_Handle::GetHandle(id);
}

// Reports the length as unknown, upon which s_WholeToLength leaves a whole range whole.
TSeqPos CDummyLengthGetter::GetLength(const CSeq_id&)
{
    return kInvalidSeqPos;
}

/////////////////////////////////////////////////////////////////////////////
// Reading parts and writing ranges

namespace {

typedef CSeq_id_Handle_Wrapper TKey;
typedef std::vector<CRangeWithFuzz> TRangeVec;
typedef std::map<TKey, TRangeVec> TRangesById;

/// One part as the set operations see it.
struct SPart
{
    TKey               key;
    CRangeWithFuzz     rec;
    ENa_strand         strand;
    // The id as the location has it, which can differ from the synonym in `key`; lengths are
    // looked up with this one.
    CConstRef<CSeq_id> id;
};

SPart s_ReadPart(const CSeq_loc_CI& it, ISynonymMapper& mapper)
{
    const CSeq_id& id = it.GetSeq_id();
    CSeq_id_Handle idh;
    // A part without an id keeps an empty handle, the mark by which later steps recognise it and
    // write a null.
    if (id.Which() != CSeq_id::e_not_set) {
        idh = mapper.GetBestSynonym(id);
    }
    return SPart{TKey(idh, id), CRangeWithFuzz(it), it.GetStrand(), CConstRef<CSeq_id>(&id)};
}

template <class TFunc>
void s_ForEachPart(const CSeq_loc& loc, ISynonymMapper& mapper, TFunc func)
{
    // Empty parts are passed on as well, so callers must cope with them. Biological order matters
    // to adjacent mode, which compares neighbours as they arrive.
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Allow, CSeq_loc_CI::eOrder_Biological); it;
         ++it) {
        func(s_ReadPart(it, mapper));
    }
}

// The result gets its own id object, so editing it later cannot change the source location.
CRef<CSeq_id> s_NewId(const TKey& key)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(*key.GetSeqId());
    return id;
}

void s_SetInterval(CSeq_loc& loc, const TKey& key, const CRangeWithFuzz& rg, ENa_strand strand)
{
    CSeq_interval& itv = loc.SetInt();
    itv.SetId(*s_NewId(key));
    itv.SetFrom(rg.m_Range.GetFrom());
    itv.SetTo(s_To(rg.m_Range));
    // An unknown strand is left unset instead of being stored as a value.
    if (strand != eNa_strand_unknown) {
        itv.SetStrand(strand);
    }
    if (rg.m_Fuzz_from) {
        itv.SetFuzz_from(*g_CopyFuzz(*rg.m_Fuzz_from));
    }
    if (rg.m_Fuzz_to) {
        itv.SetFuzz_to(*g_CopyFuzz(*rg.m_Fuzz_to));
    }
}

void s_SetElement(CSeq_loc& loc, const TKey& key, const CRangeWithFuzz& rg, ENa_strand strand)
{
    // This test has to come first, because the other forms copy the id of the key through s_NewId.
    if (!key.GetHandle()) {
        loc.SetNull();
        return;
    }
    const TRange& r = rg.m_Range;
    if (r.IsWhole()) {
        loc.SetWhole(*s_NewId(key));
    } else if (r.Empty()) {
        // A point has room for one fuzz. 5..5 with lt at its start and gt at its end stays an
        // interval; with equal fuzz at both ends, or at one end only, it becomes a point.
        loc.SetEmpty(*s_NewId(key));
    } else if (r.GetLength() == 1 &&
               !(rg.m_Fuzz_from && rg.m_Fuzz_to && !rg.m_Fuzz_from->Equals(*rg.m_Fuzz_to))) {
        CSeq_point& pnt = loc.SetPnt();
        pnt.SetId(*s_NewId(key));
        pnt.SetPoint(r.GetFrom());
        if (strand != eNa_strand_unknown) {
            pnt.SetStrand(strand);
        }
        const TFuzz& fuzz = rg.m_Fuzz_from ? rg.m_Fuzz_from : rg.m_Fuzz_to;
        if (fuzz) {
            pnt.SetFuzz(*g_CopyFuzz(*fuzz));
        }
    } else {
        s_SetInterval(loc, key, rg, strand);
    }
}

// The first element becomes the location itself and a second one turns it into a mix, so a lone
// range is not wrapped.
void x_AppendRange(CSeq_loc& dst, const CSeq_id_Handle_Wrapper& key, const CRangeWithFuzz& rg,
                   ENa_strand strand)
{
    if (dst.Which() == CSeq_loc::e_not_set) {
        s_SetElement(dst, key, rg, strand);
        return;
    }
    if (!dst.IsMix()) {
        dst.ChangeToMix();
    }
    CRef<CSeq_loc> elem(new CSeq_loc);
    s_SetElement(*elem, key, rg, strand);
    dst.SetMix().Set().push_back(elem);
}

void x_FlushIdMap(CSeq_loc& dst, TRangesById& id_map, ENa_strand strand, int flags)
{
    for (auto& entry : id_map) {
        // One null is written for the entry, however many records it holds.
        if (!entry.first.GetHandle()) {
            x_AppendRange(dst, entry.first, CRangeWithFuzz(), eNa_strand_unknown);
            continue;
        }
        TRangeVec& recs = entry.second;
        // Subtract creates the entry before cutting, so a sequence can arrive here with nothing
        // left. Without this test the default `acc` would be written for it.
        if (recs.empty()) {
            continue;
        }
        // The order must suit the abutting test in x_TryMergeRange. On minus, 10..19 and 20..29
        // are visited as 20..29 and then 10..19, which is the sequence that joins.
        if (strand == eNa_strand_minus) {
            std::sort(recs.begin(), recs.end(), CRange_ReverseLess());
        } else {
            std::sort(recs.begin(), recs.end(), CRange_Less());
        }
        CRangeWithFuzz acc;
        for (size_t i = 0; i < recs.size(); ++i) {
            if (!x_TryMergeRange(acc, strand, recs[i], strand, flags)) {
                if (i > 0) {
                    x_AppendRange(dst, entry.first, acc, strand);
                }
                acc = recs[i];
            }
        }
        // The last run has no following record to push it out, so it is written here.
        x_AppendRange(dst, entry.first, acc, strand);
    }
}

/// The range every position of which lies between the lowest and the
/// highest of both, with the fuzz of the ends that stay or move.
void s_UniteRange(CRangeWithFuzz& acc, const CRangeWithFuzz& r)
{
    // An empty range moves no end; it can only add its fuzz where an end coincides. Handling it
    // first keeps its bounds out of the comparisons below.
    if (r.m_Range.Empty()) {
        if (acc.m_Range.GetFrom() == r.m_Range.GetFrom()) {
            acc.x_AddFuzz(acc.m_Fuzz_from, r.m_Fuzz_from, r.m_Strand);
        }
        if (acc.m_Range.GetToOpen() == r.m_Range.GetToOpen()) {
            acc.x_AddFuzz(acc.m_Fuzz_to, r.m_Fuzz_to, r.m_Strand);
        }
        return;
    }
    if (acc.m_Range.Empty()) {
        acc.m_Range = r.m_Range;
        acc.m_Fuzz_from = r.m_Fuzz_from;
        acc.m_Fuzz_to = r.m_Fuzz_to;
        return;
    }
    // Gaps are covered too: 10..19 united with 30..39 gives 10..39, keeping the fuzz at 10 and
    // taking the new one at 39.
    if (r.m_Range.GetFrom() < acc.m_Range.GetFrom()) {
        acc.m_Range.SetFrom(r.m_Range.GetFrom());
        acc.m_Fuzz_from = r.m_Fuzz_from;
    } else if (r.m_Range.GetFrom() == acc.m_Range.GetFrom()) {
        acc.x_AddFuzz(acc.m_Fuzz_from, r.m_Fuzz_from, r.m_Strand);
    }
    if (r.m_Range.GetToOpen() > acc.m_Range.GetToOpen()) {
        acc.m_Range.SetToOpen(r.m_Range.GetToOpen());
        acc.m_Fuzz_to = r.m_Fuzz_to;
    } else if (r.m_Range.GetToOpen() == acc.m_Range.GetToOpen()) {
        acc.x_AddFuzz(acc.m_Fuzz_to, r.m_Fuzz_to, r.m_Strand);
    }
}

/// The one id and strand a single-range result is written on.
class CSingleRange
{
public:
    CSingleRange(void) : m_HasId(false), m_Strand(eNa_strand_unknown) {}

    /// False for a part without id; throws for a second sequence.
    bool Take(const SPart& p)
    {
        if (!p.key.GetHandle()) {
            return false;
        }
        // The first part with an id fixes both id and strand; the strand of later parts is not
        // compared.
        if (!m_HasId) {
            m_HasId = true;
            m_Key = p.key;
            m_Strand = p.strand;
        } else if (p.key != m_Key) {
            throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eMultipleId,
                                   "Can not merge multi-id seq-loc");
        }
        return true;
    }

    void Write(CSeq_loc& dst) const
    {
        if (!m_HasId) {
            dst.SetNull();
        } else if (m_Acc.m_Range.Empty()) {
            // nothing left on the sequence: an empty location, not an
            // interval whose start lies past its end
            dst.SetEmpty(*s_NewId(m_Key));
        } else {
            // A single position is written as an interval too, unlike in s_SetElement.
            s_SetInterval(dst, m_Key, m_Acc, m_Strand);
        }
    }

    // Callers widen this range themselves, and only for parts that Take() accepted.
    CRangeWithFuzz m_Acc;

private:
    bool       m_HasId;
    TKey       m_Key;
    ENa_strand m_Strand;
};

// Parts without an id are skipped. A second sequence throws from Take() before anything is
// written, so `dst` is then still untouched.
void x_SingleRange(CSeq_loc& dst, const CSeq_loc& src, ISynonymMapper& mapper)
{
    CSingleRange single;
    s_ForEachPart(src, mapper, [&](const SPart& p) {
        if (single.Take(p)) {
            s_UniteRange(single.m_Acc, p.rec);
        }
    });
    single.Write(dst);
}

/// The previous range of adjacent mode.
class CAdjacent
{
public:
    CAdjacent(CSeq_loc& dst, int flags) : m_Dst(dst), m_Flags(flags), m_Has(false) {}

    // Merges into the held range if the sequence is the same and the flags permit it; otherwise
    // the held range is written and this one takes its place. Ranges further back are never
    // reconsidered, so the order of calls shapes the result.
    void Next(const TKey& key, const CRangeWithFuzz& rec, ENa_strand strand)
    {
        if (m_Has && key == m_Key && x_TryMergeRange(m_Rec, m_Strand, rec, strand, m_Flags)) {
            return;
        }
        Flush();
        m_Has = true;
        m_Key = key;
        m_Rec = rec;
        m_Strand = strand;
    }

    // Must be called once more after the last Next(), since the final range is still held at that
    // point. Clearing m_Has makes a repeated call harmless.
    void Flush(void)
    {
        if (m_Has) {
            x_AppendRange(m_Dst, m_Key, m_Rec, m_Strand);
            m_Has = false;
        }
    }

private:
    CSeq_loc&      m_Dst;
    int            m_Flags;
    bool           m_Has;
    TKey           m_Key;
    CRangeWithFuzz m_Rec;
    ENa_strand     m_Strand = eNa_strand_unknown;
};

void x_MergeAdjacent(CSeq_loc& dst, const CSeq_loc& src, int flags, ISynonymMapper& mapper)
{
    CAdjacent adj(dst, flags);
    s_ForEachPart(src, mapper, [&](const SPart& p) { adj.Next(p.key, p.rec, p.strand); });
    adj.Flush();
}

/// The direct and reverse maps of sorted mode, written in that order.
struct SSortedMaps
{
    explicit SSortedMaps(int flags) : m_Flags(flags) {}

    TRangeVec& Entry(const SPart& p)
    {
        // With fOpIgnoreStrand the direct map receives everything, so ranges from both strands can
        // merge.
        bool rev = s_IsReverse(p.strand) && !(m_Flags & CSeq_loc::fOpIgnoreStrand);
        return (rev ? m_Reverse : m_Direct)[p.key];
    }

    void Flush(CSeq_loc& dst)
    {
        bool ignore = (m_Flags & CSeq_loc::fOpIgnoreStrand) != 0;
        // The strand written is that of the side: parts with an unset strand come out as plus, and
        // with fOpIgnoreStrand no strand is set.
        x_FlushIdMap(dst, m_Direct, ignore ? eNa_strand_unknown : eNa_strand_plus, m_Flags);
        if (!ignore) {
            x_FlushIdMap(dst, m_Reverse, eNa_strand_minus, m_Flags);
        }
    }

    int         m_Flags;
    TRangesById m_Direct;
    TRangesById m_Reverse;
};

void x_MergeSorted(CSeq_loc& dst, const CSeq_loc& src, int flags, ISynonymMapper& mapper)
{
    SSortedMaps maps(flags);
    s_ForEachPart(src, mapper, [&](const SPart& p) { maps.Entry(p).push_back(p.rec); });
    maps.Flush(dst);
}

CRef<CSeq_loc> s_Merge(const CSeq_loc& src, int flags, ISynonymMapper* syn_mapper)
{
    std::unique_ptr<CDummySynonymMapper> dummy;
    if (!syn_mapper) {
        dummy.reset(new CDummySynonymMapper);
        syn_mapper = dummy.get();
    }
    CRef<CSeq_loc> dst(new CSeq_loc);
    if (flags & CSeq_loc::fOpSingleRange) {
        x_SingleRange(*dst, src, *syn_mapper);
    } else if (flags & CSeq_loc::fOpSort) {
        x_MergeSorted(*dst, src, flags, *syn_mapper);
    } else {
        x_MergeAdjacent(*dst, src, flags, *syn_mapper);
    }
    if (dst->Which() == CSeq_loc::e_not_set) {
        dst->SetNull();
    }
    return dst;
}

} // namespace

CRef<CSeq_loc> CSeq_loc::Merge(int flags, ISynonymMapper* syn_mapper) const
{
    return s_Merge(*this, flags, syn_mapper);
}

CRef<CSeq_loc> CSeq_loc::Add(const CSeq_loc& other, int flags, ISynonymMapper* syn_mapper) const
{
    // the parts are shared into a scratch mix; only a mix input's cache
    // goes stale
    CSeq_loc tmp(e_Mix);
    // The parts of this location precede those of `other`, so in adjacent mode the last range here
    // can merge with the first one there.
    tmp.SetMix().AddSeqLoc(const_cast<CSeq_loc&>(*this));
    tmp.SetMix().AddSeqLoc(const_cast<CSeq_loc&>(other));
    return s_Merge(tmp, flags, syn_mapper);
}

/////////////////////////////////////////////////////////////////////////////
// Subtract and intersect

namespace {

typedef CRangeCollection<TSeqPos> TRangeColl;
typedef std::map<TKey, TRangeColl> TIdToRangeColl;
typedef std::map<TSeqPos, TFuzz> TFuzzMap;

/// What is taken away: its ranges per sequence and strand side, and the
/// fuzz at their ends by position.
struct SSubtracted
{
    SSubtracted(const CSeq_loc& other, int flags, ISynonymMapper& mapper) : m_Flags(flags)
    {
        for (CSeq_loc_CI it(other, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
             it; ++it) {
            TRange r = it.GetRange();
            if (r.Empty()) {
                continue;
            }
            TKey key(mapper.GetBestSynonym(it.GetSeq_id()), it.GetSeq_id());
            bool rev = s_IsReverse(it.GetStrand());
            Side(rev)[key].Add(r);
            // Starts are filed by first position and ends by open end, the two places where a
            // remaining piece can touch the removed range. A later fuzz at the same position
            // replaces the earlier one.
            if (it.GetFuzzFrom()) {
                m_FromFuzz[rev][r.GetFrom()].Reset(it.GetFuzzFrom());
            }
            if (it.GetFuzzTo()) {
                m_ToFuzz[rev][r.GetToOpen()].Reset(it.GetFuzzTo());
            }
        }
    }

    // Storing and lookup both choose the side here, so with fOpIgnoreStrand a minus range also
    // cuts plus parts.
    TIdToRangeColl& Side(bool rev)
    {
        return rev && !(m_Flags & CSeq_loc::fOpIgnoreStrand) ? m_Reverse : m_Direct;
    }

    // Null means that nothing is subtracted from this sequence on this side.
    const TRangeColl* Find(const SPart& p)
    {
        TIdToRangeColl& side = Side(s_IsReverse(p.strand));
        auto it = side.find(p.key);
        return it == side.end() ? nullptr : &it->second;
    }

    /// Gives `rec` the fuzz a piece cut out of `part` takes at its ends.
    void SetPieceFuzz(CRangeWithFuzz& piece, const SPart& part) const
    {
        bool rev = s_IsReverse(part.strand);
        if (piece.m_Range.GetFrom() == part.rec.m_Range.GetFrom()) {
            piece.x_AddFuzz(piece.m_Fuzz_from, part.rec.m_Fuzz_from, part.rec.m_Strand);
        }
        if (piece.m_Range.GetToOpen() == part.rec.m_Range.GetToOpen()) {
            piece.x_AddFuzz(piece.m_Fuzz_to, part.rec.m_Fuzz_to, part.rec.m_Strand);
        }
        // The start of a removed range becomes the end of the piece before it. Taking 20..29 from
        // 10..39 leaves 10..19 with open end 20, which finds the start fuzz filed at 20; the piece
        // 30..39 finds the end fuzz filed at 30.
        auto f = m_FromFuzz[rev].find(piece.m_Range.GetToOpen());
        if (f != m_FromFuzz[rev].end()) {
            piece.x_AddFuzz(piece.m_Fuzz_to, f->second, part.strand);
        }
        auto t = m_ToFuzz[rev].find(piece.m_Range.GetFrom());
        if (t != m_ToFuzz[rev].end()) {
            piece.x_AddFuzz(piece.m_Fuzz_from, t->second, part.strand);
        }
    }

    /// What is left of the part, ascending; false when nothing cuts it.
    bool Cut(const SPart& part, TRangeVec& pieces, bool always)
    {
        pieces.clear();
        const TRangeColl* coll = Find(part);
        bool cut = coll && coll->Overlaps(part.rec.m_Range);
        // Without `always` an untouched part yields no pieces and the caller uses the part itself.
        // A part that is entirely removed also yields none but returns true, so the return value
        // has to be checked.
        if (!cut && !always) {
            return false;
        }
        TRangeColl left(part.rec.m_Range);
        if (coll) {
            left.Remove(*coll);
        }
        for (const TRange& r : left) {
            pieces.emplace_back(r);
            SetPieceFuzz(pieces.back(), part);
        }
        return cut;
    }

    int            m_Flags;
    TIdToRangeColl m_Direct;
    TIdToRangeColl m_Reverse;
    TFuzzMap       m_FromFuzz[2];   ///< by side: direct, reverse
    TFuzzMap       m_ToFuzz[2];
};

/// A whole part covers the known length and drops its fuzz.
void s_WholeToLength(SPart& p, ILengthGetter& len_getter)
{
    if (!p.rec.m_Range.IsWhole()) {
        return;
    }
    TSeqPos len = len_getter.GetLength(*p.id);
    // A whole part of length 100 becomes 0..99 and can then be cut like other ranges. If the
    // length is unknown the range stays whole, though its fuzz is still removed.
    if (len != kInvalidSeqPos) {
        p.rec.m_Range.SetToOpen(len);
    }
    p.rec.m_Fuzz_from.Reset();
    p.rec.m_Fuzz_to.Reset();
}

void x_SingleRange(CSeq_loc& dst, const CSeq_loc& src, SSubtracted& sub, ISynonymMapper& mapper,
                   ILengthGetter& len_getter)
{
    CSingleRange single;
    TRangeVec pieces;
    s_ForEachPart(src, mapper, [&](const SPart& read) {
        if (!single.Take(read)) {
            return;
        }
        const TRange& acc = single.m_Acc.m_Range;
        // A part inside the span gathered so far cannot widen it, so it is not cut at all.
        if (read.rec.m_Range.GetFrom() >= acc.GetFrom() &&
            s_To(read.rec.m_Range) <= s_To(acc)) {
            return;
        }
        SPart p = read;
        s_WholeToLength(p, len_getter);
        sub.Cut(p, pieces, true);
        CRangeWithFuzz span;
        // Only the outer bounds count, and the pieces are ascending: 10..49 without 20..29 leaves
        // 10..19 and 30..49, hence a span from 10 to 49. If no piece is left, the default range is
        // passed on and moves no end.
        if (!pieces.empty()) {
            span.m_Range.Set(pieces.front().m_Range.GetFrom(), pieces.back().m_Range.GetToOpen());
            sub.SetPieceFuzz(span, p);
        }
        s_UniteRange(single.m_Acc, span);
    });
    single.Write(dst);
}

} // namespace

CRef<CSeq_loc> CSeq_loc::Subtract(const CSeq_loc& other, int flags, ISynonymMapper* syn_mapper,
                                  ILengthGetter* len_getter) const
{
    std::unique_ptr<CDummySynonymMapper> dummy_mapper;
    if (!syn_mapper) {
        dummy_mapper.reset(new CDummySynonymMapper);
        syn_mapper = dummy_mapper.get();
    }
    std::unique_ptr<CDummyLengthGetter> dummy_getter;
    if (!len_getter) {
        dummy_getter.reset(new CDummyLengthGetter);
        len_getter = dummy_getter.get();
    }
    SSubtracted sub(other, flags, *syn_mapper);
    CRef<CSeq_loc> dst(new CSeq_loc);
    TRangeVec pieces;
    if (flags & fOpSingleRange) {
        x_SingleRange(*dst, *this, sub, *syn_mapper, *len_getter);
    } else if (flags & fOpSort) {
        SSortedMaps maps(flags);
        s_ForEachPart(*this, *syn_mapper, [&](const SPart& read) {
            SPart p = read;
            // The reference stays valid while other sequences are added, because std::map does not
            // move its elements. The order of insertion is irrelevant, as Flush sorts.
            TRangeVec& entry = maps.Entry(p);
            s_WholeToLength(p, *len_getter);
            if (!sub.Cut(p, pieces, false)) {
                entry.push_back(p.rec);
            } else {
                entry.insert(entry.end(), pieces.begin(), pieces.end());
            }
        });
        maps.Flush(*dst);
    } else {
        CAdjacent adj(*dst, flags);
        s_ForEachPart(*this, *syn_mapper, [&](const SPart& read) {
            SPart p = read;
            s_WholeToLength(p, *len_getter);
            if (!sub.Cut(p, pieces, false)) {
                adj.Next(p.key, p.rec, p.strand);
            } else if (s_IsReverse(p.strand)) {
                // Pieces are ascending but a reverse strand is read downwards. Minus 10..39
                // without 20..29 must be passed on as 30..39 and then 10..19, or the abutting test
                // would fail to join neighbours.
                for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
                    adj.Next(p.key, *it, p.strand);
                }
            } else {
                for (const CRangeWithFuzz& piece : pieces) {
                    adj.Next(p.key, piece, p.strand);
                }
            }
        });
        adj.Flush();
    }
    // If everything was removed the result is null here, whereas the single-range route has
    // already written an empty location on its id.
    if (dst->Which() == e_not_set) {
        dst->SetNull();
    }
    return dst;
}

// Uses A - (A - B): with A 10..39 and B 20..49, the first step leaves 10..19 and removing that
// from A gives 20..39. If B covers A, the first result is null, nothing is removed and all of A is
// returned.
CRef<CSeq_loc> CSeq_loc::Intersect(const CSeq_loc& other, int flags,
                                   ISynonymMapper* syn_mapper) const
{
    CDummyLengthGetter len_getter;
    // The first step must keep its gaps. For A 10..39 and B 20..29 a single range would close
    // 10..19 and 30..39 into 10..39, and the second step would then remove everything.
    CRef<CSeq_loc> outside = Subtract(other, flags & ~fOpSingleRange, syn_mapper, &len_getter);
    return Subtract(*outside, flags, syn_mapper, &len_getter);
}

} // namespace objects
} // namespace vorn
