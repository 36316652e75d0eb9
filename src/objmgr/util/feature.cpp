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
#include <objects/seq/seqport_util.hpp>
#include <objects/seq/Heterogen.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Rsite_ref.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/seq/Pubdesc.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

// Pairs genes, mRNAs and coding regions with one another and builds text labels for features. The
// scope forms gather overlapping candidates into a scored list, return at once when there are
// fewer than two, and otherwise let explicit links decide before the score does. The entry forms
// try a local feature id in the cross-references first and then hand over to the scope forms.
// GetGeneForFeature reads gene cross-references before it turns to overlap, and IsPseudo builds on
// it. In the label half, GetLabel works out the type label first, because the content label may
// fall back on it, and the comparator sorts by the finished labels.
typedef std::list<CConstRef<CSeq_feat>> TFeats;

// These strings identify the user object that ties an mRNA to its protein. The type is compared
// exactly, case included, so a changed letter here makes s_IsLinkObject pass over records that
// carry the old spelling.
const char kLinkType[] = "MrnaProteinLink";
const char kLinkField[] = "protein seqID";
const char kTranscriptId[] = "transcript_id";
// The id in a link is free text, so an accession or a gi number written without a type prefix has
// to be accepted.
const CSeq_id::TParseFlags kLinkIdFlags =
    CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi;

// Last resort once the explicit links have failed. The list must be in ascending score order,
// since the largest score is read from the back and the smallest from the front. With
// fFeatAssoc_ExplicitOnly the result is null even though candidates exist, which lets a caller
// tell a real link from a mere overlap.
CConstRef<CSeq_feat> s_Pick(const TFeatScoreList& feats, TFeatAssocOpts opts)
{
    if (feats.empty() || (opts & fFeatAssoc_ExplicitOnly)) {
        return CConstRef<CSeq_feat>();
    }
    return (opts & fFeatAssoc_LargestScore) ? feats.back().second : feats.front().second;
}

// Genes are matched by this label text rather than by comparing their fields, so a cross-reference
// and a gene feature agree as soon as both yield the same label.
std::string s_GeneLabel(const CGene_ref& gene)
{
    std::string label;
    gene.GetLabel(&label);
    return label;
}

// The database name is matched with exact case. Both names count as the same linking source, so an
// id found under one can match an equal id under the other.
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
    // Zero doubles as "no link", so a real tag with the value 0 is treated by the callers as if it
    // were absent.
    return 0;
}

// Looks through all linking tags until one matches, whereas s_LinkDbId takes just the first. For
// example, a feature with linking tags 5 and 9 yields 5 from s_LinkDbId, but matches both 5 and 9
// here.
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
    // The pointers refer to objects owned by the feature, so the vector must not outlive it.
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

// The type has to be a string; an object with a numeric type is not a link, and testing this first
// keeps GetStr from being called on the wrong variant.
bool s_IsLinkObject(const CUser_object& obj)
{
    return obj.IsSetType() && obj.GetType().IsStr() && obj.GetType().GetStr() == kLinkType;
}

/// The id the link names, then every id the scope knows for it.
std::vector<CConstRef<CSeq_id>> s_LinkIds(const CUser_object& link, CScope& scope)
{
    std::vector<CConstRef<CSeq_id>> ids;
    // The field is read without a check, so a link object lacking it, or holding something other
    // than a string, surfaces as an exception. GetBestMrnaForCds swallows that and goes on to its
    // next step, while GetBestCdsForMrna calls this outside its try block and lets it through.
    const std::string& text = link.GetField(kLinkField).GetData().GetStr();
    if (text.empty()) {
        return ids;
    }
    CRef<CSeq_id> id(new CSeq_id(text, kLinkIdFlags));
    for (const CSeq_id_Handle& syn : scope.GetIds(*id)) {
        ids.push_back(syn.GetSeqId());
    }
    // The id as written is added as well, so a link can still match when the scope has no synonyms
    // to offer for it.
    ids.push_back(CConstRef<CSeq_id>(id));
    return ids;
}

// Only a definite match counts. Ids of different kinds that cannot be compared are treated like a
// mismatch, which is why callers pass in the whole synonym list rather than a single id.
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
    // Without this test a feature that has no transcript id would match the first candidate that
    // also has none, because both would compare as empty strings.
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
    // A null result has two meanings that this flag separates: with false, no candidate matched
    // and the caller may try other evidence; with true, the feature states that it has no gene,
    // and the search must end.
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

// Identical locations count as held. The order of arguments matters: a gene 1..100 holds an mRNA
// 10..50, but with the two swapped the answer is false.
bool s_Holds(const CSeq_loc& outer, const CSeq_loc& inner, CScope& scope)
{
    const ELocCompare cmp = Compare(outer, inner, &scope, fCmpOverlap);
    return cmp == eLocHoldsOther || cmp == eLocIdentical;
}

