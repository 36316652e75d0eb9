#ifndef ALGO_TOVIN_API___QUERY_SOURCE__HPP
#define ALGO_TOVIN_API___QUERY_SOURCE__HPP

/// @file query_source.hpp
/// How setup reads queries and subjects, wherever they are held: an
/// indexed source of sequences and a one-residue-per-byte view of one of
/// them, plus the buffer rules every setup step shares.

#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vornobj.hpp>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace vorn {
namespace tovin {

/// Whether residue buffers are framed by sentinel bytes.
enum ESentinelType {
    eWithSentinels = 0,
    eWithoutSentinels = 1
};

/// A malloc'ed residue buffer in transit; copying hands the buffer on.
struct STovinSequence
{
    struct SFree {
        void operator()(Uint1* p) const noexcept { std::free(p); }
    };
    typedef std::unique_ptr<Uint1, SFree> TBuffer;

    /// Buffer length in bytes (sentinels, both strands or packing included).
    TSeqPos length;
    /// Mutable so that a copy can take the buffer from a const source.
    mutable TBuffer data;

    STovinSequence(void) : length(0) {}
    /// n zero bytes; throws CTovinSystemException when they cannot be had.
    explicit STovinSequence(TSeqPos n);
    /// Takes ownership of a buffer from malloc or calloc.
    STovinSequence(Uint1* buf, TSeqPos len) : length(len), data(buf) {}

    STovinSequence(STovinSequence&& other) noexcept = default;
    STovinSequence& operator=(STovinSequence&& other) noexcept = default;
    /// Ownership passes: the source gives its buffer up.
    STovinSequence(const STovinSequence& other)
        : length(other.length), data(other.data.release()) {}
    STovinSequence& operator=(const STovinSequence& other)
    {
        if (this != &other) {
            length = other.length;
            data.reset(other.data.release());
        }
        return *this;
    }
};

/// An indexed collection of queries or subjects.
class ITovinQuerySource : public CObject
{
public:
    virtual objects::ENa_strand GetStrand(int index) const = 0;
    virtual TSeqPos Size(void) const = 0;
    /// All masks of the sequence as one location; empty when none.
    virtual CConstRef<objects::CSeq_loc> GetMask(int index) = 0;
    virtual objects::TMaskedQueryRegions GetMaskedRegions(int index) = 0;
    virtual CConstRef<objects::CSeq_loc> GetSeqLoc(int index) const = 0;
    /// May be null.
    virtual const objects::CSeq_id* GetSeqId(int index) const = 0;
    virtual Uint4 GetGeneticCodeId(int index) const = 0;
    /// Warnings, when a string is given, are appended to it.
    virtual STovinSequence GetTovinSequence(int index, ETovinEncoding encoding,
                                            objects::ENa_strand strand,
                                            ESentinelType sentinel,
                                            std::string* warnings = nullptr) const = 0;
    virtual TSeqPos GetLength(int index) const = 0;
    virtual std::string GetTitle(int index) const = 0;
    /// The title made when called, where a source can defer it; it throws
    /// nothing.  This one makes it now.
    virtual std::function<std::string(void)> GetTitleMaker(int index) const;
    /// Paired reads: whether the mate follows this sequence.
    virtual bool IsFirstOfAPair(int index) const = 0;
    virtual int GetSegmentInfo(int index) const = 0;
};

/// One sequence, one residue per byte, in a chosen coding and strand.
class ITovinSeqVector
{
public:
    ITovinSeqVector(void) : m_Strand(objects::eNa_strand_plus) {}
    virtual ~ITovinSeqVector(void) {}

    /// vornstdaa, vorn4na or vorn2na, all one residue per byte.
    virtual void SetCoding(objects::CSeq_data::E_Choice coding) = 0;
    virtual Uint1 operator[](TSeqPos pos) const = 0;
    /// Positions 0 .. count - 1 into buf, each as operator[] gives it.
    virtual void GetResidues(TSeqPos count, unsigned char* buf) const;
    /// Copies the whole strand into buf, sized to at least size() bytes.
    virtual void GetStrandData(objects::ENa_strand strand, unsigned char* buf);
    /// The plus strand as 2-bit codes, one per byte.
    virtual STovinSequence GetCompressedPlusStrand(void) = 0;

    /// Refuses an empty view.
    TSeqPos size(void) const;

protected:
    virtual TSeqPos x_Size(void) const = 0;
    virtual void x_SetPlusStrand(void) = 0;
    virtual void x_SetMinusStrand(void) = 0;

    objects::ENa_strand m_Strand;
};

ETovinEncoding GetQueryEncoding(ETovinProgramType program);
ETovinEncoding GetSubjectEncoding(ETovinProgramType program);
Uint1 GetSentinelByte(ETovinEncoding encoding);
TSeqPos CalculateSeqBufferLength(TSeqPos sequence_length, ETovinEncoding encoding,
                                 objects::ENa_strand strand = objects::eNa_strand_unknown,
                                 ESentinelType sentinel = eWithSentinels);
/// The strand to search for a query of the given location.
objects::ENa_strand TovinSetup_GetStrand(const objects::CSeq_loc& query_location,
                                         ETovinProgramType program,
                                         objects::ENa_strand strand_option);

/// Cuts the engine's residue buffer out of a sequence view.
STovinSequence GetSequence_OMF(ITovinSeqVector& sv, ETovinEncoding encoding,
                               objects::ENa_strand strand, ESentinelType sentinel,
                               std::string* warnings = nullptr);
/// Packs one 2-bit code per byte into four per byte plus a count byte.
STovinSequence CompressVorn2na(const STovinSequence& source);

} // namespace tovin
} // namespace vorn

#endif
