#include <objects/seq/Bioseq.hpp>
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
    const CSeq_entry* entry = GetParentEntry();
    const CSeq_entry* parent = entry ? entry->GetParentEntry() : 0;
    if (parent  &&  parent->IsSet()) {
        return CConstRef<CBioseq_set>(&parent->GetSet());
    }
    return CConstRef<CBioseq_set>();
}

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
    if (level) {
        *level = distance;
    }
    return CConstRef<CSeqdesc>();
}

bool CBioseq::IsNa(void) const
{
    switch (GetInst().GetMol()) {
    case CSeq_inst::eMol_dna:
    case CSeq_inst::eMol_rna:
    case CSeq_inst::eMol_na:
        return true;
    default:
        return false;
    }
}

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
            if (const CTextseq_id* text = copy.GetTextseq_Id()) {
                const_cast<CTextseq_id*>(text)->ResetName();
            }
            *label += copy.AsFastaString();
        } else {
            // the last text id with an accession of the four main archives wins
            const CSeq_id* chosen = &*GetId().front();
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
