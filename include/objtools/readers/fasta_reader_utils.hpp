/*
 * Splits a FASTA definition line into ids, an optional range and titles, and supplies generated
 * ids for sequences. The parsing class has static methods and no data: results come back through
 * reference parameters and problems go to the listener passed in. ParseRange returns a length so
 * that a caller can cut exactly the suffix off the token, 6 characters for ":10-20". The state
 * lives in the id handler, which pairs a shared, counted generator with a set of ids.
 */
#ifndef OBJTOOLS_READERS___FASTA_READER_UTILS__HPP
#define OBJTOOLS_READERS___FASTA_READER_UTILS__HPP

/// @file fasta_reader_utils.hpp
/// Definition lines split into ids, range and title; generated ids.

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/message_listener.hpp>

#include <corelib/tempstr.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;

/// Local ids from a counter between an optional prefix and suffix.
class CSeqIdGenerator : public CObject
{
public:
    explicit CSeqIdGenerator(int counter = 1, const std::string& prefix = std::string(),
                             const std::string& suffix = std::string())
        : m_Prefix(prefix), m_Suffix(suffix), m_Counter(counter) {}

    // With advance false the counter stays put, so repeated calls can give the same id; pass true
    // when the id is really used up.
    CRef<CSeq_id> GenerateID(const std::string& defline, bool advance);
    CRef<CSeq_id> GenerateID(bool advance);
    /// The id the next advancing call gives.
    CRef<CSeq_id> GenerateID(void) const;

    const std::string& GetPrefix(void) const { return m_Prefix; }
    const std::string& GetSuffix(void) const { return m_Suffix; }
    // A snapshot: another thread may step the counter before the caller uses the value, so do not
    // build an id from it.
    std::int64_t GetCounter(void) const { return m_Counter.load(); }

private:
    // Takes the number as an argument instead of reading m_Counter, so the value a caller drew is
    // the one formatted even if another thread steps the counter meanwhile.
    CRef<CSeq_id> x_Make(std::int64_t number) const;

    std::string               m_Prefix;
    std::string               m_Suffix;
    std::atomic<std::int64_t> m_Counter;
};


/// The generator of a FASTA reader and the ids it has met.
class CFastaIdHandler : public CObject
{
public:
    typedef std::set<CSeq_id_Handle> TIds;

    CFastaIdHandler(void) : m_IdGenerator(new CSeqIdGenerator(1)) {}
    ~CFastaIdHandler(void) override {}

    // A derived class that overrides just one of these two overloads hides the other from calls
    // through its own type, unless it adds a using declaration.
    virtual CRef<CSeq_id> GenerateID(bool unique);
    virtual CRef<CSeq_id> GenerateID(const std::string& defline, bool unique);

    // The reference may dangle once SetGenerator installs another generator, so fetch it again
    // after a change.
    CSeqIdGenerator& GetGenerator(void) { return *m_IdGenerator; }
    // Shares the caller's object by reference count. Handlers given the same generator draw from
    // one counter, which keeps their numbers from repeating across them.
    void SetGenerator(CSeqIdGenerator& generator) { m_IdGenerator.Reset(&generator); }
    /// The ids already met; filled by the reader under its distinct-ids flag.
    TIds& SetIds(void) { return m_PreviousIds; }

private:
    // Filled by the constructor and replaced from a reference in SetGenerator, so GetGenerator
    // dereferences it without a null check.
    CRef<CSeqIdGenerator> m_IdGenerator;
    TIds                  m_PreviousIds;
};


class CFastaDeflineReader
{
public:
    // A plain aggregate without defaults: set all four fields, or the unset ones are
    // indeterminate. The two flag words have the same type, so the compiler will not notice if
    // they are swapped.
    struct SDeflineParseInfo {
        std::uint32_t readerFlags;
        std::uint32_t fastaFlags;
        std::uint32_t maxIdLength;
        std::uint32_t lineNumber;
    };
    struct SLineTextAndLoc {
        SLineTextAndLoc(const std::string& text, std::uint32_t line)
            : m_Text(text), m_LineNumber(line) {}
        std::string   m_Text;
        std::uint32_t m_LineNumber;
    };
    typedef std::vector<SLineTextAndLoc> TSeqTitles;
    typedef std::vector<ILineError::EProblem> TIgnoredProblems;
    typedef std::list<CRef<CSeq_id>> TIds;

    // Test has_range before using range_start and range_end.
    static void ParseDefline(const std::string& defline, const SDeflineParseInfo& info,
                             const TIgnoredProblems& ignored, TIds& ids, bool& has_range,
                             TSeqPos& range_start, TSeqPos& range_end,
                             TSeqTitles& titles, ILineErrorListener* listener);
    static bool ParseIDs(const std::string& id_string, const SDeflineParseInfo& info,
                         const TIgnoredProblems& ignored, TIds& ids,
                         ILineErrorListener* listener);
    /// Length of the range suffix (":10-20", ":c20-10") ending `token`, 0
    /// when there is none.
    static size_t ParseRange(const CTempString& token, TSeqPos& start, TSeqPos& end,
                             ILineErrorListener* listener);

    // Has no list of ignored problems, unlike ParseIDs, so a caller's exemptions cannot be applied
    // in here.
    static void x_ProcessIDs(const std::string& id_string, const SDeflineParseInfo& info,
                             TIds& ids, ILineErrorListener* listener);
    static void x_CheckForExcessiveSeqDataInID(const std::string& id_string,
                                               const SDeflineParseInfo& info,
                                               ILineErrorListener* listener);
    // Gets no listener and just answers yes or no, so reporting is left to the caller; the check
    // for ids above takes a listener and returns nothing.
    static bool x_ExcessiveSeqDataInTitle(const std::string& title, std::uint32_t fasta_flags);
    static bool x_ExceedsMaxLength(const std::string& id_string, std::uint32_t max_length);
    static bool x_IsValidLocalID(const CTempString& id_string, std::uint32_t fasta_flags);
    static bool x_IsValidLocalID(const CSeq_id& id, std::uint32_t fasta_flags);
    static void x_ConvertNumericToLocal(TIds& ids);
    // A warning carries a problem kind as well as an exception code, while x_PostError takes the
    // code alone.
    static void x_PostWarning(ILineErrorListener* listener, std::uint32_t line,
                              const std::string& message,
                              ILineError::EProblem problem = ILineError::eProblem_GeneralParsingError,
                              CObjReaderParseException::EErrCode code =
                                  CObjReaderParseException::eFormat);
    static void x_PostError(ILineErrorListener* listener, std::uint32_t line,
                            const std::string& message,
                            CObjReaderParseException::EErrCode code =
                                CObjReaderParseException::eFormat);
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___FASTA_READER_UTILS__HPP
