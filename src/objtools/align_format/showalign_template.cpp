// The display parameters of a subject's definition lines, and the template
// mode of the pairwise view: the subject header, definition lines, score
// block, HSP links and sort links filled into the user's templates.

#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

typedef CAlignFormatUtil U;

// Subjects longer than this get a download link and segment links.
const TSeqPos kLongSubject = 10000;
// From this many definition lines on the further titles are shown.
const int kTitlesShownFrom = 9;

// The number starts at 0, so a parameter for which RequestNumber stores nothing reads as 0. HSP
// numbering then starts at the first HSP, and the sort links mark sorted_0.
int s_RequestInt(const CCgiContext* context, const std::string& name)
{
    int number = 0;
    RequestNumber(context, name, number);
    return number;
}

std::string s_Concatenated(const std::list<std::string>& links)
{
    std::string text;
    for (const std::string& link : links) {
        text += link;
    }
    return text;
}

// Templates are HTML: every text taken from sequence data is encoded.
std::string s_Html(const std::string& text)
{
    return CHTMLHelper::HTMLEncode(text);
}

// A negative frame brings its own minus sign, so only the plus has to be added: 2 gives "+2" and
// -3 gives "-3".
std::string s_SignedFrame(int frame)
{
    return (frame > 0 ? "+" : "") + NStr::IntToString(frame);
}

}  // namespace

// Builds the parameters of a subject without stored definition lines from the sequence's own ids
// and title. The object is returned as a new pointer without an owner, and the callers put it into
// a CRef at once. When no best id is found, seqId is null and no label or link is set, so seqId
// must be tested before it is dereferenced.
CDisplaySeqalign::SAlnDispParams* CDisplaySeqalign::x_FillAlnDispParams(
    const CBioseq_Handle& bsp_handle)
{
    SAlnDispParams* params = new SAlnDispParams;
    const std::list<CRef<CSeq_id>> ids = SequenceIds(bsp_handle);
    params->gi = U::GetGiForSeqIdList(ids);
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    params->seqId.Reset(best.GetPointerOrNull());
    if (best) {
        params->label = U::GetLabel(CConstRef<CSeq_id>(best));
        if (m_ViewOptions & eHtmlView) {
            params->urlInfo.reset(x_InitSeqUrl(params->gi, params->label, 0, 0, ids));
            params->idUrl = U::GetIDUrl(params->urlInfo.get(), ids);
        }
    }
    params->title = GenerateTitle(bsp_handle);
    return params;
}

