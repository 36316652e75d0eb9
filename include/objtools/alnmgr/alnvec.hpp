#ifndef OBJTOOLS_ALNMGR___ALNVEC__HPP
#define OBJTOOLS_ALNMGR___ALNVEC__HPP

/// @file alnvec.hpp
/// An alignment map bound to a scope: row sequences and row strings.

#include <objtools/alnmgr/alnmap.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objmgr/scope.hpp>
// The handles hold counted references to these; their users need them whole.
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_lock.hpp>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

/// The residues of a sequence in a residue coding (a Seq-data choice:
/// IUPAC letters 1 or 2, or 8 for the extended protein letters), the reverse
/// complement when minus is set.
void GetSeqResidues(const CBioseq_Handle& handle, int coding, bool minus,
                    std::string& residues);

/// Rows to columns: string k holds the k-th character of every non-empty string.
void TransposeSequences(std::vector<std::string>& strings);
/// Base counts A, C, G, T of a column, ambiguity letters counting for each base.
void CollectNucleotideFrequences(const std::string& column, int* freq, int base_count);
/// Letter counts from "A" on.
void CollectProteinFrequences(const std::string& column, int* freq, int base_count);

class CAlnVec : public CAlnMap
{
public:
    CAlnVec(const CDense_seg& ds, CScope& scope);
    CAlnVec(const CDense_seg& ds, TNumrow anchor, CScope& scope);
    ~CAlnVec(void) override;

    CScope& GetScope(void) const { return *m_ScopeRef; }

    const CBioseq_Handle& GetBioseqHandle(TNumrow row) const;

    /// The row over the whole alignment; insertions against the anchor and
    /// the sequence positions at the ends of each line of scrn_width columns
    /// are reported into the lists that are given.
    std::string& GetWholeAlnSeqString(TNumrow row, std::string& buffer,
                                      std::list<TSeqPos>* insert_aln_starts = 0,
                                      std::list<TSeqPos>* insert_starts = 0,
                                      std::list<TSeqPos>* insert_lens = 0,
                                      unsigned int scrn_width = 0,
                                      std::list<TSeqPos>* scrn_lefts = 0,
                                      std::list<TSeqPos>* scrn_rights = 0) const;
    std::string& GetAlnSeqString(std::string& buffer, TNumrow row,
                                 const CRange<int>& aln_range) const;
    /// One column, one character per row; residue_count, when given, needs
    /// at least 16 slots.
    std::string& GetColumnVector(std::string& buffer, TSeqPos aln_pos,
                                 std::vector<int>* residue_count = 0,
                                 bool gaps_in_count = false) const;

    static void TranslateNAToAA(const std::string& na, std::string& aa, int gencode = 1);

    /// One string per row: the row's residues of a raw segment; rows with a
    /// gap keep their string.
    void RetrieveSegmentSequences(size_t segment, std::vector<std::string>& buffer) const;
    /// One string per raw segment; empty where too many rows are gapped.
    void CreateConsensus(std::vector<std::string>& consens) const;
    CRef<CDense_seg> CreateConsensus(int& consensus_row, CBioseq& consensus_seq,
                                     const CSeq_id& consensus_id) const;
    CRef<CDense_seg> CreateConsensus(int& consensus_row, const CSeq_id& consensus_id) const;
    CRef<CDense_seg> CreateConsensus(int& consensus_row) const;

    static int CalculateScore(const std::string& s1, const std::string& s2, bool s1_is_prot,
                              bool s2_is_prot, int gen_code1 = 1, int gen_code2 = 1);
    int CalculateScore(TNumrow row1, TNumrow row2) const;
    /// The share of the column's most frequent residue, in percent; 0 for a
    /// column without residues.
    int CalculatePercentIdentity(TSeqPos aln_pos) const;

    void SetGapCharacter(char gap_char)
    { m_GapCharacter = gap_char; m_HasGapCharacter = true; }
    void SetEndCharacter(char end_char)
    { m_EndCharacter = end_char; m_HasEndCharacter = true; }
    void SetRowGenCodes(const std::vector<int>& gen_codes) { m_RowGenCodes = gen_codes; }
    void SetNaCodingChoice(int choice) { m_NaCodingChoice = choice; }
    void SetAaCodingChoice(int choice) { m_AaCodingChoice = choice; }

private:
    /// The genetic code of a row: its entry, or 1 when none is set.
    int x_GetGenCode(TNumrow row) const;
    /// The residue coding the row is read in, as a Seq-data choice.
    int x_GetRowCoding(TNumrow row) const;
    /// The fill character of a gap: the set one or the coding's own.
    char x_GetGapChar(TNumrow row) const;
    char x_GetEndChar(void) const { return m_HasEndCharacter ? m_EndCharacter : ' '; }
    /// Gap or end character, by where the segment lies in the row.
    char x_GetFillChar(TNumrow row, TNumseg seg) const;
    /// Residues [from, to) of the row's sequence in the vector's orientation
    /// (the reverse complement on a minus row).
    void x_GetSeqData(TNumrow row, TSeqPos from, TSeqPos to, std::string& buffer) const;
    /// Length of the row's sequence; the row's extent is checked against it.
    TSeqPos x_GetSeqLength(TNumrow row) const;

    CRef<CScope>                              m_ScopeRef;
    mutable std::map<TNumrow, CBioseq_Handle> m_HandleCache;
    /// Residues of each row with the coding they were read in, read once.
    mutable std::map<TNumrow, std::pair<int, std::string>> m_ResidueCache;
    char             m_GapCharacter;
    bool             m_HasGapCharacter;
    char             m_EndCharacter;
    bool             m_HasEndCharacter;
    std::vector<int> m_RowGenCodes;
    int              m_NaCodingChoice;
    int              m_AaCodingChoice;
};

} // namespace objects
} // namespace vorn

#endif
