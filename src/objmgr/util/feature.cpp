// Genes, mRNAs and coding regions that belong together: explicit links
// (cross-references, link objects, shared ids and qualifiers, shared
// products) before the best overlap.

#include <objmgr/util/feature.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

typedef std::list<CConstRef<CSeq_feat>> TFeats;

const char kLinkType[] = "MrnaProteinLink";
const char kLinkField[] = "protein seqID";
const char kTranscriptId[] = "transcript_id";
const CSeq_id::TParseFlags kLinkIdFlags =
    CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi;

/// Seam: the entry's own look-up by feature id comes with the object
/// manager's feature-id work; until then the id iterator finds them.
std::vector<CSeq_feat_Handle> s_FeaturesWithId(const CTSE_Handle& tse,
                                               CSeqFeatData::ESubtype subtype,
                                               const CObject_id& id)
{
    std::vector<CSeq_feat_Handle> found;
    for (CFeat_CI it(tse, SAnnotSelector(subtype), id); it; ++it) {
        found.push_back(*it);
    }
    return found;
}

/// Seam: the entry's genes by locus come with the object manager's
/// feature-id work; until then the entry's genes are walked.
std::vector<CSeq_feat_Handle> s_GenesWithLocus(const CTSE_Handle& tse, const std::string& locus,
                                               bool use_tag)
{
    std::vector<CSeq_feat_Handle> found;
    for (CFeat_CI it(tse.GetTopLevelEntry(), SAnnotSelector(CSeqFeatData::e_Gene)); it;
         ++it) {
        const CGene_ref& gene = it->GetOriginalFeature().GetData().GetGene();
        const bool match = use_tag
            ? gene.IsSetLocus_tag() && gene.GetLocus_tag() == locus
            : gene.IsSetLocus() && gene.GetLocus() == locus;
        if (match) {
            found.push_back(*it);
        }
    }
    return found;
}

CConstRef<CSeq_feat> s_Pick(const TFeatScoreList& feats, TFeatAssocOpts opts)
{
    if (feats.empty() || (opts & fFeatAssoc_ExplicitOnly)) {
        return CConstRef<CSeq_feat>();
    }
    return (opts & fFeatAssoc_LargestScore) ? feats.back().second : feats.front().second;
}

std::string s_GeneLabel(const CGene_ref& gene)
{
    std::string label;
    gene.GetLabel(&label);
    return label;
}

bool s_IsLinkDb(const CDbtag& tag)
{
    return tag.IsSetDb() && (tag.GetDb() == "Marbolt" || tag.GetDb() == "Corvale");
}

/// The integer tag of the first linking database cross-reference, 0 when
/// there is none; a text tag throws, as the link must be a number.
int s_LinkDbId(const CSeq_feat& feat)
{
    if (feat.IsSetDbxref()) {
        for (const CRef<CDbtag>& tag : feat.GetDbxref()) {
            if (s_IsLinkDb(*tag)) {
                return tag->GetTag().GetId();
            }
        }
    }
    return 0;
}

bool s_HasLinkDbId(const CSeq_feat& feat, int id)
{
    if (feat.IsSetDbxref()) {
        for (const CRef<CDbtag>& tag : feat.GetDbxref()) {
            if (s_IsLinkDb(*tag) && tag->GetTag().GetId() == id) {
                return true;
            }
        }
    }
    return false;
}

/// The user objects of a feature: its extension, then the others.
std::vector<const CUser_object*> s_UserObjects(const CSeq_feat& feat)
{
    std::vector<const CUser_object*> objs;
    if (feat.IsSetExt()) {
        objs.push_back(&feat.GetExt());
    }
    if (feat.IsSetExts()) {
        for (const CRef<CUser_object>& obj : feat.GetExts()) {
            objs.push_back(obj.GetPointer());
        }
    }
    return objs;
}

bool s_IsLinkObject(const CUser_object& obj)
{
    return obj.IsSetType() && obj.GetType().IsStr() && obj.GetType().GetStr() == kLinkType;
}

/// The id the link names, then every id the scope knows for it.
std::vector<CConstRef<CSeq_id>> s_LinkIds(const CUser_object& link, CScope& scope)
{
    std::vector<CConstRef<CSeq_id>> ids;
    const std::string& text = link.GetField(kLinkField).GetData().GetStr();
    if (text.empty()) {
        return ids;
    }
    CRef<CSeq_id> id(new CSeq_id(text, kLinkIdFlags));
    for (const CSeq_id_Handle& syn : scope.GetIds(*id)) {
        ids.push_back(syn.GetSeqId());
    }
    ids.push_back(CConstRef<CSeq_id>(id));
    return ids;
}

