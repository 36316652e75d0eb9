/*
 * Guesses a data format by testing a sample taken from the beginning of a stream. The sample sits
 * in one buffer, from which a list of lines and a set of character counts are derived; flags
 * record whether those two are ready, so that the tests can share them. GuessFormat looks for a
 * matching format, guided by the hints, while TestFormat asks about a single one. The per-line
 * checks are static and need no sample.
 */
#ifndef UTIL___FORMAT_GUESS__HPP
#define UTIL___FORMAT_GUESS__HPP

/// @file format_guess.hpp
/// Telling which data format the beginning of a stream or file holds.

#include <corelib/tempstr.hpp>
#include <corelib/vornstre.hpp>

#include <bitset>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace vorn {

class CFormatGuess
{
public:
    // The values double as bit positions in m_Hints and m_Disabled, for example 16 for eFasta. A
    // new format must stand before eFormat_max, which sizes both sets, and the numbering must stay
    // without gaps.
    enum EFormat {
        eUnknown = 0,
        eBinaryAsn,
        eRepeatMasker,
        eGffGtfPoisoned,
        eGlimmer3,
        eAgp,
        eXml,
        eWiggle,
        eBed,
        eBed15,
        eNewick,
        eAlignment,
        eDistanceMatrix,
        eFlatFileSequence,
        eFiveColFeatureTable,
        eSnpMarkers,
        eFasta,
        eTextAsn,
        eWendrik,
        ePhrapAce,
        eTable,
        eGtf,
        eGff3,
        eGff2,
        eHgvs,
        eGvf,
        eZip,
        eGZip,
        eBZip2,
        eLzo,
        eHalvo,
        eBam,
        eVcf,
        eUcscRegion,
        eAugustus,
        eJson,
        eFormat_max
    };

    enum ESequenceType {
        eUndefined  = 0,
        eNucleotide = 1,
        eProtein    = 2
    };
    enum EMode { eQuick = 0, eThorough = 1 };
    enum EOnError { eDefault = 0, eThrowOnBadSource = 1 };
    enum ESTStrictness { eST_Lax = 0, eST_Default = 1, eST_Strict = 2 };

    static const char* GetFormatName(EFormat format);
    static ESequenceType SequenceType(const char* str, std::uint32_t length = 0,
                                      ESTStrictness strictness = eST_Default);

    static EFormat Format(const std::string& path, EOnError onerror = eDefault);
    static EFormat Format(CVornIstream& input, EOnError onerror = eDefault);

    CFormatGuess(void);
    explicit CFormatGuess(const std::string& fname);
    explicit CFormatGuess(CVornIstream& input);
    ~CFormatGuess(void);

    EFormat GuessFormat(EOnError onerror = eDefault);
    // The mode is ignored: eQuick and eThorough both lead to the same call. The enumerator's type
    // picks the overload, so an EOnError value reaches the other one.
    EFormat GuessFormat(EMode) { return GuessFormat(eDefault); }
    bool TestFormat(EFormat format, EOnError onerror = eDefault);
    // As with GuessFormat, the mode has no effect, and a bad source is handled the eDefault way.
    bool TestFormat(EFormat format, EMode) { return TestFormat(format, eDefault); }

    /// Hints: preferred formats are tried first, disabled ones never.
    void AddHint(EFormat format) { m_Hints.set(format); }
    // Passing eFormat_max makes the bitset throw std::out_of_range, as its last valid position is
    // one lower.
    void DisableFormat(EFormat format) { m_Disabled.set(format); }
    // Also enables the disabled formats again; to drop the hints alone, the disabled ones must be
    // set anew afterwards.
    void ClearHints(void) { m_Hints.reset(); m_Disabled.reset(); }

    // The single tests
    bool TestFormatRepeatMasker(EMode);
    bool TestFormatPhrapAce(EMode);
    bool TestFormatGtf(EMode);
    bool TestFormatGvf(EMode);
    bool TestFormatGff3(EMode);
    bool TestFormatGff2(EMode);
    bool TestFormatAugustus(EMode);
    bool TestFormatGlimmer3(EMode);
    bool TestFormatAgp(EMode);
    bool TestFormatNewick(EMode);
    bool TestFormatXml(EMode);
    bool TestFormatAlignment(EMode);
    bool TestFormatCLUSTAL(void);
    bool TestFormatBinaryAsn(EMode);
    bool TestFormatDistanceMatrix(EMode);
    bool TestFormatTable(EMode);
    bool TestFormatFasta(EMode);
    bool TestFormatTextAsn(EMode);
    bool TestFormatSnpMarkers(EMode);
    bool TestFormatBed(EMode);
    bool TestFormatBed15(EMode);
    bool TestFormatWiggle(EMode);
    bool TestFormatFiveColFeatureTable(EMode);
    bool TestFormatFlatFileSequence(EMode);
    bool TestFormatZip(EMode);
    bool TestFormatGZip(EMode);
    bool TestFormatBZip2(EMode);
    bool TestFormatLzo(EMode);
    bool TestFormatHalvo(EMode);
    bool TestFormatBam(EMode);
    // Refuses whatever the sample holds, so eWendrik cannot be confirmed by its test.
    bool TestFormatWendrik(EMode) { return false; }
    bool TestFormatHgvs(EMode);
    bool TestFormatVcf(EMode);
    bool TestFormatJson(EMode);

