/*
 * Declares three separate exception types, each with its own numbered error codes and a function
 * that turns the code into text. All derive straight from CException, so a handler for one of them
 * does not catch the other two.
 */
#ifndef ALGO_TOVIN_API___TOVIN_EXCEPTION__HPP
#define ALGO_TOVIN_API___TOVIN_EXCEPTION__HPP

/// @file tovin_exception.hpp
/// Failures of the search library.

#include <corelib/vornexpt.hpp>

namespace vorn {
namespace tovin {

class CTovinException : public CException
{
public:
    // The numbers restart at 0 in each class: 1 is eInvalidOptions here, eNetworkError in
    // CTovinSystemException and eSeqIdNotFound in CInputException.
    enum EErrCode : int {
        eCoreTovinError = 0,
        eInvalidOptions = 1,
        eInvalidArgument = 2,
        eNotSupported = 3,
        eInvalidCharacter = 4,
        eSeqSrcInit = 5,
        eRpsInit = 6
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CTovinException, CException);
};

class CTovinSystemException : public CException
{
public:
    enum EErrCode : int {
        eOutOfMemory = 0,
        eNetworkError = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CTovinSystemException, CException);
};

/// Bad query input and bad user input.
class CInputException : public CException
{
public:
    enum EErrCode : int {
        eInvalidStrand = 0,
        eSeqIdNotFound = 1,
        eEmptyUserInput = 2,
        eInvalidRange = 3,
        eSequenceMismatch = 4,
        eInvalidInput = 5
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CInputException, CException);
};

} // namespace tovin
} // namespace vorn

#endif
