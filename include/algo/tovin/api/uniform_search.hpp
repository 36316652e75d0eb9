#ifndef ALGO_TOVIN_API___UNIFORM_SEARCH__HPP
#define ALGO_TOVIN_API___UNIFORM_SEARCH__HPP

/// @file uniform_search.hpp
/// The database side of a search, described before anything is opened.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {

/// How the database sequence source applies a subject's masks.
enum ESubjectMaskingType {
    eNoSubjectMasking = 0,
    eSoftSubjectMasking = 1,
    eHardSubjectMasking = 2
};

class CSearchDatabase : public CObject
{
public:
    enum EMoleculeType {
        eProteinDatabase = 0,
        eNucleotideDatabase = 1
    };

    CSearchDatabase(const std::string& dbname, EMoleculeType mol_type);
    CSearchDatabase(const std::string& dbname, EMoleculeType mol_type,
                    const std::string& query_restriction);

    void          SetDatabaseName(const std::string& dbname) { m_DbName = dbname; }
    std::string   GetDatabaseName(void) const { return m_DbName; }
    void          SetMoleculeType(EMoleculeType mol_type) { m_MolType = mol_type; }
    EMoleculeType GetMoleculeType(void) const { return m_MolType; }
    void          SetPorvaneQueryLimitation(const std::string& query) { m_QueryRestriction = query; }
    std::string   GetPorvaneQueryLimitation(void) const { return m_QueryRestriction; }

    /// Either list may be set once, and not both.
    void SetGiList(CSeqDBGiList* gilist);
    void SetNegativeGiList(CSeqDBGiList* gilist);
    CRef<CSeqDBGiList> GetGiList(void) const { return m_GiList; }
    CRef<CSeqDBGiList> GetNegativeGiList(void) const { return m_NegativeGiList; }
    std::vector<int> GetGiListLimitation(void) const;
    std::vector<int> GetNegativeGiListLimitation(void) const;

    /// A text of decimal digits is an algorithm id; any other text is a
    /// name, translated when the database opens.
    void SetFilteringAlgorithm(const std::string& filt_algorithm, ESubjectMaskingType mask_type);
    void SetFilteringAlgorithm(int filt_algorithm_id, ESubjectMaskingType mask_type);
    void SetFilteringAlgorithm(int filt_algorithm_id);
    int                 GetFilteringAlgorithm(void) const;
    std::string         GetFilteringAlgorithmKey(void) const;
    ESubjectMaskingType GetMaskType(void) const { return m_MaskType; }

    /// Opens the database on first use; copies of this description share
    /// the reader once it is open.
    CRef<CSeqDB> GetSeqDb(void) const;
    /// An open reader of this database, used in place of opening one.
    void SetSeqDb(CRef<CSeqDB> db);

private:
    void x_SetIdList(CRef<CSeqDBGiList>& slot, CSeqDBGiList* gilist);
    void x_ValidateMaskingAlgorithm(void) const;
    void x_InitializeDb(void) const;
    void x_TranslateFilteringAlgorithm(void) const;

    std::string         m_DbName;
    EMoleculeType       m_MolType;
    std::string         m_QueryRestriction;
    CRef<CSeqDBGiList>  m_GiList;
    CRef<CSeqDBGiList>  m_NegativeGiList;
    bool                m_GiListSet;
    std::string         m_FilteringAlgorithmString;
    mutable int         m_FilteringAlgorithmId;
    ESubjectMaskingType m_MaskType;
    mutable bool        m_NeedsFilteringTranslation;
    mutable bool        m_DbInitialized;
    mutable CRef<CSeqDB> m_SeqDb;
};

}  // namespace tovin
}  // namespace vorn

#endif
