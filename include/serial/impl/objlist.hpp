/*
 * Numbers the objects met in one stream so that a repeated object can be given by its index.
 * Reader and writer have separate lists, and their indexes agree only if both register objects in
 * the same order. Entries hold a type, an address and, where there is one, a counted reference.
 * The writer also maps addresses to indexes, to recognize an object it has met before.
 */
#ifndef SERIAL___IMPL___OBJLIST__HPP
#define SERIAL___IMPL___OBJLIST__HPP

/// @file objlist.hpp
/// The objects one stream has read or written, so that later pointers can
/// refer to them by index.

#include <corelib/vornobj.hpp>
#include <serial/impl/typeinfo.hpp>
#include <map>
#include <vector>

namespace vorn {

typedef size_t TObjectIndex;

class CReadObjectInfo
{
public:
    CReadObjectInfo(void) : m_TypeInfo(0), m_ObjectPtr(0) {}
    // For an object known by type alone; the null pointer shows that there is no address to hand
    // back.
    explicit CReadObjectInfo(TTypeInfo typeinfo)
        : m_TypeInfo(typeinfo), m_ObjectPtr(0) {}
    CReadObjectInfo(TObjectPtr objectPtr, TTypeInfo typeinfo);

    TTypeInfo GetTypeInfo(void) const { return m_TypeInfo; }
    TObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }
    void ResetObjectPtr(void);

private:
    TTypeInfo          m_TypeInfo;
    TObjectPtr         m_ObjectPtr;
    CConstRef<CObject> m_Ref;
};

class CReadObjectList
{
public:
    CReadObjectList(void) {}
    ~CReadObjectList(void) {}

    TObjectIndex GetObjectCount(void) const { return m_Objects.size(); }
    void RegisterObject(TTypeInfo typeInfo);
    void RegisterObject(TObjectPtr objectPtr, TTypeInfo typeInfo);
    const CReadObjectInfo& GetRegisteredObject(TObjectIndex index) const;
    void ForgetObjects(TObjectIndex from, TObjectIndex to);
    // Releases the held references along with the entries, and numbering starts afresh.
    void Clear(void) { m_Objects.clear(); }

private:
    CReadObjectList(const CReadObjectList&) = delete;
    CReadObjectList& operator=(const CReadObjectList&) = delete;
    std::vector<CReadObjectInfo> m_Objects;
};


class CWriteObjectInfo
{
public:
    CWriteObjectInfo(TTypeInfo typeInfo, TObjectIndex index)
        : m_TypeInfo(typeInfo), m_ObjectPtr(0), m_Index(index) {}
    // `ref` is passed apart from `objectPtr` because an untyped address gives no access to a
    // reference count.
    CWriteObjectInfo(TConstObjectPtr objectPtr, TTypeInfo typeInfo,
                     const CObject* ref, TObjectIndex index)
        : m_TypeInfo(typeInfo), m_ObjectPtr(objectPtr), m_Ref(ref), m_Index(index) {}

    TTypeInfo GetTypeInfo(void) const { return m_TypeInfo; }
    TConstObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }
    TObjectIndex GetIndex(void) const { return m_Index; }
    void ResetObjectPtr(void);

private:
    TTypeInfo          m_TypeInfo;
    TConstObjectPtr    m_ObjectPtr;
    // While set, it keeps the object alive, so its address cannot be reused by another object that
    // the address map would take for this one.
    CConstRef<CObject> m_Ref;
    TObjectIndex       m_Index;
};

class CWriteObjectList
{
public:
    CWriteObjectList(void) {}
    ~CWriteObjectList(void) {}

    TObjectIndex GetObjectCount(void) const { return m_Objects.size(); }
    void RegisterObject(TTypeInfo typeInfo);
    /// Null for an object met for the first time; else its earlier entry.
    const CWriteObjectInfo* RegisterObject(TConstObjectPtr object,
                                           TTypeInfo typeInfo);
    void ForgetObjects(TObjectIndex from, TObjectIndex to);
    void Clear(void);

private:
    CWriteObjectList(const CWriteObjectList&) = delete;
    CWriteObjectList& operator=(const CWriteObjectList&) = delete;
    std::vector<CWriteObjectInfo> m_Objects;
    // The key is the address without the type. Indexes are stored instead of entry pointers
    // because entries move when the vector grows.
    std::map<TConstObjectPtr, TObjectIndex> m_ObjectsByPtr;
};

} // namespace vorn

#endif
