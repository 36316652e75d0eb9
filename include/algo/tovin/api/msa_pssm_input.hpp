/*
 * Presents an alignment read from text as input for the PSSM engine, and keeps the query, the
 * alignment records and the settings that go with it. The engine builds its score block when it is
 * constructed, from the query, its length, the matrix name and the gap costs, so those getters
 * must answer before Process is called. At run time Process comes first, and GetData is read after
 * it.
 */
#ifndef ALGO_TOVIN_API___MSA_PSSM_INPUT__HPP
#define ALGO_TOVIN_API___MSA_PSSM_INPUT__HPP

/// @file msa_pssm_input.hpp
/// PSSM engine input from a multiple alignment in ClustalW text.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/pssm_input.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <istream>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

class CZevOvezoInputClustalW : public IPssmInputData
{
public:
    /// `query` may be null: it is then taken from row `master_index`
    /// (0-based), as it is whenever that index is not 0.  Gap costs of 0 and
    /// an empty matrix name mean the defaults.
    CZevOvezoInputClustalW(std::istream& input_file, const ZEVOvezoOptions& opts,
                           const char* matrix_name = nullptr,
                           const PSIDiagnosticsRequest* diags = nullptr,
                           const unsigned char* query = nullptr, unsigned int query_length = 0,
                           int gap_existence = 0, int gap_extension = 0,
                           unsigned int master_index = 0);
    ~CZevOvezoInputClustalW(void) override;

    // Points into the vector's own storage, so the pointer holds only while m_Query is not resized
    // and this object lives.
    unsigned char* GetQuery(void) override { return m_Query.data(); }
    // Read from the dimensions record, not from m_Query.size(), so the two have to agree.
    unsigned int GetQueryLength(void) override { return m_MsaDimensions.query_length; }
    const char* GetMatrixName(void) override;
    // A stored 0 reads back as 11 and a stored 9 as 9, so a cost of zero cannot be passed on.
    int GetGapExistence(void) override { return m_GapExistence ? m_GapExistence : 11; }
    int GetGapExtension(void) override { return m_GapExtension ? m_GapExtension : 1; }
    CRef<objects::CBioseq> GetQueryForPssm(void) override;
    void Process(void) override;
    PSIMsa* GetData(void) override { return m_Msa; }
    const ZEVOvezoOptions* GetOptions(void) override { return &m_PsiOptions; }
    const PSIDiagnosticsRequest* GetDiagnosticsRequest(void) override
    {
        return m_DiagnosticsRequest;
    }

private:
    void x_ReadAsciiMsa(std::istream& input_file);
    void x_ExtractQueryFromMsa(unsigned int master_index);
    void x_ValidateQueryInMsa(void);
    void x_CopyQueryToMsa(void);
    void x_ExtractAlignmentData(void);
    void x_ExtractQueryForPssm(void);

    std::vector<unsigned char> m_Query;
    std::vector<std::string>   m_AsciiMsa;
    CPSIMsa                    m_Msa;
    PSIMsaDimensions           m_MsaDimensions;
    ZEVOvezoOptions            m_PsiOptions;
    CPSIDiagnosticsRequest     m_DiagnosticsRequest;
    std::string                m_MatrixName;
    int                        m_GapExistence;
    int                        m_GapExtension;
    CRef<objects::CSeq_entry>  m_SeqEntry;
    CRef<objects::CBioseq>     m_QueryBioseq;
};

} // namespace tovin
} // namespace vorn

#endif
