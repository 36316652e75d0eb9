/// @file rm_reader.cpp
/// The repeat-masker output reader.

#include <objtools/readers/rm_reader.hpp>

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <list>
#include <memory>
#include <vector>

namespace vorn {
namespace objects {

// Turns RepeatMasker's text table into one sequence annotation holding a feature table.
// ReadSeqAnnot drives the work: it drops header and ignorable lines, has ParseRecord turn each
// remaining line into a region, and passes the region through VerifyData to m_ToFeat, which makes
// the feature. A record that fails to parse or verify is reported and skipped, while a missing
// feature ends the loop. Sequence names go through the resolver, whose default picks the
// lowest-scoring id found in the text. ReadObject, ReadSeqAnnots and CRmReader::Read are thin
// entries to that same path.
CSeq_id_Handle CFastaIdsResolver::ResolveSeqId(const std::string& text) const
{
    std::list<CRef<CSeq_id>> ids;
    CSeq_id::ParseFastaIds(ids, text, false);
    CRef<CSeq_id> best;
    for (const CRef<CSeq_id>& id : ids) {
        // The comparison is strict, so of several ids with the same score the first one parsed is
        // kept.
        if (!best || CSeq_id::Score(id) < CSeq_id::Score(best)) {
            best = id;
        }
    }
    // Text that yields no id gives an empty handle, which ParseRecord treats as a parse failure.
    return best ? CSeq_id_Handle::GetHandle(*best) : CSeq_id_Handle();
}


// The resolver is held by address rather than copied, so later lookups go to the caller's own
// object.
CRepeatMaskerReader::CRepeatMaskerReader(TFlags flags, CConstRef<CRepeatLibrary> lib,
                                         const ISeqIdResolver& resolver, TIdGenerator& ids)
    : CReaderBase(0, std::string(), std::string(), &CReadUtil::AsSeqId),
      m_SeqIdResolver(&resolver), m_ToFeat(flags, lib, ids)
{
}

CRepeatMaskerReader::~CRepeatMaskerReader(void)
{
}

void CRepeatMaskerReader::SetSeqIdResolver(ISeqIdResolver& resolver)
{
    m_SeqIdResolver.Reset(&resolver);
}

void CRepeatMaskerReader::ResetSeqIdResolver(void)
{
    m_SeqIdResolver.Reset(new CFastaIdsResolver);
}

namespace {

// Finds the words in order, each from where the previous one was found.
bool HasWordsInOrder(const std::string& line, const char* const* words)
{
    // Other text and any spacing may stand between the words, so column widths in the header do
    // not matter.
    size_t pos = 0;
    for (; *words; ++words) {
        pos = line.find(*words, pos);
        if (pos == std::string::npos) {
            return false;
        }
    }
    return true;
}

// Works only on a leading parenthesis: "(123)" and "(123" both become "123", while "123)" is left
// as it is. A lone "(" becomes empty.
void s_StripParens(std::string& text)
{
    if (text.empty() || text[0] != '(') {
        return;
    }
    text.erase(0, 1);
    if (!text.empty() && text.back() == ')') {
        text.pop_back();
    }
}

// Takes the text by value because stripping edits it. An exception from the conversion is left to
// the caller; ParseRecord turns it into a failed record.
unsigned int ToUInt(std::string text, bool strip_parens = false)
{
    if (strip_parens) {
        s_StripParens(text);
    }
    return NStr::StringToUInt(text);
}

} // namespace

// The column titles span two lines, so matching either full word list is enough. Case counts, and
// one missing word makes the line a data record.
bool CRepeatMaskerReader::IsHeaderLine(const std::string& line)
{
    static const char* const kFirst[] = {"SW", "perc", "query", "position", "matching",
                                         nullptr};
    static const char* const kSecond[] = {"score", "div.", "del.", "ins.", "sequence",
                                          nullptr};
    return HasWordsInOrder(line, kFirst) || HasWordsInOrder(line, kSecond);
}

bool CRepeatMaskerReader::IsIgnoredLine(const std::string& line)
{
    static const std::string kNoRepeats = "There were no repetitive sequences detected in ";
    // The prefix is 47 characters long, so the size test asks for a line that can hold all of it.
    if (line.size() > 46 && line.compare(0, kNoRepeats.size(), kNoRepeats) == 0) {
        return true;
    }
    if (line.find("only contains ambiguous bases") != std::string::npos) {
        return true;
    }
    // Blank lines, including those made of spaces alone, are skipped silently instead of being
    // reported as bad records.
    return NStr::TruncateSpaces(line).empty();
}

// Returns false for a malformed record instead of throwing. The region may then be half filled, so
// the caller must discard it.
bool CRepeatMaskerReader::ParseRecord(const std::string& line, SRepeatRegion& region)
{
    try {
        const std::string trimmed = NStr::TruncateSpaces(line);
        std::vector<CTempString> raw;
        // Runs of blanks and tabs count as one separator, since the columns are padded for
        // alignment.
        NStr::Split(trimmed, " \t", raw,
                    NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        if (raw.size() < 15) {
            return false;
        }
        // The split pieces are views into the trimmed line; the copies give the parsing below real
        // strings to work on.
        std::vector<std::string> tokens(raw.begin(), raw.end());
        region.m_SwScore = ToUInt(tokens[0]);
        region.m_PercDiv = NStr::StringToDouble(tokens[1]);
        region.m_PercDel = NStr::StringToDouble(tokens[2]);
        region.m_PercIns = NStr::StringToDouble(tokens[3]);

        region.m_SeqIdString = tokens[4];
        CSeq_id_Handle handle = m_SeqIdResolver->ResolveSeqId(tokens[4]);
        if (!handle) {
            return false;
        }
        CConstRef<CSeq_id> id = handle.GetSeqId();
        if (!id) {
            return false;
        }
        region.m_Location.Reset(new CSeq_loc);
        CSeq_interval& interval = region.m_Location->SetInt();
        interval.SetId().Assign(*id);

        // Columns count from 1 with both ends included, while the interval counts from 0: 101 to
        // 250 is stored as 100 to 249. Zero must be refused before the subtraction, because the
        // unsigned value would wrap to a huge position.
        const unsigned int begin = ToUInt(tokens[5]);
        if (begin == 0) {
            return false;
        }
        interval.SetFrom(begin - 1);
        const unsigned int end = ToUInt(tokens[6]);
        // Equal begin and end is valid and describes a single base.
        if (end == 0 || end < begin) {
            return false;
        }
        interval.SetTo(end - 1);
        region.m_SeqLeft = ToUInt(tokens[7], true);
        interval.SetStrand(tokens[8] == "C" ? eNa_strand_minus : eNa_strand_plus);
        region.m_RptName = tokens[9];
        // Splits at the first slash: "LINE/L1" gives class "LINE" and family "L1". Without a
        // slash, substr takes the whole text as the class and the family stays empty.
        const size_t slash = tokens[10].find('/');
        region.m_RptClass = tokens[10].substr(0, slash);
        region.m_RptFamily =
            slash == std::string::npos ? std::string() : tokens[10].substr(slash + 1);
        const bool reverse = region.IsReverseStrand();
        // On the reverse strand the first and third repeat columns trade places. "(10) 300 1" then
        // reads as left 10, end 300, begin 1, while a forward "1 300 (10)" gives the same three
        // values. The parentheses are stripped just from the column that holds the remainder.
        region.m_RptPosBegin = ToUInt(reverse ? tokens[13] : tokens[11]);
        region.m_RptPosEnd = ToUInt(tokens[12]);
        region.m_RptLeft = ToUInt(reverse ? tokens[11] : tokens[13], true);
        region.m_RptId = ToUInt(tokens[14]);
        // The sixteenth column is optional, which is why the size is tested before it is read.
        region.m_Overlapped = tokens.size() > 15 && tokens[15] == "*";
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// This body accepts any region. A false result makes ReadSeqAnnot report the record and go on with
// the next one.
bool CRepeatMaskerReader::VerifyData(const SRepeatRegion&)
{
    return true;
}

void CRepeatMaskerReader::x_Report(const std::string& message, ILineReader& reader,
                                   ILineErrorListener* listener)
{
    std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
        eDiag_Error, reader.GetLineNumber(), message, ILineError::eProblem_GeneralParsingError));
    // The error carries the record's own line.
    m_uLineNumber = reader.GetLineNumber();
    // The error stays owned here, so it is freed even if processing it throws.
    ProcessError(*error, listener);
}

CRef<CSeq_annot> CRepeatMaskerReader::ReadSeqAnnot(ILineReader& lr,
                                                   ILineErrorListener* listener)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    // The table is selected before any line is read, so input without a record still yields an
    // annotation with an empty feature table.
    CSeq_annot::C_Data::TFtable& ftable = annot->SetData().SetFtable();
    while (!lr.AtEOF()) {
        // The line reader starts in front of the first line, so it must be advanced before it is
        // read.
        ++lr;
        const std::string line = *lr;
        if (IsHeaderLine(line) || IsIgnoredLine(line)) {
            continue;
        }
        // A new region for each line keeps values from a failed parse out of the next record.
        SRepeatRegion region;
        if (!ParseRecord(line, region)) {
            x_Report("RepeatMasker Reader: Parse error in record = " + line, lr, listener);
            continue;
        }
        if (!VerifyData(region)) {
            x_Report("RepeatMasker Reader: Verification error in record = " + line, lr,
                     listener);
            continue;
        }
        CRef<CSeq_feat> feat = m_ToFeat(region);
        // Unlike the two failures above, this one ends the import; features gathered so far stay
        // in the returned annotation.
        if (!feat) {
            x_Report("RepeatMasker Reader: Aborting file import, unable to create feature "
                     "table for record = " + line,
                     lr, listener);
            break;
        }
        ftable.push_back(feat);
    }
    xAddConversionInfo(annot, listener);
    return annot;
}

CRef<CSerialObject> CRepeatMaskerReader::ReadObject(ILineReader& reader,
                                                    ILineErrorListener* listener)
{
    // The temporary reference lives until the end of the statement, so the annotation survives
    // until the new reference holds it.
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointer());
}

// Adds exactly one annotation per call, as ReadSeqAnnot consumes the reader to its end unless it
// aborts.
void CRepeatMaskerReader::ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                                        ILineErrorListener* listener)
{
    annots.push_back(ReadSeqAnnot(reader, listener));
}


// The caller owns the returned reader and hands it back through CloseReader.
CRmReader* CRmReader::OpenReader(std::istream& in)
{
    return new CRmReader(in);
}

void CRmReader::CloseReader(CRmReader* reader)
{
    delete reader;
}

// Replaces the annotation's whole content. The last argument is not used.
void CRmReader::Read(CRef<CSeq_annot> annot, TFlags flags, size_t)
{
    if (!annot) {
        VORN_THROW(CCoreException, eNullPtr, "CRmReader::Read: no annotation");
    }
    // Cleared before parsing, so an exception during the read leaves the caller with an empty
    // annotation, not the old one.
    annot->Reset();
    // Both helpers are declared before the reader that uses them and so outlive it.
    CRef<CFastaIdsResolver> resolver(new CFastaIdsResolver);
    CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
    CRepeatMaskerReader reader(flags, CConstRef<CRepeatLibrary>(), *resolver, *ids);
    CMessageListenerWithLog listener(DIAG_COMPILE_INFO);
    CRef<CSeq_annot> result = reader.ReadSeqAnnot(m_Istr, &listener);
    annot->Assign(*result);
}

} // namespace objects
} // namespace vorn