bool s_AnySame(const CSeq_id& id, const std::vector<CConstRef<CSeq_id>>& ids)
{
    for (const CConstRef<CSeq_id>& other : ids) {
        if (other->Compare(id) == CSeq_id::eSeqIdMatch_Yes) {
            return true;
        }
    }
    return false;
}

/// Coding regions on a location, neither the named "SNP" annotations nor
/// other entries' segments.
SAnnotSelector s_CdsSelector(void)
{
    SAnnotSelector sel(CSeqFeatData::eSubtype_cdregion);
    sel.SetOverlapType(SAnnotSelector::eOverlapByIntervals);
    sel.ExcludeNamedAnnots("SNP");
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_SameEntry);
    return sel;
}

/// The first candidate whose transcript id equals that of `feat`.
CConstRef<CSeq_feat> s_ByTranscriptId(const CSeq_feat& feat, const TFeatScoreList& feats)
{
    const std::string& wanted = feat.GetNamedQual(kTranscriptId);
    if (!wanted.empty()) {
        for (const auto& cand : feats) {
            if (cand.second->GetNamedQual(kTranscriptId) == wanted) {
                return cand.second;
            }
        }
    }
    return CConstRef<CSeq_feat>();
}

/// The first candidate gene the cross-reference names; `suppressed`
/// tells the caller to give up.
CConstRef<CSeq_feat> s_ByGeneXref(const CSeq_feat& feat, const TFeatScoreList& feats,
                                  bool& suppressed)
{
    suppressed = false;
    const CGene_ref* xref = feat.GetGeneXref();
    if (!xref) {
        return CConstRef<CSeq_feat>();
    }
    if (xref->IsSuppressed()) {
        suppressed = true;
        return CConstRef<CSeq_feat>();
    }
    const std::string label = s_GeneLabel(*xref);
    for (const auto& cand : feats) {
        if (s_GeneLabel(cand.second->GetData().GetGene()) == label) {
            return cand.second;
        }
    }
    return CConstRef<CSeq_feat>();
}

bool s_Holds(const CSeq_loc& outer, const CSeq_loc& inner, CScope& scope)
{
    const ELocCompare cmp = Compare(outer, inner, &scope, fCmpOverlap);
    return cmp == eLocHoldsOther || cmp == eLocIdentical;
}

size_t s_PieceCount(const CSeq_loc& loc)
{
    size_t n = 0;
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
         it && n < 2; ++it) {
        ++n;
    }
    return n;
}

/// The first live feature of that subtype the local ids of the
/// cross-references name.
CConstRef<CSeq_feat> s_ByLocalXref(const CSeq_feat& feat, const CTSE_Handle& tse,
                                   CSeqFeatData::ESubtype subtype)
{
    if (feat.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            if (!xref->IsSetId() || !xref->GetId().IsLocal() ||
                !xref->GetId().GetLocal().IsId()) {
                continue;
            }
            for (const CSeq_feat_Handle& fh :
                 s_FeaturesWithId(tse, subtype, xref->GetId().GetLocal())) {
                if (fh && !fh.IsRemoved()) {
                    return fh.GetOriginalSeq_feat();
                }
            }
        }
    }
    return CConstRef<CSeq_feat>();
}

} // namespace

// ---- scope forms ----

CConstRef<CSeq_feat> GetBestGeneForMrna(const CSeq_feat& mrna, CScope& scope,
                                        TFeatAssocOpts opts,
                                        CGetOverlappingFeaturesPlugin* plugin)
{
    TFeatScoreList feats;
    GetOverlappingFeatures(mrna.GetLocation(), CSeqFeatData::e_Gene,
                           CSeqFeatData::eSubtype_any, eOverlapTest_Contained, feats, scope,
                           opts, plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }
    bool suppressed = false;
    CConstRef<CSeq_feat> found = s_ByGeneXref(mrna, feats, suppressed);
    if (found || suppressed) {
        return found;
    }
    const int db_id = s_LinkDbId(mrna);
    if (db_id != 0) {
        for (const auto& cand : feats) {
            if (s_HasLinkDbId(*cand.second, db_id)) {
                return cand.second;
            }
        }
    }
    return s_Pick(feats, opts);
}

