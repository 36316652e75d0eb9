// The editing iterator: parts changed, inserted, deleted and grouped into
// bonds and equiv sets, and the location rebuilt from them.

#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include "seq_loc_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Edits a location as a flat list of parts and builds a new location from it. CSeq_loc_I checks
// its position and changes the fields of a part, while CSeq_loc_CI_Impl keeps the list m_Ranges,
// the equiv sets over it and the m_HasChanges flag in step. A part's m_Loc records where it came
// from or what it should become; parts of a bond share one m_Loc. Inserting and deleting shift the
// equiv sets, whose parts are stored as end offsets from the start of the set. MakeLoc finally
// walks the list recursively, equiv sets first, and chooses points, intervals, packed forms or
// bonds for the rest.
typedef CSeq_loc_CI_Impl::SEquivSet SEquivSet;

// False for a part without an m_Loc, whatever type is asked for.
bool s_Is(const SSeq_loc_CI_RangeInfo& part, CSeq_loc::E_Choice type)
{
    return part.m_Loc && part.m_Loc->Which() == type;
}

/// The first set in level order: the innermost.
SEquivSet* s_Innermost(const std::vector<SEquivSet*>& sets)
{
    return sets.empty() ? nullptr : *std::min_element(sets.begin(), sets.end(), PByLevel());
}

