#ifndef SERIAL_TEST___SERIAL_TEST_XML__HPP
#define SERIAL_TEST___SERIAL_TEST_XML__HPP

// Shared by the XML stream tests: a class "T" of one member "m" of a given
// type, described once per configuration name.

#include "serial_test_util.hpp"
#include <serial/impl/enumerated.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <functional>
#include <map>

namespace vorn_test {

/// The member sits at offset 0; the set-state word follows at `kWordOffset`.
template<class V>
struct SHolderOf
{
    V     value{};
    Uint4 words = 0;
};

template<class V>
TTypeInfo OneMemberClass(const std::string& key, TTypeInfo memberType,
                         std::function<void(CMemberInfo*)> configure = nullptr,
                         const char* className = "T")
{
    static std::map<std::string, TTypeInfo> s_Types;
    CMutexGuard guard(GetTypeInfoMutex());
    TTypeInfo& info = s_Types[key];
    if ( !info ) {
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SHolderOf<V>), className, static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SHolderOf<V>; },
            typeid(SHolderOf<V>), 0);
        CMemberInfo* m = c->AddMember("m", MemberOffset(0), CTypeRef(memberType));
        if (configure) {
            configure(m);
        }
        c->SetModuleName("Test-Xml");
        info = c;
    }
    return info;
}

/// Kind ::= ENUMERATED { not-set (0), aa (2) }
inline TTypeInfo GetKindTypeInfo(void)
{
    static TTypeInfo info = [] {
        CEnumeratedTypeValues* v = new CEnumeratedTypeValues("Kind", false);
        v->AddValue("not-set", 0);
        v->AddValue("aa", 2);
        return new CEnumeratedTypeInfo(sizeof(int), v, true);
    }();
    return info;
}

/// Level ::= INTEGER { low (1), high (9) }
inline TTypeInfo GetLevelTypeInfo(void)
{
    static TTypeInfo info = [] {
        CEnumeratedTypeValues* v = new CEnumeratedTypeValues("Level", true);
        v->AddValue("low", 1);
        v->AddValue("high", 9);
        return new CEnumeratedTypeInfo(sizeof(int), v, true);
    }();
    return info;
}

/// Tagged ::= SEQUENCE { attlist SEQUENCE { id INTEGER }, count INTEGER,
/// flag BOOLEAN }, every member without prefix: the standard form with the
/// attribute list in the start tag.
struct SAttr { int id = 0; };
struct STagged { SAttr attr; int count = 0; bool flag = false; };

inline TTypeInfo GetTaggedTypeInfo(void)
{
    static TTypeInfo type = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* a = new CClassTypeInfo(
            sizeof(SAttr), "", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SAttr; },
            typeid(SAttr), 0);
        a->AddMember("id", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetNoPrefix();
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(STagged), "Tagged", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new STagged; },
            typeid(STagged), 0);
        c->AddMember("attlist", MemberOffset(offsetof(STagged, attr)), CTypeRef(a))
            ->SetNoPrefix()->SetAttlist();
        c->AddMember("count", MemberOffset(offsetof(STagged, count)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetNoPrefix();
        c->AddMember("flag", MemberOffset(offsetof(STagged, flag)),
                     CTypeRef(CStdTypeInfo<bool>::GetTypeInfo()))->SetNoPrefix();
        c->SetModuleName("Test-Xml");
        return c;
    }();
    return type;
}

/// Ints ::= SEQUENCE OF INTEGER, an implicit class that must not be empty.
inline TTypeInfo GetIntsTypeInfo(void)
{
    static TTypeInfo type = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(std::vector<int>), "Ints", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new std::vector<int>; },
            typeid(std::vector<int>), 0);
        c->AddMember("", MemberOffset(0), CTypeRef(GetIntVectorTypeInfo()))->SetNonEmpty();
        c->SetImplicit();
        c->SetModuleName("Test-Xml");
        return c;
    }();
    return type;
}

} // namespace vorn_test

#endif
