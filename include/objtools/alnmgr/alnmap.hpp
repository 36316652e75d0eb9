/*
 * Keeps two segment numberings over one Dense-seg: the raw one of its arrays, and the alignment
 * one that callers see. They differ only while an anchor row is set, and x_GetRawSegFromSeg leads
 * from the second to the first. Cell lookups read the Dense-seg's arrays through references, while
 * the anchor tables and the segment flags are held by the map itself. Chunk requests hand back a
 * CAlnChunkVec that refers to the map it came from, so the map has to outlive it.
 */
#ifndef OBJTOOLS_ALNMGR___ALNMAP__HPP
#define OBJTOOLS_ALNMGR___ALNMAP__HPP

/// @file alnmap.hpp
/// A read-only view of a Dense-seg as rows by segments, with position
/// mapping between the alignment and its sequences, and chunks of rows.

#include <objtools/alnmgr/aln_exception.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>

#include <memory>
#include <vector>

namespace vorn {
namespace objects {

/// Scopes the search directions shared by the alignment views.
class IAlnExplorer
{
public:
    // Exactly one value is passed, never a mask: eSearchLeft is 3, the same number as
    // eSearchBackward | eSearchForward.
    enum ESearchDirection {
        eSearchNone     = 0,
        eSearchBackward = 1,
        eSearchForward  = 2,
        eSearchLeft     = 3,
        eSearchRight    = 4
    };
    virtual ~IAlnExplorer(void) {}
};

class CAlnMap : public CObject, public IAlnExplorer
{
public:
    typedef CDense_seg::TDim     TDim;
    typedef TDim                 TNumrow;
    typedef CDense_seg::TNumseg  TNumseg;
    typedef Uint4                TSegTypeBits;
    typedef CRange<TSignedSeqPos> TSignedRange;
    typedef TSignedRange         TRange;
    typedef int                  TChunkFlags;

    enum ESegTypeFlags {
        fSegHasSeq               = 0x1,
        fSegAnchorGap            = 0x2,
        fSegUnalignedRight       = 0x4,
        fSegUnalignedLeft        = 0x8,
        fSegNoSeqRight           = 0x10,
        fSegNoSeqLeft            = 0x20,
        fSegEndRight             = 0x40,
        fSegEndLeft              = 0x80,
        fSegUnalignedChunk       = 0x100,
        fSegAnchorUnalignedRight = 0x200,
        fSegAnchorUnalignedLeft  = 0x400,
        // Takes the top bit of the 32-bit TSegTypeBits, apart from the flags above, so a computed
        // cell with no other flag reads 0x80000000 and not 0.
        fSegTypeComputed         = 0x80000000u
    };

    // Independent bits to be combined with |: fChunkSkipDeletions | fChunkSkipInserts is 0xC0. The
    // default of 0 in the chunk calls sets none of them.
    enum EGetChunkFlags {
        fChunkIgnoreUnaligned   = 0x1,
        fChunkInsertAsSeq       = 0x2,
        fChunkDeletionAsGap     = 0x4,
        fChunkIgnoreGaps        = 0x8,
        fChunkPerSegment        = 0x10,
        fChunkSkipUnalignedGaps = 0x20,
        fChunkSkipDeletions     = 0x40,
        fChunkSkipInserts       = 0x80,
        fChunkSkipAlignedSeq    = 0x100,
        fChunkKeepWholeSegs     = 0x200,
        fChunkAddUnaligned      = 0x400
    };

    // Alternatives and not bits, so a call names one; CreateAlignFromRange truncates by default.
    enum ESegmentTrimFlag {
        eSegTrimKeep     = 0,
        eSegTrimTruncate = 1,
        eSegTrimSkip     = 2
    };

    /// Where a raw segment sits among the alignment segments of an
    /// anchored map.
    class CNumSegWithOffset
    {
    public:
        // Not explicit, so a plain segment number converts to an entry with offset 0.
        CNumSegWithOffset(int aln_seg, int offset = 0)
            : m_AlnSegIndex(aln_seg), m_InsertOffset(offset) {}
        int GetAlnSeg(void) const { return m_AlnSegIndex; }
        int GetOffset(void) const { return m_InsertOffset; }
    private:
        int m_AlnSegIndex;
        int m_InsertOffset;
    };

    class CAlnChunk : public CObject
    {
    public:
        // A new chunk has a sequence span starting at -1, so it counts as a gap until CAlnMap, its
        // friend, fills it in.
        CAlnChunk(void) : m_ChunkType(0), m_SeqSpan(-1, 0), m_AlnSpan(-1, 0) {}
        TSegTypeBits GetChunkType(void) const { return m_ChunkType; }
        const TSignedRange& GetSeqSpan(void) const { return m_SeqSpan; }
        const TSignedRange& GetAlnSpan(void) const { return m_AlnSpan; }
        // Only the start is tested, and position 0 is a real residue: a span from 0 is sequence,
        // one from -1 is a gap.
        bool IsChunkGap(void) const { return m_SeqSpan.GetFrom() < 0; }
    private:
        friend class CAlnMap;
        TSegTypeBits m_ChunkType;
        TSignedRange m_SeqSpan;
        TSignedRange m_AlnSpan;
    };

