// The features of a type that overlap a location, scored by how closely
// they fit it, and the best of them.

#include <objmgr/util/sequence.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <algorithm>

namespace vorn {
namespace objects {
namespace sequence {

// Compared as the complete exception text, with upper and lower case distinct, so a text that adds
// anything to it does not match.
const char* const kRibosomalSlippageText = "ribosomal slippage";

namespace {

// Stands for a sequence that is linear or whose topology could not be found out. It is passed on
// to the overlap tests in place of a circle length.
const TSeqPos kNoCircle = kInvalidSeqPos;

bool s_IsCircular(const CBioseq_Handle& bsh)
{
    return bsh.IsSetInst_Topology() &&
           bsh.GetInst_Topology() == CSeq_inst::eTopology_circular;
}

/// Only whole, interval, packed-interval, point, packed-point and mix
/// locations tell their bioseq and range.
bool s_HasPlainRange(const CSeq_loc& loc)
{
    // A whole location gives false here. GetOverlappingFeatures handles that kind before it asks,
    // because its range does not come from GetStart and GetStop.
    switch (loc.Which()) {
    case CSeq_loc::e_Int:
    case CSeq_loc::e_Packed_int:
    case CSeq_loc::e_Pnt:
    case CSeq_loc::e_Packed_pnt:
    case CSeq_loc::e_Mix:
        return true;
    default:
        return false;
    }
}

CRef<CSeq_interval> s_Interval(const CSeq_id& id, TSeqPos from, TSeqPos to, bool set_strand,
                               ENa_strand strand)
{
    CRef<CSeq_interval> ival(new CSeq_interval);
    ival->SetId().Assign(id);
    ival->SetFrom(from);
    ival->SetTo(to);
    // An interval without a set strand is not the same as one set to unknown, so the field is left
    // untouched when the source location had none.
    if (set_strand) {
        ival->SetStrand(strand);
    }
    return ival;
}

bool s_IsRibosomalSlippage(const CSeq_feat& feat)
{
    return feat.IsSetExcept() && feat.GetExcept() && feat.IsSetExcept_text() &&
           feat.GetExcept_text() == kRibosomalSlippageText;
}

// Expects the list in ascending order of score, as GetOverlappingFeatures leaves it. The smallest
// score is at the front and the largest at the back, and an empty list gives a null reference.
CConstRef<CSeq_feat> s_Pick(const TFeatScoreList& feats, TFeatAssocOpts opts)
{
    if (feats.empty()) {
        return CConstRef<CSeq_feat>();
    }
    return (opts & fFeatAssoc_LargestScore) ? feats.back().second : feats.front().second;
}

/// The iterator of a search without a split location: the bioseq's range
/// when the bioseq is known, else the location itself.
CFeat_CI* s_PlainIterator(const CBioseq_Handle& bsh, const CRange<TSeqPos>& range,
                          ENa_strand strand, const CSeq_loc& loc, const SAnnotSelector& sel,
                          CScope& scope)
{
    // The caller owns the returned iterator and puts it into a unique_ptr at once. With a known
    // bioseq the location itself is not used, so range and strand must already describe it.
    if (bsh) {
        return new CFeat_CI(bsh, range, strand, sel);
    }
    return new CFeat_CI(scope, loc, sel);
}

} // namespace

// Orders by score first. Two genes with equal scores and identical locations are ordered by label,
// which makes the choice between them repeatable. Other pairs count as equal, and the stable sort
// keeps them in the order found.
bool COverlapPairLess::operator()(const TFeatScoreList::value_type& x,
                                  const TFeatScoreList::value_type& y) const
{
    if (x.first != y.first) {
        return x.first < y.first;
    }
    if (Compare(x.second->GetLocation(), y.second->GetLocation(), m_Scope, fCmpOverlap) !=
        eLocIdentical) {
        return false;
    }
    if (!x.second->IsSetData() || !x.second->GetData().IsGene() ||
        !y.second->IsSetData() || !y.second->GetData().IsGene()) {
        return false;
    }
    std::string x_label, y_label;
    x.second->GetData().GetGene().GetLabel(&x_label);
    y.second->GetData().GetGene().GetLabel(&y_label);
    return x_label < y_label;
}

// Appends the matching features to feats and sorts the list by score. It works out bioseq and
// range, builds a selector, runs the iterator and scores each candidate against the query. A
// plug-in is called in a fixed order: processSAnnotSelector, setUpFeatureIterator and processLoc
// once each, then processMainLoop and postProcessDiffAmount for the candidates. Entries already in
// feats are kept and sorted along with the new ones.
void GetOverlappingFeatures(const CSeq_loc& loc, CSeqFeatData::E_Choice type,
                            CSeqFeatData::ESubtype subtype, EOverlapType overlap,
                            TFeatScoreList& feats, CScope& scope, TFeatAssocOpts opts,
                            CGetOverlappingFeaturesPlugin* plugin)
{
    // This sets how the iterator preselects features, by intervals or by total range. The exact
    // test comes later and uses the caller's overlap type.
    SAnnotSelector::EOverlapType sel_overlap = SAnnotSelector::eOverlapByIntervals;
    bool swap = false;
    switch (overlap) {
    case eOverlapAnyExtremes:
    case eOverlapSecondWithin:
    case eOverlapFirstWithin:
        sel_overlap = SAnnotSelector::eOverlapByTotalRange;
        break;
    case eOverlapSecondSubset:
    case eOverlapFirstSubset:
    case eOverlapSecondIntervals:
    case eOverlapFirstIntervals:
    case eOverlapAnyPair:
        // For these types the query goes in as the first location and the feature as the second.
        // For the others, such as eOverlapSecondWithin, the feature is first and the query second.
        swap = true;
        break;
    default:
        break;
    }

    try {
        CBioseq_Handle bsh;
        TSeqPos start = kInvalidSeqPos, stop = kInvalidSeqPos;
        ENa_strand strand = eNa_strand_unknown;
        bool has_strand = false;
        if (loc.IsWhole()) {
            bsh = scope.GetBioseqHandle(loc.GetWhole());
            // The end is not known yet, so the range runs from 0 to the largest value that is
            // still distinct from kInvalidSeqPos. As the start is 0, such a range can never look
            // as if it crossed the origin.
            start = 0;
            stop = kInvalidSeqPos - 1;
        }
        else if (s_HasPlainRange(loc)) {
            const CSeq_id* id = nullptr;
            // A location on more than one sequence gives no single id here, so bsh stays empty and
            // the search runs on the location itself.
            if (loc.CheckId(id, false) && id) {
                bsh = scope.GetBioseqHandle(*id);
                start = loc.GetStart(eExtreme_Positional);
                stop = loc.GetStop(eExtreme_Positional);
                if (loc.IsSetStrand()) {
                    strand = loc.GetStrand();
                    has_strand = true;
                }
            }
        }

        TSeqPos circular_len = kNoCircle;
        CConstRef<CSeq_id> split_id;
        try {
            if (bsh) {
                // split_id is set for a known bioseq only if it is circular. A linear one is
                // therefore never split, whatever its start and stop say.
                if (s_IsCircular(bsh)) {
                    circular_len = bsh.GetBioseqLength();
                    split_id = bsh.GetSeqId();
                }
            }
            else {
                const CSeq_id* id = nullptr;
                // This call may throw when the location has no single id. The handler below takes
                // that as no circle, and the search continues.
                loc.CheckId(id, true);
                if (id) {
                    split_id.Reset(id);
                    CBioseq_Handle found = scope.GetBioseqHandle(*id);
                    if (found && s_IsCircular(found)) {
                        circular_len = found.GetBioseqLength();
                    }
                }
            }
        }
        catch (std::exception&) {
            circular_len = kNoCircle;
        }

        CRef<CSeq_loc> split_loc;
        // A stop before the start means that the location runs across the origin, which one range
        // cannot express. On a circle of 1000 with start 900 and stop 99, the search covers 0 to
        // 99 and 900 to 999. Without a known length the second interval is left open up to
        // kNoCircle.
        if (split_id && stop < start) {
            split_loc.Reset(new CSeq_loc);
            CPacked_seqint::Tdata& ivals = split_loc->SetPacked_int().Set();
            CRef<CSeq_interval> a = s_Interval(*split_id, 0, stop, has_strand, strand);
            CRef<CSeq_interval> b =
                s_Interval(*split_id, start,
                           circular_len == kNoCircle ? kNoCircle : circular_len - 1,
                           has_strand, strand);
            if (has_strand &&
                (strand == eNa_strand_minus || strand == eNa_strand_both_rev)) {
                ivals.push_back(b);
                ivals.push_back(a);
            }
            else {
                ivals.push_back(a);
                ivals.push_back(b);
            }
        }

        SAnnotSelector sel(type);
        if (subtype != CSeqFeatData::eSubtype_any) {
            // the subtype brings its own feature type
            sel.SetFeatSubtype(subtype);
        }
        sel.SetOverlapType(sel_overlap);
        sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_SameEntry);
        if (opts & fFeatAssoc_IgnoreStrand) {
            sel.SetIgnoreStrand();
            // A location that was not split still needs its lower end first to make a usable
            // range.
            if (!split_id && stop < start) {
                std::swap(start, stop);
            }
        }
        CRange<TSeqPos> range(start, stop == kInvalidSeqPos ? kInvalidSeqPos : stop + 1);

        if (plugin) {
            plugin->processSAnnotSelector(sel);
        }

        std::unique_ptr<CFeat_CI> feat_it;
        // A plug-in takes over the choice of the iterator completely, so the split location built
        // above is used only without one.
        if (plugin) {
            plugin->setUpFeatureIterator(bsh, feat_it, circular_len, range, loc, sel, scope,
                                         strand);
        }
        else if (split_loc) {
            if (!bsh) {
                sel.SetUnresolvedFlag(SAnnotSelector::eUnresolved_Search);
            }
            feat_it.reset(new CFeat_CI(scope, *split_loc, sel));
        }
        else {
            // With no bioseq at hand the id cannot be resolved, so the selector is told to search
            // for annotations on it anyway.
            if (!bsh) {
                sel.SetUnresolvedFlag(SAnnotSelector::eUnresolved_Search);
            }
            feat_it.reset(s_PlainIterator(bsh, range, strand, loc, sel, scope));
        }

        CRef<CSeq_loc> query(new CSeq_loc);
        // The query is a copy, because its strand and the plug-in may change it while the caller's
        // location is constant.
        query->Assign(loc);
        TOverlapFlags flags = 0;
        if (opts & fFeatAssoc_IgnoreStrand) {
            // Query and candidates are all put on plus, so that strand cannot make them differ.
            // The flag also sends scoring through TestForOverlapEx, which takes flags in place of
            // the circle length.
            query->SetStrand(eNa_strand_plus);
            flags = fOvlIgnoreTopology;
        }
        if (plugin) {
            plugin->processLoc(bsh, query, circular_len);
        }

        if (!feat_it) {
            VORN_THROW(CObjmgrUtilException, eBadLocation,
                       "the plug-in set up no feature iterator");
        }
        for (CFeat_CI& it = *feat_it; it; ++it) {
            // Only the reference is copied. A plug-in that points it at another location affects
            // this candidate alone, but one that edits the location in place changes it for the
            // following candidates too.
            CRef<CSeq_loc> this_query = query;
            CRef<CSeq_loc> candidate(new CSeq_loc);
            candidate->Assign(it->GetOriginalFeature().GetLocation());
            if (opts & fFeatAssoc_IgnoreStrand) {
                candidate->SetStrand(eNa_strand_plus);
            }
            // Fresh copies for each candidate, so that a plug-in's change for one feature does not
            // carry over to the next.
            EOverlapType this_overlap = overlap;
            bool this_swap = swap;
            if (plugin) {
                bool skip = false;
                plugin->processMainLoop(skip, this_query, candidate, this_overlap, this_swap,
                                        bsh, *it, circular_len, sel_overlap);
                if (skip) {
                    continue;
                }
            }
            try {
                const CSeq_loc& first = this_swap ? *this_query : *candidate;
                const CSeq_loc& second = this_swap ? *candidate : *this_query;
                // The score measures how far the two locations differ, and a negative one means
                // that they do not overlap in the required way. The plug-in may still change it,
                // so it can also reject a candidate by making it negative.
                Int8 score = flags == 0
                    ? TestForOverlap64(first, second, this_overlap, circular_len, &scope)
                    : TestForOverlapEx(first, second, this_overlap, &scope, flags);
                if (plugin) {
                    plugin->postProcessDiffAmount(score, this_query, candidate, scope, sel,
                                                  circular_len);
                }
                if (score < 0) {
                    continue;
                }
                CConstRef<CSeq_feat> mapped = it->GetSeq_feat();
                if (overlap == eOverlapSecondWithin) {
                    // extremes alone would keep a candidate whose gap skips
                    // part of the query
                    ELocCompare cmp = Compare(mapped->GetLocation(), loc, &scope, fCmpOverlap);
                    // Take a feature with intervals 0 to 99 and 200 to 299 and a query at 120 to
                    // 130. The query lies within the extremes 0 to 299 but in neither interval, so
                    // the feature is dropped here.
                    if (cmp != eLocHoldsOther && cmp != eLocIdentical) {
                        continue;
                    }
                }
                feats.emplace_back(score, mapped);
            }
            catch (CObjmgrUtilException&) {
                // this candidate only
            }
        }
    }
    catch (std::exception&) {
        // what was gathered stays
    }
    // Runs also after a caught exception, so the features gathered up to then reach the caller in
    // the order that s_Pick relies on.
    std::stable_sort(feats.begin(), feats.end(), COverlapPairLess(&scope));
}

CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_loc& loc, CSeqFeatData::E_Choice type,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts,
                                            CGetOverlappingFeaturesPlugin* plugin)
{
    TFeatScoreList feats;
    GetOverlappingFeatures(loc, type, CSeqFeatData::eSubtype_any, overlap, feats, scope, opts,
                           plugin);
    return s_Pick(feats, opts);
}

CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_loc& loc,
                                            CSeqFeatData::ESubtype subtype,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts,
                                            CGetOverlappingFeaturesPlugin* plugin)
{
    TFeatScoreList feats;
    // The feature type follows from the subtype, so the two cannot contradict each other in the
    // selector.
    GetOverlappingFeatures(loc, CSeqFeatData::GetTypeFromSubtype(subtype), subtype, overlap,
                           feats, scope, opts, plugin);
    return s_Pick(feats, opts);
}

CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_feat& feat,
                                            CSeqFeatData::ESubtype subtype,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts,
                                            CGetOverlappingFeaturesPlugin* plugin)
{
    // Certain pairs of mRNA, coding region and gene have functions of their own, as do variations.
    // Those calls receive neither overlap nor the plug-in, which count only for the plain location
    // search at the end.
    const CSeqFeatData::ESubtype own = feat.GetData().GetSubtype();
    if (own == CSeqFeatData::eSubtype_mRNA && subtype == CSeqFeatData::eSubtype_gene) {
        return GetBestGeneForMrna(feat, scope, opts);
    }
    if (own == CSeqFeatData::eSubtype_mRNA && subtype == CSeqFeatData::eSubtype_cdregion) {
        return GetBestCdsForMrna(feat, scope, opts);
    }
    if (own == CSeqFeatData::eSubtype_cdregion && subtype == CSeqFeatData::eSubtype_gene) {
        return GetBestGeneForCds(feat, scope, opts);
    }
    if (own == CSeqFeatData::eSubtype_cdregion && subtype == CSeqFeatData::eSubtype_mRNA) {
        return GetBestMrnaForCds(feat, scope, opts);
    }
    if (own == CSeqFeatData::eSubtype_variation) {
        return GetBestOverlapForSNP(feat, subtype, scope, true);
    }
    return GetBestOverlappingFeat(feat.GetLocation(), subtype, overlap, scope, opts, plugin);
}

CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_feat& feat,
                                            CSeqFeatData::E_Choice type,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts,
                                            CGetOverlappingFeaturesPlugin* plugin)
{
    switch (type) {
    case CSeqFeatData::e_Cdregion:
        return GetBestOverlappingFeat(feat, CSeqFeatData::eSubtype_cdregion, overlap, scope,
                                      opts, plugin);
    case CSeqFeatData::e_Gene:
        return GetBestOverlappingFeat(feat, CSeqFeatData::eSubtype_gene, overlap, scope,
                                      opts, plugin);
    case CSeqFeatData::e_Rna: {
        // An mRNA is preferred to other RNA. Only when none is found does the search fall through
        // to features of any RNA subtype, and then by location alone.
        CConstRef<CSeq_feat> mrna = GetBestOverlappingFeat(
            feat, CSeqFeatData::eSubtype_mRNA, overlap, scope, opts, plugin);
        if (mrna) {
            return mrna;
        }
        break;
    }
    default:
        break;
    }
    return GetBestOverlappingFeat(feat.GetLocation(), type, overlap, scope, opts, plugin);
}

CConstRef<CSeq_feat> GetOverlappingmRNA(const CSeq_loc& loc, CScope& scope)
{
    // The feature must hold the whole location within its intervals, as GetOverlappingFeatures
    // checks for this overlap type. The smallest score wins, which favours the feature that
    // exceeds the location least. The four functions below work the same way for their own
    // subtypes.
    return GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_mRNA, eOverlapSecondWithin,
                                  scope);
}

