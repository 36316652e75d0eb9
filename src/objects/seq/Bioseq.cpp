/*
 * Answers questions about one sequence record, such as its molecule, length, taxon, preferred ids
 * and label, and builds or repacks records as delta sequences. The queries read the record's own
 * ids, descriptors and Seq-inst; the set and closest-descriptor lookups climb the parent entries
 * instead. Two paths write: the constructor flattens a location into delta pieces, and
 * PackAsDeltaSeq swaps literal data for an extension. Constructed records without a given id share
 * one process-wide counter for their names.
 */
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/vornstr.hpp>

#include <limits>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/enumvalues.hpp>

namespace vorn {
namespace objects {

CConstRef<CBioseq_set> CBioseq::GetParentSet(void) const
{
    // The direct parent entry wraps this sequence itself, so an enclosing set can be found only
    // one step further up. A sequence without such a set gives an empty reference.
    const CSeq_entry* entry = GetParentEntry();
    const CSeq_entry* parent = entry ? entry->GetParentEntry() : 0;
    if (parent  &&  parent->IsSet()) {
        return CConstRef<CBioseq_set>(&parent->GetSet());
    }
    return CConstRef<CBioseq_set>();
}

// Climbs from the sequence's own entry outwards and returns the first descriptor of the wanted
// kind, so a nearer entry beats a farther one and list order decides within an entry. The level is
// 0 for the own entry and 1 for the entry around it. A sequence with no parent entry yields an
// empty reference.
CConstRef<CSeqdesc> CBioseq::GetClosestDescriptor(CSeqdesc_Base::E_Choice choice,
                                                  int* level) const
{
    int distance = 0;
    for (const CSeq_entry* entry = GetParentEntry();  entry;
         entry = entry->GetParentEntry(), ++distance) {
        if ( !entry->IsSetDescr() ) {
            continue;
        }
        for (const CRef<CSeqdesc>& desc : entry->GetDescr().Get()) {
            if (desc->Which() == choice) {
                if (level) {
                    *level = distance;
                }
                return CConstRef<CSeqdesc>(desc.GetPointer());
            }
        }
    }
    // On a miss the level is the number of entries visited, for example 2 for a sequence in a
    // single set. Callers must test the returned reference, because the level alone does not tell
    // a miss from a hit.
    if (level) {
        *level = distance;
    }
    return CConstRef<CSeqdesc>();
}

bool CBioseq::IsNa(void) const
{
    // An unset or "other" molecule is neither nucleic acid nor protein, so a false result here
    // does not imply that IsAa is true.
    switch (GetInst().GetMol()) {
    case CSeq_inst::eMol_dna:
    case CSeq_inst::eMol_rna:
    case CSeq_inst::eMol_na:
        return true;
    default:
        return false;
    }
}

bool CBioseq::IsAa(void) const
{
    return GetInst().GetMol() == CSeq_inst::eMol_aa;
}

bool CBioseq::IsSetLength(void) const
{
    return IsSetInst()  &&  GetInst().IsSetLength();
}

// Does not test that a length is present; IsSetLength is the check to make first.
TSeqPos CBioseq::GetLength(void) const
{
    return GetInst().GetLength();
}

// The first source descriptor with a non-zero taxon id wins at once, wherever it stands in the
// list. An Org descriptor is only a fallback, and a later one replaces an earlier one: Org 5
// followed by source 7 gives 7. The result is 0 when nothing is found, and parent entries are not
// consulted.
int CBioseq::GetTaxId(void) const
{
    if ( !IsSetDescr() ) {
        return 0;
    }
    int taxid = 0;
    for (const CRef<CSeqdesc>& desc : GetDescr().Get()) {
        if (desc->IsOrg()) {
            taxid = desc->GetOrg().GetTaxId();
        } else if (desc->IsSource()  &&  desc->GetSource().IsSetOrg()) {
            const int source_taxid = desc->GetSource().GetOrg().GetTaxId();
            if (source_taxid != 0) {
                return source_taxid;
            }
        }
    }
    return taxid;
}

const CSeq_id* CBioseq::GetFirstId(void) const
{
    return GetId().empty() ? 0 : GetId().front().GetPointer();
}

// Picks the local id of lowest BestRank; a tie keeps the earlier id because the comparison is
// strict.
const CSeq_id* CBioseq::GetLocalId(void) const
{
    const CSeq_id* best = 0;
    int best_score = std::numeric_limits<int>::max();
    bool first = true;
    for (const CRef<CSeq_id>& id : GetId()) {
        // Null and non-local ids get the largest score, so they can become best only by standing
        // first. The test on return then turns such a leftover into null.
        const int score = id  &&  id->IsLocal() ? CSeq_id::BestRank(id) : std::numeric_limits<int>::max();
        if (first  ||  score < best_score) {
            best = id.GetPointerOrNull();
            best_score = score;
            first = false;
        }
    }
    return best  &&  best->IsLocal() ? best : 0;
}

// Prefers an id of this sequence, and when it has only local ones looks for a public partner in
// the assembly alignments of its history.
const CSeq_id* CBioseq::GetNonLocalId(void) const
{
    const CSeq_id* best = 0;
    int best_score = std::numeric_limits<int>::max();
    bool first = true;
    for (const CRef<CSeq_id>& id : GetId()) {
        // Three tiers keep the choice ordered: real ranks first, then local ids at the maximum
        // minus one, then null references at the maximum. A local id therefore remains best only
        // when no non-local id ranks below it.
        const int score = !id ? std::numeric_limits<int>::max() : id->IsLocal() ? std::numeric_limits<int>::max() - 1 : CSeq_id::BestRank(id);
        if (first  ||  score < best_score) {
            best = id.GetPointerOrNull();
            best_score = score;
            first = false;
        }
    }
    if ( !best ) {
        return 0;
    }
    if ( !best->IsLocal() ) {
        return best;
    }
    if ( !IsSetInst()  ||  !GetInst().IsSetHist()  ||  !GetInst().GetHist().IsSetAssembly() ) {
        return 0;
    }
    for (const CRef<CSeq_align>& align : GetInst().GetHist().GetAssembly()) {
        try {
            // Only pairwise alignments are useful, since the row that is not ours must name one
            // unambiguous partner.
            if (align->CheckNumRows() != 2) {
                continue;
            }
            const CSeq_id& id0 = align->GetSeq_id(0);
            const CSeq_id& id1 = align->GetSeq_id(1);
            // The local id may be on either row, so both orders are tried. The partner must itself
            // be non-local, and the pointer returned is to the alignment's id rather than to one
            // in this sequence's list.
            if (id0.IsLocal()  &&  id0.Compare(*best) == CSeq_id::eSeqIdMatch_Yes  &&
                !id1.IsLocal()) {
                return &id1;
            }
            if (id1.IsLocal()  &&  id1.Compare(*best) == CSeq_id::eSeqIdMatch_Yes  &&
                !id0.IsLocal()) {
                return &id0;
            }
        } catch (const CSeqalignException&) {
            // an alignment whose rows cannot be read tells nothing
        }
    }
    return 0;
}

// Atomic, so that constructors running in parallel draw different numbers. It advances only when
// no id string is given, yielding "constructed0", then "constructed1".
std::atomic<int> CBioseq::sm_ConstructedId(0);

// Builds a sequence that refers to the location piece by piece. The molecule is "other", so IsNa
// and IsAa both return false for it, and no length is set here.
CBioseq::CBioseq(const CSeq_loc& loc, const std::string& str_id)
    : m_ParentEntry(0)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(str_id.empty()
                          ? "constructed" + NStr::IntToString(sm_ConstructedId++)
                          : str_id);
    SetId().push_back(id);
    CSeq_inst& inst = SetInst();
    inst.SetRepr(CSeq_inst::eRepr_const);
    inst.SetMol(CSeq_inst::eMol_other);
    x_SeqLoc_To_DeltaExt(loc, inst.SetExt().SetDelta());
}

// Appends to ext without clearing it, which lets the recursive calls for a mix add their pieces in
// order. A mix of one interval and a packed set of three points becomes four pieces, and nested
// mixes come out flat.
void CBioseq::x_SeqLoc_To_DeltaExt(const CSeq_loc& loc, CDelta_ext& ext)
{
    switch (loc.Which()) {
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& pnts = loc.GetPacked_pnt();
        for (TSeqPos point : pnts.GetPoints()) {
            CRef<CDelta_seq> seq(new CDelta_seq);
            CSeq_point& pnt = seq->SetLoc().SetPnt();
            // The packed set holds id and strand once for all its points, so each separate point
            // needs its own copy.
            pnt.SetId().Assign(pnts.GetId());
            pnt.SetPoint(point);
            if (pnts.IsSetStrand()) {
                pnt.SetStrand(pnts.GetStrand());
            }
            ext.Set().push_back(seq);
        }
        break;
    }
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            CRef<CDelta_seq> seq(new CDelta_seq);
            seq->SetLoc().SetInt().Assign(*itv);
            ext.Set().push_back(seq);
        }
        break;
    case CSeq_loc::e_Mix:
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            x_SeqLoc_To_DeltaExt(*part, ext);
        }
        break;
    // Any other kind of location stays whole as a single piece.
    default: {
        CRef<CDelta_seq> seq(new CDelta_seq);
        seq->SetLoc().Assign(loc);
        ext.Set().push_back(seq);
        break;
    }
    }
}

