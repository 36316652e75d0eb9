// The description list: rows per subject, the display record of each hit,
// the plain list, and the id and title services for database sequences.

#include <objtools/align_format/defline_list.hpp>
#include "align_format_state.hpp"

#include <objmgr/util/create_defline.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>
#include <cstdlib>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

const char* const kHeader = "Sequences producing significant alignments:";
const char* const kScore = "Score";
const char* const kE = "E";
const char* const kValue = "Value";
const char* const kN = "N";
const char* const kRepeatHeader = "Sequences used in model and found again:";
const char* const kNewSeqHeader =
    "Sequences not found previously or not previously below threshold:";
const char* const kEllipsis = "...";
const char* const kNewSeqMark =
    "<IMG SRC=\"images/new.gif\" WIDTH=30 HEIGHT=15 ALT=\"New sequence mark\">";
// The blank images have the same width and height as the marks they replace, 30 by 15 and 15 by
// 15, so a hit without a mark takes up the same room and the text after it stays in line. Change
// the sizes in pairs.
const char* const kBlankNewMark = "<IMG SRC=\"images/bg.gif\" WIDTH=30 HEIGHT=15 ALT=\" \">";
const char* const kBlankCheckedMark =
    "<IMG SRC=\"images/bg.gif\" WIDTH=15 HEIGHT=15 ALT=\" \">";
const char* const kCheckedMark =
    "<IMG SRC=\"images/checked.gif\" WIDTH=15 HEIGHT=15 ALT=\"Checked mark\">";
// The page target for the first new sequence. x_WriteHtmlMarks writes it at most once per list,
// guarded by its first_new argument.
const char* const kFirstNewAnchor = "<a name = Evalue></a>";
// A soft limit: x_FillDeflineAndId tests the length before it appends an entry, so the last entry
// added can carry the text past 4096 characters.
const size_t kMaxFullDeflineLength = 4096;

// Decided once, at the first list of the process.
const std::string& s_BitsCaption(void)
{
    // The variable's presence alone decides, so setting it to an empty value also selects the
    // lower-case form. Both captions have six characters, which keeps the column widths the same
    // either way.
    static const std::string caption = getenv("CTOOLKIT_COMPATIBLE") ? "(bits)" : "(Bits)";
    return caption;
}

// Looks for the markers anywhere in the text, not just at its start, so an id string with several
// parts matches as soon as one of them is a placeholder.
bool s_IsPlaceholderId(const std::string& fasta)
{
    return fasta.find("gnl|TV_ORD_ID") != std::string::npos  ||
           fasta.find("lcl|Subject_") != std::string::npos;
}

// Text without a blank comes back whole, and text that is empty or starts with a blank gives an
// empty word. GetSeqIdList relies on that empty result to fall back to the original id.
std::string s_FirstWord(const std::string& text)
{
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(0, blank);
}

// This form of the label is the lookup key into m_SequenceStatus and, for a hit without a gi, the
// base of its score anchor. The keys of that map must therefore be written with the version too.
std::string s_ContentLabelWithVersion(const CSeq_id& id)
{
    std::string label;
    id.GetLabel(&label, CSeq_id::eLabelType_Content, CSeq_id::fLabel_WithVersion);
    return label;
}

std::string s_FastaLabel(const CSeq_id& id)
{
    std::string label;
    id.GetLabel(&label, CSeq_id::eLabelType_Fasta, 0);
    return label;
}

// The result is null when no sequence data can be had for the handle, so callers test it before
// walking the lines. The lines are shared and read-only; s_OwnDeflines is there for changes.
CConstRef<CTovin_def_line_set> s_Deflines(const CBioseq_Handle& handle)
{
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    return bioseq ? CAlignFormatUtil::GetStoredDeflines(*bioseq)
                  : CConstRef<CTovin_def_line_set>();
}

// A copy of the lines of its own, for a caller that reorders them.
CRef<CTovin_def_line_set> s_OwnDeflines(const CBioseq_Handle& handle)
{
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    return bioseq ? CSeqDB::ExtractTovinDefline(*bioseq) : CRef<CTovin_def_line_set>();
}

// Gives the printed width of the number, so a minus sign would count as a character as well: 12
// gives 2.
size_t s_Digits(int value)
{
    return NStr::IntToString(value).size();
}

}  // namespace

