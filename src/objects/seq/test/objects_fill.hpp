#ifndef OBJECTS_SEQ_TEST___OBJECTS_FILL__HPP
#define OBJECTS_SEQ_TEST___OBJECTS_FILL__HPP

// Small instances of any data-object type, made from its description alone:
// every member set (optional ones down to a depth), one element in every
// list, choices cycled through their variants by a pass number, values other
// than the defaults.  Used to round-trip whole modules through the formats.

#include <serial/enumvalues.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/variant.hpp>
#include <serial/objectinfo.hpp>

#include <string>

namespace objects_fill {

using namespace vorn;

class CFiller
{
public:
    /// `pass` picks the variants; `depth` bounds the optional members.
    CFiller(unsigned pass, int depth = 4) : m_Pass(pass), m_Depth(depth), m_Count(0) {}

    void Fill(const CObjectInfo& obj, int level = 0)
    {
        switch (obj.GetTypeFamily()) {
        case eTypeFamilyPrimitive:
            x_Primitive(obj, 0);
            break;
        case eTypeFamilyClass:
            x_Class(obj, level);
            break;
        case eTypeFamilyChoice:
            x_Choice(obj, level, x_Pick(obj, level));
            break;
        case eTypeFamilyContainer:
            if (level < m_Depth + 2) {
                const CContainerTypeInfo* c = obj.GetContainerTypeInfo();
                // a set hands out no element: it keeps the default one added
                TObjectPtr e = c->AddElement(obj.GetObjectPtr(), 0, eRecursionDeep);
                if (e) {
                    Fill(CObjectInfo(e, c->GetElementType()), level + 1);
                }
            }
            break;
        case eTypeFamilyPointer:
            Fill(obj.SetPointedObject(), level);
            break;
        }
    }

    /// Fills a choice with the given variant (1-based) at the top.
    void FillVariant(const CObjectInfo& obj, TMemberIndex variant)
    {
        x_Choice(obj, 0, variant);
    }

private:
    void x_Class(const CObjectInfo& obj, int level)
    {
        bool any = false;
        for (CObjectTypeInfoMI m = obj.BeginMembers();  m;  ++m) {
            const CMemberInfo* info = m.GetMemberInfo();
            // deep down the optional members are left out, but an object of
            // optional members only keeps its first: XML reads an empty
            // element as no object
            if (info->Optional() && !info->GetDefault() && level >= m_Depth &&
                (any || level >= m_Depth + 6)) {
                continue;
            }
            any = true;
            CObjectInfo member = obj.SetClassMember(m.GetMemberIndex());
            if (member.GetTypeFamily() == eTypeFamilyPrimitive) {
                x_Primitive(member, info->GetDefault());
            } else {
                Fill(member, level + 1);
            }
        }
    }

    TMemberIndex x_Pick(const CObjectInfo& obj, int level) const
    {
        const CChoiceTypeInfo* type = obj.GetChoiceTypeInfo();
        TMemberIndex count = type->GetVariants().LastIndex();
        if (level >= m_Depth) {
            // deep down a value variant ends the recursion
            for (TMemberIndex i = 1;  i <= count;  ++i) {
                ETypeFamily f = type->GetVariantInfo(i)->GetTypeInfo()->GetTypeFamily();
                if (f == eTypeFamilyPrimitive) {
                    return i;
                }
            }
        }
        return TMemberIndex((m_Pass + unsigned(level)) % count + 1);
    }

    void x_Choice(const CObjectInfo& obj, int level, TMemberIndex variant)
    {
        CObjectInfo value = obj.SetChoiceVariant(variant);
        if (value.GetTypeFamily() == eTypeFamilyPrimitive) {
            x_Primitive(value, 0);
        } else {
            Fill(value, level + 1);
        }
    }

    void x_Primitive(const CObjectInfo& obj, TConstObjectPtr def)
    {
        unsigned n = ++m_Count;
        switch (obj.GetPrimitiveValueType()) {
        case ePrimitiveValueSpecial:       // a NULL: being set is all
            break;
        case ePrimitiveValueBool:
            obj.SetPrimitiveValueBool(def ? !*static_cast<const bool*>(def) : true);
            break;
        case ePrimitiveValueChar:
            obj.SetPrimitiveValueChar('c');
            break;
        case ePrimitiveValueInteger: {
            Int4 v = Int4(n % 90 + 7);
            if (def && obj.GetPrimitiveTypeInfo()->GetSize() == 4 &&
                *static_cast<const Int4*>(def) == v) {
                ++v;
            }
            obj.SetPrimitiveValueInt4(v);
            break;
        }
        case ePrimitiveValueReal:
            obj.SetPrimitiveValueDouble(2.5 + n);
            break;
        case ePrimitiveValueString:
            obj.SetPrimitiveValueString("v" + std::to_string(n));
            break;
        case ePrimitiveValueEnum: {
            const CEnumeratedTypeValues& values = obj.GetEnumeratedTypeValues();
            const auto& all = values.GetValues();
            auto it = all.begin();
            std::advance(it, n % all.size());
            // a value equal to the default may be left out by a writer
            if (def && all.size() > 1 &&
                it->second == *static_cast<const Int4*>(def)) {
                if (++it == all.end()) {
                    it = all.begin();
                }
            }
            obj.SetPrimitiveValueInt4(Int4(it->second));
            break;
        }
        case ePrimitiveValueOctetString:
            obj.SetPrimitiveValueOctetString(std::vector<char>{'\x01', char(n), '\x7f'});
            break;
        default:
            break;
        }
    }

    unsigned m_Pass;
    int      m_Depth;
    unsigned m_Count;
};

} // namespace objects_fill

#endif
