/*
 * Turns the numeric codes of the object manager's exception classes into their names for messages.
 * Most classes keep a static table indexed by code and share s_CodeName for the lookup;
 * CAnnotSearchLimitException uses a switch instead. A code without a name here is passed on to the
 * base class, so GetErrCodeString can be called with any code.
 */
#include <objmgr/objmgr_exception.hpp>

#include <typeinfo>

namespace vorn {
namespace objects {

namespace {
// The name of `code` from `names` when `self` is exactly of class T.
template<class T>
const char* s_CodeName(const T& self, int code, const char* const* names,
                       int first, int count)
{
    // The exact type matters because each class numbers its codes from 0: the code 2 of a derived
    // class would otherwise get the name of an unrelated code 2 from this table. The range test
    // guards the array access; with first 0 and count 11, codes 0 to 10 pass and 11 gives null.
    if (typeid(self) != typeid(T) || code < first || code >= first + count) {
        return 0;
    }
    return names[code - first];
}
}

const char* CObjMgrException::GetErrCodeString(void) const
{
    // The order has to follow the values of the class's error enum, and the count passed to
    // s_CodeName has to match the table. A code added to the enum needs a new entry and a higher
    // count, here and in the tables below.
    static const char* const kNames[] = {
        "eNotImplemented", "eRegisterError", "eFindConflict", "eFindFailed",
        "eAddDataError", "eModifyDataError", "eInvalidHandle", "eLockedData",
        "eTransaction", "eMissingData", "eOtherError"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 11);
    return name ? name : CException::GetErrCodeString();
}

const char* CSeqMapException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eUnimplemented", "eIteratorTooBig", "eSegmentTypeError",
        "eSeqDataError", "eOutOfRange", "eInvalidIndex", "eNullPointer",
        "eSelfReference", "eFail"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 9);
    return name ? name : CException::GetErrCodeString();
}

const char* CSeqVectorException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eCodingError", "eSeqDataError", "eOutOfRange"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 3);
    return name ? name : CException::GetErrCodeString();
}

const char* CAnnotException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eBadLocation", "eFindFailed", "eLimitError", "eIncomatibleType",
        "eOtherError"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 5);
    return name ? name : CException::GetErrCodeString();
}

const char* CLoaderException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eNotImplemented", "eNoData", "ePrivateData", "eConnectionFailed",
        "eCompressionError", "eLoaderFailed", "eNoConnection", "eOtherError",
        "eRepeatAgain", "eBadConfig", "eNotFound"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 11);
    return name ? name : CException::GetErrCodeString();
}

const char* CBlobStateException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eBlobStateError", "eLoaderError", "eOtherError"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 3);
    return name ? name : CException::GetErrCodeString();
}

const char* CObjmgrUtilException::GetErrCodeString(void) const
{
    static const char* const kNames[] = {
        "eNotImplemented", "eBadSequenceType", "eBadLocation", "eNotUnique",
        "eUnknownLength", "eBadFeature", "eBadResidue", "eBadAlignment"
    };
    const char* name = s_CodeName(*this, x_GetErrCode(), kNames, 0, 8);
    return name ? name : CException::GetErrCodeString();
}

const char* CAnnotSearchLimitException::GetErrCodeString(void) const
{
    switch (x_GetErrCode()) {
    case eTimeLimitExceded:     return "eTimeLimitExceded";
    case eSegmentsLimitExceded: return "eSegmentsLimitExceded";
    // The object is not exactly a CObjMgrException, so the type test in s_CodeName fails there and
    // the text comes from CException.
    default:                    return CObjMgrException::GetErrCodeString();
    }
}

} // namespace objects
} // namespace vorn
