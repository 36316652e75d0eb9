#include <algo/tovin/tovininput/tovin_fasta_input.hpp>

#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/util/sequence.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/readers/fasta_reader_utils.hpp>
#include <objtools/readers/line_error.hpp>
#include <serial/iterator.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <sys/resource.h>

namespace vorn {
namespace tovin {

using namespace objects;

CTovinInputSourceConfig::CTovinInputSourceConfig(const SDataLoaderConfig& dlconfig,
                                                 ENa_strand strand, bool lowercase,
                                                 bool parse_deflines, TSeqRange range,
                                                 bool fetch_residues, int local_id_start,
                                                 unsigned int guess_min_length,
                                                 bool skip_residue_check)
    : m_Strand(strand), m_LowercaseMasking(lowercase), m_ParseDeflines(parse_deflines),
      m_SkipResidueCheck(skip_residue_check), m_QueryRange(range),
      m_DataLoaderConfig(dlconfig), m_FetchResidues(fetch_residues),
      m_LocalIdStart(local_id_start), m_MolTypeGuessMinLength(guess_min_length)
{
    if (m_Strand == eNa_strand_other)
        m_Strand = m_DataLoaderConfig.m_LoadProteins ? eNa_strand_unknown : eNa_strand_both;
}

void CCustomizedFastaReader::AssignMolType(ILineErrorListener* listener)
{
    if (m_SeqLenThreshold <= m_CurrentPos) {
        CFastaReader::AssignMolType(listener);
        return;
    }
    SetCurrentSeq().SetInst().SetMol((GetFlags() & fNucleotideByDefault) ? CSeq_inst::eMol_na
                                                                        : CSeq_inst::eMol_aa);
}

void CCustomizedFastaReader::x_CloseGap(TSeqPos, bool, ILineErrorListener*)
{
}

namespace {

[[noreturn]] void s_NotFound(const CSeq_id& id)
{
    VORN_THROW_EX(nullptr, CInputException, eSeqIdNotFound,
                  "Sequence ID not found: '" + id.AsFastaString() + "'", eDiag_Error);
}

bool s_IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The longest query the search can take, so that a gap line announcing more
// is refused before its residues are made.  The search reads a query in
// windows of 5,000,000 residues at signed 32-bit offsets, and holds about
// three bytes a residue (the reader's letters, the scope's copy and the
// engine's block) in the memory this process may use.
TSeqPos s_LongestQuery(void)
{
    const std::uint64_t kAddressable = 0x7FFFFFFF - 5000000;
    const std::uint64_t kBytesPerResidue = 3;
    std::uint64_t memory = GetPhysicalMemorySize();
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit;
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            && (memory == 0 || limit.rlim_cur < memory))
            memory = limit.rlim_cur;
    }
    if (memory == 0)
        return TSeqPos(kAddressable);
    return TSeqPos(std::min(kAddressable, memory / kBytesPerResidue));
}

}  // namespace

bool CTovinBioseqMaker::IsProtein(CConstRef<CSeq_id> id)
{
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(*id);
    if (!handle)
        s_NotFound(*id);
    return handle.GetBioseqMolType() == CSeq_inst::eMol_aa;
}

bool CTovinBioseqMaker::HasSequence(CConstRef<CSeq_id> id)
{
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(*id);
    CSeqVector vector = handle.GetSeqVector(eNa_strand_plus);
    CSeqVector_CI it(vector, 0);
    return it.GetGapSizeForward() != vector.size();
}

CRef<CBioseq> CTovinBioseqMaker::CreateBioseqFromId(CConstRef<CSeq_id> id, bool fetch_residues)
{
    const TSeqPos length = sequence::GetLength(*id, m_Scope.GetPointer());
    if (length == kInvalidSeqPos)
        s_NotFound(*id);
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(*id);
    if (fetch_residues) {
        // A copy: the query's entry must not take over the loader's object.
        CRef<CBioseq> complete(new CBioseq);
        complete->Assign(*handle.GetCompleteBioseq());
        return complete;
    }
    CRef<CBioseq> placeholder(new CBioseq);
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(*id);
    placeholder->SetId().push_back(copy);
    CSeq_inst& inst = placeholder->SetInst();
    inst.SetRepr(CSeq_inst::eRepr_raw);
    inst.SetMol(handle.GetBioseqMolType() == CSeq_inst::eMol_aa ? CSeq_inst::eMol_aa
                                                                : CSeq_inst::eMol_dna);
    inst.SetLength(length);
    return placeholder;
}

bool CTovinBioseqMaker::IsEmptyBioseq(const CBioseq& bioseq)
{
    const CSeq_inst& inst = bioseq.GetInst();
    return inst.GetRepr() == CSeq_inst::eRepr_raw && inst.IsSetMol() && inst.IsSetLength() &&
           !inst.IsSetSeq_data();
}

