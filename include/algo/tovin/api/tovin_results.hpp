/*
 * A finished search is carried to its readers by a three-level ownership tree. A result set holds
 * reference-counted results in a vector, and each result ties a query id to its alignments,
 * messages, masks and a shared statistics object. Results are reached by position, by query id or
 * by query and subject, and the set's result type decides which of the last two applies. The
 * statistics object may finish part of its data on first read, so even its const getters can do
 * work.
 */
#ifndef ALGO_TOVIN_API___TOVIN_RESULTS__HPP
#define ALGO_TOVIN_API___TOVIN_RESULTS__HPP

/// @file tovin_results.hpp
/// The results of a search: per query (or per query and subject) the
/// alignments, messages, masks and statistics.

#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace tovin {

enum EResultType {
    ePerQuery = 0,
    ePerQuerySubject = 1
};

/// The statistics of one query; owns every block it points to.
class CTovinAncillaryData : public CObject
{
public:
    CTovinAncillaryData(ETovinProgramType program_type, int query_number,
                        const TovinScoreBlk* sbp, const TovinQueryInfo* query_info);
    /// `first` of each pair is the ungapped value, `second` the gapped.
    CTovinAncillaryData(std::pair<double, double> lambda, std::pair<double, double> k,
                        std::pair<double, double> h, int64_t effective_search_space,
                        bool is_psi);
    // The blocks are held by raw pointer, so a member-wise copy would leave two objects freeing
    // the same memory. The atomic flag also cannot be copied, which rules out a defaulted copy.
    CTovinAncillaryData(const CTovinAncillaryData& rhs);
    CTovinAncillaryData& operator=(const CTovinAncillaryData& rhs);
    ~CTovinAncillaryData(void) override;

    // The pointer is borrowed: it is good only while this object lives, so callers should hold a
    // reference to the object as long as they use the block.
    const Tovin_GumbelBlk* GetGumbelBlk(void) const { return m_GumbelBlk; }
    const Tovin_KarlinBlk* GetUngappedKarlinBlk(void) const
    {
        // This has to come before the pointer is handed out, since a caller reading the block
        // directly has no other trigger for a K still to be made.
        x_MakeDeferredK();
        return m_UngappedKarlinBlk;
    }
    // Needs no such step, because only the ungapped blocks can have their K deferred.
    const Tovin_KarlinBlk* GetGappedKarlinBlk(void) const { return m_GappedKarlinBlk; }
    const Tovin_KarlinBlk* GetPsiUngappedKarlinBlk(void) const
    {
        // One flag covers both ungapped blocks, so this getter and GetUngappedKarlinBlk make the
        // same check.
        x_MakeDeferredK();
        return m_PsiUngappedKarlinBlk;
    }
    const Tovin_KarlinBlk* GetPsiGappedKarlinBlk(void) const { return m_PsiGappedKarlinBlk; }
    int64_t GetSearchSpace(void) const { return m_SearchSpace; }
    int64_t GetLengthAdjustment(void) const { return m_LengthAdjustment; }
    /// Results of a remote search bring their own.
    void    SetLengthAdjustment(int64_t length_adjustment) { m_LengthAdjustment = length_adjustment; }

private:
    void do_copy(const CTovinAncillaryData& other);
    // Frees what this object owns. Run ahead of do_copy on the same object, it would destroy the
    // source of the copy, which matters for self-assignment.
    void x_Release(void);
    /// The ungapped blocks' K where the search left it to be made, from
    /// m_UngappedScoreFreq, the first time a reader asks.
    void x_MakeDeferredK(void) const
    {
        // The acquire load pairs with a release store: a thread that reads the cleared flag also
        // sees the K written before it was cleared. After that, a read costs one atomic load.
        if (m_KDeferred.load(std::memory_order_acquire))
            x_MakeDeferredKNow();
    }
    // Several threads can find the flag set before one of them clears it, so being called does not
    // prove that K is still missing.
    void x_MakeDeferredKNow(void) const;

