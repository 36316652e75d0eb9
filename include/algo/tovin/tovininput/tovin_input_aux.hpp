#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_INPUT_AUX__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_INPUT_AUX__HPP

/// @file tovin_input_aux.hpp
/// Small helpers of the query input and the option classes: batch sizes,
/// range texts, checks for empty queries and per-iteration output files.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <fstream>
#include <memory>
#include <string>

namespace vorn {
namespace objects {
class CBioseq;
class CBioseq_set;
}
namespace tovin {

/// Residues per query batch. `BATCH_SIZE` in the environment wins; a value
/// below 1 is refused, since an empty batch would never end the input.
int GetQueryBatchSize(EProgram program, bool is_ungapped, bool is_remote,
                      bool use_default);

/// Every FASTA record of the stream, each limited to the range, as one
/// query vector in a scope of its own, which is returned.
CRef<objects::CScope> ReadSequencesToTovin(CVornIstream& in, bool read_proteins,
                                           const TSeqRange& range, bool parse_deflines,
                                           bool use_lcase_masking,
                                           CRef<CTovinQueryVector>& sequences,
                                           bool gaps_to_Ns = false);

/// Fills the wanted counts from a maximum of target sequences and returns
/// what was overridden (empty when nothing was wanted).
std::string CalculateFormattingParams(TSeqPos max_target_seqs,
                                      TSeqPos* num_descriptions,
                                      TSeqPos* num_alignments,
                                      TSeqPos* num_overview = nullptr);

/// Whether the Bioseq carries its residues rather than needing a fetch.
bool HasRawSequenceData(const objects::CBioseq& bioseq);

/// "start-stop", 1-based and inclusive, to a 0-based half-open range.
TSeqRange ParseSequenceRange(const std::string& range_str,
                             const char* error_prefix = nullptr);

/// As ParseSequenceRange, but "start-" runs to the end and "n" is one place.
TSeqRange ParseSequenceRangeOpenEnd(const std::string& range_str,
                                    const char* error_prefix = nullptr);

/// Throws when there is no query or no query has residues; lists the empty
/// ones in warnings otherwise.
void CheckForEmptySequences(CRef<CTovinQueryVector> sequences, std::string& warnings);
void CheckForEmptySequences(const TSeqLocVector& sequences, std::string& warnings);
void CheckForEmptySequences(CRef<objects::CBioseq_set> sequences, std::string& warnings);

/// An output file opened afresh, or under a new version suffix, on each
/// request for its stream.
class CAutoOutputFileReset : public CObject
{
public:
    CAutoOutputFileReset(const std::string& file_name, Uint4 version = 0)
        : m_FileName(file_name), m_Version(version) {}

    /// Throws CInputException (eInvalidInput) when the file cannot be opened.
    std::ofstream* GetStream(void);

private:
    std::string                   m_FileName;
    std::unique_ptr<std::ofstream> m_FileStream;
    Uint4                         m_Version;
};

} // namespace tovin
} // namespace vorn

#endif
