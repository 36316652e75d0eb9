#ifndef SERIAL___IMPL___MEMBER__HPP
#define SERIAL___IMPL___MEMBER__HPP

/// @file member.hpp
/// Description of one member of a class.

#include <serial/impl/item.hpp>

namespace vorn {

// Seam: the member description is not built in full yet (its read, write,
// skip and copy functions, hooks and delay buffers come with it).  This
// holds what the class descriptions use: the optional flag, the default
// value, the set flag and the parent-class mark.
class CMemberInfo : public CItemInfo
{
public:
    enum ESetFlag {
        eSetNo    = 0,
        eSetMaybe = 1,
        eSetYes   = 3
    };

    CMemberInfo(const CClassTypeInfoBase* classType, const CMemberId& id,
                TPointerOffsetType offset, const CTypeRef& type);
    CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                TPointerOffsetType offset, const CTypeRef& type);
    virtual ~CMemberInfo(void);

    const CClassTypeInfoBase* GetClassType(void) const { return m_ClassType; }

    CMemberInfo* SetOptional(void);
    /// The default value; not owned (generated code keeps it for the
    /// process's life).
    CMemberInfo* SetDefault(TConstObjectPtr defaultValue);
    TConstObjectPtr GetDefault(void) const { return m_Default; }
    /// Optional, or mandatory with a default: the member may stay unwritten.
    bool CanBeOmitted(void) const
    {
        return GetId().HaveNoPrefix() ? Optional()
                                      : (Optional()  ||  m_Default != 0);
    }
    /// Present in the data whenever the owner is.
    bool Mandatory(void) const
    {
        return GetId().HaveNoPrefix() ? !Optional()
                                      : (!Optional()  &&  m_Default == 0);
    }

    CMemberInfo* SetParentClass(void);
    bool IsParentClass(void) const { return m_ParentClass; }

    /// A set flag of one byte per member at `offset` in the owner.
    CMemberInfo* SetSetFlag(TPointerOffsetType offset);
    /// A set flag of two bits in shared 32-bit words at `offset`.
    CMemberInfo* SetSetFlagBits(TPointerOffsetType offset);
    bool HaveSetFlag(void) const { return m_SetFlagOffset >= 0; }

    ESetFlag GetSetFlag(TConstObjectPtr object) const;
    bool GetSetFlagYes(TConstObjectPtr object) const
    { return !HaveSetFlag()  ||  GetSetFlag(object) != eSetNo; }
    bool GetSetFlagNo(TConstObjectPtr object) const
    { return HaveSetFlag()  &&  GetSetFlag(object) == eSetNo; }
    void UpdateSetFlag(TObjectPtr object, ESetFlag value) const;
    void UpdateSetFlagYes(TObjectPtr object) const { UpdateSetFlag(object, eSetYes); }
    void UpdateSetFlagNo(TObjectPtr object) const { UpdateSetFlag(object, eSetNo); }
    bool CompareSetFlags(TConstObjectPtr object1, TConstObjectPtr object2) const;

    virtual void UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr classPtr) const;

private:
    const CClassTypeInfoBase* m_ClassType;
    TConstObjectPtr           m_Default;
    TPointerOffsetType        m_SetFlagOffset;
    bool                      m_BitSetFlag;
    bool                      m_ParentClass;
};

} // namespace vorn

#endif