// Wraps lazily: the first location becomes the result itself, and a mix appears only with the
// second. If the result is already a mix, the new location is appended to it, so that mix grows in
// place. A mix passed as `loc` to a non-empty result would end up nested.
void s_AddLoc(CRef<CSeq_loc>& result, const CRef<CSeq_loc>& loc)
{
    if (!result) {
        result = loc;
        return;
    }
    if (!result->IsMix()) {
        CRef<CSeq_loc> mix(new CSeq_loc(CSeq_loc::e_Mix));
        mix->SetMix().Set().push_back(result);
        result = mix;
    }
    result->SetMix().Set().push_back(loc);
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Editing the part list

SSeq_loc_CI_RangeInfo& CSeq_loc_CI_Impl::InsertRange(size_t idx, CSeq_loc::E_Choice type)
{
    m_HasChanges = true;
    // The new part starts with no id, no strand and no fuzz; the caller fills in the fields
    // through the returned reference, which holds only until the list changes again.
    SSeq_loc_CI_RangeInfo info;
    if (idx > 0 && m_Ranges[idx - 1].m_Loc) {
        const CConstRef<CSeq_loc>& prev = m_Ranges[idx - 1].m_Loc;
        switch (prev->Which()) {
        case CSeq_loc::e_Packed_pnt:
        case CSeq_loc::e_Bond:
            // Only a point can join a packed-pnt or a bond, so other types get no m_Loc from such
            // a neighbour.
            if (type == CSeq_loc::e_Pnt) {
                info.m_Loc = prev;
            }
            break;
        case CSeq_loc::e_Null:
        case CSeq_loc::e_Empty:
        case CSeq_loc::e_Whole:
        case CSeq_loc::e_Int:
        case CSeq_loc::e_Packed_int:
        case CSeq_loc::e_Pnt:
            break;
        default:
            info.m_Loc = prev;
            break;
        }
    }
    m_Ranges.insert(m_Ranges.begin() + idx, info);

    // The mode is read once, because the branches below may switch m_EquivMode while the tests
    // still need the value this insert began with.
    int mode = m_EquivMode;
    std::vector<SEquivSet*> front, back, inside;
    for (SEquivSet& set : m_EquivSets) {
        size_t s = set.m_StartIndex, e = set.GetEndIndex();
        bool at_front = mode == CSeq_loc_I::eEquiv_new_part || mode == CSeq_loc_I::eEquiv_prepend;
        bool at_back = mode == CSeq_loc_I::eEquiv_new_part || mode == CSeq_loc_I::eEquiv_append;
        // The new part lands before the set, which moves up by one. At the very start of a set
        // this holds unless the mode lets the part join from the front.
        if (idx < s || (idx == s && !at_front)) {
            ++set.m_StartIndex;
        } else if (idx == s) {
            front.push_back(&set);
        } else if (idx == e && at_back) {
            // An insert at the end index is outside the set unless the mode is append or new_part;
            // with other modes such a set stays as it is.
            back.push_back(&set);
        } else if (idx < e) {
            inside.push_back(&set);
        }
    }
    if (SEquivSet* inner = s_Innermost(front)) {
        // Ends are offsets from the start of the set, so one more part at the front moves them all
        // by one. A new equiv part then gets the end 1: {2,5} becomes {3,6} and then {1,3,6}.
        for (size_t& end : inner->m_Parts) {
            ++end;
        }
        if (mode == CSeq_loc_I::eEquiv_new_part) {
            inner->m_Parts.insert(inner->m_Parts.begin(), 1);
            m_EquivMode = CSeq_loc_I::eEquiv_append;
        }
        for (SEquivSet* other : front) {
            if (other != inner) {
                ++other->m_StartIndex;
            }
        }
    } else if (SEquivSet* inner = s_Innermost(back)) {
        if (mode == CSeq_loc_I::eEquiv_new_part) {
            // The new equiv part begins at the old last end and holds one range: {2,5} becomes
            // {2,5,6}. Without new_part the last equiv part grows instead, giving {2,6}.
            inner->m_Parts.push_back(inner->m_Parts.back() + 1);
            m_EquivMode = CSeq_loc_I::eEquiv_append;
        } else {
            ++inner->m_Parts.back();
        }
    } else if (mode == CSeq_loc_I::eEquiv_new_part && !inside.empty()) {
        // Opens a new equiv part within the set. At offset 2 in {2,5} the bound is 5, so 3 goes in
        // before it and 5 moves to 6: {2,3,6}, with the new part covering offset 2 alone.
        SEquivSet* inner = s_Innermost(inside);
        size_t off = idx - inner->m_StartIndex;
        auto it = std::upper_bound(inner->m_Parts.begin(), inner->m_Parts.end(), off);
        it = inner->m_Parts.insert(it, off + 1);
        for (++it; it != inner->m_Parts.end(); ++it) {
            ++*it;
        }
        // One request for a new part is used up by one insert. If no set touches the position, the
        // mode stays new_part for a later insert.
        m_EquivMode = CSeq_loc_I::eEquiv_append;
        // The set has been adjusted already; left in the list, it would be shifted a second time
        // by the next loop.
        inside.erase(std::find(inside.begin(), inside.end(), inner));
    }
    // Sets around the position grow: ends beyond the offset move by one and earlier ones stay.
    // Offset 1 in {2,5} gives {3,6}.
    for (SEquivSet* set : inside) {
        size_t off = idx - set->m_StartIndex;
        auto it = std::upper_bound(set->m_Parts.begin(), set->m_Parts.end(), off);
        for (; it != set->m_Parts.end(); ++it) {
            ++*it;
        }
    }
    // The new set is added last, so that the shifting above does not touch it. It starts with one
    // equiv part holding one range.
    if (mode == CSeq_loc_I::eEquiv_new_equiv) {
        SEquivSet set;
        set.m_StartIndex = idx;
        set.m_Parts.push_back(1);
        m_EquivSets.push_back(set);
        m_EquivMode = CSeq_loc_I::eEquiv_append;
    }
    return m_Ranges[idx];
}

void CSeq_loc_CI_Impl::DeleteRange(size_t idx)
{
    m_HasChanges = true;
    m_Ranges.erase(m_Ranges.begin() + idx);
    for (auto set = m_EquivSets.begin(); set != m_EquivSets.end();) {
        if (idx < set->m_StartIndex) {
            --set->m_StartIndex;
        } else {
            size_t off = idx - set->m_StartIndex;
            std::vector<size_t>& ends = set->m_Parts;
            for (size_t k = 0; k < ends.size();) {
                // Ends beyond the offset move down by one. An end that then equals the one before
                // it, or 0 for the first, belongs to an emptied equiv part and is erased: deleting
                // offset 0 from {1,3} gives {0,2} and so {2}. A range behind the set changes
                // nothing, since no end exceeds its offset.
                if (ends[k] > off) {
                    --ends[k];
                    if (ends[k] == (k ? ends[k - 1] : 0)) {
                        ends.erase(ends.begin() + k);
                        // After an erase the next end has moved into slot k, so k must not
                        // advance.
                        continue;
                    }
                }
                ++k;
            }
        }
        // A set with no equiv parts left is dropped, because MakeLoc would turn it into an empty
        // equiv.
        if (set->m_Parts.empty()) {
            set = m_EquivSets.erase(set);
        } else {
            ++set;
        }
    }
}

// Called after a change that the old location object may no longer describe. Types that stand for
// one part are let go, and the part is then rebuilt from its fields. Packed types and bonds are
// kept, since their m_Loc tells MakeLoc what kind of group the part belongs to.
void CSeq_loc_CI_Impl::UpdateLoc(SSeq_loc_CI_RangeInfo& part)
{
    m_HasChanges = true;
    if (part.m_Loc) {
        switch (part.m_Loc->Which()) {
        case CSeq_loc::e_Null:
        case CSeq_loc::e_Empty:
        case CSeq_loc::e_Whole:
        case CSeq_loc::e_Int:
        case CSeq_loc::e_Pnt:
            part.m_Loc.Reset();
            break;
        default:
            break;
        }
    }
}

// Writes the part's fields back into its point object, so the object itself stays in use. For a
// part that is not a point only the change flag is set. The start of the range serves as the
// position and the first fuzz as the fuzz of the point.
void CSeq_loc_CI_Impl::UpdatePoint(SSeq_loc_CI_RangeInfo& part)
{
    m_HasChanges = true;
    if (!s_Is(part, CSeq_loc::e_Pnt)) {
        return;
    }
    // the point may belong to the iterated location: the edit shows there
    CSeq_point& pnt = const_cast<CSeq_loc&>(*part.m_Loc).SetPnt();
    pnt.SetId(MakeId(part));
    pnt.SetPoint(part.m_Range.GetFrom());
    if (part.m_IsSetStrand) {
        pnt.SetStrand(part.m_Strand);
    } else {
        pnt.ResetStrand();
    }
    if (part.m_Fuzz.first) {
        pnt.SetFuzz(MakeFuzz(*part.m_Fuzz.first));
    } else {
        pnt.ResetFuzz();
    }
}

// Gives the part a point location built from its current fields, which also takes it out of a
// bond. It does not set m_HasChanges; callers do that.
void CSeq_loc_CI_Impl::SetPoint(SSeq_loc_CI_RangeInfo& part)
{
    part.m_Loc = MakeLocPoint(part);
}

// The bond object is left without points. It serves as a mark that its parts share, and
// MakeLocBond later takes the real A and B from the ranges.
void CSeq_loc_CI_Impl::x_CreateBond(size_t idx)
{
    CRef<CSeq_loc> bond(new CSeq_loc);
    bond->SetBond();
    m_Ranges[idx].m_Loc = bond;
}

/////////////////////////////////////////////////////////////////////////////
// Rebuilding

bool CSeq_loc_CI_Impl::CanBeBond(size_t begin, size_t end) const
{
    if (end <= begin || end - begin > 2 || !s_Is(m_Ranges[begin], CSeq_loc::e_Bond)) {
        return false;
    }
    // The run must be the whole bond and not a slice of it: begin is its A part, and end is where
    // it stops.
    if (GetBondBegin(begin) != begin || GetBondEnd(begin) != end) {
        return false;
    }
    for (size_t i = begin; i < end; ++i) {
        if (!CanBePoint(m_Ranges[i])) {
            return false;
        }
    }
    return !HasEquivBreak(begin, end);
}

bool CSeq_loc_CI_Impl::CanBePacked_pnt(size_t begin, size_t end) const
{
    if (end <= begin) {
        return false;
    }
    const SSeq_loc_CI_RangeInfo& first = m_Ranges[begin];
    for (size_t i = begin; i < end; ++i) {
        const SSeq_loc_CI_RangeInfo& part = m_Ranges[i];
        // One packed-pnt has a single id, strand and fuzz, so all parts must agree with the first.
        // An unset strand differs from a set one here. Fuzz is compared by reference, so equal
        // content in two objects does not match.
        if (s_Is(part, CSeq_loc::e_Bond) || !CanBePoint(part) ||
            part.m_IdHandle != first.m_IdHandle || part.m_IsSetStrand != first.m_IsSetStrand ||
            (part.m_IsSetStrand && part.m_Strand != first.m_Strand) ||
            part.m_Fuzz.first != first.m_Fuzz.first) {
            return false;
        }
    }
    return !HasEquivBreak(begin, end);
}

bool CSeq_loc_CI_Impl::CanBePacked_int(size_t begin, size_t end) const
{
    for (size_t i = begin; i < end; ++i) {
        // Ids and strands may vary, as the intervals carry their own. Bond parts are kept out,
        // since a packed-int could not express the link.
        if (s_Is(m_Ranges[i], CSeq_loc::e_Bond) || !CanBeInterval(m_Ranges[i])) {
            return false;
        }
    }
    return !HasEquivBreak(begin, end);
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocPacked_pnt(size_t begin, size_t end) const
{
    // Id, strand and fuzz are taken from the first part for the whole run, which is right only
    // after CanBePacked_pnt has accepted it.
    const SSeq_loc_CI_RangeInfo& first = m_Ranges[begin];
    CRef<CSeq_loc> loc(new CSeq_loc);
    CPacked_seqpnt& pnts = loc->SetPacked_pnt();
    pnts.SetId(MakeId(first));
    if (first.m_IsSetStrand) {
        pnts.SetStrand(first.m_Strand);
    }
    if (first.m_Fuzz.first) {
        pnts.SetFuzz(MakeFuzz(*first.m_Fuzz.first));
    }
    CPacked_seqpnt::TPoints& points = pnts.SetPoints();
    points.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        points.push_back(m_Ranges[i].m_Range.GetFrom());
    }
    return loc;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocPacked_int(size_t begin, size_t end) const
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    CPacked_seqint::Tdata& itvs = loc->SetPacked_int().Set();
    for (size_t i = begin; i < end; ++i) {
        itvs.push_back(MakeInterval(m_Ranges[i]));
    }
    return loc;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLocBond(size_t begin, size_t end) const
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    CSeq_bond& bond = loc->SetBond();
    bond.SetA(*MakePoint(m_Ranges[begin]));
    // B is optional: a run of one part gives a bond with only A.
    if (end - begin > 1) {
        bond.SetB(*MakePoint(m_Ranges[begin + 1]));
    }
    return loc;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLoc(size_t begin, size_t end, int make_type,
                                         TUsedEquivs& used) const
{
    // The inner equiv set splits the run into a head, its equiv parts and a tail, which are built
    // by recursion. With start 2 and ends {1,3} in the run 0 to 7, the head is [0,2), the equiv
    // parts are [2,3) and [3,5), and the tail is [5,7).
    if (const SEquivSet* set = FindInnerEquivSet(begin, end, used)) {
        // Marked before the recursion; otherwise an equiv part as long as the whole run could find
        // the same set again and never end.
        used.insert(set);
        size_t s = set->m_StartIndex;
        CRef<CSeq_loc> result;
        if (begin < s) {
            result = MakeLoc(begin, s, make_type, used);
        }
        CRef<CSeq_loc> equiv(new CSeq_loc(CSeq_loc::e_Equiv));
        size_t from = s;
        for (size_t e : set->m_Parts) {
            equiv->SetEquiv().Set().push_back(MakeLoc(from, s + e, make_type, used));
            from = s + e;
        }
        s_AddLoc(result, equiv);
        if (from < end) {
            CRef<CSeq_loc> tail = MakeLoc(from, end, make_type, used);
            // The parts of a tail mix are added one by one, so that the result stays one flat mix.
            if (tail->IsMix()) {
                for (const CRef<CSeq_loc>& part : tail->GetMix().Get()) {
                    s_AddLoc(result, part);
                }
            } else {
                s_AddLoc(result, tail);
            }
        }
        return result;
    }
    // With no usable set left, an equiv boundary within the run means that a set crosses its edge,
    // which no nesting of locations can express.
    if (HasEquivBreak(begin, end)) {
        g_ThrowSeqLoc(CSeqLocException::eBadLocation,
                "CSeq_loc_I::MakeSeq_loc: equiv set overlaps with range");
    }
    // Also what an empty list gives: a mix without parts.
    if (begin == end) {
        return CRef<CSeq_loc>(new CSeq_loc(CSeq_loc::e_Mix));
    }
    const SSeq_loc_CI_RangeInfo& first = m_Ranges[begin];
    // When types are preserved, a run is packed only if its first part came from that packed type.
    // One part can be enough, so a packed-int cut down to a single interval stays a packed-int.
    if (make_type == CSeq_loc_I::eMake_PreserveType) {
        if (s_Is(first, CSeq_loc::e_Packed_pnt) && CanBePacked_pnt(begin, end)) {
            return MakeLocPacked_pnt(begin, end);
        }
        if (s_Is(first, CSeq_loc::e_Packed_int) && CanBePacked_int(begin, end)) {
            return MakeLocPacked_int(begin, end);
        }
    } else if (end - begin > 1) {
        if (CanBePacked_pnt(begin, end)) {
            return MakeLocPacked_pnt(begin, end);
        }
        if (CanBePacked_int(begin, end)) {
            return MakeLocPacked_int(begin, end);
        }
    }
    CRef<CSeq_loc> result;
    for (size_t i = begin; i < end;) {
        const SSeq_loc_CI_RangeInfo& part = m_Ranges[i];
        if (s_Is(part, CSeq_loc::e_Bond)) {
            size_t bond_end = GetBondEnd(i);
            // A bond must start here, end inside the run and consist of one or two points. One
            // that is cut by the edge of an equiv part therefore throws.
            if (GetBondBegin(i) != i || bond_end > end || !CanBeBond(i, bond_end)) {
                g_ThrowSeqLoc(CSeqLocException::eIncomatible, "CSeq_loc_I::MakeSeq_loc: invalid bond");
            }
            s_AddLoc(result, MakeLocBond(i, bond_end));
            // Both bond parts are used up together; stepping by one would meet B as the start of a
            // bond and throw.
            i = bond_end;
            continue;
        }
        CRef<CSeq_loc> piece;
        if (make_type == CSeq_loc_I::eMake_PreserveType) {
            if (s_Is(part, CSeq_loc::e_Pnt) && CanBePoint(part)) {
                piece = MakeLocPoint(part);
            } else if ((!part.m_Loc || s_Is(part, CSeq_loc::e_Int)) && CanBeInterval(part)) {
                piece = MakeLocInterval(part);
            }
        }
        if (!piece) {
            // The fallback goes from the tightest form to the loosest: point, interval, then
            // whatever MakeLocOther makes of the part.
            piece = CanBePoint(part) ? MakeLocPoint(part)
                : CanBeInterval(part) ? MakeLocInterval(part) : MakeLocOther(part);
        }
        s_AddLoc(result, piece);
        ++i;
    }
    return result;
}

CRef<CSeq_loc> CSeq_loc_CI_Impl::MakeLoc(int make_type) const
{
    // A fresh set for each rebuild, so every equiv set is available again.
    TUsedEquivs used;
    return MakeLoc(0, m_Ranges.size(), make_type, used);
}

/////////////////////////////////////////////////////////////////////////////
// Editing iterator

CSeq_loc_I::CSeq_loc_I(void)
{
}

// Empty parts are let in and the biological order is kept, so gaps take part in editing and are
// there for the rebuild.
CSeq_loc_I::CSeq_loc_I(CSeq_loc& loc)
    : CSeq_loc_CI(loc, eEmpty_Allow, eOrder_Biological)
{
}

CSeq_loc_I::CSeq_loc_I(const CSeq_loc_I& iter, size_t pos)
    : CSeq_loc_CI(iter)
{
    // here, not in the base, so that a failure names this iterator
    SetPos(pos);
}

const char* CSeq_loc_I::x_GetIteratorType(void) const
{
    return "CSeq_loc_I";
}

bool CSeq_loc_I::HasChanges(void) const
{
    return m_Impl->m_HasChanges;
}

CSeq_loc_I::EEquivMode CSeq_loc_I::GetEquivMode(void) const
{
    return EEquivMode(m_Impl->m_EquivMode);
}

void CSeq_loc_I::SetEquivMode(EEquivMode mode)
{
    m_Impl->m_EquivMode = mode;
}

CSeq_loc_I::TIteratorRange CSeq_loc_I::GetEquivSetRange(size_t level) const
{
    CSeq_loc_CI::TIteratorRange r = CSeq_loc_CI::GetEquivSetRange(level);
    // The base class finds the bounds; only their positions are used, to make editing iterators
    // from this one.
    return TIteratorRange(CSeq_loc_I(*this, r.first.GetPos()), CSeq_loc_I(*this, r.second.GetPos()));
}

CSeq_loc_I::TIteratorRange CSeq_loc_I::GetEquivPartRange(size_t level) const
{
    CSeq_loc_CI::TIteratorRange r = CSeq_loc_CI::GetEquivPartRange(level);
    return TIteratorRange(CSeq_loc_I(*this, r.first.GetPos()), CSeq_loc_I(*this, r.second.GetPos()));
}

bool CSeq_loc_I::x_IsValidForInsert(void) const
{
    // The index may equal the number of parts, which allows appending behind the last one and
    // inserting into an empty list.
    return m_Impl && m_Index <= m_Impl->m_Ranges.size();
}

// The reference points into m_Ranges and holds only until a part is inserted or deleted.
SSeq_loc_CI_RangeInfo& CSeq_loc_I::x_GetRangeInfo(const char* where)
{
    x_CheckValid(where);
    return m_Impl->m_Ranges[m_Index];
}

// Handle and id are set together: comparisons use the handle, so an id left behind would no longer
// agree with it.
void CSeq_loc_I::x_SetSeq_id_Handle(SSeq_loc_CI_RangeInfo& part, const CSeq_id_Handle& idh)
{
    part.m_IdHandle = idh;
    part.m_Id = idh.GetSeqId();
}

SSeq_loc_CI_RangeInfo& CSeq_loc_I::x_Insert(const char* where, CSeq_loc::E_Choice type)
{
    if (!x_IsValidForInsert()) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                std::string(x_GetIteratorType()) + "::" + where + ": iterator is not valid");
    }
    return m_Impl->InsertRange(m_Index, type);
}

