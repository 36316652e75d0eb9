// One opened database: opening, totals, OID iteration and chunks, the
// per-thread sequence buffers, and identifier translation across volumes.

#include "seqdbimpl.hpp"

#include <objects/seqloc/Seq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>

#include <corelib/vornthr.hpp>
#include <corelib/vorntime.hpp>

#include <algorithm>
#include <cstring>
#include <functional>

namespace vorn {

using objects::CSeq_id;
using objects::CTovin_def_line;
using objects::CTovin_def_line_set;

// Marked noreturn so that a function such as GetOidAtOffset can end in a call to it without a
// return statement, and so that code after a failed check may rely on the check having passed.
[[noreturn]] static void s_ArgError(const std::string& msg)
{
    SeqDB_ThrowException(CSeqDBException::eArgErr, msg);
}

// ---- opening and totals -----------------------------------------------------

CSeqDBImpl::CSeqDBImpl(const std::string& db_name_list, char prot_nucl, int oid_begin,
                       int oid_end, bool use_atlas_lock, CSeqDBGiList* gi_list,
                       CSeqDBNegativeList* neg_list, CSeqDBIdSet idset)
    : m_AtlasHolder(use_atlas_lock, nullptr), m_Atlas(m_AtlasHolder.Get()),
      m_DBNames(db_name_list), m_Aliases(m_Atlas, db_name_list, prot_nucl, true),
      m_VolSet(m_Atlas, m_Aliases.GetVolumeNames(), prot_nucl, gi_list, neg_list),
      m_RestrictBegin(oid_begin), m_RestrictEnd(oid_end), m_NextChunkOID(0), m_NumSeqs(0),
      m_NumSeqsStats(0), m_NumOIDs(0), m_TotalLength(0), m_ExactTotalLength(0),
      m_TotalLengthStats(0), m_VolumeLength(0), m_MaxLength(0), m_MinLength(0),
      m_SeqType(prot_nucl), m_OidListSetup(false), m_GiList(gi_list), m_NegativeList(neg_list),
      m_IdSet(idset), m_NeedTotalsScan(false), m_UseGiMask(m_Aliases.HasGiMask()), m_MaskColumnId(-1),
      m_NumThreads(0), m_NextCacheID(0)
{
    // The mask object is built only when the alias files name GI masks; otherwise m_GiMask stays
    // empty and m_UseGiMask is false.
    if (m_UseGiMask) {
        std::vector<std::string> mask_list;
        m_Aliases.GetMaskList(mask_list);
        m_GiMask.Reset(new CSeqDBGiMask(m_Atlas, mask_list));
    }
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->OptimizeGiLists();

    // With no alias filter and no GI or negative list there is nothing to filter, so the OID list
    // counts as set up at once and m_OIDList stays empty. The iteration code reads an empty
    // m_OIDList as "each OID in the range is included".
    const bool has_filters = m_Aliases.HasFilters();
    m_OidListSetup = !has_filters && m_GiList.Empty() && m_NegativeList.Empty();

    // The raw residue total of the volumes, before filtering. It answers eSumUnfiltered and is the
    // upper limit for residue offsets in GetOidAtOffset.
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolumeLength += m_VolSet.GetVol(i)->GetVolumeLength();
    m_NumOIDs = m_VolSet.GetNumOIDs();
    // The range is opened to the whole database first, because a totals scan walks the current
    // iteration range. The range the caller asked for is applied only at the end, after the totals
    // are known.
    SetIterationRange(0, m_NumOIDs);

    try {
        // The totals in the alias files can be used only if they describe what will be iterated. A
        // user list, an alias file that asks for a scan, or a requested range on top of alias
        // filters means counting sequence by sequence.
        const bool scan = m_GiList.NotEmpty() || m_NegativeList.NotEmpty()
                          || m_Aliases.NeedTotalsScan(m_VolSet)
                          || (!m_OidListSetup && (oid_begin != 0 || oid_end != 0));
        if (scan) {
            // Kept for GetExactTotalLength, which must then walk the sequences again, since the
            // scan here takes approximate lengths for nucleotide data.
            m_NeedTotalsScan = true;
            CSeqDBLockHold locked(m_Atlas);
            x_ScanTotals(true, &m_NumSeqs, &m_TotalLength, &m_MaxLength, &m_MinLength, locked);
        } else {
            m_NumSeqs = static_cast<int>(m_Aliases.GetNumSeqs(m_VolSet));
            m_TotalLength = m_Aliases.GetTotalLength(m_VolSet);
            for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
                m_MaxLength = std::max(m_MaxLength, m_VolSet.GetVol(i)->GetMaxLength());
            m_MinLength = m_Aliases.GetMinLength(m_VolSet);
            // A minimum of zero or less from the alias files is no usable length, so 10 stands in
            // for it.
            if (m_MinLength <= 0)
                m_MinLength = 10;
        }
        m_NumSeqsStats = m_Aliases.GetNumSeqsStats(m_VolSet);
        m_TotalLengthStats = m_Aliases.GetTotalLengthStats(m_VolSet);
    } catch (const CSeqDBException&) {
        // The destructor body does not run for an object whose constructor throws, so the lists
        // and the volume leases are given up here before the exception goes on.
        m_GiList.Reset();
        m_NegativeList.Reset();
        for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
            m_VolSet.GetVol(i)->UnLease();
        throw;
    }
    // Applied last so that it does not cut the totals above. The pair 0, 0 keeps the whole
    // database.
    SetIterationRange(oid_begin, oid_end);
}

// Makes an object with no database behind it. The iteration range is 0 to 0, so CheckOrFindOID
// returns false at once, and m_OidListSetup starts true so that x_GetOidList never asks the
// nameless alias file for a filter tree.
CSeqDBImpl::CSeqDBImpl(void)
    : m_AtlasHolder(true, nullptr), m_Atlas(m_AtlasHolder.Get()),
      m_Aliases(m_Atlas, std::string(), '-'), m_RestrictBegin(0), m_RestrictEnd(0),
      m_NextChunkOID(0), m_NumSeqs(0), m_NumSeqsStats(0), m_NumOIDs(0), m_TotalLength(0),
      m_ExactTotalLength(0), m_TotalLengthStats(0), m_VolumeLength(0), m_MaxLength(0),
      m_MinLength(0), m_SeqType('-'), m_OidListSetup(true), m_NeedTotalsScan(false),
      m_UseGiMask(false), m_MaskColumnId(-1), m_NumThreads(0), m_NextCacheID(0)
{
}

// Drops the sequence buffers first and the volume leases after them, the latter under the atlas
// lock.
CSeqDBImpl::~CSeqDBImpl(void)
{
    // SetNumberOfThreads throws through x_RetSeqBuffer when a buffer still has sequences out. An
    // exception that left a destructor would end the program, so it stops here.
    try {
        SetNumberOfThreads(0, false);
    } catch (const CSeqDBException&) {
        // A sequence still out of a buffer: the buffers go with the object.
    }
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->UnLease();
}

char CSeqDBImpl::GetSeqType(void) const
{
    // The first volume speaks for the whole set; with no volumes the answer is '-'.
    return m_VolSet.GetNumVols() ? m_VolSet.GetVol(0)->GetSeqType() : '-';
}

// Either output pointer may be null. The outputs are zeroed first, so a summary type outside the
// three cases yields zeros. The unfiltered and filtered sums are stored values; only the filtered
// range costs a walk, and only there does use_approx matter.
void CSeqDBImpl::GetTotals(CSeqDB::ESummaryType sumtype, int* oid_count,
                           std::uint64_t* total_length, bool use_approx)
{
    if (oid_count)
        *oid_count = 0;
    if (total_length)
        *total_length = 0;
    switch (sumtype) {
    case CSeqDB::eSumUnfiltered:
        if (oid_count)
            *oid_count = m_NumOIDs;
        if (total_length)
            *total_length = m_VolumeLength;
        break;
    case CSeqDB::eSumFiltered:
        if (oid_count)
            *oid_count = m_NumSeqs;
        if (total_length)
            *total_length = m_TotalLength;
        break;
    case CSeqDB::eSumFilteredRange: {
        // Counts afresh on each call, because the iteration range may have been changed by
        // SetIterationRange since the last one.
        CSeqDBLockHold locked(m_Atlas);
        x_ScanTotals(use_approx, oid_count, total_length, nullptr, nullptr, locked);
        break;
    }
    }
}

std::uint64_t CSeqDBImpl::GetExactTotalLength(void)
{
    // Zero means "not worked out yet", so the scan runs once and later calls return the stored
    // value. A database whose exact total really is zero is worked out again on each call.
    if (m_ExactTotalLength)
        return m_ExactTotalLength;
    if (m_NeedTotalsScan) {
        CSeqDBLockHold locked(m_Atlas);
        // With approx false, nucleotide lengths are read exactly. The same pass also rewrites the
        // stored sequence count and the maximum and minimum lengths.
        x_ScanTotals(false, &m_NumSeqs, &m_ExactTotalLength, &m_MaxLength, &m_MinLength, locked);
    } else {
        // No scan was needed at opening, so the total from the alias files is taken as the exact
        // one.
        m_ExactTotalLength = m_TotalLength;
    }
    return m_ExactTotalLength;
}

void CSeqDBImpl::x_ScanTotals(bool approx, int* seq_count, std::uint64_t* total_length,
                              int* max_len, int* min_len, CSeqDBLockHold& locked)
{
    // Walks the included OIDs of the current range and gathers count and lengths in locals, so the
    // outputs are written only after the whole walk succeeded. If OIDs 2 and 5 are included with
    // lengths 100 and 40, the result is count 2, total 140, maximum 100, minimum 40.
    m_Atlas.Lock(locked);
    // The minimum starts at the largest int so that the first length replaces it. If no OID is
    // included, that start value is what min_len receives, with 0 for the others.
    int count = 0, max_length = 0, min_length = 2147483647;
    std::uint64_t total = 0;
    // A caller that wants only the count is spared the volume lookup and the length read for each
    // OID.
    const bool measure = total_length || max_len || min_len;
    const bool is_prot = m_SeqType == 'p';
    // x_CheckOrFindOID takes oid by reference and moves it forward to the next included OID, so
    // the loop jumps over excluded ones: with 2 and 5 included, oid goes 0 to 2, then 3 to 5, then
    // 6 ends it.
    for (int oid = 0; x_CheckOrFindOID(oid, locked); ++oid) {
        ++count;
        if (!measure)
            continue;
        int vol_oid = 0;
        const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
        // Protein data has one length call for both modes; approx chooses only between the two
        // nucleotide calls.
        const int len = is_prot  ? vol->GetSeqLengthProt(vol_oid, locked)
                        : approx ? vol->GetSeqLengthApprox(vol_oid, locked)
                                 : vol->GetSeqLengthExact(vol_oid, locked);
        total += static_cast<std::uint64_t>(len);
        max_length = std::max(max_length, len);
        min_length = std::min(min_length, len);
    }
    if (seq_count)
        *seq_count = count;
    if (total_length)
        *total_length = total;
    if (max_len)
        *max_len = max_length;
    if (min_len)
        *min_len = min_length;
}

std::string CSeqDBImpl::x_FixString(const std::string& s)
{
    // A std::string can carry NUL bytes inside it, for instance padding from a fixed-width field.
    // The text is cut at the first one, so "abc" followed by two NULs becomes "abc".
    const size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

std::string CSeqDBImpl::GetTitle(void)
{
    return x_FixString(m_Aliases.GetTitle(m_VolSet));
}

// Reports the newest date among the volumes and keeps it in m_Date, so the dates are parsed at
// most once when the result is not empty. The lock covers both the test and the store.
std::string CSeqDBImpl::GetDate(void)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (!m_Date.empty())
        return m_Date;
    const CTimeFormat format(CSeqDB::kTovinDbDateFormat);
    std::string date;
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i) {
        const std::string d = x_FixString(m_VolSet.GetVol(i)->GetDate());
        // The first date that is not empty becomes the one to beat.
        if (date.empty()) {
            date = d;
            continue;
        }
        // Volumes of one database often share a date; equal strings need no parsing.
        if (d == date)
            continue;
        // A date that cannot be parsed must not make the whole call fail: the comparison is
        // dropped and the date held so far stays.
        try {
            if (CTime(d, format) > CTime(date, format))
                date = d;
        } catch (const CStringException&) {
        }
    }
    m_Date = date;
    return m_Date;
}

