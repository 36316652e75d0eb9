/*
 * Reads residues from a buffer of converted characters and goes back to the sequence map when the
 * pointer leaves that buffer. The current position is not stored: it is m_CachePos plus the
 * distance of m_Cache from the start of m_CacheData. A second buffer with its own position and end
 * can be swapped in, which helps when a walk turns back across a buffer edge. m_Seg tracks the map
 * segment that supplies the residues.
 */
#ifndef OBJMGR___SEQ_VECTOR_CI__HPP
#define OBJMGR___SEQ_VECTOR_CI__HPP

/// @file seq_vector_ci.hpp
/// Walking the residues of a sequence vector through a 1024-residue cache.

#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_map_ci.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CSeqVector_CI : public CSeqVectorTypes
{
public:
    enum { kCacheSize = 1024 };

    CSeqVector_CI(void);
    explicit CSeqVector_CI(const CSeqVector& seq_vector, TSeqPos pos = 0);
    CSeqVector_CI(const CSeqVector& seq_vector, TSeqPos pos, ECaseConversion case_cvt);
    CSeqVector_CI(const CSeqVector& seq_vector, ENa_strand strand, TSeqPos pos = 0,
                  ECaseConversion case_cvt = eCase_Keep);
    // Copying member by member would not do: m_Cache and m_CacheEnd point into the buffer the
    // source owns, so the copy needs its own buffers and pointers set into them.
    CSeqVector_CI(const CSeqVector_CI& sv_it);
    CSeqVector_CI& operator=(const CSeqVector_CI& sv_it);
    ~CSeqVector_CI(void);

    TSeqPos GetPos(void) const
    {
        // With m_CachePos at 2048 and m_Cache 10 characters into the buffer, the position is 2058.
        return m_CachePos + TSeqPos(m_Cache - m_CacheData.get());
    }
    bool IsValid(void) const { return m_Cache < m_CacheEnd; }
    explicit operator bool(void) const { return IsValid(); }
    TResidue operator*(void) const
    {
        if (!IsValid()) {
            x_ThrowOutOfRange();
        }
        // The cast goes from char, which may be signed, to unsigned char, so a stored byte 0xFF
        // reads as 255 and not as -1.
        return TResidue(*m_Cache);
    }
    CSeqVector_CI& operator++(void)
    {
        // The refill is tried on the step that reaches the end, not on the next read, so operator*
        // needs just its range check.
        if (++m_Cache >= m_CacheEnd) {
            x_NextCacheSeg();
        }
        return *this;
    }
    CSeqVector_CI& operator--(void)
    {
        // Tested before moving, because a pointer must not be moved in front of its buffer.
        if (m_Cache == m_CacheData.get()) {
            x_PrevCacheSeg();
        }
        else {
            --m_Cache;
        }
        return *this;
    }
    CSeqVector_CI& SetPos(TSeqPos pos)
    {
        // Unsigned subtraction lets one comparison cover both sides. With m_CachePos at 1024,
        // position 1000 wraps to 4294967272, fails the test below and goes to x_SetPos, as does a
        // position at or past the cached end.
        TSeqPos offset = pos - m_CachePos;
        if (offset < TSeqPos(m_CacheEnd - m_CacheData.get())) {
            m_Cache = m_CacheData.get() + offset;
        }
        else {
            x_SetPos(pos);
        }
        return *this;
    }
    // The answer comes from m_Seg, so m_Seg has to stand on the segment that holds the current
    // position.
    bool IsInGap(void) const { return m_Seg.GetType() == CSeqMap::eSegGap; }

    void GetSeqData(std::string& buffer, TSeqPos count);
    bool CanGetRange(TSeqPos from, TSeqPos to);
    TSeqPos GetGapSizeForward(void) const;
    TSeqPos GetGapSizeBackward(void) const;
    TSeqPos SkipGap(void);
    TSeqPos SkipGapBackward(void);
    bool HasZeroGapBefore(void);
    CConstRef<CSeq_literal> GetGapSeq_literal(void) const;

    TCoding GetCoding(void) const { return m_Coding; }
    ENa_strand GetStrand(void) const { return m_Strand; }
    void SetCoding(TCoding coding);
    void SetStrand(ENa_strand strand);
    void SetRandomizeAmbiguities(CRef<IVorn2naRandomizer> randomizer);
    void SetRandomizeAmbiguities(CRandom& random_gen);
    void SetRandomizeAmbiguities(void);
    void SetRandomizeAmbiguities(unsigned int seed);
    void SetNoAmbiguities(void);

    void x_SetVector(const CSeqVector& seq_vector);
    void x_SetPos(TSeqPos pos);
    [[noreturn]] void x_ThrowOutOfRange(void) const;

private:
    TSeqPos x_GetSize(void) const;
    bool x_IsReverse(void) const
    {
        // Strands other than these two, including unknown and both, are read forward.
        return m_Strand == eNa_strand_minus || m_Strand == eNa_strand_both_rev;
    }
    TSeqPos x_CachedCount(void) const { return TSeqPos(m_CacheEnd - m_CacheData.get()); }
    TSeqPos x_BackupCount(void) const { return TSeqPos(m_BackupEnd - m_BackupData.get()); }
    void x_SwapCache(void);
    // Leaves a cached count of 0, so IsValid is false and SetPos goes to x_SetPos whatever the
    // position. m_CachePos keeps its value, and GetPos then returns it.
    void x_ResetCache(void) { m_Cache = m_CacheEnd = m_CacheData.get(); }
    // Marks the backup as empty through its count alone; m_BackupPos is left as it was and means
    // nothing while the count is 0.
    void x_ResetBackup(void) { m_BackupEnd = m_BackupData.get(); }
    void x_InitializeCache(void);
    void x_FillCache(TSeqPos start, TSeqPos count);
    void x_UpdateCacheUp(TSeqPos pos);
    void x_UpdateCacheDown(TSeqPos pos);
    // moves onto pos in the cache just swapped in, or refills around it
    void x_EnterCacheAt(TSeqPos pos, TSeqPos size, bool up);
    void x_NextCacheSeg(void);
    void x_PrevCacheSeg(void);
    void x_UpdateSeg(TSeqPos pos);
    void x_InitSeg(TSeqPos pos);
    void x_CheckForward(void);
    void x_CheckBackward(void);
    void x_InitRandomizer(CRandom& random_gen);
    void x_Refill(void);
    // Check this before x_SegStart or x_SegEnd: with an empty stack no segment is current.
    bool x_SegPositioned(void) const { return m_Seg.GetDepth() != 0; }
    TSeqPos x_SegStart(void) const { return m_Seg.GetPosition(); }
    TSeqPos x_SegEnd(void) const { return m_Seg.GetEndPosition(); }

    CHeapScope                  m_Scope;
    CConstRef<CSeqMap>          m_SeqMap;
    CTSE_Handle                 m_TSE;
    std::vector<CTSE_Handle>    m_UsedTSEs;
    ENa_strand                  m_Strand;
    TCoding                     m_Coding;
    ECaseConversion             m_CaseConversion;
    CSeqMap_CI                  m_Seg;
    // Points into m_CacheData and does not own it, so it has to be set again whenever that buffer
    // is replaced or swapped.
    const char*                 m_Cache;
    TSeqPos                     m_CachePos;
    std::unique_ptr<char[]>     m_CacheData;
    const char*                 m_CacheEnd;
    // Position, buffer and end of the backup belong together and have to change places with the
    // cache's three as one set.
    TSeqPos                     m_BackupPos;
    std::unique_ptr<char[]>     m_BackupData;
    const char*                 m_BackupEnd;
    CRef<IVorn2naRandomizer>    m_Randomizer;
    TSeqPos                     m_ScannedStart;
    TSeqPos                     m_ScannedEnd;
};

} // namespace objects
} // namespace vorn

#endif
