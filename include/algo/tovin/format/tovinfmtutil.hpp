#ifndef ALGO_TOVIN_FORMAT___TOVINFMTUTIL__HPP
#define ALGO_TOVIN_FORMAT___TOVINFMTUTIL__HPP

/// @file tovinfmtutil.hpp
/// The fixed opening blocks of the reports (the version line, the
/// references and a database block) and the helpers the report writers
/// share.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/publications.hpp>
#include <algo/tovin/api/tovin_version.hpp>
#include <corelib/range.hpp>
#include <corelib/version.hpp>
#include <corelib/vorn_matrix.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objtools/align_format/showalign.hpp>

#include <ostream>
#include <string>

namespace vorn {
namespace objects {
class CPssmWithParameters;
}
namespace tovin {
class CTovinAncillaryData;
}

/// The state of the XML report from one query to the next.
struct STovinXMLIncremental : public CObject
{
    STovinXMLIncremental(void) : m_IterationCount(0) {}
    ~STovinXMLIncremental(void) override {}

    /// Queries written into the report so far.
    int m_IterationCount;
    /// What closes the document; kept from the first query for the epilog.
    std::string m_ClosingText;
};

/// A score matrix indexed by residue letters (byte values) in both
/// dimensions; cells no score reaches hold the smallest int.
class CTovinFormattingMatrix : public CVornMatrix<int>
{
public:
    /// `scores` has `rows` rows of `columns` scores, indexed by the codes
    /// of the standard protein alphabet.
    CTovinFormattingMatrix(int** scores, unsigned int rows, unsigned int columns);
};

class CTovinFormatUtil
{
public:
    /// The per-subject coverage scores the tabular reports can ask for.
    enum ESubjectScores {
        eQueryCoverage = 1,
        eUniqueQueryCoverage = 2
    };

    /// The alignments of one query wrapped for the alignment-data reports;
    /// the alignments are shared.  Throws CException for a program value
    /// without a task.
    static CRef<objects::CSeq_annot> CreateSeqAnnotFromSeqAlignSet(
        const objects::CSeq_align_set& alnset, tovin::EProgram program,
        const std::string& db_name, const std::string& db_title, bool is_vdb_search = false);

    /// Adds the chosen coverage scores to the first alignment of each run
    /// of alignments on one subject.
    static void InsertSubjectScores(objects::CSeq_align_set& org_align_set,
                                    const objects::CBioseq_Handle& query_handle,
                                    TSeqRange query_range = TSeqRange(),
                                    int score_kinds = eQueryCoverage);

    /// The aligned query and subject texts, gaps as "-".
    static void GetWholeAlnSeqStrings(std::string& query, std::string& subject,
                                      const objects::CDense_seg& ds, objects::CScope& scope,
                                      int master_gen_code, int slave_gen_code);
    /// The same, and the query text with the residues of the masks of
    /// `query_frame` drawn as `mask_char` asks.
    static void GetWholeAlnSeqStrings(
        std::string& query, std::string& masked_query, std::string& subject,
        const objects::CDense_seg& ds, objects::CScope& scope, int master_gen_code,
        int slave_gen_code, const objects::TMaskedQueryRegions& mask_info,
        align_format::CDisplaySeqalign::SeqLocCharOption mask_char, int query_frame);

    static std::string TovinGetVersion(const std::string program);
    static void TovinPrintVersionInfo(const std::string program, bool html, std::ostream& out);
    static void TovinPrintReference(bool html, size_t line_len, std::ostream& out,
                                    tovin::CReference::EPublication publication =
                                        tovin::CReference::eGappedSearch,
                                    bool iterated = false);
    static void PrintDbInformation(size_t line_len, std::string definition_line, int sequence_count,
                                   Uint8 total_letters, bool html, bool with_links,
                                   std::ostream& out);
    /// The matrix as a text table, then the statistics of its search; the
    /// stream is left in fixed-point notation.
    static void PrintAsciiPssm(const objects::CPssmWithParameters& pssm,
                               CConstRef<tovin::CTovinAncillaryData> ancillary_data,
                               std::ostream& out);
};

}  // namespace vorn

#endif
