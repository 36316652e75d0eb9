/*
 * Turns alignment text from a stream into id, sequence, organism and definition line lists, and
 * from these into a dense-seg alignment or a sequence entry. The order of use is to construct on a
 * stream, choose the character sets with one of the setters, call Read, then ask for the results.
 * Problems met on the way are kept as a list of error objects beside the data. The parsed rows,
 * the built objects and the gap bookkeeping are all members, so one reader serves one alignment.
 */
#ifndef OBJTOOLS_READERS___ALN_READER__HPP
#define OBJTOOLS_READERS___ALN_READER__HPP

/// @file aln_reader.hpp
/// A multiple sequence alignment read from text into a dense-seg alignment
/// and an entry of one sequence per row.

#include <objtools/readers/fasta_reader_utils.hpp>
#include <objtools/readers/line_error.hpp>

#include <corelib/vornobj.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;

/// One problem the alignment parser reported.
class CAlnError
{
public:
    // The values from -1 to 3 use the same numbers as the category of SAlnErrorInfo, so a parser
    // record with category 2 corresponds to eAlnErr_BadData. Keep the two in step.
    enum EAlnErr {
        eAlnErr_Unknown = -1,
        eAlnErr_NoError = 0,
        eAlnErr_Fatal = 1,
        eAlnErr_BadData = 2,
        eAlnErr_BadFormat = 3,
        eAlnErr_BadChar = 4
    };

    CAlnError(int category, int line_num, const std::string& id, const std::string& message);

    EAlnErr            GetCategory(void) const { return m_Category; }
    int                GetLineNum(void) const { return m_LineNum; }
    const std::string& GetID(void) const { return m_ID; }
    const std::string& GetMsg(void) const { return m_Message; }

private:
    EAlnErr     m_Category;
    int         m_LineNum;
    std::string m_ID;
    std::string m_Message;
};

class CAlnReader
{
public:
    enum EAlphabet { eNucleotideAlphabet = 0, eProteinAlphabet = 1 };
    typedef int TFastaFlags;
    typedef std::vector<std::string> TIds;
    typedef std::vector<std::string> TSeqs;
    typedef std::vector<std::string> TOrganisms;
    typedef std::vector<std::string> TDeflines;
    typedef std::vector<CAlnError>   TErrorList;
    typedef std::map<CAlnError::EAlnErr, size_t> TErrorCounts;

    explicit CAlnReader(std::istream& is);
    virtual ~CAlnReader(void);

    // The four setters choose the gap, missing and match characters for a file style. Call one
    // before Read, since the parser needs the character sets while it splits the text into rows.
    void SetFastaGap(EAlphabet alpha);
    void SetClustal(EAlphabet alpha);
    void SetPaup(EAlphabet alpha);
    void SetPhylip(EAlphabet alpha);

    /// Throws CObjReaderParseException when the text is no alignment.
    void Read(bool guess = false, bool generate_local_ids = false);

    CRef<CSeq_align> GetSeqAlign(TFastaFlags fasta_flags = 0);
    CRef<CSeq_entry> GetSeqEntry(TFastaFlags fasta_flags = 0);

    // Virtual so that a derived reader can supply its own ids; index tells apart rows whose
    // definition lines are equal.
    virtual CRef<CSeq_id> GenerateID(const std::string& fasta_defline, const size_t& index,
                                     TFastaFlags fasta_flags);

    // Static, so it touches no reader state: the flags and limits come in through info, and the
    // results go out through the reference parameters. Look at has_range before using range_start
    // and range_end.
    static void ParseDefline(const std::string& defline,
                             const CFastaDeflineReader::SDeflineParseInfo& info,
                             const CFastaDeflineReader::TIgnoredProblems& ignored,
                             CFastaDeflineReader::TIds& ids, bool& has_range,
                             TSeqPos& range_start, TSeqPos& range_end,
                             CFastaDeflineReader::TSeqTitles& titles,
                             ILineErrorListener* listener);

    // These getters return references into the reader, so copy a list that has to outlive it.
    const TIds&         GetIds(void) const { return m_Ids; }
    const TSeqs&        GetSeqs(void) const { return m_Seqs; }
    const TOrganisms&   GetOrganisms(void) const { return m_Organisms; }
    const TDeflines&    GetDeflines(void) const { return m_Deflines; }
    int                 GetDim(void) const { return m_Dim; }
    const TErrorList&   GetErrorList(void) const { return m_Errors; }

private:
    static std::size_t x_GetGCD(std::size_t a, std::size_t b);
    bool x_IsReplicatedSequence(const std::string& seq, std::size_t piece) const;
    void x_CalculateMiddleSections(void);
    bool x_IsGap(std::size_t row, std::size_t pos, const std::string& residue);

    std::string              m_Alphabet;
    std::string              m_BeginningGap;
    std::string              m_MiddleGap;
    std::string              m_EndGap;
    std::string              m_Missing;
    std::string              m_Match;
    TIds                     m_Ids;
    TSeqs                    m_Seqs;
    TOrganisms               m_Organisms;
    TDeflines                m_Deflines;
    // Only a reference is held, so the stream must outlive the reader's use of it.
    std::istream&            m_IS;
    bool                     m_ReadDone;
    int                      m_Dim;
    CRef<CSeq_align>         m_Aln;
    CRef<CSeq_entry>         m_Entry;
    std::vector<std::string> m_SeqVec;
    std::vector<int>         m_SeqLen;
    TErrorList               m_Errors;
    TErrorCounts             m_ErrorCounts;
    std::vector<std::pair<std::size_t, std::size_t>> m_MiddleSections;
    // Kept apart from the list, since an empty m_MiddleSections cannot tell "not worked out yet"
    // from "none found".
    bool                     m_MiddleSectionsDone;
    CFastaIdHandler          m_FastaIdHandler;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___ALN_READER__HPP