CConstRef<CSeq_feat> GetOverlappingCDS(const CSeq_loc& loc, CScope& scope)
{
    return GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_cdregion,
                                  eOverlapSecondWithin, scope);
}

CConstRef<CSeq_feat> GetOverlappingPub(const CSeq_loc& loc, CScope& scope)
{
    return GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_pub, eOverlapSecondWithin,
                                  scope);
}

CConstRef<CSeq_feat> GetOverlappingSource(const CSeq_loc& loc, CScope& scope)
{
    return GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_biosrc, eOverlapSecondWithin,
                                  scope);
}

CConstRef<CSeq_feat> GetOverlappingOperon(const CSeq_loc& loc, CScope& scope)
{
    return GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_operon, eOverlapSecondWithin,
                                  scope);
}

namespace {

CConstRef<CSeq_feat> s_BestOverlapForSNP(const CSeq_feat& snp, CSeqFeatData::E_Choice type,
                                         CSeqFeatData::ESubtype subtype, CScope& scope,
                                         bool both_strands)
{
    TFeatScoreList feats;
    GetOverlappingFeatures(snp.GetLocation(), type, subtype, eOverlapSecondWithin, feats,
                           scope);
    // A hit on the variation's own strand is final, even if the other strand has a closer one.
    if (!feats.empty()) {
        return feats.front().second;
    }
    if (!both_strands) {
        return CConstRef<CSeq_feat>();
    }
    CSeq_loc flipped;
    flipped.Assign(snp.GetLocation());
    // An unknown strand is tried as minus, since the first search already ran with it unchanged.
    // Only the copy is turned, so the variation itself keeps its strand.
    switch (flipped.GetStrand()) {
    case eNa_strand_plus:
        flipped.SetStrand(eNa_strand_minus);
        break;
    case eNa_strand_minus:
    case eNa_strand_unknown:
        flipped.SetStrand(flipped.GetStrand() == eNa_strand_minus ? eNa_strand_plus
                                                                  : eNa_strand_minus);
        break;
    default:
        break;
    }
    feats.clear();
    GetOverlappingFeatures(flipped, type, subtype, eOverlapSecondWithin, feats, scope);
    return feats.empty() ? CConstRef<CSeq_feat>() : feats.front().second;
}

} // namespace

