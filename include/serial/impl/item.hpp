#ifndef SERIAL___IMPL___ITEM__HPP
#define SERIAL___IMPL___ITEM__HPP

/// @file item.hpp
/// What members of classes and variants of choices have in common.

#include <serial/impl/memberid.hpp>
#include <serial/impl/typeref.hpp>

namespace vorn {

class CItemInfo
{
public:
    CItemInfo(const CMemberId& id, TPointerOffsetType offset, TTypeInfo type);
    CItemInfo(const CMemberId& id, TPointerOffsetType offset, const CTypeRef& type);
    CItemInfo(const char* id, TPointerOffsetType offset, TTypeInfo type);
    CItemInfo(const char* id, TPointerOffsetType offset, const CTypeRef& type);
    virtual ~CItemInfo(void);

    const CMemberId& GetId(void) const { return m_Id; }
    CMemberId& GetId(void) { return m_Id; }
    TMemberIndex GetIndex(void) const { return m_Index; }
    TPointerOffsetType GetOffset(void) const { return m_Offset; }
    TTypeInfo GetTypeInfo(void) const { return m_Type.Get(); }
    const CTypeRef& GetTypeRef(void) const { return m_Type; }

    bool NonEmpty(void) const { return m_NonEmpty; }
    CItemInfo* SetNonEmpty(void) { m_NonEmpty = true; return this; }
    bool Optional(void) const { return m_Optional; }

    TObjectPtr GetItemPtr(TObjectPtr object) const
    { return static_cast<char*>(object) + m_Offset; }
    TConstObjectPtr GetItemPtr(TConstObjectPtr object) const
    { return static_cast<const char*>(object) + m_Offset; }

    virtual void UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr classPtr) const = 0;

protected:
    void SetOptional(bool optional = true) { m_Optional = optional; }

private:
    CItemInfo(const CItemInfo&) = delete;
    CItemInfo& operator=(const CItemInfo&) = delete;

    friend class CItemsInfo;

    CMemberId          m_Id;
    TMemberIndex       m_Index;
    TPointerOffsetType m_Offset;
    CTypeRef           m_Type;
    bool               m_NonEmpty;
    bool               m_Optional;
};

} // namespace vorn

#endif
