/*
 * Turns search results into an XML report, either as an object tree or, when a stream is given, as
 * text written piece by piece. The head takes program, reference, first query and parameters from
 * the search data. Queries then become iterations, whose alignments are grouped by subject into
 * hits and expanded into HSPs. In stream mode the serialized head and iteration are cut behind a
 * known closing tag, so that the nested elements can be written between the two halves. The
 * incremental state carries the iteration count and the text that closes the document from one
 * call to the next.
 */
#include <algo/tovin/format/tovinxml_format.hpp>

#include "hsp_figures.hpp"

#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/tovinxml2/report_site.hpp>
#include <objects/tovinxml/Hit.hpp>
#include <objects/tovinxml/Hsp.hpp>
#include <objects/tovinxml/Iteration.hpp>
#include <objects/tovinxml/Parameters.hpp>
#include <objects/tovinxml/Statistics.hpp>
#include <objmgr/util/sequence.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/align_format/defline_list.hpp>
#include <objtools/align_format/showalign.hpp>
#include <serial/objostrxml.hpp>

#include <ios>
#include <memory>
#include <sstream>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;
using align_format::CDisplaySeqalign;
using align_format::CShowTovinDefline;

namespace {

// Stands in for an empty title, both for queries and for hits whose sequence was found.
const char* const kNoDefinitionLine = "No definition line";

// Where the report's document type is published: the host is a setting of
// the format configuration ("DTD_HOST"), the path is fixed.
std::string s_DtdPrefix(void)
{
    // The registry pointer is tested only after this call. Without a registry the host stays empty
    // and the built-in site is used.
    CAlignFormatUtil::InitConfig();
    std::string host;
    if (CAlignFormatUtil::m_Reg) {
        host = CAlignFormatUtil::m_Reg->Get("TOVINFMTUTIL", "DTD_HOST");
    }
    // An unset host skips the check. If the checked value comes back empty, the result is again
    // the built-in site, which is used as it stands, while a configured host gets the scheme put
    // in front of it.
    if ( !host.empty() ) {
        host = CAlignFormatUtil::CheckedHost("DTD_HOST", host);
    }
    return (host.empty() ? std::string(kTovinReportSite) : "http://" + host) + "/dtd/";
}

// An object's XML text cut behind `tag`: the head up to and including it,
// and the rest.
bool s_SerializeAndSplit(const CSerialObject& object, const std::string& tag,
                         std::string& start_part, std::string& end_part, bool with_dtd,
                         bool whole_document)
{
    // Both halves start as visible markers. If the tag is not found, the first half becomes the
    // whole text, the second keeps its marker and the result is false.
    start_part = "<NOT SET>";
    end_part = "</NOT SET>";
    std::ostringstream text;
    {
        // The writer lives in its own block, so it is destroyed, and its buffered text flushed,
        // before the string stream is read. It does not own that stream.
        CObjectOStreamXml xml(text, eNoOwnership);
        xml.SetEncoding(eEnc_Ascii);
        xml.SetVerifyData(eSerialVerifyData_No);
        xml.SetReferenceDTD(with_dtd);
        // This is a static setting of the serializer, so the assignment outlives the call and
        // applies to other XML writers in the process too.
        CObjectOStreamXml::sm_DefaultDTDFilePrefix = s_DtdPrefix();
        // Write produces a document with its header, as the report's root needs. WriteObject
        // produces the bare object, which can be placed inside a document that is already open.
        if (whole_document) {
            xml.Write(&object, object.GetThisTypeInfo());
        } else {
            xml.WriteObject(&object, object.GetThisTypeInfo());
        }
    }
    const std::string all = text.str();
    // The first occurrence decides the cut. With the tag "</b>" the text "<a><b>1</b><c/></a>"
    // splits into "<a><b>1</b>" and "<c/></a>", so joining the halves gives back the original.
    const size_t pos = all.find(tag);
    if (pos == std::string::npos) {
        start_part = all;
        return false;
    }
    start_part = all.substr(0, pos + tag.size());
    end_part = all.substr(pos + tag.size());
    return true;
}


// Fills the three query fields shared by the report's head and the iterations. An unreadable
// sequence costs only the title and the preferred form of the id. Errors from finding the id or
// the length lie outside the try block and reach the caller.
void s_QueryFields(const CSeq_loc& loc, CScope& scope, std::string& id_text,
                   std::string& title, TSeqPos& length)
{
    const CSeq_id& id = sequence::GetId(loc, &scope);
    title.clear();
    try {
        CBioseq_Handle handle = scope.GetBioseqHandle(id);
        if ( !handle ) {
            VORN_THROW(CException, eUnknown, "no sequence");
        }
        id_text = CAlignFormatUtil::GetSeqIdString(*handle.GetBioseqCore(), true);
        title = ReportTitle(handle);
    } catch (const CException&) {
        // The failure may have come after the id was already set, so both texts are written again
        // here. The cleared title then takes the same fallback as a sequence without a title.
        id_text = id.AsFastaString();
        title.clear();
    }
    if (title.empty()) {
        title = kNoDefinitionLine;
    }
    length = sequence::GetLength(loc, &scope);
}

// Appends one HSP per alignment, in the order of the set. Numbers start at 1 for each call, hence
// for each hit, and an unreadable HSP uses up its number like the others.
void s_MakeXmlHsps(CHit::THsps& hsps, const CSeq_align_set& alnset, CScope& scope,
                   const CTovinFormattingMatrix* matrix, const TMaskedQueryRegions* mask_info,
                   int master_gentic_code, int slave_genetic_code)
{
    int num = 1;
    for (const CRef<CSeq_align>& align : alnset.Get()) {
        SHspFigures f;
        ComputeHspFigures(*align, scope, matrix, mask_info, CDisplaySeqalign::eMaskAsX,
                          CDisplaySeqalign::eMaskAsN, master_gentic_code, slave_genetic_code,
                          f);
        CRef<CHsp> hsp(new CHsp);
        hsp->SetNum(num++);
        hsp->SetBit_score(f.bit_score);
        hsp->SetScore(f.score);
        hsp->SetEvalue(f.evalue);
        hsp->SetQuery_from(f.query_from);
        hsp->SetQuery_to(f.query_to);
        hsp->SetHit_from(f.hit_from);
        hsp->SetHit_to(f.hit_to);
        if ( !f.readable ) {
            // A sequence that cannot be read leaves its HSP without
            // coordinates or texts.
            hsp->SetIdentity(f.num_ident);
            hsp->SetQseq("");
            hsp->SetHseq("");
            hsps.push_back(hsp);
            continue;
        }
        int query_frame = f.query_frame;
        int hit_frame = f.hit_frame;
        // Nucleotide pairs report strand instead of a reading frame. The query counts as frame 1,
        // and a minus strand shows up as hit frame -1 with the hit's ends exchanged: figures of
        // 101 to 200 are reported as 200 to 101. This overwrites the ends set above.
        if (f.na_to_na) {
            query_frame = 1;
            hit_frame = f.minus_strand ? -1 : 1;
            if (f.minus_strand) {
                hsp->SetHit_from(f.hit_to);
                hsp->SetHit_to(f.hit_from);
            }
        }
        hsp->SetQuery_frame(query_frame);
        hsp->SetHit_frame(hit_frame);
        hsp->SetIdentity(f.identities);
        hsp->SetGaps(f.gaps);
        hsp->SetAlign_len(f.align_len);
        // With mask information the query text shows the masked letters. The identities, gaps and
        // midline are taken from the figures either way.
        hsp->SetQseq(mask_info ? f.masked_qseq : f.qseq);
        hsp->SetHseq(f.hseq);
        hsp->SetMidline(f.midline);
        hsp->SetPositive(f.positives);
        hsps.push_back(hsp);
    }
}

// Makes one hit from a discontinuous alignment whose parts share a subject. If there are no parts,
// `hit` is left as it came in, so the caller passes an empty reference and tests it afterwards.
// The hit's number is left to the caller as well.
void s_MakeXmlHit(CRef<CHit>& hit, const CSeq_align& align, CScope& scope,
                  const CTovinFormattingMatrix* matrix, const TMaskedQueryRegions* mask_info,
                  bool ungapped, int master_gentic_code, int slave_genetic_code)
{
    const CSeq_align_set& disc = align.GetSegs().GetDisc();
    if ( !disc.IsSet()  ||  disc.Get().empty() ) {
        return;
    }
    hit.Reset(new CHit);
    // Row 1 of an alignment is the subject, row 0 the query. The first part speaks for the whole
    // set.
    const CSeq_id& subject_id = disc.Get().front()->GetSeq_id(1);
    try {
        CBioseq_Handle handle = scope.GetBioseqHandle(subject_id);
        if ( !handle ) {
            VORN_THROW(CException, eUnknown, "no sequence");
        }
        std::list<TGi> use_this_gi;
        std::string id_text, title;
        CShowTovinDefline::GetBioseqHandleDeflineAndId(handle, use_this_gi, id_text, title,
                                                      true, TGi(-1));
        hit->SetId(id_text);
        hit->SetDef(title.empty() ? kNoDefinitionLine : title);
        CSeq_id_Handle best = sequence::GetId(handle, sequence::eGetId_Best);
        if ( !best ) {
            VORN_THROW(CException, eUnknown, "no id");
        }
        hit->SetAccession(CAlignFormatUtil::GetLabel(best.GetSeqId(), false));
        hit->SetLen(sequence::GetLength(subject_id, &scope));
    } catch (const CException&) {
        // An error can strike after some fields were filled, so the four of them are set again and
        // no half-described hit remains. The HSPs are still added below.
        hit->SetId(subject_id.AsFastaString());
        hit->SetDef("Unknown");
        hit->SetAccession("Unknown");
        hit->SetLen(0);
    }
    const CSeq_align_set* hsp_list = &disc;
    // Owns the split alignments while `hsp_list` points at them, so it must stay outside the block
    // that fills it.
    CRef<CSeq_align_set> split;
    if (ungapped) {
        split = CDisplaySeqalign::PrepareTovinUngappedSeqalign(disc);
        hsp_list = split.GetPointer();
    }
    s_MakeXmlHsps(hit->SetHsps(), *hsp_list, scope, matrix, mask_info, master_gentic_code,
                  slave_genetic_code);
}

// Where the per-object text goes: to the stream at once, or nowhere.
void s_WriteHit(const CHit& hit, std::ostream& out)
{
    // The hit is serialized into memory first, because the XML declaration at its top has to go
    // before the text may stand inside the open document.
    std::ostringstream text;
    {
        CObjectOStreamXml xml(text, eNoOwnership);
        xml.SetEncoding(eEnc_Ascii);
        xml.SetReferenceDTD(false);
        xml.Write(&hit, hit.GetThisTypeInfo());
    }
    std::string body = text.str();
    // Removes the declaration through its line end. If there is no line end, the text is passed on
    // unchanged.
    if (body.find("<?xml") != std::string::npos) {
        const size_t eol = body.find_first_of("\n\r");
        if (eol != std::string::npos) {
            body.erase(0, eol + 1);
        }
    }
    out << body;
}

// Adds one query's results. `index` selects the query within `data`, while `iteration_number` is
// the number printed, which runs on over several calls. With a stream the hits are written as they
// are made and not kept. Without one the finished iteration joins the report.
void s_TovinXMLAddIteration(CTovinOutput& report, const ITovinXMLReportData* data, int index,
                            CStatistics& stat, const CTovinFormattingMatrix* matrix,
                            std::ostream* out, int iteration_number)
{
    const std::vector<std::string> messages = data->GetMessages();
    const int slave_genetic_code = data->GetSlaveGeneticCode();
    const int master_genetic_code = data->GetMasterGeneticCode();
    const bool ungapped = !data->GetGappedMode();
    const TMaskedQueryRegions* masks = data->GetMaskLocations(index);
    CScope& scope = *data->GetScope(index);
    const CSeq_align_set* alnset = data->GetAlignment(index);

    // Marks the list as present even if it stays empty. In stream mode the head has already been
    // serialized by then, so the mark does not show up in it.
    report.SetIterations();
    CRef<CIteration> iteration(new CIteration);
    iteration->SetIter_num(iteration_number);
    std::string id_text, title;
    TSeqPos length = 0;
    s_QueryFields(*data->GetQuery(index), scope, id_text, title, length);
    iteration->SetQuery_ID(id_text);
    iteration->SetQuery_def(title);
    iteration->SetQuery_len(length);
    iteration->SetStat(stat);
    // An empty message list is fine, but a list that is not empty needs an entry at `index`.
    if ( !messages.empty()  &&  !messages[index].empty() ) {
        iteration->SetMessage(messages[index]);
    }

    std::string start_part, end_part;
    // The split must come before SetHits below. The hits element is opened by hand here, and one
    // in the serialized text would appear a second time in the closing half.
    if (out) {
        s_SerializeAndSplit(*iteration, "</Iteration_query-len>", start_part, end_part, false,
                            false);
        *out << start_part << "\n<Iteration_hits>\n";
    }
    if (alnset) {
        iteration->SetHits();
        int hit_num = 1;
        const CSeq_align_set::Tdata& alns = alnset->Get();
        // The header advances nothing, so both branches must move the iterator on: by one for a
        // discontinuous alignment, by a whole run for plain ones.
        for (auto it = alns.begin(); it != alns.end();) {
            CRef<CHit> hit;
            if ((*it)->GetSegs().IsDisc()) {
                s_MakeXmlHit(hit, **it, scope, matrix, masks, ungapped, master_genetic_code,
                             slave_genetic_code);
                ++it;
            } else {
                // One subject's run of alignments makes one hit.
                const CSeq_id* subject = s_GetSubjectId(**it);
                // Wraps the run as a discontinuous alignment, the form s_MakeXmlHit reads. Only
                // neighbours are joined: subjects A, A, B, A make three hits, not two.
                CRef<CSeq_align> wrapper(new CSeq_align);
                wrapper->SetType(CSeq_align::eType_partial);
                CSeq_align_set& run = wrapper->SetSegs().SetDisc();
                run.Set();
                while (it != alns.end()) {
                    const CSeq_id* next = s_GetSubjectId(**it);
                    // The size test makes the first alignment of a run go in without a comparison,
                    // so the loop moves on even when the subject id is null. Such an alignment
                    // then makes a hit of its own.
                    if (run.Get().size() > 0  &&
                        ( !subject  ||  !next  ||
                          subject->Compare(*next) != CSeq_id::eSeqIdMatch_Yes )) {
                        break;
                    }
                    run.Set().push_back(*it);
                    ++it;
                }
                s_MakeXmlHit(hit, *wrapper, scope, matrix, masks, ungapped,
                             master_genetic_code, slave_genetic_code);
            }
            if (hit.NotEmpty()) {
                // Numbers are given only to hits that were made, so an empty alignment leaves no
                // gap in the sequence.
                hit->SetNum(hit_num++);
                if (out) {
                    s_WriteHit(*hit, *out);
                } else {
                    iteration->SetHits().push_back(hit);
                }
            }
        }
    }
    if (out) {
        *out << "</Iteration_hits>" << end_part;
    } else {
        report.SetIterations().push_back(iteration);
    }
}


}  // namespace

