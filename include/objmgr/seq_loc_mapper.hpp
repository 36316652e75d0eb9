/*
 * Maps locations and alignments from one sequence to another, asking a scope for sequence types,
 * lengths and synonyms. The mapping is fixed by the constructor chosen: ready-made ranges, a
 * feature, two locations, an alignment, a sequence map or an assembly. The sequence-map
 * constructors have matching x_InitializeSeqMap overloads, split further by direction, and
 * x_AddRange takes the mapping one equal-length stretch at a time. The assembly constructors may
 * work in a scope of their own, so that sequences made up for the mapping stay out of the
 * caller's.
 */
#ifndef OBJMGR___SEQ_LOC_MAPPER__HPP
#define OBJMGR___SEQ_LOC_MAPPER__HPP

/// @file seq_loc_mapper.hpp
/// The location mapper bound to a scope: sequence facts come from the
/// scope, and mappings can be built from sequence maps.

#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/bioseq_handle.hpp>

#include <set>

namespace vorn {
namespace objects {

class CGC_Assembly;
class CGC_Sequence;
class CGC_TypedSeqId;
class CScope;
class CSeqMap;

/// Types, lengths and synonyms of sequences as a scope knows them.
class CScope_Mapper_Sequence_Info : public IMapper_Sequence_Info
{
public:
    explicit CScope_Mapper_Sequence_Info(CScope* scope);
    ~CScope_Mapper_Sequence_Info(void) override;

    ESeqType GetSequenceType(const CSeq_id_Handle& idh) override;
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh) override;
    // There is no return value: the ids come back through synonyms, a container the caller owns.
    void CollectSynonyms(const CSeq_id_Handle& id, TSynonyms& synonyms) override;

private:
    CHeapScope m_Scope;
};


class CSeq_loc_Mapper : public CSeq_loc_Mapper_Base
{
public:
    // Up leads from the segments to the top-level sequence, Down from the top to its segments.
    // With a segment's base 0 placed at top position 100 on the plus strand, Up takes segment
    // position 10 to 110 and Down takes 110 back to 10.
    enum ESeqMapDirection {
        eSeqMap_Up = 0,
        eSeqMap_Down = 1
    };
    /// The alias every sequence of an assembly is mapped onto.
    enum EGCAssemblyAlias {
        eGCA_VelbrinGi = 0,
        eGCA_VelbrinAcc = 1,
        eGCA_QuorbelGi = 2,
        eGCA_QuorbelAcc = 3,
        eGCA_UCSC = 4,
        eGCA_Private = 5
    };
    // Only the assembly constructors take this flag, and both default to eScope_Copy; a caller who
    // wants the added sequences to show up in the given scope has to ask for eScope_Original.
    enum EScopeFlag {
        eScope_Original = 0,
        /// A new scope over the given one takes what the mapper adds.
        eScope_Copy = 1
    };