// Builds the parameters of one stored definition line. A null result means that the caller gave an
// id filter and this line does not match it, so callers test the result and go on with the next
// line. An empty filter lets each line through.
CDisplaySeqalign::SAlnDispParams* CDisplaySeqalign::x_FillAlnDispParams(
    const CRef<CTovin_def_line>& iter, const CBioseq_Handle& bsp_handle,
    std::list<std::string>& use_this_seqid, TGi firstGi)
{
    const bool is_na = bsp_handle.IsNa();
    const TSeqPos length = bsp_handle.GetBioseqLength();
    const std::list<CRef<CSeq_id>> ids = iter->GetSeqid();
    const TGi gi = U::GetGiForSeqIdList(ids);
    CRef<CSeq_id> best = BestIdByWorstRank(ids);
    bool is_gi_list = false;
    const bool match = U::MatchSeqInSeqList(gi, best, use_this_seqid, &is_gi_list);
    if ( !match  &&  !use_this_seqid.empty() ) {
        return nullptr;
    }
    // The gi goes into the links only if the filter matched this line as a list of gis. Otherwise
    // the links are built with gi 0, while params->gi still carries the line's own gi.
    const TGi gi_in_links = match  &&  is_gi_list ? gi : 0;
    // firstGi is a copy. A caller that has no gi yet passes 0, and the linkouts of this line then
    // use its own link gi without changing the caller's value.
    if (firstGi == 0) {
        firstGi = gi_in_links;
    }
    SAlnDispParams* params = new SAlnDispParams;
    params->gi = gi;
    params->seqId.Reset(best.GetPointerOrNull());
    params->label = U::GetLabel(CConstRef<CSeq_id>(best));
    const int linkout = m_LinkoutDb ? m_LinkoutDb->GetLinkoutBits(gi, m_MavrelBuildName) : 0;
    if (m_ViewOptions & eHtmlView) {
        const int taxid = iter->IsSetTaxid() ? iter->GetTaxid() : 0;
        params->urlInfo.reset(x_InitSeqUrl(gi_in_links, params->label, linkout, taxid, ids));
        params->idUrl = U::GetIDUrl(params->urlInfo.get(), ids);
    }
    // With templates in use no linkouts are stored here, and x_MapDefLine fills those places with
    // empty text. The template header takes its links from m_CustomLinks and m_LinkoutLinks
    // instead.
    if ((m_ViewOptions & eLinkouts)  &&  !m_Templates) {
        params->linkouts = s_Concatenated(
            U::GetLinkoutUrl(linkout, ids, m_RequestId, m_DomainRequestId, m_SearchTerm, is_na,
                             firstGi, false, true, m_CurrentAlign, m_PrecomputedResId));
        if (length > kLongSubject) {
            params->downloadUrl = x_GetDumpgnlLink(ids);
        }
    }
    params->title = iter->IsSetTitle() ? iter->GetTitle() : std::string();
    // This covers both a line without a title and one whose title is set but empty.
    if (params->title.empty()) {
        params->title = GenerateTitle(bsp_handle);
    }
    return params;
}

// Writes one HSP in template mode: the subject header if a new subject starts, then the score
// block and the rows. The header step must come first, because it sets the subject's gi, first id,
// HSP count and HSP index, which x_FormatSingleAlign reads.
void CDisplaySeqalign::x_ShowAlnvecInfoTemplate(std::ostream& out, SAlnInfo* aln_vec_info,
                                                bool show_defline)
{
    const std::string sort_one = m_CgiContext ? RequestValue(m_CgiContext, "SORT_ONE_ALN") : "";
    if (show_defline) {
        // The header is built even when SORT_ONE_ALN is set and it is not written, because
        // building it also sets the members that the HSP blocks need.
        const std::string header =
            x_FormatDefLinesHeader(m_AlnVec->GetBioseqHandle(1), aln_vec_info);
        if (sort_one.empty()) {
            out << header;
            if (m_ViewOptions & eTwoSeqLink) {
                x_DisplayTv2SeqLink(out);
            }
        }
        // The index counts the HSPs of the subject already shown. A page that continues a subject
        // passes HSP_START, so with 5 the next HSP is numbered 6.
        m_HspIndex = s_RequestInt(m_CgiContext, "HSP_START");
    }
    if (m_ViewOptions & eAlignInfo) {
        x_DisplayMpvAnchor(out, aln_vec_info);
    }
    out << x_FormatSingleAlign(aln_vec_info);
}

