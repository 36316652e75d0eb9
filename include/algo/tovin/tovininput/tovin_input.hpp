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

} // namespace tovin
} // namespace vorn

#endif
