// A location flattened into parts, with its bonds and equivalent sets.

#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <corelib/vornstr.hpp>
#include "seq_loc_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Flattens a Seq-loc into a vector of range records in one recursive pass, which CSeq_loc_CI then
// walks by index. Each record holds id, range, strand and fuzz, along with the Seq-loc it came
// from; records of one bond or packed location are recognised by sharing that source pointer.
// Equivalent sets are kept beside the vector as spans of indexes into it. The Make functions go
// the other way and build a Seq-loc from a single record. Copies of an iterator share one
// implementation object and differ only in their index.
typedef CSeq_loc_CI_Impl::SEquivSet SEquivSet;

} // namespace

CSeq_loc_CI_Impl::CSeq_loc_CI_Impl(void)
    : m_EmptyFlag(CSeq_loc_CI::eEmpty_Skip), m_HasChanges(false), m_EquivMode(0)
{
}

CSeq_loc_CI_Impl::CSeq_loc_CI_Impl(const CSeq_loc& loc, int empty_flag, int order)
    : m_Location(&loc), m_EmptyFlag(empty_flag), m_HasChanges(false), m_EquivMode(0)
{
    x_ProcessLocation(loc);
    if (order == CSeq_loc_CI::eOrder_Positional) {
        ENa_strand s = loc.GetStrand();
        if (s == eNa_strand_minus || s == eNa_strand_both_rev) {
            std::reverse(m_Ranges.begin(), m_Ranges.end());
        }
    }
}

namespace {

// Makes room for more records but at least doubles the capacity when it has to grow. Reserving the
// exact size for each of many small packed locations could copy the whole vector every time: with
// 100 records in a full vector and 3 more needed, room is made for 200 and not 103.
void s_ReserveRangeInfos(CSeq_loc_CI_Impl::TRanges& ranges, size_t more)
{
    size_t need = ranges.size() + more;
    if (ranges.capacity() < need) {
        ranges.reserve(std::max(2 * ranges.capacity(), need));
    }
}

} // namespace

// Appends a record and returns a reference for the caller to fill in. Adding another record may
// move the vector, so the reference must not be kept beyond that. A null id leaves the handle
// empty, which is what later marks a part as having no id.
SSeq_loc_CI_RangeInfo& CSeq_loc_CI_Impl::x_AddPart(const CSeq_id* id, const CSeq_loc& loc)
{
    m_Ranges.emplace_back();
    SSeq_loc_CI_RangeInfo& part = m_Ranges.back();
    if (id) {
        part.m_Id.Reset(id);
        part.m_IdHandle = CSeq_id_Handle::GetHandle(*id);
    }
    part.m_Loc.Reset(&loc);
    return part;
}

void CSeq_loc_CI_Impl::x_ProcessInterval(const CSeq_interval& itv, const CSeq_loc& loc)
{
    SSeq_loc_CI_RangeInfo& part = x_AddPart(&itv.GetId(), loc);
    // A Seq-interval includes its last position while the record's range is set with an open end,
    // so 10 to 19 is stored as 10 up to but excluding 20, of length 10.
    part.m_Range.Set(itv.GetFrom(), g_ToOpen(itv.GetTo()));
    if (itv.IsSetStrand()) {
        part.m_IsSetStrand = true;
        part.m_Strand = itv.GetStrand();
    }
    if (itv.IsSetFuzz_from()) {
        part.m_Fuzz.first.Reset(&itv.GetFuzz_from());
    }
    if (itv.IsSetFuzz_to()) {
        part.m_Fuzz.second.Reset(&itv.GetFuzz_to());
    }
}

