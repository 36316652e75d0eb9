// The codes of the search exceptions decide the program's exit status and
// the text of its messages.

#include <algo/tovin/api/tovin_exception.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// A derived exception must never match a code test of its base.
class CDerivedTovinException : public CTovinException
{
public:
    // Passes no previous exception and 0 as the last argument. The body then replaces the base's
    // code, since that constructor takes no code of the derived class.
    CDerivedTovinException(const CDiagCompileInfo& info, const std::string& msg)
        : CTovinException(info, nullptr, msg, eDiag_Error, 0)
    {
        x_InitErrCode(static_cast<CException::EErrCode>(1));
    }
};

// Builds a throwaway exception of the given type and reads its code text. The cast lets a caller
// pass a number outside the enumerators, which the eInvalid checks rely on.
template <class TException>
std::string s_CodeText(int code)
{
    return TException(DIAG_COMPILE_INFO, nullptr, static_cast<typename TException::EErrCode>(code),
                      "m")
        .GetErrCodeString();
}

}  // namespace

TEST(TovinExceptions, CodeTexts)
{
    EXPECT_EQ("eOutOfMemory", s_CodeText<CTovinSystemException>(0));
    EXPECT_EQ("eNetworkError", s_CodeText<CTovinSystemException>(1));
    EXPECT_EQ("eInvalid", s_CodeText<CTovinSystemException>(2));
    const char* input[] = {"eInvalidStrand", "eSeqIdNotFound", "eEmptyUserInput",
                           "eInvalidRange",  "eSequenceMismatch", "eInvalidInput"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(input[code], s_CodeText<CInputException>(code));
    // One past the last of the six codes, so this pins the fallback text at the upper end of the
    // range.
    EXPECT_EQ("eInvalid", s_CodeText<CInputException>(6));
}

TEST(TovinExceptions, TypeAndRethrow)
{
    CInputException e(DIAG_COMPILE_INFO, nullptr, CInputException::eEmptyUserInput, "no file");
    EXPECT_STREQ("CInputException", e.GetType());
    try {
        // Throw must raise the dynamic type: the handler takes CInputException, so a plain base
        // copy would escape it and fail the test.
        e.Throw();
    } catch (const CInputException& copy) {
        EXPECT_EQ(CInputException::eEmptyUserInput, copy.GetErrCode());
        EXPECT_EQ("no file", copy.GetMsg());
    }
    EXPECT_STREQ("CTovinSystemException",
                 CTovinSystemException(DIAG_COMPILE_INFO, nullptr,
                                       CTovinSystemException::eNetworkError, "x")
                     .GetType());

    const CDerivedTovinException derived(DIAG_COMPILE_INFO, "remote");
    // The stored code is 1, yet it reads back as -1, the value whose text is eInvalid, because
    // CDerivedTovinException has no code handling of its own.
    EXPECT_EQ(-1, static_cast<int>(derived.GetErrCode()));
    EXPECT_EQ(std::string("eInvalid"), derived.GetErrCodeString());
}
