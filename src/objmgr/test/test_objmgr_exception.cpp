// The object manager's exception classes and the texts of their codes.

#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {
// Checks that each exception class turns its code into the right text and that a blob state is
// still there after Throw(). The derived class passes eNotFound to its base but defines no codes
// of its own, which makes its code read as invalid.
class CDerivedLoaderException : public CLoaderException
{
public:
    CDerivedLoaderException(void)
        : CLoaderException(DIAG_COMPILE_INFO, 0, eNotFound, "derived") {}
};
}

TEST(ObjMgrException, CodeTexts)
{
    // The pointers are to the common base, so the text has to come from the class of the object
    // and not from the pointer's type.
    struct SCase {
        std::unique_ptr<CException> exc;
        const char* text;
    };
    // The texts follow the enumerator spelling letter by letter, so a renamed enumerator needs its
    // row changed too. Two rows expect "eInvalid": a value cast from 3, and the derived class.
    SCase cases[] = {
        { std::unique_ptr<CException>(new CObjMgrException(
              DIAG_COMPILE_INFO, 0, CObjMgrException::eMissingData, "m")), "eMissingData" },
        { std::unique_ptr<CException>(new CObjMgrException(
              DIAG_COMPILE_INFO, 0, CObjMgrException::eOtherError, "m")), "eOtherError" },
        { std::unique_ptr<CException>(new CAnnotException(
              DIAG_COMPILE_INFO, 0, CAnnotException::eIncomatibleType, "m")),
          "eIncomatibleType" },
        { std::unique_ptr<CException>(new CAnnotSearchLimitException(
              DIAG_COMPILE_INFO, 0, CAnnotSearchLimitException::eSegmentsLimitExceded, "m")),
          "eSegmentsLimitExceded" },
        { std::unique_ptr<CException>(new CAnnotSearchLimitException(
              DIAG_COMPILE_INFO, 0, CAnnotSearchLimitException::EErrCode(3), "m")),
          "eInvalid" },
        { std::unique_ptr<CException>(new CLoaderException(
              DIAG_COMPILE_INFO, 0, CLoaderException::eNotFound, "m")), "eNotFound" },
        { std::unique_ptr<CException>(new CSeqMapException(
              DIAG_COMPILE_INFO, 0, CSeqMapException::eFail, "m")), "eFail" },
        { std::unique_ptr<CException>(new CDerivedLoaderException), "eInvalid" },
    };
    for (const SCase& c : cases) {
        EXPECT_STREQ(c.exc->GetErrCodeString(), c.text) << c.exc->GetType();
    }
    // The number agrees with the text: the object was built with eNotFound, yet it answers
    // eInvalid when asked through the derived type.
    CDerivedLoaderException derived;
    EXPECT_EQ(int(derived.GetErrCode()), int(CException::eInvalid));
}

TEST(ObjMgrException, BlobStateSurvivesARethrow)
{
    CBlobStateException exc(DIAG_COMPILE_INFO, 0, CBlobStateException::eBlobStateError,
                            "withdrawn", 4);
    try {
        // Throw() must raise the full type. A copy cut down to the base would miss this handler
        // and lose the state 4.
        exc.Throw();
    }
    catch (CBlobStateException& e) {
        EXPECT_EQ(e.GetBlobState(), 4);
        EXPECT_EQ(e.GetErrCode(), CBlobStateException::eBlobStateError);
        EXPECT_STREQ(e.GetType(), "CBlobStateException");
    }
}
