#ifndef CORELIB___DDUMPABLE__HPP
#define CORELIB___DDUMPABLE__HPP

/// @file ddumpable.hpp
/// Debug dump of object state as a tree of named values, written through an
/// exchangeable formatter.

#include <iosfwd>
#include <string>

namespace vorn {

/// Receives the dump tree: bundles (named groups), frames (one per class
/// level or member) and values.
class CDebugDumpFormatter
{
public:
    enum EValueType {
        eValuePlain   = 0,   ///< written unchanged
        eValueString  = 1,   ///< written between double quotes
        eValuePointer = 2    ///< written unchanged
    };

    virtual ~CDebugDumpFormatter() {}

    virtual bool StartBundle(unsigned int level, const std::string& bundle) = 0;
    virtual void EndBundle  (unsigned int level, const std::string& bundle) = 0;
    virtual bool StartFrame (unsigned int level, const std::string& frame) = 0;
    virtual void EndFrame   (unsigned int level, const std::string& frame) = 0;
    virtual void PutValue   (unsigned int level, const std::string& name,
                             const std::string& value, EValueType type,
                             const std::string& comment) = 0;
};


/// Writes the dump tree as indented text, with page-break lines of '='
/// around the outermost bundle.  The stream is not owned.
class CDebugDumpFormatterText : public CDebugDumpFormatter
{
public:
    explicit CDebugDumpFormatterText(std::ostream& out);
    virtual ~CDebugDumpFormatterText();

    virtual bool StartBundle(unsigned int level, const std::string& bundle) override;
    virtual void EndBundle  (unsigned int level, const std::string& bundle) override;
    virtual bool StartFrame (unsigned int level, const std::string& frame) override;
    virtual void EndFrame   (unsigned int level, const std::string& frame) override;
    virtual void PutValue   (unsigned int level, const std::string& name,
                             const std::string& value, EValueType type,
                             const std::string& comment) override;

protected:
    void x_IndentLine(unsigned int level, char c = ' ', unsigned int step = 2);
    void x_InsertPageBreak(const std::string& title = std::string(),
                           char c = '=', unsigned int width = 78);

private:
    void x_NewLine(void);

    std::ostream& m_Out;
};


class CDebugDumpable;

/// One node of the dump tree.  Contexts are started lazily and end when
/// destroyed; copying a context (as passing it to DebugDump by value does)
/// opens a nested frame one level deeper.
class CDebugDumpContext
{
public:
    /// Root context carrying the outermost bundle.
    CDebugDumpContext(CDebugDumpFormatter& formatter, const std::string& bundle);
    /// Frame context under `ddc`.
    CDebugDumpContext(CDebugDumpContext& ddc);
    /// Bundle context named `bundle` under `ddc`.
    CDebugDumpContext(CDebugDumpContext& ddc, const std::string& bundle);
    virtual ~CDebugDumpContext();

    void SetFrame(const std::string& frame);

    void Log(const std::string& name, const std::string& value,
             CDebugDumpFormatter::EValueType type = CDebugDumpFormatter::eValueString,
             const std::string& comment = std::string());
    void Log(const std::string& name, const char* value,
             CDebugDumpFormatter::EValueType type = CDebugDumpFormatter::eValueString,
             const std::string& comment = std::string());
    void Log(const std::string& name, bool value,
             const std::string& comment = std::string());
    void Log(const std::string& name, short value,
             const std::string& comment = std::string());
    void Log(const std::string& name, unsigned short value,
             const std::string& comment = std::string());
    void Log(const std::string& name, int value,
             const std::string& comment = std::string());
    void Log(const std::string& name, unsigned int value,
             const std::string& comment = std::string());
    void Log(const std::string& name, long value,
             const std::string& comment = std::string());
    void Log(const std::string& name, unsigned long value,
             const std::string& comment = std::string());
    void Log(const std::string& name, double value,
             const std::string& comment = std::string());
    void Log(const std::string& name, const void* value,
             const std::string& comment = std::string());
    /// With a non-zero depth and a non-null value, dumps the value in a
    /// bundle of its own; otherwise logs only its address.
    void Log(const std::string& name, const CDebugDumpable* value,
             unsigned int depth);

private:
    CDebugDumpContext& operator=(const CDebugDumpContext&) = delete;

    void x_VerifyFrameStarted(void);
    void x_VerifyFrameEnded(void);

    CDebugDumpContext&   m_Parent;
    CDebugDumpFormatter& m_Formatter;
    unsigned int         m_Level;
    bool                 m_IsBundle;
    bool                 m_Started;
    std::string          m_Title;
};


/// Base of everything that can describe its state in a debug dump.
class CDebugDumpable
{
public:
    CDebugDumpable(void) {}
    virtual ~CDebugDumpable();

    /// Log this object's values into `ddc`; `depth` limits how far members
    /// that are dumpable themselves are followed.
    virtual void DebugDump(CDebugDumpContext ddc, unsigned int depth) const = 0;

    void DebugDumpText(std::ostream& out, const std::string& bundle,
                       unsigned int depth) const;
    void DebugDumpFormat(CDebugDumpFormatter& ddf, const std::string& bundle,
                         unsigned int depth) const;
    void DumpToConsole(void) const;

    /// Switch all dumping on or off, process-wide.
    static void EnableDebugDump(bool on);

private:
    static bool sm_DumpEnabled;
};

} // namespace vorn

#endif // CORELIB___DDUMPABLE__HPP
