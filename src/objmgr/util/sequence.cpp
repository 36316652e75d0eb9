// Lookups of a sequence's source, molecule, parents and protein, and the
// bioseq a location lies on.

#include "sequence_priv.hpp"

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <serial/iterator.hpp>

#include <algorithm>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

// Answers questions about a bioseq from its descriptors and features: its source, molecule
// information, organism, protein name, the nucleotide that encodes it, and the bioseq a location
// belongs to. Descriptor lookups on a plain CBioseq see just its own list, while those on a handle
// use CSeqdesc_CI, which also climbs to the enclosing sets. Feature lookups select by location or
// by product and settle on the first match, except the protein name, which ranks candidates by
// coverage. Overloads that take a scope pointer turn the bioseq into a handle and return null
// without a scope.
const CSeqdesc* s_FirstOwnDesc(const CBioseq& bioseq, CSeqdesc::E_Choice choice)
{
    for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (desc->Which() == choice) {
            return desc.GetPointer();
        }
    }
    return nullptr;
}

/// The features of a type on the handle's sequence, or whose product it is.
std::vector<CConstRef<CSeq_feat>> s_FindFeatures(const CBioseq_Handle& bh,
                                                 CSeqFeatData::E_Choice type,
                                                 bool by_product)
{
    // Holds references, so the list stays valid after the iterator is gone. These are the original
    // features, with their locations as annotated, not mapped to the handle.
    std::vector<CConstRef<CSeq_feat>> found;
    SAnnotSelector sel(type);
    // By product, the selector matches features that name the sequence as their product, such as
    // the coding region on a nucleotide when the handle is a protein.
    if (by_product) {
        sel.SetByProduct();
    }
    for (CFeat_CI it(bh, sel); it; ++it) {
        found.push_back(CConstRef<CSeq_feat>(&it->GetOriginalFeature()));
    }
    return found;
}

std::string s_BestIdText(const CBioseq_Handle& bh)
{
    return GetId(bh, eGetId_Best).AsString();
}

} // namespace

const CBioSource* GetBioSource(const CBioseq& bioseq)
{
    const CSeqdesc* desc = s_FirstOwnDesc(bioseq, CSeqdesc::e_Source);
    return desc ? &desc->GetSource() : nullptr;
}

const CBioSource* GetBioSource(const CBioseq_Handle& handle)
{
    CSeqdesc_CI it(handle, CSeqdesc::e_Source);
    if (it) {
        return &it->GetSource();
    }
    // Reached only when the walk from the bioseq up through its parents yields no source.
    CSeqdesc_CI top(handle.GetTopLevelEntry(), CSeqdesc::e_Source);
    return top ? &top->GetSource() : nullptr;
}

const CMolInfo* GetMolInfo(const CBioseq& bioseq)
{
    const CSeqdesc* desc = s_FirstOwnDesc(bioseq, CSeqdesc::e_Molinfo);
    return desc ? &desc->GetMolinfo() : nullptr;
}

const CMolInfo* GetMolInfo(const CBioseq_Handle& handle)
{
    CSeqdesc_CI it(handle, CSeqdesc::e_Molinfo);
    return it ? &it->GetMolinfo() : nullptr;
}

// Null means that no source or organism descriptor was found. A source without an organism gives
// an empty COrg_ref instead, so GetOrg_ref does not throw for it and callers must still check
// which fields are set.
const COrg_ref* GetOrg_refOrNull(const CBioseq_Handle& handle)
{
    // Both kinds are searched in one walk, so the first one met going up from the bioseq wins,
    // whatever its kind. Two separate walks would let a distant source beat a nearer organism.
    CSeqdesc_CI::TDescChoices choices{CSeqdesc::e_Source, CSeqdesc::e_Org};
    CSeqdesc_CI it(handle, choices);
    if (!it) {
        return nullptr;
    }
    if (it->IsOrg()) {
        return &it->GetOrg();
    }
    const CBioSource& src = it->GetSource();
    if (src.IsSetOrg()) {
        return &src.GetOrg();
    }
    // Static, so that the returned pointer outlives the call.
    static const COrg_ref kNoOrg;
    return &kNoOrg;
}

const COrg_ref& GetOrg_ref(const CBioseq_Handle& handle)
{
    const COrg_ref* org = GetOrg_refOrNull(handle);
    if (!org) {
        VORN_THROW(CException, eUnknown, "No organism set");
    }
    return *org;
}

int GetTaxId(const CBioseq_Handle& handle)
{
    const COrg_ref* org = GetOrg_refOrNull(handle);
    return org ? org->GetTaxId() : 0;
}

// Matches the phrase anywhere in the exception text, so "RNA editing, trans-splicing" counts too.
// The comparison is case-sensitive.
bool IsTransSpliced(const CSeq_feat& feat)
{
    return feat.IsSetExcept_text() &&
        feat.GetExcept_text().find("trans-splicing") != std::string::npos;
}

