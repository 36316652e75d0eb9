#ifndef OBJECTS_SEQLOC___SEQ_LOC_MIX__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_MIX__HPP

/// @file Seq_loc_mix.hpp
/// Locations in order, read as one.

#include <objects/seqloc/Seq_loc_mix_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_loc;
class CSeq_id;

class CSeq_loc_mix : public CSeq_loc_mix_Base
{
    typedef CSeq_loc_mix_Base Tparent;
public:
    /// Whether null parts count when the first or last part is asked for.
    enum ENullSegType {
        eNullSeg_Keep = 0,
        eNullSeg_Skip = 1
    };

    CSeq_loc_mix(void) {}
    ~CSeq_loc_mix(void) {}

    const CSeq_loc* GetFirstLoc(ENullSegType null_seg = eNullSeg_Keep) const;
    const CSeq_loc* GetLastLoc(ENullSegType null_seg = eNullSeg_Keep) const;
    CSeq_loc* SetFirstLoc(ENullSegType null_seg = eNullSeg_Keep);
    CSeq_loc* SetLastLoc(ENullSegType null_seg = eNullSeg_Keep);
    const CSeq_loc* GetStartLoc(ESeqLocExtremes ext, ENullSegType null_seg = eNullSeg_Keep) const;
    const CSeq_loc* GetStopLoc(ESeqLocExtremes ext, ENullSegType null_seg = eNullSeg_Keep) const;
    CSeq_loc* SetStartLoc(ESeqLocExtremes ext, ENullSegType null_seg = eNullSeg_Keep);
    CSeq_loc* SetStopLoc(ESeqLocExtremes ext, ENullSegType null_seg = eNullSeg_Keep);

    TSeqPos GetStart(ESeqLocExtremes ext) const;
    TSeqPos GetStop(ESeqLocExtremes ext) const;
    bool IsPartialStart(ESeqLocExtremes ext) const;
    bool IsPartialStop(ESeqLocExtremes ext) const;
    bool IsTruncatedStart(ESeqLocExtremes ext) const;
    bool IsTruncatedStop(ESeqLocExtremes ext) const;
    void SetPartialStart(bool val, ESeqLocExtremes ext);
    void SetPartialStop(bool val, ESeqLocExtremes ext);
    void SetTruncatedStart(bool val, ESeqLocExtremes ext);
    void SetTruncatedStop(bool val, ESeqLocExtremes ext);

    ENa_strand GetStrand(void) const;
    bool IsSetStrand(EIsSetStrand flag = eIsSetStrand_Any) const;
    void SetStrand(ENa_strand strand);
    void ResetStrand(void);
    void FlipStrand(void);

    /// Appends a copy of `other`; a mix gives its parts, at every depth.
    void AddSeqLoc(const CSeq_loc& other);
    /// Appends `other` itself (shared); a mix gives its parts.
    void AddSeqLoc(CSeq_loc& other);
    /// A point when `from` equals `to`, else an interval, on a copy of `id`.
    void AddInterval(const CSeq_id& id, TSeqPos from, TSeqPos to,
                     ENa_strand strand = eNa_strand_unknown);

private:
    CSeq_loc_mix(const CSeq_loc_mix&) = delete;
    CSeq_loc_mix& operator=(const CSeq_loc_mix&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
