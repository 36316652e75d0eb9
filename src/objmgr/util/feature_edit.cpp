// Coding regions kept consistent with their proteins, and features edited
// through edit handles: ids renumbered, features moved and added.

#include <objmgr/util/feature.hpp>
#include <objmgr/util/sequence.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/scope_transaction.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/general/Object_id.hpp>

namespace vorn {
namespace objects {
namespace feature {

// ---- coding regions ----

CRef<CSeq_loc_Mapper> CreateSeqLocMapperFromFeat(const CSeq_feat& feat,
                                                 CSeq_loc_Mapper::EFeatMapDirection dir,
                                                 CScope* scope)
{
    // Each refusal below comes back as a null reference, so a caller has to test the result before
    // mapping with it. A mapper is made only for a feature that has a product, no disqualifying
    // exception and a biological start that is neither truncated nor partial.
    if (!feat.IsSetProduct()) {
        return CRef<CSeq_loc_Mapper>();
    }
    // When a text is set it alone decides and the except flag is not read. The comparison is
    // exact: "mismatches in translation" goes on, while a longer text that merely contains those
    // words is refused. The flag counts only for a feature without a text.
    if (feat.IsSetExcept_text()) {
        const std::string& text = feat.GetExcept_text();
        if (text != "mismatches in translation" && text != "mismatches in transcription") {
            return CRef<CSeq_loc_Mapper>();
        }
    }
    else if (feat.IsSetExcept() && feat.GetExcept()) {
        return CRef<CSeq_loc_Mapper>();
    }
    const CSeq_loc& loc = feat.GetLocation();
    if (loc.IsTruncatedStart(eExtreme_Biological) || loc.IsPartialStart(eExtreme_Biological)) {
        return CRef<CSeq_loc_Mapper>();
    }
    return CRef<CSeq_loc_Mapper>(new CSeq_loc_Mapper(feat, dir, scope));
}

// Brings the partial flag in line with the location, which is taken as the truth. One open end is
// enough to set the flag, and it is removed only when both ends are complete. The result is true
// only when the flag was changed here.
bool AdjustFeaturePartialFlagForLocation(CSeq_feat& feat)
{
    const CSeq_loc& loc = feat.GetLocation();
    bool partial = loc.IsPartialStart(eExtreme_Biological) ||
        loc.IsPartialStop(eExtreme_Biological);
    if (feat.IsSetPartial() && feat.GetPartial()) {
        if (partial) {
            return false;
        }
        feat.ResetPartial();
        return true;
    }
    if (!partial) {
        return false;
    }
    feat.SetPartial(true);
    return true;
}

// Ends are read and written in biological terms, so strand does not matter. A minus-strand coding
// region on 100..400 that is open at 400 has an open start, and its protein feature becomes open
// at position 0.
bool CopyFeaturePartials(CSeq_feat& dst, const CSeq_feat& src)
{
    const CSeq_loc& from = src.GetLocation();
    bool start = from.IsPartialStart(eExtreme_Biological);
    bool stop = from.IsPartialStop(eExtreme_Biological);
    CSeq_loc& to = dst.SetLocation();
    // With both ends equal the location needs no edit, but the flag may still disagree with it, so
    // the answer is whatever the flag adjustment reports.
    if (to.IsPartialStart(eExtreme_Biological) == start &&
        to.IsPartialStop(eExtreme_Biological) == stop) {
        return AdjustFeaturePartialFlagForLocation(dst);
    }
    to.SetPartialStart(start, eExtreme_Biological);
    to.SetPartialStop(stop, eExtreme_Biological);
    // The flag is derived from the ends and therefore follows both setters. Its own result is
    // dropped because the location has already changed.
    AdjustFeaturePartialFlagForLocation(dst);
    return true;
}

// Makes the molecule a peptide and derives its completeness from the ends of the coding region. An
// open start alone gives no_left, an open stop alone no_right, both together no_ends; biological
// ends are used because the protein runs from the biological start on either strand.
bool AdjustProteinMolInfoToMatchCDS(CMolInfo& molinfo, const CSeq_feat& cds)
{
    bool changed = false;
    if (!molinfo.IsSetBiomol() || molinfo.GetBiomol() != CMolInfo::eBiomol_peptide) {
        molinfo.SetBiomol(CMolInfo::eBiomol_peptide);
        changed = true;
    }
    const CSeq_loc& loc = cds.GetLocation();
    bool ps = loc.IsPartialStart(eExtreme_Biological);
    bool pe = loc.IsPartialStop(eExtreme_Biological);
    if (ps || pe) {
        CMolInfo::ECompleteness wanted = ps && pe ? CMolInfo::eCompleteness_no_ends
            : ps ? CMolInfo::eCompleteness_no_left : CMolInfo::eCompleteness_no_right;
        if (!molinfo.IsSetCompleteness() || molinfo.GetCompleteness() != wanted) {
            molinfo.SetCompleteness(wanted);
            changed = true;
        }
        return changed;
    }
    if (molinfo.IsSetCompleteness() &&
        molinfo.GetCompleteness() == CMolInfo::eCompleteness_complete) {
        return changed;
    }
    molinfo.ResetCompleteness();
    return true;
}

// Tells whether loc begins on the first base of a codon and finishes on the last one. Both ends
// become offsets from the biological start, counted along the intervals of the coding region, so
// introns and strand drop out of the arithmetic. An end outside the coding region gives
// TSeqPos(-1).
EFrameCheck IsLocationInFrame(const CSeq_feat_Handle& cds, const CSeq_loc& loc)
{
    const CSeq_loc& cds_loc = cds.GetLocation();
    TSeqPos start = sequence::LocationOffset(cds_loc, loc, sequence::eOffsetFromBioStart);
    const CSeq_id* last_id = 0;
    // Keeps the id of the last interval, since the point built for the stop must name the sequence
    // it lies on. An empty loc leaves last_id null and the stop at TSeqPos(-1).
    for (CSeq_loc_CI it(loc); it; ++it) {
        last_id = &it.GetSeq_id();
    }
    TSeqPos stop = TSeqPos(-1);
    if (last_id) {
        CSeq_loc point;
        point.SetPnt().SetPoint(loc.GetStop(eExtreme_Biological));
        point.SetPnt().SetId().Assign(*last_id);
        stop = sequence::LocationOffset(cds_loc, point, sequence::eOffsetFromBioStart);
    }
    if (start == TSeqPos(-1) && stop == TSeqPos(-1)) {
        return eFrameCheck_NotInCds;
    }
    CScope* scope = &cds.GetScope();
    // One end inside the coding region is not enough: the whole of loc must be held by it or
    // identical to it. A loc that runs across an intron is refused here although both its ends
    // have offsets.
    sequence::ELocCompare cmp = sequence::Compare(cds_loc, loc, scope);
    if (cmp != sequence::eLocHoldsOther && cmp != sequence::eLocIdentical) {
        return eFrameCheck_NotInCds;
    }
    // Bases to skip before the first codon. Adding 3 before subtracting e keeps the unsigned sums
    // below from wrapping. With frame two e is 1: a start offset of 1 gives (1 + 3 - 1) % 3 = 0, a
    // good start, and a stop offset of 3 gives 5 % 3 = 2, the last base of a codon.
    TSeqPos e = 0;
    if (cds.GetData().IsCdregion() && cds.GetData().GetCdregion().IsSetFrame()) {
        switch (cds.GetData().GetCdregion().GetFrame()) {
        case CCdregion::eFrame_two:   e = 1; break;
        case CCdregion::eFrame_three: e = 2; break;
        default:                      break;
        }
    }
    TSeqPos length = sequence::GetLength(cds_loc, scope);
    bool bad_start = (start + 3 - e) % 3 != 0;
    bool good_stop = (stop + 3 - e) % 3 == 2 && e < stop && stop <= length;
    bool partial_start = loc.IsPartialStart(eExtreme_Biological);
    bool partial_stop = loc.IsPartialStop(eExtreme_Biological);
    // A partial end is excused from the frame test, since its codon may be cut. Only a complete
    // end can make the answer bad, and a loc open at both ends is in frame without a test.
    if (partial_start && partial_stop) {
        return eFrameCheck_InFrame;
    }
    if (partial_start) {
        return good_stop ? eFrameCheck_InFrame : eFrameCheck_BadStop;
    }
    if (partial_stop) {
        return bad_start ? eFrameCheck_BadStart : eFrameCheck_InFrame;
    }
    if (bad_start && !good_stop) {
        return eFrameCheck_BadStartAndStop;
    }
    return bad_start ? eFrameCheck_BadStart
        : !good_stop ? eFrameCheck_BadStop : eFrameCheck_InFrame;
}

namespace {

CSeq_feat_EditHandle s_EditHandle(const CSeq_feat_Handle& feat)
{
    // the entry is made editable through its annotation first
    feat.GetAnnot().GetEditHandle();
    return CSeq_feat_EditHandle(feat);
}

// Gives a null feature when the protein carries none of this subtype, so callers test it first.
// Further protein features are not looked at.
CMappedFeat s_FirstProtFeat(const CBioseq_Handle& protein)
{
    CFeat_CI it(protein, SAnnotSelector(CSeqFeatData::eSubtype_prot));
    return it ? *it : CMappedFeat();
}

} // namespace

// Carries the partial ends of a coding region over to its protein: to the first protein feature
// and to the molinfo descriptors. False covers both "nothing to change" and a missing product,
// entry or protein.
bool AdjustForCDSPartials(const CSeq_feat& cds, CSeq_entry_Handle seh)
{
    if (!cds.IsSetProduct() || !seh) {
        return false;
    }
    CBioseq_Handle protein = seh.GetScope().GetBioseqHandle(cds.GetProduct());
    if (!protein) {
        return false;
    }
    bool changed = false;
    CMappedFeat prot = s_FirstProtFeat(protein);
    if (prot) {
        CSeq_feat_EditHandle edit = s_EditHandle(prot);
        // The change is made on a copy and handed over through Replace, and only when the copy
        // came out different. An unchanged feature thus causes no edit.
        CRef<CSeq_feat> copy(new CSeq_feat);
        copy->Assign(*prot.GetSeq_feat());
        if (CopyFeaturePartials(*copy, cds)) {
            edit.Replace(*copy);
            changed = true;
        }
    }
    CBioseq_EditHandle edit = protein.GetScope().GetEditHandle(protein);
    bool found = false;
    if (edit.IsSetDescr()) {
        for (const auto& desc : edit.GetDescr().Get()) {
            if (desc->IsMolinfo()) {
                found = true;
                if (AdjustProteinMolInfoToMatchCDS(desc->SetMolinfo(), cds)) {
                    changed = true;
                }
            }
        }
    }
    // A protein without a molinfo gets one, filled in before it is attached. This counts as a
    // change whatever the ends of the coding region are.
    if (!found) {
        CRef<CSeqdesc> desc(new CSeqdesc);
        AdjustProteinMolInfoToMatchCDS(desc->SetMolinfo(), cds);
        edit.AddSeqdesc(*desc);
        changed = true;
    }
    return changed;
}

// Puts a fresh translation in place of the protein's sequence, fits the first protein feature to
// it and then passes on the partial ends. True means that an amino acid product was found, even if
// no translation came back and only the partials were handled.
bool RetranslateCDS(const CSeq_feat& cds, CScope& scope)
{
    if (!cds.GetData().IsCdregion() || !cds.IsSetProduct()) {
        return false;
    }
    CBioseq_Handle protein = scope.GetBioseqHandle(cds.GetProduct());
    if (!protein || !protein.IsAa()) {
        return false;
    }
    CBioseq_EditHandle edit = scope.GetEditHandle(protein);
    CRef<CBioseq> translated = CSeqTranslator::TranslateToProtein(cds, scope);
    if (translated && translated->IsSetInst()) {
        CRef<CSeq_inst> inst(new CSeq_inst);
        inst->Assign(translated->GetInst());
        edit.SetInst(*inst);
        CMappedFeat prot = s_FirstProtFeat(edit);
        if (prot && prot.GetLocation().IsInt()) {
            CRef<CSeq_feat> copy(new CSeq_feat);
            copy->Assign(*prot.GetSeq_feat());
            // Only the end is moved and the start stays where it was. For a translation of 120
            // residues the last position is 119.
            copy->SetLocation().SetInt().SetTo(inst->GetLength() - 1);
            s_EditHandle(prot).Replace(*copy);
        }
    }
    // Runs after the replacement above, so the partial ends are applied to the protein feature
    // with its new location.
    AdjustForCDSPartials(cds, edit.GetParentEntry());
    return true;
}

// ---- feature ids ----

int CFeatIdRemapper::RemapId(int old_id, const CTSE_Handle& tse)
{
    // A missing entry is created as 0, which marks it as new, and the map's size then already
    // counts it. Numbers run 1, 2, 3 in the order of first request: id 7 of one TSE becomes 1, id
    // 7 of another becomes 2, and asking for the first again gives 1.
    int& new_id = m_IdMap[std::make_pair(old_id, tse)];
    if (new_id == 0) {
        new_id = int(m_IdMap.size());
    }
    return new_id;
}

// Only local integer ids take part; other kinds are left as they are and report no change. A
// number that maps to itself also reports none, though it now has its entry in the map.
bool CFeatIdRemapper::RemapId(CFeat_id& id, const CTSE_Handle& tse)
{
    if (!id.IsLocal() || !id.GetLocal().IsId()) {
        return false;
    }
    int old_id = id.GetLocal().GetId();
    int new_id = RemapId(old_id, tse);
    if (new_id == old_id) {
        return false;
    }
    id.SetLocal().SetId(new_id);
    return true;
}

// The feature's own id and its cross-references go through the same map, so a reference still
// meets its target whichever of the two features is handled first.
bool CFeatIdRemapper::RemapIds(CSeq_feat& feat, const CTSE_Handle& tse)
{
    bool changed = false;
    if (feat.IsSetId()) {
        changed = RemapId(feat.SetId(), tse);
    }
    if (feat.IsSetXref()) {
        for (auto& xref : feat.SetXref()) {
            if (xref->IsSetId() && RemapId(xref->SetId(), tse)) {
                changed = true;
            }
        }
    }
    return changed;
}

bool CFeatIdRemapper::RemapId(CFeat_id& id, const CFeat_CI& it)
{
    return RemapId(id, it->GetAnnot().GetTSE_Handle());
}

// Renumbers a copy of the mapped feature, so the feature behind the iterator keeps its ids.
CRef<CSeq_feat> CFeatIdRemapper::RemapIds(const CFeat_CI& it)
{
    CRef<CSeq_feat> copy(new CSeq_feat);
    copy->Assign(it->GetMappedFeature());
    RemapIds(*copy, it->GetAnnot().GetTSE_Handle());
    return copy;
}

namespace {

template<class THandle>
void s_ClearIds(const THandle& where)
{
    for (CFeat_CI it(where); it; ++it) {
        CSeq_feat_EditHandle feat(*it);
        feat.ClearFeatIds();
        feat.ClearFeatXrefs();
    }
}

// Numbers depth first, each child before its own descendants: a gene gets 1, its mRNA 2, the
// coding region below that 3, and a second mRNA 4. The top call passes a null feature, which
// stands for the root and receives no number.
void s_Number(CFeatTree& tree, const CMappedFeat& node, int& counter)
{
    bool rna = node && !node.IsRemoved() && node.GetData().IsRna();
    for (const CMappedFeat& child : tree.GetChildren(node)) {
        CSeq_feat_EditHandle edit(child);
        edit.SetFeatId(++counter);
        // The pair is linked from both sides. The parent was numbered before its children are
        // visited, so its id can be read, and the link must precede the recursive call, which
        // moves counter past this child's id.
        if (rna && child.GetData().IsCdregion()) {
            CSeq_feat_EditHandle parent(node);
            edit.AddFeatXref(parent.GetSeq_feat()->GetId().GetLocal().GetId());
            parent.AddFeatXref(counter);
        }
        s_Number(tree, child, counter);
    }
}

template<class THandle>
void s_Reassign(const THandle& where)
{
    // Clearing comes first so that old id references cannot steer the tree built next. The tree
    // settles its parents at the first GetChildren call, before a new id is written, so numbering
    // does not change the shape being walked.
    s_ClearIds(where);
    int counter = 0;
    CFeatTree tree{CFeat_CI(where)};
    s_Number(tree, CMappedFeat(), counter);
}

} // namespace

void ClearFeatureIds(const CSeq_annot_EditHandle& annot) { s_ClearIds(annot); }
void ClearFeatureIds(const CSeq_entry_EditHandle& entry) { s_ClearIds(entry); }
void ReassignFeatureIds(const CSeq_annot_EditHandle& annot) { s_Reassign(annot); }
void ReassignFeatureIds(const CSeq_entry_EditHandle& entry) { s_Reassign(entry); }

// ---- moving and adding features ----

bool PromoteCDSToNucProtSet(CSeq_feat_Handle& feat)
{
    // Moves a coding region from the annotation of a member up to the nuc-prot set that holds it.
    // On success feat is reassigned to the feature in its new place, while a false result leaves
    // it as it was. Pseudo coding regions are not moved.
    if (!feat.IsSetData() || !feat.GetData().IsCdregion() ||
        (feat.IsSetPseudo() && feat.GetPseudo())) {
        return false;
    }
    CBioseq_Handle seq;
    try {
        seq = feat.GetScope().GetBioseqHandle(feat.GetLocation());
    }
    catch (const std::exception&) {
        return false;
    }
    if (!seq) {
        return false;
    }
    CSeq_annot_EditHandle annot = feat.GetAnnot().GetEditHandle();
    CSeq_entry_EditHandle entry = annot.GetParentEntry();
    CSeq_feat_EditHandle edit(feat);
    // An annotation that already sits on a nuc-prot set needs no move. Otherwise the set directly
    // around its entry must be one, so a coding region nested more deeply stays put.
    if (entry.Which() == CSeq_entry::e_Set && entry.GetSet().IsSetClass() &&
        entry.GetSet().GetClass() == CBioseq_set::eClass_nuc_prot) {
        return false;
    }
    CBioseq_set_Handle set = entry.GetParentBioseq_set();
    if (!set || !set.IsSetClass() || set.GetClass() != CBioseq_set::eClass_nuc_prot) {
        return false;
    }
    CSeq_entry_EditHandle set_entry(set.GetParentEntry());
    CSeq_annot_EditHandle table;
    // eSearchEntryOnly limits the search to annotations of the set itself. Without it the table of
    // a member sequence could be taken as the target, perhaps the very one the feature comes from.
    for (CSeq_annot_CI it(set_entry, CSeq_annot_CI::eSearchEntryOnly); it; ++it) {
        if (it->IsFtable()) {
            table = it->GetEditHandle();
            break;
        }
    }
    if (!table) {
        CRef<CSeq_annot> new_annot(new CSeq_annot);
        new_annot->SetData().SetFtable();
        table = set_entry.AttachAnnot(*new_annot);
    }
    feat = table.TakeFeat(edit);
    // An annotation emptied by the move is removed; one that still has features stays.
    if (!CSeq_annot_ftable_CI(annot)) {
        annot.Remove();
    }
    return true;
}

// The first feature table on the sequence receives the feature. Without one, a new table is built
// around a copy and attached, so the caller's object does not become part of the entry.
void AddFeatureToBioseq(const CBioseq& seq, const CSeq_feat& feat, CScope& scope)
{
    if (seq.IsSetAnnot()) {
        for (const auto& annot : seq.GetAnnot()) {
            if (annot->IsSetData() && annot->GetData().IsFtable()) {
                CSeq_annot_EditHandle edit =
                    scope.GetSeq_annotHandle(*annot).GetEditHandle();
                edit.AddFeat(feat);
                return;
            }
        }
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    CRef<CSeq_feat> copy(new CSeq_feat);
    copy->Assign(feat);
    annot->SetData().SetFtable().push_back(copy);
    scope.GetEditHandle(scope.GetBioseqHandle(seq)).AttachAnnot(*annot);
}

void AddProteinFeature(const CBioseq& protein, const std::string& name,
                       const CSeq_feat& cds, CScope& scope)
{
    const CSeq_id* id = cds.GetProduct().GetId();
    if (!id) {
        // a product on several sequences names no one to place it on
        VORN_THROW(CObjmgrUtilException, eBadLocation,
                   "AddProteinFeature: the product is not on one sequence");
    }
    CRef<CSeq_feat> feat(new CSeq_feat);
    // The interval spans the whole protein: a length of 120 gives 0..119. It has to exist before
    // the partial ends are copied, as these are marked on the location.
    CSeq_interval& ival = feat->SetLocation().SetInt();
    ival.SetId().Assign(*id);
    ival.SetFrom(0);
    ival.SetTo(scope.GetBioseqHandle(protein).GetBioseqLength() - 1);
    feat->SetData().SetProt().SetName().push_back(name);
    CopyFeaturePartials(*feat, cds);
    AddFeatureToBioseq(protein, *feat, scope);
}

CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CBioseq_Handle& master,
                        const CRange<TSeqPos>& range)
{
    SAnnotSelector sel(CSeqFeatData::ESubtype(feat.GetFeatSubtype()));
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
    sel.SetExactDepth();
    sel.SetLimitSeqAnnot(feat.GetAnnot());
    sel.SetSourceLoc(feat.GetOriginalSeq_feat()->GetLocation());
    // Exact depth makes each round see one level of segments only, so levels 0 to 9 are searched
    // from the nearest down. The selector is narrowed to the source annotation, and a hit counts
    // only when annotation and slot both match, since other features of that subtype can lie in
    // the same range.
    for (int depth = 0; depth < 10; ++depth) {
        sel.SetResolveDepth(depth);
        for (CFeat_CI it(master, range, sel); it; ++it) {
            if (it->GetAnnot() == feat.GetAnnot() &&
                it->x_GetFeatSlot() == feat.x_GetFeatSlot()) {
                return *it;
            }
        }
    }
    VORN_THROW(CObjMgrException, eFindFailed, "MapSeq_feat: feature not found");
}

CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CSeq_id_Handle& master_id,
                        const CRange<TSeqPos>& range)
{
    CBioseq_Handle master = feat.GetScope().GetBioseqHandle(master_id);
    if (!master) {
        VORN_THROW(CObjmgrUtilException, eBadLocation, "MapSeq_feat: master sequence not found");
    }
    return MapSeq_feat(feat, master, range);
}

CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CBioseq_Handle& master)
{
    return MapSeq_feat(feat, master, CRange<TSeqPos>(0, 4294967295u));
}

CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CSeq_id_Handle& master_id)
{
    return MapSeq_feat(feat, master_id, CRange<TSeqPos>(0, 4294967295u));
}

} // namespace feature
} // namespace objects
} // namespace vorn