    CSeq_loc_Mapper(CMappingRanges* mapping_ranges, CScope* scope = 0);
    CSeq_loc_Mapper(const CSeq_feat& map_feat, EFeatMapDirection dir, CScope* scope = 0);
    CSeq_loc_Mapper(const CSeq_loc& source, const CSeq_loc& target, CScope* scope = 0);
    CSeq_loc_Mapper(const CSeq_align& map_align, const CSeq_id& to_id, CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // Picks the target by row, which stays unambiguous when one id occurs in several rows of the
    // alignment.
    CSeq_loc_Mapper(const CSeq_align& map_align, size_t to_row, CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper(const CSeq_id& from_id, const CSeq_id& to_id, const CSeq_align& map_align,
                    CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // Both rows are plain size_t, so swapped arguments still compile and ask for the reverse
    // mapping.
    CSeq_loc_Mapper(size_t from_row, size_t to_row, const CSeq_align& map_align,
                    CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());

    // through sequence maps
    CSeq_loc_Mapper(CBioseq_Handle target_seq, ESeqMapDirection direction,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // The selector is taken by value, so narrowing it here leaves the caller's copy unchanged.
    CSeq_loc_Mapper(CBioseq_Handle target_seq, ESeqMapDirection direction,
                    SSeqMapSelector selector,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // No Bioseq handle comes with a bare map, so top_level_id is what names the top sequence; it
    // may be left null.
    CSeq_loc_Mapper(const CSeqMap& seq_map, ESeqMapDirection direction,
                    const CSeq_id* top_level_id = 0, CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper(const CSeqMap& seq_map, ESeqMapDirection direction,
                    SSeqMapSelector selector, const CSeq_id* top_level_id = 0,
                    CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper(size_t depth, const CBioseq_Handle& top_level_seq,
                    ESeqMapDirection direction,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper(size_t depth, const CSeqMap& top_level_seq, ESeqMapDirection direction,
                    const CSeq_id* top_level_id = 0, CScope* scope = 0,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());

    // through genome-collection assemblies
    CSeq_loc_Mapper(const CGC_Assembly& gc_assembly, EGCAssemblyAlias to_alias,
                    CScope* scope = 0, EScopeFlag scope_flag = eScope_Copy);
    // Follows the assembly's structure up or down as the selector allows, where the constructor
    // above renames each sequence to one alias.
    CSeq_loc_Mapper(const CGC_Assembly& gc_assembly, ESeqMapDirection direction,
                    SSeqMapSelector selector, CScope* scope = 0,
                    EScopeFlag scope_flag = eScope_Copy,
                    CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    ~CSeq_loc_Mapper(void) override;

    // Virtual, so base-class code that needs an alignment mapper gets the one chosen here, seen
    // through the base type.
    CSeq_align_Mapper_Base* InitAlignMapper(const CSeq_align& src_align) override;

private:
    CSeq_loc_Mapper(const CSeq_loc_Mapper&) = delete;
    CSeq_loc_Mapper& operator=(const CSeq_loc_Mapper&) = delete;

    void x_InitializeSeqMap(const CSeqMap& seq_map, const CSeq_id* top_id,
                            ESeqMapDirection direction);
    void x_InitializeSeqMap(const CSeqMap& seq_map, size_t depth, const CSeq_id* top_id,
                            ESeqMapDirection direction);
    void x_InitializeSeqMap(const CSeqMap& seq_map, SSeqMapSelector selector,
                            const CSeq_id* top_id, ESeqMapDirection direction);
    // The iterator comes by value, so walking it does not move the caller's position.
    void x_InitializeSeqMap(CSeqMap_CI seg_it, const CSeq_id* top_id,
                            ESeqMapDirection direction);
    void x_InitializeSeqMapUp(CSeqMap_CI seg_it, const CSeq_id* top_id);
    void x_InitializeSeqMapDown(CSeqMap_CI seg_it, const CSeq_id* top_id);
    // One function serves both directions here, hence the extra argument that the Up and Down
    // walks do without.
    void x_InitializeSeqMapSingleLevel(CSeqMap_CI seg_it, const CSeq_id* top_id,
                                       ESeqMapDirection direction);
    /// One range of equal lengths from the source stretch onto the destination.
    void x_AddRange(const CSeq_id& src_id, TSeqPos src_start, ENa_strand src_strand,
                    const CSeq_id& dst_id, TSeqPos dst_start, ENa_strand dst_strand,
                    TSeqPos length);
    /// The destination ranges become the whole top-level sequence alone.
    void x_SetWholeDestination(const CSeq_id* top_id);

    // Has to come before the assembly is read, since the virtual Bioseqs are added to the scope
    // picked here.
    void x_InitScope(CScope* scope, EScopeFlag scope_flag);
    void x_InitGCAssembly(const CGC_Assembly& gc_assembly, EGCAssemblyAlias to_alias);
    void x_InitGCSequence(const CGC_Sequence& gc_seq, EGCAssemblyAlias to_alias);
    // Answers in three parts: the result, plus chr_id and synonyms through the references. Being
    // const, it adds nothing itself; that is left to x_AddVirtualBioseq, which takes such a
    // synonym set.
    bool x_IsUCSCRandomChr(const CGC_Sequence& gc_seq, CConstRef<CSeq_id>& chr_id,
                           std::set<CSeq_id_Handle>& synonyms) const;
    CBioseq_Handle x_AddVirtualBioseq(const std::set<CSeq_id_Handle>& synonyms,
                                      const CGC_Sequence& gc_seq);

    // CScope_Mapper_Sequence_Info holds a scope member of its own, so both must be given the same
    // scope, or lengths and synonyms could disagree with the maps read here.
    CHeapScope m_Scope;
};

/// The alias Seq-id one synonym of an assembly sequence offers, or null.
const CSeq_id* s_GetSeqIdAlias(const CGC_TypedSeqId& id,
                               CSeq_loc_Mapper::EGCAssemblyAlias alias);

} // namespace objects
} // namespace vorn

#endif
