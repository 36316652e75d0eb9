// Line problems: their texts, dumps and XML form.

#include <objtools/readers/line_error.hpp>

#include "severity_name.hpp"

#include <corelib/vornstr.hpp>

#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Describes problems found while reading input and renders them as one-line messages, labelled
// text dumps or XML. The rendering sits in ILineError and works only through accessors such as
// Severity(), Line() and OtherLines(), so both concrete kinds share it. CLineError is a plain
// record, while CObjReaderLineException is also a parse exception and can travel by throw. Each
// kind has a Create that returns a new heap object and a Throw that throws a copy. They differ in
// when their own message replaces the fixed text of the problem code.
void s_XmlAttr(std::ostream& out, const char* name, const std::string& value)
{
    out << name << "=\"" << NStr::XmlEncode(value) << "\" ";
}

} // namespace


// Codes without a case here are passed on to CException, so a new reader code needs its own case
// to be reported under its own name.
const char* CObjReaderParseException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eFormat:      return "eFormat";
    case eEOF:         return "eEOF";
    case eNoDefline:   return "eNoDefline";
    case eNoIDs:       return "eNoIDs";
    case eAmbiguous:   return "eAmbiguous";
    case eBadSegSet:   return "eBadSegSet";
    case eDuplicateID: return "eDuplicateID";
    case eUnusedMods:  return "eUnusedMods";
    case eIDTooLong:   return "eIDTooLong";
    case eNoResidues:  return "eNoResidues";
    case eWrongGap:    return "eWrongGap";
    case eInvalidID:   return "eInvalidID";
    default:           return CException::GetErrCodeString();
    }
}


// Maps a problem code to its fixed English text. Nothing from the particular error enters here;
// names, values and line numbers are added by Message, Dump and DumpAsXML.
std::string ILineError::ProblemStr(EProblem problem)
{
    switch (problem) {
    case eProblem_Unset: return "Unset";
    case eProblem_UnrecognizedFeatureName: return "Unrecognized feature name";
    case eProblem_UnrecognizedQualifierName: return "Unrecognized qualifier name";
    case eProblem_NumericQualifierTrailingText:
        return "Numeric qualifier value has extra trailing characters after the number";
    case eProblem_NumericQualifierNotNumber: return "Numeric qualifier value should be a number";
    case eProblem_FeatureNameNotAllowed: return "Feature name not allowed";
    case eProblem_IntervalsWithoutFeature: return "No feature provided on intervals";
    case eProblem_QualifiersWithoutFeature: return "No feature provided for qualifiers";
    case eProblem_FeatureBadStartStop: return "Feature bad start and/or stop";
    case eProblem_BadFeatureInterval: return "Bad feature interval";
    case eProblem_BadQualifierValue: return "Qualifier had bad value";
    case eProblem_InvalidScoreValue: return "Invalid score value";
    case eProblem_ValueWithoutContext: return "Value ignored due to missing context";
    case eProblem_BadTrackLine:
        return "Bad track line: Expected \"track key1=value1 key2=value2 ...\"";
    case eProblem_InternalPartials: return "Feature's location has internal partials";
    case eProblem_GeneXrefNotContaining:
        return "Feature has xref to a gene, but that gene does NOT contain the feature.";
    case eProblem_ConflictingGene:
        return "Feature is trying to create a gene that conflicts with the gene created by another feature.";
    case eProblem_UnrecognizedBracketCommand: return "Unrecognized square bracket command";
    case eProblem_FeatureTooLong: return "Feature is too long";
    case eProblem_UnexpectedNucleotides: return "Nucleotide residues unexpectedly found in feature";
    case eProblem_UnexpectedAminoAcids: return "Amino acid residues unexpectedly found in feature";
    case eProblem_TooManyAmbiguousResidues: return "Too many ambiguous residues";
    case eProblem_InvalidResidue: return "Invalid residue(s)";
    case eProblem_UnexpectedModifiers: return "Modifiers were found where none were expected";
    case eProblem_ExtraneousModifiers: return "Extraneous modifiers found";
    case eProblem_MissingModifier: return "Expected modifier missing";
    case eProblem_FeatureMissing: return "Feature is missing";
    case eProblem_ZeroLengthFeature: return "Feature's length must be greater than zero.";
    case eProblem_UnparsableModifiers: return "Could not parse modifiers.";
    case eProblem_ConflictingModifierValues: return "Multiple different values for modifier";
    case eProblem_LengthCorrected:
        return "Feature had invalid length, but this was automatically corrected.";
    case eProblem_InvalidResidueIgnored: return "An invalid residue has been ignored";
    case eProblem_InvalidQualifierForFeature: return "Invalid qualifier for feature";
    case eProblem_BrokenInfoLine: return "Broken ##INFO line";
    case eProblem_BrokenFormatLine: return "Broken ##FORMAT line";
    case eProblem_BrokenFilterLine: return "Broken ##FILTER line";
    case eProblem_ProgressInfo: return "Just a progress info message (no error)";
    case eProblem_GeneralParsingError: return "General parsing error";
    }
    // Reached when the value matches none of the cases, for instance an integer cast to EProblem.
    // With no default label in the switch, compilers that check enum switches can still warn about
    // an enumerator that has no text.
    return "Unknown problem";
}