// Replaces literal nucleotide data by a delta extension when splitting gives at least two pieces.
// Proteins, records without data and records that already have an extension are left unchanged.
void CBioseq::PackAsDeltaSeq(bool gaps_ok)
{
    CSeq_inst& inst = SetInst();
    if (inst.GetMol() == CSeq_inst::eMol_aa) {
        return;
    }
    if ( !inst.IsSetSeq_data()  ||  inst.IsSetExt() ) {
        return;
    }
    const CSeq_data& data = inst.GetSeq_data();
    // This is only a view into the data held by inst, so that data must stay in place until the
    // split is done.
    CTempString src;
    switch (data.Which()) {
    case CSeq_data::e_Iupacna:
        src = data.GetIupacna().Get();
        break;
    case CSeq_data::e_Iupacaa:
        src = data.GetIupacaa().Get();
        break;
    case CSeq_data::e_Vorneaa:
        src = data.GetVorneaa().Get();
        break;
    case CSeq_data::e_Vorn4na:
        src = CTempString(data.GetVorn4na().Get().data(), data.GetVorn4na().Get().size());
        break;
    case CSeq_data::e_Vorn8na:
        src = CTempString(data.GetVorn8na().Get().data(), data.GetVorn8na().Get().size());
        break;
    case CSeq_data::e_Vorn8aa:
        src = CTempString(data.GetVorn8aa().Get().data(), data.GetVorn8aa().Get().size());
        break;
    case CSeq_data::e_Vornstdaa:
        src = CTempString(data.GetVornstdaa().Get().data(), data.GetVornstdaa().Get().size());
        break;
    // Left as it is without a warning, unlike the encodings that reach the default branch.
    case CSeq_data::e_Vorn2na:
        return;
    default:
        ERR_POST_XX(1309, 1, Warning << "PackAsDeltaSeq: unsupported encoding "
                    << (data.Which() == CSeq_data::e_not_set
                        ? std::string("not set") : CSeq_data::SelectionName(data.Which())));
        return;
    }
    const TSeqPos length = inst.GetLength();
    CRef<CSeq_ext> ext(new CSeq_ext);
    ext->SetDelta().AddAndSplit(src, data.Which(), length, gaps_ok, true);
    // A single piece would gain nothing over the literal data. Since ext is still a separate
    // object, returning here leaves inst untouched.
    if (ext->GetDelta().Get().size() < 2) {
        return;
    }
    inst.SetExt(*ext);
    inst.SetRepr(CSeq_inst::eRepr_delta);
    // Dropped last, because src and data refer to this storage.
    inst.ResetSeq_data();
}