CSeq_loc_I CSeq_loc_I::x_Inserted(void)
{
    // The returned iterator stands on the new part, while this one steps past it to the part it
    // was on before. A series of inserts therefore comes out in the order of the calls.
    CSeq_loc_I ret(*this, m_Index);
    ++m_Index;
    return ret;
}

CSeq_loc_I CSeq_loc_I::InsertNull(void)
{
    x_Insert("InsertNull()", CSeq_loc::e_Null);
    return x_Inserted();
}

CSeq_loc_I CSeq_loc_I::InsertEmpty(const CSeq_id_Handle& idh)
{
    x_SetSeq_id_Handle(x_Insert("InsertEmpty()", CSeq_loc::e_Empty), idh);
    return x_Inserted();
}

CSeq_loc_I CSeq_loc_I::InsertWhole(const CSeq_id_Handle& idh)
{
    SSeq_loc_CI_RangeInfo& part = x_Insert("InsertWhole()", CSeq_loc::e_Whole);
    x_SetSeq_id_Handle(part, idh);
    part.m_Range = TRange::GetWhole();
    return x_Inserted();
}

CSeq_loc_I CSeq_loc_I::InsertPoint(const CSeq_id_Handle& idh, TSeqPos pos, ENa_strand strand)
{
    SSeq_loc_CI_RangeInfo& part = x_Insert("InsertPoint()", CSeq_loc::e_Pnt);
    x_SetSeq_id_Handle(part, idh);
    // An invalid position leaves the range as InsertRange made it. Otherwise position 10 is stored
    // half-open as [10,11).
    if (pos != kInvalidSeqPos) {
        part.m_Range.Set(pos, pos + 1);
    }
    if (strand != eNa_strand_unknown) {
        part.m_IsSetStrand = true;
        part.m_Strand = strand;
    }
    // Comes after id, range and strand are filled in, because the point location is built from
    // them. It also replaces an m_Loc taken from the part before.
    m_Impl->SetPoint(part);
    return x_Inserted();
}