void CSeqDBImpl::GetAliasFileValues(
    std::map<std::string, std::vector<std::map<std::string, std::string>>>& afv)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    m_Aliases.GetAliasFileValues(afv, m_VolSet);
}

void CSeqDBImpl::FindVolumePaths(std::vector<std::string>& paths, bool recursive) const
{
    // The recursive answer is the list of volume names the alias files already resolved at
    // opening. The other branch asks the alias files again with recursion off.
    if (recursive) {
        paths = m_Aliases.GetVolumeNames();
    } else {
        paths.clear();
        m_Aliases.FindVolumePaths(paths, nullptr, false);
    }
}

void CSeqDBImpl::FindVolumePaths(const std::string& dbname, char prot_nucl,
                                 std::vector<std::string>& paths,
                                 std::vector<std::string>* alias_paths, bool recursive,
                                 bool expand_links)
{
    // Works without an opened database: a temporary atlas and alias file are enough, and no volume
    // is opened. The holder is declared first so that it outlives the alias file, which uses its
    // atlas.
    CSeqDBAtlasHolder holder(true, nullptr);
    CSeqDBAliasFile aliases(holder.Get(), dbname, prot_nucl, expand_links);
    if (recursive) {
        paths = aliases.GetVolumeNames();
        if (alias_paths)
            *alias_paths = aliases.GetAliasNames();
    } else {
        aliases.FindVolumePaths(paths, alias_paths, false);
    }
}