// Counts no further than two, since callers only ask whether a location has one piece or several.
// A location of five intervals gives 2, and one made only of empty pieces gives 0.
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
            // Only numeric local ids are followed here; cross-references with a string id are
            // passed over. The checks run from the outside in, because each getter needs the level
            // above it to be set.
            if (!xref->IsSetId() || !xref->GetId().IsLocal() ||
                !xref->GetId().GetLocal().IsId()) {
                continue;
            }
            for (const CSeq_feat_Handle& fh :
                 tse.GetFeaturesWithId(subtype, xref->GetId().GetLocal())) {
                // The lookup may hand back features that have since been removed from the entry,
                // so each handle is tested before its feature is used.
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
                           CSeqFeatData::eSubtype_any, eOverlapSecondWithin, feats, scope,
                           opts, plugin);
    // With fewer than two candidates there is nothing to choose between. A lone gene is returned
    // before any cross-reference or option is looked at, so neither a suppressing cross-reference
    // nor fFeatAssoc_ExplicitOnly has a say in this case.
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }
    bool suppressed = false;
    CConstRef<CSeq_feat> found = s_ByGeneXref(mrna, feats, suppressed);
    // Under suppression `found` is null, so one return serves both outcomes: the gene that was
    // named, or no gene at all.
    if (found || suppressed) {
        return found;
    }
    const int db_id = s_LinkDbId(mrna);
    // The database link comes after the gene cross-reference and before the score. Candidates are
    // tried in list order, so of several genes with the same id the one nearest the front wins.
    if (db_id != 0) {
        for (const auto& cand : feats) {
            if (s_HasLinkDbId(*cand.second, db_id)) {
                return cand.second;
            }
        }
    }
    return s_Pick(feats, opts);
}

// Works in the order gene cross-reference, then the gene of an explicitly linked mRNA, then
// overlap. The detour through the mRNA helps when a coding region lies in several genes and
// carries no gene reference of its own but its transcript does.
CConstRef<CSeq_feat> GetBestGeneForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    TFeatScoreList feats;
    GetOverlappingFeatures(cds.GetLocation(), CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_any,
                           eOverlapSecondWithin, feats, scope, opts, plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }
    bool suppressed = false;
    CConstRef<CSeq_feat> found = s_ByGeneXref(cds, feats, suppressed);
    if (found || suppressed) {
        return found;
    }
    // ExplicitOnly is added so that an mRNA chosen from several by score alone does not decide the
    // gene; a sole overlapping mRNA is still accepted. The detour is skipped under
    // fFeatAssoc_NoFetch. The plugin is not passed on, so it affects only the gene search above.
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

