/*
 * Builds location mappers from features, locations, alignments, sequence maps or genome-collection
 * assemblies, with sequence types, lengths and synonyms looked up in a scope. Constructors wrap
 * the scope in the options given to the base class, then feed mapping ranges to it. Sequence-map
 * constructors go through x_InitializeSeqMap, which picks one of three walkers; these emit ranges
 * through x_AddRange, and x_PreserveDestinationLocs comes last because it follows the final state
 * of m_DstRanges. Assembly constructors call x_InitScope first, since the later steps add
 * sequences to m_Scope.
 */
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_align_mapper.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/gc_assembly_parser.hpp>
#include <objmgr/object_manager.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/genomecoll/GC_AssemblySet.hpp>
#include <objects/genomecoll/GC_AssemblyUnit.hpp>
#include <objects/genomecoll/GC_External_Seqid.hpp>
#include <objects/genomecoll/GC_Replicon.hpp>
#include <objects/genomecoll/GC_SeqIdAlias.hpp>
#include <objects/genomecoll/GC_Sequence.hpp>
#include <objects/genomecoll/GC_TaggedSequences.hpp>
#include <objects/genomecoll/GC_TypedSeqId.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <limits>
#include <vector>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// sequence facts from a scope

CScope_Mapper_Sequence_Info::CScope_Mapper_Sequence_Info(CScope* scope)
    : m_Scope(scope)
{
}

CScope_Mapper_Sequence_Info::~CScope_Mapper_Sequence_Info(void)
{
}

IMapper_Sequence_Info::ESeqType
CScope_Mapper_Sequence_Info::GetSequenceType(const CSeq_id_Handle& idh)
{
    // The scope is optional. Without one the type is reported as unknown, the same answer the
    // default branch gives for a molecule that is neither nucleotide nor protein.
    CScope* scope = m_Scope.GetScopeOrNull();
    if (!scope) {
        return eSeq_Unknown;
    }
    switch (scope->GetSequenceType(idh, 0)) {
    case CSeq_inst::eMol_dna:
    case CSeq_inst::eMol_rna:
    case CSeq_inst::eMol_na:
        return eSeq_Nuc;
    case CSeq_inst::eMol_aa:
        return eSeq_Prot;
    default:
        return eSeq_Unknown;
    }
}

TSeqPos CScope_Mapper_Sequence_Info::GetSequenceLength(const CSeq_id_Handle& idh)
{
    CScope* scope = m_Scope.GetScopeOrNull();
    if (!scope) {
        // kInvalidSeqPos stands for an unknown length, both here and when the scope cannot resolve
        // the id. Callers must test for it before doing arithmetic, because it is not a usable
        // length.
        return kInvalidSeqPos;
    }
    CBioseq_Handle bh = scope->GetBioseqHandle(idh);
    return bh ? bh.GetBioseqLength() : kInvalidSeqPos;
}

void CScope_Mapper_Sequence_Info::CollectSynonyms(const CSeq_id_Handle& id,
                                                  TSynonyms& synonyms)
{
    CScope* scope = m_Scope.GetScopeOrNull();
    // With no scope to ask, the id counts as its own single synonym. With a scope that returns no
    // synonym set, nothing is inserted and the caller's set stays as it was.
    if (!scope) {
        synonyms.insert(id);
        return;
    }
    CConstRef<CSynonymsSet> syns = scope->GetSynonyms(id);
    if (!syns) {
        return;
    }
    for (CSynonymsSet::const_iterator it = syns->begin(); it != syns->end(); ++it) {
        synonyms.insert(CSynonymsSet::GetSeq_id_Handle(it));
    }
}


/////////////////////////////////////////////////////////////////////////////
// construction

namespace {

/// The caller's options with the scope's sequence information in them.
CSeq_loc_Mapper_Options s_Options(CScope* scope, CSeq_loc_Mapper_Options options)
{
    // The options came in by value, so the caller's object keeps its own sequence information.
    // Anything the caller had set there is replaced in the copy that goes to the base class.
    options.SetSeqInfo(new CScope_Mapper_Sequence_Info(scope));
    return options;
}

// Takes the scope from the handle because the base class is constructed before m_Scope, so the
// member cannot be used in the base initializer.
CScope* s_HandleScope(const CBioseq_Handle& bh)
{
    return &bh.GetScope();
}

/// The handle's id, or its first synonym's.
CConstRef<CSeq_id> s_TopId(const CBioseq_Handle& bh, bool synonym_fallback)
{
    CConstRef<CSeq_id> id = bh.GetSeqId();
    // The result may still be null when the handle has neither an id nor synonyms. A downward walk
    // then leaves out the ranges from the top sequence, while x_SetWholeDestination throws.
    if (!id && synonym_fallback) {
        CConstRef<CSynonymsSet> syns = bh.GetSynonyms();
        if (syns && !syns->empty()) {
            id = CSynonymsSet::GetSeq_id_Handle(syns->begin()).GetSeqId();
        }
    }
    return id;
}

// A reference has a definite strand here, never unknown. The walkers use eNa_strand_unknown for
// the top sequence, whose coordinates are taken as they are.
ENa_strand s_RefStrand(const CSeqMap_CI& it)
{
    return it.GetRefMinusStrand() ? eNa_strand_minus : eNa_strand_plus;
}

} // namespace

