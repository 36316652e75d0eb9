#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <corelib/vornstr.hpp>

#include <cerrno>

namespace vorn {
namespace tovin {

CSearchDatabase::CSearchDatabase(const std::string& dbname, EMoleculeType mol_type)
    : CSearchDatabase(dbname, mol_type, std::string())
{
}

CSearchDatabase::CSearchDatabase(const std::string& dbname, EMoleculeType mol_type,
                                 const std::string& query_restriction)
    : m_DbName(dbname), m_MolType(mol_type), m_QueryRestriction(query_restriction),
      m_GiListSet(false), m_FilteringAlgorithmId(-1), m_MaskType(eNoSubjectMasking),
      m_NeedsFilteringTranslation(false), m_DbInitialized(false)
{
}

void CSearchDatabase::x_SetIdList(CRef<CSeqDBGiList>& slot, CSeqDBGiList* gilist)
{
    if (m_GiListSet)
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Cannot have more than one type of id list filtering.");
    m_GiListSet = true;
    slot.Reset(gilist);
}

void CSearchDatabase::SetGiList(CSeqDBGiList* gilist)
{
    x_SetIdList(m_GiList, gilist);
}

void CSearchDatabase::SetNegativeGiList(CSeqDBGiList* gilist)
{
    x_SetIdList(m_NegativeGiList, gilist);
}

static std::vector<int> s_Gis(const CRef<CSeqDBGiList>& list)
{
    std::vector<int> gis;
    if (list.NotEmpty() && list->GetGiCount() > 0)
        list->GetGiList(gis);
    return gis;
}

std::vector<int> CSearchDatabase::GetGiListLimitation(void) const
{
    return s_Gis(m_GiList);
}

std::vector<int> CSearchDatabase::GetNegativeGiListLimitation(void) const
{
    return s_Gis(m_NegativeGiList);
}

void CSearchDatabase::SetFilteringAlgorithm(const std::string& filt_algorithm,
                                            ESubjectMaskingType mask_type)
{
    m_MaskType = mask_type;
    m_FilteringAlgorithmString.clear();
    if (mask_type == eNoSubjectMasking) {
        m_FilteringAlgorithmId = -1;
        return;
    }
    // Out-of-range digits read as a name, like any other text.
    errno = 0;
    const int id = NStr::StringToInt(filt_algorithm, NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly);
    if (errno == 0) {
        m_FilteringAlgorithmId = id;
        m_NeedsFilteringTranslation = false;
        x_ValidateMaskingAlgorithm();
        return;
    }
    m_FilteringAlgorithmString = filt_algorithm;
    m_NeedsFilteringTranslation = true;
}

void CSearchDatabase::SetFilteringAlgorithm(int filt_algorithm_id, ESubjectMaskingType mask_type)
{
    m_MaskType = mask_type;
    m_FilteringAlgorithmString.clear();
    if (mask_type == eNoSubjectMasking) {
        m_FilteringAlgorithmId = -1;
        return;
    }
    m_FilteringAlgorithmId = filt_algorithm_id;
    m_NeedsFilteringTranslation = false;
    x_ValidateMaskingAlgorithm();
}

void CSearchDatabase::SetFilteringAlgorithm(int filt_algorithm_id)
{
    SetFilteringAlgorithm(filt_algorithm_id, eSoftSubjectMasking);
}

int CSearchDatabase::GetFilteringAlgorithm(void) const
{
    if (m_MaskType == eNoSubjectMasking)
        return -1;
    if (m_NeedsFilteringTranslation)
        x_TranslateFilteringAlgorithm();
    return m_FilteringAlgorithmId;
}

std::string CSearchDatabase::GetFilteringAlgorithmKey(void) const
{
    return m_MaskType == eNoSubjectMasking ? std::string() : m_FilteringAlgorithmString;
}

void CSearchDatabase::x_ValidateMaskingAlgorithm(void) const
{
    // Until the database is open there is nothing to check against, and
    // opening it checks again.
    if (m_FilteringAlgorithmId <= 0 || !m_DbInitialized)
        return;
    x_InitializeDb();
}

void CSearchDatabase::x_TranslateFilteringAlgorithm(void) const
{
    // Seam: the reader cannot yet translate a masking algorithm's name
    // into its id; until it can, only ids are accepted.
    VORN_THROW(CTovinException, eNotSupported,
               "Translating the masking algorithm " + m_FilteringAlgorithmString + " of " +
                   m_DbName + " is not available yet");
}

// Seam: a negative id list and the check of the masking id against the
// algorithms the database offers belong to the drivers' setup of the
// database, which a later issue brings; until then a negative list is
// refused and the id is checked by the database sequence source.
void CSearchDatabase::x_InitializeDb(void) const
{
    if (m_DbInitialized)
        return;
    if (m_NegativeGiList.NotEmpty()) {
        VORN_THROW(CTovinException, eNotSupported,
                   "Negative id lists for " + m_DbName + " are not available yet");
    }
    const CSeqDB::ESeqType type =
        m_MolType == eProteinDatabase ? CSeqDB::eProtein : CSeqDB::eNucleotide;
    m_SeqDb.Reset(new CSeqDB(m_DbName, type, m_GiList.GetPointerOrNull()));
    m_DbInitialized = true;
}

CRef<CSeqDB> CSearchDatabase::GetSeqDb(void) const
{
    x_InitializeDb();
    return m_SeqDb;
}

}  // namespace tovin
}  // namespace vorn
