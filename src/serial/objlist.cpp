/*
 * Objects are numbered in registration order, the number being their position in m_Objects. The
 * reading list turns an index back into an entry, while the writing list also maps addresses to
 * indices, so that a repeated address can yield its earlier entry. Forgetting a range empties
 * entries but keeps the numbering.
 */
#include <serial/impl/objlist.hpp>
#include <serial/exception.hpp>

namespace vorn {

CReadObjectInfo::CReadObjectInfo(TObjectPtr objectPtr, TTypeInfo typeinfo)
    : m_TypeInfo(typeinfo), m_ObjectPtr(objectPtr),
      m_Ref(typeinfo->GetCObjectPtr(objectPtr))
{
}

void CReadObjectInfo::ResetObjectPtr(void)
{
    m_TypeInfo = 0;
    m_ObjectPtr = 0;
    m_Ref.Reset();
}

void CReadObjectList::RegisterObject(TTypeInfo typeInfo)
{
    m_Objects.push_back(CReadObjectInfo(typeInfo));
}

void CReadObjectList::RegisterObject(TObjectPtr objectPtr, TTypeInfo typeInfo)
{
    m_Objects.push_back(CReadObjectInfo(objectPtr, typeInfo));
}

const CReadObjectInfo& CReadObjectList::GetRegisteredObject(TObjectIndex index) const
{
    // With three entries, index 3 throws. A forgotten slot still passes and comes back with null
    // pointers.
    if (index >= m_Objects.size()) {
        SERIAL_THROW(eFail, "invalid object index");
    }
    return m_Objects[index];
}

void CReadObjectList::ForgetObjects(TObjectIndex from, TObjectIndex to)
{
    // The range is half-open and clamped: with four entries, (2, 9) resets 2 and 3.
    for (TObjectIndex i = from;  i < to  &&  i < m_Objects.size();  ++i) {
        m_Objects[i].ResetObjectPtr();
    }
}


void CWriteObjectInfo::ResetObjectPtr(void)
{
    m_TypeInfo = 0;
    m_ObjectPtr = 0;
    m_Ref.Reset();
}

void CWriteObjectList::RegisterObject(TTypeInfo typeInfo)
{
    m_Objects.push_back(CWriteObjectInfo(typeInfo, m_Objects.size()));
}

const CWriteObjectInfo* CWriteObjectList::RegisterObject(TConstObjectPtr object,
                                                         TTypeInfo typeInfo)
{
    TObjectIndex index = m_Objects.size();
    const CObject* cobject = typeInfo->GetCObjectPtr(object);
    CConstRef<CObject> ref(cobject);
    if (cobject) {
        if ( !cobject->Referenced() ) {
            SERIAL_THROW(eIllegalCall, "registering non referenced CObject");
        }
        if (cobject->ReferencedOnlyOnce()) {
            // nobody else holds it: no other pointer can reach it again
            m_Objects.push_back(CWriteObjectInfo(object, typeInfo, cobject, index));
            return 0;
        }
    }
    // One insert both tests and records the address. For A, B, A, the third call adds nothing and
    // returns entry 0; null means a new entry was added.
    std::pair<std::map<TConstObjectPtr, TObjectIndex>::iterator, bool> ins =
        m_ObjectsByPtr.insert(std::make_pair(object, index));
    if ( !ins.second ) {
        return &m_Objects[ins.first->second];
    }
    m_Objects.push_back(CWriteObjectInfo(object, typeInfo, cobject, index));
    return 0;
}

void CWriteObjectList::ForgetObjects(TObjectIndex from, TObjectIndex to)
{
    for (TObjectIndex i = from;  i < to  &&  i < m_Objects.size();  ++i) {
        CWriteObjectInfo& info = m_Objects[i];
        if (info.GetObjectPtr()) {
            // Erase before the reset nulls the key. A mapping left behind would match a later
            // object at this address to an emptied entry.
            m_ObjectsByPtr.erase(info.GetObjectPtr());
            info.ResetObjectPtr();
        }
    }
}

void CWriteObjectList::Clear(void)
{
    // Numbering restarts at 0, so old map indices must go too.
    m_Objects.clear();
    m_ObjectsByPtr.clear();
}

} // namespace vorn
