// The description list as a sortable table: one row per subject over all
// its HSPs, column headings that link to the same page sorted again.

#include <objtools/align_format/defline_list.hpp>
#include "align_format_state.hpp"

#include <cgi/cgictx.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

const char* const kTableHeader = "Sequences producing significant alignments:";

// Counts characters as printed, so a minus sign takes a place too: 100 gives 3 and -5 gives 2. The
// column widths of the plain text table rest on it.
size_t s_Digits(int value)
{
    return NStr::IntToString(value).size();
}


// Writes one heading. In plain text it is the caption padded to the column width plus two blanks.
// In HTML it is a link that asks for the same page with this column's two sort values.
// `query_text` goes into the href as it is, so it must be encoded already and must not hold
// DISPLAY_SORT or HSP_SORT, which are appended here.
void s_WriteColumnHeader(std::ostream& out, int current_sort, const std::string& query_text,
                         int display_sort, int hsp_sort, const std::string& caption,
                         size_t width, bool html)
{
    if ( !html ) {
        out << caption;
        CAlignFormatUtil::AddSpace(out, int(width) - int(caption.size()));
        CAlignFormatUtil::AddSpace(out, 2);
        return;
    }
    // The column the page is sorted by gets the class "sel", so exactly the heading whose
    // `display_sort` equals the current one is marked.
    out << (current_sort == display_sort ? "<th class=\"sel\">" : "<th>")
        << "<a href=\"Tovin.cgi?" << "CMD=Get&" << query_text << "&DISPLAY_SORT=" << display_sort
        << "&HSP_SORT=" << hsp_sort << "#sort_mark\">" << caption << "</a></th>\n";
}

// The request's parameters without those named, ready for an href.
std::string s_RedrawQuery(CCgiContext* context, std::map<std::string, std::string> dropped)
{
    std::string query;
    if (context) {
        CAlignFormatUtil::BuildFormatQueryString(*context, dropped, query);
    }
    // The encoding turns each "&" between parameters into "&amp;", so callers put the result into
    // an attribute without encoding it again.
    return CHTMLHelper::HTMLEncode(query);
}

}  // namespace

// Without a web request tables are unsorted, their heading links repeat
// no request parameters and no list is split into groups.
std::string RequestValue(const CCgiContext* context, const std::string& name)
{
    return context ? context->GetRequestValue(name).GetValue() : std::string();
}

// Leaves `number` untouched when the parameter is missing, empty or not a number, so a caller can
// set its default first and ignore the result, as the sorting of the table does.
bool RequestNumber(const CCgiContext* context, const std::string& name, int& number)
{
    const std::string value = RequestValue(context, name);
    if (value.empty()) {
        return false;
    }
    try {
        number = NStr::StringToInt(value);
    } catch (const CStringException&) {
        return false;
    }
    return true;
}

// Pairs in a vector rather than a map, so a name that occurs more than once among the entries
// keeps all its values.
std::vector<std::pair<std::string, std::string>> RequestEntries(const CCgiContext* context)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (context) {
        for (const auto& entry : context->GetRequest().GetEntries()) {
            entries.emplace_back(entry.first, entry.second.GetValue());
        }
    }
    return entries;
}

// The rows, the column widths and the structure link flag are all set by the first call, so it has
// to come before the flag is tested and the table is written.
void CShowTovinDefline::DisplayTovinDeflineTable(std::ostream& out)
{
    x_InitDeflineTable();
    if (m_HasStructureLink) {
        out << x_StructureLink(m_DomainRequestId) << "\n\n";
    }
    x_DisplayDeflineTable(out);
}

