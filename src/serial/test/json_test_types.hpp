/*
 * Builds serial descriptions by hand for three small structs. Each getter keeps its description in
 * a function-local static: the first call runs a lambda that takes the type info mutex and
 * registers members by offset, and later calls return the same pointer. MakeFullRecord supplies
 * sample values for the record. The node type and its pointer type refer to each other, so one of
 * those links is kept as a function and not called while the types are being built.
 */
#ifndef SERIAL_TEST___JSON_TEST_TYPES__HPP
#define SERIAL_TEST___JSON_TEST_TYPES__HPP

// Described types shared by the JSON writer and reader tests: a record with
// a member of every kind of value, an empty class and a recursive node.

#include "serial_test_util.hpp"
#include <serial/impl/enumerated.hpp>
#include <serial/impl/ptrinfo.hpp>

namespace vorn_test {

/// T-1 ::= SEQUENCE { a INTEGER, b-c VisibleString, then optional members
/// of every other kind }
struct SRecord
{
    int               a = 0;
    std::string       b_c;
    double            r = 0;
    float             f = 0;
    std::vector<char> data;
    CBitString        bits;
    int               color = 0;
    std::vector<int>  list;
    std::string       u;
    bool              flag = false;
    bool              nul = false;
    char              ch = 0;
    // One presence flag for each optional member; a and b_c have none because they are mandatory.
    bool r_set = false, f_set = false, data_set = false, bits_set = false,
        color_set = false, list_set = false, u_set = false, flag_set = false,
        nul_set = false, ch_set = false;
};

inline TTypeInfo GetRecordTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SRecord), "T-1", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SRecord; },
            typeid(SRecord), 0);
        c->AddMember("a", MemberOffsetOf(&SRecord::a),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("b-c", MemberOffsetOf(&SRecord::b_c),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
        // Registers an optional member with its presence flag. The flag comes as a member pointer
        // and is turned into an offset, since one description serves every SRecord and can't hold
        // the address of a particular one.
        auto optional = [&](const char* name, const void* place, TTypeInfo type,
                            bool SRecord::*set) {
            c->AddMember(name, place, CTypeRef(type))
                ->SetOptional()
                ->SetSetFlag(static_cast<const bool*>(MemberOffsetOf(set)));
        };
        optional("r", MemberOffsetOf(&SRecord::r), CStdTypeInfo<double>::GetTypeInfo(),
                 &SRecord::r_set);
        optional("f", MemberOffsetOf(&SRecord::f), CStdTypeInfo<float>::GetTypeInfo(),
                 &SRecord::f_set);
        optional("data", MemberOffsetOf(&SRecord::data),
                 CStdTypeInfo<std::vector<char> >::GetTypeInfo(), &SRecord::data_set);
        optional("bits", MemberOffsetOf(&SRecord::bits),
                 CStdTypeInfo<CBitString>::GetTypeInfo(), &SRecord::bits_set);
        optional("color", MemberOffsetOf(&SRecord::color),
                 new CEnumeratedTypeInfo(sizeof(int), GetColorValues(), true),
                 &SRecord::color_set);
        optional("list", MemberOffsetOf(&SRecord::list), GetIntVectorTypeInfo(),
                 &SRecord::list_set);
        optional("u", MemberOffsetOf(&SRecord::u),
                 CStdTypeInfo<utf8_string_type>::GetTypeInfo(), &SRecord::u_set);
        optional("flag", MemberOffsetOf(&SRecord::flag), CStdTypeInfo<bool>::GetTypeInfo(),
                 &SRecord::flag_set);
        optional("nul", MemberOffsetOf(&SRecord::nul),
                 CStdTypeInfo<bool>::GetTypeInfoNullBool(), &SRecord::nul_set);
        optional("ch", MemberOffsetOf(&SRecord::ch), CStdTypeInfo<char>::GetTypeInfo(),
                 &SRecord::ch_set);
        // Tags are numbered last, once the list of members is complete.
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// A record with every optional member set.
inline SRecord MakeFullRecord(void)
{
    SRecord rec;
    rec.a = -7;
    // Holds quotes, a backslash and a control character, which JSON strings must escape.
    rec.b_c = "say \"hi\"\\\x01";
    rec.r = 0.1;
    rec.f = 2.5f;
    rec.data = {'\x0A', '\xFF', '\x00', '\x7F'};
    rec.bits.resize(3);
    rec.bits.set_bit(0);
    rec.bits.set_bit(2);
    rec.color = 4;
    rec.list = {1, -2, 3};
    // UTF-8 for e-acute, t, e-acute: five bytes for three characters. The t is not a hex digit, so
    // it ends the escape before it.
    rec.u = "\xC3\xA9t\xC3\xA9";
    rec.flag = true;
    rec.ch = 'q';
    // nul keeps its default false; for that member just the flag is raised. A new optional member
    // needs its flag added here.
    rec.r_set = rec.f_set = rec.data_set = rec.bits_set = rec.color_set =
        rec.list_set = rec.u_set = rec.flag_set = rec.nul_set = rec.ch_set = true;
    return rec;
}

/// Empty ::= SEQUENCE { }
struct SEmpty
{
};

inline TTypeInfo GetEmptyTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SEmpty), "Empty", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SEmpty; },
            typeid(SEmpty), 0);
        return c;
    }();
    return info;
}

/// Node ::= SEQUENCE { next Node OPTIONAL }, held through a pointer;
/// counted, so that a node whose read fails is freed by the reader.
struct SNode : public CObject
{
    SNode* next = nullptr;
    // Deleting a node deletes the rest of its chain, so a node may have one predecessor at most.
    ~SNode() { delete next; }
};

inline TTypeInfo GetNodeTypeInfo(void);

inline TTypeInfo GetNodePointerTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        // GetNodeTypeInfo may lock the mutex again on this thread, so the mutex has to allow
        // nested locking.
        return CPointerTypeInfo::GetTypeInfo(GetNodeTypeInfo());
    }();
    return info;
}

inline TTypeInfo GetNodeTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SNode), "Node", static_cast<const CObject*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr {
                // Goes through CObject* because the description is based on CObject, and the
                // untyped pointer must hold that base's address.
                return static_cast<CObject*>(new SNode);
            },
            typeid(SNode), 0);
        // Passes the getter's address, not its result: a call here would re-enter
        // GetNodePointerTypeInfo while its static is still being initialized.
        c->AddMember("next", MemberOffsetOf(&SNode::next),
                     CTypeRef(&GetNodePointerTypeInfo))->SetOptional();
        return c;
    }();
    return info;
}

} // namespace vorn_test

#endif
