#ifndef ALGO_TOVIN_API___SETUP_FACTORY__HPP
#define ALGO_TOVIN_API___SETUP_FACTORY__HPP

/// @file setup_factory.hpp
/// The records that carry one local search from its setup through both
/// stages, and their owning holders.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_engine.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>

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
    /// Opens the database when needed; a failure to build the source is
    /// left in its init error.
    static TovinSeqSrc* CreateTovinSeqSrc(const CSearchDatabase& db);
};

}  // namespace tovin
}  // namespace vorn

#endif