void CSeq_loc_CI_Impl::x_ProcessPoint(const CSeq_point& pnt, const CSeq_loc& loc)
{
    SSeq_loc_CI_RangeInfo& part = x_AddPart(&pnt.GetId(), loc);
    // A point becomes a range of length 1: position 7 is stored as 7 up to but excluding 8.
    part.m_Range.Set(pnt.GetPoint(), g_ToOpen(pnt.GetPoint()));
    if (pnt.IsSetStrand()) {
        part.m_IsSetStrand = true;
        part.m_Strand = pnt.GetStrand();
    }
    if (pnt.IsSetFuzz()) {
        part.m_Fuzz.first.Reset(&pnt.GetFuzz());
        // The one fuzz of a point is stored at both ends. CanBePoint relies on the two being the
        // same when it decides whether a part can be turned back into a point.
        part.m_Fuzz.second = part.m_Fuzz.first;
    }
}

// Appends the records of one location, calling itself for the members of mixes and equivalent
// sets. Null, unset and empty locations leave a record only under eEmpty_Allow, and an unsupported
// kind throws.
void CSeq_loc_CI_Impl::x_ProcessLocation(const CSeq_loc& loc)
{
    switch (loc.Which()) {
    case CSeq_loc::e_not_set:
    case CSeq_loc::e_Null:
        if (m_EmptyFlag == CSeq_loc_CI::eEmpty_Allow) {
            // The blank id gives GetSeq_id() something to return. The handle stays empty, so
            // MakeLocOther can still tell a null part from an empty one that has an id.
            CRef<CSeq_id> blank(new CSeq_id);
            SSeq_loc_CI_RangeInfo& part = x_AddPart(nullptr, loc);
            part.m_Id = blank;
        }
        break;
    case CSeq_loc::e_Empty:
        if (m_EmptyFlag == CSeq_loc_CI::eEmpty_Allow) {
            // No range is set here, but id and handle are, which lets the part be turned back into
            // an empty location on that id.
            x_AddPart(&loc.GetEmpty(), loc);
        }
        break;
    case CSeq_loc::e_Whole:
        x_AddPart(&loc.GetWhole(), loc).m_Range = CRange<TSeqPos>::GetWhole();
        break;
    case CSeq_loc::e_Int:
        x_ProcessInterval(loc.GetInt(), loc);
        break;
    case CSeq_loc::e_Packed_int: {
        const CPacked_seqint::Tdata& itvs = loc.GetPacked_int().Get();
        s_ReserveRangeInfos(m_Ranges, itvs.size());
        for (const CRef<CSeq_interval>& itv : itvs) {
            // The packed location itself is passed as the source, so all its intervals share one
            // source pointer.
            x_ProcessInterval(*itv, loc);
        }
        break;
    }
    case CSeq_loc::e_Pnt:
        x_ProcessPoint(loc.GetPnt(), loc);
        break;
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& pnts = loc.GetPacked_pnt();
        s_ReserveRangeInfos(m_Ranges, pnts.GetPoints().size());
        for (TSeqPos p : pnts.GetPoints()) {
            SSeq_loc_CI_RangeInfo& part = x_AddPart(&pnts.GetId(), loc);
            part.m_Range.Set(p, g_ToOpen(p));
            if (pnts.IsSetStrand()) {
                part.m_IsSetStrand = true;
                part.m_Strand = pnts.GetStrand();
            }
            if (pnts.IsSetFuzz()) {
                part.m_Fuzz.first.Reset(&pnts.GetFuzz());
                part.m_Fuzz.second = part.m_Fuzz.first;
            }
        }
        break;
    }
    case CSeq_loc::e_Mix: {
        const CSeq_loc_mix::Tdata& parts = loc.GetMix().Get();
        s_ReserveRangeInfos(m_Ranges, parts.size());
        for (const CRef<CSeq_loc>& part : parts) {
            // Each member is passed as its own source, so the records point to the members and the
            // mix itself leaves no trace in them.
            x_ProcessLocation(*part);
        }
        break;
    }
    case CSeq_loc::e_Equiv: {
        const CSeq_loc_equiv::Tdata& parts = loc.GetEquiv().Get();
        s_ReserveRangeInfos(m_Ranges, parts.size());
        SEquivSet set;
        // The start index is taken before any member is processed, because the part ends below are
        // counted from it.
        set.m_StartIndex = m_Ranges.size();
        for (const CRef<CSeq_loc>& part : parts) {
            size_t before = m_Ranges.size();
            x_ProcessLocation(*part);
            if (m_Ranges.size() > before) {
                // The entries are running ends relative to the start, not sizes: a set starting at
                // 3 whose members give 2 and 3 records stores 2 and 5. Members without records are
                // left out, so the ends strictly increase, as the binary searches on them need.
                set.m_Parts.push_back(m_Ranges.size() - set.m_StartIndex);
            }
        }
        if (!set.m_Parts.empty()) {
            // A nested set is stored before the one around it, since the recursion finishes the
            // inner set first. A set without any records is not stored.
            m_EquivSets.push_back(set);
        }
        break;
    }
    case CSeq_loc::e_Bond: {
        const CSeq_bond& bond = loc.GetBond();
        // Both points get the bond as their source and A goes in before B. The bond methods depend
        // on this pairing; without a B the bond has a single record.
        x_ProcessPoint(bond.GetA(), loc);
        if (bond.IsSetB()) {
            x_ProcessPoint(bond.GetB(), loc);
        }
        break;
    }
    default:
        g_ThrowSeqLoc(CSeqLocException::eUnsupported, "CSeq_loc_CI: unsupported location type: " +
                CSeq_loc::SelectionName(loc.Which()));
    }
}

