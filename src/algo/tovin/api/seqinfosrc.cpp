/*
 * Gives a search its subject sequences by index: ids, locations, lengths and masked regions. The
 * sequences come from a database, a vector of locations or a set of bioseqs, behind the same set
 * of methods. Masks are looked up for one or more target ranges; the single-range form of the
 * first two sources wraps its range in a vector and calls the other form. The bioseq source
 * reports no masks.
 */
#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include "tovin_aux_priv.hpp"

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Compares half-open ranges, so ranges that only touch do not overlap: for [10, 20) and [20, 30)
// the test is 20 < 20, which is false.
bool s_Overlaps(TSeqPos from, TSeqPos to_open, const TSeqRange& target)
{
    return std::max(from, target.GetFrom()) < std::min(to_open, target.GetToOpen());
}

/// The first target a range meets, skipping empty targets.
bool s_MeetsAny(TSeqPos from, TSeqPos to_open, const std::vector<TSeqRange>& targets)
{
    for (const TSeqRange& t : targets) {
        if (t.GetFrom() != TSeqRange::GetEmptyFrom() && s_Overlaps(from, to_open, t))
            return true;
    }
    return false;
}

} // namespace

// An algorithm id of -1 means no filtering, so GetMasks returns false until
// SetFilteringAlgorithmId gives another value.
CSeqDbSeqInfoSrc::CSeqDbSeqInfoSrc(CSeqDB* seqdb) : m_SeqDb(seqdb), m_FilteringAlgoId(-1)
{
}

CSeqDbSeqInfoSrc::CSeqDbSeqInfoSrc(const std::string& dbname, bool is_protein)
    : m_SeqDb(new CSeqDB(dbname, is_protein ? CSeqDB::eProtein : CSeqDB::eNucleotide)),
      m_FilteringAlgoId(-1)
{
}

CSeqDbSeqInfoSrc::~CSeqDbSeqInfoSrc(void)
{
}

void CSeqDbSeqInfoSrc::SetFilteringAlgorithmId(int algo_id)
{
    m_FilteringAlgoId = algo_id;
}

std::list<CRef<CSeq_id>> CSeqDbSeqInfoSrc::GetId(Uint4 index) const
{
    return m_SeqDb->GetSeqIDs(int(index));
}

// Covers the whole sequence and is built from its ids on each call.
CConstRef<CSeq_loc> CSeqDbSeqInfoSrc::GetSeqLoc(Uint4 index) const
{
    return CConstRef<CSeq_loc>(CreateWholeSeqLocFromIds(GetId(index)));
}

Uint4 CSeqDbSeqInfoSrc::GetLength(Uint4 index) const
{
    return Uint4(m_SeqDb->GetSeqLength(int(index)));
}

// Indexes are the database's own sequence numbers, so they run from 0 to this value minus 1.
size_t CSeqDbSeqInfoSrc::Size(void) const
{
    return size_t(m_SeqDb->GetNumOIDs());
}

bool CSeqDbSeqInfoSrc::HasGiList(void) const
{
    return m_SeqDb->GetGiList().NotEmpty();
}

bool CSeqDbSeqInfoSrc::GetMasks(Uint4 index, const TSeqRange& target,
                                TMaskedSubjRegions& retval) const
{
    // An empty target is turned away here, before it is wrapped in a vector that would no longer
    // count as empty.
    if (m_FilteringAlgoId == -1 || target == TSeqRange::GetEmpty())
        return false;
    return GetMasks(index, std::vector<TSeqRange>(1, target), retval);
}

// Appends to retval without clearing it, and returns whether it then holds anything. Regions that
// meet a target are added whole, not cut to the target.
bool CSeqDbSeqInfoSrc::GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                                TMaskedSubjRegions& retval) const
{
    if (m_FilteringAlgoId == -1 || targets.empty())
        return false;
    // The intervals carry only the first id, so the sequence must have at least one.
    CRef<CSeq_id> id = GetId(index).front();
    CSeqDB::TSequenceRanges ranges;
    m_SeqDb->GetMaskData(int(index), m_FilteringAlgoId, ranges);
    for (const CSeqDB::TSequenceRanges::value_type& r : ranges) {
        if (!s_MeetsAny(r.first, r.second, targets))
            continue;
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId(*id);
        itv->SetFrom(r.first);
        // Database ranges are half-open while a CSeq_interval includes its end: 100 and 150 become
        // 100 to 149.
        itv->SetTo(r.second - 1);
        retval.push_back(
            CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), CSeqLocInfo::eFrameNotSet)));
    }
    return !retval.empty();
}

bool CSeqDbSeqInfoSrc::CanReturnPartialSequence(void) const
{
    return false;
}

CSeqVecSeqInfoSrc::CSeqVecSeqInfoSrc(const TSeqLocVector& seqv) : m_SeqVec(seqv)
{
    // Refusing an empty vector here means that Size is at least 1 for this source.
    if (m_SeqVec.empty()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Empty sequence vector for id and length retrieval");
    }
}

CSeqVecSeqInfoSrc::~CSeqVecSeqInfoSrc(void)
{
}

std::list<CRef<CSeq_id>> CSeqVecSeqInfoSrc::GetId(Uint4 index) const
{
    if (index >= m_SeqVec.size())
        VORN_THROW(CTovinException, eInvalidArgument, "Index out of range for id retrieval");
    std::list<CRef<CSeq_id>> out;
    // The list holds non-const references, hence the cast. The id is the location's own object, so
    // it must not be modified through the list.
    out.push_back(CRef<CSeq_id>(const_cast<CSeq_id*>(m_SeqVec[index].seqloc->GetId())));
    return out;
}