// Fills the header template for one subject. x_InitDefLinesHeader has to run before the other
// values are mapped, since it sets the definition line count, the gi, the first id and the HSP
// count, and prepares the links.
std::string CDisplaySeqalign::x_FormatDefLinesHeader(const CBioseq_Handle& bsp_handle,
                                                     SAlnInfo* aln_vec_info)
{
    // A subject without stored definition lines does not set this label, so the previous subject's
    // label would otherwise reach the sort links.
    m_CurrentSubjectDbLabel.clear();
    std::string deflines;
    std::string custom;
    std::string linkouts;
    if (bsp_handle) {
        deflines = x_InitDefLinesHeader(bsp_handle, aln_vec_info);
        custom = s_Concatenated(m_CustomLinks);
        linkouts = s_Concatenated(m_LinkoutLinks);
    }
    // With 9 definition lines the header reports 6 further titles, three fewer than the count.
    // With 8 it reports 0 and the element is hidden.
    const bool many = m_DeflineCount >= kTitlesShownFrom;
    // The definition lines go in first, so a placeholder that is still open in their text is
    // filled by the mappings that follow.
    std::string text = U::MapTemplate(m_Templates->headerTemplate, "aln_deflines", deflines);
    text = U::MapTemplate(text, "alnSeqTitlesNum", Int8(many ? m_DeflineCount - 3 : 0));
    text = U::MapTemplate(text, "alnSeqTitlesShow", many ? "" : "hidden");
    text = U::MapTemplate(text, "alnSeqGi", s_Html(m_CurrentSubjectGi));
    text = U::MapTemplate(text, "alnQueryNum", Int8(m_QueryNumber));
    text = U::MapTemplate(text, "alnSeqRet",
                          (m_ViewOptions & eSeqRetrieval)  &&  m_SeqRetrievable ? "" : "hidden");
    text = U::MapTemplate(text, "alnLinkOutLinks", linkouts);
    text = U::MapTemplate(text, "alnCustomLinks", custom);
    text = U::MapTemplate(text, "firstSeqID", s_Html(m_FirstSubjectId));
    const bool flat_file = custom.find("Velbrin") != std::string::npos  ||
                           custom.find("Quendrel") != std::string::npos;
    text = U::MapTemplate(text, "dwGnbn", flat_file ? "" : "hidden");
    text = U::MapTemplate(text, "hideDndl", m_ServiceType == "halvo" ? "hidden" : "");
    text = U::MapTemplate(text, "aln_ord_pos", Int8(m_CurrentAlign));
    // Sort links make sense only for two or more HSPs. With fewer the placeholder is replaced by
    // nothing.
    return U::MapTemplate(text, "sortInfo",
                          m_SubjectHspCount >= 2 ? x_FormatAlignSortInfo() : std::string());
}