CConstRef<CSeq_feat> GetBestGeneForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    TFeatScoreList feats;
    GetOverlappingFeatures(cds.GetLocation(), CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_any,
                           eOverlapTest_Contained, feats, scope, opts, plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }
    bool suppressed = false;
    CConstRef<CSeq_feat> found = s_ByGeneXref(cds, feats, suppressed);
    if (found || suppressed) {
        return found;
    }
    if (!(opts & fFeatAssoc_NoFetch)) {
        CConstRef<CSeq_feat> mrna =
            GetBestMrnaForCds(cds, scope, opts | fFeatAssoc_ExplicitOnly);
        if (mrna) {
            found = GetBestGeneForMrna(*mrna, scope, opts);
            if (found) {
                return found;
            }
        }
    }
    // the closest gene, whatever the score order asked for
    return s_Pick(feats, opts & ~fFeatAssoc_LargestScore);
}

CConstRef<CSeq_feat> GetBestMrnaForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    const bool slippage = cds.IsSetExcept() && cds.GetExcept() && cds.IsSetExcept_text() &&
                          cds.GetExcept_text() == kRibosomalSlippageText;
    TFeatScoreList feats;
    GetOverlappingFeatures(cds.GetLocation(), CSeqFeatData::e_Rna, CSeqFeatData::eSubtype_mRNA,
                           slippage ? eOverlapTest_SubsetSwapped
                                    : eOverlapTest_MatchIntervalsSwapped,
                           feats, scope, opts, plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }

    if (cds.IsSetProduct()) {
        try {
            const CSeq_id& product = GetId(cds.GetProduct(), &scope);
            for (const auto& cand : feats) {
                for (const CUser_object* obj : s_UserObjects(*cand.second)) {
                    if (cand.second->IsSetExt() && s_IsLinkObject(*obj) &&
                        s_AnySame(product, s_LinkIds(*obj, scope))) {
                        return cand.second;
                    }
                }
            }
        }
        catch (std::exception&) {
        }
    }

    if (cds.IsSetProduct() && !(opts & fFeatAssoc_NoFetch)) {
        try {
            const CSeq_id& product = GetId(cds.GetProduct(), &scope);
            const CSeq_id_Handle product_idh = CSeq_id_Handle::GetHandle(product);
            TFeatScoreList matches;
            for (const auto& cand : feats) {
                if (!cand.second->IsSetProduct() ||
                    !scope.GetBioseqHandle(cand.second->GetProduct())) {
                    continue;
                }
                for (CFeat_CI it(scope, cand.second->GetProduct(), s_CdsSelector()); it;
                     ++it) {
                    if (!it->GetOriginalFeature().IsSetProduct()) {
                        continue;
                    }
                    CBioseq_Handle prot = scope.GetBioseqHandle(it->GetProduct());
                    if (prot && prot.IsSynonym(product_idh)) {
                        matches.push_back(cand);
                        break;
                    }
                }
            }
            if (matches.size() == 1) {
                return matches.front().second;
            }
            if (!matches.empty()) {
                feats.swap(matches);
            }
        }
        catch (std::exception&) {
        }
    }

    CConstRef<CSeq_feat> found = s_ByTranscriptId(cds, feats);
    return found ? found : s_Pick(feats, opts);
}