    class CAlnChunkVec : public CObject
    {
    public:
        CAlnChunkVec(const CAlnMap& map, TNumrow row)
            : m_OwnerMap(map), m_ChunkRow(row), m_LeftCut(0), m_RightCut(0) {}
        ~CAlnChunkVec(void) {}
        CConstRef<CAlnChunk> operator[](int i) const;
        int size(void) const { return int(m_ChunkFirstSegs.size()); }
    private:
        friend class CAlnMap;
        // A plain reference that does not keep the map alive, although both classes are reference
        // counted.
        const CAlnMap&       m_OwnerMap;
        TNumrow              m_ChunkRow;
        // Runs parallel to m_ChunkLastSegs: entry i of both describes chunk i, so they must grow
        // together. size() looks at this one alone.
        std::vector<TNumseg> m_ChunkFirstSegs;
        std::vector<TNumseg> m_ChunkLastSegs;
        TSignedSeqPos        m_LeftCut;
        TSignedSeqPos        m_RightCut;
    };

    explicit CAlnMap(const CDense_seg& ds);
    CAlnMap(const CDense_seg& ds, TNumrow anchor);
    ~CAlnMap(void) override;

    // Changing or removing the anchor switches the table behind GetAlnSegCount and
    // x_GetRawSegFromSeg, so segment numbers obtained earlier must be fetched again.
    void SetAnchor(TNumrow anchor);
    void UnsetAnchor(void);
    bool IsSetAnchor(void) const { return m_AnchorRow >= 0; }
    TNumrow GetAnchorRow(void) const { return m_AnchorRow; }

    const CDense_seg& GetDenseg(void) const { return *m_DenseSeg; }
    TNumrow GetRowCount(void) const { return m_RowCount; }
    TNumseg GetSegCount(void) const { return m_SegCount; }
    TNumseg GetAlnSegCount(void) const
    { return IsSetAnchor() ? TNumseg(m_AlnSegToRaw.size()) : m_SegCount; }
    const CSeq_id& GetSeqId(TNumrow row) const;
    // Strands are optional in a Dense-seg: without them each row is plus, and with them any value
    // other than minus also counts as plus.
    bool IsRowPlusStrand(TNumrow row) const
    { return m_RowStrands.empty() || m_RowStrands[row] != eNa_strand_minus; }
    // Without widths each row has width 1, which leaves lengths unscaled in x_GetLen.
    int GetRowWidth(TNumrow row) const
    { return m_RowWidths.empty() ? 1 : m_RowWidths[row]; }
    TSignedSeqPos GetAlnSegStart(TNumseg seg) const { return m_AlnSegStarts[seg]; }
    // In alignment units, without the row's width; x_GetLen gives the length on a row's sequence.
    // The segment number is not range checked.
    TSeqPos GetAlnSegLen(TNumseg seg) const { return m_SegLens[x_GetRawSegFromSeg(seg)]; }

    /// The leftmost and rightmost raw segment in which the row has sequence.
    const TNumseg& x_GetSeqLeftSeg(TNumrow row) const;
    const TNumseg& x_GetSeqRightSeg(TNumrow row) const;

    TSignedSeqPos GetSeqStart(TNumrow row) const;
    TSignedSeqPos GetSeqStop(TNumrow row) const;
    TSignedSeqPos GetSeqAlnStart(TNumrow row) const;
    TSignedSeqPos GetSeqAlnStop(TNumrow row) const;
    TSignedSeqPos GetAlnStop(void) const;

    TNumseg GetSeg(TSeqPos aln_pos) const;
    TNumseg GetRawSeg(TNumrow row, TSeqPos seq_pos,
                      ESearchDirection dir = eSearchNone, bool try_reverse_dir = true) const;
    TSignedSeqPos GetAlnPosFromSeqPos(TNumrow row, TSeqPos seq_pos,
                                      ESearchDirection dir = eSearchNone,
                                      bool try_reverse_dir = true) const;
    TSignedSeqPos GetSeqPosFromAlnPos(TNumrow for_row, TSeqPos aln_pos,
                                      ESearchDirection dir = eSearchNone,
                                      bool try_reverse_dir = true) const;
    TSignedSeqPos GetSeqPosFromSeqPos(TNumrow for_row, TNumrow row, TSeqPos seq_pos,
                                      ESearchDirection dir = eSearchNone,
                                      bool try_reverse_dir = true) const;

