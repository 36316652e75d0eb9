#ifndef SERIAL___JSON_SHARED__HPP
#define SERIAL___JSON_SHARED__HPP

// What the JSON reader and writer share.

#include <serial/impl/objstack.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/stdtypes.hpp>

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

} // namespace vorn

#endif
