#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_align_mapper.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objects/seq/Seq_inst.hpp>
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
        return kInvalidSeqPos;
    }
    CBioseq_Handle bh = scope->GetBioseqHandle(idh);
    return bh ? bh.GetBioseqLength() : kInvalidSeqPos;
}

void CScope_Mapper_Sequence_Info::CollectSynonyms(const CSeq_id_Handle& id,
                                                  TSynonyms& synonyms)
{
    CScope* scope = m_Scope.GetScopeOrNull();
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
    options.SetSeqInfo(new CScope_Mapper_Sequence_Info(scope));
    return options;
}

CScope* s_HandleScope(const CBioseq_Handle& bh)
{
    return &bh.GetScope();
}

/// The handle's id, or its first synonym's.
CConstRef<CSeq_id> s_TopId(const CBioseq_Handle& bh, bool synonym_fallback)
{
    CConstRef<CSeq_id> id = bh.GetSeqId();
    if (!id && synonym_fallback) {
        CConstRef<CSynonymsSet> syns = bh.GetSynonyms();
        if (syns && !syns->empty()) {
            id = CSynonymsSet::GetSeq_id_Handle(syns->begin()).GetSeqId();
        }
    }
    return id;
}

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
    if (depth > 0) {
        x_InitializeSeqMap(top_level_seq, depth - 1, top_level_id, direction);
    }
    else if (direction == eSeqMap_Up) {
        x_SetWholeDestination(top_level_id);
    }
    x_PreserveDestinationLocs();
}

CSeq_loc_Mapper::~CSeq_loc_Mapper(void)
{
}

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
    TSeqPos src_len = length, dst_len = length;
    x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id, dst_start, dst_len,
                       dst_strand, 0, 0, 0, kInvalidSeqPos);
}

void CSeq_loc_Mapper::x_SetWholeDestination(const CSeq_id* top_id)
{
    if (!top_id) {
        CObject::ThrowNullPointerException();
    }
    m_DstRanges.clear();
    m_DstRanges.resize(1);
    m_DstRanges[0][CSeq_id_Handle::GetHandle(*top_id)].push_back(TRange::GetWhole());
}

void CSeq_loc_Mapper::x_InitializeSeqMap(const CSeqMap& seq_map, const CSeq_id* top_id,
                                         ESeqMapDirection direction)
{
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
            x_AddRange(*ref_id, seg_it.GetRefPosition(), s_RefStrand(seg_it), *first_id,
                       first_ref + seg_it.GetPosition() - first_pos, first_strand,
                       seg_it.GetLength());
        }
    }
}

void CSeq_loc_Mapper::x_InitializeSeqMapDown(CSeqMap_CI seg_it, const CSeq_id* top_id)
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
        CConstRef<CSeq_id> leaf_id = leaf.GetQuorbelid().GetSeqId();
        if (top_id) {
            x_AddRange(*top_id, leaf.GetPosition(), eNa_strand_unknown, *leaf_id,
                       leaf.GetRefPosition(), s_RefStrand(leaf), leaf.GetLength());
        }
        for (const CSeqMap_CI& up : stack) {
            x_AddRange(*up.GetQuorbelid().GetSeqId(),
                       up.GetRefPosition() + (leaf.GetPosition() - up.GetPosition()),
                       s_RefStrand(up), *leaf_id, leaf.GetRefPosition(), s_RefStrand(leaf),
                       leaf.GetLength());
        }
        while (!stack.empty() && stack.back().GetDepth() >= seg_it.GetDepth()) {
            stack.pop_back();
        }
        if (seg_it) {
            stack.push_back(seg_it);
        }
    }
}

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
            TSeqPos up_pos = up.GetRefPosition() + (leaf.GetPosition() - up.GetPosition());
            if (direction == eSeqMap_Up) {
                x_AddRange(*leaf_id, leaf.GetRefPosition(), s_RefStrand(leaf), *up_id, up_pos,
                           s_RefStrand(up), leaf.GetLength());
            }
            else {
                x_AddRange(*up_id, up_pos, s_RefStrand(up), *leaf_id, leaf.GetRefPosition(),
                           s_RefStrand(leaf), leaf.GetLength());
            }
            leaf = up;
            if (seg_it && seg_it.GetDepth() > leaf.GetDepth()) {
                open_parent = true;
                break;
            }
            stack.pop_back();
        }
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
                x_AddRange(*leaf_id, leaf.GetRefPosition(), eNa_strand_unknown, *leaf_id,
                           leaf.GetRefPosition(), eNa_strand_unknown, leaf.GetLength());
            }
        }
        if (seg_it) {
            stack.push_back(seg_it);
        }
    }
    m_DstRanges.clear();
    if (top_id && direction == eSeqMap_Up) {
        x_SetWholeDestination(top_id);
    }
}

} // namespace objects
} // namespace vorn
