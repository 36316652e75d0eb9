#ifndef OBJTOOLS_READERS_GVF_READER_HPP
#define OBJTOOLS_READERS_GVF_READER_HPP

/// @file gvf_reader.hpp
/// Genome variation files (a GFF3 dialect) into variation features.

#include <objtools/readers/gff3_reader.hpp>

#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_ref.hpp>

#include <list>
#include <map>
#include <string>

namespace vorn {
namespace objects {

// The base is default-constructed, so a new record knows only its line number and listener; the
// columns arrive later through AssignFromGff. Both values are fixed per record, which means one
// record object stands for one input line.
class CGvfReadRecord : public CGff3ReadRecord
{
public:
    CGvfReadRecord(std::uint32_t line_number, ILineErrorListener* listener = nullptr)
        : m_uLineNumber(line_number), m_pMessageListener(listener) {}
    ~CGvfReadRecord(void) override {}

    bool AssignFromGff(const std::string& line) override;
    bool SanityCheck(void) const { return true; }

protected:
    bool x_AssignAttributesFromGff(const std::string& type,
                                   const std::string& attributes) override;
    void xTraceError(EDiagSev severity, const std::string& message);

    std::uint32_t m_uLineNumber;
    // Held as a bare pointer that the destructor leaves alone, so the listener must outlive the
    // record. It is null when the constructor's default is used and has to be tested before use.
    ILineErrorListener* m_pMessageListener;
};

// The map is const, so look states up with find() or at(); operator[] does not compile on it.
// Despite the s_ prefix this is an ordinary external function, shared by every source file that
// includes the header.
const std::map<std::string, CVariantProperties_Base::EAllele_state>& s_AlleleStateMap(void);

class CGvfReader : public CGff3Reader
{
public:
    CGvfReader(unsigned int flags, const std::string& name = std::string(),
               const std::string& title = std::string());
    ~CGvfReader(void) override;

protected:
    // The annotation handle comes by reference here, so an override may put a different object
    // into the caller's handle. x_MergeRecord takes the handle by value and can change only the
    // object it points to.
    void xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener) override;
    bool xParseStructuredComment(const std::string& line) override;
    bool xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                       ILineErrorListener* listener) override;
    bool x_FeatureSetLocation(const CGff2Record& record, CRef<CSeq_feat> feature) override;
    // The result is typed as the GFF2 base, while x_MergeRecord wants a CGvfReadRecord. Code
    // between the two needs a downcast, which holds only as long as an override here still makes
    // that type or one derived from it.
    CGff2Record* x_CreateRecord(void) override;

    virtual bool x_MergeRecord(const CGvfReadRecord& record, CRef<CSeq_annot> annot,
                               ILineErrorListener* listener);
    virtual bool x_FeatureSetExt(const CGff2Record& record, CRef<CSeq_feat> feature,
                                 ILineErrorListener* listener);
    virtual bool xVariationSetId(const CGff2Record& record, CRef<CVariation_ref> variation);
    virtual bool xVariationSetParent(const CGff2Record& record,
                                     CRef<CVariation_ref> variation);
    virtual bool xVariationSetName(const CGff2Record& record, CRef<CVariation_ref> variation);
    virtual bool xVariationSetSnvs(const CGff2Record& record, CRef<CVariation_ref> variation);
    virtual bool xVariationSetProperties(const CGff2Record& record,
                                         CRef<CVariation_ref> variation);

    bool xFeatureSetLocationInterval(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool xFeatureSetLocationPoint(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool x_SetLocation(const CGff2Record& record, CRef<CSeq_loc> location);
    bool x_SetLocationInterval(const CGff2Record& record, CRef<CSeq_loc> location);
    bool x_SetLocationPoint(const CGff2Record& record, CRef<CSeq_loc> location);
    // The list is passed as non-const, so an implementation may add an annotation to it as well as
    // find one.
    CRef<CSeq_annot> x_GetAnnotById(std::list<CRef<CSeq_annot>>& annots,
                                    const std::string& id);

    bool x_GetNameAttribute(const CGff2Record& record, std::string& name) const;
    bool x_IsStumpaCall(const std::string& name) const;

    bool x_FeatureSetVariation(const CGff2Record& record, CRef<CSeq_feat> feature);
    // The xVariationMake functions share one signature, which lets a caller pick one by variation
    // type and treat the results alike. They are not virtual here, unlike the id, parent, name,
    // SNV and property setters above, so a subclass customises those steps and not the makers.
    bool xVariationMakeSNV(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeInsertions(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeDeletions(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeIndels(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeInversions(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeEversions(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeTranslocations(const CGff2Record& record,
                                      CRef<CVariation_ref> variation);
    bool xVariationMakeComplex(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeUnknown(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationMakeCNV(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationSetCommon(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationSetInsertions(const CGff2Record& record, CRef<CVariation_ref> variation);
    bool xVariationSetDeletions(const CGff2Record& record, CRef<CVariation_ref> variation);

    // Belongs to the reader and not to one annotation, so its content persists from line to line
    // until it is replaced.
    CRef<CAnnotdesc> m_Pragmas;

private:
    // Differs from x_SetLocation in spelling by one underscore, but takes a plain CSeq_loc
    // reference and a prefix, and is private, so subclasses cannot call it.
    bool xSetLocation(const CGff2Record& record, CSeq_loc& location,
                      const std::string& prefix);
};

} // namespace objects
} // namespace vorn

#endif
