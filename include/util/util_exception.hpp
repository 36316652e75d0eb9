/*
 * Declares the error types that callers catch by class and tell apart by a nested code.
 * CUtilException, CIOException and CEofException form one chain, so a handler for a base also
 * takes the narrower types and must come after theirs. The table, sync queue and thread pool types
 * derive straight from CException, so a CUtilException handler does not see them.
 */
#ifndef UTIL___UTIL_EXCEPTION__HPP
#define UTIL___UTIL_EXCEPTION__HPP

/// @file util_exception.hpp
/// The exception family of the utility library.

#include <corelib/vornexpt.hpp>

namespace vorn {

class CUtilException : public CException
{
public:
    enum EErrCode : int {
        eNoInput,
        eWrongCommand,
        eWrongData
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CUtilException, CException);
};

/// Failures of the stream buffers, byte-source seeks and line readers.
class CIOException : public CUtilException
{
public:
    // Numbering restarts at 0 in each class: as an int, eRead equals CUtilException::eNoInput and
    // CEofException::eEof, so a bare number means nothing without its class.
    enum EErrCode : int {
        eRead,
        eWrite,
        eFlush,
        eCanceled,
        eOverflow
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CIOException, CUtilException);
};

/// The input ended where more data was needed.
class CEofException : public CIOException
{
public:
    enum EErrCode : int {
        eEof
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CEofException, CIOException);
};

// A sibling of CIOException, not a child: a handler for stream errors lets these pass.
class CBlockingQueueException : public CUtilException
{
public:
    enum EErrCode : int {
        eFull,
        eTimedOut
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CBlockingQueueException, CUtilException);
};

class CVornTable_Exception : public CException
{
public:
    enum EErrCode : int {
        eRowNotFound,
        eColumnNotFound
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CVornTable_Exception, CException);
};

class CSyncQueueException : public CException
{
public:
    enum EErrCode : int {
        eWrongMaxSize,
        eTimeout,
        eIterNotValid,
        eMismatchedIters,
        eWrongGuardIter,
        eNoRoom,
        eEmpty,
        eWrongInterval,
        eGuardedCopy
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSyncQueueException, CException);
};

// Unrelated to CSyncQueueException, which CThreadPool::AddTask is declared to throw as well, so
// covering both takes two handlers or one for CException.
class CThreadPoolException : public CException
{
public:
    enum EErrCode : int {
        eControllerBusy,
        eTaskBusy,
        eProhibited,
        eInactive,
        eInvalid
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CThreadPoolException, CException);
};

} // namespace vorn

#endif // UTIL___UTIL_EXCEPTION__HPP
