/*
 * Holds the outcome of one annotation search as a counted collector plus an iterator into that
 * collector's result set. The search can start from a sequence, a location, an annotation or an
 * entry, and derived iterators then step with x_Next and x_Prev and read with Get. IsValid and
 * GetSize allow for an absent collector, but Rewind, x_SetFirst and x_IsEnd do not, so test
 * validity first.
 */
#ifndef OBJMGR___ANNOT_TYPES_CI__HPP
#define OBJMGR___ANNOT_TYPES_CI__HPP

/// @file annot_types_ci.hpp
/// The base of the annotation iterators: one finished search and a
/// position in its sorted results.

#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/annot_collector.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Handle;
class CSeq_annot_Handle;
class CSeq_entry_Handle;
class CSeq_loc;

class CAnnotTypes_CI
{
public:
    typedef CRange<TSeqPos> TRange;
    typedef CSeq_annot::C_Data::E_Choice TAnnotType;
    typedef CAnnot_Collector::TAnnotSet TAnnotSet;
    typedef TAnnotSet::const_iterator TIterator;
    typedef CAnnot_Collector::TAnnotNames TAnnotNames;
    typedef std::vector<SAnnotTypeSelector> TAnnotTypes;

    CAnnotTypes_CI(void);
    explicit CAnnotTypes_CI(CScope& scope);
    CAnnotTypes_CI(TAnnotType type, const CBioseq_Handle& bioseq, const TRange& range,
                   ENa_strand strand, const SAnnotSelector* params);
    CAnnotTypes_CI(TAnnotType type, CScope& scope, const CSeq_loc& loc,
                   const SAnnotSelector* params);
    CAnnotTypes_CI(TAnnotType type, const CSeq_annot_Handle& annot,
                   const SAnnotSelector* params);
    CAnnotTypes_CI(TAnnotType type, const CSeq_loc& loc, const CSeq_annot_Handle& annot,
                   const SAnnotSelector* params);
    CAnnotTypes_CI(TAnnotType type, const CSeq_entry_Handle& entry,
                   const SAnnotSelector* params);
    // Memberwise copying is enough: both iterators share the collector through the CRef, while
    // each keeps its own position.
    CAnnotTypes_CI(const CAnnotTypes_CI& it) = default;
    CAnnotTypes_CI& operator=(const CAnnotTypes_CI& it) = default;
    virtual ~CAnnotTypes_CI(void);

    bool IsValid(void) const
    {
        // The collector must be tested first, since without one there is no set whose end could be
        // compared.
        return m_Collector && m_CurrAnnot != m_Collector->GetAnnotSet().end();
    }
    void Rewind(void) { m_CurrAnnot = m_Collector->GetAnnotSet().begin(); }
    // Counts the whole result set, not what is left after the current position.
    size_t GetSize(void) const { return m_Collector ? m_Collector->GetAnnotSet().size() : 0; }

    CSeq_annot_Handle GetAnnot(void) const;
    const TAnnotNames& GetAnnotNames(void) const;
    const TAnnotTypes& GetAnnotTypes(void) const;
    bool MaxSearchSegmentsLimitIsReached(void) const;

protected:
    void x_Init(CScope& scope, const CSeq_loc& loc, const SAnnotSelector& params);
    void x_Next(void) { ++m_CurrAnnot; }
    // Must not be called at the first result, as stepping before begin() is undefined; no check is
    // made here.
    void x_Prev(void) { --m_CurrAnnot; }
    const CAnnotObject_Ref& Get(void) const { return *m_CurrAnnot; }
    bool x_IsEnd(void) const { return m_CurrAnnot == m_Collector->GetAnnotSet().end(); }
    CAnnot_Collector& GetCollector(void) const { return *m_Collector; }
    void x_SetFirst(void) { m_CurrAnnot = m_Collector->GetAnnotSet().begin(); }

    CRef<CAnnot_Collector> m_Collector;
    // Points into the set owned by m_Collector, so replacing the collector requires setting this
    // again.
    TIterator              m_CurrAnnot;
    mutable TAnnotTypes    m_TypesCache;
};

} // namespace objects
} // namespace vorn

#endif