std::string GenerateTitle(const CBioseq_Handle& handle)
{
    sequence::CDeflineGenerator gen;
    return gen.GenerateDefline(handle);
}

CShowTovinDefline::CShowTovinDefline(const CSeq_align_set& seqalign, CScope& scope,
                                     size_t line_length, size_t deflines_to_show,
                                     bool translated_nuc_alignment,
                                     CRange<TSeqPos>* master_range)
    : m_Alignments(&seqalign),
      m_Scope(&scope),
      m_LineLength(line_length),
      m_MaxDescriptions(deflines_to_show),
      m_TranslatedAlignments(translated_nuc_alignment),
      m_QueryRange(master_range)
{
    // The range's end is inclusive: a single position is no range.
    if (m_QueryRange  &&  !(m_QueryRange->GetFrom() < m_QueryRange->GetTo())) {
        // Null is the one state for having no range. A range that runs backwards, such as 7 to 3,
        // is dropped here along with the single position.
        m_QueryRange = nullptr;
    }
}

// The object owns its rows through plain pointers, so a row must not be deleted elsewhere or used
// after the list is gone.
CShowTovinDefline::~CShowTovinDefline(void)
{
    for (SScoreInfo* row : m_Rows) {
        delete row;
    }
}

void CShowTovinDefline::x_ReadConfig(void)
{
    m_ConfigStream.reset(new std::ifstream(".vornrc"));
    // An empty registry goes in first, so m_Config is set even when the file is missing. If
    // parsing throws, the second reset is not reached and the empty registry stays, and the list
    // is still written with a warning logged.
    m_Config.reset(new CVornRegistry);
    if ( !*m_ConfigStream ) {
        return;
    }
    try {
        m_Config.reset(new CVornRegistry(*m_ConfigStream));
    } catch (const CException& e) {
        ERR_POST(Warning << "Format configuration .vornrc cannot be read: " << e.GetMsg());
    }
}

// Builds the row for one alignment on the heap; x_InitDefline stores it in m_Rows, which takes
// ownership. The rank passed in counts from zero and the stored one from one, so the row of rank 1
// is m_Rows[0]. x_SubjectUrl depends on that relation to find a row again.
CShowTovinDefline::SScoreInfo* CShowTovinDefline::x_GetScoreInfo(const CSeq_align& aln,
                                                                  int rank)
{
    int score = 0, sum_n = 0, num_ident = 0;
    double bits = 0, evalue = 0;
    std::list<std::string> use_this_seq;
    CAlignFormatUtil::GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, use_this_seq);
    std::string evalue_text, bits_text, total_text, raw_text;
    CAlignFormatUtil::GetScoreString(evalue, bits, 0, score, evalue_text, bits_text, total_text,
                                     raw_text);
    SScoreInfo* row = new SScoreInfo;
    row->useThisSeq = use_this_seq;
    row->bitScoreText = bits_text;
    row->rawScoreText = raw_text;
    row->evalueText = evalue_text;
    // A sum count of -1 is shown as 1, so the N column has a plain count for such a hit.
    row->sumN = sum_n == -1 ? 1 : sum_n;
    row->subjectId.Reset(&aln.GetSeq_id(1));
    row->rank = rank + 1;
    row->subjectRange = CRange<TSeqPos>(0, 0);
    return row;
}

