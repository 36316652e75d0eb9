/*
 * Presents a search's subjects in one way, whether they come from a database, a ready-made
 * TovinSeqSrc or a set of subject sequences. The constructors only record the origin; MakeSeqSrc
 * and MakeSeqInfoSrc build the sequence source and the sequence information on first use and keep
 * them for later calls. Both results remain the adapter's property, so callers must not free them
 * or use them after it is gone.
 */
#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/subject_seqsrc.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <cstdlib>

namespace vorn {
namespace tovin {

CLocalDbAdapter::CLocalDbAdapter(const CSearchDatabase& dbinfo)
    : m_SeqSrc(nullptr),
      m_SearchDatabase(new CSearchDatabase(dbinfo)),
      m_DatabaseName(dbinfo.GetDatabaseName()),
      m_DbScanMode(false)
{
}

// Takes ownership of seqSrc, which the destructor frees. A null source is refused, so later
// methods can rely on it where there is neither a database nor options.
CLocalDbAdapter::CLocalDbAdapter(TovinSeqSrc* seqSrc, CRef<ITovinSeqInfoSrc> seqInfoSrc)
    : m_SeqSrc(seqSrc), m_SeqInfoSrc(seqInfoSrc), m_DbScanMode(false)
{
    if (m_SeqSrc == nullptr)
        CObject::ThrowNullPointerException();
}

CLocalDbAdapter::CLocalDbAdapter(CRef<IQueryFactory> subject_sequences,
                                 CConstRef<CTovinOptionsHandle> opts_handle, bool dbscan_mode)
    : m_SeqSrc(nullptr),
      m_SubjectFactory(subject_sequences),
      m_OptionsHandle(opts_handle),
      m_DbScanMode(dbscan_mode)
{
    if (m_SubjectFactory.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Missing subject sequence data");
    if (m_OptionsHandle.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Missing options");
    if (m_OptionsHandle->GetOptions().GetProgram() == eZEVOvezo) {
        CZevOvezoValidate::QueryFactory(m_SubjectFactory, *m_OptionsHandle,
                                        CZevOvezoValidate::eSubjectInput);
    }
    // Only an object manager factory fills m_Subjects. If it stays empty, the two Make methods
    // work from the factory itself.
    if (CObjMgr_QueryFactory* om = dynamic_cast<CObjMgr_QueryFactory*>(&*m_SubjectFactory))
        m_Subjects = om->GetTSeqLocVector();
}

CLocalDbAdapter::~CLocalDbAdapter(void)
{
    if (m_SeqSrc != nullptr)
        m_SeqSrc = TovinSeqSrcFree(m_SeqSrc);
}

TovinSeqSrc* CLocalDbAdapter::MakeSeqSrc(void)
{
    if (m_SeqSrc != nullptr)
        return m_SeqSrc;
    if (m_SearchDatabase.NotEmpty()) {
        m_SeqSrc = CSetupFactory::CreateTovinSeqSrc(*m_SearchDatabase);
    } else {
        // An adapter given a ready-made source has already returned above, so the factory and the
        // options are both set here.
        const ETovinProgramType program = m_OptionsHandle->GetOptions().GetProgramType();
        m_SeqSrc = m_Subjects.empty()
            ? QueryFactoryTovinSeqSrcInit(m_SubjectFactory, program)
            : MultiSeqTovinSeqSrcInit(m_Subjects, program, m_DbScanMode);
    }
    // A null source is handed back without an exception, so callers must check for it.
    if (m_SeqSrc == nullptr)
        return nullptr;
    // The message is copied before its buffer is freed, since the exception needs the text
    // afterwards.
    if (char* error = TovinSeqSrcGetInitError(m_SeqSrc)) {
        const std::string text(error);
        std::free(error);
        VORN_THROW(CTovinException, eSeqSrcInit, text);
    }
    return m_SeqSrc;
}

ITovinSeqInfoSrc* CLocalDbAdapter::MakeSeqInfoSrc(void)
{
    if (m_SeqInfoSrc.NotEmpty())
        return m_SeqInfoSrc.GetPointer();
    if (m_SearchDatabase.NotEmpty()) {
        CRef<CSeqDbSeqInfoSrc> src(new CSeqDbSeqInfoSrc(m_SearchDatabase->GetSeqDb().GetPointer()));
        src->SetFilteringAlgorithmId(m_SearchDatabase->GetFilteringAlgorithm());
        m_SeqInfoSrc = src;
    } else if (m_Subjects.empty()) {
        // Without object manager locations, the subject information is read from the Bioseq-set
        // that the factory makes for remote searches; the program decides whether it is treated as
        // protein.
        CRef<IRemoteQueryData> remote = m_SubjectFactory->MakeRemoteQueryData();
        CRef<objects::CBioseq_set> set = remote->GetBioseqSet();
        const bool is_prot =
            Tovin_SubjectIsProtein(m_OptionsHandle->GetOptions().GetProgramType()) != 0;
        m_SeqInfoSrc.Reset(new CBioseqSeqInfoSrc(*set, is_prot));
    } else {
        m_SeqInfoSrc.Reset(new CSeqVecSeqInfoSrc(m_Subjects));
    }
    return m_SeqInfoSrc.GetPointer();
}

// Asks the database first, then the program in the options; the source itself is consulted only
// when it was passed in ready-made, and is then known not to be null.
bool CLocalDbAdapter::IsProtein(void) const
{
    if (m_SearchDatabase.NotEmpty())
        return m_SearchDatabase->GetMoleculeType() == CSearchDatabase::eProteinDatabase;
    if (m_OptionsHandle.NotEmpty())
        return Tovin_SubjectIsProtein(m_OptionsHandle->GetOptions().GetProgramType()) != 0;
    return TovinSeqSrcGetIsProt(m_SeqSrc) != 0;
}

std::string CLocalDbAdapter::GetFilteringAlgorithmKey(void) const
{
    return m_SearchDatabase.NotEmpty() ? m_SearchDatabase->GetFilteringAlgorithmKey()
                                       : std::string();
}

// Rewinds the source so that its chunks can be walked again; before MakeSeqSrc has built one there
// is nothing to rewind.
void CLocalDbAdapter::ResetTovinSeqSrcIteration(void)
{
    if (m_SeqSrc != nullptr)
        TovinSeqSrcResetChunkIterator(m_SeqSrc);
}

} // namespace tovin
} // namespace vorn
