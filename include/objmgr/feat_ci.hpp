/*
 * Walks over the features that the base class CAnnotTypes_CI gathers and keeps the current one
 * ready as a CMappedFeat. The constructors select where features come from; stepping and rewinding
 * move the base position first and then call x_Update to renew the stored feature. Test the
 * iterator as a bool before using the feature.
 */
#ifndef OBJMGR___FEAT_CI__HPP
#define OBJMGR___FEAT_CI__HPP

/// @file feat_ci.hpp
/// The feature iterator: the features of a scope over a sequence range, a
/// location, an annotation or an entry, or those carrying a feature id.

#include <objmgr/annot_types_ci.hpp>
#include <objmgr/mapped_feat.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CObject_id;

class CFeat_CI : public CAnnotTypes_CI
{
public:
    CFeat_CI(void);
    explicit CFeat_CI(const CBioseq_Handle& bioseq);
    CFeat_CI(const CBioseq_Handle& bioseq, const SAnnotSelector& sel);
    CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range,
             ENa_strand strand = eNa_strand_unknown);
    CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range, const SAnnotSelector& sel);
    CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand,
             const SAnnotSelector& sel);
    CFeat_CI(CScope& scope, const CSeq_loc& loc);
    CFeat_CI(CScope& scope, const CSeq_loc& loc, const SAnnotSelector& sel);
    explicit CFeat_CI(const CSeq_annot_Handle& annot);
    CFeat_CI(const CSeq_annot_Handle& annot, const SAnnotSelector& sel);
    CFeat_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot);
    CFeat_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot, const SAnnotSelector& sel);
    explicit CFeat_CI(const CSeq_entry_Handle& entry);
    CFeat_CI(const CSeq_entry_Handle& entry, const SAnnotSelector& sel);
    CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, const CObject_id& id);
    CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, int id);
    CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, const std::string& id);
    CFeat_CI(const CFeat_CI& it);
    CFeat_CI& operator=(const CFeat_CI& it);
    ~CFeat_CI(void) override;

    explicit operator bool(void) const { return IsValid(); }
    // The order matters: x_Update before the step would leave the stored feature one position
    // behind.
    CFeat_CI& operator++(void) { x_Next(); x_Update(); return *this; }
    CFeat_CI& operator--(void) { x_Prev(); x_Update(); return *this; }
    // The base is named in full because this method hides the base one; a plain Rewind() would
    // call itself without end.
    void Rewind(void) { CAnnotTypes_CI::Rewind(); x_Update(); }

    // Refers to the one member that each step renews, so copy the feature to keep it past the next
    // ++, -- or Rewind.
    const CMappedFeat& operator*(void) const { return m_MappedFeat; }
    const CMappedFeat* operator->(void) const { return &m_MappedFeat; }

private:
    void x_Update(void);
    void x_AddFeaturesWithId(const CTSE_Handle& tse, const SAnnotSelector& sel,
                             const CObject_id& id);
    void x_AddFeatures(const SAnnotSelector& sel,
                       const std::vector<CSeq_feat_Handle>& feats);

    // Must always match the base position, so any new method that moves it has to call x_Update.
    CMappedFeat m_MappedFeat;
};

} // namespace objects
} // namespace vorn

#endif
