/*
 * Describes one input problem through a common interface with two carriers: a plain value object
 * and a class that is also a parse exception. Readers build either one and hand it on as an
 * ILineError, and whoever wants to keep it calls Clone and owns the copy. The generic message
 * calls (text, output, severity) are routed to the line-specific virtuals, so both carriers behave
 * alike to code that knows only IMessage. Accessors mostly return references into the object,
 * which are valid only while it lives.
 */
#ifndef OBJTOOLS_READERS___LINE_ERROR__HPP
#define OBJTOOLS_READERS___LINE_ERROR__HPP

/// @file line_error.hpp
/// One problem found on an input line, as a plain value or as a throwable
/// reader exception.

#include <corelib/vorn_message.hpp>
#include <objtools/readers/reader_exception.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

// The IMessage side is answered here by forwarding: GetText calls Message, Write calls Dump and
// GetSeverity calls Severity. A subclass therefore overrides the line-specific function, and the
// generic one follows without a second override.
class ILineError : public IMessage
{
public:
    // Counting starts at 1, so a zero-initialised value is none of these problems.
    enum EProblem {
        eProblem_Unset = 1,
        eProblem_UnrecognizedFeatureName,
        eProblem_UnrecognizedQualifierName,
        eProblem_NumericQualifierTrailingText,
        eProblem_NumericQualifierNotNumber,
        eProblem_FeatureNameNotAllowed,
        eProblem_IntervalsWithoutFeature,
        eProblem_QualifiersWithoutFeature,
        eProblem_FeatureBadStartStop,
        eProblem_BadFeatureInterval,
        eProblem_BadQualifierValue,
        eProblem_InvalidScoreValue,
        eProblem_ValueWithoutContext,
        eProblem_BadTrackLine,
        eProblem_InternalPartials,
        eProblem_GeneXrefNotContaining,
        eProblem_ConflictingGene,
        eProblem_UnrecognizedBracketCommand,
        eProblem_FeatureTooLong,
        eProblem_UnexpectedNucleotides,
        eProblem_UnexpectedAminoAcids,
        eProblem_TooManyAmbiguousResidues,
        eProblem_InvalidResidue,
        eProblem_UnexpectedModifiers,
        eProblem_ExtraneousModifiers,
        eProblem_MissingModifier,
        eProblem_FeatureMissing,
        eProblem_ZeroLengthFeature,
        eProblem_UnparsableModifiers,
        eProblem_ConflictingModifierValues,
        eProblem_LengthCorrected,
        eProblem_InvalidResidueIgnored,
        // The explicit value makes the numbering jump from 32 to 35, after which it runs on to 40.
        // Names added just before this one take 33 and 34; a third would share the value 35 with
        // this enumerator.
        eProblem_InvalidQualifierForFeature = 35,
        eProblem_BrokenInfoLine,
        eProblem_BrokenFormatLine,
        eProblem_BrokenFilterLine,
        eProblem_ProgressInfo,
        eProblem_GeneralParsingError
    };
    typedef std::vector<std::uint32_t> TVecOfLines;

    virtual ~ILineError(void) {}

    std::string GetText(void) const override { return Message(); }
    void        Write(CVornOstream& out) const override { Dump(out); }
    std::string Compose(void) const override;
    /// Every concrete problem replaces it: listeners store clones.
    ILineError* Clone(void) const override;
    EDiagSev    GetSeverity(void) const override { return Severity(); }
    // Both numeric codes are 0 here, so they cannot tell line problems apart; use Problem() for
    // that.
    int         GetCode(void) const override { return 0; }
    int         GetSubCode(void) const override { return 0; }

    // A concrete class has to supply the next seven functions. The string and line-list results
    // are references, so they must refer to members or other lasting storage, not to temporaries.
    virtual EProblem           Problem(void) const = 0;
    virtual const std::string& SeqId(void) const = 0;
    virtual std::uint32_t      Line(void) const = 0;
    virtual const TVecOfLines& OtherLines(void) const = 0;
    virtual const std::string& FeatureName(void) const = 0;
    virtual const std::string& QualifierName(void) const = 0;
    virtual const std::string& QualifierValue(void) const = 0;

    // Returned by value because the text may be put together on each call. ErrorMessage returns a
    // reference instead, so any override needs a stored string behind it.
    virtual std::string        Message(void) const;
    virtual const std::string& ErrorMessage(void) const;
    virtual std::string        ProblemStr(void) const;
    virtual void               Dump(std::ostream& out) const;
    virtual void               DumpAsXML(std::ostream& out) const;
    // Error is the fallback for a class that stores no severity; both concrete classes below
    // replace it.
    virtual EDiagSev           Severity(void) const { return eDiag_Error; }

    /// The fixed text of a problem code ("Unknown problem" for a code
    /// without one).
    static std::string ProblemStr(EProblem problem);
};


// A self-contained value: strings and the list of other lines are held as own copies, so it stays
// valid after the input line and the arguments are gone. It does not derive from an exception
// class, so it can be created and passed around without throwing.
class CLineError : public ILineError
{
public:
    CLineError(EProblem problem, EDiagSev severity, const std::string& seq_id,
               std::uint32_t line, const std::string& feature_name = std::string(),
               const std::string& qualifier_name = std::string(),
               const std::string& qualifier_value = std::string(),
               const std::string& error_message = std::string(),
               const TVecOfLines& other_lines = TVecOfLines());
    // Memberwise copying is enough, since the members are plain values, strings and a vector.
    // Clone relies on it, so a future pointer member would need a deep copy here.
    CLineError(const CLineError& other) = default;
    ~CLineError(void) override {}

