// The description list through the front end's templates: each table row
// fills a row template, in odd and even row classes.

#include <objtools/align_format/defline_list.hpp>
#include "align_format_state.hpp"

#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <memory>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// The limit counts characters before HTML encoding. Texts are cut first and encoded afterwards, so
// that a cut can never fall inside an entity such as "&amp;".
const size_t kMaxDescriptionLength = 4096;

// Longer texts end at the last blank of their first 4096 characters.
std::string s_TrimLongDescription(const std::string& text)
{
    if (text.size() <= kMaxDescriptionLength) {
        return text;
    }
    const std::string head = text.substr(0, kMaxDescriptionLength);
    const size_t blank = head.rfind(' ');
    // Without a blank the first 4096 characters are returned whole and without dots. Otherwise the
    // cut falls before the last blank, so that no word is split, and "..." marks it.
    return blank == std::string::npos ? head : head.substr(0, blank) + "...";
}

// The bare accession with its version, without the type prefix a FASTA id has. The result is plain
// text, so callers have to encode it for HTML.
std::string s_ContentLabel(const CSeq_id& id)
{
    std::string label;
    id.GetLabel(&label, CSeq_id::eLabelType_Content, CSeq_id::fLabel_WithVersion);
    return label;
}

}  // namespace

// Init and Display both choose by `m_Templates`, so the templates must be set before Init and not
// change until Display. Otherwise the rows of one layout would be prepared and the other one
// printed.
void CShowTovinDefline::Init(void)
{
    if (m_Templates) {
        x_InitDeflineTable();
    } else {
        x_InitDefline();
    }
}

void CShowTovinDefline::Display(std::ostream& out)
{
    if (m_Templates) {
        x_DisplayDeflineTableTemplate(out);
    } else {
        x_DisplayDefline(out);
    }
}

// Fills the heading above a group. The sort link asks for this group first, with 2 for genomic
// sequences and 1 for transcripts. Without `sort_link` its place is filled with nothing, so that
// the placeholder does not reach the page.
std::string CShowTovinDefline::x_FormatSeqSetHeaders(bool genomic, bool sort_link) const
{
    typedef CAlignFormatUtil U;
    std::string header = U::MapTemplate(m_Templates->seqSetHeaderTemplate, "defl_seqset_type",
                                        genomic ? "Genomic sequences" : "Transcripts");
    const std::string sort = sort_link ? U::MapTemplate(m_Templates->seqSetSortTemplate,
                                                        "database_sort", Int8(genomic ? 2 : 1))
                                       : std::string();
    // The link goes in last because it is a filled template of its own, placed into the finished
    // heading.
    return U::MapTemplate(header, "defl_header_sort", sort);
}

// Writes one filled row template for each prepared row, with a heading where the kind of sequence
// changes. The state that spans rows lives here: the odd or even class, the current group and
// whether a new sequence has been seen.
void CShowTovinDefline::x_DisplayDeflineTableTemplate(std::ostream& out)
{
    typedef CAlignFormatUtil U;
    const bool groups = m_DbIsNucleotide  &&  m_CgiContext  &&
                        CAlignFormatUtil::IsMixedDatabase(*m_CgiContext);
    std::string row_class = "odd";
    std::string group_id;
    bool first_new = true;
    bool first = true;
    bool previous_genomic = false;
    for (SScoreInfo* row : m_Rows) {
        std::unique_ptr<SDeflineInfo> sdl(
            x_GetDeflineInfo(row->subjectId, row->useThisSeq, row->rank));
        const bool genomic = (sdl->linkout & 0x80) != 0;
        std::string heading;
        // The first heading carries no sort link, as its group already stands at the top. Each
        // later change of kind gets one.
        if (groups  &&  (first  ||  genomic != previous_genomic)) {
            heading = x_FormatSeqSetHeaders(genomic, !first);
            // Kept beyond this row: the rows that follow without a heading still carry the id of
            // the group they belong to. It stays empty when the list has no groups.
            group_id = genomic ? "GnmSeq" : "Transcr";
            heading = U::MapTemplate(heading, "defl_header_id", group_id);
        }
        std::string line = x_FormatDeflineTableLine(sdl.get(), row, first_new);
        line = U::MapTemplate(line, "defl_header_id", group_id);
        line = U::MapTemplate(line, "firstSeq", first ? "firstSeq" : "");
        line = U::MapTemplate(line, "trtp", row_class);
        // Flipped for each row and not reset by a heading, so the classes alternate through the
        // whole list: odd, even, odd.
        row_class = row_class == "odd" ? "even" : "odd";
        out << heading << line;
        first = false;
        previous_genomic = genomic;
    }
}

