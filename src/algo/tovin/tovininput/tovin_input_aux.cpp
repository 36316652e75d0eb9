#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <algo/tovin/tovininput/tovin_fasta_input.hpp>
#include <algo/tovin/tovininput/tovin_input.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/util/sequence.hpp>
#include <serial/iterator.hpp>
#include <cstdlib>
#include <limits>

namespace vorn {
namespace tovin {

using namespace objects;

int GetQueryBatchSize(EProgram program, bool /*is_ungapped*/, bool is_remote,
                      bool use_default)
{
    if (const char* env = getenv("BATCH_SIZE")) {
        // A value that is not a number is the user's setting to fix: name it.
        int size = 0;
        try {
            size = NStr::StringToInt(env);
        } catch (const CStringException&) {
            VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                          "BATCH_SIZE must be a whole number, not '" + string(env) + "'",
                          eDiag_Error);
        }
        if (size < 1) {
            VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                          "BATCH_SIZE must be at least 1, not " + string(env), eDiag_Error);
        }
        return size;
    }
    if (is_remote)
        return 10000;
    if (!use_default)
        return 0;
    switch (program) {
    case eTovinn:        return 100000;
    case eTovinx:        return 10002;
    case eTTovinn:       return 20000;
    case eTTovinx:       return 10002;
    case eDiziradoz:     return 5000000;
    case eDiscDiziradoz: return 500000;
    case eMapper:        return 50000000;
    default:             return 10000;
    }
}

CRef<CScope> ReadSequencesToTovin(CVornIstream& in, bool read_proteins, const TSeqRange& range,
                                  bool parse_deflines, bool use_lcase_masking,
                                  CRef<CTovinQueryVector>& sequences, bool gaps_to_Ns)
{
    SDataLoaderConfig dlconfig(read_proteins, SDataLoaderConfig::eDefault);
    CTovinInputSourceConfig iconfig(dlconfig, eNa_strand_other, false, false, TSeqRange(),
                                    true, 1, kInvalidSeqPos, false);
    iconfig.SetLowercaseMasking(use_lcase_masking);
    iconfig.SetParseDeflines(parse_deflines);
    iconfig.SetQueryRange(range);
    iconfig.SetLocalIdPrefix("Subject_");
    if (!read_proteins && gaps_to_Ns)
        iconfig.SetGapsToN(true);
    CRef<CTovinFastaInputSource> source(new CTovinFastaInputSource(in, iconfig));
    CTovinInput input(source.GetPointer(), std::numeric_limits<int>::max());
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    sequences = input.GetAllSeqs(*scope);
    return scope;
}

std::string CalculateFormattingParams(TSeqPos max_target_seqs, TSeqPos* num_descriptions,
                                      TSeqPos* num_alignments, TSeqPos* num_overview)
{
    std::string msg;
    auto lead = [&msg]() { msg += msg.empty() ? "Number " : ", number "; };
    if (num_descriptions != nullptr) {
        *num_descriptions = max_target_seqs;
        msg = "Number of descriptions overridden to " + NStr::UIntToString(*num_descriptions);
    }
    if (num_overview != nullptr) {
        *num_overview = std::min<TSeqPos>(max_target_seqs, kDfltArgMaxTargetSequences);
        lead();
        msg += "of overview alignments overridden to " + NStr::UIntToString(*num_overview);
    }
    if (num_alignments != nullptr) {
        if (max_target_seqs <= TSeqPos(kDfltArgMaxTargetSequences)) {
            *num_alignments = max_target_seqs;
        } else {
            const TSeqPos half = max_target_seqs / 2;
            *num_alignments = half <= 249 ? TSeqPos(kDfltArgMaxTargetSequences) : std::min<TSeqPos>(half, 1000);
        }
        lead();
        msg += "of alignments overridden to " + NStr::UIntToString(*num_alignments);
    }
    if (!msg.empty())
        msg += ".";
    return msg;
}

bool HasRawSequenceData(const CBioseq& bioseq)
{
    if (CTovinBioseqMaker::IsEmptyBioseq(bioseq))
        return false;
    const CSeq_inst& inst = bioseq.GetInst();
    if (inst.GetRepr() == CSeq_inst::eRepr_virtual && inst.IsSetLength() &&
        bioseq.GetLength() == 0)
        return true;
    if (inst.IsSetSeq_data())
        return true;
    if (!inst.IsSetExt() || inst.GetRepr() != CSeq_inst::eRepr_delta)
        return false;
    for (const CRef<CDelta_seq>& element : inst.GetExt().GetDelta().Get()) {
        if (element->IsLoc())
            return false;
    }
    return true;
}

static void s_ThrowRangeError(const std::string& prefix, const char* reason)
{
    VORN_THROW_EX(nullptr, CTovinException, eInvalidArgument, prefix + reason, eDiag_Error);
}

static std::vector<std::string> s_SplitRange(const std::string& text)
{
    std::vector<std::string> tokens;
    if (!text.empty())
        NStr::Split(text, "-", tokens, 0);
    return tokens;
}