// Sums up all HSPs of one subject as a new row that the caller takes over. An empty set gives null
// and no row. `index` counts from 0, the rank in the row from 1.
CShowTovinDefline::SScoreInfo* CShowTovinDefline::x_GetScoreInfoForTable(
    const CSeq_align_set& aln, int index)
{
    if (aln.Get().empty()) {
        return nullptr;
    }
    std::unique_ptr<CAlignFormatUtil::SSeqAlignSetCalcParams> params(
        CAlignFormatUtil::GetSeqAlignSetCalcParamsFromASN(aln));
    // Scores stored in the alignments are preferred. If they give no result or count no HSP, the
    // values are computed from the alignments, which needs `m_QueryLength` to be set before the
    // first row is made.
    if ( !params  ||  params->hspCount == 0 ) {
        params.reset(CAlignFormatUtil::GetSeqAlignSetCalcParams(aln, m_QueryLength,
                                                                m_TranslatedAlignments));
    }
    std::string evalue_text, bits_text, total_text, raw_text;
    CAlignFormatUtil::GetScoreString(params->eValue, params->bitScore, params->totalBitScore,
                                     params->rawScore, evalue_text, bits_text, total_text,
                                     raw_text);
    SScoreInfo* row = new SScoreInfo;
    row->useThisSeq = params->useThisSeqs;
    row->bitScoreText = bits_text;
    row->rawScoreText = raw_text;
    row->evalueText = evalue_text;
    row->totalBitScoreText = total_text;
    // -1 stands for a sum count that was not set, and the table then shows 1, a hit that rests on
    // a single HSP.
    row->sumN = params->sumN == -1 ? 1 : params->sumN;
    row->match = params->identities;
    row->masterCoveredLength = params->queryCoveredLength;
    row->alignLength = params->alignLength;
    row->percentCoverage = params->percentCoverage;
    row->percentIdentity = params->percentIdentity;
    row->subjectId = params->subjectId;
    // When the parameters carry no subject id, the id in row 1 of the first alignment serves. This
    // is why the empty set had to be turned away at the top.
    if ( !row->subjectId ) {
        row->subjectId.Reset(&aln.Get().front()->GetSeq_id(1));
    }
    row->rank = index + 1;
    row->hspCount = params->hspCount;
    row->totalLength = params->totalAlignLength;
    row->subjectRange = params->subjectRange;
    row->flip = params->strandsDiffer;
    return row;
}

// Groups neighbouring alignments of the same subject and makes a row of each group, while the
// column widths grow with the rows. The whole list has to be read before anything is printed,
// since the headings already use the final widths.
void CShowTovinDefline::x_InitDeflineTable(void)
{
    // Each column starts at the length of a caption, so "Max score" gives at least 9 characters,
    // and is only ever widened by the rows below.
    m_ScoreWidth = std::string("Max score").size();
    m_TotalScoreWidth = std::string("Total").size();
    m_IdentityWidth = std::string("Max ident").size();
    m_EvalueWidth = std::string("Value").size();
    m_SumNWidth = 1;
    m_CoverageWidth = std::string("Query coverage").size();
    if (m_Options & fDeflineHtml) {
        x_ReadConfig();
        // The order of the link-outs comes from the configuration of the service, if one is named.
        // The fixed order is used when nothing has been set by then.
        if ( !m_ServiceType.empty() ) {
            m_LinkoutOrder = m_Config->Get(m_ServiceType, "LINKOUT_ORDER");
        }
        if (m_LinkoutOrder.empty()) {
            m_LinkoutOrder = "G,U,E,S,B,R,M";
        }
    }
    // The table body divides by this length. It stays 1, never 0, when neither a query range nor
    // the query's sequence can be found.
    m_QueryLength = 1;

    // Turns a finished group into a row and widens the columns to fit it. A group without
    // alignments gives no row and leaves the widths alone.
    const auto add_row = [this](const CSeq_align_set& group, size_t rank) {
        SScoreInfo* row = x_GetScoreInfoForTable(group, int(rank));
        if ( !row ) {
            return;
        }
        m_Rows.push_back(row);
        m_ScoreWidth = std::max(m_ScoreWidth, row->bitScoreText.size());
        m_TotalScoreWidth = std::max(m_TotalScoreWidth, row->totalBitScoreText.size());
        m_IdentityWidth = std::max(m_IdentityWidth, s_Digits(row->percentIdentity));
        m_EvalueWidth = std::max(m_EvalueWidth, row->evalueText.size());
        m_SumNWidth = std::max(m_SumNWidth, s_Digits(row->sumN));
    };
    CSeq_align_set group;
    CConstRef<CSeq_id> previous;
    bool first = true;
    bool query_is_na = false;
    int index = 0;
    size_t rows = 0;
    for (const CRef<CSeq_align>& aln : m_Alignments->Get()) {
        const int i = index++;
        // The skipped part is half open and counts alignments, not subjects: with 2 and 5 the
        // alignments 2, 3 and 4 are left out.
        if (m_SkipBegin <= i  &&  i < m_SkipEnd) {
            continue;
        }
        const CSeq_id& subject = aln->GetSeq_id(1);
        // The first alignment that is not skipped settles the query's length and type for the
        // whole table. That happens before any group is closed, because the rows may need the
        // length. A query range takes precedence over the full sequence length.
        if (first) {
            CBioseq_Handle query = m_Scope->GetBioseqHandle(aln->GetSeq_id(0));
            query_is_na = query  &&  query.IsNa();
            if (m_QueryRange) {
                m_QueryLength = int(m_QueryRange->GetLength());
            } else if (query) {
                m_QueryLength = int(query.GetBioseqLength());
            }
        } else if (subject.Compare(*previous) != CSeq_id::eSeqIdMatch_Yes) {
            // A new subject closes the group of the one before. Only neighbours are compared, so
            // the alignments of a subject must stand together: subjects A, A, B, A would give
            // three rows, two of them for A.
            add_row(group, rows);
            group.Set().clear();
            ++rows;
        }
        first = false;
        if (rows < m_MaxDescriptions) {
            group.Set().push_back(aln);
        }
        previous.Reset(&subject);
        // With a limit of 2 and subjects A, B, C, the first alignment of C closes B and raises
        // `rows` to 2. It is not stored itself, so the loop ends with an empty group and no third
        // row.
        if (rows >= m_MaxDescriptions) {
            break;
        }
    }
    // No further subject follows to close the last group, so it is added here. It is empty if the
    // limit ended the loop or there was nothing to show.
    if ( !group.Get().empty() ) {
        add_row(group, rows);
    }
    // A structure link is looked for only in HTML with link-outs on, and when neither the database
    // nor the query is nucleotide.
    if ((m_Options & fDeflineHtml)  &&  (m_Options & fDeflineLinkout)  &&  !m_DbIsNucleotide  &&
        !query_is_na) {
        m_HasStructureLink = x_CheckForStructureLink();
    }
}

