/*
 * Turns the serializer's run-time type descriptions into one-line ASN.1 text by recursion: the
 * type writer hands classes and choices to the item writer, which calls it back for each item. The
 * module check compares that text, and the module's registered names, with a table supplied by the
 * test. The object helpers work through memory buffers and default to ASN.1 text. The parameter
 * switch changes process-wide state, so tests using it for the same setting must not overlap.
 */
#ifndef OBJECTS_TEST___OBJECTS_TEST_UTIL__HPP
#define OBJECTS_TEST___OBJECTS_TEST_UTIL__HPP

// Shared by the data-object tests: a type description written back as
// ASN.1 text, so that a module's descriptions can be held against the
// tables they were typed from; an object written and read in any format.

#include <serial/impl/aliasinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialobject.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace objects_test {

using namespace vorn;

// The separator starts as a blank and turns into a comma after the first value, giving "ENUMERATED
// { a (1), b (2) }", or "ENUMERATED { }" when there are no values.
inline std::string DescribeValues(const CEnumeratedTypeValues& values)
{
    std::string s = values.IsInteger() ? "INTEGER {" : "ENUMERATED {";
    const char* sep = " ";
    for (const auto& v : values.GetValues()) {
        s += sep + v.first + " (" + std::to_string(v.second) + ")";
        sep = ", ";
    }
    return s + " }";
}

// Declared ahead because DescribeItems and the definition below call each other. With top left
// false, named classes and choices come out as names, which also ends the recursion for types that
// contain themselves.
inline std::string DescribeType(TTypeInfo type, bool top = false);

// The flag must be true for classes alone, since it lets each item be cast to CMemberInfo; the
// items of a choice have no DEFAULT or OPTIONAL to print.
inline std::string DescribeItems(const CClassTypeInfoBase* type, bool members)
{
    std::string s = " {";
    const char* sep = " ";
    for (CItemsInfo::CIterator i(type->GetItems());  i.Valid();  ++i) {
        const CItemInfo* item = type->GetItems().GetItemInfo(i);
        s += sep + item->GetId().GetName() + " " + DescribeType(item->GetTypeInfo());
        if (members) {
            const CMemberInfo* m = static_cast<const CMemberInfo*>(item);
            // A default takes precedence, so a member never shows both words. Its value is printed
            // for strings alone, as in DEFAULT "x"; for other types the bare word appears, and a
            // change of their value goes unnoticed.
            if (m->GetDefault()) {
                s += " DEFAULT";
                if (const CPrimitiveTypeInfo* p =
                    dynamic_cast<const CPrimitiveTypeInfo*>(m->GetTypeInfo())) {
                    if (p->GetPrimitiveValueType() == ePrimitiveValueString) {
                        s += " \"" + *static_cast<const std::string*>(m->GetDefault()) + "\"";
                    }
                }
            } else if (m->Optional()) {
                s += " OPTIONAL";
            }
        }
        sep = ", ";
    }
    return s + " }";
}