void CSeqDBImpl::SetVolsMemBit(int mbit)
{
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->SetMemBit(mbit);
}

void CSeqDBImpl::FlushSeqMemory(void)
{
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->UnLease();
}

void CSeqDBImpl::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDBImpl");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_DBNames", m_DBNames);
    ddc.Log("m_Aliases", &m_Aliases, depth);
    ddc.Log("m_OIDList", m_OIDList.GetPointerOrNull(), depth);
    ddc.Log("m_RestrictBegin", m_RestrictBegin);
    ddc.Log("m_RestrictEnd", m_RestrictEnd);
    ddc.Log("m_NextChunkOID", m_NextChunkOID);
    ddc.Log("m_NumSeqs", m_NumSeqs);
    ddc.Log("m_NumSeqsStats", static_cast<long>(m_NumSeqsStats));
    ddc.Log("m_NumOIDs", m_NumOIDs);
    ddc.Log("m_TotalLength", static_cast<unsigned long>(m_TotalLength));
    ddc.Log("m_ExactTotalLength", static_cast<unsigned long>(m_ExactTotalLength));
    ddc.Log("m_TotalLengthStats", static_cast<unsigned long>(m_TotalLengthStats));
    ddc.Log("m_VolumeLength", static_cast<unsigned long>(m_VolumeLength));
    ddc.Log("m_MaxLength", m_MaxLength);
    ddc.Log("m_MinLength", m_MinLength);
    ddc.Log("m_SeqType", std::string(1, m_SeqType));
    ddc.Log("m_OidListSetup", m_OidListSetup.load());
    ddc.Log("m_NeedTotalsScan", m_NeedTotalsScan);
    ddc.Log("m_Date", m_Date);
    ddc.Log("m_UseGiMask", m_UseGiMask);
    // Logged as an address only, while the alias files and the OID list are dumped to the given
    // depth.
    ddc.Log("m_GiMask", static_cast<const void*>(m_GiMask.GetPointerOrNull()));
    ddc.Log("m_NumThreads", m_NumThreads);
    ddc.Log("m_NextCacheID", m_NextCacheID.load());
}

// ---- iteration ----------------------------------------------------------------

void CSeqDBImpl::SetIterationRange(int oid_begin, int oid_end)
{
    // Takes the lock and leaves the work to x_SetIterationRangeL, which x_GetOidList calls
    // directly because it already holds the lock.
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    x_SetIterationRangeL(oid_begin, oid_end);
}

// Turns the requested pair into a half-open range inside the database; the caller holds the lock.
// With 100 OIDs, 90 and 0 give 90 to 100, 10 and 500 give 10 to 100, and 120 and 50 give the empty
// range 50 to 50.
void CSeqDBImpl::x_SetIterationRangeL(int oid_begin, int oid_end)
{
    const int n = m_VolSet.GetNumOIDs();
    m_RestrictBegin = std::max(oid_begin, 0);
    m_RestrictEnd = std::max(oid_end, 0);
    if (oid_begin == 0 && oid_end == 0) {
        m_RestrictEnd = n;
        return;
    }
    // Only an end of exactly 0 means "to the last OID". The test uses the raw argument, so a
    // negative end, already raised to 0 in m_RestrictEnd, gives an empty range instead.
    if (oid_end == 0)
        m_RestrictEnd = n;
    else if (m_VolSet.GetNumVols() && m_RestrictEnd > n)
        m_RestrictEnd = n;
    else if (!m_VolSet.GetNumVols() && oid_end > 0)
        m_RestrictEnd = 0;
    // Keeps begin at or below end, so that a begin past the end reads as an empty range.
    if (m_RestrictBegin > m_RestrictEnd)
        m_RestrictBegin = m_RestrictEnd;
}

// Builds the OID list on first use, so a database that is opened but never iterated or filtered
// does not pay for it.
void CSeqDBImpl::x_GetOidList(CSeqDBLockHold& locked)
{
    // A quick test of the atomic flag without the lock. It is repeated under the lock because
    // another thread may have built the list while this one waited.
    if (m_OidListSetup)
        return;
    m_Atlas.Lock(locked);
    if (m_OidListSetup)
        return;
    CRef<CSeqDB_FilterTree> filters = m_Aliases.GetFilterTree();
    if (m_OIDList.Empty())
        m_OIDList.Reset(
            new CSeqDBOIDList(m_Atlas, m_VolSet, *filters, m_GiList, m_NegativeList, locked));
    // Set only after m_OIDList has been assigned, so a thread that sees true finds a finished
    // list. If building throws, the flag stays false and the next call tries again.
    m_OidListSetup = true;
    // When the whole filter is one OID range on one node, that range also becomes the iteration
    // range, so that iteration starts and stops at its bounds and need not step through the OIDs
    // outside.
    if (filters->HasFilter() && filters->GetNodes().size() == 1) {
        const CSeqDB_FilterTree& node = *filters->GetNodes().front();
        if (node.GetFilters().size() == 1
            && node.GetFilters().front()->GetType() == CSeqDB_AliasMask::eOidRange)
            x_SetIterationRangeL(node.GetFilters().front()->GetBegin(),
                                 node.GetFilters().front()->GetEnd());
    }
}

bool CSeqDBImpl::CheckOrFindOID(int& next_oid)
{
    CSeqDBLockHold locked(m_Atlas);
    return x_CheckOrFindOID(next_oid, locked);
}