// Formats the queries of `data` into `report` and, if given, `out_stream`. `incremental` is needed
// in either mode, since the iteration counter lives there. Calls that share it continue the
// numbering: two queries in the first call get 1 and 2, and the next call starts at 3. The closing
// text is only stored, so whoever ends the document has to write it after the last call.
void TovinXML_FormatReport(CTovinOutput& report, const ITovinXMLReportData* data,
                           std::ostream* out_stream, STovinXMLIncremental* incremental)
{
    const std::string program = data->GetTovinProgramName();
    report.SetProgram(program);
    report.SetVersion(CTovinFormatUtil::TovinGetVersion(program));
    report.SetReference(CReference::GetString(
        // The mapper task cites the greedy alignment here only.
        data->GetTovinTask() == eMapper ? CReference::eGreedyAlignment
                                        : ReportPublication(data->GetTovinTask())));
    report.SetDb(data->GetDatabaseName());

    // A search without queries still gets a whole document, its query
    // fields empty.
    std::string id_text, title;
    TSeqPos length = 0;
    if (data->GetNumQueries() > 0) {
        const CSeq_loc* query0 = data->GetQuery(0);
        if ( !query0 ) {
            VORN_THROW(CException, eUnknown, "Query Seq-loc is not available");
        }
        CRef<CScope> scope0(data->GetScope(0));
        s_QueryFields(*query0, *scope0, id_text, title, length);
    }
    report.SetQuery_ID(id_text);
    report.SetQuery_def(title);
    report.SetQuery_len(length);

    CParameters& param = report.SetParam();
    const std::string matrix_name = data->GetMatrixName();
    if ( !matrix_name.empty() ) {
        param.SetMatrix(matrix_name);
    }
    param.SetExpect(data->GetEvalueThreshold());
    param.SetGap_open(data->GetGapOpeningCost());
    param.SetGap_extend(data->GetGapExtensionCost());
    // A zero reward or penalty counts as not applicable and leaves its element out.
    if (const int reward = data->GetMatchReward()) {
        param.SetSc_match(reward);
    }
    if (const int penalty = data->GetMismatchPenalty()) {
        param.SetSc_mismatch(penalty);
    }
    const std::string pattern = data->GetPHIPattern();
    const std::string filter = data->GetFilterString();
    if ( !filter.empty() ) {
        param.SetFilter(filter);
    }
    if ( !pattern.empty() ) {
        param.SetPattern(pattern);
    }

    // Takes over the matrix and frees it on each way out, while the iterations borrow the raw
    // pointer.
    std::unique_ptr<CTovinFormattingMatrix> matrix(data->GetMatrix());

    const int db_num_seqs = data->GetDbNumSeqs();
    const Int8 db_length = data->GetDbLength();
    // Entry i belongs to query i of this call, not to the running iteration number.
    std::vector<CRef<CStatistics>> stats;
    for (unsigned int i = 0; i < data->GetNumQueries(); ++i) {
        CRef<CStatistics> stat(new CStatistics);
        stat->SetDb_num(db_num_seqs);
        stat->SetDb_len(db_length);
        stat->SetHsp_len(data->GetLengthAdjustment(i));
        stat->SetEff_space(static_cast<double>(data->GetEffectiveSearchSpace(i)));
        stat->SetKappa(data->GetKappa(i));
        stat->SetLambda(data->GetLambda(i));
        stat->SetEntropy(data->GetEntropy(i));
        stats.push_back(stat);
    }

    // The count is still zero only before the first iteration, so later calls on the same state
    // add to the open document and write no second head.
    if (out_stream  &&  incremental->m_IterationCount == 0) {
        // The iterations follow the head one by one: the root's own list
        // stays unset, or its empty element would end the document twice.
        std::string start_part, end_part;
        s_SerializeAndSplit(report, "</TovinOutput_param>", start_part, end_part, true, true);
        *out_stream << start_part << "\n<TovinOutput_iterations>";
        incremental->m_ClosingText = "\n</TovinOutput_iterations>" + end_part;
    }

    for (unsigned int i = 0; i < data->GetNumQueries(); ++i) {
        if ( !data->GetQuery(i) ) {
            VORN_THROW(CException, eUnknown, "Unable to retrieve query " + NStr::IntToString(i));
        }
        // Counted before the query is formatted, so numbering starts at 1 and a query that fails
        // has used its number.
        ++incremental->m_IterationCount;
        const std::string label = "Q(" + NStr::IntToString(i) + "/" +
                                  NStr::IntToString(data->GetNumQueries()) + ")";
        try {
            // A failure in one query is logged and ends the call normally, leaving the later
            // queries unformatted. The handler for stream failures must stand before the
            // catch-all, which would otherwise log them and swallow them.
            s_TovinXMLAddIteration(report, data, i, *stats[i], matrix.get(), out_stream,
                                   incremental->m_IterationCount);
        } catch (const CException& e) {
            ERR_POST(Error << "Failed s_TovinXMLAddIteration " << label << e.what());
            return;
        } catch (const std::ios_base::failure&) {
            // The output's failure, not the query's: the program reports it.
            throw;
        } catch (...) {
            ERR_POST(Error << "Failed s_TovinXMLAddIteration " << label);
            return;
        }
    }
}

}  // namespace vorn
