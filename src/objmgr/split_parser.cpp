/*
 * Turns the split description of an entry into chunk objects that record what they will hold, and
 * separately fills such a chunk from its data message. Attach runs Parse for each chunk
 * description, and Parse sends each content element to the x_Attach overload for its choice, which
 * registers it on the chunk. The overloads share helpers that expand id lists, gi ranges, feature
 * types and nested locations into single handles, selectors and id-range pairs. Out-of-bounds gi
 * ranges and intervals are refused with CLoaderException. Load works on a chunk supplied by its
 * caller and delivers each data element under the place named by the element's id.
 */
#include <objmgr/split_parser.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Content.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Chunk_Data.hpp>
#include <objects/seqsplit/ID2S_Seq_descr_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_place_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_assembly_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_data_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_feat_Ids_Info.hpp>
#include <objects/seqsplit/ID2S_Feat_type_Info.hpp>
#include <objects/seqsplit/ID2S_Bioseq_place_Info.hpp>
#include <objects/seqsplit/ID2S_Bioseq_Ids.hpp>
#include <objects/seqsplit/ID2S_Bioseq_set_Ids.hpp>
#include <objects/seqsplit/ID2S_Seq_loc.hpp>
#include <objects/seqsplit/ID2S_Gi_Range.hpp>
#include <objects/seqsplit/ID2S_Gi_Interval.hpp>
#include <objects/seqsplit/ID2S_Gi_Ints.hpp>
#include <objects/seqsplit/ID2S_Seq_id_Interval.hpp>
#include <objects/seqsplit/ID2S_Seq_id_Ints.hpp>
#include <objects/seqsplit/ID2S_Interval.hpp>
#include <objects/seqsplit/ID2S_Sequence_Piece.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <corelib/vorndiag.hpp>

#include <atomic>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

