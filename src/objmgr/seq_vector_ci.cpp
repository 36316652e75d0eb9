/*
 * Serves the residues of a sequence one at a time from a block of decoded characters, each block
 * lying within one segment of the map. Moves in either direction find the segment for the wanted
 * position, swap the current block with a backup block, and decode anew only if the swapped-in
 * block does not hold that position; x_FillCache does all the decoding. Changing the coding, the
 * direction or the randomizer makes decoded blocks stale, so those setters drop them and reload at
 * the same position. A separate scanned window records how much of the map has been covered and
 * sets how far look-ahead checks reach.
 */
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <util/random_gen.hpp>

#include "seq_vector_cvt.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace objects {

namespace {
// Cap, in residues, on a single look-ahead check, so that a growing scanned window stops enlarging
// the request on long sequences.
const TSeqPos kMaxLookAhead = 10000000;

bool s_IsReverse(ENa_strand strand)
{
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}
}

CSeqVector_CI::CSeqVector_CI(void)
    : m_Strand(eNa_strand_unknown), m_Coding(CSeq_data::e_not_set),
      m_CaseConversion(eCase_Keep), m_Cache(0), m_CachePos(0), m_CacheEnd(0),
      m_BackupPos(0), m_BackupEnd(0), m_ScannedStart(0), m_ScannedEnd(0)
{
}

CSeqVector_CI::CSeqVector_CI(const CSeqVector& seq_vector, TSeqPos pos)
    : CSeqVector_CI()
{
    x_SetVector(seq_vector);
    x_SetPos(pos);
}

CSeqVector_CI::CSeqVector_CI(const CSeqVector& seq_vector, TSeqPos pos,
                             ECaseConversion case_cvt)
    : CSeqVector_CI()
{
    x_SetVector(seq_vector);
    // Case conversion is applied while the cache is filled, so it has to be set before x_SetPos
    // loads the first block.
    m_CaseConversion = case_cvt;
    x_SetPos(pos);
}

CSeqVector_CI::CSeqVector_CI(const CSeqVector& seq_vector, ENa_strand strand,
                             TSeqPos pos, ECaseConversion case_cvt)
    : CSeqVector_CI()
{
    x_SetVector(seq_vector);
    // x_SetVector has just copied the vector's own strand, so the override comes after it, and
    // before x_SetPos, which looks up segments by strand.
    m_Strand = strand;
    m_CaseConversion = case_cvt;
    x_SetPos(pos);
}

CSeqVector_CI::CSeqVector_CI(const CSeqVector_CI& sv_it)
    : CSeqVector_CI()
{
    m_Randomizer = sv_it.m_Randomizer;
    *this = sv_it;
}

CSeqVector_CI& CSeqVector_CI::operator=(const CSeqVector_CI& sv_it)
{
    // memcpy below must not get the same buffer as source and target.
    if (this == &sv_it) {
        return *this;
    }
    m_Scope = sv_it.m_Scope;
    m_SeqMap = sv_it.m_SeqMap;
    m_TSE = sv_it.m_TSE;
    m_Strand = sv_it.m_Strand;
    m_Coding = sv_it.m_Coding;
    m_CaseConversion = sv_it.m_CaseConversion;
    m_Seg = sv_it.m_Seg;
    m_CachePos = sv_it.m_CachePos;
    m_Randomizer = sv_it.m_Randomizer;
    m_ScannedStart = sv_it.m_ScannedStart;
    m_ScannedEnd = sv_it.m_ScannedEnd;
    TSeqPos count = sv_it.x_CachedCount();
    if (count == 0) {
        x_ResetCache();
        return *this;
    }
    x_InitializeCache();
    std::memcpy(m_CacheData.get(), sv_it.m_CacheData.get(), count);
    m_CacheEnd = m_CacheData.get() + count;
    // Each iterator owns its buffers, so the current residue is carried over as an offset: a
    // source standing 7 characters into its block gives a copy standing 7 into its own.
    m_Cache = m_CacheData.get() + (sv_it.m_Cache - sv_it.m_CacheData.get());
    TSeqPos backup = sv_it.x_BackupCount();
    if (backup) {
        m_BackupPos = sv_it.m_BackupPos;
        std::memcpy(m_BackupData.get(), sv_it.m_BackupData.get(), backup);
        m_BackupEnd = m_BackupData.get() + backup;
    }
    else {
        x_ResetBackup();
    }
    return *this;
}