CConstRef<CSeq_feat> GetBestOverlapForSNP(const CSeq_feat& snp, CSeqFeatData::E_Choice type,
                                          CScope& scope, bool both_strands)
{
    return s_BestOverlapForSNP(snp, type, CSeqFeatData::eSubtype_any, scope, both_strands);
}

CConstRef<CSeq_feat> GetBestOverlapForSNP(const CSeq_feat& snp,
                                          CSeqFeatData::ESubtype subtype, CScope& scope,
                                          bool both_strands)
{
    // Both public forms share one search. This one derives the type from the subtype, while the
    // form by type leaves the subtype open.
    return s_BestOverlapForSNP(snp, CSeqFeatData::GetTypeFromSubtype(subtype), subtype, scope,
                               both_strands);
}

// ---- the coding region of an mRNA ----

void CCdsForMrnaPlugin::processSAnnotSelector(SAnnotSelector& sel)
{
    // This plug-in wraps an optional second one and passes each call on to it. Without one, the
    // selector stays as it was built.
    if (m_Wrapped) {
        m_Wrapped->processSAnnotSelector(sel);
    }
}

void CCdsForMrnaPlugin::setUpFeatureIterator(CBioseq_Handle& bioseq,
                                             std::unique_ptr<CFeat_CI>& feat_it,
                                             TSeqPos circular_len, CRange<TSeqPos>& range,
                                             const CSeq_loc& loc, SAnnotSelector& sel,
                                             CScope& scope, ENa_strand strand)
{
    // With a plug-in present, GetOverlappingFeatures creates no iterator itself, so one has to be
    // set here. The wrapped plug-in does it if there is one, otherwise the plain search is used.
    if (m_Wrapped) {
        m_Wrapped->setUpFeatureIterator(bioseq, feat_it, circular_len, range, loc, sel, scope,
                                        strand);
        return;
    }
    feat_it.reset(s_PlainIterator(bioseq, range, strand, loc, sel, scope));
}