// Walks back over neighbouring records with the same source location. It does not check that the
// source is a bond, so it also finds the first part of a packed location. An index past the last
// record is returned unchanged.
size_t CSeq_loc_CI_Impl::GetBondBegin(size_t idx) const
{
    if (idx >= m_Ranges.size()) {
        return idx;
    }
    const CSeq_loc* loc = m_Ranges[idx].m_Loc.GetPointerOrNull();
    size_t begin = idx;
    while (begin > 0 && m_Ranges[begin - 1].m_Loc.GetPointerOrNull() == loc) {
        --begin;
    }
    return begin;
}

// Returns the index just after the last record with the same source: for a bond stored at 4 and 5
// the begin is 4 and the end is 6. An index past the last record is returned unchanged.
size_t CSeq_loc_CI_Impl::GetBondEnd(size_t idx) const
{
    if (idx >= m_Ranges.size()) {
        return idx;
    }
    const CSeq_loc* loc = m_Ranges[idx].m_Loc.GetPointerOrNull();
    size_t end = idx + 1;
    while (end < m_Ranges.size() && m_Ranges[end].m_Loc.GetPointerOrNull() == loc) {
        ++end;
    }
    return end;
}

// Gathers the sets whose span covers the index, sorted by PByLevel, so a level is a position in
// this list. The pointers lead into m_EquivSets and hold only as long as that vector is not
// changed.
std::vector<const SEquivSet*> CSeq_loc_CI_Impl::x_SetsAt(size_t idx) const
{
    std::vector<const SEquivSet*> sets;
    for (const SEquivSet& s : m_EquivSets) {
        if (s.GetStartIndex() <= idx && idx < s.GetEndIndex()) {
            sets.push_back(&s);
        }
    }
    std::sort(sets.begin(), sets.end(), PByLevel());
    return sets;
}

size_t CSeq_loc_CI_Impl::GetEquivSetsCount(size_t idx) const
{
    return x_SetsAt(idx).size();
}

const SEquivSet& CSeq_loc_CI_Impl::GetEquivSet(size_t idx, size_t level) const
{
    std::vector<const SEquivSet*> sets = x_SetsAt(idx);
    if (level >= sets.size()) {
        g_ThrowSeqLoc(CSeqLocException::eOutOfRange,
                "CSeq_loc_CI: bad equiv set level: " + NStr::SizetToString(level));
    }
    return *sets[level];
}