// Appends to the label: ids for the content part, then representation, molecule and length for the
// type part. Both parts together read like "lcl|seq1: raw,dna len=120".
void CBioseq::GetLabel(std::string* label, ELabelType type, bool worst) const
{
    if ( !label ) {
        return;
    }
    if (type != eLabel_Type  &&  !GetId().empty()) {
        if (worst) {
            CConstRef<CSeq_id> best;
            int best_score = 0;
            for (const CRef<CSeq_id>& id : GetId()) {
                int score = CSeq_id::WorstRank(id);
                if ( !best  ||  score < best_score ) {
                    best = id;
                    best_score = score;
                }
            }
            CSeq_id copy;
            copy.Assign(*best);
            // The name is cleared on a local copy, so the sequence's own id keeps it. The cast is
            // valid because copy is not a const object.
            if (const CTextseq_id* text = copy.GetTextseq_Id()) {
                const_cast<CTextseq_id*>(text)->ResetName();
            }
            *label += copy.AsFastaString();
        } else {
            // the last text id with an accession of the four main archives wins
            const CSeq_id* chosen = &*GetId().front();
            // When no id qualifies, the front id chosen above stays in use.
            for (const CRef<CSeq_id>& id : GetId()) {
                switch (id->Which()) {
                case CSeq_id::e_Velbrin:
                case CSeq_id::e_Embl:
                case CSeq_id::e_Other:
                case CSeq_id::e_Ddbj:
                    if (id->GetTextseq_Id()->IsSetAccession()) {
                        chosen = id.GetPointer();
                    }
                    break;
                default:
                    break;
                }
            }
            *label += chosen->AsFastaString();
        }
    }
    if (type == eLabel_Content) {
        return;
    }
    // The separator depends on the label having text, which may also be text the caller passed in.
    if ( !label->empty() ) {
        *label += ": ";
    }
    const CSeq_inst& inst = GetInst();
    *label += CSeq_inst::GetTypeInfo_enum_ERepr()->FindName(inst.GetRepr(), true);
    *label += ",";
    *label += CSeq_inst::GetTypeInfo_enum_EMol()->FindName(inst.GetMol(), true);
    if (inst.IsSetLength()) {
        *label += " len=" + NStr::UIntToString(inst.GetLength());
    }
}

} // namespace objects
} // namespace vorn