/// ASN.1 text of a type: named types other than the top one by name,
/// inline types spelled out.
inline std::string DescribeType(TTypeInfo type, bool top)
{
    // The family decides which static_cast below is valid, so each cast must stay within its own
    // case.
    switch (type->GetTypeFamily()) {
    case eTypeFamilyClass: {
        const CClassTypeInfo* c = static_cast<const CClassTypeInfo*>(type);
        if (!top && !type->GetName().empty()) {
            return type->GetName();
        }
        // An implicit class is only a wrapper, so the type of its one member is written in its
        // place. That call leaves top false, and a named class or choice as member gives its name.
        if (c->Implicit()) {
            return DescribeType(c->GetImplicitMember()->GetTypeInfo());
        }
        return "SEQUENCE" + DescribeItems(c, true);
    }
    case eTypeFamilyChoice:
        if (!top && !type->GetName().empty()) {
            return type->GetName();
        }
        return "CHOICE" + DescribeItems(static_cast<const CChoiceTypeInfo*>(type), false);
    case eTypeFamilyContainer: {
        const CContainerTypeInfo* c = static_cast<const CContainerTypeInfo*>(type);
        return std::string(c->RandomElementsOrder() ? "SET OF " : "SEQUENCE OF ") +
            DescribeType(c->GetElementType());
    }
    case eTypeFamilyPointer: {
        // Aliases belong to the pointer family too, so they are singled out before the pointer is
        // followed. Nested, an alias keeps its own name; at the top it shows what it stands for.
        // Plain pointers leave no trace in the text.
        if (dynamic_cast<const CAliasTypeInfo*>(type) && !top) {
            return type->GetName();
        }
        const CPointerTypeInfo* p = static_cast<const CPointerTypeInfo*>(type);
        return DescribeType(p->GetPointedType());
    }
    case eTypeFamilyPrimitive:
        break;
    }
    const CPrimitiveTypeInfo* p = static_cast<const CPrimitiveTypeInfo*>(type);
    switch (p->GetPrimitiveValueType()) {
    case ePrimitiveValueEnum: {
        const CEnumeratedTypeValues& v =
            static_cast<const CEnumeratedTypeInfo*>(type)->Values();
        return v.GetName().empty() ? DescribeValues(v) : v.GetName();
    }
    case ePrimitiveValueString:
        return static_cast<const CPrimitiveTypeInfoString*>(type)->GetStringType() ==
            CPrimitiveTypeInfoString::eStringTypeUTF8 ? "UTF8String" : "VisibleString";
    case ePrimitiveValueInteger:     return "INTEGER";
    case ePrimitiveValueBool:        return "BOOLEAN";
    case ePrimitiveValueReal:        return "REAL";
    case ePrimitiveValueOctetString: return "OCTET STRING";
    default:                         return "?";
    }
}

/// A module's table: each entry "Name ::= type".
struct SModuleCheck
{
    // Also the registered name expected for entries at the front of the table.
    const char* name;
    TTypeInfo (*getter)(void);
    const char* text;
};

// Checks each entry's text, module, code version and data specification, then the module's
// registered names. The order of the table matters: the first `registered` entries must be the
// registered classes, and those after them are left out of the name check.
inline void CheckModule(const char* module, const SModuleCheck* types, size_t count,
                        size_t registered)
{
    std::set<std::string> expected;
    for (size_t i = 0;  i < count;  ++i) {
        TTypeInfo t = types[i].getter();
        EXPECT_EQ(std::string(types[i].name) + " ::= " + DescribeType(t, true),
                  types[i].text);
        EXPECT_EQ(t->GetModuleName(), module) << types[i].name;
        EXPECT_EQ(t->GetCodeVersion(), 21700) << types[i].name;
        EXPECT_EQ(t->GetDataSpec(), 1u) << types[i].name;
        if (i < registered) {
            expected.insert(types[i].name);
        }
    }
    // Comparing whole sets catches a missing name as well as an unexpected one.
    std::set<std::string> names;
    CClassTypeInfoBase::GetRegisteredClassNames(module, names);
    EXPECT_EQ(names, expected);
}

/// The object in one of the formats.
inline std::string Write(const CSerialObject& obj, ESerialDataFormat format = eSerial_AsnText)
{
    std::ostringstream out;
    {
        // The inner block destroys the object stream before the text is taken from `out`, so that
        // writing has finished by then.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

/// Reads `data` into `obj`, as the type of `obj`.
inline void Read(const std::string& data, CSerialObject& obj,
                 ESerialDataFormat format = eSerial_AsnText)
{
    // The reader gets the address and length of `data`, which outlives it here.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(format, data.data(), data.size()));
    in->Read(&obj, obj.GetThisTypeInfo());
}

/// A boolean setting switched through its environment variable and looked
/// up afresh, for the life of the switch; a null value leaves it unset.
template <class TParam>
class CParamEnvSwitch
{
public:
    CParamEnvSwitch(const char* env, const char* value) : m_Env(env)
    {
        // With a null value the environment is not touched, and the reset below merely forces a
        // new lookup.
        if (value) {
            setenv(env, value, 1);
        }
        // Must follow setenv, so that the next lookup of the parameter finds the new value.
        TParam::ResetDefault();
    }
    ~CParamEnvSwitch(void)
    {
        // The variable is removed, not put back to what it held before the switch. The reset again
        // comes second, so that no later lookup sees the switched value.
        unsetenv(m_Env);
        TParam::ResetDefault();
    }

private:
    // The pointer alone is kept, so the name must outlive the switch; a string literal does.
    const char* m_Env;
};

} // namespace objects_test

#endif