    // This and the other static line checks judge the string they are given and touch no object
    // state, so they can be called without a stream.
    static bool IsSampleNewick(const std::string& line);
    static bool IsLabelNewick(const std::string& label);
    static bool IsLineFlatFileSequence(const std::string& line);
    static bool IsLinePhrapId(const std::string& line);
    static bool IsLineGtf(const std::string& line);
    static bool IsLineGff2(const std::string& line);
    static bool IsLineGff3(const std::string& line);
    static bool IsLineGvf(const std::string& line);
    static bool IsLineAugustus(const std::string& line);
    static bool IsLineRmo(const std::string& line);
    static bool IsLineGlimmer3(const std::string& line);
    static bool IsLineAgp(const std::string& line);
    static bool IsLineHgvs(const std::string& line);
    /// Trims the kept test lines in place.
    bool IsInputRepeatMaskerWithHeader(void);
    bool IsInputRepeatMaskerWithoutHeader(void);
    static bool IsAsnComment(const std::vector<CTempString>& fields);
    bool x_IsBlankOrNumbers(const std::string& text) const;

    // JSON: each step strips what the format allows from a copy of the data
    static bool x_CheckJsonStart(const std::string& text);
    // Strings have to go before the other steps: one such as "a:1,true" contains punctuation, a
    // number and a keyword that would otherwise be taken for JSON structure.
    static void x_StripJsonStrings(std::string& text);
    // The limits are positions in this text, so they no longer fit once characters have been
    // removed from it.
    static void x_FindJsonStringLimits(const std::string& text,
                                       std::vector<size_t>& limits);
    // In JSON a quote escaped by a backslash belongs to the string, so the first quote after the
    // start is not necessarily its end.
    static size_t x_FindNextJsonStringStop(const std::string& text,
                                           size_t from);
    static bool x_CheckStripJsonPunctuation(std::string& text);
    static size_t x_StripJsonPunctuation(std::string& text);
    static void x_StripJsonKeywords(std::string& text);
    static bool x_CheckStripJsonNumbers(std::string& text);
    static bool x_IsNumber(const std::string& token);
    // The sample can stop in the middle of a token. A last token such as "12." or "3e+" is no
    // complete number, yet the data may still be good JSON.
    static bool x_IsTruncatedJsonNumber(const std::string& token);
    // The same for a keyword cut off by the end of the sample, such as "tru" for true.
    static bool x_IsTruncatedJsonKeyword(const std::string& token);

private:
    // The object holds a raw buffer pointer and possibly the stream too, so a copy would share
    // what one object has to release.
    CFormatGuess(const CFormatGuess&) = delete;
    CFormatGuess& operator=(const CFormatGuess&) = delete;

    void Initialize(void);
    bool x_TestInput(CVornIstream& input, EOnError onerror);
    bool x_TestFormat(EFormat format, EMode mode);
    bool EnsureTestBuffer(void);
    // The lines come from the sample, so the test buffer has to be filled first; m_bSplitDone
    // tells whether the work has been done.
    bool EnsureSplitLines(void);
    bool EnsureStats(void);
    bool IsAllComment(void);
    bool IsAsciiText(void) const;
    bool x_TryProcessCLUSTALSeqData(const std::string& line,
                                    std::string& id, size_t& seg_length) const;
    bool x_LooksLikeCLUSTALConservedInfo(const std::string& line) const;
    bool x_TestTableDelimiter(const std::string& delims);
    // Gives bytes consumed for the sample back to the stream, so that whoever reads it next can
    // start from the beginning.
    void x_PushBack(const char* data, size_t size);
    // The view does not own its bytes and is good only while the test buffer stays in place.
    // m_iTestDataSize must not be negative, as the cast would turn it into a huge length, and it
    // must be 0 while there is no buffer.
    CTempString x_Data(void) const
    {
        return CTempString(m_pTestBuffer ? m_pTestBuffer : "", size_t(m_iTestDataSize));
    }

    // A reference, so a stream supplied by the caller must outlive this object. It cannot show who
    // has to delete the stream, which is why m_bOwnsStream exists.
    CVornIstream&          m_Stream;
    bool                   m_bOwnsStream;
    char*                  m_pTestBuffer;
    // The capacity of the buffer, as distinct from m_iTestDataSize, the part that holds data; a
    // short input fills less than the capacity.
    std::int64_t           m_iTestBufferSize;
    std::int64_t           m_iTestDataSize;
    bool                   m_bStatsAreValid;
    bool                   m_bSplitDone;
    std::uint32_t          m_iStatsCountData;
    std::uint32_t          m_iStatsCountAlNumChars;
    std::uint32_t          m_iStatsCountDnaChars;
    std::uint32_t          m_iStatsCountAaChars;
    std::uint32_t          m_iStatsCountBraces;
    // IsInputRepeatMaskerWithHeader changes these strings, so tests that run after it see the
    // trimmed lines and not the original ones.
    std::list<std::string> m_TestLines;
    // Both sets start out empty, which means no preference and nothing disabled.
    std::bitset<eFormat_max> m_Hints;
    std::bitset<eFormat_max> m_Disabled;
};

/// Drops leading white space and comment lines (starting with ';', '!' or
/// '#') from the front of `text`.
void SkipCommentAndBlank(CTempString& text);

} // namespace vorn

#endif // UTIL___FORMAT_GUESS__HPP