// Returns the filled definition lines of the subject: the main line first, then the further titles
// wrapped in the titles templates. On the way it advances m_CurrentAlign and sets m_DeflineCount,
// m_CurrentSubjectGi, m_FirstSubjectId and, through x_MapDefLine, m_SubjectHspCount. Without a
// sequence handle it returns empty text and changes none of them.
std::string CDisplaySeqalign::x_InitDefLinesHeader(const CBioseq_Handle& bsp_handle,
                                                   SAlnInfo* aln_vec_info)
{
    std::string main_line;
    std::string further;
    if ( !bsp_handle ) {
        return main_line;
    }
    CConstRef<CBioseq> bioseq = bsp_handle.GetBioseqCore();
    CRef<CTovin_def_line_set> deflines =
        bioseq ? CSeqDB::ExtractTovinDefline(*bioseq) : CRef<CTovin_def_line_set>();
    ++m_CurrentAlign;
    m_DeflineCount = 0;
    const TSeqPos length = bsp_handle.GetBioseqLength();
    const bool long_ids = m_UseLongIds;

    if ( !deflines  ||  deflines->Get().empty() ) {
        CRef<SAlnDispParams> params(x_FillAlnDispParams(bsp_handle));
        main_line = x_MapDefLine(params.GetPointer(), true, false, false, int(length));
        m_CurrentSubjectGi = params->gi != 0 ? NStr::IntToString(params->gi) : params->label;
        if (params->seqId) {
            m_FirstSubjectId = long_ids  ||  params->seqId->IsLocal()
                                   ? params->seqId->AsFastaString()
                                   : U::GetBareId(*params->seqId);
        }
        // urlInfo is set only together with seqId, so testing it also covers the dereference of
        // seqId below.
        if (m_Templates  &&  params->urlInfo) {
            x_InitAlignLinks(params->urlInfo.get(), std::list<CRef<CTovin_def_line>>(),
                             *params->seqId, 1);
        }
        m_DeflineCount = 1;
        return main_line;
    }

    const int link_types = length > kLongSubject ? 3 : 1;
    TGi display_gi = 0;
    for (const CRef<CTovin_def_line>& line : deflines->Get()) {
        CRef<SAlnDispParams> params(
            x_FillAlnDispParams(line, bsp_handle, aln_vec_info->useThisSeqIds, display_gi));
        // A line outside the id filter is neither counted nor shown, so m_DeflineCount holds
        // accepted lines only.
        if ( !params ) {
            continue;
        }
        const bool first = ++m_DeflineCount == 1;
        const std::string filled = x_MapDefLine(params.GetPointer(), first,
                                                (m_ViewOptions & eLinkouts) != 0, false,
                                                int(length));
        // The first accepted line settles how the whole subject is named. GetDisplayIds also
        // stores display_gi, which later lines are compared with and which is passed as firstGi
        // for them.
        if (first) {
            CRef<CSeq_id> shown = U::GetDisplayIds(bsp_handle, m_AlnVec->GetSeqId(1),
                                                   aln_vec_info->useThisSeqIds, &display_gi);
            const std::string label = U::GetLabel(CConstRef<CSeq_id>(shown));
            m_CurrentSubjectGi = display_gi != 0 ? NStr::IntToString(display_gi) : label;
            std::string db_label;
            if (shown) {
                shown->GetLabel(&db_label, CSeq_id::eLabelType_Content,
                                CSeq_id::fLabel_WithVersion);
            }
            m_CurrentSubjectDbLabel = display_gi != 0 ? m_CurrentSubjectGi : db_label;
            m_FirstSubjectId = long_ids ? params->seqId->AsFastaString()
                                        : U::GetBareId(*params->seqId);
            // Such generated ids tell a reader nothing, so the first word of the title replaces
            // them: "seq1 some protein" gives "seq1". A title without a blank is taken whole, and
            // an empty one leaves the id as it is.
            if (m_FirstSubjectId.find("gnl|TV_ORD_ID") != std::string::npos  ||
                m_FirstSubjectId.find("lcl|Subject_") != std::string::npos) {
                const std::string title = line->IsSetTitle() ? line->GetTitle() : "";
                const std::string word = title.substr(0, title.find(' '));
                if ( !word.empty() ) {
                    m_FirstSubjectId = word;
                }
            }
        }
        // With a display gi, the line that carries this gi becomes the main line even if it is not
        // the first, and lines with other gis are gathered as further titles.
        if (display_gi != 0  &&  params->gi != display_gi) {
            further += filled;
        } else {
            if (params->urlInfo) {
                x_InitAlignLinks(params->urlInfo.get(), deflines->Get(), *params->seqId,
                                 link_types);
            }
            main_line = filled;
        }
        // Without a titles template further lines could not be shown, so reading stops as soon as
        // there is a main line.
        if (m_Templates->titlesTemplate.empty()  &&  !main_line.empty()) {
            break;
        }
    }
    if (m_DeflineCount == 1) {
        return main_line;
    }
    // The main line is not counted among the further titles: 4 accepted lines give a titleNum of
    // 3.
    return main_line +
           U::MapTemplate(m_Templates->titlesLinkTemplate, "titleNum", Int8(m_DeflineCount - 1)) +
           U::MapTemplate(m_Templates->titlesTemplate, "seqTitles", further);
}

