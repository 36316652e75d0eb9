/*
 * Carries a serialization failure from deep inside nested calls up to its handler: a code, a
 * message and a frame path that grows as the exception climbs. The two specialised classes derive
 * from CSerialException, so a handler for the base catches them too, but each class numbers its
 * codes from 0 on its own. Because the numbers overlap, GetErrCode gives the stored code only when
 * called through the object's exact class. Cloning and rethrowing go through virtual functions
 * that each class overrides, so the full object can be kept by code that holds a base reference.
 */
#ifndef SERIAL___EXCEPTION__HPP
#define SERIAL___EXCEPTION__HPP

/// @file exception.hpp
/// Failures of the serialization library.

#include <corelib/vornexpt.hpp>
#include <serial/serialdef.hpp>

namespace vorn {

class CSerialObject;

/// Every failure of the serialization library; on its way out of nested
/// stream operations each level prepends its name to the frame path.
class CSerialException : public CException
{
public:
    enum EErrCode : int {
        eNotImplemented = 0,
        eEOF            = 1,
        eIoError        = 2,
        eFormatError    = 3,
        eOverflow       = 4,
        eInvalidData    = 5,
        eIllegalCall    = 6,
        eFail           = 7,
        eNotOpen        = 8,
        eMissingValue   = 9,
        eNullValue      = 10
    };

    // The earlier exception in prev may be null: SERIAL_THROW passes 0 there and leaves the
    // severity at eDiag_Error. The macro also qualifies the code, so SERIAL_THROW(eEOF, msg)
    // passes CSerialException::eEOF, which is 2 - 1 = 1.
    CSerialException(const CDiagCompileInfo& info, const CException* prev,
                     EErrCode code, const string& message,
                     EDiagSev severity = eDiag_Error);
    CSerialException(const CSerialException& other);
    virtual ~CSerialException(void) noexcept;

    // Changes the exception in place, so a level that adds its name must catch by non-const
    // reference and continue with a bare throw; a caught copy would lose the addition.
    void AddFrameInfo(string frame_info);
    const string& GetFramePath(void) const { return m_FrameInfo; }

    virtual void ReportExtra(std::ostream& out) const;
    virtual const char* GetType(void) const;
    virtual const char* GetErrCodeString(void) const;
    virtual void Throw(void) const;

    // Not virtual, so the static type of the reference decides which version runs. A
    // CUnassignedMember holding eWrite (1), caught as CSerialException, fails the typeid test and
    // gives eInvalid; without the test its 1 would be taken for eEOF.
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CSerialException)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }

protected:
    /// For subclasses: the code is stored by them.
    CSerialException(const CDiagCompileInfo& info, const CException* prev,
                     const string& message, EDiagSev severity,
                     CException::TFlags flags);
    CSerialException(void) {}
    // A base class cannot name the type of its subclasses, so a new subclass needs its own x_Clone
    // and Throw, or the inherited ones act for the parent class.
    virtual CException* x_Clone(void) const;
    virtual void x_Assign(const CException& src);

private:
    // Assignment is deleted, while the copy constructor stays available for throwing and cloning.
    CSerialException& operator=(const CSerialException&) = delete;
    string m_FrameInfo;
};


/// A mandatory member read or written while not set.
class CUnassignedMember : public CSerialException
{
public:
    // These values reuse 0 to 2 of the base enumeration with other meanings, so a raw number says
    // nothing without its class.
    enum EErrCode : int {
        eGet           = 0,
        eWrite         = 1,
        eUnknownMember = 2
    };
    CUnassignedMember(const CDiagCompileInfo& info, const CException* prev,
                      EErrCode code, const string& message,
                      EDiagSev severity = eDiag_Error);
    CUnassignedMember(const CUnassignedMember& other);
    virtual ~CUnassignedMember(void) noexcept;

    virtual const char* GetType(void) const;
    virtual const char* GetErrCodeString(void) const;
    virtual void Throw(void) const;
    // Hides the base version and tests for this class instead; a further subclass read through
    // this one gives eInvalid.
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CUnassignedMember)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }
protected:
    virtual CException* x_Clone(void) const;
};


/// A choice object accessed as a variant that is not selected.
class CInvalidChoiceSelection : public CSerialException
{
public:
    // This eFail is 0 and hides the base one, which is 7, so the two must not be compared as
    // numbers.
    enum EErrCode : int {
        eFail = 0
    };
    CInvalidChoiceSelection(const CDiagCompileInfo& info,
                            const CSerialObject* object,
                            size_t currentIndex, size_t mustBeIndex,
                            const char* const names[], size_t namesCount,
                            EDiagSev severity = eDiag_Error);
    CInvalidChoiceSelection(const CDiagCompileInfo& info,
                            size_t currentIndex, size_t mustBeIndex,
                            const char* const names[], size_t namesCount,
                            EDiagSev severity = eDiag_Error);
    // Takes the source position as a plain file and line for callers that have no
    // CDiagCompileInfo; the next form takes no position at all.
    CInvalidChoiceSelection(const char* file, int line,
                            size_t currentIndex, size_t mustBeIndex,
                            const char* const names[], size_t namesCount,
                            EDiagSev severity = eDiag_Error);
    CInvalidChoiceSelection(size_t currentIndex, size_t mustBeIndex,
                            const char* const names[], size_t namesCount,
                            EDiagSev severity = eDiag_Error);
    /// The form of a choice whose description is known: the message names
    /// the accessor of the requested variant.
    CInvalidChoiceSelection(const CDiagCompileInfo& info, TTypeInfo type,
                            size_t currentIndex, size_t mustBeIndex,
                            const char* const names[], size_t namesCount,
                            EDiagSev severity = eDiag_Error);
    CInvalidChoiceSelection(const CInvalidChoiceSelection& other);
    virtual ~CInvalidChoiceSelection(void) noexcept;

    // Static, so an index can be turned into a name without an exception object; the caller
    // supplies the table and its length.
    static const char* GetName(size_t index, const char* const names[],
                               size_t namesCount);

    virtual const char* GetType(void) const;
    virtual const char* GetErrCodeString(void) const;
    /// Throws the full class, not its serial-exception part.
    virtual void Throw(void) const;
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CInvalidChoiceSelection)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }
protected:
    virtual CException* x_Clone(void) const;
private:
    // Takes both the position and the type description, the widest set of arguments among the
    // constructors, so forms that lack one of them have to supply a substitute.
    void x_InitChoice(const CDiagCompileInfo& info, TTypeInfo type,
                      size_t currentIndex, size_t mustBeIndex,
                      const char* const names[], size_t namesCount,
                      EDiagSev severity);
};

/// Throw helpers: each throws the full exception class it names.
#define SERIAL_THROW(code, message)                                     \
    throw ::vorn::CSerialException(DIAG_COMPILE_INFO, 0,                \
        ::vorn::CSerialException::code, (message))

} // namespace vorn

#endif
