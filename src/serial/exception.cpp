/*
 * Defines the exceptions thrown by serialization: a general one that collects a path of stream
 * frames, one for unassigned members and one for a wrong choice variant. The last two derive from
 * the first but use its constructor that sets no error code, then set message and code themselves.
 * Each class overrides type name, code name, throwing and cloning so that a copy keeps its exact
 * class. A helper turns a dotted type path into the C++ class name used in the message for a wrong
 * variant.
 */
#include <serial/exception.hpp>
#include <serial/serialobject.hpp>
#include "serial_names.hpp"
#include <serial/impl/typeinfo.hpp>
#include <ostream>

namespace vorn {

/// "Seq-feat.data" -> "Seq_feat::C_Data"; a trailing ".E" marks the
/// element point: "Bioseq-set.seq-set.E" -> "Bioseq_set::C_E_Seq_set".
string SerialClassName(const string& name)
{
    string src = name;
    size_t element_point = string::npos;
    // The ".E" counts as an element mark when another dot comes before it. "Foo.E" has none, so E
    // is taken as a member name and the result is "Foo::C_E".
    if (src.size() > 2  &&  src.compare(src.size() - 2, 2, ".E") == 0  &&
        src.rfind('.', src.size() - 3) != string::npos) {
        src.resize(src.size() - 2);
        // After the mark is cut off, the last dot left is the one that gets the element prefix. In
        // "Bioseq-set.seq-set" that is position 10.
        element_point = src.rfind('.');
    }
    string out;
    out.reserve(src.size() + 8);
    bool upper = true;
    for (size_t i = 0;  i < src.size();  ++i) {
        char c = src[i];
        if (c == '.') {
            out += i == element_point ? "::C_E_" : "::C_";
            upper = true;
            continue;
        }
        // Capitals are given at the start and after a dot, not after a hyphen: "seq-set" becomes
        // "Seq_set".
        if (c == '-') {
            c = '_';
        } else if (upper) {
            c = (char) toupper((unsigned char) c);
        }
        upper = false;
        out += c;
    }
    return out;
}

/////////////////////////////////////////////////////////////////////////////
// CSerialException

CSerialException::CSerialException(const CDiagCompileInfo& info,
                                   const CException* prev, EErrCode code,
                                   const string& message, EDiagSev severity)
    : CException(info, prev, message, severity, 0)
{
    x_Init(info, message, prev, severity);
    // The cast just fits the base class's parameter; the number is still one of this class's own
    // codes, and GetErrCodeString reads it as such.
    x_InitErrCode((CException::EErrCode) code);
    if (prev) prev->SetMainText(false);
}

// For derived classes: it leaves the error code unset, because they have code lists of their own
// and must call x_InitErrCode in their constructors.
CSerialException::CSerialException(const CDiagCompileInfo& info,
                                   const CException* prev,
                                   const string& message, EDiagSev severity,
                                   CException::TFlags flags)
    : CException(info, prev, message, severity, flags)
{
}

CSerialException::CSerialException(const CSerialException& other)
    : CException(other), m_FrameInfo(other.m_FrameInfo)
{
    // The code is not carried over by the base copy and has to be assigned here; the copy
    // constructors of the derived classes repeat this for the same reason.
    x_AssignErrCode(other);
}

CSerialException::~CSerialException(void) noexcept
{
}

// New text goes in front, which suits callers that add frames from the innermost outwards: adding
// ".id" and then "Seq" gives "Seq.id". No separator is put in, so the caller's text must contain
// it.
void CSerialException::AddFrameInfo(string frame_info)
{
    m_FrameInfo = std::move(frame_info) + m_FrameInfo;
}

void CSerialException::ReportExtra(std::ostream& out) const
{
    if ( !m_FrameInfo.empty() ) {
        out << " at " << m_FrameInfo;
    }
}

const char* CSerialException::GetType(void) const
{
    return "CSerialException";
}

const char* CSerialException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eNotImplemented: return "eNotImplemented";
    case eEOF:            return "eEOF";
    case eIoError:        return "eIoError";
    case eFormatError:    return "eFormatError";
    case eOverflow:       return "eOverflow";
    case eInvalidData:    return "eInvalidData";
    case eIllegalCall:    return "eIllegalCall";
    case eFail:           return "eFail";
    case eNotOpen:        return "eNotOpen";
    case eMissingValue:   return "eMissingValue";
    case eNullValue:      return "eNullValue";
    default:              return CException::GetErrCodeString();
    }
}