// Fills the definition line template for one line. For the first line it also sets
// m_SubjectHspCount, which later decides on sort links, the disabled next link and the last rows
// template.
std::string CDisplaySeqalign::x_MapDefLine(SAlnDispParams* alnDispParams, bool isFirst,
                                           bool linkout, bool, int seqLength)
{
    const int gi = alnDispParams->gi;
    const std::string gi_prefix =
        (m_ViewOptions & eShowGi)  &&  gi > 0 ? "gi|" + NStr::IntToString(gi) + "|" : "";
    std::string id_text;
    if (alnDispParams->seqId) {
        const std::string fasta = alnDispParams->seqId->AsFastaString();
        // An ordinal database id is left out, so the line then shows an empty id.
        if (fasta.find("gnl|TV_ORD_ID") == std::string::npos) {
            id_text = m_UseLongIds ? fasta : U::GetBareId(*alnDispParams->seqId);
        }
    }
    id_text = s_Html(id_text);
    std::string line = m_Templates->deflineTemplate;
    if (alnDispParams->idUrl.empty()) {
        line = U::MapTemplate(line, "seq_info", gi_prefix + id_text);
    } else {
        // The link template is placed into seq_info before aln_gi and aln_seqid are mapped,
        // because those two placeholders belong to the link text.
        std::string link = U::MapTemplate(m_Templates->idLinkTemplate, "aln_url",
                                          alnDispParams->idUrl);
        link = U::MapTemplate(link, "aln_target",
                              (m_ViewOptions & eNewWindowLinks) ? "TARGET=\"PorvaneView\"" : "");
        link = U::MapTemplate(link, "aln_rid", NStr::URLEncode(m_RequestId));
        line = U::MapTemplate(line, "seq_info", link);
        line = U::MapTemplate(line, "aln_gi", gi_prefix);
        line = U::MapTemplate(line, "aln_seqid", id_text);
    }
    std::string hsp_count;
    if (isFirst) {
        // A request that shows only part of a subject's HSPs can pass the full count. Otherwise
        // the count gathered in m_LinksParams is used.
        if ( !RequestNumber(m_CgiContext, "TOTAL_HSPS", m_SubjectHspCount) ) {
            m_SubjectHspCount = m_LinksParams[m_AlnVec->GetSeqId(1).GetSeqIdString(false)].hspCount;
        }
        hsp_count = m_SubjectHspCount != 0 ? NStr::IntToString(m_SubjectHspCount) : "";
    }
    line = U::MapTemplate(line, "alnSeqLength", Int8(seqLength));
    line = U::MapTemplate(line, "alnHspNum", hsp_count);
    line = U::MapTemplate(line, "frstDfl", isFirst ? "" : "hidden");
    line = U::MapTemplate(line, "alnIdLbl",
                          gi != 0 ? NStr::IntToString(gi)
                                  : (alnDispParams->seqId
                                         ? s_Html(alnDispParams->seqId->GetSeqIdString(false))
                                         : std::string()));
    line = U::MapTemplate(line, "alnLinkout", linkout ? alnDispParams->linkouts : "");
    line = U::MapTemplate(line, "dndlLinkt", linkout ? alnDispParams->downloadUrl : "");
    return U::MapTemplate(line, "alnTitle", s_Html(alnDispParams->title));
}

// Builds the score block and the rows of one HSP. The score text passes through the score,
// identity and dynamic feature steps in turn, each filling its own placeholders in the text of the
// step before.
std::string CDisplaySeqalign::x_FormatSingleAlign(SAlnInfo* aln_vec_info)
{
    std::string block;
    if (m_ViewOptions & eAlignInfo) {
        block = x_FormatDynamicFeaturesInfo(
            x_FormatIdentityInfo(x_FormatAlnTovinInfo(aln_vec_info), aln_vec_info), aln_vec_info);
    }
    if (block.empty()) {
        block = m_Templates->scoreTemplate;
    }
    block = x_FormatAlnHSPLinks(block);
    // The score block above numbers this HSP as m_HspIndex + 1, so the increment must stay between
    // it and the rows. For a subject with 3 HSPs the index becomes 3 on the last one, which
    // selects lastRowsTemplate.
    ++m_HspIndex;
    const std::string& rows_template =
        m_HspIndex == m_SubjectHspCount ? m_Templates->lastRowsTemplate : m_Templates->rowsTemplate;
    std::string filled =
        U::MapTemplate(rows_template, "align_rows", x_DisplayRowData(aln_vec_info->rowInfo));
    filled = U::MapTemplate(filled, "aln_curr_num", Int8(m_HspIndex));
    filled = U::MapTemplate(filled, "alnSeqGi", s_Html(m_CurrentSubjectGi));
    return block + filled;
}