// The headings are written only for the first or a repeated iteration. Later iterations go
// straight to a table body, and the closing tags follow in either case.
void CShowTovinDefline::x_DisplayDeflineTable(std::ostream& out)
{
    const bool html = (m_Options & fDeflineHtml) != 0;
    if (m_IterationStatus == eIterFirst  ||  m_IterationStatus == eIterRepeat) {
        x_WriteBlankImages(out);
        if ( !(m_Options & fDeflineNoHeader) ) {
            out << (html ? "<b>" : "") << kTableHeader << "\n";
            if (html) {
                out << "</b>" << "(Click headers to sort columns)\n";
            }
        }
        if (html) {
            out << "<div id=\"desctbl\">" << "<table id=\"descs\">\n" << "<thead>\n"
                << "<tr class=\"first\">\n" << "<th>Accession</th>\n" << "<th>Description</th>\n";
        }
        // Both sort parameters are dropped from the repeated request, since each heading adds its
        // own pair. Otherwise the link would carry them twice.
        const std::string query_text =
            s_RedrawQuery(m_CgiContext, {{"DISPLAY_SORT", ""}, {"HSP_SORT", ""}});
        // 0 is the number of the E value column, so that heading is marked when the request names
        // no valid sort.
        int current_sort = 0;
        RequestNumber(m_CgiContext, "DISPLAY_SORT", current_sort);
        s_WriteColumnHeader(out, current_sort, query_text, 1, 1, "Max score", m_ScoreWidth, html);
        s_WriteColumnHeader(out, current_sort, query_text, 2, 1, "Total score", m_TotalScoreWidth,
                            html);
        s_WriteColumnHeader(out, current_sort, query_text, 4, 0, "Query coverage",
                            m_CoverageWidth, html);
        s_WriteColumnHeader(out, current_sort, query_text, 0, 0, "E value", m_EvalueWidth, html);
        if (m_Options & fDeflineShowIdentity) {
            s_WriteColumnHeader(out, current_sort, query_text, 3, 3, "Max ident",
                                m_IdentityWidth, html);
        }
        if (m_Options & fDeflineShowSumN) {
            out << "<th>" << "N" << "</th>" << "\n";
        }
        if (m_Options & fDeflineLinkout) {
            out << "<th>Links</th>\n" << "</tr>\n" << "</thead>\n";
        }
        if (html) {
            out << "<tbody>\n";
        }
    } else if (html) {
        out << "<tbody>\n";
    }
    x_DisplayDeflineTableBody(out);
    if (html) {
        out << "</tbody>\n</table></div>\n";
    }
}

