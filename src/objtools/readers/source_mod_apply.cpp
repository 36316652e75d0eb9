// Title modifiers written into the sequence: its instance, comment and
// molecule information.

#include <objtools/readers/source_mod_parser.hpp>

#include "source_mod_tables.hpp"

#include <corelib/vornstr.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_hist_rec.hpp>
#include <objects/seqblock/VB_block.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <memory>


namespace vorn {
namespace objects {

namespace {

// Writes parsed title modifiers into a sequence: its instance, gene and protein features, history,
// source, molecule information and other descriptors. ApplyAllMods is the full path and begins
// with ApplyMods for the sequence, because the molecule type set there decides which features may
// be added. Values come from FindMod, which marks them used, and refused ones go to
// x_HandleBadModValue, which may throw and leave the earlier changes in place. CAutoInitDesc puts
// off making a descriptor until it is first accessed, so a sequence without matching modifiers
// gains no empty one.
bool s_Is(const std::string& value, const char* word)
{
    return NStr::EqualNocase(value, word);
}

// Only to construct the descriptor handle before the sequence or set that
// owns the real list is known.
CSafeStaticRef<CSeq_descr> fake_descr;

// The pointer argument is a tag that picks the overload by type. It is passed as null and is not
// read.
CBioSource& s_Select(CSeqdesc& desc, CBioSource*) { return desc.SetSource(); }
CMolInfo&   s_Select(CSeqdesc& desc, CMolInfo*)   { return desc.SetMolinfo(); }
CVB_block&  s_Select(CSeqdesc& desc, CVB_block*)  { return desc.SetVelbrin(); }

} // namespace


// The base class needs a list at construction, so it gets the placeholder. Dropping that reference
// at once makes x_Get see that no list has been chosen and take the sequence's own.
template<class T>
CAutoInitDesc<T>::CAutoInitDesc(CBioseq& seq, CSeqdesc::E_Choice which)
    : CAutoAddDesc(*fake_descr, which), m_Object(nullptr), m_Seq(&seq)
{
    m_Descr.Reset();
}

// Same scheme as for a sequence, with the list later taken from the set.
template<class T>
CAutoInitDesc<T>::CAutoInitDesc(CBioseq_set& set, CSeqdesc::E_Choice which)
    : CAutoAddDesc(*fake_descr, which), m_Object(nullptr), m_Set(&set)
{
    m_Descr.Reset();
}

// Wraps an object the caller already has. x_Get returns it straight away, so no descriptor list is
// touched.
template<class T>
CAutoInitDesc<T>::CAutoInitDesc(T& object)
    : CAutoAddDesc(*fake_descr, CSeqdesc::e_not_set), m_Object(&object)
{
    m_Descr.Reset();
}

template<class T>
CAutoInitDesc<T>::~CAutoInitDesc(void)
{
}

// Finds or makes the object on first use and caches it in m_Object, so later accesses reach the
// same one. With neither an object nor a descriptor kind it returns null.
template<class T>
T* CAutoInitDesc<T>::x_Get(void)
{
    if (m_Object) {
        return m_Object;
    }
    if (m_Which == CSeqdesc::e_not_set) {
        return nullptr;
    }
    if (!m_Descr) {
        // Asking for the list creates it on the owner, so this waits until a value is really to be
        // written. Without a sequence the set is taken as present, which the constructors ensure.
        m_Descr.Reset(m_Seq ? &m_Seq->SetDescr() : &m_Set->SetDescr());
    }
    m_Object = &s_Select(Set(false), static_cast<T*>(nullptr));
    return m_Object;
}

// The template bodies live in this source file, so other files can link only to the types listed
// here. A new type needs a line here and an s_Select overload.
template class CAutoInitDesc<CBioSource>;
template class CAutoInitDesc<CMolInfo>;
template class CAutoInitDesc<CVB_block>;


// The molecule-information modifiers; the object is made only when a value
// is accepted.
void CSourceModParser::x_ApplyMods(CAutoInitDesc<CMolInfo>& molinfo)
{
    // The same modifier also feeds the instance's molecule in ApplyMods for the sequence. A table
    // row carries both values, biomol for here and inst_mol for there.
    if (const SMod* mod = FindMod(SMod("moltype"), SMod("mol_type"))) {
        auto row = GetMolTypeTable().find(mod->value);
        if (row != GetMolTypeTable().end()) {
            // The arrow on molinfo is what creates the descriptor, so it must come after the table
            // lookup has succeeded.
            molinfo->SetBiomol(static_cast<CMolInfo::TBiomol>(row->second.biomol));
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    if (const SMod* mod = FindMod(SMod("tech"))) {
        auto row = GetTechTable().find(mod->value);
        if (row != GetTechTable().end()) {
            molinfo->SetTech(static_cast<CMolInfo::TTech>(row->second));
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    // Both spellings are accepted; the second is looked up only when the first is absent.
    if (const SMod* mod = FindMod(SMod("completeness"), SMod("completedness"))) {
        auto row = GetCompletenessTable().find(mod->value);
        if (row != GetCompletenessTable().end()) {
            molinfo->SetCompleteness(static_cast<CMolInfo::TCompleteness>(row->second));
        } else {
            x_HandleBadModValue(*mod);
        }
    }
}


void CSourceModParser::ApplyAllMods(CBioseq& seq, const CTempString& organism,
                                    const CSeq_loc* location)
{
    // Must run first: it can set the molecule type that the feature rules below read back.
    ApplyMods(seq);

    CRef<CSeq_id> best;
    int best_score = 0;
    if (seq.IsSetId()) {
        for (const auto& id : seq.GetId()) {
            // The lowest rank wins, and a tie keeps the earlier id.
            const int score = CSeq_id::BestRank(id);
            if (!best || score < best_score) {
                best = id;
                best_score = score;
            }
        }
    }
    // A location from the caller takes precedence; otherwise features cover the whole sequence
    // under its best id. With neither, the feature block is skipped and its gene and protein
    // modifiers are not looked up, so they stay unmarked.
    CConstRef<CSeq_loc> where(location);
    if (!where && best) {
        CRef<CSeq_loc> whole(new CSeq_loc);
        whole->SetWhole(*best);
        where = whole;
    }
    if (where) {
        CRef<CSeq_annot> ftable;
        bool found_table = false;
        if (seq.IsSetAnnot()) {
            // New features join the first feature table already present. The flag remembers that
            // this table belongs to the sequence and must not be attached again.
            for (const auto& annot : seq.SetAnnot()) {
                if (annot->IsSetData() && annot->GetData().IsFtable()) {
                    ftable = annot;
                    found_table = true;
                    break;
                }
            }
        }
        // Makes the table only when a first feature arrives, so a sequence without such modifiers
        // gets no empty annotation.
        auto add_feature = [&](CRef<CSeq_feat> feat) {
            if (!ftable) {
                ftable.Reset(new CSeq_annot);
                ftable->SetData().SetFtable();
            }
            feat->SetLocation().Assign(*where);
            ftable->SetData().SetFtable().push_back(feat);
        };
        const bool has_mol = seq.IsSetInst() && seq.GetInst().IsSetMol();
        const CSeq_inst::EMol mol = has_mol ? seq.GetInst().GetMol() : CSeq_inst::eMol_not_set;
        const bool is_na = mol == CSeq_inst::eMol_dna || mol == CSeq_inst::eMol_rna
            || mol == CSeq_inst::eMol_na;
        // An unset molecule type allows both gene and protein features. A nucleic acid gets genes
        // only, an amino acid proteins only, and a type that is set to something else gets
        // neither.
        if (!(has_mol && !is_na)) {
            CRef<CSeq_feat> gene;
            // The feature is made by the first modifier that needs it, so a null gene afterwards
            // means that none was given. The later modifiers fill that same feature.
            auto gene_ref = [&]() -> CGene_ref& {
                if (!gene) {
                    gene.Reset(new CSeq_feat);
                }
                return gene->SetData().SetGene();
            };
            if (const SMod* mod = FindMod(SMod("gene"))) {
                gene_ref().SetLocus(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("allele"))) {
                gene_ref().SetAllele(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("gene_syn"), SMod("gene_synonym"))) {
                gene_ref().SetSyn().push_back(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("locus_tag"))) {
                gene_ref().SetLocus_tag(mod->value);
            }
            if (gene) {
                add_feature(gene);
            }
        }
        // Mirrors the gene block for proteins: one feature collects the name, description, EC
        // number and activity.
        if (!has_mol || mol == CSeq_inst::eMol_aa) {
            CRef<CSeq_feat> prot;
            auto prot_ref = [&]() -> CProt_ref& {
                if (!prot) {
                    prot.Reset(new CSeq_feat);
                }
                return prot->SetData().SetProt();
            };
            if (const SMod* mod = FindMod(SMod("protein"), SMod("prot"))) {
                prot_ref().SetName().push_back(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("prot_desc"), SMod("protein_desc"))) {
                prot_ref().SetDesc(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("EC_number"))) {
                prot_ref().SetEc().push_back(mod->value);
            }
            if (const SMod* mod = FindMod(SMod("activity"), SMod("function"))) {
                prot_ref().SetActivity().push_back(mod->value);
            }
            if (prot) {
                add_feature(prot);
            }
        }
        // Attaches a newly made table only; pushing one that was found would list it twice.
        if (!found_table && ftable) {
            seq.SetAnnot().push_back(ftable);
        }
    }
    // History: an existing one receives the replaced ids.
    CSeq_inst& inst = seq.SetInst();
    // The history is collected apart from the sequence, so nothing is written unless a modifier
    // supplied some.
    CAutoInitRef<CSeq_hist> hist;
    x_ApplyMods(hist);
    if (hist.IsInitialized()) {
        if (inst.IsSetHist()) {
            // Appends to the ids already there without looking for duplicates. An instance without
            // a history takes the collected one whole.
            auto& ids = inst.SetHist().SetReplaces().SetIds();
            const auto& added = hist->GetReplaces().GetIds();
            ids.insert(ids.end(), added.begin(), added.end());
        } else {
            inst.SetHist(*hist);
        }
    }

    // The biological source of a sequence in a nucleotide-protein set is the
    // set's.
    CSeq_entry* own_entry = seq.GetParentEntry();
    // The sequence's own entry is one level up and the enclosing set two. Either may be missing,
    // and the source then goes to the sequence itself.
    CSeq_entry* set_entry = own_entry ? own_entry->GetParentEntry() : nullptr;
    const bool on_set = set_entry && set_entry->IsSet() && set_entry->GetSet().IsSetClass()
        && set_entry->GetSet().GetClass() == CBioseq_set::eClass_nuc_prot;
    {
        // The two cases call different constructors, so the object is made on the heap to be
        // picked at run time. Its block ends its life before the next descriptor is handled.
        std::unique_ptr<CAutoInitDesc<CBioSource>> bsrc(
            on_set ? new CAutoInitDesc<CBioSource>(set_entry->SetSet(), CSeqdesc::e_Source)
                   : new CAutoInitDesc<CBioSource>(seq, CSeqdesc::e_Source));
        x_ApplyMods(*bsrc, organism);
    }
    {
        CAutoInitDesc<CMolInfo> molinfo(seq, CSeqdesc::e_Molinfo);
        x_ApplyMods(molinfo);
    }
    {
        CAutoInitDesc<CVB_block> block(seq, CSeqdesc::e_Velbrin);
        x_ApplyMods(block);
    }

    // Each pass gets its own user object, so the two modifier groups end up in separate
    // descriptors, and a group that filled nothing adds none.
    for (auto apply : { &CSourceModParser::x_ApplyTPAMods,
                        &CSourceModParser::x_ApplyDrovexMods }) {
        CAutoInitRef<CUser_object> user;
        (this->*apply)(user);
        if (user.IsInitialized()) {
            CRef<CSeqdesc> desc(new CSeqdesc);
            desc->SetUser(*user);
            seq.SetDescr().Set().push_back(desc);
        }
    }
    ApplyPubMods(seq);
}

// Writes straight into the caller's object, with the same rules as the full path.
void CSourceModParser::ApplyMods(CMolInfo& molinfo)
{
    CAutoInitDesc<CMolInfo> target(molinfo);
    x_ApplyMods(target);
}

// Sets the instance fields and the comment. Repeating the call appends a second comment
// descriptor, while the instance fields are just overwritten.
void CSourceModParser::ApplyMods(CBioseq& seq)
{
    if (const SMod* mod = FindMod(SMod("topology"), SMod("top"))) {
        if (s_Is(mod->value, "linear")) {
            seq.SetInst().SetTopology(CSeq_inst::eTopology_linear);
        } else if (s_Is(mod->value, "circular")) {
            seq.SetInst().SetTopology(CSeq_inst::eTopology_circular);
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    // An unset or nucleic acid type may be replaced, but a type such as amino acid is kept. In
    // that case the molecule modifiers are not even looked up here.
    const bool may_set_mol = !seq.IsSetInst() || !seq.GetInst().IsSetMol()
        || seq.GetInst().GetMol() == CSeq_inst::eMol_dna
        || seq.GetInst().GetMol() == CSeq_inst::eMol_rna
        || seq.GetInst().GetMol() == CSeq_inst::eMol_na;
    if (may_set_mol) {
        // An accepted molecule value settles the type and moltype is not consulted here. When
        // molecule is absent, or is refused without a throw, moltype still gets its chance.
        bool done = false;
        if (const SMod* mod = FindMod(SMod("molecule"), SMod("mol"))) {
            if (s_Is(mod->value, "dna")) {
                seq.SetInst().SetMol(CSeq_inst::eMol_dna);
                done = true;
            } else if (s_Is(mod->value, "rna")) {
                seq.SetInst().SetMol(CSeq_inst::eMol_rna);
                done = true;
            } else {
                x_HandleBadModValue(*mod);
            }
        }
        if (!done) {
            if (const SMod* mod = FindMod(SMod("moltype"), SMod("mol_type"))) {
                auto row = GetMolTypeTable().find(mod->value);
                if (row != GetMolTypeTable().end()) {
                    seq.SetInst().SetMol(static_cast<CSeq_inst::EMol>(row->second.inst_mol));
                } else {
                    x_HandleBadModValue(*mod);
                }
            }
        }
    }
    // Matching ignores case. A refused value leaves the strand as it was.
    if (const SMod* mod = FindMod(SMod("strand"))) {
        if (s_Is(mod->value, "single")) {
            seq.SetInst().SetStrand(CSeq_inst::eStrand_ss);
        } else if (s_Is(mod->value, "double")) {
            seq.SetInst().SetStrand(CSeq_inst::eStrand_ds);
        } else if (s_Is(mod->value, "mixed")) {
            seq.SetInst().SetStrand(CSeq_inst::eStrand_mixed);
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    if (const SMod* mod = FindMod(SMod("comment"))) {
        CRef<CSeqdesc> desc(new CSeqdesc);
        desc->SetComment(mod->value);
        seq.SetDescr().Set().push_back(desc);
    }
}

} // namespace objects
} // namespace vorn
