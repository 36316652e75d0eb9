/*
 * Picks out particular sequences of a set and writes the set's label. The three sequence getters
 * first check the class, then scan the direct members in order and throw if none fits; the
 * nuc-prot getter passes a segset member on to GetMasterFromSegSet. GetLabel instead walks the
 * sequences at every depth, sums up each one as an SLabelIds and keeps the best by s_Better. The
 * label is then made from the ids of that one sequence.
 */
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <serial/enumvalues.hpp>
#include <serial/iterator.hpp>

namespace vorn {
namespace objects {

namespace {

/// The class's name, empty for a value the enumeration lacks.
const string& s_ClassName(CBioseq_set::EClass set_class)
{
    return CBioseq_set::GetTypeInfo_enum_EClass()->FindName(set_class, true);
}

// Being noreturn lets the getters end in this call without a return value. The compile info is
// passed in so that the exception names the place of the caller and not this helper.
[[noreturn]] void s_Throw(const CDiagCompileInfo& info, const string& message)
{
    throw CException(info, 0, CException::eUnknown, message);
}

void s_CheckClass(const CBioseq_set& set, CBioseq_set::EClass wanted, const char* operation)
{
    if (set.GetClass() != wanted) {
        s_Throw(DIAG_COMPILE_INFO, string("CBioseq_set::") + operation +
                "() : incompatible class (" + s_ClassName(set.GetClass()) + ")");
    }
}

/// What the set label asks of one sequence.
struct SLabelIds
{
    // The pointers refer to ids inside the bioseq, so this object must not outlive it.
    const CSeq_id* accession = 0;   ///< the last id with a text accession
    const CSeq_id* text = 0;        ///< the last id of a text archive
    const CSeq_id* first = 0;
    bool na = false;