// Climbs to the enclosing set of class segset and returns its first member that is a bioseq rather
// than a nested set, which in a segmented set is the master sequence. A break anywhere in that
// chain gives an empty handle.
CBioseq_Handle GetParentForPart(const CBioseq_Handle& part)
{
    if (!part) {
        return CBioseq_Handle();
    }
    // The parent entry is the one wrapping the bioseq itself, so a second step is needed to reach
    // the set that holds it. A standalone bioseq has no such set.
    CBioseq_set_Handle parent = part.GetParentEntry().GetParentBioseq_set();
    if (!parent) {
        return CBioseq_Handle();
    }
    CSeq_entry_Handle segset = parent.GetExactComplexityLevel(CBioseq_set::eClass_segset);
    if (!segset) {
        return CBioseq_Handle();
    }
    CConstRef<CBioseq_set> set = segset.GetSet().GetCompleteBioseq_set();
    if (!set->IsSetSeq_set()) {
        return CBioseq_Handle();
    }
    for (const CRef<CSeq_entry>& member : set->GetSeq_set()) {
        if (member->IsSeq()) {
            return part.GetScope().GetBioseqHandle(member->GetSeq());
        }
    }
    return CBioseq_Handle();
}

// Traces a protein through the coding region that produces it, and any other molecule through an
// mRNA feature. The first such feature decides, and its location names the parent.
CBioseq_Handle GetNucleotideParent(const CBioseq_Handle& product)
{
    const bool is_protein = product.GetInst_Mol() == CSeq_inst::eMol_aa;
    std::vector<CConstRef<CSeq_feat>> feats = s_FindFeatures(
        product, is_protein ? CSeqFeatData::e_Cdregion : CSeqFeatData::e_Rna, true);
    if (!is_protein) {
        feats.erase(std::remove_if(feats.begin(), feats.end(),
                                   [](const CConstRef<CSeq_feat>& f) {
                                       return f->GetData().GetRna().GetType() !=
                                           CRNA_ref::eType_mRNA;
                                   }),
                    feats.end());
    }
    if (feats.empty()) {
        return CBioseq_Handle();
    }
    // The scope may throw when the location does not resolve to one bioseq; callers get an empty
    // handle instead.
    try {
        return product.GetScope().GetBioseqHandle(feats.front()->GetLocation());
    }
    catch (std::exception&) {
        return CBioseq_Handle();
    }
}

const CBioseq* GetNucleotideParent(const CBioseq& product, CScope* scope)
{
    if (!scope) {
        return nullptr;
    }
    CBioseq_Handle parent = GetNucleotideParent(scope->GetBioseqHandle(product));
    // The raw pointer does not keep the bioseq alive, so the caller must hold on to the scope
    // while using it.
    return parent ? parent.GetCompleteBioseq().GetPointer() : nullptr;
}

// Selects by product, whereas GetProteinName takes protein features located on the sequence, so
// the two can settle on different features.
const CSeq_feat* GetPROTForProduct(const CBioseq_Handle& product)
{
    if (!product) {
        return nullptr;
    }
    std::vector<CConstRef<CSeq_feat>> feats =
        s_FindFeatures(product, CSeqFeatData::e_Prot, true);
    return feats.empty() ? nullptr : feats.front().GetPointer();
}

const CSeq_feat* GetPROTForProduct(const CBioseq& product, CScope* scope)
{
    return scope ? GetPROTForProduct(scope->GetBioseqHandle(product)) : nullptr;
}

// Throws for a null handle, a sequence that is not a protein, no protein feature, a tie for the
// widest coverage, or an empty label; a returned name is therefore never empty.
std::string GetProteinName(const CBioseq_Handle& seq)
{
    if (!seq) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "GetProteinName: null handle");
    }
    // The bracket is left open here and closed by each message below.
    const std::string prefix = "GetProteinName(" + s_BestIdText(seq);
    if (seq.GetInst_Mol() != CSeq_inst::eMol_aa) {
        VORN_THROW(CObjmgrUtilException, eBadSequenceType,
                   prefix + "): the sequence is not a protein");
    }
    const TSeqPos len = seq.GetBioseqLength();
    std::vector<CConstRef<CSeq_feat>> best;
    TSeqPos best_len = 0;
    for (const CConstRef<CSeq_feat>& feat : s_FindFeatures(seq, CSeqFeatData::e_Prot, false)) {
        const CRange<TSeqPos> range = feat->GetLocation().GetTotalRange();
        // The total range of a whole location is open-ended, so the end is clipped to the sequence
        // length before widths are compared. With length 100, a feature at 10 to 149 has open end
        // 150, is clipped to 100 and covers 90.
        const TSeqPos end = std::min(range.GetToOpen(), len);
        // Positions are unsigned: without the test, a feature starting past the clipped end would
        // wrap round to a huge coverage and win.
        const TSeqPos covered = end > range.GetFrom() ? end - range.GetFrom() : 0;
        // The empty test admits the first feature even if it covers 0. A wider one discards those
        // gathered so far, so the list ends up holding just the ties for the maximum: coverages
        // 40, 90, 90 leave two entries, which is reported as a conflict.
        if (best.empty() || covered > best_len) {
            best.clear();
            best_len = covered;
            best.push_back(feat);
        }
        else if (covered == best_len) {
            best.push_back(feat);
        }
    }
    if (best.empty()) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   prefix + "): the sequence does't have prot feature");
    }
    if (best.size() > 1) {
        VORN_THROW(CObjMgrException, eFindConflict,
                   prefix + "): the sequence have ambiguous prot feature");
    }
    std::string label;
    best.front()->GetData().GetProt().GetLabel(&label);
    if (label.empty()) {
        VORN_THROW(CObjmgrUtilException, eBadFeature,
                   prefix + "): the prot feature doesn't return name");
    }
    return label;
}

