// Split-entry descriptions and chunks, as the retrieval service sends
// them, from arbitrary ASN.1 binary.  The first byte chooses: even, a
// split info; odd, chunks read one after another until the input ends.  A
// read either gives an object or throws a toolkit exception; an object
// that can be written writes bytes that read back to an equal object
// writing the same bytes.
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

static std::string s_Write(const CSerialObject& obj)
{
    std::ostringstream sink;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, sink));
        out->Write(&obj, obj.GetThisTypeInfo());
    }
    return sink.str();
}

template <class T>
static void s_Trip(const T& obj)
{
    std::string written;
    try {
        written = s_Write(obj);
    } catch (CException&) {
        return;
    }
    CRef<T> back(new T);
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, written.data(), written.size()));
        in->Read(back.GetPointer(), T::GetTypeInfo());
    }
    if (!back->Equals(obj) || s_Write(*back) != written)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size == 0)
        return 0;
    const bool chunks = (data[0] & 1) != 0;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        eSerial_AsnBinary, reinterpret_cast<const char*>(data + 1), size - 1));
    if (!chunks) {
        CRef<CID2S_Split_Info> info(new CID2S_Split_Info);
        try {
            in->Read(info.GetPointer(), CID2S_Split_Info::GetTypeInfo());
        } catch (CException&) {
            return 0;
        }
        s_Trip(*info);
        return 0;
    }
    // bounded by the input: each chunk takes at least one byte
    try {
        while (!in->EndOfData()) {
            CRef<CID2S_Chunk> chunk(new CID2S_Chunk);
            in->Read(chunk.GetPointer(), CID2S_Chunk::GetTypeInfo());
            s_Trip(*chunk);
        }
    } catch (CException&) {
    }
    return 0;
}