// Turns the alignments into rows and measures the columns, so it has to run before
// x_DisplayDefline. Just the first of several neighbouring alignments with the same subject yields
// a row, and its scores stand for the subject. The input therefore has to keep a subject's
// alignments together: the order A, A, B, A gives three rows, with A listed twice.
void CShowTovinDefline::x_InitDefline(void)
{
    // The widths start at those of the headings, 6 for the bits caption, 5 for Value and 1 for N,
    // and then grow with the rows. An E-value text of six characters such as 2e-105 widens its
    // column from 5 to 6.
    m_SumNWidth = 1;
    m_ScoreWidth = s_BitsCaption().size();
    m_EvalueWidth = std::string(kValue).size();
    if (m_Options & fDeflineHtml) {
        x_ReadConfig();
    }
    if (m_Alignments->Get().empty()  ||  m_MaxDescriptions == 0) {
        return;
    }
    CConstRef<CSeq_id> previous;
    bool first = true;
    bool query_is_na = false;
    int index = 0;
    size_t rows = 0;
    for (const CRef<CSeq_align>& aln : m_Alignments->Get()) {
        const int i = index++;
        // The skipped span is half open and counts alignments, not subjects: a begin of 2 and an
        // end of 4 leave out the third and fourth alignment. The index advances for skipped
        // alignments too.
        if (m_SkipBegin <= i  &&  i < m_SkipEnd) {
            continue;
        }
        if (first) {
            CBioseq_Handle query = m_Scope->GetBioseqHandle(aln->GetSeq_id(0));
            // The query type is read once, from the first alignment that is not skipped. A query
            // the scope cannot resolve counts as not nucleotide.
            query_is_na = query  &&  query.IsNa();
        }
        const CSeq_id& subject = aln->GetSeq_id(1);
        const bool same = !first  &&  subject.Compare(*previous) == CSeq_id::eSeqIdMatch_Yes;
        first = false;
        if ( !same ) {
            SScoreInfo* row = x_GetScoreInfo(*aln, int(rows));
            m_Rows.push_back(row);
            m_ScoreWidth = std::max(m_ScoreWidth, row->bitScoreText.size());
            m_EvalueWidth = std::max(m_EvalueWidth, row->evalueText.size());
            m_SumNWidth = std::max(m_SumNWidth, s_Digits(row->sumN));
            ++rows;
        }
        // Updated for repeated subjects as well, so the comparison is with the alignment just
        // before and not with the last row's.
        previous.Reset(&subject);
        // Stopping as soon as the last wanted row exists loses nothing: later alignments of that
        // subject would not add a row or change its scores.
        if (rows >= m_MaxDescriptions) {
            break;
        }
    }
    // This comes last because the check walks the finished rows. It can load many subjects, so it
    // is run just for an HTML list with linkouts in which neither the database nor the query is
    // nucleotide.
    if ((m_Options & fDeflineHtml)  &&  (m_Options & fDeflineLinkout)  &&  !m_DbIsNucleotide  &&
        !query_is_na) {
        m_HasStructureLink = x_CheckForStructureLink();
    }
}

// Whether a subject has a structure among its links; at most a couple of
// hundred loaded subjects are asked.
bool CShowTovinDefline::x_CheckForStructureLink(void)
{
    int asked = 0;
    for (const SScoreInfo* row : m_Rows) {
        CBioseq_Handle handle = m_Scope->GetBioseqHandle(*row->subjectId);
        if ( !handle ) {
            continue;
        }
        CConstRef<CTovin_def_line_set> deflines = s_Deflines(handle);
        if (deflines) {
            for (const CRef<CTovin_def_line>& line : deflines->Get()) {
                if ( !line->IsSetLinks() ) {
                    continue;
                }
                for (int link : line->GetLinks()) {
                    if (link & 0x4) {
                        return true;
                    }
                }
            }
        }
        // The test follows the lookup, and subjects that fail to load are not counted. The counter
        // is 0 at the first loaded subject and 201 at the 202nd, which is thus the last one asked.
        if (asked > 200) {
            return false;
        }
        ++asked;
    }
    return false;
}

// Built as a string: the request ids and the search term have no bound.
std::string CShowTovinDefline::x_StructureLink(const std::string& domain) const
{
    // The request id and the search term are encoded here, but domain is inserted as it is. The
    // caller has to pass a finished, encoded parameter or an empty string.
    return std::string("<a href=\"<@protocol@>//") + WebHost() +
           "/Structure/ctovin/ctovin.cgi?tovin_RID=" + NStr::URLEncode(m_RequestId) +
           "&tovin_rep_gi=0&hit=0&" + domain + "&tovin_view=overview&hsp=0&taxname=" +
           (m_SearchTerm.empty() ? "none" : NStr::URLEncode(m_SearchTerm)) +
           "&client=tovin\">Related Structures</a>";
}

