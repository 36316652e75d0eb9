#ifndef OBJTOOLS_ALNMGR___ALNSEQ__HPP
#define OBJTOOLS_ALNMGR___ALNSEQ__HPP

/// @file alnseq.hpp
/// The sequences of an alignment mix: which input rows are the same
/// sequence, and the rows of the merged alignment.

#include <objtools/alnmgr/aln_exception.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vornobj.hpp>
// The handles hold counted references to these; their users need them whole.
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_lock.hpp>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAlnMixSegment;
class CAlnMixMatch;

/// The segments of one row by start position, with the cursor the segment
/// builder moves along them.
class TSeqStarts : public std::map<TSeqPos, CRef<CAlnMixSegment>>
{
public:
    iterator m_Cursor;
};

class CAlnMixSeq : public CObject
{
public:
    typedef std::list<CAlnMixMatch*> TMatchList;

    CAlnMixSeq(void);
    ~CAlnMixSeq(void) override;
    CAlnMixSeq(const CAlnMixSeq&) = delete;
    CAlnMixSeq& operator=(const CAlnMixSeq&) = delete;

    /// Residues [start, start + len) in plus-strand coordinates; on the minus
    /// strand their reverse complement.
    void GetSeqString(std::string& buffer, TSeqPos start, TSeqPos len,
                      bool positive_strand);

    int                   m_InputCount;
    const CBioseq_Handle* m_Handle;
    CRef<CSeq_id>         m_Id;
    int                   m_Score;
    int                   m_ChainScore;
    int                   m_StrandBalance;
    bool                  m_IsProtein;
    int                   m_Width;
    int                   m_Frame;
    bool                  m_PlusStrand;
    CAlnMixSeq*           m_ReachedFrom;
    CAlnMixSeq*           m_NextExtraRow;
    int                   m_ExtraRowRank;
    CAlnMixSeq*           m_NextInputRow;
    int                   m_InputNo;
    int                   m_SeqOrder;
    int                   m_RowDepth;
    int                   m_RowNo;
    TMatchList            m_PendingMatches;
    // Residues of the whole sequence, read through its sequence vector once
    // per strand and kept, so merges read plain strings.
    std::string           m_PlusVector;
    std::string           m_MinusVector;
    bool                  m_PlusRead;
    bool                  m_MinusRead;
    TSeqStarts*           m_StartMap;

    // As added, before any merge: a merger's reset puts them back.
    size_t                m_AddNo;
    int                   m_AddInputNo;
    int                   m_AddRowNo;
    int                   m_AddWidth;
};

class CAlnMixSequences : public CObject
{
public:
    /// The mixer's add flags.
    typedef int TAddFlags;
    typedef std::vector<CRef<CAlnMixSeq>> TSeqs;

    struct SSeqIds {
        bool operator()(const CRef<CSeq_id>& id1, const CRef<CSeq_id>& id2) const
        { return id1->CompareOrdered(*id2) < 0; }
    };

    CAlnMixSequences(void);
    explicit CAlnMixSequences(CScope& scope);

    void Add(const CDense_seg& ds, TAddFlags flags = 0);
    void x_IdentifyAlnMixSeq(CRef<CAlnMixSeq>& aln_seq, const CSeq_id& id);

    void SortByScore(void);
    void SortByChainScore(void);

    void BuildRows(void);
    void InitRowsStartIts(void);
    void InitExtraRowsStartIts(void);
    void RowsStartItsContsistencyCheck(size_t match_idx);

    size_t                                          m_InputTotal;
    std::map<const CDense_seg*, TSeqs>              m_InputRowSeqs;
    CRef<CScope>                                    m_Scope;
    TSeqs                                           m_AllSeqs;
    std::map<CRef<CSeq_id>, CRef<CAlnMixSeq>, SSeqIds> m_SeqsById;
    std::map<CBioseq_Handle, CRef<CAlnMixSeq>>      m_SeqsByHandle;
    bool                                            m_HasProtein;
    bool                                            m_HasNucleotide;
    TSeqs                                           m_OutRows;
    std::list<CRef<CAlnMixSeq>>                     m_MadeRows;
};

} // namespace objects
} // namespace vorn

#endif