// Throws a copy whose type is exactly this class. A derived class without its own override would
// lose its type and its extra data here, which is what the type check before the throw is about.
void CSerialException::Throw(void) const
{
    x_ThrowSanityCheck(typeid(CSerialException), "CSerialException");
    throw CSerialException(*this);
}

// The caller gets a new heap object. Like Throw, this has to be overridden in each derived class
// to keep the full type.
CException* CSerialException::x_Clone(void) const
{
    return new CSerialException(*this);
}

void CSerialException::x_Assign(const CException& src)
{
    CException::x_Assign(src);
    // The cast throws std::bad_cast if the source is of another exception class; the base part has
    // been assigned by then.
    m_FrameInfo = dynamic_cast<const CSerialException&>(src).m_FrameInfo;
}


/////////////////////////////////////////////////////////////////////////////
// CUnassignedMember

CUnassignedMember::CUnassignedMember(const CDiagCompileInfo& info,
                                     const CException* prev, EErrCode code,
                                     const string& message, EDiagSev severity)
    : CSerialException(info, prev, message, severity, 0)
{
    x_Init(info, message, prev, severity);
    x_InitErrCode((CException::EErrCode) code);
    if (prev) prev->SetMainText(false);
}

CUnassignedMember::CUnassignedMember(const CUnassignedMember& other)
    : CSerialException(other)
{
    // the base copied no code: the classes differed there
    x_AssignErrCode(other);
}

CUnassignedMember::~CUnassignedMember(void) noexcept
{
}

const char* CUnassignedMember::GetType(void) const
{
    return "CUnassignedMember";
}

// Unknown codes go to CException and not to the direct base, whose code list is a different one
// and could give a wrong name to the same number.
const char* CUnassignedMember::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eGet:           return "eGet";
    case eWrite:         return "eWrite";
    case eUnknownMember: return "eUnknownMember";
    default:             return CException::GetErrCodeString();
    }
}

void CUnassignedMember::Throw(void) const
{
    x_ThrowSanityCheck(typeid(CUnassignedMember), "CUnassignedMember");
    throw CUnassignedMember(*this);
}

CException* CUnassignedMember::x_Clone(void) const
{
    return new CUnassignedMember(*this);
}


/////////////////////////////////////////////////////////////////////////////
// CInvalidChoiceSelection

static TTypeInfo s_GetObjectTypeInfo(const CSerialObject* object)
{
    return object->GetThisTypeInfo();
}

