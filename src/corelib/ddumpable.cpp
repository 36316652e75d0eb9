/*
 * Writes an object's state as nested, indented text. DebugDumpText builds a text formatter,
 * DebugDumpFormat builds the root context at level 0, and the object's DebugDump gets that context
 * by value, which makes a frame at level 1. Contexts open their frame or bundle late, on SetFrame,
 * the first value or the first child, and close it in the destructor, so nesting in the output
 * follows the lifetime of the contexts on the stack. A context refers to its parent by reference,
 * so the parent has to outlive it.
 */
#include <corelib/ddumpable.hpp>
#include <corelib/vornstr.hpp>

#include <iostream>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// CDebugDumpable

bool CDebugDumpable::sm_DumpEnabled = true;

CDebugDumpable::~CDebugDumpable()
{
}

void CDebugDumpable::EnableDebugDump(bool on)
{
    // The switch is one static flag, shared by all dumpable objects.
    sm_DumpEnabled = on;
}

void CDebugDumpable::DebugDumpText(std::ostream& out, const std::string& bundle,
                                   unsigned int depth) const
{
    if ( sm_DumpEnabled ) {
        CDebugDumpFormatterText ddf(out);
        DebugDumpFormat(ddf, bundle, depth);
    }
}

void CDebugDumpable::DebugDumpFormat(CDebugDumpFormatter& ddf,
                                     const std::string& bundle,
                                     unsigned int depth) const
{
    if ( sm_DumpEnabled ) {
        CDebugDumpContext ddc(ddf, bundle);
        // The by-value parameter is the first-level frame; it closes the
        // root bundle when the call returns.
        DebugDump(ddc, depth);
    }
}

void CDebugDumpable::DumpToConsole(void) const
{
    // Depth 0 shows linked objects as pointers, and the empty title turns the opening page break
    // into an unbroken rule.
    DebugDumpText(std::cout, std::string(), 0);
}


//////////////////////////////////////////////////////////////////////////////
// CDebugDumpContext

CDebugDumpContext::CDebugDumpContext(CDebugDumpFormatter& formatter,
                                     const std::string& bundle)
    : m_Parent(*this),
      m_Formatter(formatter),
      m_Level(0),
      m_IsBundle(true),
      m_Started(false),
      m_Title(bundle)
{
}

// Despite its form this does not copy: it makes an untitled child frame one level below ddc.
// Passing a context by value therefore nests, also when a DebugDump hands its own context on to a
// base class.
CDebugDumpContext::CDebugDumpContext(CDebugDumpContext& ddc)
    : m_Parent(ddc),
      m_Formatter(ddc.m_Formatter),
      m_Level(ddc.m_Level + 1),
      m_IsBundle(false),
      m_Started(false)
{
    // The parent's header must be written before anything of the child. For the root this is the
    // moment its page break is printed.
    m_Parent.x_VerifyFrameStarted();
}

CDebugDumpContext::CDebugDumpContext(CDebugDumpContext& ddc,
                                     const std::string& bundle)
    : m_Parent(ddc),
      m_Formatter(ddc.m_Formatter),
      m_Level(ddc.m_Level + 1),
      m_IsBundle(true),
      m_Started(false),
      m_Title(bundle)
{
    m_Parent.x_VerifyFrameStarted();
}

CDebugDumpContext::~CDebugDumpContext()
{
    // The root is its own parent and writes nothing here, because its level 1 child closes it
    // below.
    if (&m_Parent == this) {
        return;
    }
    // An empty frame or bundle is still written.
    x_VerifyFrameStarted();
    // Writes nothing if the formatter declined the start, since m_Started is then still false.
    x_VerifyFrameEnded();
    if (m_Level == 1) {
        m_Parent.x_VerifyFrameEnded();
    }
}

void CDebugDumpContext::SetFrame(const std::string& frame)
{
    // The first start wins. Once a value has been logged, the frame is already open under an empty
    // title, and a later name is ignored, so SetFrame belongs before the first Log.
    if ( m_Started ) {
        return;
    }
    if ( m_IsBundle ) {
        // A bundle keeps the title from its constructor and ignores the argument. If the formatter
        // returns false, m_Started stays unset and the next value or child asks again.
        m_Started = m_Formatter.StartBundle(m_Level, m_Title);
    } else {
        m_Title = frame;
        m_Started = m_Formatter.StartFrame(m_Level, m_Title);
    }
}

void CDebugDumpContext::x_VerifyFrameStarted(void)
{
    SetFrame(m_Title);
}

void CDebugDumpContext::x_VerifyFrameEnded(void)
{
    if ( !m_Started ) {
        return;
    }
    if ( m_IsBundle ) {
        m_Formatter.EndBundle(m_Level, m_Title);
    } else {
        m_Formatter.EndFrame(m_Level, m_Title);
    }
    // Cleared so that a second call writes no second end mark.
    m_Started = false;
}

void CDebugDumpContext::Log(const std::string& name, const std::string& value,
                            CDebugDumpFormatter::EValueType type,
                            const std::string& comment)
{
    x_VerifyFrameStarted();
    // Values are dropped when the formatter has declined their frame.
    if ( m_Started ) {
        m_Formatter.PutValue(m_Level, name, value, type, comment);
    }
}