CBioseq_Handle GetBioseqFromSeqLoc(const CSeq_loc& loc, CScope& scope,
                                   CScope::EGetBioseqFlag flag)
{
    CBioseq_Handle found;
    // Failures inside the lookups come out as an empty handle, so callers cannot tell an error
    // from no match.
    try {
        if (IsOneBioseq(loc, &scope)) {
            return scope.GetBioseqHandle(GetId(loc, &scope), flag);
        }
        // A location over several bioseqs may lie on the parts of one segmented sequence. Only the
        // first part is tried for such a parent.
        CSeq_loc_CI it(loc);
        if (it) {
            CBioseq_Handle part = scope.GetBioseqHandle(it.GetSeq_id(), flag);
            if (part) {
                found = GetParentForPart(part);
            }
        }
        // Every part is tried among the loaded bioseqs before the next loop fetches any. If the
        // first id cannot be resolved and the third is loaded, the third wins over fetching the
        // second.
        for (CSeq_loc_CI r(loc); !found && r; ++r) {
            found = scope.GetBioseqHandle(r.GetSeq_id(), CScope::eGetBioseq_LoadedOnly);
        }
        if (!found && flag == CScope::eGetBioseq_LoadIfNeeded) {
            for (CSeq_loc_CI r(loc); !found && r; ++r) {
                found = scope.GetBioseqHandle(r.GetSeq_id(), flag);
            }
        }
    }
    catch (std::exception&) {
        return CBioseq_Handle();
    }
    return found;
}

// Prefers a coding region annotated in the product's own top-level entry and looks elsewhere only
// if there is none there.
CMappedFeat GetMappedCDSForProduct(const CBioseq_Handle& product)
{
    if (!product) {
        return CMappedFeat();
    }
    const CSeq_entry_Handle top = product.GetTopLevelEntry();
    SAnnotSelector sel(CSeqFeatData::e_Cdregion);
    sel.SetByProduct().SetLimitTSE(top);
    CFeat_CI own(product, sel);
    if (own) {
        return *own;
    }
    // Needs a new selector, as the first is already limited to the top entry. Excluding that entry
    // avoids searching it twice.
    SAnnotSelector rest(CSeqFeatData::e_Cdregion);
    rest.SetByProduct().ExcludeTSE(top);
    CFeat_CI other(product, rest);
    return other ? *other : CMappedFeat();
}

const CSeq_feat* GetCDSForProduct(const CBioseq_Handle& product)
{
    const CMappedFeat cds = GetMappedCDSForProduct(product);
    return cds && !cds.IsRemoved() ? &cds.GetOriginalFeature() : nullptr;
}

const CSeq_feat* GetCDSForProduct(const CBioseq& product, CScope* scope)
{
    return scope ? GetCDSForProduct(scope->GetBioseqHandle(product)) : nullptr;
}

CMappedFeat GetMappedmRNAForProduct(const CBioseq_Handle& product)
{
    if (!product) {
        return CMappedFeat();
    }
    // RNA features filtered by kind: the feature subtypes are not indexed
    // by every loaded entry alike
    SAnnotSelector sel(CSeqFeatData::e_Rna);
    sel.SetByProduct();
    for (CFeat_CI it(product, sel); it; ++it) {
        const CSeqFeatData& data = it->GetOriginalFeature().GetData();
        // The type is tested before it is read because the getter of an unset member throws. The
        // first mRNA found is returned.
        if (data.GetRna().IsSetType() && data.GetRna().GetType() == CRNA_ref::eType_mRNA) {
            return *it;
        }
    }
    return CMappedFeat();
}

const CSeq_feat* GetmRNAForProduct(const CBioseq_Handle& product)
{
    const CMappedFeat mrna = GetMappedmRNAForProduct(product);
    return mrna ? &mrna.GetOriginalFeature() : nullptr;
}

const CSeq_feat* GetmRNAForProduct(const CBioseq& product, CScope* scope)
{
    return scope ? GetmRNAForProduct(scope->GetBioseqHandle(product)) : nullptr;
}

} // namespace sequence
} // namespace objects
} // namespace vorn