CSeq_loc_I CSeq_loc_I::InsertInterval(const CSeq_id_Handle& idh, const TRange& range,
                                      ENa_strand strand)
{
    SSeq_loc_CI_RangeInfo& part = x_Insert("InsertInterval()", CSeq_loc::e_Int);
    x_SetSeq_id_Handle(part, idh);
    part.m_Range = range;
    if (strand != eNa_strand_unknown) {
        part.m_IsSetStrand = true;
        part.m_Strand = strand;
    }
    // A whole or empty range has no finite start and stop to put into an interval, so such a part
    // gets no interval location here.
    if (!range.IsWhole() && !range.Empty()) {
        part.m_Loc = CSeq_loc_CI_Impl::MakeLocInterval(part);
    }
    return x_Inserted();
}

void CSeq_loc_I::Delete(void)
{
    x_CheckValid("Delete()");
    // The index does not change, so the iterator now stands on the part that followed, or at the
    // end if the last part was deleted.
    m_Impl->DeleteRange(m_Index);
}

void CSeq_loc_I::SetSeq_id_Handle(const CSeq_id_Handle& idh)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetSeq_id_Handle()");
    // As in the other setters, an equal value returns early, so m_HasChanges stays as it was and
    // no location object is touched.
    if (part.m_IdHandle == idh) {
        return;
    }
    x_SetSeq_id_Handle(part, idh);
    m_Impl->UpdatePoint(part);
}