// Evidence is tried from strongest to weakest: a link object naming the protein, then the coding
// region annotated on the transcript's own sequence, then a shared transcript id, then the score.
// The middle step may also shrink the candidate list for those that follow.
CConstRef<CSeq_feat> GetBestMrnaForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    // With ribosomal slippage the coding region's intervals need not line up with the exons of the
    // mRNA, so the interval test gives way to the looser subset test. The exception text must
    // equal the constant exactly; further text beside it leaves the strict test in force.
    const bool slippage = cds.IsSetExcept() && cds.GetExcept() && cds.IsSetExcept_text() &&
                          cds.GetExcept_text() == kRibosomalSlippageText;
    TFeatScoreList feats;
    GetOverlappingFeatures(cds.GetLocation(), CSeqFeatData::e_Rna, CSeqFeatData::eSubtype_mRNA,
                           slippage ? eOverlapFirstSubset
                                    : eOverlapFirstIntervals,
                           feats, scope, opts, plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }

    if (cds.IsSetProduct()) {
        // Any failure in this step, such as a product without a single id or a malformed link,
        // only ends the step. The candidates are not changed here, so the following steps start
        // from the full list.
        try {
            const CSeq_id& product = GetId(cds.GetProduct(), &scope);
            for (const auto& cand : feats) {
                for (const CUser_object* obj : s_UserObjects(*cand.second)) {
                    // A candidate needs a main extension for its objects to count, even though
                    // s_UserObjects also lists the additional ones.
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

    // Resolving products may load sequences, which is why fFeatAssoc_NoFetch skips the whole step.
    // The matches are kept in their own list until the loop is done, so an exception halfway
    // leaves `feats` as it was.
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
                    // Synonyms are compared rather than ids, so the product still matches when the
                    // transcript's annotation names the same protein by another id. The break
                    // keeps a candidate from being added twice when several of its coding regions
                    // match.
                    if (prot && prot.IsSynonym(product_idh)) {
                        matches.push_back(cand);
                        break;
                    }
                }
            }
            // A single match settles the question. With several, the list is cut down to them: of
            // candidates A, B and C with matches A and C, the transcript id and the score then
            // choose between A and C only. With none, all candidates stay in play.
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

// Mirror of GetBestMrnaForCds, with the link object read from the mRNA itself instead of from each
// candidate. Unlike there, the first candidate whose product fits is returned at once, without
// collecting further matches.
CConstRef<CSeq_feat> GetBestCdsForMrna(const CSeq_feat& mrna, CScope& scope,
                                       TFeatAssocOpts opts,
                                       CGetOverlappingFeaturesPlugin* plugin)
{
    // The caller's plugin is wrapped rather than used directly, and the search below is always
    // given the wrapper, even when no plugin was passed. The wrapper is local, so it must stay
    // declared ahead of the search that uses it.
    CCdsForMrnaPlugin slippage_plugin(plugin);
    TFeatScoreList feats;
    GetOverlappingFeatures(mrna.GetLocation(), CSeqFeatData::e_Cdregion,
                           CSeqFeatData::eSubtype_cdregion, eOverlapSecondIntervals, feats,
                           scope, opts, &slippage_plugin);
    if (feats.size() < 2) {
        return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
    }

    if (mrna.IsSetExt()) {
        // Only the first link object counts; later ones are not consulted even if the first leads
        // to no candidate.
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
                        // Candidates without a product are skipped, but one whose product gives no
                        // single id throws and ends the loop, so candidates after it are not tried
                        // in this step.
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
            // The protein is taken from the first usable coding region on the transcript sequence,
            // and each candidate's product is then compared with it. If the transcript cannot be
            // resolved or has no such region, the handle stays empty and the step yields nothing.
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

// Appends to `mrnas` and works in three stages, each run only if the earlier ones added nothing:
// mRNAs whose gene cross-reference has the gene's label, mRNAs sharing its linking database id,
// and finally the best overlapping one. The options and the plugin matter only in the last stage.
void GetMrnasForGene(const CSeq_feat& gene, CScope& scope, TFeats& mrnas, TFeatAssocOpts opts,
                     CGetOverlappingFeaturesPlugin* plugin)
{
    SAnnotSelector sel(CSeqFeatData::eSubtype_mRNA);
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_SameEntry);
    sel.SetAdaptiveDepth(true);
    CFeat_CI it(scope, gene.GetLocation(), sel);
    // When no mRNA is annotated at the gene's location the method ends here, and the overlap
    // search at the bottom is not tried either.
    if (!it) {
        return;
    }
    const std::string label = s_GeneLabel(gene.GetData().GetGene());
    // The caller's list may already hold features, so success is judged by growth and not by
    // emptiness. If it arrives with 3 entries and still has 3 after a stage, that stage found
    // nothing.
    const size_t before = mrnas.size();
    for (; it; ++it) {
        const CSeq_feat& mrna = it->GetOriginalFeature();
        const CGene_ref* xref = mrna.GetGeneXref();
        // The mRNA must both name the gene and lie within it, which keeps out an mRNA that reaches
        // beyond the gene even though its label matches.
        if (xref && !xref->IsSuppressed() && s_GeneLabel(*xref) == label &&
            s_Holds(gene.GetLocation(), it->GetLocation(), scope)) {
            mrnas.push_back(it->GetOriginalSeq_feat());
        }
    }
    if (mrnas.size() == before && gene.IsSetDbxref()) {
        const int db_id = s_LinkDbId(gene);
        if (db_id != 0) {
            // The same iterator is used for a second pass, so it has to be rewound; the first loop
            // left it at the end.
            for (it.Rewind(); it; ++it) {
                const CSeq_feat& mrna = it->GetOriginalFeature();
                const CGene_ref* xref = mrna.GetGeneXref();
                // A suppressing cross-reference says that the mRNA belongs to no gene, and this
                // overrides a shared database id.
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
            gene.GetLocation(), CSeqFeatData::eSubtype_mRNA, eOverlapFirstWithin, scope, opts,
            plugin);
        if (best) {
            mrnas.push_back(best);
        }
    }
}

// Goes by way of the mRNAs: each one found contributes its best coding region. Results are
// appended as they come, so two mRNAs that lead to the same coding region add it twice. The plugin
// is used only in the direct overlap search for a gene without mRNAs.
void GetCdssForGene(const CSeq_feat& gene, CScope& scope, TFeats& cdss, TFeatAssocOpts opts,
                    CGetOverlappingFeaturesPlugin* plugin)
{
    TFeats mrnas;
    GetMrnasForGene(gene, scope, mrnas, opts);
    if (mrnas.empty()) {
        CConstRef<CSeq_feat> best = GetBestOverlappingFeat(
            gene.GetLocation(), CSeqFeatData::eSubtype_cdregion, eOverlapSecondSubset, scope,
            opts, plugin);
        if (best) {
            cdss.push_back(best);
        }
        // Direct overlap is used only when there are no mRNAs. If mRNAs exist but none leads to a
        // coding region, nothing is added.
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
    // A local id is the most explicit link there is, so it wins before overlap, options or gene
    // suppression are considered. Only when it names no live gene in this entry does the scope
    // form decide.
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

// Takes no shortcut through local ids, unlike the single-result entry forms; it only supplies the
// entry's scope.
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
        // Remembers that a local id was given, whether or not it led anywhere. A coding region
        // that names mRNA 7 when no live mRNA 7 exists gets null, not the best overlapping mRNA,
        // since its own statement outranks a guess.
        bool had_local = false;
        for (const CRef<CSeqFeatXref>& xref : cds.GetXref()) {
            if (!xref->IsSetId() || !xref->GetId().IsLocal()) {
                continue;
            }
            had_local = true;
            // the last one found wins
            for (const CSeq_feat_Handle& fh : bsh.GetTSE_Handle().GetFeaturesWithId(
                     CSeqFeatData::eSubtype_mRNA, xref->GetId().GetLocal())) {
                if (fh && !fh.IsRemoved()) {
                    found = fh.GetOriginalSeq_feat();
                    // Ends only the search among features sharing this id. The outer loop goes on,
                    // and a later cross-reference may replace what was found.
                    break;
                }
            }
        }
        if (had_local) {
            return found;
        }
    }
    return GetBestOverlappingFeat(cds.GetLocation(), CSeqFeatData::eSubtype_mRNA,
                                  eOverlapFirstIntervals, scope);
}

// Decides by the number of pieces in the best gene's location. Off accepts a gene of one piece and
// respects strand; On ignores strand and wants at least two pieces. Only the single best gene is
// examined, so if it has the wrong shape the result is null and no runner-up is tried.
CConstRef<CSeq_feat> GetOverlappingGene(const CSeq_loc& loc, CScope& scope, ETransSplicing mode)
{
    switch (mode) {
    case eTransSplicing_Off: {
        CConstRef<CSeq_feat> gene = GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_gene,
                                                           eOverlapSecondWithin, scope, 0);
        return gene && s_PieceCount(gene->GetLocation()) > 1 ? CConstRef<CSeq_feat>() : gene;
    }
    case eTransSplicing_On: {
        CConstRef<CSeq_feat> gene =
            GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_gene, eOverlapSecondWithin,
                                   scope, fFeatAssoc_IgnoreStrand);
        return gene && s_PieceCount(gene->GetLocation()) < 2 ? CConstRef<CSeq_feat>() : gene;
    }
    case eTransSplicing_Both: {
        const ENa_strand strand = GetStrand(loc, &scope);
        CConstRef<CSeq_feat> gene = GetOverlappingGene(loc, scope, eTransSplicing_On);
        // The trans-spliced reading goes first because it ignores strand. If it fails, a location
        // on both strands or on mixed ones gets null, and the strand-aware search is kept for
        // locations with one definite strand.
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
    for (const CSeq_feat_Handle& fh : bioseq.GetTSE_Handle().GetGenesWithLocus(locus, use_tag)) {
        CConstRef<CSeq_feat> gene = fh.GetOriginalSeq_feat();
        // A location spanning several sequences has no single id, and such a gene is passed over
        // since it cannot be tied to this one sequence.
        const CSeq_id* id = gene->GetLocation().GetId();
        if (!id) {
            continue;
        }
        for (const CSeq_id_Handle& own : bioseq.GetId()) {
            const CSeq_id::ESeqIdMatch cmp = id->Compare(*own.GetSeqId());
            if (cmp == CSeq_id::eSeqIdMatch_Yes) {
                return gene;
            }
            // A definite mismatch means the gene lies on another sequence of the same entry, so
            // the remaining ids need no check. Any other outcome means this pair of ids could not
            // be compared, and the next id of the sequence gets its turn.
            if (cmp == CSeq_id::eSeqIdMatch_No) {
                break;
            }
        }
    }
    return CConstRef<CSeq_feat>();
}

// The locus tag is tried before the locus name. The name serves as fallback both when the tag is
// missing and when no gene on this sequence carries it.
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

// The first cross-reference that says something definite about the gene decides, so their order
// matters. Overlap is used only when none does, and the gene then has to contain the feature
// completely.
CConstRef<CSeq_feat> GetGeneForFeature(const CSeq_feat& feat, CScope& scope)
{
    if (feat.IsSetXref()) {
        // Only sequences already loaded are used. If this one is not, the answer is null, without
        // trying overlap, because the cross-references could not be checked.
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
            // An id without data may point to any kind of feature, so finding no gene under it
            // proves nothing and the loop goes on. With gene data beside it the id was meant for a
            // gene, and a failed lookup ends the search with null.
            if (xref->IsSetId() && xref->GetId().IsLocal() &&
                (!xref->IsSetData() || has_gene)) {
                std::vector<CSeq_feat_Handle> genes = bsh.GetTSE_Handle().GetFeaturesWithId(
                    CSeqFeatData::eSubtype_gene, xref->GetId().GetLocal());
                if (!genes.empty()) {
                    return genes.front().GetOriginalSeq_feat();
                }
                if (has_gene) {
                    return CConstRef<CSeq_feat>();
                }
                continue;
            }
            if (has_gene) {
                // This result is final even when null: a gene that is named but not found is not
                // replaced by one that merely overlaps.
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

// Goes from cheap evidence to costly: the feature's own flag, a "pseudogene" qualifier with any
// value, the gene data, gene cross-references, and last a lookup of the feature's gene.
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
        // A gene answers for itself here. This also ends the recursion at the bottom, which passes
        // in a gene and so goes one level deep at most.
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

// ---- labels ----

namespace feature {

namespace {

bool s_Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// The value of the first qualifier of that name, ignoring case; null
/// when there is none.
const std::string* s_QualNocase(const CSeq_feat& feat, const char* name)
{
    if (feat.IsSetQual()) {
        for (const CRef<CVb_qual>& qual : feat.GetQual()) {
            if (NStr::EqualNocase(qual->GetQual(), name)) {
                // Points into the feature, so it is valid only while the feature lives unchanged.
                // An empty value still gives a non-null pointer, which callers take as found.
                return &qual->GetVal();
            }
        }
    }
    return nullptr;
}

// Replaces whatever `tlabel` held, unlike the content helpers, which append. Protein features
// other than the plain protein subtype take their key from a different vocabulary.
void s_GetTypeLabel(const CSeq_feat& feat, std::string* tlabel, TFeatLabelFlags flags)
{
    const CSeqFeatData& data = feat.GetData();
    const CSeqFeatData::ESubtype subtype = data.GetSubtype();
    if (subtype == CSeqFeatData::eSubtype_bad) {
        *tlabel = data.IsImp() ? "[" + data.GetImp().GetKey() + "]" : "Unknown=0";
        return;
    }
    *tlabel = data.IsProt() && subtype != CSeqFeatData::eSubtype_prot
        ? data.GetKey(CSeqFeatData::eVocabulary_velbrin)
        : data.GetKey(CSeqFeatData::eVocabulary_full);
    // Imported features are marked by square brackets, so a key printed as X becomes [X]. The
    // exceptions are "CDS", which stays bare, and "variation", which is only capitalised.
    if (data.IsImp()) {
        if (*tlabel == "variation") {
            *tlabel = "Variation";
        }
        else if (*tlabel != "CDS") {
            *tlabel = "[" + *tlabel + "]";
        }
    }
    else if (data.IsRegion() && !(flags & fLabel_NoComments) && data.GetRegion() == "Domain" &&
             feat.IsSetComment()) {
        *tlabel = "Domain";
    }
}

// Fallback text when a feature offers nothing better. With fLabel_Type, a comment that does not
// already mention the type gets it as a prefix: type "tRNA" and comment "partial" give
// "tRNA-partial", while "tRNA fragment" is left alone. Without a usable comment the type label
// stands alone.
void s_CommentRule(const CSeq_feat& feat, std::string* label, const std::string& type_label,
                   TFeatLabelFlags flags)
{
    if (!(flags & fLabel_NoComments) && feat.IsSetComment() && !feat.GetComment().empty()) {
        if ((flags & fLabel_Type) && !s_Contains(feat.GetComment(), type_label)) {
            *label += type_label + "-" + feat.GetComment();
        }
        else {
            *label += feat.GetComment();
        }
    }
    else {
        *label += type_label;
    }
}

/// The three-letter name of a tRNA's amino acid; empty when the
/// one-letter code names no residue. Throws CBadIndex outside the tables.
std::string s_AminoAcid(const CTrna_ext::TAa& aa)
{
    // 255 serves as the "no residue" mark. It stays in place for an unset or unknown variant and
    // is tested at the end, before the table lookup. One-letter codes are mapped to the standard
    // numbering, while the two numeric variants are used as indexes directly.
    CSeqportUtil::TIndex index = 255;
    switch (aa.Which()) {
    case CTrna_ext::TAa::e_Iupacaa:
        index = CSeqportUtil::GetMapToIndex(
            CSeq_data::e_Iupacaa, CSeq_data::e_Vornstdaa,
            CSeqportUtil::GetIndex(CSeq_data::e_Iupacaa, std::string(1, char(aa.GetIupacaa()))));
        break;
    case CTrna_ext::TAa::e_Vorneaa:
        index = CSeqportUtil::GetMapToIndex(
            CSeq_data::e_Vorneaa, CSeq_data::e_Vornstdaa,
            CSeqportUtil::GetIndex(CSeq_data::e_Vorneaa, std::string(1, char(aa.GetVorneaa()))));
        break;
    case CTrna_ext::TAa::e_Vorn8aa:
        index = CSeqportUtil::TIndex(aa.GetVorn8aa());
        break;
    case CTrna_ext::TAa::e_Vornstdaa:
        index = CSeqportUtil::TIndex(aa.GetVornstdaa());
        break;
    default:
        break;
    }
    return index == 255 ? std::string() : CSeqportUtil::GetIupacaa3(index);
}

void s_RnaLabel(const CSeq_feat& feat, std::string* label, const std::string& type_label,
                TFeatLabelFlags flags)
{
    const CRNA_ref& rna = feat.GetData().GetRna();
    // An extension that is set but holds no variant is handled like a missing one; the switch
    // below would otherwise yield an empty label.
    if (!rna.IsSetExt() || rna.GetExt().Which() == CRNA_ref::TExt::e_not_set) {
        s_CommentRule(feat, label, type_label, flags);
        return;
    }
    const CRNA_ref::TExt& ext = rna.GetExt();
    switch (ext.Which()) {
    case CRNA_ref::TExt::e_Name: {
        std::string text = ext.GetName();
        // These three names only state the class of RNA, so the product qualifier is used when
        // there is one, as it says more.
        if (text == "ncRNA" || text == "tmRNA" || text == "misc_RNA") {
            const std::string& product = feat.GetNamedQual("product");
            if (!product.empty()) {
                text = product;
            }
        }
        if (flags & fLabel_Type) {
            *label += text.empty() ? type_label : text;
        }
        else if (text.empty()) {
            *label += type_label;
        }
        else if (!s_Contains(text, type_label)) {
            *label += type_label + "-" + text;
        }
        else {
            *label += text;
        }
        break;
    }
    case CRNA_ref::TExt::e_TRNA: {
        const CTrna_ext& trna = ext.GetTRNA();
        if (!trna.IsSetAa()) {
            s_CommentRule(feat, label, type_label, flags);
            break;
        }
        try {
            const std::string aa = s_AminoAcid(trna.GetAa());
            if (aa.empty()) {
                s_CommentRule(feat, label, type_label, flags);
            }
            if (flags & fLabel_Type) {
                *label += aa.empty() ? type_label : aa;
            }
            else {
                *label += type_label + "-" + aa;
            }
        }
        catch (CSeqportUtil::CBadIndex&) {
            s_CommentRule(feat, label, type_label, flags);
        }
        break;
    }
    case CRNA_ref::TExt::e_Gen:
        if (ext.GetGen().IsSetProduct()) {
            *label += ext.GetGen().GetProduct();
        }
        else if (ext.GetGen().IsSetClass()) {
            *label += ext.GetGen().GetClass();
        }
        else {
            s_CommentRule(feat, label, type_label, flags);
        }
        break;
    default:
        break;
    }
}

void s_DbtagRule(const CDbtag& tag, std::string* label)
{
    // Only tags of this one database contribute; others are dropped without leaving a separator.
    // Numbers get an "rs" prefix and text is taken as it is, so tags 12 and 34 give "rs12, rs34".
    if (!tag.IsSetDb() || tag.GetDb() != "movasc") {
        return;
    }
    if (!label->empty()) {
        *label += ", ";
    }
    if (tag.GetTag().IsId()) {
        *label += "rs" + NStr::IntToString(tag.GetTag().GetId());
    }
    else {
        *label += tag.GetTag().GetStr();
    }
}

void s_CdregionLabel(const CSeq_feat& feat, std::string* label, CScope* scope)
{
    // Both pointers refer into the feature's cross-references. The loop does not stop at a hit, so
    // the last protein and the last gene reference are the ones used.
    const CGene_ref* gene = nullptr;
    const CProt_ref* prot = nullptr;
    if (feat.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            if (xref->IsSetData() && xref->GetData().IsProt()) {
                prot = &xref->GetData().GetProt();
            }
            else if (xref->IsSetData() && xref->GetData().IsGene()) {
                gene = &xref->GetData().GetGene();
            }
        }
    }
    // The label sources are ranked: protein cross-reference, then the first protein feature on the
    // product sequence, then the gene. The first two return at once, so the reading frame text
    // further down is reached only when no protein was found.
    if (prot) {
        prot->GetLabel(label);
        return;
    }
    if (feat.IsSetProduct() && scope) {
        try {
            const CSeq_id& id = sequence::GetId(feat.GetProduct(), scope);
            CBioseq_Handle bsh = scope->GetBioseqHandle(id);
            if (bsh) {
                CFeat_CI it(bsh, SAnnotSelector(CSeqFeatData::e_Prot));
                if (it) {
                    it->GetOriginalFeature().GetData().GetProt().GetLabel(label);
                    return;
                }
            }
            else {
                ERR_POST(Error << "cannot find sequence: " + id.AsFastaString());
            }
        }
        catch (CObjmgrUtilException&) {
        }
    }
    if (gene) {
        gene->GetLabel(label);
    }
    // For a region marked as an open reading frame, the frame and the strand are spelled out.
    // Frame one on the plus strand gives "open reading frame: frame 1; positive strand".
    const CCdregion& cds = feat.GetData().GetCdregion();
    if (cds.IsSetOrf() && cds.GetOrf()) {
        *label += "open reading frame: ";
        switch (cds.IsSetFrame() ? cds.GetFrame() : CCdregion::eFrame_not_set) {
        case CCdregion::eFrame_not_set:
            *label += "frame not set; ";
            break;
        case CCdregion::eFrame_one:
            *label += "frame 1; ";
            break;
        case CCdregion::eFrame_two:
            *label += "frame 2; ";
            break;
        case CCdregion::eFrame_three:
            *label += "frame 3; ";
            break;
        default:
            break;
        }
        switch (sequence::GetStrand(feat.GetLocation(), scope)) {
        case eNa_strand_plus:
            *label += "positive strand";
            break;
        case eNa_strand_minus:
            *label += "negative strand";
            break;
        case eNa_strand_both:
            *label += "both strands";
            break;
        case eNa_strand_both_rev:
            *label += "both strands (reverse)";
            break;
        default:
            *label += "strand unknown";
            break;
        }
    }
}

// The order of the branches carries meaning. Site-ref and variation are handled whatever the
// flags; for other keys, fLabel_Type leaves the label empty on purpose, so that s_GetContentLabel
// fills in the qualifiers and the comment. The branches after that apply only when the type is not
// shown.
void s_ImpLabel(const CSeq_feat& feat, std::string* label, const std::string& type_label,
                TFeatLabelFlags flags)
{
    const std::string& key = feat.GetData().GetImp().GetKey();
    const bool quals_ok = !(flags & fLabel_NoQualifiers);
    if (NStr::EqualNocase(key, "Site-ref")) {
        if (feat.IsSetCit()) {
            feat.GetCit().GetLabel(label);
        }
    }
    else if (NStr::EqualNocase(key, "variation")) {
        if (feat.IsSetDbxref()) {
            for (const CRef<CDbtag>& tag : feat.GetDbxref()) {
                s_DbtagRule(*tag, label);
            }
        }
    }
    else if (flags & fLabel_Type) {
    }
    else if (NStr::EqualNocase(key, "CDS")) {
        *label += "[CDS]";
    }
    else if (NStr::EqualNocase(key, "repeat_unit") || NStr::EqualNocase(key, "repeat_region")) {
        const std::string* family = quals_ok ? s_QualNocase(feat, "rpt_family") : nullptr;
        *label += family ? *family : type_label;
    }
    else if (NStr::EqualNocase(key, "STS")) {
        const std::string* name = quals_ok ? s_QualNocase(feat, "standard_name") : nullptr;
        if (name) {
            *label += *name;
        }
        else if (!(flags & fLabel_NoComments) && feat.IsSetComment()) {
            // Only the part before the first semicolon is used: "marker A; mapped" gives "marker
            // A". Without a semicolon find returns npos, and substr then takes the whole comment.
            const std::string& comment = feat.GetComment();
            *label += comment.substr(0, comment.find(';'));
        }
        else {
            *label += type_label;
        }
    }
    else if (NStr::EqualNocase(key, "misc_feature")) {
    }
    else if (feat.IsSetQual() && quals_ok) {
        // The list can be set and yet empty, and the fallback below reads its first element, so
        // this case has to be caught beforehand.
        if (feat.GetQual().empty()) {
            *label += type_label;
        }
        else {
            // Qualifiers are tried in the order standard_name, function, number. If none is
            // present, the value of the first qualifier is used, whatever its name.
            const std::string* value = s_QualNocase(feat, "standard_name");
            if (!value) {
                value = s_QualNocase(feat, "function");
            }
            if (!value) {
                value = s_QualNocase(feat, "number");
            }
            *label += value ? *value : feat.GetQual().front()->GetVal();
        }
    }
}

void s_EnumName(const CEnumeratedTypeValues* values, int value, std::string* label)
{
    // With `false` as its second argument the lookup throws for a number that has no name;
    // catching that leaves the label as it was and lets the caller's general fallback take over.
    try {
        *label += values->FindName(value, false);
    }
    catch (std::exception&) {
        // a value without a name gives nothing
    }
}

// Builds the text in a local string so that "nothing found" can be recognised even when `label`
// already has content. `type_label` is dereferenced for RNA and imported features and must not be
// null.
void s_GetContentLabel(const CSeq_feat& feat, std::string* label, const std::string* type_label,
                       TFeatLabelFlags flags, CScope* scope)
{
    const CSeqFeatData& data = feat.GetData();
    const bool comments_ok = !(flags & fLabel_NoComments);
    std::string text;
    switch (data.Which()) {
    case CSeqFeatData::e_Gene:
        data.GetGene().GetLabel(&text);
        break;
    case CSeqFeatData::e_Org:
        data.GetOrg().GetLabel(&text);
        break;
    case CSeqFeatData::e_Cdregion:
        s_CdregionLabel(feat, &text, scope);
        break;
    case CSeqFeatData::e_Prot:
        data.GetProt().GetLabel(&text);
        break;
    case CSeqFeatData::e_Rna:
        s_RnaLabel(feat, &text, *type_label, flags);
        break;
    case CSeqFeatData::e_Pub:
        data.GetPub().GetPub().GetLabel(&text);
        break;
    case CSeqFeatData::e_Imp:
        s_ImpLabel(feat, &text, *type_label, flags);
        break;
    case CSeqFeatData::e_Region:
        // A region whose name merely contains "Domain" is described by its comment, which tells
        // more than the name. Note that s_GetTypeLabel asks for the exact word instead.
        if (s_Contains(data.GetRegion(), "Domain") && comments_ok && feat.IsSetComment()) {
            text = feat.GetComment();
        }
        else {
            text = data.GetRegion();
        }
        break;
    case CSeqFeatData::e_Comment:
        if (comments_ok && feat.IsSetComment()) {
            text = feat.GetComment();
        }
        break;
    case CSeqFeatData::e_Bond:
        s_EnumName(CSeqFeatData::GetTypeInfo_enum_EBond(), data.GetBond(), &text);
        break;
    case CSeqFeatData::e_Site:
        s_EnumName(CSeqFeatData::GetTypeInfo_enum_ESite(), data.GetSite(), &text);
        break;
    case CSeqFeatData::e_Psec_str:
        s_EnumName(CSeqFeatData::GetTypeInfo_enum_EPsec_str(), data.GetPsec_str(), &text);
        break;
    case CSeqFeatData::e_Rsite:
        if (data.GetRsite().IsStr()) {
            text = data.GetRsite().GetStr();
        }
        else {
            // A restriction site that is not a string is a database tag; a numeric id would mean
            // little to a reader, so it is shown as "?".
            const CObject_id& tag = data.GetRsite().GetDb().GetTag();
            text = tag.IsStr() ? tag.GetStr() : "?";
        }
        break;
    case CSeqFeatData::e_User:
        if (data.GetUser().IsSetClass()) {
            text = data.GetUser().GetClass();
        }
        else if (data.GetUser().IsSetType() && data.GetUser().GetType().IsStr()) {
            text = data.GetUser().GetType().GetStr();
        }
        break;
    case CSeqFeatData::e_Non_std_residue:
        text = data.GetNon_std_residue();
        break;
    case CSeqFeatData::e_Het:
        text = data.GetHet().Get();
        break;
    case CSeqFeatData::e_Biosrc:
    {
        const CBioSource& src = data.GetBiosrc();
        std::string org;
        if (src.IsSetOrg()) {
            src.GetOrg().GetLabel(&org);
        }
        std::string subs;
        if (src.IsSetSubtype()) {
            const CBioSource::TSubtype& list = src.GetSubtype();
            for (auto it = list.begin(); it != list.end(); ++it) {
                (*it)->GetLabel(&subs);
                // The separator goes between entries only, so none follows the last one, and none
                // is written while the text is still empty. With the subsource text "S1; S2" and
                // the organism "O", the final label is "S1; S2 (O)".
                if (!subs.empty()  &&  std::next(it) != list.end()) {
                    subs += "; ";
                }
            }
        }
        text = subs.empty() ? org : subs + " (" + org + ")";
        break;
    }
    case CSeqFeatData::e_Variation: {
        const CVariation_ref& var = data.GetVariation();
        if (var.IsSetId()) {
            s_DbtagRule(var.GetId(), &text);
        }
        if (var.IsSetName()) {
            text += (text.empty() ? "" : ", ") + var.GetName();
        }
        break;
    }
    default:
        break;
    }

    // General fallback for features that gave no text of their own. Qualifiers a with value 1 and
    // b without a value, plus the comment "note", give "/a=1 /b; note". The flags can switch off
    // either part.
    if (text.empty()) {
        if (feat.IsSetQual() && !(flags & fLabel_NoQualifiers)) {
            const char* sep = "/";
            for (const CRef<CVb_qual>& qual : feat.GetQual()) {
                text += sep + qual->GetQual();
                if (!qual->GetVal().empty()) {
                    text += "=" + qual->GetVal();
                }
                sep = " /";
            }
        }
        if (comments_ok && feat.IsSetComment()) {
            text += (text.empty() ? "" : "; ") + feat.GetComment();
        }
    }
    *label += text;
}

} // namespace

void GetLabel(const CSeq_feat& feat, std::string* label, TFeatLabelFlags flags, CScope* scope)
{
    if (!label) {
        return;
    }
    std::string type_label;
    s_GetTypeLabel(feat, &type_label, flags);
    // The separator is written before the content is known, so with both parts requested an empty
    // content leaves the label ending in ": ".
    if (flags & fLabel_Type) {
        *label += type_label;
        if (flags & fLabel_Content) {
            *label += ": ";
        }
    }
    // Content is also built when neither flag is set, so a flag value of 0 behaves like a request
    // for content.
    if (!(flags & fLabel_Type) || (flags & fLabel_Content)) {
        std::string content;
        s_GetContentLabel(feat, &content, &type_label, flags, scope);
        // The type label steps in only if it has not been written already; otherwise it would
        // appear twice.
        if (content.empty() && !(flags & fLabel_Type)) {
            content = type_label;
        }
        *label += content;
    }
}

void GetLabel(const CSeq_feat& feat, std::string* label, ELabelType type, CScope* scope)
{
    TFeatLabelFlags flags = 0;
    switch (type) {
    case eLabel_Type:
        flags = fLabel_Type;
        break;
    case eLabel_Content:
        flags = fLabel_Content;
        break;
    case eLabel_Both:
        flags = fLabel_Both;
        break;
    // An unknown type leaves the flags at 0, for which the other overload produces the content
    // label.
    default:
        break;
    }
    GetLabel(feat, label, flags, scope);
}

// Sorts by the full label first and uses the later fields only to break ties. Each field returns
// as soon as it differs; what is equal or cannot be compared falls through to the next, and false
// at the end means that the two are equivalent.
bool CFeatComparatorByLabel::Less(const CSeq_feat& f1, const CSeq_feat& f2, CScope* scope)
{
    std::string l1, l2;
    GetLabel(f1, &l1, fLabel_Both, scope);
    GetLabel(f2, &l2, fLabel_Both, scope);
    if (int cmp = NStr::CompareCase(l1, l2)) {
        return cmp < 0;
    }
    // Coding regions with equal labels are left as equivalent, so their comments, ids and other
    // fields do not influence the order.
    if (f1.GetData().IsCdregion() && f2.GetData().IsCdregion()) {
        return false;
    }
    // Presence is compared before value, so the getters below run only when both sides are set. A
    // feature without a comment comes before one that has it.
    if (f1.IsSetComment() != f2.IsSetComment()) {
        return !f1.IsSetComment();
    }
    if (f1.IsSetComment()) {
        if (int cmp = NStr::CompareCase(f1.GetComment(), f2.GetComment())) {
            return cmp < 0;
        }
    }
    if (f1.IsSetId() != f2.IsSetId()) {
        // Here the order is the reverse of that for comments: a feature with an id comes first.
        return f1.IsSetId();
    }
    if (f1.IsSetId()) {
        const CFeat_id& id1 = f1.GetId();
        const CFeat_id& id2 = f2.GetId();
        // Ids of different kinds are ordered by kind, since their values cannot be compared.
        // Within one kind only local ids are compared further; others count as equal at this
        // point.
        if (id1.Which() != id2.Which()) {
            return id1.Which() < id2.Which();
        }
        if (id1.IsLocal()) {
            const CObject_id& o1 = id1.GetLocal();
            const CObject_id& o2 = id2.GetLocal();
            if (o1.Which() != o2.Which()) {
                return o1.Which() < o2.Which();
            }
            if (o1.IsId() && o1.GetId() != o2.GetId()) {
                return o1.GetId() < o2.GetId();
            }
            if (o1.IsStr()) {
                // String ids are compared without regard to case, so "A1" and "a1" tie here and
                // the gene comparison below may still separate them.
                if (int cmp = NStr::CompareNocase(o1.GetStr(), o2.GetStr())) {
                    return cmp < 0;
                }
            }
        }
    }
    if (f1.GetData().IsGene() && f2.GetData().IsGene()) {
        const CGene_ref& g1 = f1.GetData().GetGene();
        const CGene_ref& g2 = f2.GetData().GetGene();
        if (g1.IsSetLocus_tag() != g2.IsSetLocus_tag()) {
            // Genes without a locus tag come before those with one; between two tags the
            // comparison respects case and is the last word.
            return !g1.IsSetLocus_tag();
        }
        if (g1.IsSetLocus_tag()) {
            return NStr::CompareCase(g1.GetLocus_tag(), g2.GetLocus_tag()) < 0;
        }
    }
    return false;
}

} // namespace feature
} // namespace objects
} // namespace vorn