// Fills a record from a loaded subject. The fields are reset first, and the display id is chosen
// before the links and the title because both are built from it. An exception may leave the record
// half filled; x_GetDeflineInfo catches it and puts fallback values in place.
void CShowTovinDefline::x_FillDeflineAndId(const CBioseq_Handle& handle, const CSeq_id& aln_id,
                                           std::list<std::string>& use_this_seq,
                                           SDeflineInfo* sdl, int rank)
{
    CConstRef<CTovin_def_line_set> deflines = s_Deflines(handle);
    sdl->defline.clear();
    sdl->idUrl.clear();
    sdl->scoreUrl.clear();
    sdl->gi = 0;
    sdl->linkout = 0;
    sdl->taxid = 0;
    sdl->isNew = false;
    sdl->wasChecked = false;

    if (m_SequenceStatus) {
        const auto found = m_SequenceStatus->find(s_ContentLabelWithVersion(aln_id));
        if (found != m_SequenceStatus->end()) {
            const int status = found->second;
            // After the first iteration a status counts only if its 0x4 bit is set. Then a clear
            // 0x1 bit means new and a set 0x2 bit means checked: 0x6 gives a new, checked hit,
            // while 0x3 leaves both flags false. In the first iteration the 0x4 bit is not needed.
            if (m_IterationStatus == eIterFirst  ||  (status & 0x4)) {
                sdl->isNew = !(status & 0x1);
                sdl->wasChecked = (status & 0x2) != 0;
            }
        } else {
            // A sequence without a recorded status is new in the first iteration and unmarked in
            // the others.
            sdl->isNew = m_IterationStatus == eIterFirst;
        }
    }

    TGi gi = 0;
    int taxid = 0;
    std::string label;
    // The display id may differ from the aligned one, since use_this_seq takes part in the choice.
    // The aligned id is therefore kept separately in alignedIdFasta.
    sdl->id = CAlignFormatUtil::GetDisplayIds(handle, aln_id, use_this_seq, &gi, &taxid, &label);
    sdl->gi = gi;
    sdl->taxid = taxid;
    sdl->displayIdText = label;
    sdl->alignedIdFasta = aln_id.AsFastaString();

    if (m_Options & fDeflineHtml) {
        const std::string label = s_ContentLabelWithVersion(*sdl->id);
        // The score links to a target within the page named after the gi, or after the versioned
        // label when there is no gi. With templates set, the bare target name is stored; otherwise
        // it is a complete opening anchor. A query number of 2 puts _2_ before the name, which
        // keeps the targets of several queries on one page apart.
        const std::string target =
            CAlignFormatUtil::AnchorName(gi != 0 ? NStr::IntToString(gi) : label);
        if (m_Templates) {
            sdl->scoreUrl = target;
        } else {
            sdl->scoreUrl = "<a href=#";
            if (m_AnchorQueryNumber >= 0) {
                sdl->scoreUrl += "_" + NStr::IntToString(m_AnchorQueryNumber) + "_";
            }
            sdl->scoreUrl += target + ">";
        }
        // A taxid goes into the link just for a local display id, taken from the first line that
        // has one. Otherwise -1 is passed on.
        int url_taxid = -1;
        if (sdl->id->IsLocal()  &&  deflines) {
            for (const CRef<CTovin_def_line>& line : deflines->Get()) {
                if (line->IsSetTaxid()) {
                    url_taxid = line->GetTaxid();
                    break;
                }
            }
        }
        sdl->idUrl = x_SubjectUrl(aln_id, gi, label, sdl->linkout, rank, url_taxid, true);
    }

    // The title should belong to the id that is shown, so the sequence is looked up again by that
    // id; the aligned subject's handle serves if this finds nothing.
    CBioseq_Handle shown = m_Scope->GetBioseqHandle(*sdl->id);
    sdl->defline = GenerateTitle(shown ? shown : handle);

    // The titles of the other database entries of the same sequence.
    sdl->fullDefline = sdl->defline;
    if ( !deflines ) {
        return;
    }
    for (const CRef<CTovin_def_line>& line : deflines->Get()) {
        if (sdl->fullDefline.size() > kMaxFullDeflineLength) {
            break;
        }
        const std::list<CRef<CSeq_id>>& ids = line->GetSeqid();
        const TGi entry_gi = CAlignFormatUtil::FindGi(ids);
        CRef<CSeq_id> best = BestIdByWorstRank(ids);
        // An empty use_this_seq lets every entry through; a filled one limits the extra titles to
        // the entries it names.
        if ( !use_this_seq.empty()  &&
             !CAlignFormatUtil::MatchSeqInSeqList(entry_gi, best, use_this_seq) ) {
            continue;
        }
        if ( !line->IsSetTitle() ) {
            continue;
        }
        // The entry that holds the display id is left out, because the full text already begins
        // with the title of the shown sequence.
        bool shown_entry = false;
        for (const CRef<CSeq_id>& id : ids) {
            if (id->Compare(*sdl->id) == CSeq_id::eSeqIdMatch_Yes) {
                shown_entry = true;
            }
        }
        if (shown_entry  ||  !best) {
            continue;
        }
        sdl->fullDefline += " >";
        if ((m_Options & fDeflineShowGi)  &&  entry_gi > 0) {
            sdl->fullDefline += "gi|" + NStr::IntToString(entry_gi) + "|";
        }
        sdl->fullDefline += s_FastaLabel(*best) + " " + line->GetTitle();
    }
}