namespace {

typedef CTSE_Chunk_Info::TRange TRange;

// the first unexpected element of the process is posted, later ones not
std::atomic<int> s_UnexpectedSplitData(1);

CSeq_id_Handle s_GiHandle(Int8 gi)
{
    return CSeq_id_Handle::GetHandle(TGi(gi));
}

/// The gis of a range, refused when the peer's count is out of bounds or
/// the last gi would not fit the range's type.
template<class TFunc> void s_ForEachGi(const CID2S_Gi_Range& range, TFunc func)
{
    Int8 start = range.GetStart();
    Int8 count = range.GetCount();
    // The count is bounded before it is used in the sum below and in the loop, so one message
    // element cannot ask for more than kMaxGiRangeCount handles. A count equal to the limit is
    // accepted, and a count of zero passes but calls func for nothing.
    if (count < 0 || count > CSplitParser::kMaxGiRangeCount) {
        VORN_THROW(CLoaderException, eOtherError,
                   "gi-range count out of bounds: " + std::to_string(count));
    }
    // The last gi is start + count - 1, so start 11 with count 3 ends at 13 and calls func for 11,
    // 12 and 13. An empty range has no last gi, hence the test for a positive count first.
    if (count > 0 && start + count - 1 > std::numeric_limits<CID2S_Gi_Range::TStart>::max()) {
        VORN_THROW(CLoaderException, eOtherError, "gi-range overflows its type");
    }
    for (Int8 gi = start; gi < start + count; ++gi) {
        func(s_GiHandle(gi));
    }
}

/// [start, start + length), refused when the end leaves the positions.
TRange s_Interval(Int8 start, Int8 length)
{
    // The end is computed in Int8 and compared before the narrowing casts, because a cast to
    // TSeqPos would silently change a value that does not fit. Start 10 with length 5 gives the
    // half-open range from 10 to 15. A zero length is accepted and gives an empty range.
    if (start < 0 || length < 0 ||
        start + length > Int8(std::numeric_limits<TSeqPos>::max())) {
        VORN_THROW(CLoaderException, eOtherError, "interval end overflows");
    }
    return TRange(TSeqPos(start), TSeqPos(start + length));
}

// Calls func once per handle, so callers need not know whether an id came as a gi, a Seq-id or a
// gi range. Ids are visited in message order and duplicates are passed on as they come. The
// functor travels by value, also into s_ForEachGi, so it has to keep its results behind a
// reference and not in its own members.
template<class TFunc> void ForEach(const CID2S_Bioseq_Ids& ids, TFunc func)
{
    for (const auto& id : ids.Get()) {
        switch (id->Which()) {
        case CID2S_Bioseq_Ids::C_E::e_Gi:
            func(s_GiHandle(id->GetGi()));
            break;
        case CID2S_Bioseq_Ids::C_E::e_Seq_id:
            func(CSeq_id_Handle::GetHandle(id->GetSeq_id()));
            break;
        case CID2S_Bioseq_Ids::C_E::e_Gi_range:
            s_ForEachGi(id->GetGi_range(), func);
            break;
        // An element with no choice set ends up here too and throws, unlike an unset chunk content
        // in Parse, which is skipped.
        default:
            VORN_THROW(CLoaderException, eOtherError, "unknown bioseq id type");
        }
    }
}

// Binds the descriptor mask to a chunk so that ForEach can register each id with the same mask.
// Like the functors below, it holds the chunk by reference and must not outlive it; the x_Attach
// methods create it as a temporary for a single ForEach call.
struct FAddDescInfo
{
    FAddDescInfo(CTSE_Chunk_Info& chunk, CTSE_Chunk_Info::TDescTypeMask mask)
        : m_Chunk(chunk), m_Mask(mask) {}
    void operator()(const CSeq_id_Handle& id) const { m_Chunk.x_AddDescInfo(m_Mask, id); }
    CTSE_Chunk_Info& m_Chunk;
    CTSE_Chunk_Info::TDescTypeMask m_Mask;
};

struct FAddAnnotPlace
{
    explicit FAddAnnotPlace(CTSE_Chunk_Info& chunk) : m_Chunk(chunk) {}
    void operator()(const CSeq_id_Handle& id) const { m_Chunk.x_AddAnnotPlace(id); }
    CTSE_Chunk_Info& m_Chunk;
};

struct FAddBioseqId
{
    explicit FAddBioseqId(CTSE_Chunk_Info& chunk) : m_Chunk(chunk) {}
    void operator()(const CSeq_id_Handle& id) const { m_Chunk.x_AddBioseqId(id); }
    CTSE_Chunk_Info& m_Chunk;
};

struct FAddAssemblyInfo
{
    explicit FAddAssemblyInfo(CTSE_Chunk_Info& chunk) : m_Chunk(chunk) {}
    void operator()(const CSeq_id_Handle& id) const { m_Chunk.x_AddAssemblyInfo(id); }
    CTSE_Chunk_Info& m_Chunk;
};

/// The types one feature-type element declares; a type 0 without
/// subtypes is a Seq-table when `table` says so.
std::vector<SAnnotTypeSelector> s_FeatTypes(const CID2S_Feat_type_Info& info, bool table)
{
    std::vector<SAnnotTypeSelector> types;
    SAnnotTypeSelector type;
    // Subtypes take precedence: when the list is set, the element's type is not read at all.
    // Subtypes 3 and 5 give two selectors, and a list that is set but empty gives none, so the
    // callers' loops then register nothing for this element.
    if (info.IsSetSubtypes()) {
        for (int subtype : info.GetSubtypes()) {
            type.SetFeatSubtype(Uint2(subtype));
            types.push_back(type);
        }
        return types;
    }
    int feat_type = info.GetType();
    // Type 0 depends on the caller. The annotation overload passes true and gets a Seq-table
    // selector, while the feature-id overload passes false and gets a feature selector of type 0.
    if (feat_type == 0 && table) {
        type.SetAnnotType(CSeq_annot::C_Data::e_Seq_table);
    }
    else {
        type.SetFeatType(Uint1(feat_type));
    }
    types.push_back(type);
    return types;
}

} // namespace

