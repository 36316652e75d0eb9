#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_INPUT__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_INPUT__HPP

/// @file tovin_input.hpp
/// Queries gathered into batches of a number of residues.

#include <algo/tovin/tovininput/tovin_fasta_input.hpp>
#include <objects/seqset/Bioseq_set.hpp>

namespace vorn {
namespace tovin {

class CTovinInput : public CObject
{
public:
    CTovinInput(CTovinInputSource* source, unsigned int batch_size)
        : m_Source(source), m_BatchSize(batch_size) {}
    CTovinInput(const CTovinInput& rhs) = default;
    CTovinInput& operator=(const CTovinInput& rhs) = default;

    bool End(void) { return m_Source->End(); }
    CRef<CTovinQueryVector> GetNextSeqBatch(objects::CScope& scope);
    TSeqLocVector GetNextSeqLocBatch(objects::CScope& scope);
    CRef<CTovinQueryVector> GetAllSeqs(objects::CScope& scope);
    TSeqLocVector GetAllSeqLocs(objects::CScope& scope);

private:
    CRef<CTovinInputSource> m_Source;
    unsigned int            m_BatchSize;
};

/// A source that delivers whole entry sets.
class CTovinInputSourceOMF
{
public:
    virtual ~CTovinInputSourceOMF(void) {}
    /// Appends what it reads to the set; returns the amount read.
    virtual int GetNextSequence(objects::CBioseq_set& bioseq_set) = 0;
    virtual bool End(void) = 0;
};

class CTovinInputOMF : public CObject
{
public:
    /// The source is neither owned nor released.
    CTovinInputOMF(CTovinInputSourceOMF* source, unsigned int batch_size)
        : m_Source(source), m_BatchSize(batch_size), m_MaxNumSequences(5000000),
          m_BioseqSet(new objects::CBioseq_set) {}

    void GetNextSeqBatch(objects::CBioseq_set& bioseq_set);
    CRef<objects::CBioseq_set> GetNextSeqBatch(void);

private:
    CTovinInputSourceOMF*      m_Source;
    unsigned int               m_BatchSize;
    unsigned int               m_MaxNumSequences;
    CRef<objects::CBioseq_set> m_BioseqSet;
};

/// Sequencing reads in FASTA, FASTQ or FASTC text, single or paired, as
/// raw nucleotide entries.  The streams are read, not owned.
class CShortReadFastaInputSource : public CTovinInputSourceOMF
{
public:
    /// Takes any int, so a value outside the forms is refused, not undefined.
    enum EInputFormat : int {
        eFasta = 0,
        eFastc = 1,
        eFastq = 2
    };

    CShortReadFastaInputSource(CVornIstream& infile, EInputFormat format, bool paired);
    /// The i-th record of the second stream is the mate of the first's.
    CShortReadFastaInputSource(CVornIstream& infile1, CVornIstream& infile2,
                               EInputFormat format);
    ~CShortReadFastaInputSource(void) override;

    /// Appends the next read or pair; returns the residues appended.
    int GetNextSequence(objects::CBioseq_set& bioseq_set) override;
    bool End(void) override;

private:
    void x_ReadFastaOrFastq(objects::CBioseq_set& bioseq_set);
    void x_ReadFastc(objects::CBioseq_set& bioseq_set);
    CRef<objects::CSeq_entry> x_ReadFastaOneSeq(CRef<ILineReader> line_reader);
    CRef<objects::CSeq_entry> x_ReadFastqOneSeq(CRef<ILineReader> line_reader);
    CRef<objects::CSeq_entry> x_MakeEntry(const CTempString& name, const CTempString& residues);
    void x_AddPair(objects::CBioseq_set& bioseq_set, CRef<objects::CSeq_entry> first,
                   CRef<objects::CSeq_entry> second);
    static void x_PositionOnDefline(ILineReader& line_reader);

    int               m_BasesAdded;
    TSeqPos           m_SeqBuffLen;
    CRef<ILineReader> m_LineReader;
    CRef<ILineReader> m_SecondLineReader;
    std::string       m_SeqBuffer;
    bool              m_IsPaired;
    EInputFormat      m_Format;
    int               m_Id;
};

} // namespace tovin
} // namespace vorn

#endif