// Fills the score template. It runs before m_HspIndex is increased: with index 1 this is HSP 2,
// its previous link names 1 and its next link names 3.
std::string CDisplaySeqalign::x_FormatAlnTovinInfo(SAlnInfo* aln_vec_info)
{
    std::string text = U::MapTemplate(m_Templates->scoreTemplate, "aln_curr_num",
                                      Int8(m_HspIndex + 1));
    text = U::MapTemplate(text, "alnSeqGi", s_Html(m_CurrentSubjectGi));
    const TSignedSeqPos a = m_AlnVec->GetSeqStart(1) + 1;
    const TSignedSeqPos b = m_AlnVec->GetSeqStop(1) + 1;
    text = U::MapTemplate(text, "fromHSP", Int8(std::min(a, b)));
    text = U::MapTemplate(text, "toHSP", Int8(std::max(a, b)));
    const bool first = m_HspIndex == 0;
    const bool last = m_SubjectHspCount == m_HspIndex + 1;
    text = U::MapTemplate(text, "aln_hide_prev", first ? "disabled=\"disabled\"" : "");
    text = U::MapTemplate(text, "aln_hide_next", last ? "disabled=\"disabled\"" : "");
    text = U::MapTemplate(text, "aln_hide_fst", first ? "hidden" : "");
    text = U::MapTemplate(text, "firstSeqID", s_Html(m_FirstSubjectId));
    text = U::MapTemplate(text, "aln_next_num", Int8(m_HspIndex + 2));
    text = U::MapTemplate(text, "aln_prev_num", Int8(m_HspIndex));
    const CSeq_align& first_align = *m_AlignSet->Get().front();
    // A global alignment shows its plain score only, so the bit score, the expect value and the
    // method are not mapped for it.
    if (first_align.IsSetType()  &&  first_align.GetType() == CSeq_align::eType_global) {
        return U::MapTemplate(text, "aln_score", Int8(aln_vec_info->score));
    }
    std::string evalue, bits, total, raw;
    U::GetScoreString(aln_vec_info->evalue, aln_vec_info->bits, 0, 0, evalue, bits, total, raw);
    // The placeholder names run against the values: aln_score receives the bit score and
    // aln_score_bits the raw score.
    text = U::MapTemplate(text, "aln_score", bits);
    text = U::MapTemplate(text, "aln_score_bits", Int8(aln_vec_info->score));
    text = U::MapTemplate(text, "aln_eval", evalue);
    const bool sum = aln_vec_info->sumN > 0;
    text = U::MapTemplate(text, "aln_sumN", sum ? NStr::IntToString(aln_vec_info->sumN) : "");
    text = U::MapTemplate(text, "sumNshow", sum ? "shown" : "");
    const int method = aln_vec_info->compAdjMethod;
    const bool adjusted = method == 1  ||  method == 2;
    // The method template must go in before aln_meth and aln_meth_hide are mapped, so that
    // placeholders inside it are filled too.
    text = U::MapTemplate(text, "aln_params_method",
                          adjusted ? m_Templates->methodTemplate : std::string());
    text = U::MapTemplate(text, "aln_meth",
                          method == 1   ? "Composition-based stats."
                          : method == 2 ? "Compositional matrix adjust."
                                        : "");
    return U::MapTemplate(text, "aln_meth_hide", adjusted ? "" : "hidden");
}