// Among the sets lying wholly within begin and end and not yet in used, returns the one that comes
// last in PByLevel order, or null when none is left. Sets in used are known by address, so they
// must be the elements of m_EquivSets themselves.
const SEquivSet* CSeq_loc_CI_Impl::FindInnerEquivSet(size_t begin, size_t end,
                                                     const TUsedEquivs& used) const
{
    const SEquivSet* best = nullptr;
    for (const SEquivSet& s : m_EquivSets) {
        if (begin <= s.GetStartIndex() && s.GetEndIndex() <= end && !used.count(&s)) {
            if (!best || PByLevel()(best, &s)) {
                best = &s;
            }
        }
    }
    return best;
}

// Finds the first index after begin and before end at which a set starts or one of its parts ends,
// with 0 for none. Zero is free for this because a break lies above begin. For a set starting at 3
// with ends 2 and 5, the span 1 to 8 breaks at 3 and the span 4 to 8 at 5, while 6 to 8 has no
// break.
size_t CSeq_loc_CI_Impl::HasEquivBreak(size_t begin, size_t end) const
{
    size_t b = end;
    for (const SEquivSet& s : m_EquivSets) {
        // Only sets overlapping the span matter; for these, a begin inside the set lies before its
        // last part end, so the search below finds an entry.
        if (begin < s.GetEndIndex() && s.GetStartIndex() < end) {
            size_t at;
            if (begin >= s.GetStartIndex()) {
                size_t off = begin - s.GetStartIndex();
                auto it = std::upper_bound(s.m_Parts.begin(), s.m_Parts.end(), off);
                at = s.GetStartIndex() + *it;
            } else {
                at = s.GetStartIndex();
            }
            b = std::min(b, at);
        }
    }
    return b == end ? 0 : b;
}

// A single-position interval without fuzz passes as well, so this tells whether a point can hold
// the part, not whether it came from one.
bool CSeq_loc_CI_Impl::CanBePoint(const SSeq_loc_CI_RangeInfo& part)
{
    return part.m_Range.GetLength() == 1 && part.m_Fuzz.first == part.m_Fuzz.second &&
        bool(part.m_IdHandle);
}

bool CSeq_loc_CI_Impl::CanBeInterval(const SSeq_loc_CI_RangeInfo& part)
{
    return !part.m_Range.Empty() && !part.m_Range.IsWhole() && bool(part.m_IdHandle);
}

CSeq_id& CSeq_loc_CI_Impl::MakeId(const SSeq_loc_CI_RangeInfo& part)
{
    // The handle is tested and not the id, because a null part carries a blank id that must not
    // end up in a new location.
    if (!part.m_IdHandle) {
        g_ThrowSeqLoc(CSeqLocException::eNotSet, "CSeq_loc_I: part id is null");
    }
    // This is the record's own id, not a copy, and the record shares it with the source location.
    // Constness is removed only to pass it to setters; changing it would change the source too.
    return const_cast<CSeq_id&>(*part.m_Id);
}

CInt_fuzz& CSeq_loc_CI_Impl::MakeFuzz(const CInt_fuzz& fuzz)
{
    return const_cast<CInt_fuzz&>(fuzz);
}

CRef<CSeq_interval> CSeq_loc_CI_Impl::MakeInterval(const SSeq_loc_CI_RangeInfo& part)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId(MakeId(part));
    itv->SetFrom(part.m_Range.GetFrom());
    // GetTo() is the last position included, so the stored range 10 up to but excluding 20 comes
    // back as 10 to 19.
    itv->SetTo(part.m_Range.GetTo());
    // The strand is written only when the source had one, which keeps an unset strand apart from
    // one set explicitly.
    if (part.m_IsSetStrand) {
        itv->SetStrand(part.m_Strand);
    }
    if (part.m_Fuzz.first) {
        itv->SetFuzz_from(MakeFuzz(*part.m_Fuzz.first));
    }
    if (part.m_Fuzz.second) {
        itv->SetFuzz_to(MakeFuzz(*part.m_Fuzz.second));
    }
    return itv;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocInterval(const SSeq_loc_CI_RangeInfo& part)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetInt(*MakeInterval(part));
    return loc;
}