void CCdsForMrnaPlugin::processLoc(CBioseq_Handle& bioseq, CRef<CSeq_loc>& loc,
                                   TSeqPos circular_len)
{
    if (m_Wrapped) {
        m_Wrapped->processLoc(bioseq, loc, circular_len);
    }
}

void CCdsForMrnaPlugin::processMainLoop(bool& skip, CRef<CSeq_loc>& loc,
                                        CRef<CSeq_loc>& candidate_loc, EOverlapType& overlap,
                                        bool& swap, CBioseq_Handle& bioseq,
                                        const CMappedFeat& feat, TSeqPos circular_len,
                                        SAnnotSelector::EOverlapType sel_overlap)
{
    // a slipping coding region reads one base twice, so its intervals
    // cannot line up with the mRNA's
    if (s_IsRibosomalSlippage(feat.GetOriginalFeature())) {
        // Asks only that the intervals of one location lie inside those of the other, without
        // matching boundaries. The change reaches the caller's copy for this candidate, so other
        // coding regions keep the requested test.
        overlap = eOverlapSecondSubset;
    }
    // The wrapped plug-in runs second. It sees the relaxed overlap type and has the last word on
    // it, and on whether the candidate is skipped.
    if (m_Wrapped) {
        m_Wrapped->processMainLoop(skip, loc, candidate_loc, overlap, swap, bioseq, feat,
                                   circular_len, sel_overlap);
    }
}

void CCdsForMrnaPlugin::postProcessDiffAmount(Int8& score, CRef<CSeq_loc>& loc,
                                              CRef<CSeq_loc>& candidate_loc, CScope& scope,
                                              SAnnotSelector& sel, TSeqPos circular_len)
{
    // The score is left alone here, so without a wrapped plug-in the value from the overlap test
    // decides.
    if (m_Wrapped) {
        m_Wrapped->postProcessDiffAmount(score, loc, candidate_loc, scope, sel, circular_len);
    }
}

} // namespace sequence
} // namespace objects
} // namespace vorn
