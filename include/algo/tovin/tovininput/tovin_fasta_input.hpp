#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_FASTA_INPUT__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_FASTA_INPUT__HPP

/// @file tovin_fasta_input.hpp
/// Queries read from FASTA text into a scope, one per call.

#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <algo/tovin/tovininput/tovin_scope_src.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <objtools/readers/fasta.hpp>
#include <util/line_reader.hpp>
#include <memory>
#include <string>

namespace vorn {
namespace tovin {

class CTovinInputSourceConfig
{
public:
    CTovinInputSourceConfig(const SDataLoaderConfig& dlconfig,
                            objects::ENa_strand strand = objects::eNa_strand_other,
                            bool lowercase = false, bool parse_deflines = false,
                            TSeqRange range = TSeqRange(), bool fetch_residues = true,
                            int local_id_start = 1,
                            unsigned int guess_min_length = kInvalidSeqPos,
                            bool skip_residue_check = false);

    void SetStrand(objects::ENa_strand strand) { m_Strand = strand; }
    objects::ENa_strand GetStrand(void) const { return m_Strand; }
    void SetLowercaseMasking(bool mask) { m_LowercaseMasking = mask; }
    bool GetLowercaseMasking(void) const { return m_LowercaseMasking; }
    void SetParseDeflines(bool parse) { m_ParseDeflines = parse; }
    bool GetParseDeflines(void) const { return m_ParseDeflines; }
    void SetSkipResidueCheck(bool skip) { m_SkipResidueCheck = skip; }
    bool GetSkipResidueCheck(void) const { return m_SkipResidueCheck; }
    void SetQueryRange(const TSeqRange& range) { m_QueryRange = range; }
    TSeqRange GetQueryRange(void) const { return m_QueryRange; }
    void SetDataLoaderConfig(const SDataLoaderConfig& config) { m_DataLoaderConfig = config; }
    const SDataLoaderConfig& GetDataLoaderConfig(void) const { return m_DataLoaderConfig; }
    void SetFetchResidues(bool fetch) { m_FetchResidues = fetch; }
    bool GetFetchResidues(void) const { return m_FetchResidues; }
    void SetLocalIdStart(int start) { m_LocalIdStart = start; }
    int GetLocalIdStart(void) const { return m_LocalIdStart; }
    void SetMolTypeGuessMinLength(unsigned int length) { m_MolTypeGuessMinLength = length; }
    unsigned int GetMolTypeGuessMinLength(void) const { return m_MolTypeGuessMinLength; }
    void SetLocalIdPrefix(const std::string& prefix) { m_LocalIdPrefix = prefix; }
    const std::string& GetLocalIdPrefix(void) const { return m_LocalIdPrefix; }
    void SetGapsToN(bool convert) { m_GapsToN = convert; }
    bool GetGapsToN(void) const { return m_GapsToN; }
    /// Each record keeps its definition line verbatim, for the outputs that
    /// write the queries back (archive, strategy, remote request).
    void SetKeepDeflineRecord(bool keep) { m_KeepDeflineRecord = keep; }
    bool GetKeepDeflineRecord(void) const { return m_KeepDeflineRecord; }

private:
    objects::ENa_strand m_Strand;
    bool                m_LowercaseMasking;
    bool                m_ParseDeflines;
    bool                m_SkipResidueCheck;
    TSeqRange           m_QueryRange;
    SDataLoaderConfig   m_DataLoaderConfig;
    bool                m_FetchResidues;
    int                 m_LocalIdStart;
    unsigned int        m_MolTypeGuessMinLength;
    std::string         m_LocalIdPrefix = "Query_";
    bool                m_GapsToN = false;
    bool                m_KeepDeflineRecord = true;
};

class CTovinInputSource : public CObject
{
public:
    ~CTovinInputSource(void) override {}
    virtual SSeqLoc GetNextSSeqLoc(objects::CScope& scope) = 0;
    virtual CRef<CTovinSearchQuery> GetNextSequence(objects::CScope& scope) = 0;
    virtual bool End(void) = 0;
};

/// Records are read without gaps, and below a length threshold their
/// molecule type follows the reader's default rather than a guess.
class CCustomizedFastaReader : public objects::CFastaReader
{
public:
    CCustomizedFastaReader(ILineReader& reader, TFlags flags, unsigned int seq_len_threshold)
        : CFastaReader(reader, flags), m_SeqLenThreshold(seq_len_threshold) {}

