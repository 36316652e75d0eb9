#ifndef OBJECTS_SEQLOC___SEQ_LOC__HPP
#define OBJECTS_SEQLOC___SEQ_LOC__HPP

/// @file Seq_loc.hpp
/// A sequence location: its ids, total range, strand and ends.

#include <objects/seqloc/Seq_loc_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/vornexpt.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;
class CSeq_id_Handle;
class CSeq_interval;
class CSeq_loc_CI;

/// Which handle stands for an id in the set operations: a mapper that
/// knows synonyms lets two ids of one sequence fall into one group.
class ISynonymMapper
{
public:
    virtual ~ISynonymMapper(void) {}
    virtual CSeq_id_Handle GetBestSynonym(const CSeq_id& id) = 0;
};

/// The length of a sequence, or kInvalidSeqPos when it is not known.
class ILengthGetter
{
public:
    virtual ~ILengthGetter(void) {}
    virtual TSeqPos GetLength(const CSeq_id& id) = 0;
};

/// Every distinct id is its own group.
class CDummySynonymMapper : public ISynonymMapper
{
public:
    ~CDummySynonymMapper(void) override {}
    CSeq_id_Handle GetBestSynonym(const CSeq_id& id) override;
};

/// No length is known.
class CDummyLengthGetter : public ILengthGetter
{
public:
    ~CDummyLengthGetter(void) override {}
    TSeqPos GetLength(const CSeq_id& id) override;
};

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

    /// How the set operations join, sort and collapse ranges.
    enum EOpFlags {
        fOpIgnoreStrand     = 0x01,
        fOpMergeContained   = 0x02,
        fOpMergeAbutting    = 0x04,
        fOpMergeOverlapping = 0x08,
        fOpSingleRange      = 0x10,
        fOpSort             = 0x20
    };

    /// Which sub-locations CompareSubLoc looks at, by their sequence.
    class ISubLocFilter
    {
    public:
        virtual ~ISubLocFilter(void) {}
        /// `id` is null when the sub-location has no single sequence.
        virtual bool IsSelected(const CSeq_id* id) const = 0;
    };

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

    /// Appends `other`, choosing the smallest form that holds both.
    void Add(const CSeq_loc& other);
    void ChangeToMix(void);
    /// Throws eIncomatible, leaving this location as it was, when some
    /// part has no interval form.
    void ChangeToPackedInt(void);

    // The set operations build a new location and leave their inputs'
    // content alone; `flags` are EOpFlags bits, null callbacks mean the
    // dummies.
    CRef<CSeq_loc> Merge(int flags, ISynonymMapper* syn_mapper) const;
    CRef<CSeq_loc> Add(const CSeq_loc& other, int flags, ISynonymMapper* syn_mapper) const;
    CRef<CSeq_loc> Subtract(const CSeq_loc& other, int flags, ISynonymMapper* syn_mapper,
                            ILengthGetter* len_getter) const;
    CRef<CSeq_loc> Intersect(const CSeq_loc& other, int flags,
                             ISynonymMapper* syn_mapper) const;

    /// Sorting order: by id, then position; below 0 when this comes first.
    int Compare(const CSeq_loc& other) const;
    int x_CompareSingleId(const CSeq_loc& other, const CSeq_id* id1,
                          const CSeq_id* id2) const;
    /// Sub-locations element by element in the direction of `strand`.
    int CompareSubLoc(const CSeq_loc& other, ENa_strand strand,
                      const ISubLocFilter* filter = nullptr) const;

    /// Appends a short text of the location.
    void GetLabel(std::string* label) const;

    void x_ChangeToMix(const CSeq_loc& other);
    void x_ChangeToPackedInt(const CSeq_interval& ival);
    void x_ChangeToPackedInt(const CSeq_loc& other);
    void x_ChangeToPackedPnt(const CSeq_loc& other);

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