CSeqVector_CI::~CSeqVector_CI(void)
{
}

// Takes over the vector's settings and leaves the iterator at the end position with no residues
// loaded; the constructors follow it with x_SetPos. The case conversion is left as it was.
void CSeqVector_CI::x_SetVector(const CSeqVector& seq_vector)
{
    if (m_SeqMap) {
        m_Seg = CSeqMap_CI();
        x_ResetCache();
        x_ResetBackup();
    }
    m_Scope = seq_vector.m_Scope;
    m_SeqMap = seq_vector.m_SeqMap;
    m_TSE = seq_vector.m_TSE;
    m_Strand = seq_vector.m_Strand;
    m_Coding = seq_vector.m_Coding;
    m_Randomizer = seq_vector.m_Randomizer;
    m_CachePos = seq_vector.size();
    // An empty window gives look-ahead nothing to double, so the first check asks for no residues.
    m_ScannedStart = m_ScannedEnd = 0;
}

TSeqPos CSeqVector_CI::x_GetSize(void) const
{
    return m_SeqMap->GetLength(m_Scope.GetScopeOrNull());
}

void CSeqVector_CI::x_ThrowOutOfRange(void) const
{
    VORN_THROW(CSeqVectorException, eOutOfRange,
               "iterator out of range: " + NStr::UIntToString(GetPos()) + ">=" +
               NStr::UIntToString(x_GetSize()));
}

// Exchanges the current block with the backup and points m_Cache at the first residue of the
// incoming one. The offset within a block is not kept, so callers must set m_Cache or refill
// afterwards.
void CSeqVector_CI::x_SwapCache(void)
{
    std::swap(m_CacheData, m_BackupData);
    std::swap(m_CachePos, m_BackupPos);
    std::swap(m_CacheEnd, m_BackupEnd);
    m_Cache = m_CacheData.get();
}

// Allocates both buffers together, since swapping can make either of them current. The backup is
// reset only at that point; later calls empty the current block and leave the backup usable.
void CSeqVector_CI::x_InitializeCache(void)
{
    if (!m_CacheData) {
        m_CacheData.reset(new char[kCacheSize]);
        m_BackupData.reset(new char[kCacheSize]);
        x_ResetBackup();
    }
    x_ResetCache();
}

// Moves to pos. A pos at or past the size becomes the end position, where m_CachePos equals the
// size and the cache is empty. Otherwise the segment is found first, then the backup is tried, and
// only then is a block decoded.
void CSeqVector_CI::x_SetPos(TSeqPos pos)
{
    TSeqPos size = x_GetSize();
    if (pos >= size) {
        // Keeps the block being left as the backup, so that a step back from the end can reuse it.
        if (x_CachedCount()) {
            x_SwapCache();
            x_ResetCache();
        }
        else if (!m_CacheData) {
            x_InitializeCache();
        }
        m_CachePos = size;
        return;
    }
    x_UpdateSeg(pos);
    x_SwapCache();
    // The subtraction is unsigned: a pos before m_CachePos wraps to a huge number, so one
    // comparison rejects both sides.
    if (pos - m_CachePos < x_CachedCount()) {
        m_Cache = m_CacheData.get() + (pos - m_CachePos);
        return;
    }
    x_InitializeCache();
    TSeqPos backup = m_BackupPos;
    // If pos lies just before the block now in the backup, the new block is made to end where that
    // one begins, which suits backward reading. Were kCacheSize 1024, backup 5000 and pos 4500, it
    // would cover 3976 to 4999, or less if the segment starts later. The block must stay inside
    // the segment, hence the test against its end.
    if (pos < backup && backup >= kCacheSize && pos >= backup - kCacheSize &&
        backup <= x_SegEnd()) {
        x_UpdateCacheDown(backup - 1);
        m_Cache = m_CacheData.get() + (pos - m_CachePos);
    }
    else {
        x_UpdateCacheUp(pos);
    }
}

// Loads from pos up to the segment end or a full buffer, whichever comes first. pos must lie in
// the current segment, or the unsigned difference wraps.
void CSeqVector_CI::x_UpdateCacheUp(TSeqPos pos)
{
    x_FillCache(pos, std::min(x_SegEnd() - pos, TSeqPos(kCacheSize)));
}

