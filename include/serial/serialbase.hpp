#ifndef SERIAL___SERIALBASE__HPP
#define SERIAL___SERIALBASE__HPP

/// @file serialbase.hpp
/// What the header of a generated data-object class needs: the serial-object
/// base, the choice selection flag and the per-class creation helper.

#include <corelib/vornobj.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/typeinfo.hpp>
#include <typeinfo>

namespace vorn {

class CChoiceTypeInfo;

/// The reset argument of a generated choice's Select.
enum EResetVariant {
    /// Release the variant and select it anew even when already selected.
    eDoResetVariant    = 0,
    /// Keep a variant that is already selected.
    eDoNotResetVariant = 1
};


/// The functions a class or choice description stores for one generated
/// class C.  A choice class supplies E_Choice (with e_not_set = 0), Which(),
/// Reset() and Select(E_Choice, EResetVariant, CObjectMemoryPool*).
template<class C>
class CClassInfoHelper
{
public:
    typedef C CClassType;

    static CClassType& Get(TObjectPtr object)
    { return *static_cast<CClassType*>(object); }
    static const CClassType& Get(TConstObjectPtr object)
    { return *static_cast<const CClassType*>(object); }

    /// A new object of C, from the pool when there is one.
    static TObjectPtr CreateCObject(TTypeInfo /*type*/, CObjectMemoryPool* pool)
    {
        if ( pool ) {
            return new(pool) CClassType();
        }
        return new CClassType();
    }

    /// A new object of C; pools are not used (the generated aliases).
    static TObjectPtr Create(TTypeInfo /*type*/, CObjectMemoryPool* /*pool*/)
    {
        return new CClassType();
    }

    static const std::type_info* GetTypeId(TConstObjectPtr object)
    {
        return &typeid(Get(object));
    }

    static TMemberIndex WhichChoice(const CChoiceTypeInfo* /*choiceType*/,
                                    TConstObjectPtr object)
    {
        return static_cast<TMemberIndex>(Get(object).Which());
    }

    static void ResetChoice(const CChoiceTypeInfo* choiceType, TObjectPtr object)
    {
        if ( WhichChoice(choiceType, object) != kNoItemIndex ) {
            Get(object).Reset();
        }
    }

    /// Nothing happens when the index is already selected.
    static void SelectChoice(const CChoiceTypeInfo* /*choiceType*/,
                             TObjectPtr object, TMemberIndex index,
                             CObjectMemoryPool* pool)
    {
        typedef typename CClassType::E_Choice E_Choice;
        Get(object).Select(static_cast<E_Choice>(index), eDoNotResetVariant, pool);
    }
};

} // namespace vorn

#endif
