#ifndef OBJECTS_SEQ_TEST___OBJECTS_FILL__HPP
#define OBJECTS_SEQ_TEST___OBJECTS_FILL__HPP

// Small instances of any data-object type, made from its description alone:
// every member set (optional ones down to a depth), one element in every
// list, choices cycled through their variants by a pass number, values other
// than the defaults; and the round trip of such instances, or of every type
// of a module, through the four formats.

#include <serial/enumvalues.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialbase.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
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
            if (s_ConvertedOnRead(obj.GetTypeInfo()->GetName(), info->GetId().GetName())) {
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

    /// Old members that every read moves to their new place or drops; a
    /// record holding them does not read back as written.
    static bool s_ConvertedOnRead(const std::string& type, const std::string& member)
    {
        static const std::set<std::string> kVariationRef = {
            "population-data", "validated", "clinical-test", "allele-origin",
            "allele-state", "allele-frequency", "is-ancestral-allele", "pub",
        };
        return type == "Variation-ref" && kVariationRef.count(member) != 0;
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

inline std::string WriteObject(TConstObjectPtr obj, TTypeInfo type, ESerialDataFormat format)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(obj, type);
    }
    return out.str();
}

inline const char* FormatName(ESerialDataFormat format)
{
    switch (format) {
    case eSerial_AsnText:   return "ASN.1 text";
    case eSerial_AsnBinary: return "ASN.1 binary";
    case eSerial_Xml:       return "XML";
    case eSerial_Json:      return "JSON";
    default:                return "?";
    }
}

/// One filled instance written and read back in every format.
inline void RoundTrip(TTypeInfo type, unsigned pass, TMemberIndex variant)
{
    TObjectPtr obj = type->Create();
    CRef<CObject> hold(static_cast<CObject*>(const_cast<CObject*>(type->GetCObjectPtr(obj))));
    CFiller filler(pass);
    CObjectInfo info(obj, type);
    try {
        if (variant) {
            filler.FillVariant(info, variant);
        } else {
            filler.Fill(info);
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << type->GetName() << " pass " << pass << " variant " << variant
                      << " cannot be filled: " << e.what();
        return;
    }
    for (ESerialDataFormat format :
         { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        std::string text;
        try {
            text = WriteObject(obj, type, format);
            TObjectPtr back = type->Create();
            CRef<CObject> hold_back(
                static_cast<CObject*>(const_cast<CObject*>(type->GetCObjectPtr(back))));
            std::unique_ptr<CObjectIStream> is(
                CObjectIStream::CreateFromBuffer(format, text.data(), text.size()));
            is->Read(back, type);
            EXPECT_TRUE(type->Equals(obj, back))
                << type->GetName() << " pass " << pass << " variant " << variant << " in "
                << FormatName(format) << ":\n" << WriteObject(obj, type, eSerial_AsnText)
                << "\nread back:\n" << WriteObject(back, type, eSerial_AsnText);
        } catch (const std::exception& e) {
            ADD_FAILURE() << type->GetName() << " pass " << pass << " variant " << variant
                          << " in " << FormatName(format) << ": " << e.what() << "\n"
                          << (format == eSerial_AsnBinary ? std::string("(binary)") : text);
        }
    }
}

/// Every registered type of the module through the round trip: a choice
/// once per variant, any other type in enough passes for every variant of
/// its nested choices.  Returns the number of types.
inline size_t RoundTripModule(const char* module)
{
    std::set<std::string> names;
    CClassTypeInfoBase::GetRegisteredClassNames(module, names);
    EXPECT_FALSE(names.empty()) << module;
    size_t types = 0;
    for (const std::string& name : names) {
        TTypeInfo type = CClassTypeInfoBase::GetClassInfoByName(name);
        EXPECT_TRUE(type) << name;
        if (!type) {
            continue;
        }
        ++types;
        if (type->GetTypeFamily() == eTypeFamilyChoice) {
            const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(type);
            for (TMemberIndex v = 1;  v <= choice->GetVariants().LastIndex();  ++v) {
                RoundTrip(type, v, v);
            }
        } else {
            // the seven segment kinds of an alignment among them
            for (unsigned pass = 0;  pass < 8;  ++pass) {
                RoundTrip(type, pass, 0);
            }
        }
    }
    return types;
}

} // namespace objects_fill

#endif