// Moves next_oid forward to the first included OID at or after it and returns false when the range
// has none left. With the range 10 to 20 and OIDs 12 and 25 included, 3 becomes 10 and then 12,
// which is true; 13 leads to 25, past the end, which is false. next_oid may have moved even when
// the answer is false.
bool CSeqDBImpl::x_CheckOrFindOID(int& next_oid, CSeqDBLockHold& locked)
{
    if (next_oid < m_RestrictBegin)
        next_oid = m_RestrictBegin;
    if (next_oid >= m_RestrictEnd) {
        x_GetOidList(locked);
        return false;
    }
    x_GetOidList(locked);
    // No list means no filter: next_oid is already inside the range and stands as it is.
    if (m_OIDList.Empty())
        return true;
    // The list covers the whole database and knows nothing of the iteration range, so what it
    // finds has to be checked against the end.
    return m_OIDList->CheckOrFindOID(next_oid) && next_oid < m_RestrictEnd;
}

CSeqDB::EChunkKind CSeqDBImpl::GetNextOIDChunk(int& begin_chunk, int& end_chunk, int oid_size,
                                               std::vector<int>& oid_list, int* state)
{
    // A chunk holds at least one OID: a size below 1 would hand out the
    // same empty chunk for ever.
    if (oid_size < 1)
        s_ArgError("OID chunk size must be at least 1.");
    CSeqDBLockHold locked(m_Atlas);
    // Must come before the lock below: x_GetCacheID may take and then release the same lock hold,
    // which would leave the rest of the method unlocked if the order were turned round.
    const int cache_id = m_NumThreads ? x_GetCacheID(locked) : 0;
    m_Atlas.Lock(locked);
    x_GetOidList(locked);

    // A reference, so that the updates below go straight to the caller's own counter or to the
    // shared one. Callers that pass no state share one bookmark and split the database among them.
    int& bookmark = state ? *state : m_NextChunkOID;
    if (bookmark < m_RestrictBegin)
        bookmark = m_RestrictBegin;
    // The end of iteration is told by begin equal to end, under the range kind even for a filtered
    // database; oid_list is not touched.
    if (bookmark >= m_RestrictEnd) {
        begin_chunk = end_chunk = 0;
        return CSeqDB::eChunkOidRange;
    }
    begin_chunk = bookmark;
    // With thread buffers the chunk is as long as the run of sequences that fitted into this
    // thread's buffer, and oid_size has no say in it. GetSequence can then serve the chunk from
    // memory.
    if (m_NumThreads) {
        SSeqResBuffer* buffer = m_SeqBuffers[cache_id].get();
        x_FillSeqBuffer(buffer, begin_chunk, locked);
        end_chunk = begin_chunk + static_cast<int>(buffer->results.size());
    } else {
        // Summed in 64 bits because begin plus size can pass the largest int: 2147483000 plus 1000
        // would overflow before the minimum could cut it back.
        end_chunk = static_cast<int>(
            std::min<std::int64_t>(std::int64_t(begin_chunk) + oid_size, m_RestrictEnd));
    }
    end_chunk = std::min(end_chunk, m_RestrictEnd);
    bookmark = end_chunk;

    // With no filter the two bounds say it all, and oid_list keeps its old contents.
    if (m_OIDList.Empty())
        return CSeqDB::eChunkOidRange;

    oid_list.clear();
    // Lists the included OIDs among the buffered ones. The list may come back empty while begin is
    // below end, when the filter excludes the whole run; that is not the end of iteration, and the
    // bookmark has already moved on.
    if (m_NumThreads) {
        for (int oid = begin_chunk; oid < end_chunk; ++oid) {
            if (!m_OIDList->CheckOrFindOID(oid) || oid >= end_chunk)
                break;
            oid_list.push_back(oid);
        }
        return CSeqDB::eChunkOidList;
    }
    // Without buffers the search goes on past end_chunk until oid_size included OIDs are found, so
    // for this kind of chunk the list counts and not the bounds. With size 3 and OIDs 4, 9, 50 and
    // 70 included out of 100, the first call lists 4, 9 and 50.
    int oid = begin_chunk;
    while (static_cast<int>(oid_list.size()) < oid_size && oid < m_RestrictEnd) {
        if (!m_OIDList->CheckOrFindOID(oid) || oid >= m_RestrictEnd)
            break;
        oid_list.push_back(oid++);
    }
    // A full list resumes just after its last OID, a short one means the range is used up. In the
    // example above the bookmark becomes 51, and the next call lists only 70 and sets it to 100.
    // oid_size is at least 1, so back() is never called on an empty list.
    bookmark = static_cast<int>(oid_list.size()) == oid_size ? oid_list.back() + 1 : m_RestrictEnd;
    return CSeqDB::eChunkOidList;
}

void CSeqDBImpl::ResetInternalChunkBookmark(void)
{
    // The bookmark goes to 0 and not to the start of the range, because GetNextOIDChunk raises it
    // to m_RestrictBegin itself. Counters that callers keep for themselves are not affected.
    CFastMutexGuard guard(m_ChunkLock);
    m_NextChunkOID = 0;
}

// ---- per-thread buffers --------------------------------------------------------

void CSeqDBImpl::SetNumberOfThreads(int num_threads, bool force_mt)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    // Zero threads means reading without buffers, and a single thread gets a buffer only if
    // force_mt asks for it: 0 gives 0, 1 gives 0 or 1, 4 gives 4.
    const int n = num_threads <= 0 ? 0 : num_threads == 1 ? (force_mt ? 1 : 0) : num_threads;
    if (n > m_NumThreads) {
        for (int i = m_NumThreads; i < n; ++i)
            m_SeqBuffers.emplace_back(new SSeqResBuffer);
        for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
            m_VolSet.GetVol(i)->OpenSeqFile(locked);
    } else {
        // Buffers are dropped from the back, each emptied first. x_RetSeqBuffer throws if a
        // sequence of that buffer is still out, so the buffer is not destroyed under its reader.
        while (static_cast<int>(m_SeqBuffers.size()) > n) {
            x_RetSeqBuffer(m_SeqBuffers.back().get());
            m_SeqBuffers.pop_back();
        }
    }
    // The threads of the next round are usually different ones, so buffers are claimed anew from
    // index 0. No thread may be reading during this call, as x_GetCacheID looks into the map
    // without the lock once the buffers are all claimed.
    m_ThreadCacheIds.clear();
    m_NextCacheID = 0;
    m_NumThreads = n;
}

