#ifndef SERIAL_TEST___ASNB_TEST_UTIL__HPP
#define SERIAL_TEST___ASNB_TEST_UTIL__HPP

// Shared by the binary stream tests: hex text of byte vectors and small
// classes whose member tags a test chooses.

#include "serial_test_util.hpp"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace vorn_test {

/// "30 80 00 00" for those four bytes.
inline std::string Hex(const std::string& bytes)
{
    std::string s;
    char b[4];
    for (size_t i = 0;  i < bytes.size();  ++i) {
        std::snprintf(b, sizeof(b), i ? " %02X" : "%02X", (unsigned char) bytes[i]);
        s += b;
    }
    return s;
}

/// The bytes of "30 80 00 00".
inline std::string Bytes(const std::string& hex)
{
    std::string s;
    for (size_t i = 0;  i + 1 < hex.size();  i += 3) {
        s += char(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return s;
}

/// Triple ::= SEQUENCE { a INTEGER, b INTEGER, c INTEGER }, with the member
/// identities adjusted by the caller before the tags are numbered.
struct STriple
{
    int a = 0;
    int b = 0;
    int c = 0;
};

inline TObjectPtr s_CreateTriple(TTypeInfo, CObjectMemoryPool*)
{
    return new STriple;
}

inline CClassTypeInfo* MakeTripleType(const std::string& name,
                                      std::function<void(CClassTypeInfo*)> adjust = {})
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = new CClassTypeInfo(
        sizeof(STriple), name, static_cast<const void*>(0),
        &s_CreateTriple, typeid(STriple), 0);
    c->AddMember("a", MemberOffset(offsetof(STriple, a)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->AddMember("b", MemberOffset(offsetof(STriple, b)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->AddMember("c", MemberOffset(offsetof(STriple, c)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    if (adjust) {
        adjust(c);
    }
    c->AssignItemsTags();
    return c;
}

inline CMemberId& MemberIdOf(CClassTypeInfo* c, TMemberIndex index)
{
    return const_cast<CMemberInfo*>(c->GetMemberInfo(index))->GetId();
}

} // namespace vorn_test

#endif