CTovinInputReader::CTovinInputReader(const SDataLoaderConfig& dl_config, bool read_proteins,
                                     bool fetch_residues, unsigned int guess_threshold,
                                     ILineReader& reader, TFlags flags)
    : CCustomizedFastaReader(reader, flags, guess_threshold), m_DLConfig(dl_config),
      m_ReadProteins(read_proteins), m_FetchResidues(fetch_residues)
{
}

CRef<CSeq_entry> CTovinInputReader::ReadOneSeq(ILineErrorListener* listener)
{
    if (m_LineReader->AtEOF())
        return CCustomizedFastaReader::ReadOneSeq(listener);
    ++(*m_LineReader);
    const CTempString trimmed = NStr::TruncateSpaces_Unsafe(**m_LineReader);
    if (trimmed.empty() || !s_IsAsciiAlnum(trimmed[0])) {
        m_LineReader->UngetLine();
        return CCustomizedFastaReader::ReadOneSeq(listener);
    }
    const std::string line(trimmed);
    try {
        CRef<CSeq_id> id(new CSeq_id(line, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi
                                               | CSeq_id::fParse_LocalIfValid));
        if (id->IsLocal() && !(line.size() > 3 && line.compare(0, 4, "lcl|") == 0))
            id.Reset(new CSeq_id(line, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi));
        // The loaders post their fallbacks and retries as they go: held
        // from the post level up, shown when the sequence comes, replaced
        // by one error when it fails.
        CDiagCollectGuard held(eDiag_Fatal, eDiag_Fatal, CDiagCollectGuard::eAction_Print);
        try {
            if (m_BioseqMaker.Empty()) {
                m_ScopeSrc.Reset(new CTovinScopeSource(m_DLConfig));
                m_BioseqMaker.Reset(new CTovinBioseqMaker(m_ScopeSrc->NewScope()));
            }
            x_ValidateMoleculeType(id);
            CRef<CBioseq> bioseq = m_BioseqMaker->CreateBioseqFromId(id, m_FetchResidues);
            CRef<CSeq_entry> entry(new CSeq_entry);
            entry->SetSeq(*bioseq);
            return entry;
        } catch (const CLoaderException& e) {
            held.Release(CDiagCollectGuard::eAction_Discard);
            // The first failure says why; the later ones wrap it.
            const CException* cause = &e;
            while (cause->GetPredecessor() != nullptr)
                cause = cause->GetPredecessor();
            const std::string msg = "Query " + line + " could not be fetched: " + cause->GetMsg();
            if (e.GetErrCode() == CLoaderException::eConnectionFailed ||
                e.GetErrCode() == CLoaderException::eNoConnection)
                VORN_THROW_EX(nullptr, CTovinSystemException, eNetworkError, msg, eDiag_Error);
            VORN_THROW_EX(nullptr, CInputException, eSeqIdNotFound, msg, eDiag_Error);
        } catch (...) {
            held.Release(CDiagCollectGuard::eAction_Discard);
            throw;
        }
    } catch (const CSeqIdException& e) {
        // Not an identifier: the first data line of a record without defline.
        if (e.GetMsg().find("Malformatted ID") == std::string::npos)
            throw;
    } catch (const std::exception&) {
        throw;
    } catch (...) {
    }
    m_LineReader->UngetLine();
    return CCustomizedFastaReader::ReadOneSeq(listener);
}

void CTovinInputReader::x_ValidateMoleculeType(CConstRef<CSeq_id> id)
{
    if (id.Empty()) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                      "Empty SeqID passed to the molecule type validation", eDiag_Error);
    }
    const bool is_protein = m_BioseqMaker->IsProtein(id);
    if (!m_ReadProteins && is_protein) {
        VORN_THROW_EX(nullptr, CInputException, eSequenceMismatch,
                      "GI/accession/sequence mismatch: nucleotide input required but protein "
                      "provided",
                      eDiag_Error);
    }
    if (m_ReadProteins && !is_protein) {
        VORN_THROW_EX(nullptr, CInputException, eSequenceMismatch,
                      "GI/accession/sequence mismatch: protein input required but nucleotide "
                      "provided",
                      eDiag_Error);
    }
    if (!is_protein && !m_BioseqMaker->HasSequence(id)) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                      "No sequence available for " + id->AsFastaString(), eDiag_Error);
    }
}

CStreamLineReaderConverter& CStreamLineReaderConverter::operator++(void)
{
    CStreamLineReader::operator++();
    m_Line = CStreamLineReader::operator*();
    if (m_Line.empty() || m_Line[0] != '>') {
        for (char& c : m_Line) {
            if (c == '-')
                c = 'N';
        }
    }
    return *this;
}