// Collects in a string whatever Write sends to a stream.
std::string ILineError::Compose(void) const
{
    std::ostringstream out;
    Write(out);
    return out.str();
}

// The base version has no copy to give and throws. A type whose objects go to
// CMessageListenerBase::StoreError therefore has to supply its own Clone, because that is how
// errors are stored.
ILineError* ILineError::Clone(void) const
{
    VORN_THROW(CException, eUnknown, "not implemented: ILineError::Clone");
}

// Fallback for errors that carry no message of their own; callers get an empty string, not a null.
const std::string& ILineError::ErrorMessage(void) const
{
    // The string is allocated once, on the first call, and never deleted. The returned reference
    // thus stays valid even for code that runs during static destruction at program exit.
    static const std::string* s_Empty = new std::string;
    return *s_Empty;
}

std::string ILineError::ProblemStr(void) const
{
    return ProblemStr(Problem());
}

// Builds one line of text. Sequence id, line, severity and problem are present even when the id is
// empty, which gives "On SeqId ''"; the feature, the qualifier and the other lines are added only
// when they hold something.
std::string ILineError::Message(void) const
{
    std::string text = "On SeqId '" + SeqId() + "', line " + std::to_string(Line())
        + ", severity " + ReaderSeverityName(Severity()) + ": '" + ProblemStr() + "'";
    if (!FeatureName().empty()) {
        text += ", with feature name '" + FeatureName() + "'";
    }
    if (!QualifierName().empty()) {
        text += ", with qualifier name '" + QualifierName() + "'";
    }
    if (!QualifierValue().empty()) {
        text += ", with qualifier value '" + QualifierValue() + "'";
    }
    if (!OtherLines().empty()) {
        text += ", with other possibly relevant line(s):";
        for (std::uint32_t line : OtherLines()) {
            text += ' ';
            text += std::to_string(line);
        }
    }
    return text;
}

// Writes one labelled field per line, with the labels padded so that values start in the same
// column. Unlike Message, it leaves out an empty sequence id altogether.
void ILineError::Dump(std::ostream& out) const
{
    out << "                " << ReaderSeverityName(Severity()) << ":" << std::endl;
    out << "Problem:        " << ProblemStr() << std::endl;
    if (!SeqId().empty()) {
        out << "SeqId:          " << SeqId() << std::endl;
    }
    out << "Line:           " << Line() << std::endl;
    if (!FeatureName().empty()) {
        out << "FeatureName:    " << FeatureName() << std::endl;
    }
    if (!QualifierName().empty()) {
        out << "QualifierName:  " << QualifierName() << std::endl;
    }
    if (!QualifierValue().empty()) {
        out << "QualifierValue: " << QualifierValue() << std::endl;
    }
    if (!OtherLines().empty()) {
        out << "OtherLines:";
        for (std::uint32_t line : OtherLines()) {
            out << ' ' << line;
        }
        out << std::endl;
    }
    // An empty line closes the record, so that consecutive dumps stay apart.
    out << std::endl;
}

// Writes one message element: the single values become attributes, and the other lines become
// child elements because there can be several. Optional attributes are left out when empty, so a
// consumer has to treat a missing one as an empty value.
void ILineError::DumpAsXML(std::ostream& out) const
{
    out << "<message ";
    // Each attribute is written with a trailing space, so the calls can follow one another in any
    // number without a separator; the start tag then ends like line="12" >.
    s_XmlAttr(out, "severity", ReaderSeverityName(Severity()));
    s_XmlAttr(out, "problem", ProblemStr());
    if (!SeqId().empty()) {
        s_XmlAttr(out, "seqid", SeqId());
    }
    s_XmlAttr(out, "line", std::to_string(Line()));
    if (!FeatureName().empty()) {
        s_XmlAttr(out, "feature_name", FeatureName());
    }
    if (!QualifierName().empty()) {
        s_XmlAttr(out, "qualifier_name", QualifierName());
    }
    if (!QualifierValue().empty()) {
        s_XmlAttr(out, "qualifier_value", QualifierValue());
    }
    out << ">";
    // These are plain integers, so they need no XML encoding, unlike the attribute values. With no
    // other lines the element is simply closed with empty content.
    for (std::uint32_t line : OtherLines()) {
        out << "<other_line>" << line << "</other_line>";
    }
    out << "</message>" << std::endl;
}