// Fills the parts of a row that deal with choosing sequences for a further iteration and returns
// the row with its other placeholders still open. `first_new` is shared by all rows, so that the
// mark for the first new sequence is set once.
std::string CShowTovinDefline::x_FormatPsi(SDeflineInfo* sdl, bool& first_new) const
{
    typedef CAlignFormatUtil U;
    std::string text = m_Templates->rowTemplate;
    if (m_Options & fDeflineNewSeqMarks) {
        const bool mark = sdl->isNew  &&  first_new;
        // Cleared only after `mark` was worked out, so the first new row still gets the mark and
        // the later ones do not.
        if (sdl->isNew) {
            first_new = false;
        }
        text = U::MapTemplate(text, "first_new", mark ? m_Templates->firstNewTemplate : "");
        text = U::MapTemplate(text, "psi_new_gi", sdl->isNew ? "" : "hidden");
        // In the first iteration every sequence could count as new, so the highlight starts with
        // the second.
        const bool highlight = sdl->isNew  &&  m_Iteration > 1;
        text = U::MapTemplate(text, "psi_new_gi_hl", highlight ? "psi_new" : "");
        text = U::MapTemplate(text, "psi_new_gi_accs", highlight ? "psiNw" : "");
        text = U::MapTemplate(text, "psi_checked_gi", sdl->wasChecked ? "" : "hidden");
    }
    const bool checked = (m_Options & fDeflineCheckboxChecked) != 0;
    text = U::MapTemplate(text, "psi_good_gi", checked ? m_Templates->goodGiTemplate : "");
    text = U::MapTemplate(text, "gi_checked", checked ? "checked=\"checked\"" : "");
    return U::MapTemplate(text, "psiGi", Int8(sdl->gi));
}

