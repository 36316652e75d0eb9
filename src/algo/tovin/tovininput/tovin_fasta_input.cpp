#include <algo/tovin/tovininput/tovin_fasta_input.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <tovin_aux_priv.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objtools/readers/fasta_reader_utils.hpp>
#include <objtools/readers/line_error.hpp>
#include <serial/iterator.hpp>
#include <cstdlib>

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
    const char* gen_delta = getenv("TOVININPUT_GEN_DELTA_SEQ");
    if (gen_delta == nullptr || *gen_delta == '\0')
        flags |= CFastaReader::fKeepRaw;
    flags |= CFastaReader::fFirstCharIdCheck | CFastaReader::fSkipHyphens |
             CFastaReader::fAllowEmpty;

    // Identifier lines need a data loader to resolve them; without one the
    // plain reader serves.
    m_InputReader.reset(new CCustomizedFastaReader(*m_LineReader, flags,
                                                   m_Config.GetMolTypeGuessMinLength()));
    m_InputReader->IgnoreProblem(ILineError::eProblem_UnexpectedModifiers);
    m_InputReader->IgnoreProblem(ILineError::eProblem_FeatureTooLong);
    m_InputReader->IgnoreProblem(ILineError::eProblem_TooManyAmbiguousResidues);
    CRef<CSeqIdGenerator> generator(
        new CSeqIdGenerator(m_Config.GetLocalIdStart(), m_Config.GetLocalIdPrefix()));
    m_InputReader->SetIDGenerator(*generator);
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
    CTypeConstIterator<CBioseq> itr(CBeginInfo(seq_entry.GetPointer(),
                                               seq_entry->GetThisTypeInfo()));
    if (!itr)
        CObject::ThrowNullPointerException();
    const CBioseq& bioseq = *itr;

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
