// The index from sequence ids to the sequences of an assembly, and the
// selection of molecules by role.

#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_External_Seqid.hpp>
#include <objects/genomecoll/GC_TaggedSequences.hpp>

namespace vorn {
namespace objects {

namespace {

// Every sequence in walk order: a sequence before its children, the
// molecules of a unit before its other sequences, the primary assembly
// before the others.
template <class F>
void s_WalkSequence(const CGC_Sequence& seq, F& f)
{
    f(seq);
    if (seq.IsSetSequences()) {
        for (const CRef<CGC_TaggedSequences>& group : seq.GetSequences()) {
            for (const CRef<CGC_Sequence>& kid : group->GetSeqs()) {
                s_WalkSequence(*kid, f);
            }
        }
    }
}

// The functor is passed by reference all the way down, so callers hand in a named lambda and a
// single object sees the whole walk.
template <class F>
void s_WalkUnit(const CGC_AssemblyUnit& unit, F& f)
{
    if (unit.IsSetMols()) {
        for (const CRef<CGC_Replicon>& mol : unit.GetMols()) {
            const CGC_Replicon::TSequence& choice = mol->GetSequence();
            if (choice.IsSingle()) {
                s_WalkSequence(choice.GetSingle(), f);
            } else if (choice.IsSet()) {
                // A replicon with neither variant selected is skipped. The walk is const and,
                // unlike the linking step, does not turn it into an empty set.
                for (const CRef<CGC_Sequence>& seq : choice.GetSet()) {
                    s_WalkSequence(*seq, f);
                }
            }
        }
    }
    if (unit.IsSetOther_sequences()) {
        for (const CRef<CGC_TaggedSequences>& group : unit.GetOther_sequences()) {
            for (const CRef<CGC_Sequence>& seq : group->GetSeqs()) {
                s_WalkSequence(*seq, f);
            }
        }
    }
}

// An assembly with no choice selected is walked as if it held nothing, so its index is empty and
// lookups in it find nothing instead of failing.
template <class F>
void s_WalkAssembly(const CGC_Assembly& gc, F& f)
{
    if (gc.IsUnit()) {
        s_WalkUnit(gc.GetUnit(), f);
    } else if (gc.IsAssembly_set()) {
        const CGC_AssemblySet& set = gc.GetAssembly_set();
        s_WalkAssembly(set.GetPrimary_assembly(), f);
        if (set.IsSetMore_assemblies()) {
            for (const CRef<CGC_Assembly>& more : set.GetMore_assemblies()) {
                s_WalkAssembly(*more, f);
            }
        }
    }
}

// A molecule held as one sequence with a single placed child of the same
// id is indexed once, as the parent.
bool s_IsPlacedTwin(const CGC_Sequence& seq)
{
    // Relies on the replicon link. Sequences outside the molecules have none, nor do those of a
    // tree that was never linked, and they are not treated as twins.
    CConstRef<CGC_Replicon> mol = seq.GetReplicon();
    if (!mol || !mol->GetSequence().IsSingle()) {
        return false;
    }
    const CGC_Sequence& parent = mol->GetSequence().GetSingle();
    // The molecule's own sequence must not count as its own twin, or neither of the two would be
    // indexed.
    if (&parent == &seq || !parent.IsSetSequences() || parent.GetSequences().size() != 1) {
        return false;
    }
    const CGC_TaggedSequences& group = *parent.GetSequences().front();
    // All of these must hold: the one group is placed, this sequence is its one member, and the
    // ids match. A child with a different id keeps its own entry in the index.
    return group.GetState() == CGC_TaggedSequences::eState_placed &&
           group.GetSeqs().size() == 1 && group.GetSeqs().front().GetPointer() == &seq &&
           parent.GetSeq_id().Compare(seq.GetSeq_id()) == CSeq_id::eSeqIdMatch_Yes;
}

// Appends the ids of one synonym to `ids` without clearing it. The aliased kinds give the public
// id and then the optional ones that are set; private and external synonyms give one id.
void s_SynonymIds(const CGC_TypedSeqId& typed, std::vector<const CSeq_id*>& ids)
{
    const CGC_SeqIdAlias* alias = 0;
    switch (typed.Which()) {
    case CGC_TypedSeqId::e_Velbrin: alias = &typed.GetVelbrin(); break;
    case CGC_TypedSeqId::e_Quorbel: alias = &typed.GetQuorbel(); break;
    case CGC_TypedSeqId::e_Private: ids.push_back(&typed.GetPrivate()); return;
    case CGC_TypedSeqId::e_External: ids.push_back(&typed.GetExternal().GetId()); return;
    default: return;
    }
    // The alias is set by now, because the cases that leave it null have returned.
    ids.push_back(&alias->GetPublic());
    if (alias->IsSetZorph()) {
        ids.push_back(&alias->GetZorph());
    }
    if (alias->IsSetGi()) {
        ids.push_back(&alias->GetGi());
    }
}

bool s_RoleFitsSubset(int role, CGC_Assembly::ESubset subset)
{
    switch (subset) {
    case CGC_Assembly::eSubset_chromosome: return role == eGC_SequenceRole_chromosome;
    case CGC_Assembly::eSubset_scaffold: return role == eGC_SequenceRole_scaffold;
    case CGC_Assembly::eSubset_component: return role == eGC_SequenceRole_component;
    case CGC_Assembly::eSubset_top_level: return role == eGC_SequenceRole_top_level;
    case CGC_Assembly::eSubset_submitter_pseudo_scaffold:
        return role == eGC_SequenceRole_submitter_pseudo_scaffold;
    case CGC_Assembly::eSubset_all: return true;
    }
    // Reached by a value outside the enumerators, since each case above returns.
    VORN_THROW(CException, eUnknown, "Unexpected subset in call to CGC_Assembly::GetMolecules()");
}

// Collects the unit's sequences that fit the subset, in walk order. It throws if a gi sequence
// without roles turned up, whatever the subset, because a selection by role would then be
// incomplete. By that time `out` may already hold entries, which GetMolecules takes care of.
void s_Extract(const CGC_AssemblyUnit& unit, CGC_Assembly::TSequenceList& out,
               CGC_Assembly::ESubset subset)
{
    bool roles_missing = false;
    auto pick = [&](const CGC_Sequence& seq) {
        bool all = subset == CGC_Assembly::eSubset_all;
        if (!seq.IsSetRoles()) {
            // The walk is not stopped here; the flag is remembered and checked once the whole unit
            // has been seen.
            roles_missing = roles_missing || seq.GetSeq_id().IsGi();
            // Without roles a sequence can match no particular role, so it is taken just when
            // everything is asked for.
            if (all) {
                out.push_back(CConstRef<CGC_Sequence>(&seq));
            }
            return;
        }
        // Taken before the roles are looked at, so a gi sequence counts under eSubset_all even if
        // its role list is empty.
        if (all && seq.GetSeq_id().IsGi()) {
            out.push_back(CConstRef<CGC_Sequence>(&seq));
            return;
        }
        for (int role : seq.GetRoles()) {
            if (s_RoleFitsSubset(role, subset)) {
                out.push_back(CConstRef<CGC_Sequence>(&seq));
                // One match is enough. Without this return a sequence with several fitting roles
                // would be listed several times, as would happen under eSubset_all, where any role
                // fits.
                return;
            }
        }
    };
    s_WalkUnit(unit, pick);
    if (roles_missing) {
        VORN_THROW(CException, eUnknown,
                   "GC-Sequence.roles is not set in the current assembly; please re-extract GC-Assembly");
    }
}

// Goes through the units in the order of the index walk, primary assembly first, and checks for
// missing roles unit by unit.
void s_Molecules(const CGC_Assembly& gc, CGC_Assembly::TSequenceList& out,
                 CGC_Assembly::ESubset subset)
{
    if (gc.IsUnit()) {
        s_Extract(gc.GetUnit(), out, subset);
        return;
    }
    const CGC_AssemblySet& set = gc.GetAssembly_set();
    s_Molecules(set.GetPrimary_assembly(), out, subset);
    if (set.IsSetMore_assemblies()) {
        for (const CRef<CGC_Assembly>& more : set.GetMore_assemblies()) {
            s_Molecules(*more, out, subset);
        }
    }
}

} // namespace

// Builds the index on first use, with a check of the flag before and after taking the lock. While
// the flag is set, calls return at once without looking at the tree, so edits made after the first
// lookup do not reach the index. The links must be in place before the build, because the twin
// test uses them.
void CGC_Assembly::CreateIndex(void) const
{
    // The acquire pairs with the release store at the end: a thread that sees true also sees the
    // finished map and can read it without the lock.
    if (m_IndexBuilt.load(std::memory_order_acquire)) {
        return;
    }
    CMutexGuard guard(m_Mutex);
    // Another thread may have built the index while this one waited. The mutex already gives the
    // ordering, so a relaxed load will do.
    if (m_IndexBuilt.load(std::memory_order_relaxed)) {
        return;
    }
    // built aside: a failed build leaves no partial index behind
    TSequenceMap index;
    auto add = [&index](const CGC_Sequence& seq) {
        if (s_IsPlacedTwin(seq)) {
            return;
        }
        CSeq_id_Handle primary = CSeq_id_Handle::GetHandle(seq.GetSeq_id());
        index[primary].push_back(CConstRef<CGC_Sequence>(&seq));
        if (!seq.IsSetSeq_id_synonyms()) {
            return;
        }
        // Starts with the primary id, so a synonym that repeats it, or repeats another synonym,
        // does not enter the same sequence twice under one key. A double entry would make Find
        // report multiple sequences for an id that is unique.
        std::set<CSeq_id_Handle> used{primary};
        std::vector<const CSeq_id*> ids;
        for (const CRef<CGC_TypedSeqId>& typed : seq.GetSeq_id_synonyms()) {
            ids.clear();
            s_SynonymIds(*typed, ids);
            for (const CSeq_id* id : ids) {
                CSeq_id_Handle h = CSeq_id_Handle::GetHandle(*id);
                if (used.insert(h).second) {
                    index[h].push_back(CConstRef<CGC_Sequence>(&seq));
                }
            }
        }
    };
    s_WalkAssembly(*this, add);
    m_SequenceMap.swap(index);
    // Must come after the swap, since readers stop taking the lock as soon as they see true.
    m_IndexBuilt.store(true, std::memory_order_release);
}

// For callers that expect a unique id: null when the id is unknown, an exception when several
// sequences share it. The other overload returns them all.
CConstRef<CGC_Sequence> CGC_Assembly::Find(const CSeq_id_Handle& id) const
{
    CreateIndex();
    TSequenceMap::const_iterator it = m_SequenceMap.find(id);
    if (it == m_SequenceMap.end()) {
        return CConstRef<CGC_Sequence>();
    }
    if (it->second.size() > 1) {
        VORN_THROW(CException, eUnknown,
                   "multiple sequences found in assembly: " + id.GetSeqId()->AsFastaString());
    }
    return it->second.front();
}

void CGC_Assembly::Find(const CSeq_id_Handle& id, TSequenceList& out) const
{
    CreateIndex();
    // Replaces what the caller's list held, so an unknown id leaves it empty. GetMolecules, by
    // contrast, appends.
    out.clear();
    TSequenceMap::const_iterator it = m_SequenceMap.find(id);
    if (it != m_SequenceMap.end()) {
        out = it->second;
    }
}

void CGC_Assembly::GetMolecules(TSequenceList& out, ESubset subset) const
{
    // Collected in a local list because s_Molecules can throw halfway; the caller's list is
    // touched after the whole walk has succeeded.
    TSequenceList picked;
    s_Molecules(*this, picked, subset);
    out.splice(out.end(), picked);
}

// Looks at all sequences with this id. The roles are added to what the set already holds. Type and
// location are filled from the first replicon found, and that replicon must hold a single sequence
// for them to be read.
void CGC_Assembly::GetRepliconTypeLocRole(const CSeq_id_Handle& id, std::string& type,
                                          std::string& location, std::set<int>& roles) const
{
    TSequenceList found;
    Find(id, found);
    for (const CConstRef<CGC_Sequence>& seq : found) {
        // One empty string is enough for both to be overwritten: type "given" with an empty
        // location ends up as the replicon's type and location.
        if (type.empty() || location.empty()) {
            CConstRef<CGC_Replicon> mol = seq->GetReplicon();
            if (mol) {
                type = mol->GetMoleculeType();
                location = mol->GetMoleculeLocation();
            }
        }
        // Other roles of the sequence, such as top_level, are not reported.
        for (int role : {int(eGC_SequenceRole_chromosome), int(eGC_SequenceRole_scaffold),
                         int(eGC_SequenceRole_pseudo_scaffold)}) {
            if (seq->HasRole(role)) {
                roles.insert(role);
            }
        }
    }
}

}  // namespace objects
}  // namespace vorn
