#ifndef ALGO_TOVIN_API___SETUP_FACTORY__HPP
#define ALGO_TOVIN_API___SETUP_FACTORY__HPP

/// @file setup_factory.hpp
/// The records that carry one local search from its setup through both
/// stages, and their owning holders.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_engine.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

namespace vorn {
namespace tovin {

/// Owns one engine record made by a New function; frees it with the
/// record's Free function, or never when none was given.
template <class TData>
class CStructWrapper : public CObject
{
public:
    typedef TData* (*TDelete)(TData*);

    CStructWrapper(TData* record, TDelete free_function)
        : m_Record(record), m_FreeFunction(free_function) {}
    ~CStructWrapper(void) override
    {
        if (m_Record && m_FreeFunction)
            m_FreeFunction(m_Record);
        m_Record = nullptr;
    }
    CStructWrapper(const CStructWrapper&) = delete;
    CStructWrapper& operator=(const CStructWrapper&) = delete;

    TData* GetPointer(void) { return m_Record; }
    TData& operator*(void) { return *m_Record; }
    TData* operator->(void) { return m_Record; }

private:
    TData*  m_Record;
    TDelete m_FreeFunction;
};

/// Owns the lookup segments of a search.
class CTovinSeqLocWrap : public CObject
{
public:
    explicit CTovinSeqLocWrap(TovinSeqLoc* locations) : m_Locations(locations) {}
    ~CTovinSeqLocWrap(void) override { TovinSeqLocFree(m_Locations); }
    CTovinSeqLocWrap(const CTovinSeqLocWrap&) = delete;
    CTovinSeqLocWrap& operator=(const CTovinSeqLocWrap&) = delete;

    TovinSeqLoc* m_Locations;
};

/// The engine records of one search.  Copies share every holder; the
/// query block and information are borrowed from the query data.
struct SInternalData : public CObject
{
    SInternalData(void) = default;
    SInternalData(const SInternalData&) = default;
    SInternalData& operator=(const SInternalData&) = default;

    TOVIN_SequenceBlk* m_QueryBlock = nullptr;
    TovinQueryInfo*    m_QueryInfoBlock = nullptr;
    CRef<CStructWrapper<TovinScoreBlk>>    m_ScoringBlock;
    CRef<CStructWrapper<LookupTableWrap>>  m_LookupWrap;
    CRef<CStructWrapper<TovinDiagnostics>> m_EngineDiagnostics;
    CRef<CStructWrapper<TovinHSPStream>>   m_HitStream;
    CRef<CStructWrapper<TovinSeqSrc>>      m_SubjectSource;
    CRef<CTovinRPSInfo>                    m_ProfileData;
    TInterruptFnPtr                        m_InterruptCallback = nullptr;
    CRef<CSTovinProgress>                  m_Progress;
};

/// What a pattern search's database scan found, for the traceback.
struct SDatabaseScanData : public CObject
{
    const int32_t m_NoPatternMark = -1;
    int32_t       m_PatternHitsInDb = -1;
};

/// Failure of the database-index set-up.
class CIndexedDbException : public CException
{
public:
    enum EErrCode : int {
        eIndexInitError = 0,
        eInconsistentDatabase = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CIndexedDbException, CException);
};

class CSetupFactory
{
public:
    /// Opens the profile files of `rps_dbname` (".freq" too when the
    /// options ask for composition-based statistics) and copies their
    /// matrix name and gap costs into the options.
    static CRef<CTovinRPSInfo> CreateRpsStructures(const std::string& rps_dbname,
                                                   CRef<CTovinOptions> options);

    /// May switch composition-based statistics off for the identity matrix
    /// (through the memento, in the options themselves).  Caller owns the
    /// block.
    static TovinScoreBlk* CreateScoreBlock(const CTovinOptionsMemento* opts_memento,
                                           CRef<ILocalQueryData> query_data,
                                           TovinSeqLoc** lookup_segments,
                                           TSearchMessages& search_messages,
                                           objects::TSeqLocInfoVector* masked_query_regions = nullptr,
                                           const CTovinRPSInfo* rps_info = nullptr);

    /// Loads the database index the options name, or switches its use off.
    static void InitializeDiziradozDbIndex(CRef<CTovinOptions> options);

    static LookupTableWrap* CreateLookupTable(CRef<ILocalQueryData> query_data,
                                              const CTovinOptionsMemento* opts_memento,
                                              TovinScoreBlk* score_blk,
                                              CRef<CTovinSeqLocWrap> lookup_segments,
                                              const CTovinRPSInfo* rps_info = nullptr,
                                              TovinSeqSrc* seqsrc = nullptr,
                                              size_t num_threads = 1);

    static TovinHSPWriter* CreateHspWriter(const CTovinOptionsMemento* opts_memento,
                                           TOVIN_SequenceBlk* query, TovinQueryInfo* query_info);
    static TovinHSPStream* CreateHspStream(const CTovinOptionsMemento* opts_memento,
                                           size_t number_of_queries, TovinHSPWriter* writer);
    static TovinHSPPipe* CreateHspPipe(const CTovinOptionsMemento* opts_memento,
                                       TovinQueryInfo* query_info);

    static TovinDiagnostics* CreateDiagnosticsStructure(void);
    /// The counters under a lock of their own.
    static TovinDiagnostics* CreateDiagnosticsStructureMT(void);

    /// An init error of the source is thrown as eSeqSrcInit.
    static TovinSeqSrc* CreateTovinSeqSrc(CSeqDB* db, int filtering_algorithm = -1,
                                          ESubjectMaskingType masking_type = eNoSubjectMasking);
    /// Opens the database when needed.
    static TovinSeqSrc* CreateTovinSeqSrc(const CSearchDatabase& db);
};

/// What the preliminary setup of one search built.
class CQuerySplitter;

struct STovinSetupData : public CObject
{
    CRef<SInternalData>        m_Internal;
    CRef<CQuerySplitter>       m_Splitter;       ///< decides whether a lookup table is built
    objects::TSeqLocInfoVector m_MaskedRegions;  ///< one per query
    TSearchMessages            m_SetupMessages;  ///< one list per query
};

/// The engine records of one search: query data, profile files (profile
/// search), score block, lookup table, diagnostics and the HSP stream.
/// Queries whose ungapped statistics cannot be computed stop it early: the
/// result then holds no score block.
CRef<STovinSetupData>
TovinSetupPreliminarySearchEx(CRef<IQueryFactory> qf, CRef<CTovinOptions> options,
                              CConstRef<objects::CPssmWithParameters> pssm,
                              TovinSeqSrc* seqsrc, size_t num_threads);

CRef<STovinSetupData> TovinSetupPreliminarySearch(CRef<IQueryFactory> qf,
                                                  CRef<CTovinOptions> options,
                                                  size_t num_threads = 1);

}  // namespace tovin
}  // namespace vorn

#endif
