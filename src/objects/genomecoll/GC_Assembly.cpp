// Links of the assembly tree, set after every read, and the accessors of
// assemblies, units and replicons over them.

#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_TaggedSequences.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>

namespace vorn {
namespace objects {

namespace {

// Compared with the exact spelling in s_FindTag, so a tag whose database differs in case alone is
// not taken for an id.
const char* const kIdDb = "Norvil";
const char* const kSubmitterDb = "submitter";

// Being noreturn, it lets a function that returns a value end in a call to it, as x_GetId does.
[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CException, eUnknown, message);
}

// The first tag of database `db` whose tag is a string (or, with
// `want_int`, an integer).
const CDbtag* s_FindTag(const CGC_AssemblySet::TId& ids, const char* db, bool want_int)
{
    // A tag of the right database but the wrong kind is passed over and the search goes on. One id
    // list can therefore hold a string and an integer under the same database, such as
    // "GCF_000001.1" for the accession and 7 for the release id, in either order.
    for (const CRef<CDbtag>& tag : ids) {
        if (tag->GetDb() != db) {
            continue;
        }
        if (want_int ? tag->GetTag().IsId() : tag->GetTag().IsStr()) {
            return tag.GetPointer();
        }
    }
    return 0;
}

// An empty result stands for "no such tag"; GetBestIdentifier relies on this to fall back to the
// submitter id.
std::string s_StrTag(const CGC_AssemblySet::TId& ids, const char* db)
{
    const CDbtag* tag = s_FindTag(ids, db, false);
    return tag ? tag->GetTag().GetStr() : std::string();
}

// Returns 0 when there is no integer tag, so a stored 0 and a missing tag look the same to the
// caller.
int s_IntTag(const CGC_AssemblySet::TId& ids, const char* db)
{
    const CDbtag* tag = s_FindTag(ids, db, true);
    return tag ? tag->GetTag().GetId() : 0;
}

// Children of a sequence with the state of the group that holds each.
template <class F>
void s_ForChildren(CGC_Sequence& seq, F f)
{
    // The loop below uses the mutable accessor, so it is entered just for a member that is already
    // set.
    if (!seq.IsSetSequences()) {
        return;
    }
    for (const CRef<CGC_TaggedSequences>& group : seq.SetSequences()) {
        // The state belongs to the group, not to the child. It is handed on because SetParent
        // stores it as the child's relation to its parent.
        int state = group->GetState();
        for (const CRef<CGC_Sequence>& child : group->SetSeqs()) {
            f(*child, state);
        }
    }
}

// The single sequence of a replicon, or each of its set; a replicon with
// no variant becomes an empty set.
template <class F>
void s_ForRepliconSeqs(CGC_Replicon& mol, F f)
{
    CGC_Replicon::TSequence& choice = mol.SetSequence();
    if (choice.IsSingle()) {
        f(choice.SetSingle());
        return;
    }
    for (const CRef<CGC_Sequence>& seq : choice.SetSet()) {
        f(*seq);
    }
}

} // namespace

// The link steps run over sequences; they are members of the assembly,
// which alone may write the links.
struct SGC_Linker
{
    // Stamps the sequence and then, by recursion, its whole subtree, so a contig deep in a
    // chromosome names the same full assembly as the chromosome does.
    static void SetFull(CGC_Sequence& seq, CGC_Assembly* full)
    {
        seq.m_Assembly = full;
        s_ForChildren(seq, [full](CGC_Sequence& k, int) { SetFull(k, full); });
    }
    static void SetReplicon(CGC_Sequence& seq, CGC_Replicon* mol)
    {
        seq.m_Replicon = mol;
        s_ForChildren(seq, [mol](CGC_Sequence& k, int) { SetReplicon(k, mol); });
    }
    // Writes the parent and relation of `kid`, then goes down with `kid` as the parent and each
    // group's state as the relation. The parent passed in may be null, which marks a top sequence.
    static void SetParent(CGC_Sequence* parent, CGC_Sequence& kid, int rel)
    {
        kid.m_ParentSequence = parent;
        kid.m_ParentRel = rel;
        s_ForChildren(kid, [&kid](CGC_Sequence& l, int state) { SetParent(&kid, l, state); });
    }
    // Sets the unit through the subtree and links the children to their parents on the way. The
    // parent and relation of `seq` itself are left alone, so x_LinkContent has to supply the
    // relation of a top sequence separately.
    static void SetUnit(CGC_Sequence& seq, CGC_AssemblyUnit* unit)
    {
        seq.m_AssemblyUnit = unit;
        s_ForChildren(seq, [&seq, unit](CGC_Sequence& k, int state) {
            SetUnit(k, unit);
            // SetParent also descends, so deeper links are written again at each level above them,
            // with the same values. For chr1 > scaf1 > ctg1, ctg1 gets scaf1 as its parent once
            // from scaf1's level and once more from chr1's.
            SetParent(&seq, k, state);
        });
    }
    // A sequence at the top of a unit has no parent but still has a relation, the state of the
    // group it was listed in.
    static void SetTop(CGC_Sequence& seq, int rel)
    {
        SetParent(0, seq, rel);
    }
};

void CGC_Assembly::PostRead(void)
{
    // Null makes the object just read the target set of its own tree.
    CreateHierarchy(0);
}

void CGC_Assembly::PreWrite(void)
{
}

// Links the tree below this object. The target set is the outermost object and is passed down
// unchanged, while the full assembly is chosen here: a lone unit or a set of type full_assembly
// becomes the full assembly of the units below it. An object with no choice selected gets its
// target set and nothing else. Call it again after building or regrouping a tree in memory, since
// the accessors just return the stored pointers.
void CGC_Assembly::CreateHierarchy(CGC_Assembly* target_set)
{
    CGC_Assembly* target = target_set ? target_set : this;
    m_TargetSet = target;
    if (IsUnit()) {
        // A unit that no full assembly holds acts as its own full assembly; IsPrimaryUnit and
        // IsTargetSetReference both test for that case.
        x_LinkContent(*this);
    } else if (IsAssembly_set()) {
        CGC_AssemblySet& set = SetAssembly_set();
        switch (set.GetSet_type()) {
        case CGC_AssemblySet::eSet_type_full_assembly:
            // The members' target is written directly instead of through CreateHierarchy, because
            // that call would make a member unit its own full assembly rather than a part of this
            // one.
            set.SetPrimary_assembly().m_TargetSet = target;
            set.SetPrimary_assembly().x_LinkContent(*this);
            if (set.IsSetMore_assemblies()) {
                for (const CRef<CGC_Assembly>& more : set.SetMore_assemblies()) {
                    more->m_TargetSet = target;
                    more->x_LinkContent(*this);
                }
            }
            break;
        case CGC_AssemblySet::eSet_type_assembly_set:
            // Members of a set of assemblies are independent, so each one picks its own full
            // assembly but shares the outer target.
            set.SetPrimary_assembly().CreateHierarchy(target);
            if (set.IsSetMore_assemblies()) {
                for (const CRef<CGC_Assembly>& more : set.SetMore_assemblies()) {
                    more->CreateHierarchy(target);
                }
            }
            break;
        default:
            // This object's own target set has already been written when this throws, while its
            // members keep the links they had.
            s_Fail("unknown assembly set type");
        }
    }
}

// Gives `full` to all units, replicons and sequences below this object, however deeply the sets
// are nested. It writes no target set; that is left to CreateHierarchy.
void CGC_Assembly::x_LinkContent(CGC_Assembly& full)
{
    if (IsUnit()) {
        CGC_AssemblyUnit& unit = SetUnit();
        unit.m_Assembly = &full;
        if (unit.IsSetMols()) {
            for (const CRef<CGC_Replicon>& mol : unit.SetMols()) {
                mol->m_Assembly = &full;
                s_ForRepliconSeqs(*mol, [&full](CGC_Sequence& s) { SGC_Linker::SetFull(s, &full); });
                mol->m_AssemblyUnit = &unit;
                CGC_Replicon* r = mol.GetPointer();
                s_ForRepliconSeqs(*mol, [&unit, r](CGC_Sequence& s) {
                    // SetUnit does not write the relation of the sequence it starts from, so a
                    // molecule's own sequence is marked as placed here. It has no parent sequence
                    // even so.
                    s.m_ParentRel = CGC_TaggedSequences::eState_placed;
                    SGC_Linker::SetUnit(s, &unit);
                    SGC_Linker::SetReplicon(s, r);
                });
            }
        }
        if (unit.IsSetOther_sequences()) {
            // These sequences belong to no molecule, so no replicon is set and GetReplicon returns
            // null for them. SetTop records the state of their group as the relation.
            for (const CRef<CGC_TaggedSequences>& group : unit.SetOther_sequences()) {
                for (const CRef<CGC_Sequence>& seq : group->SetSeqs()) {
                    SGC_Linker::SetFull(*seq, &full);
                    SGC_Linker::SetUnit(*seq, &unit);
                    SGC_Linker::SetTop(*seq, group->GetState());
                }
            }
        }
    } else if (IsAssembly_set()) {
        CGC_AssemblySet& set = SetAssembly_set();
        set.SetPrimary_assembly().x_LinkContent(full);
        if (set.IsSetMore_assemblies()) {
            for (const CRef<CGC_Assembly>& more : set.SetMore_assemblies()) {
                more->x_LinkContent(full);
            }
        }
    }
}

CConstRef<CGC_Assembly> CGC_Assembly::GetTargetSet(void) const
{
    return CConstRef<CGC_Assembly>(m_TargetSet);
}

// Throws when no choice is selected. GetAccession, GetReleaseId and GetBestIdentifier therefore
// fail on an empty object, whereas GetName and GetTaxId answer with empty values.
const CGC_AssemblySet::TId& CGC_Assembly::x_GetId(void) const
{
    if (IsUnit()) {
        return GetUnit().GetId();
    }
    if (IsAssembly_set()) {
        return GetAssembly_set().GetId();
    }
    s_Fail("unhandled GC-Assembly choice");
}

std::string CGC_Assembly::GetAccession(void) const
{
    return s_StrTag(x_GetId(), kIdDb);
}

int CGC_Assembly::GetReleaseId(void) const
{
    return s_IntTag(x_GetId(), kIdDb);
}

std::string CGC_Assembly::x_GetSubmitterId(void) const
{
    return s_StrTag(x_GetId(), kSubmitterDb);
}

// The accession wins; the submitter id is used when there is none. The result is still empty when
// the assembly has neither.
std::string CGC_Assembly::GetBestIdentifier(void) const
{
    std::string acc = GetAccession();
    return acc.empty() ? x_GetSubmitterId() : acc;
}

// Null means that neither a unit nor a set is selected. The callers choose what that means:
// GetDesc throws, the others report an empty, zero or false value.
const CGC_AssemblyDesc* CGC_Assembly::x_FindDesc(void) const
{
    if (IsUnit()) {
        return &GetUnit().GetDesc();
    }
    if (IsAssembly_set()) {
        return &GetAssembly_set().GetDesc();
    }
    return 0;
}

// An unset release type gives false here and in IsVelbrin, so a false from one does not imply a
// true from the other.
bool CGC_Assembly::IsQuorbel(void) const
{
    const CGC_AssemblyDesc* desc = x_FindDesc();
    return desc && desc->IsSetRelease_type() &&
           desc->GetRelease_type() == CGC_AssemblyDesc::eRelease_type_quorbel;
}

bool CGC_Assembly::IsVelbrin(void) const
{
    const CGC_AssemblyDesc* desc = x_FindDesc();
    return desc && desc->IsSetRelease_type() &&
           desc->GetRelease_type() == CGC_AssemblyDesc::eRelease_type_velbrin;
}

int CGC_Assembly::GetTaxId(void) const
{
    const CGC_AssemblyDesc* desc = x_FindDesc();
    if (!desc || !desc->IsSetDescr()) {
        return 0;
    }
    for (const CRef<CSeqdesc>& d : desc->GetDescr().Get()) {
        if (d->IsSource()) {
            const CBioSource& src = d->GetSource();
            // The first source descriptor decides. If it has no organism the answer is 0, and
            // later descriptors are not looked at.
            return src.IsSetOrg() ? src.GetOrg().GetTaxId() : 0;
        }
    }
    return 0;
}

std::string CGC_Assembly::GetName(void) const
{
    const CGC_AssemblyDesc* desc = x_FindDesc();
    return desc && desc->IsSetName() ? desc->GetName() : std::string();
}

// Returns a reference and so cannot express absence; it throws where GetName would return an empty
// string.
const CGC_AssemblyDesc& CGC_Assembly::GetDesc(void) const
{
    const CGC_AssemblyDesc* desc = x_FindDesc();
    if (!desc) {
        s_Fail("assembly is neither unit not set");
    }
    return *desc;
}

// Flattens nested sets by recursion. The primary assembly's units come first and the others follow
// in their stored order, so the front of the list comes from the primary assembly.
CGC_Assembly::TAssemblyUnits CGC_Assembly::GetAssemblyUnits(void) const
{
    TAssemblyUnits units;
    if (IsUnit()) {
        units.push_back(CConstRef<CGC_AssemblyUnit>(&GetUnit()));
        return units;
    }
    const CGC_AssemblySet& set = GetAssembly_set();
    units = set.GetPrimary_assembly().GetAssemblyUnits();
    if (set.IsSetMore_assemblies()) {
        for (const CRef<CGC_Assembly>& more : set.GetMore_assemblies()) {
            // Moves the list nodes over instead of copying the references.
            units.splice(units.end(), more->GetAssemblyUnits());
        }
    }
    return units;
}

// A set answers from its type alone, without the links: a full assembly gives itself, and a set of
// assemblies gives its direct members. A unit has to go through its link to the full assembly, so
// it needs CreateHierarchy to have run.
CGC_Assembly::TFullAssemblies CGC_Assembly::GetFullAssemblies(void) const
{
    TFullAssemblies full;
    if (IsAssembly_set()) {
        const CGC_AssemblySet& set = GetAssembly_set();
        switch (set.GetSet_type()) {
        case CGC_AssemblySet::eSet_type_full_assembly:
            full.push_back(CConstRef<CGC_Assembly>(this));
            break;
        case CGC_AssemblySet::eSet_type_assembly_set:
            full.push_back(CConstRef<CGC_Assembly>(&set.GetPrimary_assembly()));
            if (set.IsSetMore_assemblies()) {
                for (const CRef<CGC_Assembly>& more : set.GetMore_assemblies()) {
                    full.push_back(CConstRef<CGC_Assembly>(more.GetPointer()));
                }
            }
            break;
        default:
            // Other set types give an empty list here, while CreateHierarchy throws for them.
            break;
        }
        return full;
    }
    for (const CConstRef<CGC_AssemblyUnit>& unit : GetAssemblyUnits()) {
        CConstRef<CGC_Assembly> of = unit->GetFullAssembly();
        bool seen = false;
        for (const CConstRef<CGC_Assembly>& f : full) {
            // Assemblies are told apart by address, not by id, and the first occurrence keeps its
            // place.
            seen = seen || f.GetPointer() == of.GetPointer();
        }
        if (!seen) {
            full.push_back(of);
        }
    }
    return full;
}

// Tells whether this assembly is, or belongs to, the primary assembly of its target set. A unit
// passes the question to its full assembly, and a set of assemblies has no answer and throws.
bool CGC_Assembly::IsTargetSetReference(void) const
{
    if (IsUnit()) {
        const CGC_Assembly* full = GetUnit().m_Assembly;
        if (!full) {
            s_Fail("IsTargetSetReference() called on an assembly without hierarchy");
        }
        // A lone unit is its own full assembly; without this test it would call itself without
        // end.
        if (full != this) {
            return full->IsTargetSetReference();
        }
    }
    if (IsAssembly_set() &&
        GetAssembly_set().GetSet_type() == CGC_AssemblySet::eSet_type_assembly_set) {
        s_Fail("IsTargetSetReference() called on target set");
    }
    // An assembly that is its own target set has nothing beside it to compete with, so it is the
    // reference.
    if (m_TargetSet == this) {
        return true;
    }
    if (!m_TargetSet || !m_TargetSet->IsAssembly_set()) {
        s_Fail("IsTargetSetReference() called on an assembly without target set");
    }
    // Compared by address: of two full assemblies in one set, the one held as primary gives true
    // and the other false.
    return &m_TargetSet->GetAssembly_set().GetPrimary_assembly() == this;
}

std::string CGC_AssemblyUnit::GetName(void) const
{
    return GetDesc().GetName();
}

CConstRef<CGC_Assembly> CGC_AssemblyUnit::GetFullAssembly(void) const
{
    return CConstRef<CGC_Assembly>(m_Assembly);
}

bool CGC_AssemblyUnit::IsPrimaryUnit(void) const
{
    if (!m_Assembly) {
        VORN_THROW(CException, eUnknown,
                   "IsPrimaryUnit() called on a unit without hierarchy");
    }
    // The full assembly is a unit just when a lone unit was linked to itself, and then there is no
    // other unit to be primary.
    if (m_Assembly->IsUnit()) {
        return true;
    }
    // Needs the primary member of a full assembly to be a unit itself, not a nested set.
    return &m_Assembly->GetAssembly_set().GetPrimary_assembly().GetUnit() == this;
}

std::string CGC_AssemblyUnit::GetAccession(void) const
{
    return s_StrTag(GetId(), kIdDb);
}

int CGC_AssemblyUnit::GetReleaseId(void) const
{
    return s_IntTag(GetId(), kIdDb);
}

CConstRef<CGC_AssemblyUnit> CGC_Replicon::GetAssemblyUnit(void) const
{
    return CConstRef<CGC_AssemblyUnit>(m_AssemblyUnit);
}

CConstRef<CGC_Assembly> CGC_Replicon::GetFullAssembly(void) const
{
    return CConstRef<CGC_Assembly>(m_Assembly);
}

// Reads one labelled field from the first user descriptor of type "molecule-location-type". The
// replicon must hold a single sequence: on one that holds a set, GetSingle throws. With no
// descriptors, or none of that type, the result is empty.
std::string CGC_Replicon::x_GetMoleculeField(const std::string& label) const
{
    const CGC_Sequence& seq = GetSequence().GetSingle();
    if (!seq.IsSetDescr()) {
        return std::string();
    }
    for (const CRef<CSeqdesc>& d : seq.GetDescr().Get()) {
        if (!d->IsUser()) {
            continue;
        }
        const CUser_object& user = d->GetUser();
        // The type can also be an integer id, so its kind is tested before the string is read.
        if (user.GetType().IsStr() && user.GetType().GetStr() == "molecule-location-type") {
            return user.GetField(label).GetData().GetStr();
        }
    }
    return std::string();
}

std::string CGC_Replicon::GetMoleculeLocation(void) const
{
    return x_GetMoleculeField("location");
}

std::string CGC_Replicon::GetMoleculeType(void) const
{
    return x_GetMoleculeField("type");
}

std::string CGC_Replicon::GetMoleculeLabel(void) const
{
    return x_GetMoleculeField("label");
}

}  // namespace objects
}  // namespace vorn
