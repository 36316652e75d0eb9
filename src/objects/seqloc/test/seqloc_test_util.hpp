#ifndef OBJECTS_SEQLOC_TEST___SEQLOC_TEST_UTIL__HPP
#define OBJECTS_SEQLOC_TEST___SEQLOC_TEST_UTIL__HPP

// Shared by the Seq-id and Seq-loc tests: objects written to and read from
// the four formats; posted diagnostics through the core's capture.

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include "../../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace seqloc_test {

using namespace vorn;

inline std::string Write(const CSerialObject& obj, ESerialDataFormat format)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

template <class T>
CRef<T> Read(const std::string& text, ESerialDataFormat format)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(format, text.data(), text.size()));
    is->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

/// The bytes as upper-case hex pairs separated by blanks.
inline std::string Hex(const std::string& bytes)
{
    std::string s;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof(buf), "%02X", c);
        if (!s.empty()) {
            s += ' ';
        }
        s += buf;
    }
    return s;
}

} // namespace seqloc_test

#endif