    SLabelIds(void) {}
    // Accession and text are overwritten by later matches, while first is set once. With the ids
    // gi|5 and emb|AJ000001.1|, first is the gi, and both others are the embl id.
    explicit SLabelIds(const CBioseq& bioseq)
    {
        for (CTypeConstIterator<CSeq_id> id(CBeginInfo(&bioseq, bioseq.GetThisTypeInfo()));
             id;  ++id) {
            const CSeq_id& seq_id = *id;
            if ( !first ) {
                first = &seq_id;
            }
            const CTextseq_id* t = seq_id.GetTextseq_Id();
            if (t  &&  t->IsSetAccession()) {
                accession = &seq_id;
            }
            // These types count as text ids even without an accession, so text can be set while
            // accession is still null.
            switch (seq_id.Which()) {
            case CSeq_id::e_Velbrin:
            case CSeq_id::e_Embl:
            case CSeq_id::e_Other:
            case CSeq_id::e_Ddbj:
            case CSeq_id::e_Tpg:
            case CSeq_id::e_Tpe:
            case CSeq_id::e_Tpd:
                text = &seq_id;
                break;
            default:
                break;
            }
        }
        const CSeq_inst::EMol mol = bioseq.GetInst().GetMol();
        na = mol == CSeq_inst::eMol_dna  ||  mol == CSeq_inst::eMol_rna  ||
            mol == CSeq_inst::eMol_na;
    }
};

/// Whether the candidate is strictly better, compared level by level.
bool s_Better(const SLabelIds& c, TSeqPos c_len, const SLabelIds& r, TSeqPos r_len)
{
    // A level decides only if the two differ in it; otherwise the next one is asked: accession,
    // text id, nucleic acid, length. A sequence of 100 with an accession thus beats one of 5000
    // without. On a full tie the answer is false, so the earlier sequence stays.
    if ((c.accession != 0) != (r.accession != 0)) {
        return c.accession != 0;
    }
    if ((c.text != 0) != (r.text != 0)) {
        return c.text != 0;
    }
    if (c.na != r.na) {
        return c.na;
    }
    return c_len > r_len;
}

} // namespace

// The way up leads through the entries: from this set to its own entry, to the parent entry, and
// to the set held there. The result is a null reference if either entry is missing or the parent
// holds no set.
CConstRef<CBioseq_set> CBioseq_set::GetParentSet(void) const
{
    const CSeq_entry* entry = GetParentEntry();
    const CSeq_entry* parent = entry ? entry->GetParentEntry() : 0;
    if (parent  &&  parent->IsSet()) {
        return CConstRef<CBioseq_set>(&parent->GetSet());
    }
    return CConstRef<CBioseq_set>();
}

const CBioseq& CBioseq_set::GetNucFromNucProtSet(void) const
{
    s_CheckClass(*this, eClass_nuc_prot, "GetNucFromNucProtSet");
    // The first member that fits wins, be it a nucleotide sequence or a segset. Proteins and sets
    // of other classes are passed over without looking inside them.
    for (const CRef<CSeq_entry>& member : GetSeq_set()) {
        if (member->IsSeq()  &&  member->GetSeq().IsNa()) {
            return member->GetSeq();
        }
        if (member->IsSet()  &&  member->GetSet().GetClass() == eClass_segset) {
            return member->GetSet().GetMasterFromSegSet();
        }
    }
    s_Throw(DIAG_COMPILE_INFO, "CBioseq_set::GetNucFromNucProtSet() : "
            "        nuc-prot set doesn't contain the nucleotide bioseq");
}

const CBioseq& CBioseq_set::GetMasterFromSegSet(void) const
{
    s_CheckClass(*this, eClass_segset, "GetMasterFromSegSet");
    // The master is simply the first member that is a sequence, so the order of the members
    // matters. Nested sets are skipped.
    for (const CRef<CSeq_entry>& member : GetSeq_set()) {
        if (member->IsSeq()) {
            return member->GetSeq();
        }
    }
    s_Throw(DIAG_COMPILE_INFO, "CBioseq_set::GetMasterFromSegSet() : "
            "        segset set doesn't contain the master bioseq");
}

const CBioseq& CBioseq_set::GetGenomicFromGenProdSet(void) const
{
    s_CheckClass(*this, eClass_gen_prod_set, "GetGenomicFromGenProdSet");
    // Only DNA qualifies, so the RNA members of the set are passed over even if they come first.
    for (const CRef<CSeq_entry>& member : GetSeq_set()) {
        // a sequence without an instance or a molecule is passed over
        if (member->IsSeq()  &&  member->GetSeq().IsSetInst()  &&
            member->GetSeq().GetInst().IsSetMol()  &&
            member->GetSeq().GetInst().GetMol() == CSeq_inst::eMol_dna) {
            return member->GetSeq();
        }
    }
    s_Throw(DIAG_COMPILE_INFO, "CBioseq_set::GetGenomicFromGenProdSet() : "
            "        gen-prod set doesn't contain the genomic bioseq");
}

bool CBioseq_set::NeedsDocsumTitle(EClass set_class)
{
    switch (set_class) {
    case eClass_mut_set:
    case eClass_pop_set:
    case eClass_phy_set:
    case eClass_eco_set:
        return true;
    default:
        return false;
    }
}

bool CBioseq_set::NeedsDocsumTitle(void) const
{
    // The class is tested for presence first, so a set without one gives false and GetClass() is
    // not called.
    return IsSetClass()  &&  NeedsDocsumTitle(GetClass());
}

void CBioseq_set::GetLabel(std::string* label, ELabelType type) const
{
    if ( !label ) {
        return;
    }
    if (IsSetClass()) {
        // eType writes the class alone, eContent the id part alone, and any other type joins both
        // with a colon. A set without a class writes nothing for eType.
        if (type != eContent) {
            *label += s_ClassName(GetClass());
            if (type == eType) {
                return;
            }
            *label += ": ";
        }
    } else if (type == eType) {
        return;
    }

    // the representative: the first sequence, unless a later one is better
    const CBioseq* rep = 0;
    SLabelIds rep_ids;
    // The iterator also goes into nested sets, so the representative may lie several levels down.
    for (CTypeConstIterator<CBioseq> it(CBeginInfo(this, GetThisTypeInfo()));  it;  ++it) {
        SLabelIds ids(*it);
        // The first sequence is taken without a comparison. From then on rep and rep_ids change
        // together, since s_Better has to see the ids and the length of the same sequence.
        if ( !rep ) {
            rep = &*it;
            rep_ids = ids;
            continue;
        }
        const TSeqPos len = it->GetInst().GetLength();
        const TSeqPos rep_len = rep->GetInst().GetLength();
        if (s_Better(ids, len, rep_ids, rep_len)) {
            rep = &*it;
            rep_ids = ids;
        }
    }
    // The representative's best id is shown, in the same order of preference as in s_Better, with
    // its first id as the last resort.
    const CSeq_id* shown = rep_ids.accession ? rep_ids.accession
        : rep_ids.text ? rep_ids.text : rep_ids.first;
    // This also holds when there are sequences but the representative has no id at all.
    if ( !shown ) {
        *label += "(No Bioseqs)";
        return;
    }
    *label += shown->GetSeqIdString(false);

    if (IsSetSeq_set()) {
        // Counts direct members and not sequences: a set of one segset and two proteins gives "(3
        // components)", however many sequences the segset holds. An empty list adds nothing.
        const size_t n = GetSeq_set().size();
        if (n > 1) {
            *label += " (" + NStr::SizetToString(n) + " components)";
        } else if (n == 1) {
            *label += " (1 component)";
        }
    }
}

} // namespace objects
} // namespace vorn