void CShowTovinDefline::x_DisplayDeflineTableBody(std::ostream& out)
{
    const bool html = (m_Options & fDeflineHtml) != 0;
    // Group headings need a nucleotide database, a web request and a mixed database. The request
    // is tested before it is dereferenced for the last condition.
    const bool groups = m_DbIsNucleotide  &&  m_CgiContext  &&
                        CAlignFormatUtil::IsMixedDatabase(*m_CgiContext);
    const std::string query_text =
        groups ? s_RedrawQuery(m_CgiContext, {{"DATABASE_SORT", ""}}) : std::string();
    bool first_new = true;
    bool first = true;
    bool previous_genomic = false;
    for (SScoreInfo* row : m_Rows) {
        std::unique_ptr<SDeflineInfo> sdl(
            x_GetDeflineInfo(row->subjectId, row->useThisSeq, row->rank));
        // This bit of the link-out mask tells genomic sequences from transcripts, and it alone
        // decides which group heading a row belongs under.
        const bool genomic = (sdl->linkout & 0x80) != 0;
        // A heading appears at the first row and wherever the kind changes from one row to the
        // next. The rows are not sorted here, so mixed input would repeat the headings.
        if (groups  &&  (first  ||  genomic != previous_genomic)) {
            const bool changed = !first;
            if (html) {
                out << "<tr>\n<th colspan=\"" << ((m_Options & fDeflineShowIdentity) ? 9 : 8)
                    << "\" class=\"l sp\">";
            }
            out << (genomic ? "Genomic sequences" : "Transcripts");
            // Only a group that is not at the top gets the "show first" link. Its DATABASE_SORT
            // value is 2 for genomic sequences and 1 for transcripts.
            if (html  &&  changed) {
                out << "<span class=\"slink\">" << " [<a href=\"Tovin.cgi?CMD=Get&" << query_text
                    << "&DATABASE_SORT=" << (genomic ? 2 : 1) << "#sort_mark\">show first</a>]</span>";
            }
            out << (html ? "</th></tr>\n" : ":\n");
        }
        first = false;
        previous_genomic = genomic;
        if (html) {
            out << "<tr>\n" << "<td class=\"l\">\n";
            x_WriteHtmlMarks(out, *sdl, first_new);
            out << sdl->idUrl;
        }
        if ((m_Options & fDeflineShowGi)  &&  sdl->gi > 0) {
            out << "gi|" << sdl->gi << "|";
        }
        if (sdl->id.NotEmpty()) {
            const std::string fasta = sdl->id->AsFastaString();
            // Ids of these two forms are numbers given to sequences without a real accession, so
            // no label is printed for them and the description has to identify the row.
            if (fasta.find("gnl|TV_ORD_ID") == std::string::npos  &&
                fasta.find("lcl|Subject_") == std::string::npos) {
                std::string label;
                sdl->id->GetLabel(&label, CSeq_id::eLabelType_Content,
                                  CSeq_id::fLabel_WithVersion);
                out << (html ? CHTMLHelper::HTMLEncode(label) : label);
            }
        }
        if (html) {
            // `idUrl` opens the anchor in front of the label, so the closing tag is due only when
            // it was not empty. The score link below follows the same rule.
            if ( !sdl->idUrl.empty() ) {
                out << "</a>";
            }
            out << "</td><td class=\"lim l\"><div class=\"lim\">";
        }
        const std::string description = "  " + sdl->defline;
        if (html) {
            out << CHTMLHelper::HTMLEncode(description) << "</div></td><td>";
        } else {
            out << description;
        }
        if (html  &&  !sdl->scoreUrl.empty()) {
            out << sdl->scoreUrl << row->bitScoreText << "</a>";
        } else {
            out << row->bitScoreText;
        }
        // Whole percent, rounded down: 150 covered positions of a query of 400 give 37.
        const int coverage = row->masterCoveredLength * 100 / m_QueryLength;
        if (html) {
            out << "</td>" << "<td>" << row->totalBitScoreText << "</td>" << "<td>" << coverage
                << "%</td>" << "<td>" << row->evalueText << "</td>";
        } else {
            CAlignFormatUtil::AddSpace(out, int(m_ScoreWidth) - int(row->bitScoreText.size()));
            out << "  " << " " << row->totalBitScoreText;
            CAlignFormatUtil::AddSpace(out, int(m_TotalScoreWidth) -
                                                int(row->totalBitScoreText.size()));
            out << "  " << coverage << "%";
            // The extra 1 is the percent sign, which the digit count does not include. A coverage
            // of 37 thus takes three places of the column.
            CAlignFormatUtil::AddSpace(out, int(m_CoverageWidth) - int(s_Digits(coverage)) - 1);
            out << "  " << row->evalueText;
            CAlignFormatUtil::AddSpace(out, int(m_EvalueWidth) - int(row->evalueText.size()));
        }
        if (m_Options & fDeflineShowIdentity) {
            const int identity = CAlignFormatUtil::GetPercentMatch(row->match, row->alignLength);
            if (html) {
                out << "<td>" << identity << "%</td>";
            } else {
                out << "  " << identity << "%";
                CAlignFormatUtil::AddSpace(out, int(m_IdentityWidth) - int(s_Digits(identity)));
            }
        }
        if (m_Options & fDeflineShowSumN) {
            if (html) {
                out << "<td>" << "  " << row->sumN << "</td>";
            } else {
                out << "  " << row->sumN;
                CAlignFormatUtil::AddSpace(out, int(m_SumNWidth) - int(s_Digits(row->sumN)));
            }
        }
        if (html  &&  (m_Options & fDeflineLinkout)) {
            out << "<td>";
            if ( !sdl->linkoutUrls.empty() ) {
                out << " ";
                for (const std::string& link : sdl->linkoutUrls) {
                    out << link;
                }
            }
            out << "</td>";
        }
        out << (html ? "</tr>" : "\n");
    }
}

}  // namespace align_format
}  // namespace vorn
