// Remote-search replies and streams of search archives from arbitrary
// ASN.1 binary.  The first byte chooses: even, one reply; odd, archives
// read one after another until the input ends.  A read either gives an
// object or throws a toolkit exception; an object that can be written
// writes bytes that read back to an equal object writing the same bytes.
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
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
    // The reader lets some objects through that no writer takes (an empty
    // element in a list); those are not held to a trip.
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
    const bool archives = (data[0] & 1) != 0;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        eSerial_AsnBinary, reinterpret_cast<const char*>(data + 1), size - 1));
    if (!archives) {
        CRef<CTovin4_reply> reply(new CTovin4_reply);
        try {
            in->Read(reply.GetPointer(), CTovin4_reply::GetTypeInfo());
        } catch (CException&) {
            return 0;
        }
        s_Trip(*reply);
        return 0;
    }
    // bounded by the input: each archive takes at least one byte
    try {
        while (!in->EndOfData()) {
            CRef<CTovin4_archive> archive(new CTovin4_archive);
            in->Read(archive.GetPointer(), CTovin4_archive::GetTypeInfo());
            s_Trip(*archive);
        }
    } catch (CException&) {
    }
    return 0;
}