void CSeq_loc_I::SetRange(const TRange& range)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetRange()");
    if (part.m_Range == range) {
        return;
    }
    part.m_Range = range;
    // The range no longer matches the old location, so UpdateLoc drops it. For a point this means
    // that a rebuild with preserved types makes it an interval if it can be one.
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::SetFrom(TSeqPos from)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetFrom()");
    if (part.m_Range.GetFrom() == from) {
        return;
    }
    part.m_Range.SetFrom(from);
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::SetTo(TSeqPos to)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetTo()");
    // `to` is the inclusive stop while the range stores an open end, so it is converted for both
    // the comparison and the store.
    if (part.m_Range.GetToOpen() == g_ToOpen(to)) {
        return;
    }
    part.m_Range.SetToOpen(g_ToOpen(to));
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::SetPoint(TSeqPos pos)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetPoint()");
    TRange r(pos, g_ToOpen(pos));
    if (part.m_Range == r) {
        return;
    }
    part.m_Range = r;
    if (s_Is(part, CSeq_loc::e_Pnt)) {
        m_Impl->UpdatePoint(part);
    } else {
        // A part that is no point yet gets a new point location. Unlike UpdatePoint, this call
        // leaves the change flag alone, so it is set on the next line.
        m_Impl->SetPoint(part);
        m_Impl->m_HasChanges = true;
    }
}