// Returns the location as supplied, which may be just part of a sequence, whereas the other two
// sources build a whole-sequence location.
CConstRef<CSeq_loc> CSeqVecSeqInfoSrc::GetSeqLoc(Uint4 index) const
{
    if (index >= m_SeqVec.size())
        VORN_THROW(CTovinException, eInvalidArgument, "Index out of range for Seq-loc retrieval");
    return m_SeqVec[index].seqloc;
}

Uint4 CSeqVecSeqInfoSrc::GetLength(Uint4 index) const
{
    if (index >= m_SeqVec.size())
        VORN_THROW(CTovinException, eInvalidArgument, "Index out of range for length retrieval");
    const SSeqLoc& s = m_SeqVec[index];
    // The scope is dereferenced below to measure the location, so a missing one is reported as a
    // null pointer exception first.
    if (s.scope.Empty())
        CObject::ThrowNullPointerException();
    return GetLocationLength(*s.seqloc, *s.scope);
}

size_t CSeqVecSeqInfoSrc::Size(void) const
{
    return m_SeqVec.size();
}

bool CSeqVecSeqInfoSrc::HasGiList(void) const
{
    return false;
}

bool CSeqVecSeqInfoSrc::GetMasks(Uint4 index, const TSeqRange& target,
                                 TMaskedSubjRegions& retval) const
{
    if (target == TSeqRange::GetEmpty())
        return false;
    return GetMasks(index, std::vector<TSeqRange>(1, target), retval);
}

// Works like the database form, but takes the regions from the mask stored with the sequence. No
// mask or no targets gives false and leaves retval unchanged.
bool CSeqVecSeqInfoSrc::GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                                 TMaskedSubjRegions& retval) const
{
    const CRef<CSeq_loc>& mask = m_SeqVec[index].mask;
    if (mask.Empty() || targets.empty())
        return false;
    std::list<CRef<CSeq_interval>> intervals;
    if (mask->IsInt()) {
        intervals.push_back(CRef<CSeq_interval>(&mask->SetInt()));
    } else if (mask->IsPacked_int()) {
        intervals = mask->GetPacked_int().Get();
    } else {
        // Only a single interval or a packed set of intervals is understood. Other kinds throw,
        // though only once a target has been given.
        VORN_THROW(CTovinException, eInvalidArgument, "Type of mask not supported");
    }
    for (const CRef<CSeq_interval>& itv : intervals) {
        // Mask intervals include their end, so 1 is added for the half-open test: 100 to 149 is
        // checked as [100, 150).
        if (s_MeetsAny(itv->GetFrom(), itv->GetTo() + 1, targets)) {
            // The stored interval itself is passed on, so the result refers to the caller's mask
            // data.
            retval.push_back(CRef<CSeqLocInfo>(
                new CSeqLocInfo(itv.GetPointer(), CSeqLocInfo::eFrameNotSet)));
        }
    }
    return !retval.empty();
}

// True because an entry is a location, which may cover only a stretch of its sequence.
bool CSeqVecSeqInfoSrc::CanReturnPartialSequence(void) const
{
    return true;
}

CBioseqSeqInfoSrc::CBioseqSeqInfoSrc(const CBioseq_set& bss, bool is_prot)
    : m_DataSource(bss, is_prot)
{
}

// Wraps the single bioseq in a set, so that both constructors feed the same kind of data source.
CBioseqSeqInfoSrc::CBioseqSeqInfoSrc(const CBioseq& bioseq, bool is_prot)
    : m_DataSource(*CObjMgrFree_QueryFactory::x_BioseqSetFromBioseq(bioseq), is_prot)
{
}

CBioseqSeqInfoSrc::~CBioseqSeqInfoSrc(void)
{
}

std::list<CRef<CSeq_id>> CBioseqSeqInfoSrc::GetId(Uint4 index) const
{
    // The reference keeps the id alive past the location it came from.
    CConstRef<CSeq_loc> loc = m_DataSource.GetSeqLoc(int(index));
    std::list<CRef<CSeq_id>> out;
    out.push_back(CRef<CSeq_id>(const_cast<CSeq_id*>(loc->GetId())));
    return out;
}

// Rebuilt from the id as a whole-sequence location; the data source's own location serves only to
// find that id.
CConstRef<CSeq_loc> CBioseqSeqInfoSrc::GetSeqLoc(Uint4 index) const
{
    return CConstRef<CSeq_loc>(CreateWholeSeqLocFromIds(GetId(index)));
}

Uint4 CBioseqSeqInfoSrc::GetLength(Uint4 index) const
{
    return m_DataSource.GetLength(int(index));
}

size_t CBioseqSeqInfoSrc::Size(void) const
{
    return m_DataSource.Size();
}

bool CBioseqSeqInfoSrc::HasGiList(void) const
{
    return false;
}

// This source has no masks: both forms return false and leave the caller's list as it was.
bool CBioseqSeqInfoSrc::GetMasks(Uint4, const TSeqRange&, TMaskedSubjRegions&) const
{
    return false;
}

bool CBioseqSeqInfoSrc::GetMasks(Uint4, const std::vector<TSeqRange>&,
                                 TMaskedSubjRegions&) const
{
    return false;
}

bool CBioseqSeqInfoSrc::CanReturnPartialSequence(void) const
{
    return false;
}

} // namespace tovin
} // namespace vorn