// Takes the row template through one replacement after another. Templates that hold placeholders
// themselves, for the linked id and the score, must be put in before or be filled apart, as a
// placeholder can only be replaced once it is in the text.
std::string CShowTovinDefline::x_FormatDeflineTableLine(SDeflineInfo* sdl, SScoreInfo* row,
                                                        bool& first_new)
{
    typedef CAlignFormatUtil U;
    // The selection marks need a positive gi, since the gi is what identifies the chosen sequence.
    // Other rows start from the plain row template.
    const bool psi = sdl->gi > 0  &&  (m_Options & (fDeflineCheckbox | fDeflineCheckboxChecked));
    std::string line = psi ? x_FormatPsi(sdl, first_new) : m_Templates->rowTemplate;

    const std::string gi_text = (m_Options & fDeflineShowGi)  &&  sdl->gi > 0
                                    ? "gi|" + NStr::IntToString(sdl->gi) + "|"
                                    : std::string();
    std::string id_label;
    if (sdl->id.NotEmpty()) {
        const std::string fasta = sdl->id->AsFastaString();
        if (fasta.find("gnl|TV_ORD_ID") == std::string::npos  &&
            fasta.find("lcl|Subject_") == std::string::npos) {
            id_label = s_ContentLabel(*sdl->id);
        }
    }
    // Encoded once and used for both the linked and unlinked id and for the score link. `id_label`
    // stays plain, because it may serve as the full description below and is encoded there.
    const std::string id_text = CHTMLHelper::HTMLEncode(id_label);
    if (sdl->idUrl.empty()) {
        line = U::MapTemplate(line, "seq_info", gi_text + id_text);
    } else {
        std::string seq = U::MapTemplate(m_Templates->seqTemplate, "dfln_url", sdl->idUrl);
        seq = U::MapTemplate(seq, "dfln_target",
                             (m_Options & fDeflineNewWindow) ? "TARGET=\"PorvaneView\"" : "");
        // This brings the placeholders for the gi and the id into the row, so the two replacements
        // after it would find nothing if they came first.
        line = U::MapTemplate(line, "seq_info", seq);
        line = U::MapTemplate(line, "dfln_gi", gi_text);
        line = U::MapTemplate(line, "dfln_seqid", id_text);
    }
    const std::string title = sdl->defline.empty() ? "None provided" : sdl->defline;
    line = U::MapTemplate(line, "dfln_defline",
                          CHTMLHelper::HTMLEncode(s_TrimLongDescription(title)));
    // A missing full description is replaced by the label of the id. That too is empty when the id
    // is one of the numbered kinds left out above.
    const std::string full = sdl->fullDefline.empty() ? id_label : sdl->fullDefline;
    line = U::MapTemplate(line, "full_dfln_defline",
                          CHTMLHelper::HTMLEncode(s_TrimLongDescription(full)));
    if (sdl->scoreUrl.empty()) {
        line = U::MapTemplate(line, "score_info", row->bitScoreText);
    } else {
        std::string score = U::MapTemplate(m_Templates->scoreTemplate, "score_url", sdl->scoreUrl);
        score = U::MapTemplate(score, "bit_string", row->bitScoreText);
        score = U::MapTemplate(score, "score_seqid", id_text);
        line = U::MapTemplate(line, "score_info", score);
    }
    std::string dfln_id;
    const std::string fasta_id =
        CHTMLHelper::HTMLEncode(NStr::TruncateSpaces(sdl->alignedIdFasta));
    // A gi, where there is one, names the row in the page. Otherwise the accession label takes its
    // place. `dfln_id` itself stays unencoded, because it is also stored in the hit summary.
    if (sdl->gi != 0) {
        dfln_id = NStr::IntToString(sdl->gi);
        line = U::MapTemplate(line, "dfln_id", dfln_id);
        line = U::MapTemplate(line, "dflnFrm_id", dfln_id);
        line = U::MapTemplate(line, "dflnFASTA_id", fasta_id);
        line = U::MapTemplate(line, "dflnAccs",
                              sdl->id ? CHTMLHelper::HTMLEncode(sdl->id->AsFastaString()) : "");
    } else {
        dfln_id = sdl->id ? s_ContentLabel(*sdl->id) : std::string();
        line = U::MapTemplate(line, "dfln_id", CHTMLHelper::HTMLEncode(dfln_id));
        line = U::MapTemplate(line, "dflnFrm_id",
                              sdl->id ? CHTMLHelper::HTMLEncode(U::GetLabel(sdl->id, false))
                                      : std::string());
        line = U::MapTemplate(line, "dflnFASTA_id", fasta_id);
        line = U::MapTemplate(line, "dflnAccs", "");
    }
    // The four lists grow together, so the same index in each belongs to the same hit. Once
    // `maxHits` is reached, rows are still written but no longer recorded.
    if (m_HitSummary  &&  m_HitSummary->hitCount < m_HitSummary->maxHits) {
        m_HitSummary->ids.push_back(dfln_id);
        m_HitSummary->taxids.push_back(NStr::IntToString(sdl->taxid));
        m_HitSummary->coverages.push_back(NStr::IntToString(row->percentCoverage));
        m_HitSummary->identities.push_back(NStr::IntToString(row->percentIdentity));
        ++m_HitSummary->hitCount;
    }
    line = U::MapTemplate(line, "dfln_rid", NStr::URLEncode(m_RequestId));
    line = U::MapTemplate(line, "dfln_hspnum", Int8(row->hspCount));
    line = U::MapTemplate(line, "dfln_alnLen", Int8(row->totalLength));
    // The rank starts at 1 within this list, and the offset carries it on from earlier ones: rank
    // 3 with an offset of 100 shows as 103.
    line = U::MapTemplate(line, "dfln_tovin_rank", Int8(row->rank + m_RankOffset));
    line = U::MapTemplate(line, "total_bit_string", row->totalBitScoreText);
    line = U::MapTemplate(line, "percent_coverage", Int8(row->percentCoverage));
    line = U::MapTemplate(line, "evalue_string", row->evalueText);
    if (m_Options & fDeflineShowIdentity) {
        line = U::MapTemplate(line, "percent_identity", Int8(row->percentIdentity));
    }
    if (m_Options & fDeflineShowSumN) {
        line = U::MapTemplate(line, "sum_n", Int8(row->sumN));
    }
    std::string linkout;
    for (const std::string& link : sdl->linkoutUrls) {
        linkout += link;
    }
    // Filled even when there are no links, so that the placeholder disappears from the row.
    return U::MapTemplate(line, "linkout", linkout);
}

}  // namespace align_format
}  // namespace vorn