CTovinFastaInputSource::CTovinFastaInputSource(CVornIstream& infile,
                                               const CTovinInputSourceConfig& iconfig)
    : m_Config(iconfig), m_ReadProteins(iconfig.GetDataLoaderConfig().m_LoadProteins)
{
    if (m_Config.GetGapsToN())
        m_LineReader.Reset(new CStreamLineReaderConverter(infile));
    else
        m_LineReader.Reset(new CStreamLineReader(infile));
    x_InitInputReader();
}

CTovinFastaInputSource::CTovinFastaInputSource(const std::string& user_input,
                                               const CTovinInputSourceConfig& iconfig)
    : m_Config(iconfig), m_ReadProteins(iconfig.GetDataLoaderConfig().m_LoadProteins)
{
    if (user_input.empty()) {
        VORN_THROW_EX(nullptr, CInputException, eEmptyUserInput,
                      "No sequence input was provided", eDiag_Error);
    }
    m_LineReader.Reset(new CMemoryLineReader(user_input.data(), user_input.size()));
    x_InitInputReader();
}

CTovinFastaInputSource::~CTovinFastaInputSource(void)
{
}

void CTovinFastaInputSource::x_InitInputReader(void)
{
    CFastaReader::TFlags flags = m_Config.GetParseDeflines()
                                     ? CFastaReader::fReservedBit6
                                     : (CFastaReader::fDeflineAsTitle |
                                        CFastaReader::fOptionalDefline);
    if (m_Config.GetSkipResidueCheck())
        flags |= CFastaReader::fNoBodyCheck;
    flags |= m_ReadProteins ? CFastaReader::fProteinByDefault
                            : CFastaReader::fNucleotideByDefault;
    // A type that is never guessed is the type of every record: an id that
    // names the other kind must not change how the residues are read.
    if (m_Config.GetMolTypeGuessMinLength() == kInvalidSeqPos)
        flags |= CFastaReader::fFixedMolType;
    // Two records of one id could not be told apart in the report, in one
    // batch or in two.
    if (m_Config.GetParseDeflines())
        flags |= CFastaReader::fDistinctIds;
    const char* gen_delta = getenv("TOVININPUT_GEN_DELTA_SEQ");
    if (gen_delta == nullptr || *gen_delta == '\0')
        flags |= CFastaReader::fKeepRaw;
    flags |= CFastaReader::fFirstCharIdCheck | CFastaReader::fSkipHyphens |
             CFastaReader::fAllowEmpty;
    if (!m_Config.GetKeepDeflineRecord())
        flags |= CFastaReader::fNoDeflineObject;

    // Identifier lines need a data loader to resolve them; without one the
    // plain reader serves.
    const SDataLoaderConfig& dl_config = m_Config.GetDataLoaderConfig();
    if (dl_config.m_UseDatabaseLoader || dl_config.m_UseRemoteLoader)
        m_InputReader.reset(new CTovinInputReader(dl_config, m_ReadProteins,
                                                  m_Config.GetFetchResidues(),
                                                  m_Config.GetMolTypeGuessMinLength(),
                                                  *m_LineReader, flags));
    else
        m_InputReader.reset(new CCustomizedFastaReader(*m_LineReader, flags,
                                                       m_Config.GetMolTypeGuessMinLength()));
    m_InputReader->IgnoreProblem(ILineError::eProblem_UnexpectedModifiers);
    m_InputReader->IgnoreProblem(ILineError::eProblem_FeatureTooLong);
    m_InputReader->IgnoreProblem(ILineError::eProblem_TooManyAmbiguousResidues);
    CRef<CSeqIdGenerator> generator(
        new CSeqIdGenerator(m_Config.GetLocalIdStart(), m_Config.GetLocalIdPrefix()));
    m_InputReader->SetIDGenerator(*generator);
    m_InputReader->SetMaxSequenceLength(s_LongestQuery());
}

static CRef<CSeq_id> s_BestId(const CBioseq& bioseq)
{
    CRef<CSeq_id> best;
    int best_rank = 0;
    for (const CRef<CSeq_id>& id : bioseq.GetId()) {
        const int rank = CSeq_id::BestRank(id);
        if (best.Empty() || rank < best_rank) {
            best = id;
            best_rank = rank;
        }
    }
    if (best.Empty())
        CObject::ThrowNullPointerException();
    return best;
}