// Stores its arguments unchanged; no check ties the problem code to the texts given with it.
CLineError::CLineError(EProblem problem, EDiagSev severity, const std::string& seq_id,
                       std::uint32_t line, const std::string& feature_name,
                       const std::string& qualifier_name,
                       const std::string& qualifier_value,
                       const std::string& error_message, const TVecOfLines& other_lines)
    : m_Problem(problem), m_Severity(severity), m_SeqId(seq_id), m_Line(line),
      m_FeatureName(feature_name), m_QualifierName(qualifier_name),
      m_QualifierValue(qualifier_value), m_ErrorMessage(error_message),
      m_OtherLines(other_lines)
{
}

// The caller owns the returned object and has to delete it or hand it to an owner.
CLineError* CLineError::Create(EProblem problem, EDiagSev severity,
                               const std::string& seq_id, std::uint32_t line,
                               const std::string& feature_name,
                               const std::string& qualifier_name,
                               const std::string& qualifier_value,
                               const std::string& error_message,
                               const TVecOfLines& other_lines)
{
    return new CLineError(problem, severity, seq_id, line, feature_name,
                          qualifier_name, qualifier_value, error_message, other_lines);
}

// Throws a copy, so the object itself may be destroyed while the exception is under way. The copy
// has the static type CLineError; a class derived from it would lose its own part here unless it
// overrides Throw.
void CLineError::Throw(void) const
{
    throw CLineError(*this);
}

std::string CLineError::ProblemStr(void) const
{
    // The stored message replaces the fixed text only for a general parsing error, where the code
    // alone says little. For eProblem_BadFeatureInterval the result is "Bad feature interval"
    // whatever message was stored.
    if (m_Problem == eProblem_GeneralParsingError && !m_ErrorMessage.empty()) {
        return m_ErrorMessage;
    }
    return ILineError::ProblemStr(m_Problem);
}


// The message and the line are handed to the parse exception base and also kept in members, so
// that both the exception interface and the ILineError accessors can serve them. The severity goes
// to the base alone, which is why copying has to treat it separately.
CObjReaderLineException::CObjReaderLineException(
    EDiagSev severity, std::uint32_t line, const std::string& message,
    EProblem problem, const std::string& seq_id, const std::string& feature_name,
    const std::string& qualifier_name, const std::string& qualifier_value,
    CObjReaderParseException::EErrCode err_code, const TVecOfLines& other_lines)
    : CObjReaderParseException(DIAG_COMPILE_INFO, 0, err_code, message, line, severity),
      m_Problem(problem), m_SeqId(seq_id), m_Line(line),
      m_FeatureName(feature_name), m_QualifierName(qualifier_name),
      m_QualifierValue(qualifier_value), m_ErrorMessage(message),
      m_OtherLines(other_lines)
{
}

// Throw depends on this constructor, since the thrown object is a copy. A field added to the class
// must be added to this list too, or it would be lost whenever an error is thrown.
CObjReaderLineException::CObjReaderLineException(const CObjReaderLineException& other)
    : ILineError(other), CObjReaderParseException(other),
      m_Problem(other.Problem()), m_SeqId(other.SeqId()), m_Line(other.Line()),
      m_FeatureName(other.FeatureName()), m_QualifierName(other.QualifierName()),
      m_QualifierValue(other.QualifierValue()), m_ErrorMessage(other.ErrorMessage()),
      m_OtherLines(other.OtherLines())
{
    // Severity and error code belong to the exception base, not to the members above, so they are
    // set again explicitly from the source object once the bases are built.
    SetSeverity(other.Severity());
    x_InitErrCode(static_cast<CException::EErrCode>(other.RawCode()));
}

// The caller owns the result. Code that throws it can keep it in a unique_ptr and call Throw, as
// the copy in flight does not depend on the original.
CObjReaderLineException* CObjReaderLineException::Create(
    EDiagSev severity, std::uint32_t line, const std::string& message,
    EProblem problem, const std::string& seq_id, const std::string& feature_name,
    const std::string& qualifier_name, const std::string& qualifier_value,
    CObjReaderParseException::EErrCode err_code, const TVecOfLines& other_lines)
{
    return new CObjReaderLineException(severity, line, message, problem, seq_id,
                                       feature_name, qualifier_name, qualifier_value,
                                       err_code, other_lines);
}

void CObjReaderLineException::Throw(void) const
{
    throw CObjReaderLineException(*this);
}

// Prefers the message given to the exception; only when that is empty is a text composed from the
// individual fields by ILineError.
std::string CObjReaderLineException::Message(void) const
{
    const std::string& msg = GetMsg();
    return msg.empty() ? ILineError::Message() : msg;
}

// Here a stored message wins for any problem code, whereas CLineError uses its message for general
// parsing errors alone.
std::string CObjReaderLineException::ProblemStr(void) const
{
    if (!m_ErrorMessage.empty()) {
        return m_ErrorMessage;
    }
    // The qualified name selects the overload that takes a code; a ProblemStr declared in this
    // class hides the base overloads from an unqualified call.
    return ILineError::ProblemStr(m_Problem);
}

} // namespace objects
} // namespace vorn
