/*
 * Defines the exception family of the object manager. Each class derives directly or through
 * CObjMgrException from CException, so a handler for CObjMgrException receives them all. Each has
 * its own EErrCode, which hides the inherited enum, and its own code-to-string override.
 * VORN_EXCEPTION_DEFAULT supplies the usual members; CBlobStateException spells them out because
 * it carries an extra value through construction, copying and throwing.
 */
#ifndef OBJMGR___OBJMGR_EXCEPTION__HPP
#define OBJMGR___OBJMGR_EXCEPTION__HPP

/// @file objmgr_exception.hpp
/// The failures of the object manager and of the layers built on it.

#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

class CObjMgrException : public CException
{
public:
    // Codes mean something only together with their class, since most enums here restart at 0:
    // code 1 is eRegisterError here, eIteratorTooBig in CSeqMapException and eNoData in
    // CLoaderException.
    enum EErrCode : int {
        eNotImplemented,
        eRegisterError,
        eFindConflict,
        eFindFailed,
        eAddDataError,
        eModifyDataError,
        eInvalidHandle,
        eLockedData,
        eTransaction,
        eMissingData,
        eOtherError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CObjMgrException, CException);
};

class CSeqMapException : public CObjMgrException
{
public:
    enum EErrCode : int {
        eUnimplemented,
        eIteratorTooBig,
        eSegmentTypeError,
        eSeqDataError,
        eOutOfRange,
        eInvalidIndex,
        eNullPointer,
        eSelfReference,
        eFail
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqMapException, CObjMgrException);
};

class CSeqVectorException : public CObjMgrException
{
public:
    enum EErrCode : int {
        eCodingError,
        eSeqDataError,
        eOutOfRange
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqVectorException, CObjMgrException);
};

class CAnnotException : public CObjMgrException
{
public:
    // Two names repeat those of the base with other numbers: eFindFailed is 1 here and 3 in
    // CObjMgrException, eOtherError is 4 here and 10 there. Qualify them with the intended class.
    enum EErrCode : int {
        eBadLocation,
        eFindFailed,
        eLimitError,
        eIncomatibleType,
        eOtherError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAnnotException, CObjMgrException);
};

class CLoaderException : public CObjMgrException
{
public:
    // eNotFound is 10, the same number as CObjMgrException::eOtherError, so comparing bare numbers
    // across the two classes misleads.
    enum EErrCode : int {
        eNotImplemented,
        eNoData,
        ePrivateData,
        eConnectionFailed,
        eCompressionError,
        eLoaderFailed,
        eNoConnection,
        eOtherError,
        eRepeatAgain,
        eBadConfig,
        eNotFound
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CLoaderException, CObjMgrException);
};

/// A blob whose state forbids delivering it; carries that state.
class CBlobStateException : public CObjMgrException
{
public:
    enum EErrCode : int {
        eBlobStateError,
        eLoaderError,
        eOtherError
    };
    typedef int TBlobState;

    CBlobStateException(const CDiagCompileInfo& info,
                        const CException* prev_exception,
                        EErrCode err_code, const std::string& message,
                        TBlobState state,
                        EDiagSev severity = eDiag_Error)
        : CObjMgrException(info, prev_exception, message, severity, 0),
          m_BlobState(state)
    {
        x_Init(info, message, prev_exception, severity);
        // Runs after the base constructor so that this class's own code is the one stored. The
        // cast changes only the type: eLoaderError stays 1.
        x_InitErrCode((CException::EErrCode) err_code);
        // The earlier exception is optional, hence the null test.
        if (prev_exception) prev_exception->SetMainText(false);
    }
    CBlobStateException(const CBlobStateException& other)
        : CObjMgrException(other), m_BlobState(other.m_BlobState)
    {
        // The error code is carried over explicitly, next to the state copied in the initializer
        // list.
        x_AssignErrCode(other);
    }
    ~CBlobStateException(void) noexcept override {}

    const char* GetType(void) const override { return "CBlobStateException"; }
    const char* GetErrCodeString(void) const override;
    typedef int TErrCode;
    EErrCode GetErrCode(void) const
    {
        // Compares the dynamic type. For an object of a derived class the stored number belongs to
        // that class's enum, so eInvalid is returned instead of a misread code.
        return typeid(*this) == typeid(CBlobStateException)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        x_ThrowSanityCheck(typeid(CBlobStateException), "CBlobStateException");
        // Throwing *this copies by static type. A derived class without its own Throw would be cut
        // down to this one and lose its extra members.
        throw CBlobStateException(*this);
    }
    TBlobState GetBlobState(void) const { return m_BlobState; }

protected:
    CException* x_Clone(void) const override
    {
        // Gives a heap copy that the caller must own. Derived classes need their own override, for
        // the same reason as with Throw.
        return new CBlobStateException(*this);
    }

private:
    CBlobStateException& operator=(const CBlobStateException&) = delete;
    TBlobState m_BlobState;
};

class CObjmgrUtilException : public CObjMgrException
{
public:
    enum EErrCode : int {
        eNotImplemented,
        eBadSequenceType,
        eBadLocation,
        eNotUnique,
        eUnknownLength,
        eBadFeature,
        eBadResidue,
        eBadAlignment
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CObjmgrUtilException, CObjMgrException);
};

/// Its codes continue after those of CObjMgrException.
class CAnnotSearchLimitException : public CObjMgrException
{
public:
    enum EErrCode : int {
        // The base's eOtherError is 10, so these two are 11 and 12 and cannot be confused with a
        // base code. Adding a code to CObjMgrException before eOtherError shifts them.
        eTimeLimitExceded = eOtherError + 1,
        eSegmentsLimitExceded
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAnnotSearchLimitException, CObjMgrException);
};

} // namespace objects
} // namespace vorn

#endif // OBJMGR___OBJMGR_EXCEPTION__HPP