// The opening anchor of the subject's sequence link, or empty.
std::string CShowTovinDefline::x_SubjectUrl(const CSeq_id& aln_id, TGi gi,
                                            const std::string& accession, int linkout, int rank,
                                            int taxid, bool row_range)
{
    const std::string tool_url = m_Config ? m_Config->Get(m_ServiceType, "TOOL_URL") : "";
    // These are the values for a caller without a row. The rank is checked against m_Rows because
    // GetDeflineInfo numbers its own ids and can be called with no rows built.
    CRange<TSeqPos> range(0, 1);
    bool flip = false;
    if (row_range  &&  rank >= 1  &&  size_t(rank) <= m_Rows.size()) {
        range = m_Rows[size_t(rank) - 1]->subjectRange;
        flip = m_Rows[size_t(rank) - 1]->flip;
    }
    CAlignFormatUtil::SSeqURLInfo info(tool_url, m_ServiceType, m_DbIsNucleotide, m_DatabaseName,
                                       m_RequestId, m_QueryNumber, gi, accession, linkout, rank,
                                       false, (m_Options & fDeflineNewWindow) != 0, range, flip,
                                       taxid);
    if (row_range  &&  m_Config) {
        info.resourceBaseUrl = m_Config->Get(m_ServiceType, "RESOURCE_URL");
    }
    info.templatedUrls = m_Templates != nullptr;
    info.extendedView = m_Templates  &&  m_Templates->advancedView;
    return CAlignFormatUtil::GetIDUrl(&info, aln_id, *m_Scope);
}

// Returns a record for every id, even one that cannot be loaded, and the caller owns it. With an
// empty handle the record keeps the given id and the title Unknown.
CShowTovinDefline::SDeflineInfo* CShowTovinDefline::x_GetDeflineInfo(
    CConstRef<CSeq_id> id, std::list<std::string>& use_this_seq, int rank)
{
    SDeflineInfo* sdl = new SDeflineInfo;
    sdl->id = id;
    sdl->defline = "Unknown";
    try {
        CBioseq_Handle handle = m_Scope->GetBioseqHandle(*id);
        if (handle) {
            x_FillDeflineAndId(handle, *id, use_this_seq, sdl, rank);
        }
    } catch (const CException&) {
        // The filling may have stopped halfway, so the fields set so far are put back: the aligned
        // id returns, and the gi is taken from that id alone. The score link is cleared, which
        // makes x_DisplayDefline print the score as plain text.
        sdl->defline = "Unknown";
        sdl->isNew = false;
        sdl->wasChecked = false;
        sdl->linkout = 0;
        sdl->gi = id->IsGi() ? id->GetGi() : 0;
        sdl->id = id;
        sdl->idUrl.clear();
        if (m_Options & fDeflineHtml) {
            // The fallback must not fail again for a subject the scope lacks.
            try {
                sdl->idUrl = x_SubjectUrl(*id, sdl->gi, s_ContentLabelWithVersion(*id), 0, rank,
                                          0, false);
            } catch (const CException&) {
                sdl->idUrl.clear();
            }
        }
        sdl->scoreUrl.clear();
    }
    return sdl;
}

// The records come back in the order of the ids, one for each, and the caller has to delete them.
// A fresh, empty use_this_seq per id means that no entry is filtered out.
std::vector<CShowTovinDefline::SDeflineInfo*> CShowTovinDefline::GetDeflineInfo(
    const std::vector<CConstRef<CSeq_id>>& seqids)
{
    std::vector<SDeflineInfo*> records;
    for (size_t i = 0; i < seqids.size(); ++i) {
        std::list<std::string> use_this_seq;
        records.push_back(x_GetDeflineInfo(seqids[i], use_this_seq, int(i) + 1));
    }
    return records;
}

