/*
 * Writes a serializable object to a standard stream in one of five output forms. The stream
 * operator takes the form recorded in a proxy and calls the matching writer of the object the
 * proxy refers to. The writers defined here throw eNotImplemented and put nothing into the stream.
 */
#include <serial/serializable.hpp>
#include <serial/exception.hpp>

namespace vorn {

void CSerializable::WriteAsFasta(std::ostream&) const
{
    SERIAL_THROW(eNotImplemented, "CSerializable::WriteAsFasta: not implemented");
}

void CSerializable::WriteAsAsnText(std::ostream&) const
{
    SERIAL_THROW(eNotImplemented, "CSerializable::WriteAsAsnText: not implemented");
}

void CSerializable::WriteAsAsnBinary(std::ostream&) const
{
    SERIAL_THROW(eNotImplemented, "CSerializable::WriteAsAsnBinary: not implemented");
}

void CSerializable::WriteAsXML(std::ostream&) const
{
    SERIAL_THROW(eNotImplemented, "CSerializable::WriteAsXML: not implemented");
}

void CSerializable::WriteAsString(std::ostream&) const
{
    SERIAL_THROW(eNotImplemented, "CSerializable::WriteAsString: not implemented");
}

std::ostream& operator<<(std::ostream& out, const CSerializable::CProxy& proxy)
{
    switch (proxy.m_OutputType) {
    case CSerializable::eAsFasta:     proxy.m_Obj.WriteAsFasta(out);     break;
    case CSerializable::eAsAsnText:   proxy.m_Obj.WriteAsAsnText(out);   break;
    case CSerializable::eAsAsnBinary: proxy.m_Obj.WriteAsAsnBinary(out); break;
    case CSerializable::eAsXML:       proxy.m_Obj.WriteAsXML(out);       break;
    case CSerializable::eAsString:    proxy.m_Obj.WriteAsString(out);    break;
    default:
        // Reached when m_OutputType holds a value outside the five cases. It throws before the
        // stream has been touched.
        SERIAL_THROW(eFail, "operator<<(ostream&,CSerializable::CProxy&): wrong output type");
    }
    return out;
}

} // namespace vorn