// Gives each thread the index of its own buffer, in order of first arrival. With two buffers the
// first thread gets 0 and m_NextCacheID becomes 1; the second gets 1 and m_NextCacheID becomes -1,
// which says that none is left. On return through the locked path the lock has been released, so a
// caller that needs it must take it again.
int CSeqDBImpl::x_GetCacheID(CSeqDBLockHold& locked)
{
    const int tid = static_cast<int>(CThread::GetSelf());
    // The acquire here pairs with the release store below: a thread that reads -1 also sees the
    // completed map and can search it without the lock.
    if (m_NextCacheID.load(std::memory_order_acquire) >= 0) {
        m_Atlas.Lock(locked);
        // Read again under the lock, since another thread may have claimed the last buffer between
        // the first read and the lock.
        const int next = m_NextCacheID.load(std::memory_order_relaxed);
        if (next >= 0) {
            auto it = m_ThreadCacheIds.find(tid);
            // A thread that already has a buffer keeps it and uses up no further index.
            if (it == m_ThreadCacheIds.end()) {
                m_ThreadCacheIds[tid] = next;
                m_NextCacheID.store(next + 1 == m_NumThreads ? -1 : next + 1,
                                    std::memory_order_release);
            }
            const int id = m_ThreadCacheIds[tid];
            m_Atlas.Unlock(locked);
            return id;
        }
        m_Atlas.Unlock(locked);
    }
    // Every buffer is handed out: the map no longer changes.  A thread
    // beyond them has no buffer of its own to use.
    auto it = m_ThreadCacheIds.find(tid);
    if (it == m_ThreadCacheIds.end())
        s_ArgError("Error: more threads read sequences than there are sequence buffers.");
    return it->second;
}

void CSeqDBImpl::x_RetSeqBuffer(SSeqResBuffer* buffer)
{
    // Refilling a buffer begins with this call, so a thread must give back each sequence with
    // RetSequence before it reads an OID outside its buffer; otherwise the read fails here.
    if (buffer->num_outstanding > 0)
        s_ArgError("Sequence not returned.");
    buffer->num_outstanding = 0;
    buffer->results.clear();
}

// Loads a run of consecutive sequences starting at oid. The filter is not consulted: excluded OIDs
// are stored too, because x_GetSeqBuffer finds an entry by its distance from first_oid and a gap
// would shift the ones after it. m_NumThreads must be above zero, as it divides the budget.
void CSeqDBImpl::x_FillSeqBuffer(SSeqResBuffer* buffer, int oid, CSeqDBLockHold& locked)
{
    m_Atlas.Lock(locked);
    x_RetSeqBuffer(buffer);
    buffer->first_oid = oid;
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    // The budget in bytes of sequence for one buffer, shared out by thread count. With a largest
    // file above the cap and 4 threads it is 1073741824 / 16 + 1 = 67108865. The 1 keeps it above
    // zero for tiny files.
    std::uint64_t budget =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(m_Atlas.GetLargestFileSize()),
                                1073741824u)
            / (4u * static_cast<std::uint64_t>(m_NumThreads))
        + 1;
    SSeqRes res;
    res.data = nullptr;
    res.length = vol->x_GetSequence(vol_oid, &res.data);
    // Leaves the buffer empty, which x_GetSeqBuffer reports as an OID that was not found.
    if (res.length < 0)
        return;
    // The first sequence is stored whatever its length, so that a sequence larger than the budget
    // can still be read.
    buffer->results.push_back(res);
    // The budget is unsigned: subtracting a longer length would wrap round to a huge value, so at
    // most the budget itself is taken off.
    budget -= std::min<std::uint64_t>(budget, static_cast<std::uint64_t>(res.length));
    // Steps on inside the same volume only, so a run never crosses into the next one. It ends at a
    // negative length, at the end of the iteration range, or at the first sequence that does not
    // fit, which a later fill can start with.
    for (int next = oid + 1; next < m_RestrictEnd; ++next) {
        res.data = nullptr;
        res.length = vol->x_GetSequence(++vol_oid, &res.data);
        if (res.length < 0 || static_cast<std::uint64_t>(res.length) > budget)
            break;
        buffer->results.push_back(res);
        budget -= static_cast<std::uint64_t>(res.length);
    }
}

int CSeqDBImpl::x_GetSeqBuffer(SSeqResBuffer* buffer, int oid, const char** seq)
{
    // With first_oid 100 and 5 entries, OID 103 is entry 3, while 105 and 99 fall outside and
    // cause a refill. The hit path takes no lock because the buffer belongs to the calling thread
    // alone.
    const std::int64_t index = std::int64_t(oid) - buffer->first_oid;
    if (index >= 0 && index < static_cast<std::int64_t>(buffer->results.size())) {
        ++buffer->num_outstanding;
        *seq = buffer->results[static_cast<size_t>(index)].data;
        return buffer->results[static_cast<size_t>(index)].length;
    }
    CSeqDBLockHold locked(m_Atlas);
    x_FillSeqBuffer(buffer, oid, locked);
    // Must be checked before front() is called; the buffer is empty when the volume gave a
    // negative length for the OID.
    if (buffer->results.empty())
        s_ArgError(CSeqDB::kOidNotFound);
    ++buffer->num_outstanding;
    *seq = buffer->results.front().data;
    return buffer->results.front().length;
}

// ---- sequences by OID ------------------------------------------------------------

const CSeqDBVol* CSeqDBImpl::x_FindVol(int oid, int& vol_oid) const
{
    int vol_idx = 0;
    const CSeqDBVol* vol = m_VolSet.FindVol(oid, vol_oid, vol_idx);
    // Throws instead of returning null, which is why the callers use the result without a test.
    if (!vol)
        s_ArgError(CSeqDB::kOidNotFound);
    return vol;
}

int CSeqDBImpl::GetSeqLength(int oid)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    // Only nucleotide data has separate exact and approximate lengths, so for proteins the two
    // length methods give the same answer.
    return m_SeqType == 'p' ? vol->GetSeqLengthProt(vol_oid, locked)
                            : vol->GetSeqLengthExact(vol_oid, locked);
}

int CSeqDBImpl::GetSeqLengthApprox(int oid)
{
    CSeqDBLockHold locked(m_Atlas);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    return m_SeqType == 'p' ? vol->GetSeqLengthProt(vol_oid, locked)
                            : vol->GetSeqLengthApprox(vol_oid, locked);
}

// Each successful call has to be matched by RetSequence. With thread buffers the sequence comes
// from the calling thread's buffer and is counted as out; without them the volume is read directly
// under the lock.
int CSeqDBImpl::GetSequence(int oid, const char** buffer)
{
    if (m_NumThreads) {
        CSeqDBLockHold locked(m_Atlas);
        // The lock hold is free again after this call, and x_GetSeqBuffer takes a hold of its own
        // only if it has to refill.
        const int cache_id = x_GetCacheID(locked);
        return x_GetSeqBuffer(m_SeqBuffers[cache_id].get(), oid, buffer);
    }
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->x_GetSequence(vol_oid, buffer);
}