    Tovin_GumbelBlk* m_GumbelBlk;
    Tovin_KarlinBlk* m_UngappedKarlinBlk;
    Tovin_KarlinBlk* m_GappedKarlinBlk;
    Tovin_KarlinBlk* m_PsiUngappedKarlinBlk;
    Tovin_KarlinBlk* m_PsiGappedKarlinBlk;
    int64_t          m_SearchSpace;
    int64_t          m_LengthAdjustment;
    // K is computed from these frequencies, so they have to be in place for as long as m_KDeferred
    // is true.
    Tovin_ScoreFreq* m_UngappedScoreFreq = nullptr;  // while a K is deferred
    // Mutable because the const getters lead to its being cleared, and atomic because they may run
    // in several threads.
    mutable std::atomic<bool> m_KDeferred{false};
};

/// What one query, or one query and subject, produced.
class CSearchResults : public CObject
{
public:
    CSearchResults(CConstRef<objects::CSeq_id> query, CRef<objects::CSeq_align_set> align,
                   const TQueryMessages& errs, CRef<CTovinAncillaryData> ancillary_data,
                   const objects::TMaskedQueryRegions* query_masks, const std::string& rid,
                   const SPHIQueryInfo* phi_query_info);
    ~CSearchResults(void) override;
    // A copy would share the raw m_PhiQueryInfo pointer, so results are passed around by reference
    // count instead.
    CSearchResults(const CSearchResults&) = delete;
    CSearchResults& operator=(const CSearchResults&) = delete;

    CConstRef<objects::CSeq_id>   GetSeqId(void) const { return m_QueryId; }
    CConstRef<objects::CSeq_align_set> GetSeqAlign(void) const
    {
        // Going through the plain pointer shares the alignment object rather than copying it, and
        // an unset m_Alignment comes out as a null reference that callers must allow for.
        return CConstRef<objects::CSeq_align_set>(m_Alignment.GetPointerOrNull());
    }
    /// The immunoglobulin report replaces them by the turned-around query's.
    void SetSeqAlign(CRef<objects::CSeq_align_set> align) { m_Alignment = align; }
    bool HasAlignments(void) const;
    /// Keeps the alignments on the first `max_num_subjects` subjects.
    void TrimSeqAlign(size_t max_num_subjects);

    // The reference is tied to this object's lifetime, while the overload with a severity returns
    // a list of its own.
    const TQueryMessages& GetErrors(void) const { return m_Errors; }
    /// The messages of at least `min_severity`.
    TQueryMessages GetErrors(int min_severity) const;
    bool        HasErrors(void) const;
    bool        HasWarnings(void) const;
    std::string GetErrorStrings(void) const;
    std::string GetWarningStrings(void) const;

    void GetMaskedQueryRegions(objects::TMaskedQueryRegions& flt_query_regions) const;
    void SetMaskedQueryRegions(const objects::TMaskedQueryRegions& flt_query_regions);
    void GetSubjectMasks(std::vector<objects::TMaskedQueryRegions>& subj_masks) const;
    void SetSubjectMasks(const std::vector<objects::TMaskedQueryRegions>& subj_masks);

    // Hands out the shared object, not a copy: a SetLengthAdjustment made through it is seen by
    // every holder.
    CRef<CTovinAncillaryData> GetAncillaryData(void) const { return m_AncillaryData; }
    const std::string&        GetRID(void) const { return m_RID; }
    void                      SetRID(const std::string& rid) { m_RID = rid; }
    const SPHIQueryInfo*      GetPhiQueryInfo(void) const { return m_PhiQueryInfo; }

private:
    std::string x_MessageStrings(bool errors) const;

    CConstRef<objects::CSeq_id>            m_QueryId;
    CRef<objects::CSeq_align_set>          m_Alignment;
    TQueryMessages                         m_Errors;
    objects::TMaskedQueryRegions           m_Masks;
    std::vector<objects::TMaskedQueryRegions> m_SubjectMasks;
    CRef<CTovinAncillaryData>              m_AncillaryData;
    std::string                            m_RID;
    // Unlike the reference-counted members, this raw pointer is not released automatically.
    SPHIQueryInfo*                         m_PhiQueryInfo;
};

