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

} // namespace vorn_test

#endif