void CSeqDBImpl::RetSequence(const char** buffer)
{
    // The count is found through the calling thread and not through the pointer, so a sequence
    // must be returned by the thread that fetched it. Without thread buffers only the caller's
    // pointer is cleared.
    if (m_NumThreads) {
        CSeqDBLockHold locked(m_Atlas);
        --m_SeqBuffers[x_GetCacheID(locked)]->num_outstanding;
    }
    *buffer = nullptr;
}

int CSeqDBImpl::GetAmbigSeq(int oid, char** buffer, int nucl_code, SSeqDBSlice* region,
                            ESeqDBAllocType alloc_type, CSeqDB::TSequenceRanges* masks)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    return vol->GetAmbigSeq(vol_oid, buffer, nucl_code, alloc_type, region, masks, locked);
}

// Hands the memory back to the atlas, which fits buffers that were requested with eAllocAtlas, as
// GetSequenceHash does.
void CSeqDBImpl::RetAmbigSeq(const char** buffer)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    m_Atlas.x_RetRegion(*buffer);
    *buffer = nullptr;
}

CRef<objects::CSeq_data> CSeqDBImpl::GetSeqData(int oid, TSeqPos begin, TSeqPos end)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    return vol->GetSeqData(vol_oid, begin, end, locked);
}

void CSeqDBImpl::GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length,
                                   int* amb_length)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    vol->GetRawSeqAndAmbig(vol_oid, buffer, seq_length, amb_length, locked);
}

void CSeqDBImpl::SetOffsetRanges(int oid, const CSeqDB::TRangeList& offset_ranges,
                                 bool append_ranges, bool cache_data)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    int vol_oid = 0, vol_idx = 0;
    // Asks the volume set directly because x_FindVol returns a const volume, and the ranges are
    // stored in the volume.
    CSeqDBVol* vol = m_VolSet.FindVol(oid, vol_oid, vol_idx);
    if (!vol)
        s_ArgError(CSeqDB::kOidNotFound);
    vol->SetOffsetRanges(vol_oid, offset_ranges, append_ranges, cache_data, locked);
}

void CSeqDBImpl::FlushOffsetRangeCache(void)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->FlushOffsetRangeCache(locked);
}

std::uint32_t CSeqDBImpl::GetSequenceHash(int oid)
{
    char* seq = nullptr;
    const int length = GetAmbigSeq(oid, &seq, 0, nullptr, eAllocAtlas, nullptr);
    const std::uint32_t hash = SeqDB_SequenceHash(seq, length);
    // A char** does not convert to const char**, so the pointer is copied for the return call.
    const char* ret = seq;
    RetAmbigSeq(&ret);
    return hash;
}

// ---- identifiers ------------------------------------------------------------------

// The first volume that knows the id answers, with a database OID.
template <class TLookup>
static bool s_FirstHit(CSeqDBVolSet& volset, int& oid, TLookup lookup)
{
    // The lookup writes an OID local to its volume into oid, and the volume's start turns it into
    // a database OID: local 7 in a volume that starts at 1000 becomes 1007. After a miss, oid is
    // not meaningful.
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        if (lookup(*volset.GetVol(i))) {
            oid += volset.GetVolOIDStart(i);
            return true;
        }
    }
    return false;
}

bool CSeqDBImpl::x_Included(int oid, CSeqDBLockHold& locked)
{
    // x_CheckOrFindOID moves an excluded OID on to the next included one, so an OID is included
    // only if it comes back unmoved. With 4 and 9 included, 4 stays 4 and passes, while 5 becomes
    // 9 and fails. A copy is used so that the caller's OID does not change.
    int checked = oid;
    return x_CheckOrFindOID(checked, locked) && checked == oid;
}

bool CSeqDBImpl::GiToOid(int gi, int& oid)
{
    CSeqDBLockHold locked(m_Atlas);
    // The filter is not applied here, so the OID may be one that iteration would skip;
    // GiToOidwFilterCheck is the variant that tests it.
    return s_FirstHit(m_VolSet, oid,
                      [&](const CSeqDBVol& vol) { return vol.GiToOid(gi, oid, locked); });
}

bool CSeqDBImpl::GiToOidwFilterCheck(int gi, int& oid)
{
    CSeqDBLockHold locked(m_Atlas);
    // A hit that the filter excludes does not end the search, as a later volume may hold the same
    // GI under an included OID.
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i) {
        // Reset for each volume, because an excluded hit has left a database OID from an earlier
        // volume in it.
        oid = -1;
        if (m_VolSet.GetVol(i)->GiToOid(gi, oid, locked)) {
            oid += m_VolSet.GetVolOIDStart(i);
            if (x_Included(oid, locked))
                return true;
        }
    }
    return false;
}

bool CSeqDBImpl::PigToOid(int pig, int& oid)
{
    CSeqDBLockHold locked(m_Atlas);
    return s_FirstHit(m_VolSet, oid,
                      [&](const CSeqDBVol& vol) { return vol.PigToOid(pig, oid, locked); });
}

bool CSeqDBImpl::TiToOid(std::int64_t ti, int& oid)
{
    CSeqDBLockHold locked(m_Atlas);
    x_GetOidList(locked);
    // As in GiToOid, the first hit is returned without a test against the filter.
    return s_FirstHit(m_VolSet, oid,
                      [&](const CSeqDBVol& vol) { return vol.TiToOid(ti, oid, locked); });
}

// Asks every volume in order, with database OIDs that pass the filter.
template <class TLookup>
static void s_FilteredLookup(CSeqDBVolSet& volset, std::vector<int>& oids, bool unique,
                             bool first_only, TLookup lookup,
                             const std::function<bool(int)>& included)
{
    oids.clear();
    std::vector<int> vol_oids;
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        vol_oids.clear();
        lookup(*volset.GetVol(i), vol_oids);
        for (int vol_oid : vol_oids) {
            const int oid = vol_oid + volset.GetVolOIDStart(i);
            // Compared as database OIDs, so only true repeats are dropped. The search is linear,
            // which suits the short lists an identifier normally yields.
            if (unique && std::find(oids.begin(), oids.end(), oid) != oids.end())
                continue;
            if (!included(oid))
                continue;
            oids.push_back(oid);
            // Stops at the first OID that passed the filter, not at the first one found.
            if (first_only)
                return;
        }
    }
}