void CShowTovinDefline::DisplayTovinDefline(std::ostream& out)
{
    x_InitDefline();
    if (m_HasStructureLink) {
        // With a cached domain search the domain parameter is left empty, so the link carries just
        // the request id of this search.
        const bool cached = m_DomainRequestId.find("data_cache") != std::string::npos;
        out << x_StructureLink(cached ? std::string()
                                      : "tovin_CD_RID=" + NStr::URLEncode(m_DomainRequestId))
            << "\n\n";
    }
    x_DisplayDefline(out);
}

// Prints the headings and then a line for each row, using the widths measured by x_InitDefline.
// Padding is worked out from the plain text, before HTML encoding, so that escapes and tags do not
// shift the columns.
void CShowTovinDefline::x_DisplayDefline(std::ostream& out)
{
    const int line_length = int(m_LineLength);
    if ( !(m_Options & fDeflineNoHeader) ) {
        // The first and the repeat iteration get the column headings, and the repeat one adds its
        // own line below them. For new sequences a single heading is enough, as their list follows
        // one that has the columns.
        if (m_IterationStatus == eIterFirst  ||  m_IterationStatus == eIterRepeat) {
            CAlignFormatUtil::AddSpace(out, line_length + 2);
            x_WriteBlankImages(out);
            out << kScore;
            CAlignFormatUtil::AddSpace(out, int(m_ScoreWidth) - int(std::string(kScore).size()));
            CAlignFormatUtil::AddSpace(out, 2);
            CAlignFormatUtil::AddSpace(out, 2);
            out << kE << "\n";

            out << kHeader;
            x_WriteBlankImages(out);
            CAlignFormatUtil::AddSpace(out, line_length - int(std::string(kHeader).size()));
            // One space here against two in the hit lines puts the opening bracket of the caption
            // one column left of the scores. With a line length of 60, the caption starts at
            // offset 61 and the scores at 62, under the word Score.
            CAlignFormatUtil::AddSpace(out, 1);
            out << s_BitsCaption();
            CAlignFormatUtil::AddSpace(out, int(m_ScoreWidth) - int(s_BitsCaption().size()));
            CAlignFormatUtil::AddSpace(out, 2);
            out << kValue;
            if (m_Options & fDeflineShowSumN) {
                CAlignFormatUtil::AddSpace(out,
                                           int(m_EvalueWidth) - int(std::string(kValue).size()));
                CAlignFormatUtil::AddSpace(out, 2);
                out << kN;
            }
            out << "\n";
            if (m_IterationStatus == eIterRepeat) {
                out << kRepeatHeader << "\n";
            }
        } else if (m_IterationStatus == eIterNew) {
            out << kNewSeqHeader << "\n";
        }
        out << "\n";
    }

    bool first_new = true;
    for (SScoreInfo* row : m_Rows) {
        // x_GetDeflineInfo hands over a plain pointer; holding it here frees each record at the
        // end of its line, so a long list does not pile them up.
        std::unique_ptr<SDeflineInfo> sdl(
            x_GetDeflineInfo(row->subjectId, row->useThisSeq, row->rank));
        const bool html = (m_Options & fDeflineHtml) != 0;
        if (html) {
            x_WriteHtmlMarks(out, *sdl, first_new);
            out << sdl->idUrl;
        }
        int written = 0;
        if ((m_Options & fDeflineShowGi)  &&  sdl->gi > 0) {
            const std::string gi = "gi|" + NStr::IntToString(sdl->gi) + "|";
            out << gi;
            written = int(gi.size());
        }
        if (sdl->id.NotEmpty()) {
            const std::string fasta = sdl->id->AsFastaString();
            // A placeholder id means nothing to a reader, so it is not printed, and the
            // description moves up to fill the room.
            if ( !s_IsPlaceholderId(fasta) ) {
                std::string text;
                if (m_Options & fDeflineFullIds) {
                    text = fasta;
                } else if ((m_Options & fDeflineShowGi)  &&  !sdl->id->IsGi()) {
                    text = fasta;
                } else {
                    text = CAlignFormatUtil::GetBareId(*sdl->id);
                }
                // A local id is shown without its type prefix, even when full ids are asked for:
                // lcl|abc becomes abc.
                if (text.compare(0, 4, "lcl|") == 0) {
                    text = fasta.substr(4);
                }
                out << (html ? CHTMLHelper::HTMLEncode(text) : text);
                written += int(text.size());
            }
        }
        if (html  &&  !sdl->idUrl.empty()) {
            out << "</a>";
        }
        std::string description = "  " + sdl->defline;
        // The two leading blanks count as description. With a line length of 60, an id of 12 and a
        // description of 70, keep is 60 - 12 - 3 = 45, and 45 characters plus the dots fill the
        // line exactly. If the id leaves no room, the dots are still written and the line runs
        // over. Cutting before encoding avoids splitting an escape.
        if (written + int(description.size()) > line_length) {
            const int keep = line_length - written - int(std::string(kEllipsis).size());
            description = (keep > 0 ? description.substr(0, size_t(keep)) : std::string()) +
                          kEllipsis;
        }
        out << (html ? CHTMLHelper::HTMLEncode(description) : description);
        CAlignFormatUtil::AddSpace(out, line_length - int(description.size()) - written);
        out << "  ";
        if (html  &&  !sdl->scoreUrl.empty()) {
            out << sdl->scoreUrl << row->bitScoreText << "</a>";
        } else {
            out << row->bitScoreText;
        }
        CAlignFormatUtil::AddSpace(out, int(m_ScoreWidth) - int(row->bitScoreText.size()));
        out << "  " << row->evalueText;
        CAlignFormatUtil::AddSpace(out, int(m_EvalueWidth) - int(row->evalueText.size()));
        if (m_Options & fDeflineShowSumN) {
            out << "  " << row->sumN;
            CAlignFormatUtil::AddSpace(out, int(m_SumNWidth) - int(s_Digits(row->sumN)));
        }
        if (html  &&  (m_Options & fDeflineLinkout)) {
            if ( !sdl->linkoutUrls.empty() ) {
                out << " ";
            }
            for (const std::string& link : sdl->linkoutUrls) {
                out << link;
            }
        }
        out << "\n";
    }
}