// Loads a block whose last residue is pos and makes that residue current. n counts the residues
// before pos, hence kCacheSize - 1: with a segment starting at 100 and pos 105, n is 5 and six
// residues, 100 to 105, are loaded.
void CSeqVector_CI::x_UpdateCacheDown(TSeqPos pos)
{
    TSeqPos n = std::min(pos - x_SegStart(), TSeqPos(kCacheSize - 1));
    x_FillCache(pos - n, n + 1);
    m_Cache = m_CacheEnd - 1;
}

// Decodes [start, start + count) of the current segment into the current buffer. The range must
// lie inside that segment and count must not exceed kCacheSize; the two callers clip it
// accordingly.
void CSeqVector_CI::x_FillCache(TSeqPos start, TSeqPos count)
{
    if (!m_CacheData) {
        x_InitializeCache();
    }
    char* cache = m_CacheData.get();
    // a failed fill leaves the cache empty, so no stale residues are served
    x_ResetCache();
    switch (m_Seg.GetType()) {
    case CSeqMap::eSegGap:
        // Two bits leave no code for a gap, so zeros are laid down and the randomizer turns them
        // into 2-bit residues in place.
        if (m_Coding == CSeq_data::e_Vorn2na && m_Randomizer) {
            std::memset(cache, 0, count);
            m_Randomizer->RandomizeData(cache, count, start);
        }
        else {
            std::memset(cache, sx_GetGapChar(m_Coding, m_CaseConversion), count);
        }
        break;
    case CSeqMap::eSegData:
    {
        const CSeq_data& data = m_Seg.GetRefData();
        TCoding stored = data.Which();
        // With no coding chosen, residues come out as stored, so their coding may change from one
        // segment to the next.
        TCoding target = m_Coding != CSeq_data::e_not_set ? m_Coding : stored;
        bool reverse = m_Seg.GetRefMinusStrand();
        if (stored == CSeq_data::e_Vornpna) {
            VORN_THROW(CSeqVectorException, eCodingError,
                       "Vornpna conversion not implemented");
        }
        if (stored == CSeq_data::e_Vornpaa) {
            VORN_THROW(CSeqVectorException, eCodingError,
                       "Vornpaa conversion not implemented");
        }
        // Ambiguity codes do not fit in two bits. Such data is first converted to the 4-bit
        // coding, one residue per byte, and the randomizer then reduces it in place; data stored
        // in two bits has no ambiguities and skips this.
        bool randomize = target == CSeq_data::e_Vorn2na &&
            stored != CSeq_data::e_Vorn2na && m_Randomizer;
        TCoding cvt_target = randomize ? CSeq_data::e_Vorn4na : target;
        const TResidue* table = 0;
        if (reverse || stored != cvt_target) {
            table = sx_GetConvertTable(stored, cvt_target, reverse, m_CaseConversion);
            // A null table is acceptable when the codings match: the residues are then just read
            // last-first.
            if (!table && stored != cvt_target) {
                VORN_THROW(CSeqVectorException, eCodingError,
                           "Incompatible sequence codings: " +
                           NStr::IntToString(int(stored)) + " -> " +
                           NStr::IntToString(int(cvt_target)));
            }
        }
        else if (m_CaseConversion != eCase_Keep) {
            table = sx_GetConvertTable(stored, target, false, m_CaseConversion);
        }
        TSeqPos ref_pos = m_Seg.GetRefPosition();
        // On the minus strand the piece is measured from the segment's far end. With ref_pos 200,
        // segment 1000 to 1100, start 1010 and count 20, forward data begins at 210, while reverse
        // data begins at 270 and is read from 289 down.
        TSeqPos data_pos = reverse ? ref_pos + x_SegEnd() - start - count
            : ref_pos + start - x_SegStart();
        CopyStoredResidues(cache, data, data_pos, count, table, reverse);
        if (randomize) {
            m_Randomizer->RandomizeData(cache, count, start);
        }
        break;
    }
    default:
        VORN_THROW(CSeqVectorException, eSeqDataError,
                   "Invalid segment type: " + NStr::IntToString(int(m_Seg.GetType())));
    }
    m_CacheEnd = cache + count;
    m_CachePos = start;
}