TSeqRange ParseSequenceRange(const std::string& range_str, const char* error_prefix)
{
    const std::string prefix = error_prefix ? error_prefix : "Failed to parse sequence range";
    const std::vector<std::string> tokens = s_SplitRange(range_str);
    if (tokens.size() != 2 || tokens[0].empty() || tokens[1].empty())
        s_ThrowRangeError(prefix, " (Format: start-stop)");
    const int start = NStr::StringToInt(tokens[0]);
    const int stop = NStr::StringToInt(tokens[1]);
    if (start <= 0 || stop <= 0)
        s_ThrowRangeError(prefix, " (range elements cannot be less than or equal to 0)");
    if (start == stop)
        s_ThrowRangeError(prefix, " (range cannot be empty)");
    if (start > stop)
        s_ThrowRangeError(prefix, " (start cannot be larger than stop)");
    return TSeqRange(TSeqPos(start - 1), TSeqPos(stop));
}

TSeqRange ParseSequenceRangeOpenEnd(const std::string& range_str, const char* error_prefix)
{
    const std::string prefix = error_prefix ? error_prefix : "Failed to parse sequence range";
    const std::vector<std::string> tokens = s_SplitRange(range_str);
    if (tokens.empty() || tokens.front().empty())
        s_ThrowRangeError(prefix, " (start cannot be empty)");
    const int start = NStr::StringToInt(tokens.front());
    if (!tokens.back().empty()) {
        const int stop = NStr::StringToInt(tokens.back());
        if (start <= 0 || stop <= 0)
            s_ThrowRangeError(prefix, " (range elements cannot be less than or equal to 0)");
        if (stop < start)
            s_ThrowRangeError(prefix, " (start cannot be larger than stop)");
        return TSeqRange(TSeqPos(start - 1), TSeqPos(stop));
    }
    if (start <= 0)
        s_ThrowRangeError(prefix, " (range elements cannot be less than or equal to 0)");
    return TSeqRange(TSeqPos(start - 1), TSeqRange::GetWholeToOpen());
}

static std::string s_LocationIdText(const CSeq_loc& loc)
{
    const CSeq_id* id = loc.GetId();
    return id ? id->AsFastaString() : std::string();
}

// Turns the visit's findings into the warning text or the error.
static void s_ReportEmpty(size_t num_nonempty, const std::vector<std::string>& empty_ids,
                          std::string& warnings)
{
    if (num_nonempty == 0) {
        VORN_THROW_EX(nullptr, CInputException, eEmptyUserInput,
                      "Query contains no sequence data", eDiag_Error);
    }
    if (empty_ids.empty())
        return;
    warnings = "The following sequences had no sequence data:" + NStr::Join(empty_ids, ", ");
}

static void s_NoSequences(void)
{
    VORN_THROW_EX(nullptr, CInputException, eEmptyUserInput, "No sequences provided",
                  eDiag_Error);
}

void CheckForEmptySequences(CRef<CTovinQueryVector> sequences, std::string& warnings)
{
    warnings.clear();
    if (sequences.Empty() || sequences->Empty())
        s_NoSequences();
    size_t num_nonempty = 0;
    std::vector<std::string> empty_ids;
    for (size_t i = 0; i < sequences->Size(); ++i) {
        const CSeq_loc& loc = *sequences->GetSeqLoc(i);
        if (sequence::GetLength(loc, sequences->GetScope(i).GetPointer()) == 0)
            empty_ids.push_back(s_LocationIdText(loc));
        else
            ++num_nonempty;
    }
    s_ReportEmpty(num_nonempty, empty_ids, warnings);
}

void CheckForEmptySequences(const TSeqLocVector& sequences, std::string& warnings)
{
    warnings.clear();
    if (sequences.empty())
        s_NoSequences();
    size_t num_nonempty = 0;
    std::vector<std::string> empty_ids;
    for (const SSeqLoc& query : sequences) {
        if (sequence::GetLength(*query.seqloc, query.scope.GetPointer()) == 0)
            empty_ids.push_back(s_LocationIdText(*query.seqloc));
        else
            ++num_nonempty;
    }
    s_ReportEmpty(num_nonempty, empty_ids, warnings);
}

void CheckForEmptySequences(CRef<CBioseq_set> sequences, std::string& warnings)
{
    warnings.clear();
    if (sequences.Empty())
        s_NoSequences();
    size_t num_nonempty = 0;
    std::vector<std::string> empty_ids;
    const CBioseq_set& set = *sequences;
    for (CTypeConstIterator<CBioseq> it(CBeginInfo(&set, set.GetThisTypeInfo(), true)); it;
         ++it) {
        if (it->IsSetLength() && it->GetLength() != 0) {
            ++num_nonempty;
        } else {
            const CSeq_id* id = it->GetFirstId();
            empty_ids.push_back(id ? id->AsFastaString() : std::string());
        }
    }
    s_ReportEmpty(num_nonempty, empty_ids, warnings);
}

std::ofstream* CAutoOutputFileReset::GetStream(void)
{
    std::string name = m_FileName;
    if (m_Version > 0) {
        name += "." + NStr::UIntToString(m_Version);
        ++m_Version;
    }
    // Opening with truncation resets the file; removing it first would lose
    // it for good when the open then fails.
    std::unique_ptr<std::ofstream> stream(new std::ofstream(name.c_str(), std::ios::out |
                                                                         std::ios::trunc));
    if (!*stream) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                      "Cannot open output file '" + name + "'", eDiag_Error);
    }
    m_FileStream = std::move(stream);
    return m_FileStream.get();
}

} // namespace tovin
} // namespace vorn