// Takes only the start of the range and the first fuzz, so a longer part or one with two different
// fuzzes would lose data. CanBePoint is the test for that, and MakeRangeLoc makes it before coming
// here.
CRef<CSeq_point> CSeq_loc_CI_Impl::MakePoint(const SSeq_loc_CI_RangeInfo& part)
{
    CRef<CSeq_point> pnt(new CSeq_point);
    pnt->SetId(MakeId(part));
    pnt->SetPoint(part.m_Range.GetFrom());
    if (part.m_IsSetStrand) {
        pnt->SetStrand(part.m_Strand);
    }
    if (part.m_Fuzz.first) {
        pnt->SetFuzz(MakeFuzz(*part.m_Fuzz.first));
    }
    return pnt;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocPoint(const SSeq_loc_CI_RangeInfo& part)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetPnt(*MakePoint(part));
    return loc;
}

// Handles the parts that are neither points nor ordinary intervals. Whole has to be tested first,
// because a whole range is not empty either and would otherwise run into the exception. An empty
// range becomes an empty location when there is an id and a null one when there is not.
CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocOther(const SSeq_loc_CI_RangeInfo& part)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    if (part.m_Range.IsWhole()) {
        loc->SetWhole(MakeId(part));
    } else if (!part.m_Range.Empty()) {
        g_ThrowSeqLoc(CSeqLocException::eOtherError,
                "CSeq_loc_I::MakeSeq_loc(): cannot determine type of loc part");
    } else if (part.m_IdHandle) {
        loc->SetEmpty(MakeId(part));
    } else {
        loc->SetNull();
    }
    return loc;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeRangeLoc(const SSeq_loc_CI_RangeInfo& part)
{
    const CSeq_loc* from = part.m_Loc.GetPointerOrNull();
    // The source kind is checked as well, so a single-position interval from a packed interval
    // list stays an interval and does not turn into a point.
    if (from && (from->IsPnt() || from->IsPacked_pnt() || from->IsBond()) && CanBePoint(part)) {
        return MakeLocPoint(part);
    }
    if (part.m_Range.IsWhole() || part.m_Range.Empty()) {
        return MakeLocOther(part);
    }
    return MakeLocInterval(part);
}

/////////////////////////////////////////////////////////////////////////////
// Iterator

CSeq_loc_CI::CSeq_loc_CI(void)
    : m_Impl(new CSeq_loc_CI_Impl), m_Index(0)
{
}

CSeq_loc_CI::CSeq_loc_CI(const CSeq_loc& loc, EEmptyFlag empty_flag, ESeqLocOrder order)
    : m_Impl(new CSeq_loc_CI_Impl(loc, empty_flag, order)), m_Index(0)
{
}

CSeq_loc_CI::CSeq_loc_CI(const CSeq_loc_CI& iter, size_t pos)
    : m_Impl(iter.m_Impl), m_Index(0)
{
    // Goes through SetPos so that a position beyond the end throws here too.
    SetPos(pos);
}

CSeq_loc_CI::CSeq_loc_CI(const CSeq_loc_CI& iter)
    : m_Impl(iter.m_Impl), m_Index(iter.m_Index)
{
}

CSeq_loc_CI& CSeq_loc_CI::operator=(const CSeq_loc_CI& iter)
{
    m_Impl = iter.m_Impl;
    m_Index = iter.m_Index;
    return *this;
}

CSeq_loc_CI::~CSeq_loc_CI(void)
{
}

const char* CSeq_loc_CI::x_GetIteratorType(void) const
{
    return "CSeq_loc_CI";
}

