#ifndef OBJECTS_SEQ___DELTA_EXT__HPP
#define OBJECTS_SEQ___DELTA_EXT__HPP

/// @file Delta_ext.hpp
/// A sequence built of segments: literals and ranges of other sequences.

#include <objects/seq/Delta_ext_.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <util/sequtil/sequtil_convert.hpp>
#include <corelib/tempstr.hpp>

namespace vorn {
namespace objects {

class CDelta_seq;
class CSeq_id;

class CDelta_ext : public CDelta_ext_Base
{
    typedef CDelta_ext_Base Tparent;
public:
    CDelta_ext(void) {}
    ~CDelta_ext(void) {}

    /// Residues without data; joins a last literal without data or fuzz.
    CDelta_seq& AddLiteral(TSeqPos len);
    /// A literal of the residue text, iupacna (packed when asked) for a
    /// nucleotide and iupacaa for a protein.
    CDelta_seq& AddLiteral(const CTempString& iupac_seq, CSeq_inst::EMol mol,
                           bool do_pack = false);
    /// An interval of another sequence.
    CDelta_seq& AddSeqRange(const CSeq_id& id, TSeqPos from, TSeqPos to,
                            ENa_strand strand = eNa_strand_plus);
    /// Residues as one literal, or packed into literals and gaps.
    void AddAndSplit(const CTempString& src, CSeq_data::E_Choice format, TSeqPos length,
                     bool gaps_ok = false, bool allow_packing = true);

private:
    CDelta_ext(const CDelta_ext&) = delete;
    CDelta_ext& operator=(const CDelta_ext&) = delete;
};

/// Receives the packer's segments as literals of a delta.
class CDelta_ext_PackTarget : public CSeqConvert::IPackTarget
{
public:
    CDelta_ext_PackTarget(CDelta_ext& delta, bool gaps_ok)
        : m_Delta(delta), m_GapsOK(gaps_ok) {}

    /// 96 for a gap, 128 for a literal with data.
    SIZE_TYPE GetOverhead(CSeqUtil::TCoding coding) const override;
    bool GapsOK(CSeqUtil::ECodingType) const override { return m_GapsOK; }
    char* NewSegment(CSeqUtil::TCoding coding, TSeqPos length) override;

private:
    CDelta_ext& m_Delta;
    bool m_GapsOK;
};

} // namespace objects
} // namespace vorn

#endif