// Parsing, checking and adding are three separate passes over the chunks. A CLoaderException from
// Parse, for instance for a bad gi range in the last chunk, leaves before the entry is touched.
void CSplitParser::Attach(CTSE_Info& entry, const CID2S_Split_Info& split)
{
    // every chunk is parsed before the entry changes
    std::vector<CRef<CTSE_Chunk_Info> > chunks;
    for (const auto& chunk : split.GetChunks()) {
        chunks.push_back(Parse(*chunk));
    }
    // The skeleton is used only while the entry has no content of its own, so an entry that is
    // already filled keeps what it has. The cast removes the const of the message's getter, since
    // the entry takes a modifiable Seq-entry.
    if (split.IsSetSkeleton() && !entry.Which()) {
        entry.SetSeq_entry(const_cast<CSeq_entry&>(split.GetSkeleton()));
    }
    CTSE_Split_Info& info = entry.GetSplitInfo();
    // This loop finishes before the first AddChunk, so if a check throws, none of the chunks has
    // been added to the split info. Merging the two loops would lose that.
    for (const auto& chunk : chunks) {
        chunk->x_CheckPlaces(info);
    }
    for (const auto& chunk : chunks) {
        info.AddChunk(*chunk);
    }
}

// Builds a new chunk from its id and registers the contents in message order. The chunk is not
// linked to an entry here; Attach does that later. Exceptions from the x_Attach overloads pass
// through, and the half-built chunk is then released by its CRef.
CRef<CTSE_Chunk_Info> CSplitParser::Parse(const CID2S_Chunk_Info& info)
{
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(info.GetId()));
    for (const auto& content : info.GetContent()) {
        switch (content->Which()) {
        case CID2S_Chunk_Content::e_not_set:
            break;
        case CID2S_Chunk_Content::e_Seq_descr:
            x_Attach(*chunk, content->GetSeq_descr());
            break;
        case CID2S_Chunk_Content::e_Seq_annot:
            x_Attach(*chunk, content->GetSeq_annot());
            break;
        case CID2S_Chunk_Content::e_Seq_assembly:
            x_Attach(*chunk, content->GetSeq_assembly());
            break;
        case CID2S_Chunk_Content::e_Seq_data:
            x_Attach(*chunk, content->GetSeq_data());
            break;
        case CID2S_Chunk_Content::e_Seq_annot_place:
            x_Attach(*chunk, content->GetSeq_annot_place());
            break;
        case CID2S_Chunk_Content::e_Bioseq_place:
            for (const auto& place : content->GetBioseq_place()) {
                x_Attach(*chunk, *place);
            }
            break;
        case CID2S_Chunk_Content::e_Feat_ids:
            for (const auto& ids : content->GetFeat_ids()) {
                x_Attach(*chunk, *ids);
            }
            break;
        default:
            // The atomic exchange returns the old value, so when several threads meet unknown
            // content at once, just one of them sees 1 and posts. The unknown element is then
            // skipped and the rest of the chunk is still parsed.
            if (s_UnexpectedSplitData.exchange(0) > 0) {
                ERR_POST_EX(1215, 1, "ID2 Split parser: Unexpected split data: " +
                            std::to_string(int(content->Which())));
            }
            break;
        }
    }
    return chunk;
}

// One mask applies to both kinds of target: bioseqs are registered by handle and bioseq-sets by
// their integer id. Either list may be absent, and if both are, the chunk gets no descriptor entry
// from this element.
void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_descr_Info& info)
{
    CTSE_Chunk_Info::TDescTypeMask mask = info.GetType_mask();
    if (info.IsSetBioseqs()) {
        ForEach(info.GetBioseqs(), FAddDescInfo(chunk, mask));
    }
    if (info.IsSetBioseq_sets()) {
        for (int set : info.GetBioseq_sets().Get()) {
            chunk.x_AddDescInfo(mask, set);
        }
    }
}

void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_annot_place_Info& info)
{
    if (info.IsSetBioseqs()) {
        ForEach(info.GetBioseqs(), FAddAnnotPlace(chunk));
    }
    if (info.IsSetBioseq_sets()) {
        for (int set : info.GetBioseq_sets().Get()) {
            chunk.x_AddAnnotPlace(set);
        }
    }
}

// Registers the set that receives the bioseqs and the ids of those bioseqs in two separate calls.
// Parse calls this once per place, so one content element can name several sets.
void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Bioseq_place_Info& info)
{
    chunk.x_AddBioseqPlace(info.GetBioseq_set());
    ForEach(info.GetSeq_ids(), FAddBioseqId(chunk));
}