// Looks the segment up from scratch. A pos at the window's end continues the scan and triggers
// look-ahead, a pos inside keeps the window, and a pos elsewhere starts a new empty window there.
void CSeqVector_CI::x_InitSeg(TSeqPos pos)
{
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 4294967295u);
    sel.SetMinusStrand(x_IsReverse());
    sel.SetTopTSE(m_TSE);
    if (pos == m_ScannedEnd) {
        x_CheckForward();
    }
    else if (pos < m_ScannedStart || pos > m_ScannedEnd) {
        m_ScannedStart = m_ScannedEnd = pos;
    }
    m_Seg = CSeqMap_CI(m_SeqMap, m_Scope.GetScopeOrNull(), sel, pos);
    m_ScannedStart = std::min(m_ScannedStart, x_SegStart());
    m_ScannedEnd = std::max(m_ScannedEnd, x_SegEnd());
}

// Brings the segment iterator to the segment holding pos. The nearest non-empty neighbour is tried
// first, as sequential reading needs; a longer jump falls back to x_InitSeg. Zero-length segments
// are stepped over because they hold no residue.
void CSeqVector_CI::x_UpdateSeg(TSeqPos pos)
{
    if (!x_SegPositioned()) {
        x_InitSeg(pos);
    }
    else if (pos < x_SegStart()) {
        do {
            // Look-ahead runs only at the edge of the scanned window. It can widen the window, so
            // the following steps inside it need no check.
            if (x_SegStart() == m_ScannedStart) {
                x_CheckBackward();
            }
            m_Seg.Prev();
            m_ScannedStart = std::min(m_ScannedStart, x_SegStart());
        } while (m_Seg && m_Seg.GetLength() == 0);
        if (!m_Seg || pos < x_SegStart()) {
            x_InitSeg(pos);
        }
    }
    else if (pos >= x_SegEnd()) {
        do {
            if (x_SegEnd() == m_ScannedEnd) {
                x_CheckForward();
            }
            m_Seg.Next();
            m_ScannedEnd = std::max(m_ScannedEnd, x_SegEnd());
        } while (m_Seg && m_Seg.GetLength() == 0);
        if (!m_Seg || pos >= x_SegEnd()) {
            x_InitSeg(pos);
        }
    }
    // An invalid segment is accepted only at the very end; otherwise the cache would be filled
    // from a segment that does not hold pos.
    bool located = m_Seg ? pos >= x_SegStart() && pos < x_SegEnd()
        : pos == x_GetSize();
    if (!located) {
        VORN_THROW(CSeqVectorException, eSeqDataError,
                   "CSeqVector_CI: cannot locate segment at " + NStr::UIntToString(pos));
    }
}

// Called after x_SwapCache. Keeps the swapped-in block if it holds pos; otherwise loads one that
// starts at pos when going up or ends at pos when going down, so the next steps in that direction
// stay in the cache.
void CSeqVector_CI::x_EnterCacheAt(TSeqPos pos, TSeqPos size, bool up)
{
    if (!m_Seg) {
        VORN_THROW(CSeqVectorException, eSeqDataError,
                   "CSeqVector_CI: invalid sequence length: " +
                   NStr::UIntToString(pos) + " <> " + NStr::UIntToString(size));
    }
    if (pos - m_CachePos < x_CachedCount()) {
        m_Cache = m_CacheData.get() + (pos - m_CachePos);
        return;
    }
    x_ResetCache();
    if (up) {
        x_UpdateCacheUp(pos);
    }
    else {
        x_UpdateCacheDown(pos);
    }
}

// Moves to the residue after the current block: m_CachePos 300 with 50 residues cached leads to
// 350. With an empty cache before the end, it loads the block at m_CachePos itself.
void CSeqVector_CI::x_NextCacheSeg(void)
{
    TSeqPos count = x_CachedCount();
    TSeqPos pos = m_CachePos + count;
    TSeqPos size = x_GetSize();
    if (pos < size) {
        x_SwapCache();
        x_UpdateSeg(pos);
        x_EnterCacheAt(pos, size, true);
    }
    else if (count) {
        // The last residue has been passed: enter the end position and keep the block as backup.
        // Another call from here finds count 0 and throws.
        x_SwapCache();
        x_ResetCache();
        m_CachePos = pos;
    }
    else {
        m_Cache = m_CacheEnd;
        VORN_THROW(CSeqVectorException, eOutOfRange,
                   "Can not update cache: iterator beyond end");
    }
}