void CSeq_loc_I::SetStrand(ENa_strand strand)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetStrand()");
    // An unset strand and an explicit unknown one are different states: setting unknown on a part
    // without a strand is a change, and ResetStrand is the way back.
    if (part.m_IsSetStrand && part.m_Strand == strand) {
        return;
    }
    part.m_IsSetStrand = true;
    part.m_Strand = strand;
    m_Impl->UpdatePoint(part);
}

void CSeq_loc_I::ResetStrand(void)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("ResetStrand()");
    if (!part.m_IsSetStrand) {
        return;
    }
    part.m_IsSetStrand = false;
    part.m_Strand = eNa_strand_unknown;
    m_Impl->UpdatePoint(part);
}

void CSeq_loc_I::SetFuzzFrom(CInt_fuzz& fuzz)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetFuzzFrom()");
    if (part.m_Fuzz.first && part.m_Fuzz.first->Equals(fuzz)) {
        return;
    }
    // The part keeps its own copy, so later edits to the caller's object do not reach it. Only the
    // start is affected; SetFuzz below sets both ends.
    part.m_Fuzz.first = CConstRef<CInt_fuzz>(g_CopyFuzz(fuzz));
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::SetFuzzTo(CInt_fuzz& fuzz)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetFuzzTo()");
    if (part.m_Fuzz.second && part.m_Fuzz.second->Equals(fuzz)) {
        return;
    }
    part.m_Fuzz.second = CConstRef<CInt_fuzz>(g_CopyFuzz(fuzz));
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::ResetFuzzFrom(void)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("ResetFuzzFrom()");
    if (!part.m_Fuzz.first) {
        return;
    }
    part.m_Fuzz.first.Reset();
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::ResetFuzzTo(void)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("ResetFuzzTo()");
    if (!part.m_Fuzz.second) {
        return;
    }
    part.m_Fuzz.second.Reset();
    m_Impl->UpdateLoc(part);
}