/// The results of one search, in order.
class CSearchResultSet : public CObject
{
public:
    typedef std::vector<CConstRef<objects::CSeq_id>>    TQueryIdVector;
    typedef std::vector<CRef<objects::CSeq_align_set>>  TSeqAlignVector;
    typedef std::vector<CRef<CTovinAncillaryData>>      TAncillaryVector;
    typedef std::vector<CRef<CSearchResults>>           TResultsVector;
    typedef TResultsVector::const_iterator              const_iterator;
    typedef TResultsVector::iterator                    iterator;
    typedef TResultsVector::size_type                   size_type;

    explicit CSearchResultSet(EResultType res_type);
    // The vectors are taken by value, so a caller finished with its own can move them in.
    CSearchResultSet(TQueryIdVector ids, TSeqAlignVector aligns, TSearchMessages msg_vec,
                     TAncillaryVector ancillary_data, const objects::TSeqLocInfoVector* masks,
                     EResultType res_type, const SPHIQueryInfo* phi_query_info);
    CSearchResultSet(TSeqAlignVector aligns, TSearchMessages msg_vec, EResultType res_type);

    EResultType GetResultType(void) const { return m_ResultType; }
    // Not a bound for operator[] in a per-pair set: 2 queries against 3 subjects give 6 results
    // but 2 queries.
    size_t      GetNumQueries(void) const { return m_NumQueries; }
    size_type   GetNumResults(void) const { return m_Results.size(); }
    size_type   size(void) const { return m_Results.size(); }
    bool        empty(void) const { return m_Results.empty(); }

    /// Throws CTovinException (eInvalidArgument) past the last result.
    CSearchResults&       operator[](size_type i);
    const CSearchResults& operator[](size_type i) const;
    /// Per-query sets only; null when no result names the query.
    CRef<CSearchResults>      operator[](const objects::CSeq_id& ident);
    CConstRef<CSearchResults> operator[](const objects::CSeq_id& ident) const;
    /// Per-pair sets only.
    CSearchResults&       GetResults(size_type qi, size_type si);
    const CSearchResults& GetResults(size_type qi, size_type si) const;

    // Iteration yields the reference-counted handles, whereas operator[] with a position yields
    // the result itself.
    const_iterator begin(void) const { return m_Results.begin(); }
    const_iterator end(void) const { return m_Results.end(); }
    iterator       begin(void) { return m_Results.begin(); }
    iterator       end(void) { return m_Results.end(); }

    // The results sit in a vector, so appending can invalidate iterators obtained earlier.
    void push_back(CRef<CSearchResults> element);
    void SetRID(const std::string& rid);

    // Returns a copy of the vector; adding or removing entries in it does not alter the set.
    objects::TSeqLocInfoVector GetFilteredQueryRegions(void) const { return m_QueryMasks; }
    void SetFilteredQueryRegions(const objects::TSeqLocInfoVector& masks);

private:
    // The ids come by non-const reference, so this step can change the caller's vector, unlike the
    // arguments taken by value.
    void x_Init(TQueryIdVector& queries, TSeqAlignVector aligns, TSearchMessages msg_vec,
                TAncillaryVector ancillary_data, const objects::TSeqLocInfoVector* query_masks,
                const SPHIQueryInfo* phi_query_info);
    // Pairs lie query by query: with 2 queries and 3 subjects, query 1 and subject 2 are at 1 * 3
    // + 2 = 5.
    size_type x_PairIndex(size_type qi, size_type si) const;
    CSearchResults* x_FindById(const objects::CSeq_id& ident) const;

    EResultType                m_ResultType;
    size_t                     m_NumQueries;
    TResultsVector             m_Results;
    // A pattern search makes one alignment set per pattern occurrence, all for query 0, so its
    // number of results need not equal its number of queries.
    bool                       m_IsPhiTovin;
    // Kept apart from each result's own m_Masks; a result has no link back to the set, so setting
    // masks there does not replace these.
    objects::TSeqLocInfoVector m_QueryMasks;
};

}  // namespace tovin
}  // namespace vorn

#endif