void CSeqVector_CI::x_PrevCacheSeg(void)
{
    if (m_CachePos == 0) {
        VORN_THROW(CSeqVectorException, eOutOfRange,
                   "Can not update cache: iterator beyond start");
    }
    TSeqPos size = x_GetSize();
    x_SwapCache();
    // The block just left is in the backup after the swap, so its start is read from there.
    TSeqPos pos = m_BackupPos - 1;
    if (!x_SegPositioned()) {
        x_InitSeg(pos);
    }
    else {
        // Steps back while the segment begins after pos. For pos 499, segments beginning at 500
        // are passed, including zero-length ones.
        while (m_Seg && x_SegStart() > pos) {
            if (x_SegStart() == m_ScannedStart) {
                x_CheckBackward();
            }
            m_Seg.Prev();
            m_ScannedStart = std::min(m_ScannedStart, x_SegStart());
        }
    }
    x_EnterCacheAt(pos, size, false);
}

// Checks as many residues ahead as the window already holds, so the window doubles each time. With
// window 0 to 4000 and size 10000 it asks for 4000 to 8000, then for the last 2000. The result is
// ignored: a failed check just leaves the window as it was.
void CSeqVector_CI::x_CheckForward(void)
{
    TSeqPos size = x_GetSize();
    // Keeps the unsigned difference below from wrapping.
    if (m_ScannedEnd > size) {
        return;
    }
    TSeqPos k = std::min(std::min(m_ScannedEnd - m_ScannedStart, size - m_ScannedEnd),
                         kMaxLookAhead);
    if (k) {
        CanGetRange(m_ScannedEnd, m_ScannedEnd + k);
    }
}

void CSeqVector_CI::x_CheckBackward(void)
{
    TSeqPos k = std::min(std::min(m_ScannedStart, m_ScannedEnd - m_ScannedStart),
                         kMaxLookAhead);
    if (k) {
        CanGetRange(m_ScannedStart - k, m_ScannedStart);
    }
}

// Tells whether [from, to) can be resolved and, if so, adds it to the scanned window. An exception
// during the walk counts as a plain no.
bool CSeqVector_CI::CanGetRange(TSeqPos from, TSeqPos to)
{
    if (to < from) {
        return false;
    }
    // A range within the data segment in hand needs no walk of the map: its
    // residues are already there.
    const bool in_segment = m_Seg && m_Seg.GetType() == CSeqMap::eSegData
        && from >= x_SegStart() && to <= x_SegEnd();
    if (!in_segment) {
        try {
            SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 4294967295u);
            sel.SetRange(from, to - from);
            sel.SetMinusStrand(x_IsReverse());
            sel.SetTopTSE(m_TSE);
            sel.SetUsedTSEs(m_UsedTSEs);
            if (!m_SeqMap->CanResolveRange(m_Scope.GetScopeOrNull(), sel)) {
                return false;
            }
        }
        catch (std::exception&) {
            return false;
        }
    }
    // The window is one interval, so touching or overlapping ranges are merged and a separate one
    // replaces it: 0 to 100 with 100 to 200 gives 0 to 200, but with 150 to 200 it becomes 150 to
    // 200.
    if (m_ScannedEnd < from || to < m_ScannedStart) {
        m_ScannedStart = from;
        m_ScannedEnd = to;
    }
    else {
        m_ScannedStart = std::min(m_ScannedStart, from);
        m_ScannedEnd = std::max(m_ScannedEnd, to);
    }
    return true;
}

// Reads up to count residues and advances past them. Near the end it returns fewer, and at the end
// an empty buffer without an error.
void CSeqVector_CI::GetSeqData(std::string& buffer, TSeqPos count)
{
    buffer.erase();
    TSeqPos pos = GetPos();
    TSeqPos size = x_GetSize();
    count = pos < size ? std::min(count, size - pos) : 0;
    if (count == 0) {
        return;
    }
    if (m_TSE && !CanGetRange(pos, pos + count)) {
        VORN_THROW(CSeqVectorException, eSeqDataError,
                   "CSeqVector_CI::GetSeqData: cannot get seq-data in range: " +
                   NStr::UIntToString(pos) + "-" + NStr::UIntToString(pos + count));
    }
    buffer.reserve(count);
    while (count) {
        TSeqPos n = std::min(count, TSeqPos(m_CacheEnd - m_Cache));
        buffer.append(m_Cache, n);
        // An empty cache gives n = 0 and also lands here, which loads the first block. The step is
        // taken even when count is met, so the iterator is not left at the end of a used-up block.
        if (m_Cache + n == m_CacheEnd) {
            m_Cache = m_CacheEnd;
            x_NextCacheSeg();
        }
        else {
            m_Cache += n;
        }
        count -= n;
    }
}