    /// A new problem owned by the caller.
    static CLineError* Create(EProblem problem, EDiagSev severity,
                              const std::string& seq_id, std::uint32_t line,
                              const std::string& feature_name = std::string(),
                              const std::string& qualifier_name = std::string(),
                              const std::string& qualifier_value = std::string(),
                              const std::string& error_message = std::string(),
                              const TVecOfLines& other_lines = TVecOfLines());

    // Copies as CLineError, so a subclass with members of its own must override this again or its
    // clones lose them.
    ILineError* Clone(void) const override { return new CLineError(*this); }
    // Introduced at this level and not in ILineError, so it can be reached only through a
    // CLineError or a class derived from it.
    virtual void Throw(void) const;

    EProblem           Problem(void) const override { return m_Problem; }
    const std::string& SeqId(void) const override { return m_SeqId; }
    std::uint32_t      Line(void) const override { return m_Line; }
    const TVecOfLines& OtherLines(void) const override { return m_OtherLines; }
    const std::string& FeatureName(void) const override { return m_FeatureName; }
    const std::string& QualifierName(void) const override { return m_QualifierName; }
    const std::string& QualifierValue(void) const override { return m_QualifierValue; }
    const std::string& ErrorMessage(void) const override { return m_ErrorMessage; }
    // Declaring this hides the static ProblemStr(EProblem) of the base for calls made on this
    // class; write ILineError::ProblemStr(code) to reach it.
    std::string        ProblemStr(void) const override;
    EDiagSev           Severity(void) const override { return m_Severity; }

private:
    EProblem      m_Problem;
    EDiagSev      m_Severity;
    std::string   m_SeqId;
    std::uint32_t m_Line;
    std::string   m_FeatureName;
    std::string   m_QualifierName;
    std::string   m_QualifierValue;
    std::string   m_ErrorMessage;
    TVecOfLines   m_OtherLines;
};


// Inherits from both the line problem and the parse exception, so one object can be thrown and
// caught as either, or offered to a listener as an ILineError. Queries that exist on both sides
// are overridden here so that the two views agree.
class CObjReaderLineException : public ILineError, public CObjReaderParseException
{
public:
    // The argument order differs from CLineError: severity, line and message lead, and the problem
    // code follows with a default. CLineError starts with the problem code and takes its message
    // near the end.
    CObjReaderLineException(EDiagSev severity, std::uint32_t line,
                            const std::string& message,
                            EProblem problem = eProblem_GeneralParsingError,
                            const std::string& seq_id = std::string(),
                            const std::string& feature_name = std::string(),
                            const std::string& qualifier_name = std::string(),
                            const std::string& qualifier_value = std::string(),
                            CObjReaderParseException::EErrCode err_code = eFormat,
                            const TVecOfLines& other_lines = TVecOfLines());
    // Cloning goes through this constructor, and so does throwing a copy, so a new member must be
    // copied here as well or clones silently lose it.
    CObjReaderLineException(const CObjReaderLineException& other);
    ~CObjReaderLineException(void) noexcept override {}

    /// A new problem owned by the caller.
    static CObjReaderLineException* Create(
        EDiagSev severity, std::uint32_t line, const std::string& message,
        EProblem problem = eProblem_GeneralParsingError,
        const std::string& seq_id = std::string(),
        const std::string& feature_name = std::string(),
        const std::string& qualifier_name = std::string(),
        const std::string& qualifier_value = std::string(),
        CObjReaderParseException::EErrCode err_code = eFormat,
        const TVecOfLines& other_lines = TVecOfLines());

    // Clone and x_Clone build the same copy but return it as different bases, one for listeners
    // and one for exception handling. A subclass must override both to avoid being sliced in one
    // of the two paths.
    ILineError* Clone(void) const override { return new CObjReaderLineException(*this); }
    void Throw(void) const override;

    const char* GetType(void) const override { return "CObjReaderLineException"; }

    // Both bases answer these; the line problem's answer holds.
    EDiagSev    GetSeverity(void) const override { return Severity(); }

    EProblem           Problem(void) const override { return m_Problem; }
    const std::string& SeqId(void) const override { return m_SeqId; }
    std::uint32_t      Line(void) const override { return m_Line; }
    const TVecOfLines& OtherLines(void) const override { return m_OtherLines; }
    const std::string& FeatureName(void) const override { return m_FeatureName; }
    const std::string& QualifierName(void) const override { return m_QualifierName; }
    const std::string& QualifierValue(void) const override { return m_QualifierValue; }
    const std::string& ErrorMessage(void) const override { return m_ErrorMessage; }
    std::string        Message(void) const override;
    std::string        ProblemStr(void) const override;
    // No severity is stored in this class; the exception base holds it. The qualified call
    // matters: GetSeverity() above calls Severity(), so an unqualified call here would recurse
    // without end.
    EDiagSev           Severity(void) const override
    { return CObjReaderParseException::GetSeverity(); }

    /// The raw code given at construction, whatever the class.
    int RawCode(void) const { return x_GetErrCode(); }
    /// The reader base stamps its own line count in before reporting.
    void SetLineNumber(std::uint32_t line) { m_Line = line; }

protected:
    ::vorn::CException* x_Clone(void) const override
    { return new CObjReaderLineException(*this); }

private:
    // Objects are copied by construction only; one that exists cannot be overwritten by another.
    CObjReaderLineException& operator=(const CObjReaderLineException&) = delete;

    EProblem      m_Problem;
    std::string   m_SeqId;
    // SetLineNumber may replace it after construction: built with 0 and then stamped with 12,
    // Line() answers 12. A clone taken before the stamp keeps 0.
    std::uint32_t m_Line;
    std::string   m_FeatureName;
    std::string   m_QualifierName;
    std::string   m_QualifierValue;
    std::string   m_ErrorMessage;
    TVecOfLines   m_OtherLines;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___LINE_ERROR__HPP
