/*
 * Checks the texts that the utility exception classes return for their error codes, and that an
 * exception keeps its real class when it is caught and thrown again through a base class. Codes
 * are passed straight to the constructors, so no failing operation is needed.
 */
#include <util/util_exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;

TEST(UtilException, CodeTextsAndTypes)
{
    EXPECT_STREQ("eWrongData",
                 CUtilException(DIAG_COMPILE_INFO, 0, CUtilException::eWrongData, "x")
                 .GetErrCodeString());
    EXPECT_STREQ("eOverflow",
                 CIOException(DIAG_COMPILE_INFO, 0, CIOException::eOverflow, "x")
                 .GetErrCodeString());
    // This text has no leading e, unlike the other codes checked here; callers that compare
    // strings depend on the exact form.
    EXPECT_STREQ("WrongInterval",
                 CSyncQueueException(DIAG_COMPILE_INFO, 0,
                                     CSyncQueueException::eWrongInterval, "x")
                 .GetErrCodeString());
    EXPECT_STREQ("eGuardedCopy",
                 CSyncQueueException(DIAG_COMPILE_INFO, 0,
                                     CSyncQueueException::eGuardedCopy, "x")
                 .GetErrCodeString());
    EXPECT_STREQ("eInvalid",
                 CThreadPoolException(DIAG_COMPILE_INFO, 0,
                                      CThreadPoolException::eInvalid, "x")
                 .GetErrCodeString());
    EXPECT_STREQ("eColumnNotFound",
                 CVornTable_Exception(DIAG_COMPILE_INFO, 0,
                                      CVornTable_Exception::eColumnNotFound, "x")
                 .GetErrCodeString());
}

TEST(UtilException, EofCaughtAsBaseKeepsItsIdentity)
{
    try {
        VORN_THROW(CEofException, eEof, "end of file");
    } catch (CUtilException& e) {
        EXPECT_STREQ("eEof", e.GetErrCodeString());
        EXPECT_STREQ("CEofException", e.GetType());
        // a copy thrown through the virtual Throw keeps its class
        try {
            // A plain throw of e would slice the object to CUtilException. The virtual Throw
            // raises the real class, so the CIOException handler can catch it.
            e.Throw();
        } catch (CIOException& e2) {
            EXPECT_STREQ("CEofException", e2.GetType());
            EXPECT_NE(nullptr, dynamic_cast<CEofException*>(&e2));
        }
    }
}

TEST(UtilException, CodeOutsideTableIsInvalid)
{
    // The casts build codes with no text of their own, one above the known range and one negative.
    CIOException e(DIAG_COMPILE_INFO, 0, (CIOException::EErrCode) 5, "x");
    EXPECT_STREQ("eInvalid", e.GetErrCodeString());
    CUtilException u(DIAG_COMPILE_INFO, 0, (CUtilException::EErrCode) -3, "x");
    EXPECT_STREQ("eInvalid", u.GetErrCodeString());
}