// Keeps the HTML headings above the columns of lines with marks and boxes.
void CShowTovinDefline::x_WriteBlankImages(std::ostream& out) const
{
    if ( !(m_Options & fDeflineHtml) ) {
        return;
    }
    const bool marks = (m_Options & fDeflineNewSeqMarks) != 0;
    const bool boxes = (m_Options & fDeflineCheckbox) != 0;
    // Marks and boxes each reserve one pair of blank images, 45 pixels wide in all; with both
    // options the heading moves by two pairs.
    for (int i = int(marks) + int(boxes);  i > 0;  --i) {
        out << kBlankNewMark << kBlankCheckedMark;
    }
}

// The marks and check box in front of an HTML hit line with a gi.
void CShowTovinDefline::x_WriteHtmlMarks(std::ostream& out, const SDeflineInfo& sdl,
                                         bool& first_new) const
{
    if (sdl.gi <= 0) {
        return;
    }
    if (m_Options & fDeflineNewSeqMarks) {
        if (sdl.isNew) {
            if (first_new) {
                out << kFirstNewAnchor;
                first_new = false;
            }
            out << kNewSeqMark;
        } else {
            out << kBlankNewMark;
        }
        out << (sdl.wasChecked ? kCheckedMark : kBlankCheckedMark);
    }
    const std::string gi = NStr::IntToString(sdl.gi);
    // The preselected box takes precedence over the plain one. Its hidden good_GI field is
    // submitted even if the user clears the box, so the receiver still learns which hits were
    // preselected.
    if (m_Options & fDeflineCheckboxChecked) {
        out << "<INPUT TYPE=\"checkbox\" NAME=\"checked_GI\" VALUE=\"" << gi
            << "\" CHECKED>  <INPUT TYPE=\"hidden\" NAME =\"good_GI\" VALUE = \"" << gi
            << "\">";
    } else if (m_Options & fDeflineCheckbox) {
        out << "<INPUT TYPE=\"checkbox\" NAME=\"checked_GI\" VALUE=\"" << gi << "\">  ";
    }
}

