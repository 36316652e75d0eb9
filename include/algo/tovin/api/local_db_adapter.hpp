#ifndef ALGO_TOVIN_API___LOCAL_DB_ADAPTER__HPP
#define ALGO_TOVIN_API___LOCAL_DB_ADAPTER__HPP

/// @file local_db_adapter.hpp
/// The engine's sequence source and the sequence-information source of a
/// search's subjects, whatever form they take.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <string>

namespace vorn {
namespace tovin {

class CLocalDbAdapter : public CObject
{
public:
    /// Nothing is opened here.
    explicit CLocalDbAdapter(const CSearchDatabase& dbinfo);
    /// Takes ownership of the sequence source.
    CLocalDbAdapter(TovinSeqSrc* seqSrc, CRef<ITovinSeqInfoSrc> seqInfoSrc);
    CLocalDbAdapter(CRef<IQueryFactory> subject_sequences,
                    CConstRef<CTovinOptionsHandle> opts_handle, bool dbscan_mode = false);
    ~CLocalDbAdapter(void) override;

    CLocalDbAdapter(const CLocalDbAdapter&) = delete;
    CLocalDbAdapter& operator=(const CLocalDbAdapter&) = delete;

    /// Made on the first call and kept; an init error throws eSeqSrcInit.
    TovinSeqSrc* MakeSeqSrc(void);
    ITovinSeqInfoSrc* MakeSeqInfoSrc(void);
    bool IsProtein(void) const;
    std::string GetFilteringAlgorithmKey(void) const;
    void ResetTovinSeqSrcIteration(void);
    const std::string& GetDatabaseName(void) const { return m_DatabaseName; }
    bool IsDbScanMode(void) const { return m_DbScanMode; }

private:
    TovinSeqSrc* m_SeqSrc;
    CRef<ITovinSeqInfoSrc> m_SeqInfoSrc;
    CRef<CSearchDatabase> m_SearchDatabase;
    CRef<IQueryFactory> m_SubjectFactory;
    CConstRef<CTovinOptionsHandle> m_OptionsHandle;
    TSeqLocVector m_Subjects;
    std::string m_DatabaseName;
    bool m_DbScanMode;
};

} // namespace tovin
} // namespace vorn

#endif
