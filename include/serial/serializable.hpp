#ifndef SERIAL___SERIALIZABLE__HPP
#define SERIAL___SERIALIZABLE__HPP

/// @file serializable.hpp
/// A mix-in for classes that print themselves in several forms on a
/// standard stream without their type description.

#include <ostream>

namespace vorn {

class CSerializable
{
public:
    enum EOutputType {
        eAsFasta      = 0,
        eAsAsnText    = 1,
        eAsAsnBinary  = 2,
        eAsXML        = 3,
        eAsString     = 4
    };

    virtual ~CSerializable(void) {}

    // Each form a class does not override fails as not implemented.
    virtual void WriteAsFasta(std::ostream& out) const;
    virtual void WriteAsAsnText(std::ostream& out) const;
    virtual void WriteAsAsnBinary(std::ostream& out) const;
    virtual void WriteAsXML(std::ostream& out) const;
    virtual void WriteAsString(std::ostream& out) const;

    /// The object with the form it is to be written in, for use inside a
    /// stream expression.
    class CProxy
    {
    public:
        /// The form is checked when the proxy is written.
        CProxy(const CSerializable& obj, EOutputType outputType)
            : m_Obj(obj), m_OutputType(int(outputType)) {}
    private:
        const CSerializable& m_Obj;
        int                  m_OutputType;
        friend std::ostream& operator<<(std::ostream& out, const CProxy& proxy);
    };
};

std::ostream& operator<<(std::ostream& out, const CSerializable::CProxy& proxy);

} // namespace vorn

#endif
