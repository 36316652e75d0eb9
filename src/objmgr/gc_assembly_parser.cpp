/*
 * Converts the description of a genome assembly into a tree of sequence entries, with all the work
 * done in the constructor. Units and nested assembly sets are walked recursively; set entries form
 * the levels of the tree, and sequences become bioseqs that carry their synonyms as further ids.
 * Descriptors and annotations are copied onto the set entries unless the parse flags turn this
 * off. Besides the tree, the walk records the main ids of sequences without a placed parent and,
 * on request, the ids already used, so that repeats can be left out.
 */
#include <objmgr/gc_assembly_parser.hpp>

#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_AssemblyDesc.hpp>
#include <objects/genomecoll/GC_AssemblySet.hpp>
#include <objects/genomecoll/GC_AssemblyUnit.hpp>
#include <objects/genomecoll/GC_External_Seqid.hpp>
#include <objects/genomecoll/GC_Replicon.hpp>
#include <objects/genomecoll/GC_SeqIdAlias.hpp>
#include <objects/genomecoll/GC_Sequence.hpp>
#include <objects/genomecoll/GC_TaggedSequences.hpp>
#include <objects/genomecoll/GC_TypedSeqId.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <typeinfo>

namespace vorn {
namespace objects {

const char* CAssemblyParserException::GetErrCodeString(void) const
{
    // The codes are read only for this exact class, because a derived exception may give the same
    // numbers other meanings. Derived classes and unlisted codes fall through to the base class.
    if (typeid(*this) == typeid(CAssemblyParserException)) {
        switch (x_GetErrCode()) {
        case eUnsupported: return "eUnsupported";
        case eOtherError:  return "eOtherError";
        default:           break;
        }
    }
    return CException::GetErrCodeString();
}

namespace {

CRef<CSeq_id> s_CopyId(const CSeq_id& id)
{
    // Ids taken from handles or from the source assembly are const, while the new tree needs ids
    // it can own and change.
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    return copy;
}

template<class TList>
void s_AppendCopies(const TList& from, TList& to)
{
    // Copies go after whatever the target already holds, so several sources can feed one entry.
    // Each pointer is dereferenced, so the source list must not contain nulls.
    for (const auto& obj : from) {
        typename TList::value_type copy(new typename TList::value_type::element_type);
        copy->Assign(*obj);
        to.push_back(copy);
    }
}

/// The id of a sequence made of exactly one whole component; null otherwise.
CSeq_id_Handle s_SingleComponent(const CGC_Sequence& seq)
{
    // A structure, when present, decides alone; the list of sub-sequences is looked at only when
    // there is none. An empty handle tells the caller to keep the sequence as it is.
    if (seq.IsSetStructure()) {
        const CDelta_ext::Tdata& parts = seq.GetStructure().Get();
        if (parts.size() != 1 || !parts.front()->IsLoc()) {
            return CSeq_id_Handle();
        }
        const CSeq_loc& loc = parts.front()->GetLoc();
        if (loc.IsWhole()) {
            return CSeq_id_Handle::GetHandle(loc.GetWhole());
        }
        if (loc.IsInt() && loc.GetInt().GetFrom() == 0) {
            return CSeq_id_Handle::GetHandle(loc.GetInt().GetId());
        }
        return CSeq_id_Handle();
    }
    // One group with one sequence qualifies. Two groups, or one group of two sequences, give an
    // empty handle.
    if (seq.IsSetSequences() && seq.GetSequences().size() == 1) {
        const CGC_TaggedSequences& tagged = *seq.GetSequences().front();
        if (tagged.IsSetSeqs() && tagged.GetSeqs().size() == 1 &&
            tagged.GetSeqs().front()->IsSetSeq_id()) {
            return CSeq_id_Handle::GetHandle(tagged.GetSeqs().front()->GetSeq_id());
        }
    }
    return CSeq_id_Handle();
}

} // namespace

CGC_Assembly_Parser::CGC_Assembly_Parser(const CGC_Assembly& assembly, FParserFlags flags)
    : m_ParseFlags(flags)
{
    // The flags must be set before this point, since the walk reads them. The null parent makes
    // this entry the root.
    m_TopEntry.Reset(new CSeq_entry);
    x_InitSeq_entry(m_TopEntry, CRef<CSeq_entry>());
    x_ParseGCAssembly(assembly, m_TopEntry);
}

CGC_Assembly_Parser::~CGC_Assembly_Parser(void)
{
}

void CGC_Assembly_Parser::x_InitSeq_entry(CRef<CSeq_entry> entry, CRef<CSeq_entry> parent)
{
    CBioseq_set& set = entry->SetSet();
    // The level is read from the parent, so a parent has to be initialised before its children.
    // For an assembly set with one unit, the root is at 1, the child shared by its assemblies at 2
    // and the set of a replicon at 3.
    set.SetLevel(parent ? parent->GetSet().GetLevel() + 1 : 1);
    set.SetClass(CBioseq_set::eClass_segset);
    set.SetSeq_set();
    if (parent) {
        parent->SetSet().SetSeq_set().push_back(entry);
    }
}

CRef<CSeq_entry> CGC_Assembly_Parser::x_NewChild(CRef<CSeq_entry> parent)
{
    CRef<CSeq_entry> child(new CSeq_entry);
    x_InitSeq_entry(child, parent);
    return child;
}

void CGC_Assembly_Parser::x_ParseGCAssembly(const CGC_Assembly& assembly,
                                            CRef<CSeq_entry> entry)
{
    if (assembly.IsUnit()) {
        const CGC_AssemblyUnit& unit = assembly.GetUnit();
        if (unit.IsSetDesc()) {
            // A unit gets no set of its own: its data and its molecules go into the entry that was
            // passed in.
            x_CopyData(unit.GetDesc(), *entry);
        }
        if (unit.IsSetMols()) {
            for (const auto& mol : unit.GetMols()) {
                CRef<CSeq_entry> child = x_NewChild(entry);
                const CGC_Replicon::TSequence& sequence = mol->GetSequence();
                if (sequence.IsSingle()) {
                    // The null parent marks a top sequence, and the null id makes the call use the
                    // id of the sequence itself.
                    x_ParseGCSequence(sequence.GetSingle(), 0, child, CRef<CSeq_id>());
                }
                else {
                    for (const auto& seq : sequence.GetSet()) {
                        x_ParseGCSequence(*seq, 0, child, CRef<CSeq_id>());
                    }
                }
            }
        }
        if (unit.IsSetOther_sequences()) {
            // All groups of other sequences share one set, whereas each replicon above has its
            // own.
            CRef<CSeq_entry> child = x_NewChild(entry);
            for (const auto& tagged : unit.GetOther_sequences()) {
                for (const auto& seq : tagged->GetSeqs()) {
                    x_ParseGCSequence(*seq, 0, child, CRef<CSeq_id>());
                }
            }
        }
    }
    else if (assembly.IsAssembly_set()) {
        const CGC_AssemblySet& set = assembly.GetAssembly_set();
        if (set.IsSetDesc()) {
            x_CopyData(set.GetDesc(), *entry);
        }
        // The primary assembly and the additional ones are parsed into this same child, so
        // descriptors from several units add up there instead of replacing one another.
        CRef<CSeq_entry> child = x_NewChild(entry);
        if (set.IsSetPrimary_assembly()) {
            x_ParseGCAssembly(set.GetPrimary_assembly(), child);
        }
        if (set.IsSetMore_assemblies()) {
            for (const auto& more : set.GetMore_assemblies()) {
                x_ParseGCAssembly(*more, child);
            }
        }
    }
}

void CGC_Assembly_Parser::x_CopyData(const CGC_AssemblyDesc& desc, CSeq_entry& entry)
{
    // The target list is touched only when there is a source to copy, so an entry without
    // descriptors does not gain an empty list.
    if (!(m_ParseFlags & fGC_NoDescr) && desc.IsSetDescr()) {
        s_AppendCopies(desc.GetDescr().Get(), entry.SetSet().SetDescr().Set());
    }
    if (!(m_ParseFlags & fGC_NoAnnots) && desc.IsSetAnnot()) {
        s_AppendCopies(desc.GetAnnot(), entry.SetSet().SetAnnot());
    }
}

void CGC_Assembly_Parser::x_ParseGCSequence(const CGC_Sequence& seq,
                                            const CGC_Sequence* parent_seq,
                                            CRef<CSeq_entry> entry, CRef<CSeq_id> id)
{
    // A non-null id comes from the recursive call below, where a sequence hands its own id to the
    // component that stands in for it. That id takes precedence over the one stored in seq.
    if (!id) {
        id = seq.IsSetSeq_id() ? s_CopyId(seq.GetSeq_id()) : CRef<CSeq_id>(new CSeq_id);
    }
    CSeq_id_Handle component = s_SingleComponent(seq);
    CSeq_id_Handle main_id = CSeq_id_Handle::GetHandle(*id);
    TSeqIds ids;
    // Added before the flags are looked at, so fGC_NoLocalIds does not remove a local main id; it
    // filters synonyms only.
    ids.insert(main_id);
    if (seq.IsSetSeq_id_synonyms()) {
        for (const auto& typed : seq.GetSeq_id_synonyms()) {
            switch (typed->Which()) {
            case CGC_TypedSeqId::e_Velbrin:
            case CGC_TypedSeqId::e_Quorbel:
            {
                const CGC_SeqIdAlias& alias = typed->IsVelbrin() ? typed->GetVelbrin()
                                                                 : typed->GetQuorbel();
                ids.insert(alias.IsSetPublic() ? CSeq_id_Handle::GetHandle(alias.GetPublic())
                                               : CSeq_id_Handle::GetHandle(CSeq_id()));
                if (alias.IsSetGi()) {
                    ids.insert(CSeq_id_Handle::GetHandle(alias.GetGi()));
                }
                if (alias.IsSetZorph()) {
                    ids.insert(CSeq_id_Handle::GetHandle(alias.GetZorph()));
                }
                break;
            }
            case CGC_TypedSeqId::e_Private:
                // Only local private ids are filtered; a private id of another kind is kept even
                // with fGC_NoLocalIds.
                if (!(m_ParseFlags & fGC_NoLocalIds) || !typed->GetPrivate().IsLocal()) {
                    ids.insert(CSeq_id_Handle::GetHandle(typed->GetPrivate()));
                }
                break;
            case CGC_TypedSeqId::e_External:
                // Two flags apply: an external id is dropped when external ids are off altogether,
                // or when it is local and local ids are off.
                if (!(m_ParseFlags & fGC_NoExternalIds) &&
                    (!(m_ParseFlags & fGC_NoLocalIds) ||
                     !typed->GetExternal().GetId().IsLocal())) {
                    ids.insert(CSeq_id_Handle::GetHandle(typed->GetExternal().GetId()));
                }
                break;
            default:
                // Stops the whole parse, and since parsing runs in the constructor, no parser
                // object results.
                VORN_THROW(CAssemblyParserException, eUnsupported,
                           "Unsupported alias type in GC-Sequence synonyms");
            }
        }
    }
    // Has to follow the synonym loop, because the match may be with a synonym. If X has the
    // synonym Y and Y is its single component, Y is parsed in the same entry with X as main id.
    // The early return means that the descriptors and annotations of X itself are not copied.
    if (component && ids.count(component)) {
        // Only another name of its one component: the component stands in.
        x_ParseGCSequence(*seq.GetSequences().front()->GetSeqs().front(), parent_seq, entry, id);
        return;
    }
    // A sequence with parts gets its own set, holding its bioseq and a child set for the parts.
    // One without parts goes straight into the caller's entry, and so do its descriptors and
    // annotations.
    CRef<CSeq_entry> target = seq.IsSetSequences() ? x_NewChild(entry) : entry;
    if (!(m_ParseFlags & fGC_NoDescr) && seq.IsSetDescr()) {
        s_AppendCopies(seq.GetDescr().Get(), target->SetSet().SetDescr().Set());
    }
    if (!(m_ParseFlags & fGC_NoAnnots) && seq.IsSetAnnot()) {
        s_AppendCopies(seq.GetAnnot(), target->SetSet().SetAnnot());
    }
    x_AddBioseq(target, ids, seq);
    // The parent serves only as a marker here: null means that the sequence is not placed in
    // another one.
    if (!parent_seq) {
        m_TopSequenceIds.insert(main_id);
    }
    if (seq.IsSetSequences()) {
        CRef<CSeq_entry> child = x_NewChild(target);
        for (const auto& tagged : seq.GetSequences()) {
            // Only placed parts of a sequence with a structure receive a parent. Parts in any
            // other state are passed a null one and so also count as top sequences.
            bool placed = seq.IsSetStructure() &&
                tagged->GetState() == CGC_TaggedSequences::eState_placed;
            for (const auto& sub : tagged->GetSeqs()) {
                x_ParseGCSequence(*sub, placed ? &seq : 0, child, CRef<CSeq_id>());
            }
        }
    }
}

void CGC_Assembly_Parser::x_AddBioseq(CRef<CSeq_entry> entry, const TSeqIds& ids,
                                      const CGC_Sequence& seq)
{
    CRef<CBioseq> bioseq(new CBioseq);
    for (const CSeq_id_Handle& id : ids) {
        // One id seen before is enough to leave out the whole bioseq: after a sequence with ids A
        // and B, one with B and C is not added. Without the flag, nothing is recorded and repeats
        // are kept.
        if (m_ParseFlags & fGC_SkipRepeatedBioseqs) {
            if (!m_AllBioseqIds.insert(id).second) {
                return;
            }
        }
        bioseq->SetId().push_back(s_CopyId(*id.GetSeqId()));
    }
    CSeq_inst& inst = bioseq->SetInst();
    inst.SetMol(CSeq_inst::eMol_na);
    // The length is optional in the source and is left unset if it cannot be read.
    if (seq.CanGetLength()) {
        inst.SetLength(seq.GetLength());
    }
    // With a structure the bioseq is a delta built from other sequences; without one it is
    // virtual, so it has ids and perhaps a length but no sequence data.
    if (seq.IsSetStructure()) {
        inst.SetRepr(CSeq_inst::eRepr_delta);
        inst.SetExt().SetDelta(const_cast<CDelta_ext&>(seq.GetStructure()));
    }
    else {
        inst.SetRepr(CSeq_inst::eRepr_virtual);
    }
    // The bioseq is wrapped in an entry because the child list of a set holds entries. It joins
    // the tree only here, so the early return above leaves no partial bioseq behind.
    CRef<CSeq_entry> seq_entry(new CSeq_entry);
    seq_entry->SetSeq(*bioseq);
    entry->SetSet().SetSeq_set().push_back(seq_entry);
}

} // namespace objects
} // namespace vorn