    void AssignMolType(objects::ILineErrorListener* listener) override;

protected:
    void x_CloseGap(TSeqPos len, bool at_start_of_line,
                    objects::ILineErrorListener* listener) override;

private:
    unsigned int m_SeqLenThreshold;
};

/// Sequences named by an identifier, resolved in a scope with the query
/// data loaders.
class CTovinBioseqMaker : public CObject
{
public:
    explicit CTovinBioseqMaker(CRef<objects::CScope> scope) : m_Scope(scope) {}

    /// Throws eSeqIdNotFound for an id the loaders do not know.
    bool IsProtein(CConstRef<objects::CSeq_id> id);
    /// Whether the sequence has any residues.
    bool HasSequence(CConstRef<objects::CSeq_id> id);
    /// The complete sequence, or without residues a placeholder that
    /// carries only the id, its molecule type and length.
    CRef<objects::CBioseq> CreateBioseqFromId(CConstRef<objects::CSeq_id> id,
                                              bool fetch_residues);
    /// A placeholder: raw, with molecule type and length but no residues.
    static bool IsEmptyBioseq(const objects::CBioseq& bioseq);

private:
    CRef<objects::CScope> m_Scope;
};

/// A FASTA reader that also takes a line holding only an identifier (an
/// accession, a GI, "lcl|" and a name) as one query looked up through the
/// data loaders.
class CTovinInputReader : public CCustomizedFastaReader
{
public:
    /// The loader config is referred to, not copied: it must outlive the reader.
    CTovinInputReader(const SDataLoaderConfig& dl_config, bool read_proteins,
                      bool fetch_residues, unsigned int guess_threshold, ILineReader& reader,
                      TFlags flags);

    CRef<objects::CSeq_entry> ReadOneSeq(objects::ILineErrorListener* listener = nullptr) override;

private:
    friend class CTovinFastaInputSource;

    const SDataLoaderConfig& m_DLConfig;
    bool                     m_ReadProteins;
    bool                     m_FetchResidues;
    CRef<CTovinBioseqMaker>  m_BioseqMaker;
    CRef<CTovinScopeSource>  m_ScopeSrc;

    void x_ValidateMoleculeType(CConstRef<objects::CSeq_id> id);
};

/// Turns "-" into "N" on every line but definition lines.
class CStreamLineReaderConverter : public CStreamLineReader
{
public:
    explicit CStreamLineReaderConverter(CVornIstream& is) : CStreamLineReader(is) {}

    CStreamLineReaderConverter& operator++(void) override;
    CTempString operator*(void) const override { return m_Line; }

private:
    std::string m_Line;
};

class CTovinFastaInputSource : public CTovinInputSource
{
public:
    /// The stream is read, not owned: it must outlive the source.
    CTovinFastaInputSource(CVornIstream& infile, const CTovinInputSourceConfig& iconfig);
    /// The text is read in place: it must outlive the source unchanged.
    CTovinFastaInputSource(const std::string& user_input,
                           const CTovinInputSourceConfig& iconfig);
    ~CTovinFastaInputSource(void) override;

    SSeqLoc GetNextSSeqLoc(objects::CScope& scope) override;
    CRef<CTovinSearchQuery> GetNextSequence(objects::CScope& scope) override;
    bool End(void) override;

private:
    CTovinInputSourceConfig m_Config;
    CRef<ILineReader>       m_LineReader;
    std::unique_ptr<objects::CFastaReader> m_InputReader;
    bool                    m_ReadProteins;

    void x_InitInputReader(void);
    CRef<objects::CSeq_loc> x_FastaToSeqLoc(CRef<objects::CSeq_loc>& lcase_mask,
                                            objects::CScope& scope);
};

} // namespace tovin
} // namespace vorn

#endif
