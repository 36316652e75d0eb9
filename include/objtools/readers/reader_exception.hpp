/*
 * Gives the text readers an exception root and a parse exception that adds a position and a set of
 * error codes, so a handler can catch either all reader failures or only malformed input.
 */
#ifndef OBJTOOLS_READERS___READER_EXCEPTION__HPP
#define OBJTOOLS_READERS___READER_EXCEPTION__HPP

/// @file reader_exception.hpp
/// Exceptions of the text readers.

#include <corelib/vornexpt.hpp>

#include <string>

namespace vorn {
namespace objects {

class CObjReaderException : public CException
{
public:
    // Has no named codes of its own; the fixed int base still lets any int code be cast to it.
    enum EErrCode : int {};
    VORN_EXCEPTION_DEFAULT(CObjReaderException, CException);
};


/// A malformed input; the position is the input line.
class CObjReaderParseException : public CParseTemplException<CObjReaderException>
{
public:
    enum EErrCode : int {
        // Also the default code of CObjReaderLineException, so 0 means a format error and not
        // success.
        eFormat       = 0,
        eEOF          = 1,
        eNoDefline    = 2,
        eNoIDs        = 3,
        eAmbiguous    = 4,
        eBadSegSet    = 5,
        eDuplicateID  = 6,
        eUnusedMods   = 7,
        eIDTooLong    = 8,
        eNoResidues   = 9,
        eWrongGap     = 10,
        eInvalidID    = 11
    };
    // Extend this together with the enum, so that a new code gets its own text.
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT2(CObjReaderParseException,
                            CParseTemplException<CObjReaderException>,
                            std::string::size_type);
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READER_EXCEPTION__HPP
