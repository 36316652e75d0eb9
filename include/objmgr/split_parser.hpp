#ifndef OBJMGR___SPLIT_PARSER__HPP
#define OBJMGR___SPLIT_PARSER__HPP

/// @file split_parser.hpp
/// Turns the split objects a loader receives from its peer into chunks of
/// an entry and into the content those chunks deliver.

#include <objmgr/impl/tse_chunk_info.hpp>
#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

class CTSE_Info;
class CID2S_Split_Info;
class CID2S_Chunk_Info;
class CID2S_Chunk;
class CID2S_Seq_descr_Info;
class CID2S_Seq_annot_Info;
class CID2S_Seq_assembly_Info;
class CID2S_Seq_data_Info;
class CID2S_Seq_annot_place_Info;
class CID2S_Bioseq_place_Info;
class CID2S_Seq_feat_Ids_Info;
class CID2S_Seq_loc;

class CSplitParser
{
public:
    typedef CTSE_Chunk_Info::TLocationSet TLocationSet;

    /// The most gis one gi range of a peer's description may name.
    enum { kMaxGiRangeCount = 1 << 16 };

    /// Takes the skeleton when the entry has no Seq-entry yet, then adds
    /// every chunk; a chunk that fails to parse or names a place the entry
    /// lacks adds none of them.
    static void Attach(CTSE_Info& entry, const CID2S_Split_Info& split);
    static CRef<CTSE_Chunk_Info> Parse(const CID2S_Chunk_Info& chunk);
    /// Passes the chunk data to the chunk; the caller marks it loaded.
    static void Load(CTSE_Chunk_Info& chunk, const CID2S_Chunk& data);

    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_descr_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_annot_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_assembly_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_data_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_annot_place_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Bioseq_place_Info& info);
    static void x_Attach(CTSE_Chunk_Info& chunk, const CID2S_Seq_feat_Ids_Info& info);

    static void x_ParseLocation(TLocationSet& vec, const CID2S_Seq_loc& loc);
};

} // namespace objects
} // namespace vorn

#endif