void CSeqDBImpl::SeqidToOids(const CSeq_id& seqid, std::vector<int>& oids, bool multi)
{
    CSeqDBLockHold locked(m_Atlas);
    x_GetOidList(locked);
    // The volumes work on a private copy, so the caller's id stays as it was passed.
    CSeq_id copy;
    copy.Assign(seqid);
    // Repeats are kept here, and without multi the search ends with the first included OID.
    s_FilteredLookup(
        m_VolSet, oids, false, !multi,
        [&](const CSeqDBVol& vol, std::vector<int>& out) { vol.SeqidToOids(copy, out, locked); },
        [&](int oid) { return x_Included(oid, locked); });
}

void CSeqDBImpl::AccessionToOids(const std::string& acc, std::vector<int>& oids)
{
    CSeqDBLockHold locked(m_Atlas);
    x_GetOidList(locked);
    // Repeats are removed and the search covers all volumes, as one accession can lead to the same
    // OID more than once.
    s_FilteredLookup(
        m_VolSet, oids, true, false,
        [&](const CSeqDBVol& vol, std::vector<int>& out) { vol.AccessionToOids(acc, out, locked); },
        [&](int oid) { return x_Included(oid, locked); });
}

void CSeqDBImpl::HashToOids(unsigned hash, std::vector<int>& oids)
{
    CSeqDBLockHold locked(m_Atlas);
    // Different sequences can share a hash, so the OIDs are candidates, and a caller that needs
    // certainty has to compare the sequences. The OID list is built by x_Included when the first
    // candidate is tested.
    s_FilteredLookup(
        m_VolSet, oids, false, false,
        [&](const CSeqDBVol& vol, std::vector<int>& out) { vol.HashToOids(hash, out, locked); },
        [&](int oid) { return x_Included(oid, locked); });
}

bool CSeqDBImpl::OidToGi(int oid, int& gi)
{
    CSeqDBLockHold locked(m_Atlas);
    x_GetOidList(locked);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->GetGi(vol_oid, gi, locked);
}

bool CSeqDBImpl::OidToPig(int oid, int& pig)
{
    CSeqDBLockHold locked(m_Atlas);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->GetPig(vol_oid, pig, locked);
}

int CSeqDBImpl::GetSeqGI(int oid)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    x_GetOidList(locked);
    int vol_oid = 0;
    const CSeqDBVol* vol = x_FindVol(oid, vol_oid);
    const int gi = vol->GetSeqGI(vol_oid, locked);
    // A negative value means the direct lookup had no answer; the slower way through the
    // sequence's ids follows, and -1 is returned if none of them is a GI.
    if (gi >= 0)
        return gi;
    for (const CRef<CSeq_id>& id : vol->GetSeqIDs(vol_oid, locked))
        if (id->IsGi())
            return id->GetGi();
    return -1;
}

std::list<CRef<CSeq_id>> CSeqDBImpl::GetSeqIDs(int oid)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    x_GetOidList(locked);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->GetSeqIDs(vol_oid, locked);
}

CRef<CTovin_def_line_set> CSeqDBImpl::GetHdr(int oid)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    x_GetOidList(locked);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->GetFilteredHeader(vol_oid, locked);
}

CRef<objects::CBioseq> CSeqDBImpl::GetBioseq(int oid, int target_gi,
                                             const CSeq_id* target_seq_id, bool seqdata)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    x_GetOidList(locked);
    int vol_oid = 0;
    return x_FindVol(oid, vol_oid)->GetBioseq(vol_oid, target_gi, target_seq_id, seqdata, locked);
}

// Finds the OID that satisfies both a lowest OID and a residue offset, going volume by volume.
// With volumes of 100 OIDs and 5000 residues and of 50 OIDs and 3000 residues, OID 20 and residue
// 6000 do not fit the first, become 0 and 1000, and the second volume's answer is raised by 100.
int CSeqDBImpl::GetOidAtOffset(int first_seq, std::uint64_t residue)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (first_seq >= m_NumOIDs)
        s_ArgError("OID not in valid range.");
    if (residue >= m_VolumeLength)
        s_ArgError("Residue offset not in valid range.");
    int passed = 0;
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i) {
        const CSeqDBVol* vol = m_VolSet.GetVol(i);
        const int n = vol->GetNumOIDs();
        const std::uint64_t len = vol->GetVolumeLength();
        // Both limits must lie inside the volume, since the answer has to satisfy the two
        // together.
        if (first_seq < n && residue < len)
            return passed + vol->GetOidAtOffset(first_seq, residue, locked);
        passed += n;
        // A limit that fell inside the skipped volume is already met by anything in the next one,
        // so it becomes 0 and does not go negative or, for the unsigned residue, wrap.
        first_seq = first_seq > n ? first_seq - n : 0;
        residue = residue > len ? residue - len : 0;
    }
    s_ArgError("Could not find valid split point oid.");
}

// Merges the bounds of every volume that has ids of the kind.
template <class TKey, class TBounds>
static void s_MergeBounds(const CSeqDBVolSet& volset, TKey* low_id, TKey* high_id, int* count,
                          const char* none_found, TBounds bounds)
{
    // Each output pointer may be null. If one volume has 8 ids from 5 to 20, the next none, and a
    // third 4 ids from 3 to 12, the result is 3 to 20 with count 12. An id present in two volumes
    // is counted twice.
    bool found = false;
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        TKey low = TKey(), high = TKey();
        int n = 0;
        bounds(*volset.GetVol(i), low, high, n);
        // Skipped because low and high still hold default values, and a default of 0 would pull
        // the lower bound down.
        if (n == 0)
            continue;
        // The first volume with ids overwrites the outputs, so callers need not initialise them.
        if (!found) {
            if (low_id)
                *low_id = low;
            if (high_id)
                *high_id = high;
            if (count)
                *count = n;
            found = true;
            continue;
        }
        if (low_id && low < *low_id)
            *low_id = low;
        // Written with the less-than operator alone, the only comparison the key type has to
        // offer, so that ints and strings share the code.
        if (high_id && *high_id < high)
            *high_id = high;
        if (count)
            *count += n;
    }
    // Finding no ids is an error for the caller; the outputs have not been written in that case.
    if (!found)
        s_ArgError(none_found);
}