void CDebugDumpContext::Log(const std::string& name, const char* value,
                            CDebugDumpFormatter::EValueType type,
                            const std::string& comment)
{
    // A null pointer is logged as an empty string, because std::string must not be built from
    // null.
    Log(name, value ? std::string(value) : std::string(), type, comment);
}

void CDebugDumpContext::Log(const std::string& name, bool value,
                            const std::string& comment)
{
    Log(name, std::string(value ? "true" : "false"),
        CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, short value,
                            const std::string& comment)
{
    Log(name, NStr::IntToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, unsigned short value,
                            const std::string& comment)
{
    Log(name, NStr::UIntToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, int value,
                            const std::string& comment)
{
    Log(name, NStr::IntToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, unsigned int value,
                            const std::string& comment)
{
    Log(name, NStr::UIntToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, long value,
                            const std::string& comment)
{
    Log(name, NStr::LongToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, unsigned long value,
                            const std::string& comment)
{
    Log(name, NStr::ULongToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, double value,
                            const std::string& comment)
{
    Log(name, NStr::DoubleToString(value, -1, 0),
        CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, const void* value,
                            const std::string& comment)
{
    Log(name, NStr::PtrToString(value), CDebugDumpFormatter::eValuePlain, comment);
}

void CDebugDumpContext::Log(const std::string& name, const CDebugDumpable* value,
                            unsigned int depth)
{
    // Depth counts the links still to be followed. With depth 2 the object is expanded in a bundle
    // and gets depth 1, an object it links to gets 0, and links from there are printed as
    // addresses. This ends the dump of objects that point at one another, and testing for 0 first
    // keeps depth - 1 from wrapping.
    if (depth != 0  &&  value) {
        CDebugDumpContext ddc(*this, name);
        value->DebugDump(ddc, depth - 1);
    } else {
        Log(name, NStr::PtrToString(static_cast<const void*>(value)),
            CDebugDumpFormatter::eValuePointer, std::string());
    }
}


//////////////////////////////////////////////////////////////////////////////
// CDebugDumpFormatterText

CDebugDumpFormatterText::CDebugDumpFormatterText(std::ostream& out)
    : m_Out(out)
{
}

CDebugDumpFormatterText::~CDebugDumpFormatterText()
{
}

void CDebugDumpFormatterText::x_NewLine(void)
{
    m_Out << std::endl;
}

bool CDebugDumpFormatterText::StartBundle(unsigned int level,
                                          const std::string& bundle)
{
    if (level == 0) {
        x_InsertPageBreak(bundle);
    } else {
        // The line break goes before an item, not after it, which lets EndFrame put its brace on
        // the line of the last value.
        x_NewLine();
        x_IndentLine(level);
        m_Out << (bundle.empty() ? "?" : bundle.c_str()) << " = {";
    }
    return true;
}

void CDebugDumpFormatterText::EndBundle(unsigned int level,
                                        const std::string& /*bundle*/)
{
    if (level == 0) {
        x_InsertPageBreak();
        m_Out << std::endl;
    } else {
        x_NewLine();
        x_IndentLine(level);
        m_Out << "}";
    }
}

bool CDebugDumpFormatterText::StartFrame(unsigned int level,
                                         const std::string& frame)
{
    x_NewLine();
    x_IndentLine(level);
    m_Out << (frame.empty() ? "?" : frame.c_str()) << " {";
    return true;
}

void CDebugDumpFormatterText::EndFrame(unsigned int /*level*/,
                                       const std::string& /*frame*/)
{
    m_Out << " }";
}

void CDebugDumpFormatterText::PutValue(unsigned int level, const std::string& name,
                                       const std::string& value, EValueType type,
                                       const std::string& comment)
{
    x_NewLine();
    // Values are indented one step more than the header of their frame, which uses the level
    // alone.
    x_IndentLine(level + 1);
    m_Out << name << " = ";
    if (type == eValueString) {
        m_Out << '"' << value << '"';
    } else {
        m_Out << value;
    }
    if ( !comment.empty() ) {
        m_Out << " (" << comment << ")";
    }
}

void CDebugDumpFormatterText::x_IndentLine(unsigned int level, char c,
                                           unsigned int step)
{
    m_Out << std::string(size_t(level) * step, c);
}

void CDebugDumpFormatterText::x_InsertPageBreak(const std::string& title,
                                                char c, unsigned int width)
{
    x_NewLine();
    if ( title.empty() ) {
        m_Out << std::string(width, c);
    } else if (title.size() + 2 > width) {
        // Without room for the title and its two spaces, the title goes out bare. The test also
        // keeps the unsigned subtraction below from wrapping.
        m_Out << title;
    } else {
        // The fill is halved with rounding down: width 20 and a 7-character title give (20 - 7 -
        // 2) / 2 = 5 on both sides, 19 characters in total.
        std::string fill((width - title.size() - 2) / 2, c);
        m_Out << fill << ' ' << title << ' ' << fill;
    }
}

} // namespace vorn
