/*
 * Assigns, compares and dumps serial objects through their type descriptions, and reports reads of
 * members that were never assigned. Assign and Equals first check that both objects have the same
 * type and then leave the work to the description. Whether an unassigned read throws depends on a
 * setting that can be given for a thread or globally, with an environment variable as fallback;
 * ThrowUnassigned consults it before building its message.
 */
#include <serial/serialobject.hpp>
#include <serial/exception.hpp>
#include <serial/objostrasn.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <cstdlib>
#include <sstream>
#include <typeinfo>
#include "serial_names.hpp"
#include "serial_settings.hpp"

namespace vorn {

VORN_PARAM_ENUM_DECL(ESerialVerifyData, SERIAL, VERIFY_DATA_GET);
VORN_PARAM_ENUM_ARRAY(ESerialVerifyData, SERIAL, VERIFY_DATA_GET) = {
    VORN_SERIAL_VERIFY_DATA_NAMES
};
VORN_PARAM_ENUM_DEF(ESerialVerifyData, SERIAL, VERIFY_DATA_GET,
                    eSerialVerifyData_Default);
typedef VORN_PARAM_TYPE(SERIAL, VERIFY_DATA_GET) TVerifyDataGetParam;

CSerialObject::CSerialObject(void)
{
}

CSerialObject::~CSerialObject(void)
{
}

namespace {

/// Through pointers and aliases to the description of the value.
TTypeInfo s_ValueType(TTypeInfo type)
{
    // A loop, because a pointer may lead to another pointer: pointer to pointer to class takes two
    // steps.
    while (type->GetTypeFamily() == eTypeFamilyPointer) {
        type = static_cast<const CPointerTypeInfo*>(type)->GetPointedType();
    }
    return type;
}

bool s_SameType(const CSerialObject& a, const CSerialObject& b)
{
    // The same C++ class is enough. Different classes also match if their descriptions lead to one
    // and the same object; the test compares addresses, not contents.
    return typeid(a) == typeid(b)  ||
        s_ValueType(a.GetThisTypeInfo()) == s_ValueType(b.GetThisTypeInfo());
}

} // namespace

void CSerialObject::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    if (&source == this) {
        ERR_POST_XX(801, 3, Warning <<
                    "CSerialObject::Assign(): an attempt to assign a serial object to itself");
        return;
    }
    // The description receives plain pointers below, so a mismatch has to be stopped here, before
    // anything is modified.
    if ( !s_SameType(*this, source) ) {
        VORN_THROW(CSerialException, eIllegalCall,
                   string("Assignment of incompatible types: ") + typeid(*this).name() +
                   " = " + typeid(source).name());
    }
    GetThisTypeInfo()->Assign(this, &source, how);
}

bool CSerialObject::Equals(const CSerialObject& object, ESerialRecursionMode how) const
{
    // Different types are an error here, not merely unequal objects.
    if ( !s_SameType(*this, object) ) {
        VORN_THROW(CSerialException, eIllegalCall,
                   string("Cannot compare types: ") + typeid(*this).name() +
                   " == " + typeid(object).name());
    }
    return GetThisTypeInfo()->Equals(this, &object, how);
}

void CSerialObject::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSerialObject");
    CObject::DebugDump(ddc, depth);
    std::ostringstream buffer;
    buffer << "\n****** begin ASN dump ******\n";
    {
        // The inner block closes and destroys the ASN stream before the buffer is extended and
        // read, so the closing line follows the complete object text.
        CObjectOStreamAsn out(buffer, eNoOwnership);
        out.SetAutoSeparator(false);
        // a dump shows objects however incomplete they are
        out.SetVerifyData(eSerialVerifyData_No);
        out.Write(this, GetThisTypeInfo());
        out.Close();
    }
    buffer << "\n****** end   ASN dump ******\n";
    ddc.Log("Serial_AsnText", buffer.str(), CDebugDumpFormatter::eValueString, "");
}