// The base gets an empty message because the real text needs the type and both names; x_InitChoice
// builds it afterwards. A null object is allowed and leads to the short form of the message.
CInvalidChoiceSelection::CInvalidChoiceSelection(
    const CDiagCompileInfo& info, const CSerialObject* object,
    size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
    : CSerialException(info, 0, CVornEmptyString::Get(), severity, 0)
{
    x_InitChoice(info, object ? s_GetObjectTypeInfo(object) : 0,
                 currentIndex, mustBeIndex, names, namesCount, severity);
}

CInvalidChoiceSelection::CInvalidChoiceSelection(
    const CDiagCompileInfo& info, TTypeInfo type,
    size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
    : CSerialException(info, 0, CVornEmptyString::Get(), severity, 0)
{
    x_InitChoice(info, type, currentIndex, mustBeIndex, names, namesCount,
                 severity);
}

// Without a type the message names just the current and the expected variant.
CInvalidChoiceSelection::CInvalidChoiceSelection(
    const CDiagCompileInfo& info, size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
    : CSerialException(info, 0, CVornEmptyString::Get(), severity, 0)
{
    x_InitChoice(info, 0, currentIndex, mustBeIndex, names, namesCount,
                 severity);
}

// The location is built twice from the same arguments, once for the base and once for
// x_InitChoice, so the two must stay alike.
CInvalidChoiceSelection::CInvalidChoiceSelection(
    const char* file, int line, size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
    : CSerialException(CDiagCompileInfo(file, line, 0, 0), 0, CVornEmptyString::Get(),
                       severity, 0)
{
    x_InitChoice(CDiagCompileInfo(file, line, 0, 0), 0, currentIndex,
                 mustBeIndex, names, namesCount, severity);
}

CInvalidChoiceSelection::CInvalidChoiceSelection(
    size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
    : CSerialException(CDiagCompileInfo("unknown", 0, 0, 0), 0, CVornEmptyString::Get(),
                       severity, 0)
{
    x_InitChoice(CDiagCompileInfo("unknown", 0, 0, 0), 0, currentIndex,
                 mustBeIndex, names, namesCount, severity);
}

CInvalidChoiceSelection::CInvalidChoiceSelection(
    const CInvalidChoiceSelection& other)
    : CSerialException(other)
{
    x_AssignErrCode(other);
}

CInvalidChoiceSelection::~CInvalidChoiceSelection(void) noexcept
{
}

// All the constructors but the copy one end here. For a choice type "Shape-kind" in module "Geo"
// that holds "circle" when "box" was asked for, the text is "CShape_kind::GetBox(): Invalid choice
// selection: Geo::Shape-kind.circle". For no type, or one that is not a choice, it is "Invalid
// choice selection: circle. Expected: box".
void CInvalidChoiceSelection::x_InitChoice(
    const CDiagCompileInfo& info, TTypeInfo type,
    size_t currentIndex, size_t mustBeIndex,
    const char* const names[], size_t namesCount, EDiagSev severity)
{
    const char* current   = GetName(currentIndex, names, namesCount);
    const char* requested = GetName(mustBeIndex, names, namesCount);
    string msg;
    if (type  &&  type->GetTypeFamily() == eTypeFamilyChoice) {
        msg = "C" + SerialClassName(type->GetAccessName()) + "::Get" +
            SerialClassName(requested) + "(): Invalid choice selection: " +
            type->GetAccessModuleName() + "::" + type->GetAccessName() +
            "." + current;
    } else {
        msg = string("Invalid choice selection: ") + current +
            ". Expected: " + requested;
    }
    x_Init(info, msg, 0, severity);
    x_InitErrCode((CException::EErrCode) eFail);
}

// An index past the table gives a placeholder and not an error, since this runs while an exception
// is being built.
const char* CInvalidChoiceSelection::GetName(size_t index,
                                             const char* const names[],
                                             size_t namesCount)
{
    return index < namesCount ? names[index] : "?unknown?";
}

const char* CInvalidChoiceSelection::GetType(void) const
{
    return "CInvalidChoiceSelection";
}

// x_InitChoice sets eFail in every case, so no other code of this class needs a name.
const char* CInvalidChoiceSelection::GetErrCodeString(void) const
{
    return GetErrCode() == eFail ? "eFail" : CException::GetErrCodeString();
}

void CInvalidChoiceSelection::Throw(void) const
{
    x_ThrowSanityCheck(typeid(CInvalidChoiceSelection),
                       "CInvalidChoiceSelection");
    throw CInvalidChoiceSelection(*this);
}

CException* CInvalidChoiceSelection::x_Clone(void) const
{
    return new CInvalidChoiceSelection(*this);
}

} // namespace vorn
