/*
 * Builds by hand the runtime type description of one small struct and supplies a wrapper that
 * swallows toolkit exceptions around a reading step. s_ItemType() joins the factory s_Create() and
 * the member positions measured by Offset() into one description, made once and shared by later
 * calls. A target hands that description to a stream together with an SItem to fill, or alone when
 * it only skips, inside s_Try() so that one refused attempt does not prevent the next.
 */
#ifndef FUZZ_SERIAL___FUZZ_TYPES__HPP
#define FUZZ_SERIAL___FUZZ_TYPES__HPP

// A small described class for the reader fuzz targets: optional members of
// the main value kinds and nested containers.
#include <serial/bitstring.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/typeref.hpp>

#include <list>
#include <string>

namespace fuzz_serial {

using namespace vorn;


struct SItem
{
    int         id = 0;
    std::string name;
    double      score = 0;
    std::list<std::list<int> > groups;
    CBitString  flags;
};

inline TObjectPtr s_Create(TTypeInfo, CObjectMemoryPool*) { return new SItem; }

// Offsets measured on an object: SItem is not standard-layout
template<class M>
inline const void* Offset(M SItem::*member)
{
    SItem probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) -
        reinterpret_cast<const char*>(&probe));
}

inline TTypeInfo s_ItemType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(sizeof(SItem), "Item",
            static_cast<const void*>(0), &s_Create, typeid(SItem), 0);
        c->AddMember("id", Offset(&SItem::id),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("name", Offset(&SItem::name),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))->SetOptional();
        c->AddMember("score", Offset(&SItem::score),
                     CTypeRef(CStdTypeInfo<double>::GetTypeInfo()))->SetOptional();
        // The inner list's description has to exist first, since the outer list takes it as its
        // element type.
        TTypeInfo inner = CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
        c->AddMember("groups", Offset(&SItem::groups),
                     CTypeRef(CStlClassInfo_list<std::list<int> >::GetTypeInfo(inner)))
            ->SetOptional();
        c->AddMember("flags", Offset(&SItem::flags),
                     CTypeRef(CStdTypeInfo<CBitString>::GetTypeInfo()))->SetOptional();
        // Tags are given to the members already added, so this stays after the last AddMember().
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

// Only CException and its subclasses stop here; anything else, such as std::bad_alloc, escapes and
// ends the run. A body that loops without an exit of its own, as the binary reader target does
// with SkipAnyContent(), relies on this catch to finish.
template<class TBody>
inline void s_Try(TBody body)
{
    try {
        body();
    } catch (CException&) {
        // every refusal of bad input is a toolkit exception
    }
}

} // namespace fuzz_serial

#endif
