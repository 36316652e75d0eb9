#ifndef OBJECTS_SEQLOC___SEQ_LOC__HPP
#define OBJECTS_SEQLOC___SEQ_LOC__HPP

/// @file Seq_loc.hpp
/// A sequence location: its ids, total range, strand and ends.

#include <objects/seqloc/Seq_loc_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/vornexpt.hpp>

#include <atomic>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;
class CSeq_loc_CI;

class CSeqLocException : public CException
{
public:
    enum EErrCode : int {
        eNotSet       = 0,
        eMultipleId   = 1,
        eUnsupported  = 2,
        eBadLocation  = 3,
        eBadIterator  = 4,
        eIncomatible  = 5,
        eOutOfRange   = 6,
        eOtherError   = 7
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqLocException, CException);
};

class CSeq_loc : public CSeq_loc_Base
{
    typedef CSeq_loc_Base Tparent;
public:
    typedef CRange<TSeqPos> TRange;
    typedef std::vector<TRange> TRanges;
    typedef std::vector<TSeqPos> TPoints;

    CSeq_loc(void);
    explicit CSeq_loc(E_Choice index);
    CSeq_loc(CSeq_id& id, TSeqPos point, ENa_strand strand = eNa_strand_unknown);
    CSeq_loc(CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand = eNa_strand_unknown);
    CSeq_loc(CSeq_id& id, TRanges ranges, ENa_strand strand = eNa_strand_unknown);
    CSeq_loc(CSeq_id& id, const TPoints& points, ENa_strand strand = eNa_strand_unknown);
    ~CSeq_loc(void);

    // The variant setters mark the cache stale before the change.
    void SetNull(void);
    void SetEmpty(TEmpty& v);
    TEmpty& SetEmpty(void);
    void SetWhole(TWhole& v);
    TWhole& SetWhole(void);
    void SetInt(TInt& v);
    TInt& SetInt(void);
    void SetPacked_int(TPacked_int& v);
    TPacked_int& SetPacked_int(void);
    void SetPnt(TPnt& v);
    TPnt& SetPnt(void);
    void SetPacked_pnt(TPacked_pnt& v);
    TPacked_pnt& SetPacked_pnt(void);
    void SetMix(TMix& v);
    TMix& SetMix(void);
    void SetEquiv(TEquiv& v);
    TEquiv& SetEquiv(void);
    void SetBond(TBond& v);
    TBond& SetBond(void);
    void SetFeat(TFeat& v);
    TFeat& SetFeat(void);

    /// The range over every part; throws eMultipleId over two ids.
    TRange GetTotalRange(void) const
    {
        TSeqPos from = m_CachedRange.from.load(std::memory_order_acquire);
        if (from != kDirtyCache) {
            return TRange(from, m_CachedRange.to_open.load(std::memory_order_relaxed));
        }
        return x_UpdateTotalRange();
    }
    /// Whether every id of the location equals `id` (or, with a null `id`,
    /// the first one met, which is stored there).
    bool CheckId(const CSeq_id*& id, bool may_throw = true) const;
    /// The single id, or null when there is none or several.
    const CSeq_id* GetId(void) const;
    /// Run after the location was read from a stream.
    void PostRead(void) const;

    ENa_strand GetStrand(void) const;
    bool IsSetStrand(EIsSetStrand flag = eIsSetStrand_Any) const;
    TSeqPos GetStart(ESeqLocExtremes ext) const;
    TSeqPos GetStop(ESeqLocExtremes ext) const;
    TSeqPos GetCircularLength(TSeqPos seq_len) const;

    bool IsPartialStart(ESeqLocExtremes ext) const;
    bool IsPartialStop(ESeqLocExtremes ext) const;
    bool IsTruncatedStart(ESeqLocExtremes ext) const;
    bool IsTruncatedStop(ESeqLocExtremes ext) const;
    void SetPartialStart(bool val, ESeqLocExtremes ext);
    void SetPartialStop(bool val, ESeqLocExtremes ext);
    void SetTruncatedStart(bool val, ESeqLocExtremes ext);
    void SetTruncatedStop(bool val, ESeqLocExtremes ext);

    void SetStrand(ENa_strand strand);
    void ResetStrand(void);
    void FlipStrand(void);
    /// Every part names `id`, the one object shared.
    void SetId(CSeq_id& id);

    void Assign(const CSerialObject& source,
                ESerialRecursionMode how = eRecursionDeep) override;

    CSeq_loc_CI begin(void) const;
    CSeq_loc_CI end(void) const;

    void x_MarkCacheStale(void) const;

private:
    CSeq_loc(const CSeq_loc&) = delete;
    CSeq_loc& operator=(const CSeq_loc&) = delete;

    static const TSeqPos kDirtyCache = 0xFFFFFFFE;

    TRange x_UpdateTotalRange(void) const;
    TRange x_CalculateTotalRangeCheckId(const CSeq_id*& id) const;
    bool x_CheckId(const CSeq_id*& id, bool may_throw) const;
    static bool x_UpdateId(const CSeq_id*& id, const CSeq_id* other, bool may_throw);
    void x_SetCachedId(const CSeq_id* id) const;
    void x_ChangeEnds(int which, bool val, ESeqLocExtremes ext);

    // Filled by const readers without a lock: the id, then the end, then
    // the start last (release); readers take the start first (acquire).
    // The id is held counted, so an id dropped by an edit made through an
    // earlier reference cannot dangle here.
    struct SCachedRange
    {
        SCachedRange(void) : from(kDirtyCache), to_open(0) {}
        std::atomic<TSeqPos> from;      ///< kDirtyCache: nothing cached
        std::atomic<TSeqPos> to_open;
    };
    mutable SCachedRange                m_CachedRange;
    mutable std::atomic<const CSeq_id*> m_CachedId;
};

} // namespace objects
} // namespace vorn

#include <objects/seqloc/seq_loc_ci.hpp>

#endif