void CSeq_loc_I::SetFuzz(CInt_fuzz& fuzz)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("SetFuzz()");
    // Both ends must refer to the same object as well as match in content. Two ends with equal but
    // separate fuzz are still joined into one.
    if (part.m_Fuzz.first && part.m_Fuzz.first == part.m_Fuzz.second &&
        part.m_Fuzz.first->Equals(fuzz)) {
        return;
    }
    part.m_Fuzz.first = CConstRef<CInt_fuzz>(g_CopyFuzz(fuzz));
    // Sharing one object between both ends is how fuzz of the part as a whole is told apart from
    // fuzz set end by end.
    part.m_Fuzz.second = part.m_Fuzz.first;
    m_Impl->UpdatePoint(part);
}

void CSeq_loc_I::ResetFuzz(void)
{
    SSeq_loc_CI_RangeInfo& part = x_GetRangeInfo("ResetFuzz()");
    if (!part.m_Fuzz.first && !part.m_Fuzz.second) {
        return;
    }
    part.m_Fuzz.first.Reset();
    part.m_Fuzz.second.Reset();
    m_Impl->UpdatePoint(part);
}

/////////////////////////////////////////////////////////////////////////////
// Bonds

void CSeq_loc_I::MakeBondA(void)
{
    x_CheckValid("MakeBondA()");
    CSeq_loc_CI_Impl& impl = *m_Impl;
    size_t idx = m_Index;
    // Within a bond the call must come at its A part. The bond is then cut down to A, and the
    // parts behind it become plain points.
    if (s_Is(impl.m_Ranges[idx], CSeq_loc::e_Bond)) {
        if (impl.GetBondBegin(idx) != idx) {
            g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                    "CSeq_loc_I::MakeBondA(): current position is B part of other bond");
        }
        // The end is read before the loop, since turning parts into points shrinks the bond it is
        // computed from.
        size_t end = impl.GetBondEnd(idx);
        if (end - idx == 1) {
            return;
        }
        impl.m_HasChanges = true;
        for (size_t i = idx + 1; i < end; ++i) {
            impl.SetPoint(impl.m_Ranges[i]);
        }
        return;
    }
    impl.m_HasChanges = true;
    impl.x_CreateBond(idx);
}