bool CSerialObject::HasNamespaceName(void) const
{ return GetThisTypeInfo()->HasNamespaceName(); }
const string& CSerialObject::GetNamespaceName(void) const
{ return GetThisTypeInfo()->GetNamespaceName(); }
bool CSerialObject::HasNamespacePrefix(void) const
{ return GetThisTypeInfo()->HasNamespacePrefix(); }
const string& CSerialObject::GetNamespacePrefix(void) const
{ return GetThisTypeInfo()->GetNamespacePrefix(); }


/////////////////////////////////////////////////////////////////////////////
// Reading members that were never assigned

ESerialVerifyData CSerialObject::x_GetVerifyData(void)
{
    ESerialVerifyData verify = TVerifyDataGetParam::GetThreadDefault();
    // No explicit setting: the environment decides, and is read again on each such call. The four
    // names below, in upper or lower case, give No; an unset variable or other text gives Yes.
    if (verify == eSerialVerifyData_Default) {
        const char* env = getenv("SERIAL_VERIFY_DATA_GET");
        if (env  &&  (NStr::EqualNocase(env, "NO")  ||  NStr::EqualNocase(env, "NEVER")  ||
                      NStr::EqualNocase(env, "DEFVALUE")  ||
                      NStr::EqualNocase(env, "DEFVALUE_ALWAYS"))) {
            return eSerialVerifyData_No;
        }
        return eSerialVerifyData_Yes;
    }
    // Reduces the modes to two answers. The DefValue modes count as No, so ThrowUnassigned stays
    // silent for them.
    switch (verify) {
    case eSerialVerifyData_No:
    case eSerialVerifyData_Never:
    case eSerialVerifyData_DefValue:
    case eSerialVerifyData_DefValueAlways:
        return eSerialVerifyData_No;
    default:
        return eSerialVerifyData_Yes;
    }
}

void CSerialObject::SetVerifyDataThread(ESerialVerifyData verify)
{
    SetSettingThread<TVerifyDataGetParam>(verify, eSerialVerifyData_Default);
}

void CSerialObject::SetVerifyDataGlobal(ESerialVerifyData verify)
{
    SetSettingGlobal<TVerifyDataGetParam>(verify, eSerialVerifyData_Default);
}

void CSerialObject::ThrowUnassigned(TMemberIndex index) const
{
    ThrowUnassigned(index, 0, 0);
}

void CSerialObject::ThrowUnassigned(TMemberIndex index, const char* file, int line) const
{
    // With verification off this returns normally, so a caller must be able to go on after the
    // call.
    if (x_GetVerifyData() != eSerialVerifyData_Yes) {
        return;
    }
    TTypeInfo type = GetThisTypeInfo();
    string memberName;
    TMemberIndex shown = index;
    if (type->GetTypeFamily() == eTypeFamilyClass  ||
        type->GetTypeFamily() == eTypeFamilyChoice) {
        const CItemsInfo& items = static_cast<const CClassTypeInfoBase*>(type)->GetItems();
        // Member indexes count from 0 here, items from 1: index 0 names item 1.
        shown = index + 1;
        // Past the last item the name stays empty and the message shows the number: index 7 in a
        // class of five items gives "[8]".
        if (shown <= items.LastIndex()) {
            memberName = items.GetItemInfo(shown)->GetId().GetName();
        }
    }
    string message = "C" + SerialClassName(type->GetAccessName());
    if ( !memberName.empty() ) {
        message += "::Get" + SerialClassName(memberName) + "()";
    }
    message += ": Attempt to get unassigned member " + type->GetAccessModuleName() +
        "::" + type->GetAccessName() + ".";
    message += memberName.empty() ? "[" + NStr::UInt8ToString(shown) + "]" : memberName;
    throw CUnassignedMember(CDiagCompileInfo(file ? file : __FILE__, line ? line : 302,
                                             0, 0),
                            0, CUnassignedMember::eGet, message);
}

} // namespace vorn