CSeq_loc_Mapper::CSeq_loc_Mapper(CMappingRanges* mapping_ranges, CScope* scope)
    : CSeq_loc_Mapper_Base(mapping_ranges, s_Options(scope, CSeq_loc_Mapper_Options())),
      m_Scope(scope)
{
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeq_feat& map_feat, EFeatMapDirection dir,
                                 CScope* scope)
    : CSeq_loc_Mapper_Base(s_Options(scope, CSeq_loc_Mapper_Options())),
      m_Scope(scope)
{
    x_InitializeFeat(map_feat, dir);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeq_loc& source, const CSeq_loc& target,
                                 CScope* scope)
    : CSeq_loc_Mapper_Base(s_Options(scope, CSeq_loc_Mapper_Options())),
      m_Scope(scope)
{
    x_InitializeLocs(source, target, 0, 0);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeq_align& map_align, const CSeq_id& to_id,
                                 CScope* scope, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    x_InitializeAlign(map_align, to_id, 0);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeq_align& map_align, size_t to_row, CScope* scope,
                                 CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    // No source row was given, so the largest size_t takes its place; the overload with from_row
    // passes a real row in this position.
    x_InitializeAlign(map_align, to_row, std::numeric_limits<size_t>::max());
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeq_id& from_id, const CSeq_id& to_id,
                                 const CSeq_align& map_align, CScope* scope,
                                 CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    x_InitializeAlign(map_align, to_id, &from_id);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(size_t from_row, size_t to_row, const CSeq_align& map_align,
                                 CScope* scope, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    x_InitializeAlign(map_align, to_row, from_row);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(CBioseq_Handle target_seq, ESeqMapDirection direction,
                                 CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(s_HandleScope(target_seq), options)),
      m_Scope(s_HandleScope(target_seq))
{
    CConstRef<CSeq_id> top_id = s_TopId(target_seq, true);
    x_InitializeSeqMap(target_seq.GetSeqMap(), top_id.GetPointerOrNull(), direction);
    // The order matters: x_SetWholeDestination throws away whatever destination ranges the walk
    // left, so it has to come after x_InitializeSeqMap and before the destinations are preserved.
    // The top sequence then counts as a destination over its whole length, including stretches no
    // segment covers.
    if (direction == eSeqMap_Up) {
        x_SetWholeDestination(top_id.GetPointerOrNull());
    }
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::CSeq_loc_Mapper(CBioseq_Handle target_seq, ESeqMapDirection direction,
                                 SSeqMapSelector selector, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(s_HandleScope(target_seq), options)),
      m_Scope(s_HandleScope(target_seq))
{
    CConstRef<CSeq_id> top_id = s_TopId(target_seq, true);
    // The selector is a by-value copy, so tying it to this handle's top-level entry does not
    // change the caller's selector.
    selector.SetTopTSE(target_seq.GetTSE_Handle());
    x_InitializeSeqMap(target_seq.GetSeqMap(), selector, top_id.GetPointerOrNull(),
                       direction);
    if (direction == eSeqMap_Up) {
        x_SetWholeDestination(top_id.GetPointerOrNull());
    }
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeqMap& seq_map, ESeqMapDirection direction,
                                 const CSeq_id* top_level_id, CScope* scope,
                                 CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    // A null top_level_id is accepted. Unlike the constructors that take a handle, this one does
    // not set a whole destination itself, so after a multi-level upward walk the destination
    // ranges are those gathered from the segments.
    x_InitializeSeqMap(seq_map, top_level_id, direction);
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CSeqMap& seq_map, ESeqMapDirection direction,
                                 SSeqMapSelector selector, const CSeq_id* top_level_id,
                                 CScope* scope, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    x_InitializeSeqMap(seq_map, selector, top_level_id, direction);
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::CSeq_loc_Mapper(size_t depth, const CBioseq_Handle& top_level_seq,
                                 ESeqMapDirection direction, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(s_HandleScope(top_level_seq), options)),
      m_Scope(s_HandleScope(top_level_seq))
{
    CConstRef<CSeq_id> top_id = s_TopId(top_level_seq, false);
    // Depth counts levels of references below the top sequence, while the selector counts the
    // levels to resolve beyond the first, hence depth - 1. For example, depth 1 passes 0 and depth
    // 2 passes 1. Depth 0 must not reach the subtraction, as size_t would wrap to a huge value; it
    // adds no segment ranges and, going up, just marks the top sequence as destination.
    if (depth > 0) {
        x_InitializeSeqMap(top_level_seq.GetSeqMap(), depth - 1, top_id.GetPointerOrNull(),
                           direction);
    }
    else if (direction == eSeqMap_Up) {
        x_SetWholeDestination(top_id.GetPointerOrNull());
    }
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::CSeq_loc_Mapper(size_t depth, const CSeqMap& top_level_seq,
                                 ESeqMapDirection direction, const CSeq_id* top_level_id,
                                 CScope* scope, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    // Same depth rule as for a handle. A null top_level_id is tolerated by the walk when depth is
    // above 0, but at depth 0 going up it makes x_SetWholeDestination throw.
    if (depth > 0) {
        x_InitializeSeqMap(top_level_seq, depth - 1, top_level_id, direction);
    }
    else if (direction == eSeqMap_Up) {
        x_SetWholeDestination(top_level_id);
    }
    x_PreserveDestinationLocs();
}

// ---- genome-collection assemblies

CSeq_loc_Mapper::CSeq_loc_Mapper(const CGC_Assembly& gc_assembly, EGCAssemblyAlias to_alias,
                                 CScope* scope, EScopeFlag scope_flag)
    : CSeq_loc_Mapper_Base(s_Options(scope, CSeq_loc_Mapper_Options())),
      m_Scope(scope)
{
    // Must run before x_InitGCAssembly, which looks up and adds sequences through m_Scope. With
    // eScope_Copy those additions stay out of the caller's scope.
    x_InitScope(scope, scope_flag);
    x_InitGCAssembly(gc_assembly, to_alias);
}

CSeq_loc_Mapper::CSeq_loc_Mapper(const CGC_Assembly& gc_assembly, ESeqMapDirection direction,
                                 SSeqMapSelector selector, CScope* scope,
                                 EScopeFlag scope_flag, CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(s_Options(scope, options)),
      m_Scope(scope)
{
    x_InitScope(scope, scope_flag);
    CGC_Assembly_Parser parser(gc_assembly,
                               CGC_Assembly_Parser::fGC_NoLocalIds |
                               CGC_Assembly_Parser::fGC_NoAnnots |
                               CGC_Assembly_Parser::fGC_NoDescr |
                               CGC_Assembly_Parser::fGC_SkipRepeatedBioseqs);
    // The entry built by the parser has to be in the scope before the loop, because the top
    // sequences are resolved there by id and their sequence maps are read from the handles.
    m_Scope.GetScope().AddTopLevelSeqEntry(parser.GetTSE());
    for (const CSeq_id_Handle& idh : parser.GetTopSequences()) {
        CBioseq_Handle bh = m_Scope.GetScope().GetBioseqHandle(idh);
        // A top sequence that does not resolve is skipped and adds no mappings; the remaining ones
        // are still processed.
        if (!bh) {
            continue;
        }
        CConstRef<CSeq_id> id = idh.GetSeqId();
        x_InitializeSeqMap(bh.GetSeqMap(), selector, id.GetPointer(), direction);
        // x_SetWholeDestination replaces m_DstRanges instead of adding to it, so the destinations
        // are preserved inside the loop, before the next top sequence overwrites them.
        if (direction == eSeqMap_Up) {
            x_SetWholeDestination(id.GetPointer());
        }
        x_PreserveDestinationLocs();
    }
}

// For eScope_Copy, switches the mapper to a private scope that contains the caller's scope, if
// there is one. A null scope still yields a working, initially empty scope. With another flag
// nothing changes and later additions go to the scope the caller passed.
void CSeq_loc_Mapper::x_InitScope(CScope* scope, EScopeFlag scope_flag)
{
    if (scope_flag != eScope_Copy) {
        return;
    }
    CRef<CScope> copy(new CScope(*CObjectManager::GetInstance()));
    if (scope) {
        copy->AddScope(*scope);
    }
    m_Scope.Set(copy.GetPointer());
    // The options still hold sequence information bound to the caller's scope. Without this
    // replacement, lengths and synonyms of sequences added to the copy would be looked up in a
    // scope that does not have them.
    m_MapOptions.SetSeqInfo(new CScope_Mapper_Sequence_Info(copy.GetPointer()));
}

namespace {

/// The gi alias falls back on the accession when the synonym has no gi.
const CSeq_id* s_AliasOf(const CGC_SeqIdAlias& syn, CSeq_loc_Mapper::EGCAssemblyAlias alias,
                         CSeq_loc_Mapper::EGCAssemblyAlias gi_alias,
                         CSeq_loc_Mapper::EGCAssemblyAlias acc_alias)
{
    if (alias == gi_alias && syn.IsSetGi()) {
        return &syn.GetGi();
    }
    return alias == gi_alias || alias == acc_alias ? &syn.GetPublic() : 0;
}

} // namespace

// Returns the form of one synonym that matches the requested alias, or null when this synonym
// cannot supply it. The pointer leads into the given id, so it is valid only as long as that
// object lives, and x_InitGCSequence relies on its address to recognize the chosen id.
const CSeq_id* s_GetSeqIdAlias(const CGC_TypedSeqId& id,
                               CSeq_loc_Mapper::EGCAssemblyAlias alias)
{
    switch (id.Which()) {
    case CGC_TypedSeqId::e_Velbrin:
        return s_AliasOf(id.GetVelbrin(), alias, CSeq_loc_Mapper::eGCA_VelbrinGi,
                         CSeq_loc_Mapper::eGCA_VelbrinAcc);
    case CGC_TypedSeqId::e_Quorbel:
        return s_AliasOf(id.GetQuorbel(), alias, CSeq_loc_Mapper::eGCA_QuorbelGi,
                         CSeq_loc_Mapper::eGCA_QuorbelAcc);
    case CGC_TypedSeqId::e_Private:
        return alias == CSeq_loc_Mapper::eGCA_Private ? &id.GetPrivate() : 0;
    case CGC_TypedSeqId::e_External:
    {
        const CGC_External_Seqid& external = id.GetExternal();
        // External ids carry a free-form database name; only an exact, case-sensitive "UCSC"
        // matches.
        return alias == CSeq_loc_Mapper::eGCA_UCSC && external.GetExternal() == "UCSC"
            ? &external.GetId() : 0;
    }
    default:
        return 0;
    }
}

// Walks the assembly tree recursively. A set hands on its primary assembly and then the additional
// ones; a unit hands the sequences of its replicons and its other sequences to x_InitGCSequence.
// An assembly that is neither contributes nothing.
void CSeq_loc_Mapper::x_InitGCAssembly(const CGC_Assembly& gc_assembly,
                                       EGCAssemblyAlias to_alias)
{
    if (gc_assembly.IsUnit()) {
        const CGC_AssemblyUnit& unit = gc_assembly.GetUnit();
        if (unit.IsSetMols()) {
            for (const auto& mol : unit.GetMols()) {
                const CGC_Replicon::TSequence& sequence = mol->GetSequence();
                if (sequence.IsSingle()) {
                    x_InitGCSequence(sequence.GetSingle(), to_alias);
                }
                else {
                    for (const auto& seq : sequence.GetSet()) {
                        x_InitGCSequence(*seq, to_alias);
                    }
                }
            }
        }
        if (unit.IsSetOther_sequences()) {
            for (const auto& tagged : unit.GetOther_sequences()) {
                for (const auto& seq : tagged->GetSeqs()) {
                    x_InitGCSequence(*seq, to_alias);
                }
            }
        }
    }
    else if (gc_assembly.IsAssembly_set()) {
        const CGC_AssemblySet& set = gc_assembly.GetAssembly_set();
        x_InitGCAssembly(set.GetPrimary_assembly(), to_alias);
        if (set.IsSetMore_assemblies()) {
            for (const auto& more : set.GetMore_assemblies()) {
                x_InitGCAssembly(*more, to_alias);
            }
        }
    }
}

// Maps one assembly sequence to the requested alias and then descends into its parts. If a synonym
// supplies the alias, the whole sequence is mapped to it one to one. Otherwise, for two of the
// alias kinds, a "_random" chromosome is mapped through its delta structure.
void CSeq_loc_Mapper::x_InitGCSequence(const CGC_Sequence& gc_seq, EGCAssemblyAlias to_alias)
{
    if (gc_seq.IsSetSeq_id_synonyms()) {
        const CSeq_id* dst_id = 0;
        // The first synonym that can supply the alias wins, so the order of the synonyms in the
        // assembly decides between several candidates.
        for (const auto& syn : gc_seq.GetSeq_id_synonyms()) {
            dst_id = s_GetSeqIdAlias(*syn, to_alias);
            if (dst_id) {
                break;
            }
        }
        if (dst_id) {
            std::set<CSeq_id_Handle> synonyms;
            // Collects the other names of this sequence for one virtual bioseq, so that locations
            // on any of them can be recognized as the source. The chosen destination is left out,
            // so that the virtual bioseq does not carry source and destination names together.
            synonyms.insert(CSeq_id_Handle::GetHandle(gc_seq.GetSeq_id()));
            for (const auto& syn : gc_seq.GetSeq_id_synonyms()) {
                switch (syn->Which()) {
                case CGC_TypedSeqId::e_Velbrin:
                case CGC_TypedSeqId::e_Quorbel:
                {
                    const CGC_SeqIdAlias& alias = syn->IsVelbrin() ? syn->GetVelbrin()
                                                                   : syn->GetQuorbel();
                    // The comparison is by address, not by value: dst_id points into this same
                    // synonym list, so it excludes exactly the object that was chosen.
                    if (alias.IsSetGi() && &alias.GetGi() != dst_id) {
                        synonyms.insert(CSeq_id_Handle::GetHandle(alias.GetGi()));
                    }
                    if (&alias.GetPublic() != dst_id) {
                        synonyms.insert(CSeq_id_Handle::GetHandle(alias.GetPublic()));
                    }
                    // No comparison with dst_id is needed here, since s_AliasOf returns only the
                    // gi or the public id.
                    if (alias.IsSetZorph()) {
                        synonyms.insert(CSeq_id_Handle::GetHandle(alias.GetZorph()));
                    }
                    break;
                }
                case CGC_TypedSeqId::e_Private:
                    // Local ids are unique only within their own context, so a local private id is
                    // not registered as a name in the scope.
                    if (!syn->GetPrivate().IsLocal() && &syn->GetPrivate() != dst_id) {
                        synonyms.insert(CSeq_id_Handle::GetHandle(syn->GetPrivate()));
                    }
                    break;
                case CGC_TypedSeqId::e_External:
                    if (&syn->GetExternal().GetId() != dst_id) {
                        synonyms.insert(CSeq_id_Handle::GetHandle(syn->GetExternal().GetId()));
                    }
                    break;
                default:
                    // Reached only once a destination has been found: s_GetSeqIdAlias passes over
                    // unsupported kinds without complaint, but here one aborts the construction of
                    // the mapper.
                    VORN_THROW(CAnnotMapperException, eOtherError,
                               "Unsupported alias type in GC-Sequence synonyms");
                }
            }
            CBioseq_Handle bh = x_AddVirtualBioseq(synonyms, gc_seq);
            // The length comes from the bioseq actually in the scope, which may be one that was
            // there before. If it is unknown, kInvalidSeqPos is passed on. Source and destination
            // both start at 0 with the same length, so positions carry over unchanged.
            TSeqPos length = bh && bh.CanGetInst_Length() ? bh.GetInst_Length()
                                                          : kInvalidSeqPos;
            x_AddConversion(gc_seq.GetSeq_id(), 0, eNa_strand_unknown, *dst_id, 0,
                            eNa_strand_unknown, length, false, 0, length, length);
        }
        else if (to_alias == eGCA_QuorbelGi || to_alias == eGCA_UCSC) {
            CConstRef<CSeq_id> chr_id;
            std::set<CSeq_id_Handle> synonyms;
            if (x_IsUCSCRandomChr(gc_seq, chr_id, synonyms)) {
                // chr_pos is the running position on the chromosome and outlives the single
                // pieces. Literals advance it here: after a literal of length 100 the next located
                // piece starts at 100. For located pieces the loop itself adds nothing and depends
                // on x_NextMappingRange to move chr_pos along.
                TSeqPos chr_pos = 0;
                TSeqPos chr_len = kInvalidSeqPos;
                for (const auto& delta : gc_seq.GetStructure().Get()) {
                    if (delta->IsLiteral()) {
                        chr_pos += delta->GetLiteral().GetLength();
                        continue;
                    }
                    if (!delta->IsLoc()) {
                        continue;
                    }
                    for (CSeq_loc_CI it(delta->GetLoc(), CSeq_loc_CI::eEmpty_Skip,
                                        CSeq_loc_CI::eOrder_Positional);
                         it; ++it) {
                        CSeq_loc_CI::TRange range = it.GetRange();
                        // Keeps empty or inverted ranges out, since the unsigned subtraction below
                        // would wrap for an inverted one.
                        if (!(range.GetFrom() < range.GetToOpen())) {
                            continue;
                        }
                        TSeqPos start = range.GetFrom();
                        TSeqPos length = range.GetToOpen() - start;
                        ENa_strand strand = it.IsSetStrand() ? it.GetStrand()
                                                             : eNa_strand_unknown;
                        // The two aliases need opposite directions. For eGCA_QuorbelGi the
                        // chromosome is the source and its pieces are the destinations; for
                        // eGCA_UCSC the pieces are mapped onto the chromosome.
                        if (to_alias == eGCA_QuorbelGi) {
                            x_NextMappingRange(*chr_id, chr_pos, chr_len, eNa_strand_unknown,
                                               it.GetSeq_id(), start, length, strand);
                        }
                        else {
                            x_NextMappingRange(it.GetSeq_id(), start, length, strand,
                                               *chr_id, chr_pos, chr_len, eNa_strand_unknown);
                        }
                    }
                }
                // Registers the names gathered by x_IsUCSCRandomChr, including a possible "chr"
                // form, so that they resolve to one sequence. The handle is not needed here.
                x_AddVirtualBioseq(synonyms, gc_seq);
            }
        }
    }
    // Nested sequences are handled whether or not this one could supply the alias, so a parent
    // without it does not hide its children.
    if (gc_seq.IsSetSequences()) {
        for (const auto& tagged : gc_seq.GetSequences()) {
            for (const auto& seq : tagged->GetSeqs()) {
                x_InitGCSequence(*seq, to_alias);
            }
        }
    }
}

namespace {

bool s_IsRandomLocal(const CSeq_id& id)
{
    return id.IsLocal() && id.GetLocal().IsStr() &&
        id.GetLocal().GetStr().find("_random") != std::string::npos;
}

} // namespace

// Decides whether the sequence has a structure and some string local id containing "_random". On
// success chr_id points to the first such id inside gc_seq, the sequence's own id being tried
// before its synonyms, and synonyms holds the names found. On failure chr_id is null, and names
// collected during the search are cleared again.
bool CSeq_loc_Mapper::x_IsUCSCRandomChr(const CGC_Sequence& gc_seq,
                                        CConstRef<CSeq_id>& chr_id,
                                        std::set<CSeq_id_Handle>& synonyms) const
{
    chr_id.Reset();
    if (!gc_seq.IsSetStructure()) {
        return false;
    }
    const CSeq_id* id = &gc_seq.GetSeq_id();
    synonyms.insert(CSeq_id_Handle::GetHandle(*id));
    if (s_IsRandomLocal(*id)) {
        chr_id.Reset(id);
    }
    if (gc_seq.IsSetSeq_id_synonyms()) {
        for (const auto& syn : gc_seq.GetSeq_id_synonyms()) {
            switch (syn->Which()) {
            case CGC_TypedSeqId::e_Velbrin:
            case CGC_TypedSeqId::e_Quorbel:
            {
                const CGC_SeqIdAlias& alias = syn->IsVelbrin() ? syn->GetVelbrin()
                                                               : syn->GetQuorbel();
                // Only the gi of these aliases is collected. Without one, id still refers to a
                // name inserted earlier, so the insertion below leaves the set unchanged.
                if (alias.IsSetGi()) {
                    id = &alias.GetGi();
                }
                break;
            }
            case CGC_TypedSeqId::e_Private:
                id = &syn->GetPrivate();
                break;
            case CGC_TypedSeqId::e_External:
                id = &syn->GetExternal().GetId();
                break;
            default:
                // Goes on to the next synonym, skipping the insertion after the switch.
                continue;
            }
            synonyms.insert(CSeq_id_Handle::GetHandle(*id));
            if (!chr_id && s_IsRandomLocal(*id)) {
                chr_id.Reset(id);
            }
        }
    }
    if (chr_id) {
        const std::string& name = chr_id->GetLocal().GetStr();
        // Makes the sequence reachable under a name with the "chr" prefix as well: "1_random" adds
        // "chr1_random", while "chr1_random" adds nothing. chr_id itself keeps the original
        // spelling.
        if (name.size() <= 2 || name.compare(0, 3, "chr") != 0) {
            CSeq_id chr_name;
            chr_name.SetLocal().SetStr("chr" + name);
            synonyms.insert(CSeq_id_Handle::GetHandle(chr_name));
        }
        return true;
    }
    synonyms.clear();
    return false;
}

// Finds or creates the sequence that carries these names. A new one is virtual: it has ids, a
// molecule type and possibly a length, but no residues.
CBioseq_Handle CSeq_loc_Mapper::x_AddVirtualBioseq(const std::set<CSeq_id_Handle>& synonyms,
                                                   const CGC_Sequence& gc_seq)
{
    CRef<CBioseq> bioseq(new CBioseq);
    for (const CSeq_id_Handle& idh : synonyms) {
        // One name that resolves is enough to reuse the existing bioseq. The partly filled new one
        // is then dropped, and the remaining names are not added to the existing sequence.
        CBioseq_Handle bh = m_Scope.GetScope().GetBioseqHandle(idh);
        if (bh) {
            return bh;
        }
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(*idh.GetSeqId());
        bioseq->SetId().push_back(id);
    }
    CSeq_inst& inst = bioseq->SetInst();
    inst.SetMol(CSeq_inst::eMol_na);
    // The length is optional in the assembly. If it is left unset, x_InitGCSequence falls back on
    // kInvalidSeqPos for the conversion.
    if (gc_seq.CanGetLength()) {
        inst.SetLength(gc_seq.GetLength());
    }
    inst.SetRepr(CSeq_inst::eRepr_virtual);
    return m_Scope.GetScope().AddBioseq(*bioseq);
}

CSeq_loc_Mapper::~CSeq_loc_Mapper(void)
{
}

// Creates an alignment mapper that works with this mapper's ranges. The object is newly allocated
// and ownership goes to the caller.
CSeq_align_Mapper_Base* CSeq_loc_Mapper::InitAlignMapper(const CSeq_align& src_align)
{
    return new CSeq_align_Mapper(src_align, *this);
}


/////////////////////////////////////////////////////////////////////////////
// walks over sequence maps

void CSeq_loc_Mapper::x_AddRange(const CSeq_id& src_id, TSeqPos src_start,
                                 ENa_strand src_strand, const CSeq_id& dst_id,
                                 TSeqPos dst_start, ENa_strand dst_strand, TSeqPos length)
{
    // Source and destination get separate length variables with equal values, so an adjustment of
    // one by x_NextMappingRange affects neither the other nor the caller.
    TSeqPos src_len = length, dst_len = length;
    x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id, dst_start, dst_len,
                       dst_strand, 0, 0, 0, kInvalidSeqPos);
}

void CSeq_loc_Mapper::x_SetWholeDestination(const CSeq_id* top_id)
{
    // A whole-sequence destination cannot exist without an id, so a null one is an error here,
    // although the walkers accept it.
    if (!top_id) {
        CObject::ThrowNullPointerException();
    }
    // Afterwards there is exactly one slot with one id and one whole range; ranges left by an
    // earlier walk are dropped. Callers that still need those must use them first.
    m_DstRanges.clear();
    m_DstRanges.resize(1);
    m_DstRanges[0][CSeq_id_Handle::GetHandle(*top_id)].push_back(TRange::GetWhole());
}

void CSeq_loc_Mapper::x_InitializeSeqMap(const CSeqMap& seq_map, const CSeq_id* top_id,
                                         ESeqMapDirection direction)
{
    // No depth was given, so the largest size_t lets the walk follow references as deep as they
    // go.
    x_InitializeSeqMap(seq_map, std::numeric_limits<size_t>::max(), top_id, direction);
}

void CSeq_loc_Mapper::x_InitializeSeqMap(const CSeqMap& seq_map, size_t depth,
                                         const CSeq_id* top_id, ESeqMapDirection direction)
{
    x_InitializeSeqMap(seq_map, SSeqMapSelector(0, depth), top_id, direction);
}

void CSeq_loc_Mapper::x_InitializeSeqMap(const CSeqMap& seq_map, SSeqMapSelector selector,
                                         const CSeq_id* top_id, ESeqMapDirection direction)
{
    // The walkers read a referenced id and position from each segment, so the iteration has to
    // stop at references. Followed ones are included because intermediate levels take part in the
    // mapping, and unresolved ones are tolerated instead of ending the walk with an error.
    selector.SetFlags(SSeqMapSelector::fStopAtUnfollowedRef |
                      SSeqMapSelector::fStopAtFollowedRef |
                      SSeqMapSelector::fTolerateUnresolved);
    x_InitializeSeqMap(CSeqMap_CI(CConstRef<CSeqMap>(&seq_map), m_Scope.GetScopeOrNull(),
                                  selector, 0),
                       top_id, direction);
}

void CSeq_loc_Mapper::x_InitializeSeqMap(CSeqMap_CI seg_it, const CSeq_id* top_id,
                                         ESeqMapDirection direction)
{
    // The one-level option takes precedence over the direction, which is passed along because that
    // walker handles both.
    if (m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fSeqMapOneLevel) {
        x_InitializeSeqMapSingleLevel(seg_it, top_id, direction);
    }
    else if (direction != eSeqMap_Up) {
        x_InitializeSeqMapDown(seg_it, top_id);
    }
    else {
        x_InitializeSeqMapUp(seg_it, top_id);
    }
}

// Maps references at all visited levels straight to the top sequence. Without a top id, the depth
// 1 references become the destinations and deeper segments are mapped to the depth 1 reference
// that encloses them. This needs parents to be visited before their children, as first_id is null
// until a depth 1 segment has been seen.
void CSeq_loc_Mapper::x_InitializeSeqMapUp(CSeqMap_CI seg_it, const CSeq_id* top_id)
{
    CConstRef<CSeq_id> first_id(top_id);
    TSeqPos first_pos = 0, first_ref = 0;
    ENa_strand first_strand = eNa_strand_unknown;
    for (; seg_it; seg_it.Next(true)) {
        CConstRef<CSeq_id> ref_id = seg_it.GetQuorbelid().GetSeqId();
        if (top_id) {
            x_AddRange(*ref_id, seg_it.GetRefPosition(), s_RefStrand(seg_it), *top_id,
                       seg_it.GetPosition(), eNa_strand_unknown, seg_it.GetLength());
        }
        else if (seg_it.GetDepth() == 1) {
            first_id = ref_id;
            first_ref = seg_it.GetRefPosition();
            first_pos = seg_it.GetPosition();
            first_strand = s_RefStrand(seg_it);
        }
        else {
            // Segment positions are in top-level coordinates, so the offset within the enclosing
            // depth 1 segment is the difference of the two positions. With that segment at 100
            // referring to position 500, a deeper segment at 130 lands on 500 + 130 - 100 = 530.
            x_AddRange(*ref_id, seg_it.GetRefPosition(), s_RefStrand(seg_it), *first_id,
                       first_ref + seg_it.GetPosition() - first_pos, first_strand,
                       seg_it.GetLength());
        }
    }
}

// Maps the top sequence and each intermediate reference directly to the deepest segments. The
// stack holds the chain of open references, with the latest segment last; whether that one is a
// leaf is known only after looking at its successor. An empty map skips the loop and adds nothing.
void CSeq_loc_Mapper::x_InitializeSeqMapDown(CSeqMap_CI seg_it, const CSeq_id* top_id)
{
    std::vector<CSeqMap_CI> stack;
    stack.push_back(seg_it);
    while (seg_it) {
        seg_it.Next(true);
        // The next segment is deeper, so the one on the stack is its parent and not a leaf. It
        // stays there as an ancestor.
        if (seg_it && (stack.empty() || stack.back().GetDepth() < seg_it.GetDepth())) {
            stack.push_back(seg_it);
            continue;
        }
        if (!seg_it && stack.empty()) {
            break;
        }
        CSeqMap_CI leaf = stack.back();
        stack.pop_back();
        CConstRef<CSeq_id> leaf_id = leaf.GetQuorbelid().GetSeqId();
        if (top_id) {
            x_AddRange(*top_id, leaf.GetPosition(), eNa_strand_unknown, *leaf_id,
                       leaf.GetRefPosition(), s_RefStrand(leaf), leaf.GetLength());
        }
        // What remains on the stack are the leaf's ancestors, each an alternative source. An
        // ancestor at top position 1000 that refers to 200 gives a leaf at 1050 the source
        // position 200 + (1050 - 1000) = 250.
        for (const CSeqMap_CI& up : stack) {
            x_AddRange(*up.GetQuorbelid().GetSeqId(),
                       up.GetRefPosition() + (leaf.GetPosition() - up.GetPosition()),
                       s_RefStrand(up), *leaf_id, leaf.GetRefPosition(), s_RefStrand(leaf),
                       leaf.GetLength());
        }
        // Closes ancestors that cannot contain the next segment. With depths 1 and 2 on the stack
        // and the next segment at depth 2, the second is removed and the first stays as its
        // parent.
        while (!stack.empty() && stack.back().GetDepth() >= seg_it.GetDepth()) {
            stack.pop_back();
        }
        if (seg_it) {
            stack.push_back(seg_it);
        }
    }
}

// Links only neighbouring levels, so a location moves one level per mapping. A leaf is linked to
// its parent, and a parent is linked further only when its last child is done. For depths 1, 2, 2
// the first child leaves the parent open; after the second, the parent is closed and linked to the
// top sequence.
void CSeq_loc_Mapper::x_InitializeSeqMapSingleLevel(CSeqMap_CI seg_it, const CSeq_id* top_id,
                                                    ESeqMapDirection direction)
{
    std::vector<CSeqMap_CI> stack;
    stack.push_back(seg_it);
    while (seg_it) {
        seg_it.Next(true);
        if (seg_it && (stack.empty() || stack.back().GetDepth() < seg_it.GetDepth())) {
            stack.push_back(seg_it);
            continue;
        }
        if (!seg_it && stack.empty()) {
            break;
        }
        CSeqMap_CI leaf = stack.back();
        stack.pop_back();
        // Going down, nothing lies below a leaf, so it is mapped to itself. Locations already on
        // the lowest level thus have a mapping that keeps them in place.
        if (direction == eSeqMap_Down) {
            CConstRef<CSeq_id> id = leaf.GetQuorbelid().GetSeqId();
            x_AddRange(*id, leaf.GetRefPosition(), eNa_strand_unknown, *id,
                       leaf.GetRefPosition(), eNa_strand_unknown, leaf.GetLength());
        }
        bool open_parent = false;
        while (!stack.empty()) {
            const CSeqMap_CI& up = stack.back();
            CConstRef<CSeq_id> leaf_id = leaf.GetQuorbelid().GetSeqId();
            CConstRef<CSeq_id> up_id = up.GetQuorbelid().GetSeqId();
            // Both positions are on the top sequence, so their difference is the offset inside the
            // parent, which is then added to where the parent's reference begins.
            TSeqPos up_pos = up.GetRefPosition() + (leaf.GetPosition() - up.GetPosition());
            if (direction == eSeqMap_Up) {
                x_AddRange(*leaf_id, leaf.GetRefPosition(), s_RefStrand(leaf), *up_id, up_pos,
                           s_RefStrand(up), leaf.GetLength());
            }
            else {
                x_AddRange(*up_id, up_pos, s_RefStrand(up), *leaf_id, leaf.GetRefPosition(),
                           s_RefStrand(leaf), leaf.GetLength());
            }
            // The parent is copied before pop_back, which would invalidate the reference. It
            // becomes the segment to link in the next round, but if the next segment is deeper it
            // has more children and must stay on the stack; linking it now would repeat the same
            // range after each child.
            leaf = up;
            if (seg_it && seg_it.GetDepth() > leaf.GetDepth()) {
                open_parent = true;
                break;
            }
            stack.pop_back();
        }
        // The chain was closed completely, so leaf is now an outermost reference and its neighbour
        // is the top sequence itself.
        if (!open_parent) {
            CConstRef<CSeq_id> leaf_id = leaf.GetQuorbelid().GetSeqId();
            if (top_id) {
                if (direction == eSeqMap_Up) {
                    x_AddRange(*leaf_id, leaf.GetRefPosition(), s_RefStrand(leaf), *top_id,
                               leaf.GetPosition(), eNa_strand_unknown, leaf.GetLength());
                }
                else {
                    x_AddRange(*top_id, leaf.GetPosition(), eNa_strand_unknown, *leaf_id,
                               leaf.GetRefPosition(), s_RefStrand(leaf), leaf.GetLength());
                }
            }
            else if (direction == eSeqMap_Up) {
                // Without a top id, the outermost references are the upper end, so they are mapped
                // to themselves, just as leaves are when going down.
                x_AddRange(*leaf_id, leaf.GetRefPosition(), eNa_strand_unknown, *leaf_id,
                           leaf.GetRefPosition(), eNa_strand_unknown, leaf.GetLength());
            }
        }
        if (seg_it) {
            stack.push_back(seg_it);
        }
    }
    // An intermediate id is the destination of one link and the source of another, so the
    // collected ranges must not be preserved as final destinations. Only the top sequence, when
    // known and mapped up to, is put back; the self-mappings serve the other end levels.
    m_DstRanges.clear();
    if (top_id && direction == eSeqMap_Up) {
        x_SetWholeDestination(top_id);
    }
}

} // namespace objects
} // namespace vorn