void CSeqDBImpl::GetGiBounds(int* low_id, int* high_id, int* count)
{
    CSeqDBLockHold locked(m_Atlas);
    s_MergeBounds(m_VolSet, low_id, high_id, count, "No GIs found.",
                  [&](const CSeqDBVol& vol, int& low, int& high, int& n) {
                      vol.GetGiBounds(low, high, n, locked);
                  });
}

void CSeqDBImpl::GetPigBounds(int* low_id, int* high_id, int* count)
{
    CSeqDBLockHold locked(m_Atlas);
    s_MergeBounds(m_VolSet, low_id, high_id, count, "No PIGs found.",
                  [&](const CSeqDBVol& vol, int& low, int& high, int& n) {
                      vol.GetPigBounds(low, high, n, locked);
                  });
}

void CSeqDBImpl::GetStringBounds(std::string* low_id, std::string* high_id, int* count)
{
    CSeqDBLockHold locked(m_Atlas);
    s_MergeBounds(m_VolSet, low_id, high_id, count, "No strings found.",
                  [&](const CSeqDBVol& vol, std::string& low, std::string& high, int& n) {
                      vol.GetStringBounds(low, high, n, locked);
                  });
}

CSeqDBIdSet CSeqDBImpl::GetIdSet(void)
{
    // A set given at construction, or built by an earlier call, is returned as it is. Otherwise it
    // is made from the user's list and kept.
    if (!m_IdSet.Blank())
        return m_IdSet;
    if (m_GiList.NotEmpty()) {
        // Only one kind of id is copied, GIs before TIs. The last argument true marks ids to
        // include; a list with neither kind leaves the set blank.
        if (m_GiList->GetGiCount()) {
            std::vector<int> gis;
            m_GiList->GetGiList(gis);
            m_IdSet = CSeqDBIdSet(gis, CSeqDBIdSet::eGiIds, true);
        } else if (m_GiList->GetTiCount()) {
            std::vector<std::uint64_t> tis;
            m_GiList->GetTiList(tis);
            m_IdSet = CSeqDBIdSet(tis, CSeqDBIdSet::eTiIds, true);
        }
    } else if (m_NegativeList.NotEmpty()) {
        const CSeqDBNegativeList& neg = *m_NegativeList;
        // The same for a negative list, with string ids as a third choice, and false to mark the
        // ids as ones to exclude.
        if (neg.GetNumGis()) {
            std::vector<int> gis;
            for (int i = 0; i < neg.GetNumGis(); ++i)
                gis.push_back(neg.GetGi(i));
            m_IdSet = CSeqDBIdSet(gis, CSeqDBIdSet::eGiIds, false);
        } else if (neg.GetNumTis()) {
            std::vector<std::uint64_t> tis;
            for (int i = 0; i < neg.GetNumTis(); ++i)
                tis.push_back(neg.GetTi(i));
            m_IdSet = CSeqDBIdSet(tis, CSeqDBIdSet::eTiIds, false);
        } else if (neg.GetNumSis()) {
            std::vector<std::string> sis;
            for (int i = 0; i < neg.GetNumSis(); ++i)
                sis.push_back(neg.GetSi(i));
            m_IdSet = CSeqDBIdSet(sis, CSeqDBIdSet::eSeqIdStrings, false);
        }
    }
    return m_IdSet;
}

// ---- taxonomy --------------------------------------------------------------------

// Runs `visit` over the filtered definition lines of `oid`, holding the
// lock from the header fetch to the end.
template <class TVisit>
static void s_VisitLines(CSeqDBImpl& impl, int oid, TVisit visit)
{
    CRef<CTovin_def_line_set> set = impl.GetHdr(oid);
    // No definition lines means no visits, so the callers' results stay as they were.
    if (set.Empty())
        return;
    for (const CRef<CTovin_def_line>& line : set->Get())
        visit(*line);
}

template <class TVisit>
static void s_VisitGis(const CTovin_def_line& line, TVisit visit)
{
    // A line may carry no GI at all or several; visit runs once for each.
    for (const CRef<CSeq_id>& id : line.GetSeqid())
        if (id->IsGi())
            visit(id->GetGi());
}

void CSeqDBImpl::GetTaxIDs(int oid, std::vector<int>& taxids, bool persist)
{
    // With persist true the results of several calls add up in one container, so a caller can
    // gather the taxids of many OIDs.
    if (!persist)
        taxids.clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    // One entry for each line that has a taxid, in line order and with repeats kept.
    s_VisitLines(*this, oid, [&](const CTovin_def_line& line) {
        if (line.IsSetTaxid())
            taxids.push_back(line.GetTaxid());
    });
}

void CSeqDBImpl::GetTaxIDs(int oid, std::map<int, int>& gi_to_taxid, bool persist)
{
    if (!persist)
        gi_to_taxid.clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    s_VisitLines(*this, oid, [&](const CTovin_def_line& line) {
        // Lines without a taxid leave their GIs out of the map. If a GI turns up again, the later
        // taxid replaces the earlier one.
        if (line.IsSetTaxid())
            s_VisitGis(line, [&](int gi) { gi_to_taxid[gi] = line.GetTaxid(); });
    });
}

void CSeqDBImpl::GetLeafTaxIDs(int oid, std::vector<int>& taxids, bool persist)
{
    if (!persist)
        taxids.clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    s_VisitLines(*this, oid, [&](const CTovin_def_line& line) {
        // Fetched once for each line, outside the loop over its GIs, as the leaves belong to the
        // line.
        const std::set<int> leaves = line.GetLeafTaxIds();
        s_VisitGis(line, [&](int) { taxids.insert(taxids.end(), leaves.begin(), leaves.end()); });
    });
}

void CSeqDBImpl::GetLeafTaxIDs(int oid, std::map<int, std::set<int>>& gi_to_taxids, bool persist)
{
    if (!persist)
        gi_to_taxids.clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    s_VisitLines(*this, oid, [&](const CTovin_def_line& line) {
        const std::set<int> leaves = line.GetLeafTaxIds();
        // Merges into a set, so leaves from several lines or earlier calls join under the same GI
        // without repeats.
        s_VisitGis(line, [&](int gi) { gi_to_taxids[gi].insert(leaves.begin(), leaves.end()); });
    });
}

void CSeqDBImpl::GetTaxInfo(int taxid, SSeqDBTaxInfo& info)
{
    // Needs neither the lock nor the volumes, as the names come from the taxonomy data and not
    // from this database. An unknown taxid throws and names the number.
    if (!CSeqDBTaxInfo::GetTaxNames(taxid, info))
        s_ArgError("Taxid " + std::to_string(taxid) + " not found");
}

}  // namespace vorn