// Gives one new id per original, in the same order. A placeholder is replaced by a local id made
// from the first word of the title: the title "contig7 assembled region" gives contig7. If the
// title has no first word, the placeholder is copied. Since the results are separate objects,
// changing them leaves the originals alone.
void CShowTovinDefline::GetSeqIdList(const CBioseq_Handle& bh,
                                     const std::vector<CConstRef<CSeq_id>>& original_seqids,
                                     std::list<CRef<CSeq_id>>& seqid_list)
{
    seqid_list.clear();
    for (const CConstRef<CSeq_id>& id : original_seqids) {
        CRef<CSeq_id> next(new CSeq_id);
        const std::string word =
            s_IsPlaceholderId(id->AsFastaString()) ? s_FirstWord(GenerateTitle(bh)) : "";
        if (word.empty()) {
            next->Assign(*id);
        } else {
            next->SetLocal().SetStr(word);
        }
        seqid_list.push_back(next);
    }
}

void CShowTovinDefline::GetSeqIdList(const CBioseq_Handle& bh,
                                     std::list<CRef<CSeq_id>>& seqid_list)
{
    std::vector<CConstRef<CSeq_id>> ids;
    for (const CSeq_id_Handle& idh : bh.GetId()) {
        ids.push_back(idh.GetSeqId());
    }
    GetSeqIdList(bh, ids, seqid_list);
}

// Joins the first gi, if wanted, and the best-scoring id with a bar, and gives a local id without
// its type prefix. When the best id is itself a gi it is not added again, so without show_gi such
// a list gives an empty text.
std::string CShowTovinDefline::GetSeqIdListString(const std::list<CRef<CSeq_id>>& id,
                                                  bool show_gi)
{
    CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(id, CSeq_id::Score);
    std::string text;
    bool wrote_gi = false;
    if (show_gi) {
        for (const CRef<CSeq_id>& one : id) {
            if (one->IsGi()) {
                text = one->AsFastaString();
                wrote_gi = true;
                break;
            }
        }
    }
    if (best  &&  !best->IsGi()) {
        if (wrote_gi) {
            text += "|";
        }
        if (best->IsLocal()) {
            std::string label;
            best->GetLabel(&label, CSeq_id::eLabelType_Content, 0);
            text += label;
        } else {
            text += best->AsFastaString();
        }
    }
    return text;
}

// Builds the id and the joined title of a sequence from its stored entries, or from the handle's
// own ids and a generated title when it has none; the gi filter does not apply in that second
// case. An empty handle leaves both output strings as they were.
void CShowTovinDefline::GetBioseqHandleDeflineAndId(const CBioseq_Handle& handle,
                                                    std::list<TGi>& use_this_gi,
                                                    std::string& seqid, std::string& defline,
                                                    bool show_gi, TGi this_gi_first)
{
    if ( !handle ) {
        return;
    }
    CRef<CTovin_def_line_set> deflines = s_OwnDeflines(handle);
    if ( !deflines ) {
        std::list<CRef<CSeq_id>> ids;
        GetSeqIdList(handle, ids);
        seqid = GetSeqIdListString(ids, show_gi);
        defline = GenerateTitle(handle);
        return;
    }
    // The order matters from here on, because the first titled entry that passes the filter
    // supplies the id and opens the title.
    deflines->PutTargetGiFirst(int(this_gi_first));
    bool have_title = false;
    for (const CRef<CTovin_def_line>& line : deflines->Get()) {
        const std::list<CRef<CSeq_id>>& ids = line->GetSeqid();
        const TGi gi = CAlignFormatUtil::FindGi(ids);
        // With a gi list given, an entry without a gi is dropped as well as one whose gi is not in
        // the list.
        if ( !use_this_gi.empty()  &&
             (gi <= 0  ||
              std::find(use_this_gi.begin(), use_this_gi.end(), gi) == use_this_gi.end()) ) {
            continue;
        }
        // The id is rewritten until a title is found, so that both come from the same entry. If no
        // entry that passes has a title, the id of the last one stays and defline is not touched.
        if ( !have_title ) {
            seqid = GetSeqIdListString(ids, show_gi);
        }
        if ( !line->IsSetTitle() ) {
            continue;
        }
        if ( !have_title ) {
            defline = line->GetTitle();
            have_title = true;
            continue;
        }
        CRef<CSeq_id> best = BestIdByWorstRank(ids);
        // An entry without a usable id ends the joining, and the titles gathered up to then are
        // kept.
        if ( !best ) {
            break;
        }
        defline += " >";
        if (gi > 0  &&  show_gi) {
            defline += "gi|" + NStr::IntToString(gi) + "|";
        }
        defline += s_FastaLabel(*best) + " " + line->GetTitle();
    }
}

}  // namespace align_format
}  // namespace vorn