    /// Flags of every segment of the row, into the cache.
    void x_SetRawSegTypes(TNumrow row) const;
    /// Flags of one cell, computed afresh.
    TSegTypeBits x_SetRawSegType(TNumrow row, TNumseg seg) const;
    /// The cached flags of a cell; the row's flags must have been computed.
    TSegTypeBits x_GetRawSegType(TNumrow row, TNumseg seg) const
    { return (*m_SegTypeCache)[size_t(row) + size_t(seg) * m_RowCount]; }

    CRef<CAlnChunkVec> GetAlnChunks(TNumrow row, const CRange<int>& aln_range,
                                    TChunkFlags flags = 0) const;
    CRef<CAlnChunkVec> GetSeqChunks(TNumrow row, const CRange<int>& seq_range,
                                    TChunkFlags flags = 0) const;

    void GetResidueIndexMap(TNumrow row0, TNumrow row1, TRange aln_rng,
                            std::vector<int>& result, TRange& rng0, TRange& rng1) const;

    CRef<CSeq_align> CreateAlignFromRange(const std::vector<int>& selected_rows,
                                          int aln_from, int aln_to,
                                          ESegmentTrimFlag seg_flag = eSegTrimTruncate);

    // Raw cells, with the row and segment already known to be in range.
    TSignedSeqPos x_GetRawStart(TNumrow row, TNumseg seg) const
    { return m_SegStarts[size_t(row) + size_t(seg) * m_RowCount]; }
    // Takes a raw segment. A segment of length 10 covers 30 positions on a row of width 3 and 10
    // on a row of width 1.
    TSignedSeqPos x_GetLen(TNumrow row, TNumseg seg) const
    { return TSignedSeqPos(m_SegLens[seg]) * GetRowWidth(row); }
    // With an anchor and m_AlnSegToRaw holding 0, 2, 3, alignment segment 1 is raw segment 2;
    // without an anchor the number passes through unchanged.
    TNumseg x_GetRawSegFromSeg(TNumseg seg) const
    { return IsSetAnchor() ? m_AlnSegToRaw[seg] : seg; }
    // A negative start marks a gap in the cell, so start 0 still counts as sequence.
    bool x_HasSeq(TNumrow row, TNumseg seg) const { return x_GetRawStart(row, seg) >= 0; }

protected:
    void x_Init(void);
    void x_CreateAlnStarts(void);
    TSignedSeqPos x_FindClosestSeqPos(TNumrow row, TNumseg seg, ESearchDirection dir,
                                      bool try_reverse_dir) const;
    void x_GetChunks(CAlnChunkVec* vec, TNumrow row, TNumseg first_seg, TNumseg last_seg,
                     TChunkFlags flags) const;

    // Owns a share of the Dense-seg and is declared before the references into its arrays, because
    // members are initialized in declaration order and those references are valid only while it
    // lives.
    CConstRef<CDense_seg>            m_DenseSeg;
    TNumrow                          m_RowCount;
    TNumseg                          m_SegCount;
    const CDense_seg::TIds&          m_RowIds;
    // Stored segment by segment, one start per row: with 3 rows, row 1 of segment 2 is entry 1 + 2
    // * 3 = 7. The index is computed in size_t so that large alignments do not overflow int.
    const CDense_seg::TStarts&       m_SegStarts;
    const CDense_seg::TLens&         m_SegLens;
    const CDense_seg::TStrands&      m_RowStrands;
    const CDense_seg::TScores&       m_SegScores;
    const CDense_seg::TWidths&       m_RowWidths;
    // Negative means no anchor, since row 0 can be one.
    TNumrow                          m_AnchorRow;
    // Goes from alignment to raw segments, opposite to m_RawToAlnSeg, and is consulted only while
    // an anchor is set. The two must be kept in step.
    std::vector<TNumseg>             m_AlnSegToRaw;
    // Mutable, like m_RowLastSeg and the flag cache, so that const lookups can store what they
    // find.
    mutable std::vector<TNumseg>     m_RowFirstSeg;
    mutable std::vector<TNumseg>     m_RowLastSeg;
    std::vector<TSignedSeqPos>       m_AlnSegStarts;
    std::vector<CNumSegWithOffset>   m_RawToAlnSeg;
    // A null pointer until allocated, and x_GetRawSegType dereferences it unchecked. Cells are
    // indexed as in m_SegStarts.
    mutable std::unique_ptr<std::vector<TSegTypeBits>> m_SegTypeCache;

private:
    CAlnMap(const CAlnMap&) = delete;
    CAlnMap& operator=(const CAlnMap&) = delete;

    /// Refuses a Dense-seg whose arrays, starts, widths or strands would
    /// make the lookups read out of bounds or contradict themselves.
    void x_Validate(void) const;
};

} // namespace objects
} // namespace vorn

#endif
