/*
 * Describes one database to search and opens it on demand. The setters record the id list and the
 * subject masking, and the CSeqDB is built when a getter first needs it, unless SetSeqDb has
 * supplied one. Id lists are read only while the handle is being built, so they must be set before
 * that. Const getters may open the database or replace a masking name by its ID, so a const object
 * changes state too.
 */
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cerrno>

namespace vorn {
namespace tovin {

CSearchDatabase::CSearchDatabase(const std::string& dbname, EMoleculeType mol_type)
    : CSearchDatabase(dbname, mol_type, std::string())
{
}

// An algorithm ID of -1 goes with eNoSubjectMasking: no masking has been chosen yet.
CSearchDatabase::CSearchDatabase(const std::string& dbname, EMoleculeType mol_type,
                                 const std::string& query_restriction)
    : m_DbName(dbname), m_MolType(mol_type), m_QueryRestriction(query_restriction),
      m_GiListSet(false), m_FilteringAlgorithmId(-1), m_MaskType(eNoSubjectMasking),
      m_NeedsFilteringTranslation(false), m_DbInitialized(false)
{
}

// One flag covers both kinds of list, so a second call throws whichever list it sets, and a null
// pointer counts as a call. The check comes before any change, so a throw leaves the first list in
// place.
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

// The result is empty both without a list and with a list that holds only trace ids or seq-id
// strings, so an empty result does not prove that the search is unrestricted.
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

// Text that reads as a number is taken as an ID, and other text as a name. "40" is stored as ID 40
// and checked at once if the database is open, while a name waits until GetFilteringAlgorithm has
// to look it up.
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
    // With these flags a failed conversion shows only in errno, as the returned value could also
    // be a real ID. That is why errno is cleared just before.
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
    // The name is looked up on first request, which may open the database, so this getter can
    // throw.
    if (m_NeedsFilteringTranslation)
        x_TranslateFilteringAlgorithm();
    return m_FilteringAlgorithmId;
}

// The key is empty as well when the algorithm was chosen by number, since the ID setters clear the
// name.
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
    std::vector<int> available;
    m_SeqDb->GetAvailableMaskAlgorithms(available);
    if (std::find(available.begin(), available.end(), m_FilteringAlgorithmId) != available.end())
        return;
    VORN_THROW(CTovinException, eInvalidOptions,
               "Masking algorithm ID " + std::to_string(m_FilteringAlgorithmId)
                   + " is not supported in "
                   + (m_MolType == eProteinDatabase ? "protein" : "nucleotide") + " '" + m_DbName
                   + "' TOVIN database");
}

// The flag is cleared only after the lookup has returned, so a lookup that throws leaves the name
// pending and the next call tries again.
void CSearchDatabase::x_TranslateFilteringAlgorithm(void) const
{
    if (!m_DbInitialized)
        x_InitializeDb();
    m_FilteringAlgorithmId = m_SeqDb->GetMaskAlgorithmId(m_FilteringAlgorithmString);
    m_NeedsFilteringTranslation = false;
}

void CSearchDatabase::x_InitializeDb(void) const
{
    if (m_DbInitialized)
        return;
    const CSeqDB::ESeqType type =
        m_MolType == eProteinDatabase ? CSeqDB::eProtein : CSeqDB::eNucleotide;
    // A list without ids counts as no list, so the database is then opened unrestricted.
    const auto holds_ids = [](const CRef<CSeqDBGiList>& list) {
        return list.NotEmpty()
               && (list->GetGiCount() || list->GetTiCount() || list->GetSiCount());
    };
    if (holds_ids(m_GiList)) {
        m_SeqDb.Reset(new CSeqDB(m_DbName, type, m_GiList.GetPointer()));
    } else if (holds_ids(m_NegativeGiList)) {
        // GIs exclude by GIs alone, else the seq-id strings do; trace ids
        // always exclude their sequences too.
        const CSeqDBGiList& ids = *m_NegativeGiList;
        std::vector<int> gis;
        std::vector<std::uint64_t> tis;
        std::vector<std::string> sis;
        ids.GetGiList(gis);
        ids.GetTiList(tis);
        if (gis.empty())
            ids.GetSiList(sis);
        // GIs {5, 7} without trace ids become an exclusion set. GIs {5} with trace id 9 need the
        // negative list, which can hold both kinds, and so do seq-id strings.
        if (!gis.empty() && tis.empty()) {
            m_SeqDb.Reset(
                new CSeqDB(m_DbName, type, CSeqDBIdSet(gis, CSeqDBIdSet::eGiIds, false)));
        } else {
            CRef<CSeqDBNegativeList> neg(new CSeqDBNegativeList);
            for (int gi : gis)
                neg->AppendGi(gi);
            for (std::uint64_t ti : tis)
                neg->AppendTi(ti);
            for (const std::string& si : sis)
                neg->AppendSi(si);
            m_SeqDb.Reset(new CSeqDB(m_DbName, type, neg.GetPointer()));
        }
    } else {
        m_SeqDb.Reset(new CSeqDB(m_DbName, type));
    }
    // This must come before the check, which returns at once while the flag is unset.
    m_DbInitialized = true;
    x_ValidateMaskingAlgorithm();
}

// The handle is used as given: x_InitializeDb returns early from now on, so the name and id lists
// held here are not applied to it.
void CSearchDatabase::SetSeqDb(CRef<CSeqDB> db)
{
    if (db.Empty())
        CObject::ThrowNullPointerException();
    m_SeqDb = db;
    m_DbInitialized = true;
}

CRef<CSeqDB> CSearchDatabase::GetSeqDb(void) const
{
    x_InitializeDb();
    return m_SeqDb;
}

}  // namespace tovin
}  // namespace vorn