CConstRef<CSeq_feat> GetBestCdsForMrna(const CSeq_feat& mrna, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    CCdsForMrnaPlugin slippage_plugin(plugin);
    TFeatScoreList feats;
    GetOverlappingFeatures(mrna.GetLocation(), CSeqFeatData::e_Cdregion,
                           CSeqFeatData::eSubtype_cdregion, eOverlapTest_MatchIntervals, feats,
                           scope, opts, &slippage_plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }

    if (mrna.IsSetExt()) {
        const CUser_object* link = nullptr;
        for (const CUser_object* obj : s_UserObjects(mrna)) {
            if (s_IsLinkObject(*obj)) {
                link = obj;
                break;
            }
        }
        if (link) {
            // a malformed link is the caller's to hear about
            const std::vector<CConstRef<CSeq_id>> ids = s_LinkIds(*link, scope);
            if (!ids.empty()) {
                try {
                    for (const auto& cand : feats) {
                        if (cand.second->IsSetProduct() &&
                            s_AnySame(GetId(cand.second->GetProduct(), &scope), ids)) {
                            return cand.second;
                        }
                    }
                }
                catch (std::exception&) {
                }
            }
        }
    }

    if (mrna.IsSetProduct() && !(opts & fFeatAssoc_NoFetch)) {
        try {
            CBioseq_Handle transcript = scope.GetBioseqHandle(GetId(mrna.GetProduct(), &scope));
            CSeq_id_Handle protein;
            if (transcript) {
                for (CFeat_CI it(transcript, s_CdsSelector()); it; ++it) {
                    if (it->IsTableSNP() || !it->GetOriginalFeature().IsSetProduct()) {
                        continue;
                    }
                    protein = CSeq_id_Handle::GetHandle(GetId(it->GetProduct(), &scope));
                    break;
                }
            }
            if (protein) {
                for (const auto& cand : feats) {
                    if (!cand.second->IsSetProduct()) {
                        continue;
                    }
                    CBioseq_Handle prot = scope.GetBioseqHandle(cand.second->GetProduct());
                    if (prot && prot.IsSynonym(protein)) {
                        return cand.second;
                    }
                }
            }
        }
        catch (std::exception&) {
        }
    }

    CConstRef<CSeq_feat> found = s_ByTranscriptId(mrna, feats);
    return found ? found : s_Pick(feats, opts);
}

void GetMrnasForGene(const CSeq_feat& gene, CScope& scope, TFeats& mrnas, TFeatAssocOpts opts,
                     CGetOverlappingFeaturesPlugin* plugin)
{
    SAnnotSelector sel(CSeqFeatData::eSubtype_mRNA);
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_SameEntry);
    sel.SetAdaptiveDepth(true);
    CFeat_CI it(scope, gene.GetLocation(), sel);
    if (!it) {
        return;
    }
    const std::string label = s_GeneLabel(gene.GetData().GetGene());
    const size_t before = mrnas.size();
    for (; it; ++it) {
        const CSeq_feat& mrna = it->GetOriginalFeature();
        const CGene_ref* xref = mrna.GetGeneXref();
        if (xref && !xref->IsSuppressed() && s_GeneLabel(*xref) == label &&
            s_Holds(gene.GetLocation(), it->GetLocation(), scope)) {
            mrnas.push_back(it->GetOriginalSeq_feat());
        }
    }
    if (mrnas.size() == before && gene.IsSetDbxref()) {
        const int db_id = s_LinkDbId(gene);
        if (db_id != 0) {
            for (it.Rewind(); it; ++it) {
                const CSeq_feat& mrna = it->GetOriginalFeature();
                const CGene_ref* xref = mrna.GetGeneXref();
                if ((xref && xref->IsSuppressed()) || !mrna.IsSetDbxref() ||
                    !s_Holds(gene.GetLocation(), it->GetLocation(), scope)) {
                    continue;
                }
                if (s_HasLinkDbId(mrna, db_id)) {
                    mrnas.push_back(it->GetOriginalSeq_feat());
                }
            }
        }
    }
    if (mrnas.size() == before) {
        CConstRef<CSeq_feat> best = GetBestOverlappingFeat(
            gene.GetLocation(), CSeqFeatData::eSubtype_mRNA, eOverlapTest_Contains, scope, opts,
            plugin);
        if (best) {
            mrnas.push_back(best);
        }
    }
}

void GetCdssForGene(const CSeq_feat& gene, CScope& scope, TFeats& cdss, TFeatAssocOpts opts,
                    CGetOverlappingFeaturesPlugin* plugin)
{
    TFeats mrnas;
    GetMrnasForGene(gene, scope, mrnas, opts);
    if (mrnas.empty()) {
        CConstRef<CSeq_feat> best = GetBestOverlappingFeat(
            gene.GetLocation(), CSeqFeatData::eSubtype_cdregion, eOverlapTest_Subset, scope,
            opts, plugin);
        if (best) {
            cdss.push_back(best);
        }
        return;
    }
    for (const CConstRef<CSeq_feat>& mrna : mrnas) {
        CConstRef<CSeq_feat> cds = GetBestCdsForMrna(*mrna, scope, opts);
        if (cds) {
            cdss.push_back(cds);
        }
    }
}

// ---- entry forms ----