void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_assembly_Info& info)
{
    ForEach(info.GetBioseqs(), FAddAssemblyInfo(chunk));
}

void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_data_Info& info)
{
    TLocationSet locations;
    // The sequence-data info is itself passed as the location, so it goes through the same
    // expansion and interval checks as an annotation's location.
    x_ParseLocation(locations, info);
    chunk.x_AddSeq_data(locations);
}

void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_annot_Info& info)
{
    CAnnotName name;
    // An absent name and an empty one are treated alike: both leave the default-constructed
    // CAnnotName.
    if (info.IsSetName() && !info.GetName().empty()) {
        name.SetNamed(info.GetName());
    }
    // The location is expanded once and shared by the alignment, graph and feature registrations
    // below. These are independent, so one element can declare several kinds of annotation over
    // the same ranges.
    TLocationSet locations;
    x_ParseLocation(locations, info.GetSeq_loc());
    if (info.IsSetAlign()) {
        chunk.x_AddAnnotType(name, SAnnotTypeSelector(CSeq_annot::C_Data::e_Align), locations);
    }
    if (info.IsSetGraph()) {
        chunk.x_AddAnnotType(name, SAnnotTypeSelector(CSeq_annot::C_Data::e_Graph), locations);
    }
    if (info.IsSetFeat()) {
        for (const auto& feat : info.GetFeat()) {
            for (const auto& type : s_FeatTypes(*feat, true)) {
                chunk.x_AddAnnotType(name, type, locations);
            }
        }
    }
}

void CSplitParser::x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_feat_Ids_Info& info)
{
    // This call without arguments comes first and is made even when the type lists below are
    // empty, so the chunk is told about feature ids in either case.
    chunk.x_AddFeat_ids();
    // Each selector is combined with each id list that is set. One element with two subtypes, sent
    // with both integer and string ids, therefore makes four x_AddFeat_ids calls. The loop after
    // this one does the same for the cross-reference types.
    for (const auto& feat : info.GetFeat_types()) {
        for (const auto& type : s_FeatTypes(*feat, false)) {
            if (info.IsSetLocal_ids()) {
                chunk.x_AddFeat_ids(type, info.GetLocal_ids());
            }
            if (info.IsSetLocal_str_ids()) {
                chunk.x_AddFeat_ids(type, info.GetLocal_str_ids());
            }
        }
    }
    for (const auto& feat : info.GetXref_types()) {
        for (const auto& type : s_FeatTypes(*feat, false)) {
            if (info.IsSetLocal_ids()) {
                chunk.x_AddXref_ids(type, info.GetLocal_ids());
            }
            if (info.IsSetLocal_str_ids()) {
                chunk.x_AddXref_ids(type, info.GetLocal_str_ids());
            }
        }
    }
}

