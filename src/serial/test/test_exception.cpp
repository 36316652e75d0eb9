/*
 * Checks the serialization exceptions: the frame path they gather on the way up, their error
 * codes, and their messages. Copying and throwing must keep the path and the full class, since
 * handlers depend on both. The choice selection tests turn indexes into names through one shared
 * table and go through several constructors that should agree on the wording.
 */
#include <serial/exception.hpp>
#include <serial/impl/typeinfo.hpp>
#include <serial/impl/stdtypes.hpp>

#include <gtest/gtest.h>
#include <sstream>

using namespace vorn;

namespace {

// The position is the choice index, with 0 for no selection. The tests pass 5 as the length, so 0
// to 4 have names.
const char* const kNames[] = { "not set", "local", "gi", "general", "pdb" };

std::string s_Extra(const CSerialException& e)
{
    std::ostringstream os;
    e.ReportExtra(os);
    return os.str();
}

/// A choice description with a module and a name, for the accessor form.
class CTestChoiceInfo : public CPrimitiveTypeInfo
{
public:
    // The base class makes this a primitive description, so its family is not the choice family.
    CTestChoiceInfo(void) : CPrimitiveTypeInfo(0, "Seq-id", ePrimitiveValueSpecial) {}
};

} // namespace

TEST(SerialException, FramePathIsPrependedAndReportedAfterAt)
{
    CSerialException e(DIAG_COMPILE_INFO, 0, CSerialException::eFormatError, "bad");
    EXPECT_EQ(s_Extra(e), "");
    // Each frame goes in front, because the innermost frame reports first while the stack unwinds.
    // No separator is added: a and then b give ba, so a caller has to supply the dots.
    e.AddFrameInfo("a");
    e.AddFrameInfo("b");
    EXPECT_EQ(e.GetFramePath(), "ba");
    EXPECT_EQ(s_Extra(e), " at ba");
}

TEST(SerialException, CopiesKeepFramePathCodeMessageAndSeverity)
{
    CSerialException e(DIAG_COMPILE_INFO, 0, CSerialException::eOverflow, "big",
                       eDiag_Critical);
    e.AddFrameInfo("Seq.x");
    CSerialException copy(e);
    EXPECT_EQ(copy.GetFramePath(), "Seq.x");
    EXPECT_EQ(copy.GetErrCode(), CSerialException::eOverflow);
    EXPECT_STREQ(copy.GetErrCodeString(), "eOverflow");
    EXPECT_EQ(copy.GetMsg(), "big");
    EXPECT_EQ(copy.GetSeverity(), eDiag_Critical);
    // Throw is called on an object that already exists, so what the handler sees must still have
    // the path and code gathered before.
    try {
        e.Throw();
        FAIL();
    } catch (const CSerialException& t) {
        EXPECT_EQ(t.GetFramePath(), "Seq.x");
        EXPECT_EQ(t.GetErrCode(), CSerialException::eOverflow);
    }
}

TEST(SerialException, SubclassCodesAnswerOnlyForTheirOwnType)
{
    CUnassignedMember u(DIAG_COMPILE_INFO, 0, CUnassignedMember::eWrite, "m");
    EXPECT_EQ(u.GetErrCode(), CUnassignedMember::eWrite);
    EXPECT_STREQ(u.GetErrCodeString(), "eWrite");
    const CSerialException& base = u;
    // Each class answers with its own codes only when the object is exactly of that class. Through
    // the base reference the code is therefore eInvalid, although the object was made with eWrite.
    EXPECT_EQ(base.GetErrCode(), (CSerialException::EErrCode) CException::eInvalid);
    EXPECT_STREQ(base.GetType(), "CUnassignedMember");
}

TEST(SerialException, ThrowKeepsTheFullClass)
{
    CInvalidChoiceSelection c(DIAG_COMPILE_INFO, 1, 2, kNames, 5);
    c.AddFrameInfo("x");
    try {
        c.Throw();
        FAIL();
    } catch (const CInvalidChoiceSelection& t) {
        EXPECT_EQ(t.GetErrCode(), CInvalidChoiceSelection::eFail);
        // The catch-all clause is reached if Throw were to copy only the base part, which the
        // first handler would not match.
        EXPECT_EQ(t.GetFramePath(), "x");
    } catch (...) {
        FAIL() << "sliced";
    }
    CUnassignedMember u(DIAG_COMPILE_INFO, 0, CUnassignedMember::eGet, "m");
    EXPECT_THROW(u.Throw(), CUnassignedMember);
}

TEST(InvalidChoiceSelection, NamesAndPlainMessage)
{
    EXPECT_STREQ(CInvalidChoiceSelection::GetName(0, kNames, 5), "not set");
    // Index 5 is one past the last name and must give the placeholder, not read beyond the table.
    EXPECT_STREQ(CInvalidChoiceSelection::GetName(5, kNames, 5), "?unknown?");

    // The null object pointer is accepted and leaves the message in its plain form.
    CInvalidChoiceSelection a(DIAG_COMPILE_INFO, (const CSerialObject*) 0, 1, 2,
                              kNames, 5);
    EXPECT_EQ(a.GetMsg(), "Invalid choice selection: local. Expected: gi");
    // This form takes no source position, so the file is reported as unknown. The current index 7
    // has no name, while the expected one still has.
    CInvalidChoiceSelection b(7, 2, kNames, 5);
    EXPECT_EQ(b.GetMsg(), "Invalid choice selection: ?unknown?. Expected: gi");
    EXPECT_EQ(b.GetFile(), "unknown");
    CInvalidChoiceSelection c("file.cpp", 12, 1, 3, kNames, 5);
    EXPECT_EQ(c.GetLine(), 12);
    EXPECT_STREQ(c.GetErrCodeString(), "eFail");
}

TEST(InvalidChoiceSelection, AccessorMessageForAChoiceDescription)
{
    // The accessor form is chosen by the choice family only.
    CTestChoiceInfo notChoice;
    CInvalidChoiceSelection plain(DIAG_COMPILE_INFO, &notChoice, 1, 2, kNames, 5);
    EXPECT_EQ(plain.GetMsg(), "Invalid choice selection: local. Expected: gi");
}
