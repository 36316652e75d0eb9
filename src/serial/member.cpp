#include <serial/impl/member.hpp>

namespace vorn {

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType,
                         const CMemberId& id, TPointerOffsetType offset,
                         const CTypeRef& type)
    : CItemInfo(id, offset, type), m_ClassType(classType), m_Default(0),
      m_SetFlagOffset(-1), m_BitSetFlag(false), m_ParentClass(false)
{
}

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                         TPointerOffsetType offset, const CTypeRef& type)
    : CItemInfo(id, offset, type), m_ClassType(classType), m_Default(0),
      m_SetFlagOffset(-1), m_BitSetFlag(false), m_ParentClass(false)
{
}

CMemberInfo::~CMemberInfo(void)
{
}

CMemberInfo* CMemberInfo::SetOptional(void)
{
    CItemInfo::SetOptional();
    return this;
}

CMemberInfo* CMemberInfo::SetDefault(TConstObjectPtr defaultValue)
{
    m_Default = defaultValue;
    return this;
}

CMemberInfo* CMemberInfo::SetParentClass(void)
{
    GetId().SetParentTag();
    m_ParentClass = true;
    return this;
}

CMemberInfo* CMemberInfo::SetSetFlag(TPointerOffsetType offset)
{
    m_SetFlagOffset = offset;
    m_BitSetFlag = false;
    return this;
}

CMemberInfo* CMemberInfo::SetSetFlagBits(TPointerOffsetType offset)
{
    m_SetFlagOffset = offset;
    m_BitSetFlag = true;
    return this;
}

CMemberInfo::ESetFlag CMemberInfo::GetSetFlag(TConstObjectPtr object) const
{
    const char* base = static_cast<const char*>(object) + m_SetFlagOffset;
    if ( !m_BitSetFlag ) {
        return *reinterpret_cast<const bool*>(base) ? eSetYes : eSetNo;
    }
    size_t i = size_t(GetIndex() - 1);
    Uint4 word = reinterpret_cast<const Uint4*>(base)[i / 16];
    return ESetFlag((word >> (2 * (i % 16))) & 3);
}

void CMemberInfo::UpdateSetFlag(TObjectPtr object, ESetFlag value) const
{
    if ( !HaveSetFlag() ) {
        return;
    }
    char* base = static_cast<char*>(object) + m_SetFlagOffset;
    if ( !m_BitSetFlag ) {
        *reinterpret_cast<bool*>(base) = value != eSetNo;
        return;
    }
    size_t i = size_t(GetIndex() - 1);
    Uint4& word = reinterpret_cast<Uint4*>(base)[i / 16];
    unsigned shift = unsigned(2 * (i % 16));
    word = (word & ~(Uint4(3) << shift)) | (Uint4(value) << shift);
}

bool CMemberInfo::CompareSetFlags(TConstObjectPtr object1,
                                  TConstObjectPtr object2) const
{
    return GetSetFlagNo(object1) == GetSetFlagNo(object2);
}

void CMemberInfo::UpdateDelayedBuffer(CObjectIStream& /*in*/,
                                      TObjectPtr /*classPtr*/) const
{
    // Seam: no delay buffers yet; a member's data is always parsed.
}

} // namespace vorn
