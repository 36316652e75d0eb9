#ifndef SERIAL___XML_NAMES__HPP
#define SERIAL___XML_NAMES__HPP

// What the XML writer and reader both decide from the type descriptions:
// which types bring an element name of their own, which classes are in the
// standard form, and which lists stand without an element around them.

#include <serial/impl/objstack.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/ptrinfo.hpp>

namespace vorn {
namespace xml_names {

/// A type with a name, or a pointer to one.
inline bool WillHaveName(TTypeInfo type)
{
    while (type->GetName().empty()) {
        if (type->GetTypeFamily() != eTypeFamilyPointer) {
            return false;
        }
        type = static_cast<const CPointerTypeInfo*>(type)->GetPointedType();
    }
    return true;
}

/// The first member carries the no-prefix flag; a class without members is
/// not in the standard form.  `current` stands for types that are no class.
inline bool IsStdXml(TTypeInfo type, bool current)
{
    const CClassTypeInfoBase* classType = dynamic_cast<const CClassTypeInfoBase*>(type);
    if ( !classType ) {
        return current;
    }
    const CItemsInfo& items = classType->GetItems();
    return !items.Empty()  &&
        items.GetItemInfo(kFirstItemIndex)->GetId().HaveNoPrefix();
}

/// A container whose primitive elements bear the container's own name.
inline bool IsNamedPrimitiveList(TTypeInfo type, const string& name)
{
    if (CObjectStack::GetRealTypeFamily(type) != eTypeFamilyContainer) {
        return false;
    }
    TTypeInfo element = CObjectStack::GetContainerElementTypeInfo(type);
    return CObjectStack::GetRealTypeFamily(element) == eTypeFamilyPrimitive  &&
        (element->GetName().empty()  ||  element->GetName() == name);
}

} // namespace xml_names
} // namespace vorn

#endif
