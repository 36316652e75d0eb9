/*
 * Gives the engine's C-style records C++ lifetimes. One template holds a record pointer and runs
 * the matching free function on it, and a macro stamps out a named wrapper per record type that
 * adds a dump method. A record enters through the constructor, Reset or the slot, is lent out as a
 * plain pointer, and leaves by being freed or by Release. Because the holder is a CObject, several
 * users share a record by counted references to one wrapper, not by wrapping the same pointer
 * twice.
 */
#ifndef ALGO_TOVIN_API___ENGINE_RECORDS__HPP
#define ALGO_TOVIN_API___ENGINE_RECORDS__HPP

/// @file engine_records.hpp
/// Owning wrappers of the engine's plain records: each frees its record
/// with the engine's free function and can dump the record's main fields.

#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_psi.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <corelib/vornobj.hpp>

namespace vorn {
namespace tovin {

/// Holds one engine record (or none) and frees it with `FreeFn`.
template <class TRecord, auto FreeFn>
class CTovinRecordHolder : public CObject
{
public:
    // Ownership starts here, so the record must be one that FreeFn can free and that nobody else
    // will free. Null gives an empty holder, which can be filled later.
    explicit CTovinRecordHolder(TRecord* record = nullptr) : m_Ptr(record) {}
    // Reset with its default null argument frees a held record and does nothing for an empty
    // holder.
    ~CTovinRecordHolder(void) override { Reset(); }

    // A copy would hold the same pointer, and both destructors would free it.
    CTovinRecordHolder(const CTovinRecordHolder&) = delete;
    CTovinRecordHolder& operator=(const CTovinRecordHolder&) = delete;

    // The pointer is only lent: it goes stale once the holder is reset or destroyed, and the
    // caller must not free it.
    TRecord* Get(void) const { return m_Ptr; }
    // There is no null check, so an empty holder must not be dereferenced.
    TRecord* operator->(void) const { return m_Ptr; }
    // Lets a wrapper be passed directly where an engine function takes the plain record pointer,
    // or be tested for null in a condition. Ownership stays with the holder.
    operator TRecord*(void) const { return m_Ptr; }
    /// The pointer slot, for engine functions that create through an
    /// out-parameter.  Whatever the slot held must have been freed.
    TRecord*& Slot(void) { return m_Ptr; }

    /// Frees the record held so far and holds `record`.
    void Reset(TRecord* record = nullptr)
    {
        // Resetting to the record already held must not free it, or the holder would keep a
        // dangling pointer. With A held, Reset(B) frees A and keeps B, while Reset(A) changes
        // nothing.
        if (m_Ptr && m_Ptr != record)
            FreeFn(m_Ptr);
        m_Ptr = record;
    }
    /// Gives up the record without freeing it.
    TRecord* Release(void)
    {
        // The slot is cleared before returning, so the destructor finds null and leaves the record
        // to the caller.
        TRecord* r = m_Ptr;
        m_Ptr = nullptr;
        return r;
    }

protected:
    TRecord* m_Ptr;
};

// The free function is a template argument, so each wrapper has its own base type and stores no
// function pointer. It must accept the record pointer alone; its return value, if it has one, is
// dropped. DebugDump is only declared, so every wrapper added below needs a definition of its own.
#define VORN_TOVIN_RECORD_WRAPPER(cls, record, free_fn)                         \
    class cls : public CTovinRecordHolder<record, &free_fn>                     \
    {                                                                           \
    public:                                                                     \
        explicit cls(record* r = nullptr) : CTovinRecordHolder(r) {}            \
        void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override; \
    }

VORN_TOVIN_RECORD_WRAPPER(CQuerySetUpOptions, QuerySetUpOptions, TovinQuerySetUpOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CLookupTableOptions, LookupTableOptions, LookupTableOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinInitialWordOptions, TovinInitialWordOptions,
                          TovinInitialWordOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinExtensionOptions, TovinExtensionOptions,
                          TovinExtensionOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinHitSavingOptions, TovinHitSavingOptions,
                          TovinHitSavingOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CZEVOvezoOptions, ZEVOvezoOptions, ZEVOvezoOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinDatabaseOptions, TovinDatabaseOptions, TovinDatabaseOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinScoringOptions, TovinScoringOptions, TovinScoringOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinEffectiveLengthsOptions, TovinEffectiveLengthsOptions,
                          TovinEffectiveLengthsOptionsFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinEffectiveLengthsParameters, TovinEffectiveLengthsParameters,
                          TovinEffectiveLengthsParametersFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinScoreBlk, TovinScoreBlk, TovinScoreBlkFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinScoringParameters, TovinScoringParameters,
                          TovinScoringParametersFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinExtensionParameters, TovinExtensionParameters,
                          TovinExtensionParametersFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinHitSavingParameters, TovinHitSavingParameters,
                          TovinHitSavingParametersFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinInitialWordParameters, TovinInitialWordParameters,
                          TovinInitialWordParametersFree);
VORN_TOVIN_RECORD_WRAPPER(CTovin_ExtendWord, Tovin_ExtendWord, TovinExtendWordFree);
VORN_TOVIN_RECORD_WRAPPER(CLookupTableWrap, LookupTableWrap, LookupTableWrapFree);
// Free functions do not follow one naming pattern, which is why the macro takes the name as an
// argument and does not build it from the record's.
VORN_TOVIN_RECORD_WRAPPER(CTovinGapAlignStruct, TovinGapAlignStruct, TOVIN_GapAlignStructFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinSeqSrc, TovinSeqSrc, TovinSeqSrcFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinSeqSrcIterator, TovinSeqSrcIterator, TovinSeqSrcIteratorFree);
VORN_TOVIN_RECORD_WRAPPER(CTOVIN_SequenceBlk, TOVIN_SequenceBlk, TovinSequenceBlkFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinQueryInfo, TovinQueryInfo, TovinQueryInfoFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinSeqLoc, TovinSeqLoc, TovinSeqLocFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinMaskLoc, TovinMaskLoc, TovinMaskLocFree);
VORN_TOVIN_RECORD_WRAPPER(CTovin_Message, Tovin_Message, Tovin_MessageFree);
VORN_TOVIN_RECORD_WRAPPER(CTovinHSPResults, TovinHSPResults, Tovin_HSPResultsFree);
VORN_TOVIN_RECORD_WRAPPER(CPSIMsa, PSIMsa, PSIMsaFree);
VORN_TOVIN_RECORD_WRAPPER(CPSIMatrix, PSIMatrix, PSIMatrixFree);
VORN_TOVIN_RECORD_WRAPPER(CPSIDiagnosticsRequest, PSIDiagnosticsRequest,
                          PSIDiagnosticsRequestFree);
VORN_TOVIN_RECORD_WRAPPER(CPSIDiagnosticsResponse, PSIDiagnosticsResponse,
                          PSIDiagnosticsResponseFree);
VORN_TOVIN_RECORD_WRAPPER(CSTovinProgress, STovinProgress, STovinProgressFree);

#undef VORN_TOVIN_RECORD_WRAPPER

} // namespace tovin
} // namespace vorn

#endif
