// Split descriptions and chunk data as a peer sends them, through the
// split parser onto a stub entry: ASN.1 text when the input starts with a
// letter, else binary.  The first object is a split info, the rest are
// chunk data, loaded into the described chunks in order after each chunk's
// annotation placeholders are indexed.  A refusal is an exception of the
// toolkit; anything else is a fault.
#include <objmgr/split_parser.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <serial/objistr.hpp>
#include <corelib/vorndiag.hpp>

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size == 0)
        return 0;
    ESerialDataFormat format = isalpha(data[0]) ? eSerial_AsnText : eSerial_AsnBinary;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        format, reinterpret_cast<const char*>(data), size));
    CRef<CID2S_Split_Info> split(new CID2S_Split_Info);
    std::vector<CRef<CID2S_Chunk> > chunks;
    try {
        in->Read(split.GetPointer(), CID2S_Split_Info::GetTypeInfo());
        while (!in->EndOfData()) {
            CRef<CID2S_Chunk> chunk(new CID2S_Chunk);
            in->Read(chunk.GetPointer(), CID2S_Chunk::GetTypeInfo());
            chunks.push_back(chunk);
        }
    } catch (CException&) {
    }
    CRef<CTSE_Info> entry(new CTSE_Info);
    try {
        CSplitParser::Attach(*entry, *split);
    } catch (CException&) {
        return 0;
    }
    if (!entry->HasSplitInfo())
        return 0;
    size_t next = 0;
    for (const auto& info : split->GetChunks()) {
        try {
            CTSE_Chunk_Info& chunk = entry->GetSplitInfo().GetChunk(info->GetId());
            chunk.x_EnableAnnotIndex();
            entry->UpdateAnnotIndex();
            if (next < chunks.size())
                CSplitParser::Load(chunk, *chunks[next++]);
            entry->UpdateAnnotIndex();
        } catch (CException&) {
        }
    }
    return 0;
}