// Callers make sure that idx is either the A part or outside any bond, and that idx + 1 exists.
void CSeq_loc_I::x_MakeBondAB(size_t idx)
{
    CSeq_loc_CI_Impl& impl = *m_Impl;
    if (s_Is(impl.m_Ranges[idx], CSeq_loc::e_Bond)) {
        size_t count = impl.GetBondEnd(idx) - idx;
        if (count == 2) {
            return;
        }
        impl.m_HasChanges = true;
        // A bond holds two parts at most, so the third and later ones are turned into points.
        for (size_t i = idx + 2; i < idx + count; ++i) {
            impl.SetPoint(impl.m_Ranges[i]);
        }
        if (count == 1) {
            // Sharing the m_Loc of A is what makes the next part its B; no second bond object is
            // made.
            impl.m_Ranges[idx + 1].m_Loc = impl.m_Ranges[idx].m_Loc;
        }
        return;
    }
    impl.m_HasChanges = true;
    impl.x_CreateBond(idx);
    impl.m_Ranges[idx + 1].m_Loc = impl.m_Ranges[idx].m_Loc;
}

void CSeq_loc_I::MakeBondAB(void)
{
    x_CheckValid("MakeBondAB()");
    CSeq_loc_CI_Impl& impl = *m_Impl;
    size_t idx = m_Index;
    // The last part has no neighbour to become B. Writing it as idx + 1 avoids subtracting from a
    // size that is unsigned.
    if (idx + 1 >= impl.m_Ranges.size()) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                "CSeq_loc_I::MakeBondAB(): no more parts in the location");
    }
    if (s_Is(impl.m_Ranges[idx], CSeq_loc::e_Bond) && impl.GetBondBegin(idx) != idx) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                "CSeq_loc_I::MakeBondAB(): current position is B part of other bond");
    }
    x_MakeBondAB(idx);
}

void CSeq_loc_I::MakeBondB(void)
{
    x_CheckValid("MakeBondB()");
    CSeq_loc_CI_Impl& impl = *m_Impl;
    size_t idx = m_Index;
    if (idx == 0) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator, "CSeq_loc_I::MakeBondB(): no parts before current");
    }
    size_t prev = idx - 1;
    // The part before must be free or the A of its bond, and the current one must be free or
    // already its B. With parts 0 and 1 bonded, a call at 1 passes, while a call at 2 throws
    // because 1 is a B.
    if ((s_Is(impl.m_Ranges[prev], CSeq_loc::e_Bond) && impl.GetBondBegin(prev) != prev) ||
        (s_Is(impl.m_Ranges[idx], CSeq_loc::e_Bond) && impl.GetBondBegin(idx) != prev)) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                "CSeq_loc_I::MakeBondB(): current position is not a B part of other bond");
    }
    x_MakeBondAB(prev);
}

void CSeq_loc_I::RemoveBond(void)
{
    x_CheckValid("RemoveBond()");
    CSeq_loc_CI_Impl& impl = *m_Impl;
    if (!s_Is(impl.m_Ranges[m_Index], CSeq_loc::e_Bond)) {
        g_ThrowSeqLoc(CSeqLocException::eBadIterator,
                "CSeq_loc_I::RemoveBond(): there is no bond at current position");
    }
    impl.m_HasChanges = true;
    // Works from either side of the bond. Both bounds are taken first, because the loop replaces
    // the shared m_Loc that marks the bond.
    size_t begin = impl.GetBondBegin(m_Index), end = impl.GetBondEnd(m_Index);
    for (size_t i = begin; i < end; ++i) {
        impl.SetPoint(impl.m_Ranges[i]);
    }
}

// Returns a location built from the part list and leaves the iterated one in place; the caller
// decides what to do with the result.
CRef<CSeq_loc> CSeq_loc_I::MakeSeq_loc(EMakeType make_type) const
{
    return m_Impl->MakeLoc(make_type);
}

} // namespace objects
} // namespace vorn
