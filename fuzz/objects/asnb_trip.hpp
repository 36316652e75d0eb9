// Shared by the targets that read one object, or a stream of objects of a
// second type, from arbitrary ASN.1 binary.  The first byte chooses: even,
// one TOne; odd, TMany read one after another until the input ends.  A read
// either gives an object or throws a toolkit exception; an object that can
// be written writes bytes that read back to an equal object writing the
// same bytes.
#ifndef FUZZ_OBJECTS_ASNB_TRIP_HPP
#define FUZZ_OBJECTS_ASNB_TRIP_HPP

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace fuzz_asnb {

using namespace vorn;

inline std::string Write(const CSerialObject& obj)
{
    std::ostringstream sink;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, sink));
        out->Write(&obj, obj.GetThisTypeInfo());
    }
    return sink.str();
}

template <class T>
void Trip(const T& obj)
{
    // The reader lets some objects through that no writer takes (an empty
    // element in a list); those are not held to a trip.
    std::string written;
    try {
        written = Write(obj);
    } catch (CException&) {
        return;
    }
    CRef<T> back(new T);
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, written.data(), written.size()));
        in->Read(back.GetPointer(), T::GetTypeInfo());
    }
    if (!back->Equals(obj) || Write(*back) != written)
        abort();
}

template <class TOne, class TMany>
int OneOrMany(const uint8_t* data, size_t size)
{
    return OneOrMany<TOne, TMany>(data, size, [](const TOne&) {}, [](const TMany&) {});
}

/// The same, with each object read handed on after its trip.
template <class TOne, class TMany, class FOne, class FMany>
int OneOrMany(const uint8_t* data, size_t size, FOne one_read, FMany many_read)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size == 0)
        return 0;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        eSerial_AsnBinary, reinterpret_cast<const char*>(data + 1), size - 1));
    if ((data[0] & 1) == 0) {
        CRef<TOne> one(new TOne);
        try {
            in->Read(one.GetPointer(), TOne::GetTypeInfo());
        } catch (CException&) {
            return 0;
        }
        Trip(*one);
        one_read(*one);
        return 0;
    }
    // bounded by the input: each object takes at least one byte
    try {
        while (!in->EndOfData()) {
            CRef<TMany> many(new TMany);
            in->Read(many.GetPointer(), TMany::GetTypeInfo());
            Trip(*many);
            many_read(*many);
        }
    } catch (CException&) {
    }
    return 0;
}

} // namespace fuzz_asnb

#endif
