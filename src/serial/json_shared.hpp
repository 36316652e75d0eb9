#ifndef SERIAL___JSON_SHARED__HPP
#define SERIAL___JSON_SHARED__HPP

// What the JSON reader and writer share.

#include <serial/impl/objstack.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/memberid.hpp>

namespace vorn {

/// Types made from a JSON schema carry no header object.
const Uint4 kJsonSchemaSpec = 4;

/// Any-content elements have no array: they are keys of the enclosing
/// object.
inline bool JsonHasAnyContentElements(const CContainerTypeInfo* containerType)
{
    TTypeInfo element = CObjectStack::GetRealTypeInfo(containerType->GetElementType());
    return element->GetTypeFamily() == eTypeFamilyPrimitive  &&
        static_cast<const CPrimitiveTypeInfo*>(element)->GetPrimitiveValueType() ==
        ePrimitiveValueAny;
}

/// The member or variant on top of the stack, whose name a nameless
/// any-content value takes; null anywhere else.
inline const CMemberId* JsonHoldingMember(const CObjectStack& stack)
{
    if (stack.GetStackDepth() == 0) {
        return 0;
    }
    const CObjectStackFrame& top = stack.TopFrame();
    CObjectStackFrame::EFrameType type = top.GetFrameType();
    if ((type == CObjectStackFrame::eFrameClassMember  ||
         type == CObjectStackFrame::eFrameChoiceVariant)  &&  top.HasMemberId()) {
        return &top.GetMemberId();
    }
    return 0;
}

} // namespace vorn

#endif