CConstRef<CSeq_feat> GetBestGeneForMrna(const CSeq_feat& mrna, const CTSE_Handle& tse,
                                        TFeatAssocOpts opts)
{
    CConstRef<CSeq_feat> found = s_ByLocalXref(mrna, tse, CSeqFeatData::eSubtype_gene);
    return found ? found : GetBestGeneForMrna(mrna, tse.GetScope(), opts);
}

CConstRef<CSeq_feat> GetBestGeneForCds(const CSeq_feat& cds, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts)
{
    CConstRef<CSeq_feat> found = s_ByLocalXref(cds, tse, CSeqFeatData::eSubtype_gene);
    return found ? found : GetBestGeneForCds(cds, tse.GetScope(), opts);
}

CConstRef<CSeq_feat> GetBestMrnaForCds(const CSeq_feat& cds, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts)
{
    CConstRef<CSeq_feat> found = s_ByLocalXref(cds, tse, CSeqFeatData::eSubtype_mRNA);
    return found ? found : GetBestMrnaForCds(cds, tse.GetScope(), opts);
}

CConstRef<CSeq_feat> GetBestCdsForMrna(const CSeq_feat& mrna, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts)
{
    CConstRef<CSeq_feat> found = s_ByLocalXref(mrna, tse, CSeqFeatData::eSubtype_cdregion);
    return found ? found : GetBestCdsForMrna(mrna, tse.GetScope(), opts);
}

void GetMrnasForGene(const CSeq_feat& gene, const CTSE_Handle& tse, TFeats& mrnas,
                     TFeatAssocOpts opts)
{
    GetMrnasForGene(gene, tse.GetScope(), mrnas, opts);
}

void GetCdssForGene(const CSeq_feat& gene, const CTSE_Handle& tse, TFeats& cdss,
                    TFeatAssocOpts opts)
{
    GetCdssForGene(gene, tse.GetScope(), cdss, opts);
}

// ---- others ----

CConstRef<CSeq_feat> GetmRNAforCDS(const CSeq_feat& cds, CScope& scope)
{
    if (cds.IsSetXref()) {
        CBioseq_Handle bsh;
        try {
            bsh = GetBioseqFromSeqLoc(cds.GetLocation(), scope);
        }
        catch (CException&) {
            return CConstRef<CSeq_feat>();
        }
        if (!bsh) {
            return CConstRef<CSeq_feat>();
        }
        CConstRef<CSeq_feat> found;
        bool had_local = false;
        for (const CRef<CSeqFeatXref>& xref : cds.GetXref()) {
            if (!xref->IsSetId() || !xref->GetId().IsLocal()) {
                continue;
            }
            had_local = true;
            // the last one found wins
            for (const CSeq_feat_Handle& fh : s_FeaturesWithId(
                     bsh.GetTSE_Handle(), CSeqFeatData::eSubtype_mRNA, xref->GetId().GetLocal())) {
                if (fh && !fh.IsRemoved()) {
                    found = fh.GetOriginalSeq_feat();
                    break;
                }
            }
        }
        if (had_local) {
            return found;
        }
    }
    return GetBestOverlappingFeat(cds.GetLocation(), CSeqFeatData::eSubtype_mRNA,
                                  eOverlapTest_MatchIntervalsSwapped, scope);
}

CConstRef<CSeq_feat> GetOverlappingGene(const CSeq_loc& loc, CScope& scope, ETransSplicing mode)
{
    switch (mode) {
    case eTransSplicing_Off: {
        CConstRef<CSeq_feat> gene = GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_gene,
                                                           eOverlapTest_Contained, scope, 0);
        return gene && s_PieceCount(gene->GetLocation()) > 1 ? CConstRef<CSeq_feat>() : gene;
    }
    case eTransSplicing_On: {
        CConstRef<CSeq_feat> gene =
            GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_gene, eOverlapTest_Contained,
                                   scope, fFeatAssoc_IgnoreStrand);
        return gene && s_PieceCount(gene->GetLocation()) < 2 ? CConstRef<CSeq_feat>() : gene;
    }
    case eTransSplicing_Both: {
        const ENa_strand strand = GetStrand(loc, &scope);
        CConstRef<CSeq_feat> gene = GetOverlappingGene(loc, scope, eTransSplicing_On);
        if (gene || strand == eNa_strand_both || strand == eNa_strand_other) {
            return gene;
        }
        return GetOverlappingGene(loc, scope, eTransSplicing_Off);
    }
    default:
        return CConstRef<CSeq_feat>();
    }
}