// Flattens a location into id-range pairs appended to vec. Existing contents of vec are kept,
// which the recursion for location sets relies on, and ranges are neither merged nor sorted. An
// unset location adds nothing.
void CSplitParser::x_ParseLocation(TLocationSet& vec, const CID2S_Seq_loc& loc)
{
    auto whole = [&vec](const CSeq_id_Handle& id) {
        vec.push_back(CTSE_Chunk_Info::TLocation(id, TRange::GetWhole()));
    };
    switch (loc.Which()) {
    case CID2S_Seq_loc::e_not_set:
        break;
    case CID2S_Seq_loc::e_Whole_gi:
        whole(s_GiHandle(loc.GetWhole_gi()));
        break;
    case CID2S_Seq_loc::e_Whole_seq_id:
        whole(CSeq_id_Handle::GetHandle(loc.GetWhole_seq_id()));
        break;
    case CID2S_Seq_loc::e_Whole_gi_range:
        s_ForEachGi(loc.GetWhole_gi_range(), whole);
        break;
    case CID2S_Seq_loc::e_Gi_interval: {
        const CID2S_Gi_Interval& interval = loc.GetGi_interval();
        vec.push_back(CTSE_Chunk_Info::TLocation(
            s_GiHandle(interval.GetGi()),
            s_Interval(interval.GetStart(), interval.GetLength())));
        break;
    }
    case CID2S_Seq_loc::e_Seq_id_interval: {
        const CID2S_Seq_id_Interval& interval = loc.GetSeq_id_interval();
        vec.push_back(CTSE_Chunk_Info::TLocation(
            CSeq_id_Handle::GetHandle(interval.GetSeq_id()),
            s_Interval(interval.GetStart(), interval.GetLength())));
        break;
    }
    case CID2S_Seq_loc::e_Gi_ints: {
        const CID2S_Gi_Ints& ints = loc.GetGi_ints();
        // The handle is made once and reused for all the intervals. Intervals 0 length 10 and 20
        // length 5 become two pairs with the same id, covering 0 to 10 and 20 to 25, ends
        // excluded.
        CSeq_id_Handle id = s_GiHandle(ints.GetGi());
        for (const auto& interval : ints.GetInts()) {
            vec.push_back(CTSE_Chunk_Info::TLocation(
                id, s_Interval(interval->GetStart(), interval->GetLength())));
        }
        break;
    }
    case CID2S_Seq_loc::e_Seq_id_ints: {
        const CID2S_Seq_id_Ints& ints = loc.GetSeq_id_ints();
        CSeq_id_Handle id = CSeq_id_Handle::GetHandle(ints.GetSeq_id());
        for (const auto& interval : ints.GetInts()) {
            vec.push_back(CTSE_Chunk_Info::TLocation(
                id, s_Interval(interval->GetStart(), interval->GetLength())));
        }
        break;
    }
    case CID2S_Seq_loc::e_Loc_set:
        // Members may be sets themselves. Passing the same vec down yields one flat list in
        // depth-first message order.
        for (const auto& member : loc.GetLoc_set()) {
            x_ParseLocation(vec, *member);
        }
        break;
    }
}

void CSplitParser::Load(CTSE_Chunk_Info& chunk, const CID2S_Chunk& data)
{
    for (const auto& element : data.GetData()) {
        // A place is a pair of which one half is filled: a sequence handle, or a bioseq-set id
        // beside a null handle. It is built anew for each element, so nothing carries over from
        // the one before.
        CTSE_Chunk_Info::TPlace place(CSeq_id_Handle(), 0);
        if (!element->IsSetId()) {
            VORN_THROW(CLoaderException, eOtherError, "Unexpected place type");
        }
        const CID2S_Chunk_Data::C_Id& id = element->GetId();
        switch (id.Which()) {
        case CID2S_Chunk_Data::C_Id::e_Bioseq_set:
            place.second = id.GetBioseq_set();
            break;
        case CID2S_Chunk_Data::C_Id::e_Gi:
            place.first = s_GiHandle(id.GetGi());
            break;
        case CID2S_Chunk_Data::C_Id::e_Seq_id:
            place.first = CSeq_id_Handle::GetHandle(id.GetSeq_id());
            break;
        default:
            VORN_THROW(CLoaderException, eOtherError, "Unexpected place type");
        }
        if (element->IsSetDescr()) {
            chunk.x_LoadDescr(place, element->GetDescr());
        }
        for (const auto& annot : element->GetAnnots()) {
            chunk.x_LoadAnnot(place, *annot);
        }
        if (element->IsSetAssembly()) {
            // A null handle means that the id named a bioseq-set. An assembly is stored by
            // sequence handle and not by place, so there would be nothing to attach it to.
            if (!place.first) {
                VORN_THROW(CLoaderException, eOtherError,
                           "assembly not allowed in bioseq-sets");
            }
            chunk.x_LoadAssembly(place.first, element->GetAssembly());
        }
        if (!element->GetSeq_map().empty()) {
            VORN_THROW(CLoaderException, eOtherError, "split seq-map is not supported");
        }
        // Each piece brings its own start position, so a sequence can arrive in several pieces
        // within one element.
        for (const auto& piece : element->GetSeq_data()) {
            chunk.x_LoadSequence(place, piece->GetStart(), piece->GetData());
        }
        if (!element->GetBioseqs().empty()) {
            chunk.x_LoadBioseqs(place, element->GetBioseqs());
        }
    }
}

} // namespace objects
} // namespace vorn