CRef<CSeq_loc> CTovinFastaInputSource::x_FastaToSeqLoc(CRef<CSeq_loc>& lcase_mask,
                                                      CScope& scope)
{
    if (m_Config.GetLowercaseMasking())
        lcase_mask = m_InputReader->SaveMask();

    CRef<CSeq_entry> seq_entry = m_InputReader->ReadOneSeq(nullptr);
    if (lcase_mask.NotEmpty() && lcase_mask->Which() != CSeq_loc::e_not_set)
        lcase_mask->SetStrand(eNa_strand_plus);

    scope.AddTopLevelSeqEntry(*seq_entry);
    // A plain record is its own first sequence; a set is searched for one.
    const CBioseq* first = seq_entry->IsSeq() ? &seq_entry->GetSeq() : nullptr;
    if (first == nullptr) {
        CTypeConstIterator<CBioseq> itr(CBeginInfo(seq_entry.GetPointer(),
                                                   seq_entry->GetThisTypeInfo()));
        if (!itr)
            CObject::ThrowNullPointerException();
        first = &*itr;
    }
    const CBioseq& bioseq = *first;
    // A placeholder of an identifier line gets its residues through the
    // loaders that resolved the identifier.
    if (!HasRawSequenceData(bioseq)) {
        const CTovinInputReader* id_reader =
            dynamic_cast<const CTovinInputReader*>(m_InputReader.get());
        if (id_reader != nullptr && id_reader->m_ScopeSrc.NotEmpty())
            id_reader->m_ScopeSrc->AddDataLoaders(CRef<CScope>(&scope));
    }

    const bool is_nucleotide = bioseq.IsNa();
    const ENa_strand configured = m_Config.GetStrand();
    const bool real_strand = configured >= eNa_strand_plus && configured < eNa_strand_other;
    ENa_strand strand = configured;
    if (m_ReadProteins) {
        if (is_nucleotide) {
            VORN_THROW_EX(nullptr, CInputException, eSequenceMismatch,
                          "Nucleotide FASTA provided for protein sequence", eDiag_Error);
        }
        if (real_strand) {
            VORN_THROW_EX(nullptr, CInputException, eInvalidStrand,
                          "Cannot assign nucleotide strand to protein sequence", eDiag_Error);
        }
        strand = eNa_strand_unknown;
    } else {
        if (bioseq.IsAa()) {
            VORN_THROW_EX(nullptr, CInputException, eSequenceMismatch,
                          "Protein FASTA provided for nucleotide sequence", eDiag_Error);
        }
        if (!real_strand)
            strand = eNa_strand_both;
    }

    const TSeqRange range = m_Config.GetQueryRange();
    const bool from_set = range.GetFrom() != TSeqRange::GetEmptyFrom();
    const bool to_set = range.GetToOpen() != TSeqRange::GetEmptyToOpen();
    const TSeqPos from = from_set ? range.GetFrom() : 0;
    const TSeqPos to = to_set ? range.GetToOpen() - 1 : 0;
    const TSeqPos length = bioseq.GetInst().GetLength();
    if (to > 0 && from > to) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidRange, "Invalid sequence range",
                      eDiag_Error);
    }
    // A start at the length itself would give an interval that ends before
    // it starts.
    if (from > length || (from == length && length > 0)) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidRange,
                      "Invalid from coordinate (greater than sequence length)", eDiag_Error);
    }

    CRef<CSeq_loc> retval(new CSeq_loc);
    if (length == 0) {
        // No interval is empty: a record without residues stays whole, so
        // that the check for empty queries finds it.
        retval->SetWhole().Assign(*s_BestId(bioseq));
        return retval;
    }
    CSeq_interval& interval = retval->SetInt();
    interval.SetId().Assign(*s_BestId(bioseq));
    interval.SetFrom(from);
    interval.SetTo((to == 0 || to >= length) ? length - 1 : to);
    interval.SetStrand(strand);
    return retval;
}

CRef<CTovinSearchQuery> CTovinFastaInputSource::GetNextSequence(CScope& scope)
{
    CRef<CSeq_loc> lcase_mask;
    CRef<CSeq_loc> loc = x_FastaToSeqLoc(lcase_mask, scope);
    TMaskedQueryRegions masks;
    if (m_Config.GetLowercaseMasking()) {
        masks = PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(lcase_mask),
                                                 m_ReadProteins ? eProgTovinp : eProgTovinn,
                                                 true);
    }
    return CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, scope, masks));
}

SSeqLoc CTovinFastaInputSource::GetNextSSeqLoc(CScope& scope)
{
    CRef<CSeq_loc> lcase_mask;
    CRef<CSeq_loc> loc = x_FastaToSeqLoc(lcase_mask, scope);
    if (m_Config.GetLowercaseMasking())
        return SSeqLoc(loc.GetPointer(), &scope, lcase_mask.GetPointer());
    return SSeqLoc(loc.GetPointer(), &scope);
}

bool CTovinFastaInputSource::End(void)
{
    return m_LineReader->AtEOF();
}

} // namespace tovin
} // namespace vorn