void CSeq_loc_CI::SetPos(size_t pos)
{
    // A position equal to the size is allowed. It is the end position, needed for the second
    // iterator of a range that reaches the last part.
    if (pos > GetSize()) {
        g_ThrowSeqLoc(CSeqLocException::eOtherError,
                std::string(x_GetIteratorType()) + "::SetPos(): position is too big: " +
                NStr::SizetToString(pos) + " > " + NStr::SizetToString(GetSize()));
    }
    m_Index = pos;
}

bool CSeq_loc_CI::operator==(const CSeq_loc_CI& iter) const
{
    // Iterators that have run out are equal whatever location they came from, so an ended iterator
    // equals a default-constructed one. Valid ones must share the implementation object as well as
    // the index; two built separately from one location differ.
    if (!x_IsValid() && !iter.x_IsValid()) {
        return true;
    }
    return m_Impl == iter.m_Impl && m_Index == iter.m_Index && x_IsValid();
}

void CSeq_loc_CI::x_CheckValid(const char* where) const
{
    if (!x_IsValid()) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator, std::string(x_GetIteratorType()) + "::" +
                where + ": iterator is not valid");
    }
}

// Checks the position before indexing the vector. The accessors pass their own name, which goes
// into the exception text.
const SSeq_loc_CI_RangeInfo& CSeq_loc_CI::x_GetRangeInfo(const char* where) const
{
    x_CheckValid(where);
    return m_Impl->m_Ranges[m_Index];
}

CSeq_loc_CI::TRange CSeq_loc_CI::GetRange(void) const
{
    return x_GetRangeInfo("GetRange()").m_Range;
}

bool CSeq_loc_CI::IsWhole(void) const
{
    return x_GetRangeInfo("IsWhole()").m_Range.IsWhole();
}

bool CSeq_loc_CI::IsEmpty(void) const
{
    return x_GetRangeInfo("IsEmpty()").m_Range.Empty();
}

const CSeq_id& CSeq_loc_CI::GetSeq_id(void) const
{
    return *x_GetRangeInfo("GetSeq_id()").m_Id;
}

CSeq_id_Handle CSeq_loc_CI::GetSeq_id_Handle(void) const
{
    return x_GetRangeInfo("GetSeq_id_Handle()").m_IdHandle;
}

bool CSeq_loc_CI::IsSetStrand(void) const
{
    return x_GetRangeInfo("IsSetStrand()").m_IsSetStrand;
}

ENa_strand CSeq_loc_CI::GetStrand(void) const
{
    return x_GetRangeInfo("GetStrand()").m_Strand;
}

const CInt_fuzz* CSeq_loc_CI::GetFuzzFrom(void) const
{
    return x_GetRangeInfo("GetFuzzFrom()").m_Fuzz.first.GetPointerOrNull();
}

const CInt_fuzz* CSeq_loc_CI::GetFuzzTo(void) const
{
    return x_GetRangeInfo("GetFuzzTo()").m_Fuzz.second.GetPointerOrNull();
}

// Returns the location the part was read from, which for a packed location or a bond covers its
// other parts as well. GetRangeAsSeq_loc() gives the single part.
const CSeq_loc& CSeq_loc_CI::GetEmbeddingSeq_loc(void) const
{
    const SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("GetEmbeddingSeq_loc()");
    if (!part.m_Loc) {
        g_ThrowSeqLoc(CSeqLocException::eNotSet, "CSeq_loc_CI::GetSeq_loc(): NULL seq-loc");
    }
    return *part.m_Loc;
}

