#ifndef OBJECTS_SEQFEAT___SOMAP__HPP
#define OBJECTS_SEQFEAT___SOMAP__HPP

/// @file SoMap.hpp
/// Between Sequence Ontology terms and features: the term of a feature, the
/// feature a term stands for, aliases and the terms' identifiers.

#include <objects/seqfeat/SeqFeatData.hpp>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_feat;

class CSoMap
{
public:
    /// The term an alias stands for, or the argument unchanged.
    static std::string ResolveSoAlias(const std::string& alias);
    /// Empty for an identifier the table lacks.
    static std::string SoIdToType(const std::string& so_id);
    /// Empty for a term the table lacks.
    static std::string SoTypeToId(const std::string& so_type);
    /// Sets up the feature's data (and pseudo flag and class qualifiers)
    /// for the term; a term without a maker becomes a region.
    static bool SoTypeToFeature(const std::string& so_type, CSeq_feat& feature);
    /// False, and `so_type` untouched, when the feature has no term.
    static bool FeatureToSoType(const CSeq_feat& feature, std::string& so_type);
    /// The terms SoTypeToFeature has a maker for, in byte order.
    static bool GetSupportedSoTerms(std::vector<std::string>& terms);

    /// Byte-wise order of texts with ASCII letters folded.
    struct CompareNoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };

private:
    typedef bool (*TFeatureMaker)(const std::string& so_type, CSeq_feat& feature);
    typedef bool (*TFeatureMapper)(const CSeq_feat& feature, std::string& so_type);
    typedef std::map<std::string, std::string, CompareNoCase> TTypeMap;
    typedef std::map<std::string, TFeatureMaker, CompareNoCase> TFeatFuncMap;
    typedef std::map<CSeqFeatData::ESubtype, TFeatureMapper> TTypeFuncMap;

    // Built on first use: most programs that link the tables never read them.
    static const TTypeMap&     mMapSoAliases(void);
    static const TTypeMap&     mMapSoIdToType(void);
    static const TFeatFuncMap& mMapFeatFunc(void);
    static const TTypeFuncMap& mMapTypeFunc(void);
    static const TTypeMap&     mMapSoTypeToId(void);

    static bool xFeatureMakeGene(const std::string&, CSeq_feat&);
    static bool xFeatureMakeCds(const std::string&, CSeq_feat&);
    static bool xFeatureMakeMiscRna(const std::string&, CSeq_feat&);
    static bool xFeatureMakeRna(const std::string&, CSeq_feat&);
    static bool xFeatureMakeNcRna(const std::string&, CSeq_feat&);
    static bool xFeatureMakeMiscFeature(const std::string&, CSeq_feat&);
    static bool xFeatureMakeMiscRecomb(const std::string&, CSeq_feat&);
    static bool xFeatureMakeImp(const std::string&, CSeq_feat&);
    static bool xFeatureMakeRegulatory(const std::string&, CSeq_feat&);
    static bool xFeatureMakeRepeatRegion(const std::string&, CSeq_feat&);
    static bool xFeatureMakeRegion(const std::string&, CSeq_feat&);

    static bool xMapGeneric(const CSeq_feat&, std::string&);
    static bool xMapGene(const CSeq_feat&, std::string&);
    static bool xMapCds(const CSeq_feat&, std::string&);
    static bool xMapRna(const CSeq_feat&, std::string&);
    static bool xMapNcRna(const CSeq_feat&, std::string&);
    static bool xMapMiscFeature(const CSeq_feat&, std::string&);
    static bool xMapMiscRecomb(const CSeq_feat&, std::string&);
    static bool xMapRegulatory(const CSeq_feat&, std::string&);
    static bool xMapRepeatRegion(const CSeq_feat&, std::string&);
    static bool xMapRegion(const CSeq_feat&, std::string&);
    static bool xMapBond(const CSeq_feat&, std::string&);
};

} // namespace objects
} // namespace vorn

#endif
