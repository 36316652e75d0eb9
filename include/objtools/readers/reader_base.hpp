/*
 * Provides the frame that the text readers share: entry points for objects, annotations and
 * entries, virtual hooks for the kinds of line, and common reporting of problems, progress and
 * cancellation. Each entry point exists for a std::istream and for an ILineReader. A subclass must
 * implement ReadObject on an ILineReader and overrides other hooks as its format needs. Line
 * number, pending line and track defaults are members, so one reader object should serve one input
 * at a time.
 */
#ifndef OBJTOOLS_READERS___READER_BASE__HPP
#define OBJTOOLS_READERS___READER_BASE__HPP

/// @file reader_base.hpp
/// The base of every line-oriented text reader.

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/track_data.hpp>

#include <corelib/vornobj.hpp>
#include <util/format_guess.hpp>
#include <util/icanceled.hpp>
#include <util/line_reader.hpp>

#include <cstdint>
#include <istream>
#include <list>
#include <memory>
#include <string>

namespace vorn {

class CSerialObject;

namespace objects {

class CAnnot_descr;
class CSeq_annot;
class CSeq_entry;
class CSeq_id;
class CUser_object;

class CReaderBase
{
public:
    // Single bits, to be joined with |; both together give 3. Derived readers start their own
    // flags at bit 0 too, so the same number can mean something else to another reader: 1 is also
    // fReportUnrecognized in the feature table reader.
    enum EReaderFlags {
        fNumbersAsLocalIds = 1 << 0,
        fAllAsLocalIds     = 1 << 1
    };
    typedef unsigned int TReaderFlags;
    // A plain function pointer, so a resolver cannot carry state. CReadUtil::AsSeqId has this
    // exact shape, but its default arguments do not apply through the pointer, and callers must
    // pass all three.
    typedef CRef<CSeq_id> (*IdResolverFn)(const std::string&, unsigned int, bool);
    typedef std::list<CRef<CSeq_annot>> TAnnots;

    /// A new reader for the guessed format, owned by the caller; null when
    /// the format has none.
    static CReaderBase* GetReader(CFormatGuess::EFormat format, TReaderFlags flags = 0);

    // Virtual because GetReader hands out derived readers through a base pointer that the caller
    // deletes.
    virtual ~CReaderBase(void);

    virtual CRef<CSerialObject> ReadObject(std::istream& in,
                                           ILineErrorListener* listener = nullptr);
    // The only pure function here. Overriding one ReadObject overload hides the other by name,
    // which is why derived readers repeat the base's names with using declarations.
    virtual CRef<CSerialObject> ReadObject(ILineReader& reader,
                                           ILineErrorListener* listener = nullptr) = 0;
    virtual CRef<CSeq_annot> ReadSeqAnnot(std::istream& in,
                                          ILineErrorListener* listener = nullptr);
    virtual CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                          ILineErrorListener* listener = nullptr);
    // Results are delivered through the list given first, since nothing is returned.
    virtual void ReadSeqAnnots(TAnnots& annots, std::istream& in,
                               ILineErrorListener* listener = nullptr);
    virtual void ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                               ILineErrorListener* listener = nullptr);
    virtual CRef<CSeq_entry> ReadSeqEntry(std::istream& in,
                                          ILineErrorListener* listener = nullptr);
    virtual CRef<CSeq_entry> ReadSeqEntry(ILineReader& reader,
                                          ILineErrorListener* listener = nullptr);

    void SetProgressReportInterval(unsigned int seconds);
    // Stores the bare pointer without taking ownership, so the canceler must stay alive while the
    // reader may ask it, or be detached by passing null.
    void SetCanceler(ICanceled* canceler) { m_pCanceler = canceler; }

    // Taken by non-const reference so that the reader's line number can be stamped in. CLineError
    // offers no such setter, so it has to be built with the right line from the start.
    void ProcessError(CObjReaderLineException& error, ILineErrorListener* listener);
    void ProcessError(CLineError& error, ILineErrorListener* listener);
    void ProcessWarning(CObjReaderLineException& warning, ILineErrorListener* listener);
    void ProcessWarning(CLineError& warning, ILineErrorListener* listener);

protected:
    // Protected, so a reader is made through a subclass or GetReader and never as a bare base
    // object.
    CReaderBase(TReaderFlags flags = 0, const std::string& annot_name = std::string(),
                const std::string& annot_title = std::string(),
                IdResolverFn resolver = nullptr);

    virtual bool xGetLine(ILineReader& reader, std::string& line);
    virtual bool xUngetLine(ILineReader& reader);
    virtual bool xIsCommentLine(const CTempString& line);
    virtual bool xIsTrackLine(const CTempString& line);
    virtual bool xIsBrowserLine(const CTempString& line);
    virtual bool xIsTrackTerminator(const CTempString& line);
    virtual bool xAssignTrackData(CRef<CSeq_annot>& annot);
    // Shares its name with the two-argument overload further down. A subclass that overrides just
    // one of them hides the other from calls made on that subclass.
    virtual bool xParseBrowserLine(const std::string& line, CRef<CSeq_annot>& annot,
                                   ILineErrorListener* listener);
    virtual bool xParseTrackLine(const std::string& line, ILineErrorListener* listener);
    virtual bool xParseBrowserLine(const std::string& line, ILineErrorListener* listener);
    virtual bool xSetBrowserRegion(const std::string& position, CAnnot_descr& descr,
                                   ILineErrorListener* listener);
    virtual void xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener);
    virtual void xAddConversionInfo(CRef<CSeq_annot>& annot, ILineErrorListener* listener);
    virtual void xAddConversionInfo(CRef<CSeq_entry>& entry, ILineErrorListener* listener);
    virtual CRef<CUser_object> xMakeAsnConversionInfo(ILineErrorListener* listener);
    virtual bool xReadInit(void);
    virtual bool xProgressInit(ILineReader& reader);

    bool xIsReportingProgress(void) const;
    void xReportProgress(ILineErrorListener* listener);
    bool xIsOperationCanceled(void) const;
    bool xParseComment(const CTempString& line, CRef<CSeq_annot>& annot);

    // A template, so one body serves both warning classes with their concrete type kept; they
    // share ILineError, but only one of them is an exception.
    template<class TError>
    void xProcessWarning(TError& warning, ILineErrorListener* listener);

    std::uint32_t  m_uLineNumber;
    std::uint32_t  m_uProgressReportInterval;
    // Works with the interval above, which SetProgressReportInterval takes in seconds; keep both
    // in the same unit.
    std::uint32_t  m_uNextProgressReport;
    TReaderFlags   m_iFlags;
    std::string    m_AnnotName;
    std::string    m_AnnotTitle;
    std::string    m_PendingLine;
    // Owned by the reader and freed with it, which also makes readers non-copyable.
    std::unique_ptr<CTrackData> m_pTrackDefaults;
    ILineReader*   m_pReader;
    ICanceled*     m_pCanceler;
    IdResolverFn   mSeqIdResolve;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READER_BASE__HPP