CConstRef<CSeq_feat> GetLocalGeneByLocus(const std::string& locus, bool use_tag,
                                         CBioseq_Handle bioseq)
{
    for (const CSeq_feat_Handle& fh : s_GenesWithLocus(bioseq.GetTSE_Handle(), locus, use_tag)) {
        CConstRef<CSeq_feat> gene = fh.GetOriginalSeq_feat();
        const CSeq_id* id = gene->GetLocation().GetId();
        if (!id) {
            continue;
        }
        for (const CSeq_id_Handle& own : bioseq.GetId()) {
            const CSeq_id::ESeqIdMatch cmp = id->Compare(*own.GetSeqId());
            if (cmp == CSeq_id::eSeqIdMatch_Yes) {
                return gene;
            }
            if (cmp == CSeq_id::eSeqIdMatch_No) {
                break;
            }
        }
    }
    return CConstRef<CSeq_feat>();
}

CConstRef<CSeq_feat> GetLocalGeneByXref(const CGene_ref& gene, CBioseq_Handle bioseq)
{
    if (gene.IsSetLocus_tag() && !gene.GetLocus_tag().empty()) {
        CConstRef<CSeq_feat> found = GetLocalGeneByLocus(gene.GetLocus_tag(), true, bioseq);
        if (found) {
            return found;
        }
    }
    if (gene.IsSetLocus() && !gene.GetLocus().empty()) {
        return GetLocalGeneByLocus(gene.GetLocus(), false, bioseq);
    }
    return CConstRef<CSeq_feat>();
}

CConstRef<CSeq_feat> GetGeneForFeature(const CSeq_feat& feat, CScope& scope)
{
    if (feat.IsSetXref()) {
        CBioseq_Handle bsh =
            GetBioseqFromSeqLoc(feat.GetLocation(), scope, CScope::eGetBioseq_LoadedOnly);
        if (!bsh) {
            return CConstRef<CSeq_feat>();
        }
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            const bool has_gene = xref->IsSetData() && xref->GetData().IsGene();
            if (has_gene && xref->GetData().GetGene().IsSuppressed()) {
                return CConstRef<CSeq_feat>();
            }
            if (xref->IsSetId() && xref->GetId().IsLocal() &&
                (!xref->IsSetData() || has_gene)) {
                std::vector<CSeq_feat_Handle> genes = s_FeaturesWithId(
                    bsh.GetTSE_Handle(), CSeqFeatData::eSubtype_gene, xref->GetId().GetLocal());
                if (!genes.empty()) {
                    return genes.front().GetOriginalSeq_feat();
                }
                if (has_gene) {
                    return CConstRef<CSeq_feat>();
                }
                continue;
            }
            if (has_gene) {
                return GetLocalGeneByXref(xref->GetData().GetGene(), bsh);
            }
        }
    }
    CConstRef<CSeq_feat> gene = GetOverlappingGene(
        feat.GetLocation(), scope, IsTransSpliced(feat) ? eTransSplicing_On : eTransSplicing_Both);
    if (gene && s_Holds(gene->GetLocation(), feat.GetLocation(), scope)) {
        return gene;
    }
    return CConstRef<CSeq_feat>();
}

bool IsPseudo(const CSeq_feat& feat, CScope& scope)
{
    if (feat.IsSetPseudo() && feat.GetPseudo()) {
        return true;
    }
    if (feat.IsSetQual()) {
        for (const CRef<CVb_qual>& qual : feat.GetQual()) {
            if (qual->IsSetQual() && NStr::EqualNocase(qual->GetQual(), "pseudogene")) {
                return true;
            }
        }
    }
    if (feat.IsSetData() && feat.GetData().IsGene()) {
        const CGene_ref& gene = feat.GetData().GetGene();
        return gene.IsSetPseudo() && gene.GetPseudo();
    }
    if (feat.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            if (xref->IsSetData() && xref->GetData().IsGene() &&
                xref->GetData().GetGene().IsSetPseudo() && xref->GetData().GetGene().GetPseudo()) {
                return true;
            }
        }
    }
    CConstRef<CSeq_feat> gene = GetGeneForFeature(feat, scope);
    return gene && IsPseudo(*gene, scope);
}

} // namespace sequence
} // namespace objects
} // namespace vorn