// Fills the counts that x_PrepareIdentityInfo has stored. The length is the number of alignment
// columns, gaps included.
std::string CDisplaySeqalign::x_FormatIdentityInfo(std::string alignInfo, SAlnInfo* aln_vec_info)
{
    const int length = m_AlnVec->GetAlnStop() + 1;
    const std::string of_length = "/" + NStr::IntToString(length);
    const int match = aln_vec_info->match;
    std::string text = U::MapTemplate(alignInfo, "aln_match", NStr::IntToString(match) + of_length);
    text = U::MapTemplate(text, "aln_ident", Int8(aln_vec_info->identity));
    if (m_AlignKind & eProteinAlign) {
        const int positives = match + aln_vec_info->positive;
        text = U::MapTemplate(text, "aln_pos", NStr::IntToString(positives) + of_length);
        // Integer division cuts the fraction off: 7 positives in 9 columns give 77.
        text = U::MapTemplate(text, "aln_pos_prc", Int8(positives * 100 / length));
    } else {
        text = U::MapTemplate(text, "aln_strand",
                              std::string(m_AlnVec->IsRowPlusStrand(0) ? "Plus" : "Minus") + "/" +
                                  (m_AlnVec->IsRowPlusStrand(1) ? "Plus" : "Minus"));
    }
    text = U::MapTemplate(text, "aln_gaps", NStr::IntToString(aln_vec_info->gap) + of_length);
    text = U::MapTemplate(text, "aln_gaps_prc", Int8(aln_vec_info->gap * 100 / length));
    const int qframe = aln_vec_info->rowInfo->rowFrames[0];
    const int sframe = aln_vec_info->rowInfo->rowFrames[1];
    const bool framed = qframe != 0  ||  sframe != 0;
    text = U::MapTemplate(text, "aln_params_frame",
                          framed ? m_Templates->frameTemplate : std::string());
    std::string frame;
    // Two translated rows give both frames, such as "+2/-1". If only one row is translated, its
    // frame stands alone.
    if (qframe != 0  &&  sframe != 0) {
        frame = s_SignedFrame(qframe) + "/" + s_SignedFrame(sframe);
    } else if (framed) {
        frame = s_SignedFrame(qframe != 0 ? qframe : sframe);
    }
    text = U::MapTemplate(text, "aln_frame", frame);
    return U::MapTemplate(text, "aln_frame_show", framed ? "shown" : "");
}

// Fills the segment links of one HSP. Each template in m_SeqLinks gets the HSP's range twice,
// widened by RangeWithMargin and exact, with positions counted from 1. Without links the multiHSP
// element is hidden.
std::string CDisplaySeqalign::x_FormatAlnHSPLinks(std::string& alignInfo)
{
    std::string links;
    if ( !m_SeqLinks.empty() ) {
        const TSignedSeqPos a = m_AlnVec->GetSeqStart(1) + 1;
        const TSignedSeqPos b = m_AlnVec->GetSeqStop(1) + 1;
        const int from = std::min(a, b);
        const int to = std::max(a, b);
        const std::pair<Int8, Int8> range = RangeWithMargin(from, to);
        for (const std::string& link : m_SeqLinks) {
            std::string filled = U::MapTemplate(link, "from", range.first);
            filled = U::MapTemplate(filled, "to", range.second);
            filled = U::MapTemplate(filled, "fromHSP", Int8(from));
            links += U::MapTemplate(filled, "toHSP", Int8(to));
        }
        alignInfo = U::MapTemplate(alignInfo, "fromHSP", Int8(from));
        alignInfo = U::MapTemplate(alignInfo, "toHSP", Int8(to));
    }
    std::string text = U::MapTemplate(alignInfo, "alnHSPLinks", links);
    text = U::MapTemplate(text, "multiHSP", links.empty() ? "hidden" : "");
    return U::MapTemplate(text, "firstSeqID", s_Html(m_FirstSubjectId));
}

std::string CDisplaySeqalign::x_FormatAlignSortInfo(void)
{
    std::string text = U::MapTemplate(m_Templates->sortLinksTemplate, "id_label",
                                      s_Html(m_CurrentSubjectDbLabel));
    text = U::MapTemplate(text, "alnSeqGi", s_Html(m_CurrentSubjectGi));
    const int current = s_RequestInt(m_CgiContext, "HSP_SORT");
    // Exactly one of the five sort links is marked as current if HSP_SORT is 0 to 4. Any other
    // value marks none.
    for (int k = 0; k <= 4; ++k) {
        text = U::MapTemplate(text, "sorted_" + NStr::IntToString(k),
                              k == current ? "sortAlnArrowLinkW" : "");
    }
    return text;
}

}  // namespace align_format
}  // namespace vorn