TSeqPos CSeqVector_CI::GetGapSizeForward(void) const
{
    return IsValid() && IsInGap() ? x_SegEnd() - GetPos() : 0;
}

// Leaves out the current residue, which GetGapSizeForward counts. At 150 in a gap from 100 to 199,
// both return 50.
TSeqPos CSeqVector_CI::GetGapSizeBackward(void) const
{
    return IsValid() && IsInGap() ? GetPos() - x_SegStart() : 0;
}

// Passes one gap segment per call; a gap segment right after it needs another call.
TSeqPos CSeqVector_CI::SkipGap(void)
{
    if (!IsValid() || !IsInGap()) {
        return 0;
    }
    TSeqPos n = GetGapSizeForward();
    SetPos(GetPos() + n);
    return n;
}

TSeqPos CSeqVector_CI::SkipGapBackward(void)
{
    if (!IsValid() || !IsInGap()) {
        return 0;
    }
    // The extra one is the current residue: at 150 in a gap starting at 100, n is 51 and the new
    // position is 99.
    TSeqPos n = GetGapSizeBackward() + 1;
    SetPos(GetPos() - n);
    return n;
}

// A block never crosses a segment border, so a zero-length gap can only sit before the first
// residue of a block.
bool CSeqVector_CI::HasZeroGapBefore(void)
{
    if (m_Cache != m_CacheData.get()) {
        return false;
    }
    // The map is asked in forward coordinates: reverse position 30 of 100 is the border at 70.
    TSeqPos q = x_IsReverse() ? x_GetSize() - m_CachePos : m_CachePos;
    return m_SeqMap->HasZeroGapAt(q, m_Scope.GetScopeOrNull());
}

CConstRef<CSeq_literal> CSeqVector_CI::GetGapSeq_literal(void) const
{
    if (IsValid() && IsInGap()) {
        return m_Seg.GetRefGapLiteral();
    }
    return CConstRef<CSeq_literal>();
}

// Drops both blocks, as they were decoded with the old settings, and reloads at the same position.
// With an empty cache there is nothing to redo, since the next load uses the new settings.
void CSeqVector_CI::x_Refill(void)
{
    x_ResetBackup();
    if (x_CachedCount()) {
        TSeqPos pos = GetPos();
        x_ResetCache();
        if (m_Seg) {
            x_SetPos(pos);
        }
    }
}

void CSeqVector_CI::SetCoding(TCoding coding)
{
    if (coding != m_Coding) {
        m_Coding = coding;
        x_Refill();
    }
}

void CSeqVector_CI::SetStrand(ENa_strand strand)
{
    // Strand values of the same direction lead to the same residues, so the cache stays valid.
    if (s_IsReverse(strand) == x_IsReverse()) {
        m_Strand = strand;
        return;
    }
    m_Strand = strand;
    x_ResetBackup();
    if (x_CachedCount()) {
        TSeqPos pos = GetPos();
        x_ResetCache();
        if (m_Seg) {
            // The segments were laid out for the other direction, so x_SetPos must look them up
            // again. The position number is kept but now counts from the opposite end.
            m_Seg = CSeqMap_CI();
            x_SetPos(pos);
        }
    }
}

void CSeqVector_CI::SetRandomizeAmbiguities(CRef<IVorn2naRandomizer> randomizer)
{
    if (randomizer != m_Randomizer) {
        m_Randomizer = randomizer;
        x_Refill();
    }
}

// The new object differs from the one held, so cached residues are decoded again on each call.
void CSeqVector_CI::x_InitRandomizer(CRandom& random_gen)
{
    SetRandomizeAmbiguities(CRef<IVorn2naRandomizer>(new CVorn2naRandomizer(random_gen)));
}

void CSeqVector_CI::SetRandomizeAmbiguities(CRandom& random_gen)
{
    x_InitRandomizer(random_gen);
}

void CSeqVector_CI::SetRandomizeAmbiguities(void)
{
    CRandom random_gen;
    x_InitRandomizer(random_gen);
}

void CSeqVector_CI::SetRandomizeAmbiguities(unsigned int seed)
{
    CRandom random_gen(seed);
    x_InitRandomizer(random_gen);
}

// Randomizes with a fixed seed, so the generator starts from the same state on each call.
void CSeqVector_CI::SetNoAmbiguities(void)
{
    SetRandomizeAmbiguities(0u);
}

} // namespace objects
} // namespace vorn
