// Serializable objects: the forms a class overrides are written, the others
// and a wrong form fail before anything is written.

#include <serial/serializable.hpp>
#include <serial/exception.hpp>
#include <gtest/gtest.h>
#include <sstream>

using namespace vorn;

namespace {

// Overrides the FASTA writer alone, so the text, binary, XML and string forms reach the base class
// versions, and those are the ones the failure table exercises.
class CFastaOnly : public CSerializable
{
public:
    virtual void WriteAsFasta(std::ostream& out) const { out << ">seq"; }
};

} // namespace

TEST(Serializable, ProxiesChooseTheForm)
{
    CFastaOnly obj;
    std::ostringstream out;
    // The proxy carries the object and the wanted form together, and the stream operator calls the
    // writer that belongs to that form.
    out << CSerializable::CProxy(obj, CSerializable::eAsFasta);
    EXPECT_EQ(out.str(), ">seq");

    struct {
        int         type;
        int         code;
        const char* message;
    } failures[] = {
        {1, CSerialException::eNotImplemented, "CSerializable::WriteAsAsnText: not implemented"},
        {2, CSerialException::eNotImplemented,
         "CSerializable::WriteAsAsnBinary: not implemented"},
        {3, CSerialException::eNotImplemented, "CSerializable::WriteAsXML: not implemented"},
        {4, CSerialException::eNotImplemented, "CSerializable::WriteAsString: not implemented"},
        {5, CSerialException::eFail,
         "operator<<(ostream&,CSerializable::CProxy&): wrong output type"},
    };
    // One object serves all five rounds, but the output stream is new in each, so text left by one
    // form cannot hide in the next.
    for (const auto& f : failures) {
        std::ostringstream text;
        try {
            // The cast lets a plain number stand for a form. With 5 no writer is reached, and the
            // operator itself raises eFail instead of eNotImplemented.
            text << CSerializable::CProxy(obj, CSerializable::EOutputType(f.type));
            ADD_FAILURE() << "no failure for form " << f.type;
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetErrCode(), f.code) << f.type;
            EXPECT_EQ(e.GetMsg(), f.message);
        }
        // Checked after the catch, so it covers what the failed call left behind: no part of the
        // form may have reached the stream.
        EXPECT_EQ(text.str(), "") << f.type;
    }
}