CConstRef<CSeq_loc> CSeq_loc_CI::GetRangeAsSeq_loc(void) const
{
    const SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("GetRangeAsSeq_loc()");
    if (part.m_Loc) {
        switch (part.m_Loc->Which()) {
        case CSeq_loc::e_not_set:
        case CSeq_loc::e_Null:
        case CSeq_loc::e_Empty:
        case CSeq_loc::e_Whole:
        case CSeq_loc::e_Int:
        case CSeq_loc::e_Pnt:
            // These kinds give one record at most, so the source already describes exactly this
            // part and is returned without building a new location. Parts of packed locations and
            // bonds need one of their own.
            return part.m_Loc;
        default:
            break;
        }
    }
    return CConstRef<CSeq_loc>(CSeq_loc_CI_Impl::MakeRangeLoc(part));
}

bool CSeq_loc_CI::IsInBond(void) const
{
    const SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("IsInBond()");
    return part.m_Loc && part.m_Loc->IsBond();
}

bool CSeq_loc_CI::IsBondA(void) const
{
    const SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("IsBondA()");
    // A is the first record of the run sharing the bond as source, and IsBondB looks for the one
    // right after it.
    return part.m_Loc && part.m_Loc->IsBond() && m_Impl->GetBondBegin(m_Index) == m_Index;
}

bool CSeq_loc_CI::IsBondB(void) const
{
    const SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("IsBondB()");
    return part.m_Loc && part.m_Loc->IsBond() && m_Impl->GetBondBegin(m_Index) + 1 == m_Index;
}

// Returns a begin and an end iterator, the end lying one past the last part. Called on a part
// outside a bond, it gives the parts that share its source location.
CSeq_loc_CI::TIteratorRange CSeq_loc_CI::GetBondRange(void) const
{
    x_CheckValid("GetBondRange()");
    return TIteratorRange(CSeq_loc_CI(*this, m_Impl->GetBondBegin(m_Index)),
                          CSeq_loc_CI(*this, m_Impl->GetBondEnd(m_Index)));
}

// Asks about the location as a whole, so unlike IsInEquivSet() it needs no valid position.
bool CSeq_loc_CI::HasEquivSets(void) const
{
    return m_Impl && !m_Impl->m_EquivSets.empty();
}

bool CSeq_loc_CI::IsInEquivSet(void) const
{
    x_CheckValid("IsInEquivSet()");
    return m_Impl->GetEquivSetsCount(m_Index) != 0;
}

size_t CSeq_loc_CI::GetEquivSetsCount(void) const
{
    x_CheckValid("GetEquivSetsCount()");
    return m_Impl->GetEquivSetsCount(m_Index);
}

// Covers all alternatives of the set at the given level, whereas GetEquivPartRange() covers only
// the one holding the current part. A level not below GetEquivSetsCount() throws.
CSeq_loc_CI::TIteratorRange CSeq_loc_CI::GetEquivSetRange(size_t level) const
{
    x_CheckValid("GetEquivSetRange()");
    const SEquivSet& s = m_Impl->GetEquivSet(m_Index, level);
    return TIteratorRange(CSeq_loc_CI(*this, s.GetStartIndex()),
                          CSeq_loc_CI(*this, s.GetEndIndex()));
}

CSeq_loc_CI::TIteratorRange CSeq_loc_CI::GetEquivPartRange(size_t level) const
{
    x_CheckValid("GetEquivPartRange()");
    const SEquivSet& s = m_Impl->GetEquivSet(m_Index, level);
    size_t off = m_Index - s.GetStartIndex();
    // The first end greater than the offset belongs to the current alternative, and the end before
    // it, or 0, is where that alternative begins. With a set starting at 3 and ends 2 and 5, index
    // 6 has offset 3, which gives 2 to 5 and so the indexes 5 up to but excluding 8.
    auto it = std::upper_bound(s.m_Parts.begin(), s.m_Parts.end(), off);
    size_t end = *it;
    size_t begin = it == s.m_Parts.begin() ? 0 : *(it - 1);
    return TIteratorRange(CSeq_loc_CI(*this, s.GetStartIndex() + begin),
                          CSeq_loc_CI(*this, s.GetStartIndex() + end));
}

} // namespace objects
} // namespace vorn
