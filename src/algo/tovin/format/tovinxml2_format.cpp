#include <algo/tovin/format/tovinxml2_format.hpp>

#include "hsp_figures.hpp"
#include "whole_write.hpp"

#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objects/tovinxml2/Err.hpp>
#include <objects/tovinxml2/Hit.hpp>
#include <objects/tovinxml2/HitDescr.hpp>
#include <objects/tovinxml2/Hsp.hpp>
#include <objects/tovinxml2/Iteration.hpp>
#include <objects/tovinxml2/Parameters.hpp>
#include <objects/tovinxml2/Range.hpp>
#include <objects/tovinxml2/Report.hpp>
#include <objects/tovinxml2/Results.hpp>
#include <objects/tovinxml2/Search.hpp>
#include <objects/tovinxml2/Statistics.hpp>
#include <objects/tovinxml2/Target.hpp>
#include <objects/tovinxml2/TovinOutput2.hpp>
#include <objects/tovinxml2/TovinXML2.hpp>
#include <objects/tovinxml2/report_site.hpp>
#include <objmgr/util/sequence.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/align_format/defline_list.hpp>
#include <objtools/align_format/showalign.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <fstream>
#include <sstream>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;
using align_format::CDisplaySeqalign;
using align_format::CShowTovinDefline;

void CTovinOStreamXml::WriteFileHeader(TTypeInfo)
{
}

void CTovinOStreamJson::WriteFileHeader(TTypeInfo)
{
    m_Output.IncIndentLevel(2);
}

void CTovinOStreamJson::EndOfWrite(void)
{
    m_Output.DecIndentLevel(2);
    if (m_Output.GetUseEol()) {
        m_Output.PutEol(m_Output.GetUseIndentation());
    }
    CObjectOStream::EndOfWrite();
}

namespace {



void s_FillHsps(tovinxml2::CHit::THsps& hsps, const CSeq_align_set& alnset, CScope& scope,
                const CTovinFormattingMatrix* matrix, const TMaskedQueryRegions* masks,
                int query_genetic_code, int subject_genetic_code)
{
    int num = 1;
    for (const CRef<CSeq_align>& align : alnset.Get()) {
        SHspFigures f;
        ComputeHspFigures(*align, scope, matrix, masks, CDisplaySeqalign::eMaskLowerCase,
                          CDisplaySeqalign::eMaskLowerCase, query_genetic_code,
                          subject_genetic_code, f);
        CRef<tovinxml2::CHsp> hsp(new tovinxml2::CHsp);
        hsp->SetNum(num++);
        hsp->SetBit_score(f.bit_score);
        hsp->SetScore(f.score);
        hsp->SetEvalue(f.evalue);
        if ( !f.readable ) {
            // The alignment's own rows still place it; only the texts and
            // what is counted from them are missing.
            ERR_POST(Warning << "The sequences of HSP " << hsp->GetNum()
                             << " cannot be read: its texts are left empty");
            hsp->SetIdentity(f.num_ident);
            hsp->SetQuery_from(align->GetSeqStart(0) + 1);
            hsp->SetQuery_to(align->GetSeqStop(0) + 1);
            hsp->SetHit_from(align->GetSeqStart(1) + 1);
            hsp->SetHit_to(align->GetSeqStop(1) + 1);
            hsp->SetQseq("");
            hsp->SetHseq("");
            hsps.push_back(hsp);
            continue;
        }
        hsp->SetIdentity(f.identities);
        hsp->SetQuery_from(f.query_from);
        hsp->SetQuery_to(f.query_to);
        hsp->SetHit_from(f.hit_from);
        hsp->SetHit_to(f.hit_to);
        if (f.na_to_na) {
            hsp->SetQuery_strand("Plus");
            hsp->SetHit_strand("Plus");
            if (f.minus_strand) {
                hsp->SetHit_strand("Minus");
                hsp->SetHit_from(f.hit_to);
                hsp->SetHit_to(f.hit_from);
            }
        } else if (f.translated) {
            if (f.query_is_na) {
                hsp->SetQuery_frame(f.query_frame);
            }
            if (f.subject_is_na) {
                hsp->SetHit_frame(f.hit_frame);
            }
        }
        hsp->SetAlign_len(f.align_len);
        hsp->SetGaps(f.gaps);
        hsp->SetQseq(masks ? f.masked_qseq : f.qseq);
        hsp->SetHseq(f.hseq);
        hsp->SetMidline(f.midline);
        if ( !f.na_to_na ) {
            hsp->SetPositive(f.positives);
        }
        hsps.push_back(hsp);
    }
}

void s_AddDescription(tovinxml2::CHit& hit, const std::list<CRef<CSeq_id>>& ids,
                      const std::string* title, bool local_accession)
{
    CRef<tovinxml2::CHitDescr> descr(new tovinxml2::CHitDescr);
    descr->SetId(CShowTovinDefline::GetSeqIdListString(ids, true));
    CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(ids, CSeq_id::Score);
    if (best.Empty()) {
        CObject::ThrowNullPointerException();
    }
    if (local_accession  ||  !best->IsLocal()) {
        const std::string label = CAlignFormatUtil::GetLabel(CConstRef<CSeq_id>(best), false);
        if ( !label.empty() ) {
            descr->SetAccession(label);
        }
    }
    if (title) {
        descr->SetTitle(*title);
    }
    hit.SetDescription().push_back(descr);
}

void s_FillHit(CRef<tovinxml2::CHit>& hit, const CSeq_align& align, CRef<CScope> scope,
               const CTovinFormattingMatrix* matrix, const TMaskedQueryRegions* masks,
               bool ungapped, int query_genetic_code, int subject_genetic_code,
               bool can_get_tax_info)
{
    const CSeq_align_set& disc = align.GetSegs().GetDisc();
    const CSeq_id& subject_id = disc.Get().front()->GetSeq_id(1);
    try {
        CBioseq_Handle handle = scope->GetBioseqHandle(subject_id);
        if ( !handle ) {
            VORN_THROW(CException, eUnknown, "no sequence");
        }
        CRef<CTovin_def_line_set> deflines = CSeqDB::ExtractTovinDefline(handle);
        hit->SetDescription();
        if (deflines.NotEmpty()  &&  !deflines->Get().empty()) {
            for (const CRef<CTovin_def_line>& line : deflines->Get()) {
                const std::string* title = line->IsSetTitle() ? &line->GetTitle() : nullptr;
                s_AddDescription(*hit, line->GetSeqid(), title, true);
                tovinxml2::CHitDescr& descr = *hit->SetDescription().back();
                if (line->IsSetTaxid()  &&  line->GetTaxid() != 0) {
                    descr.SetTaxid(line->GetTaxid());
                    if (can_get_tax_info) {
                        SSeqDBTaxInfo info;
                        try {
                            CSeqDB::GetTaxInfo(line->GetTaxid(), info);
                        } catch (const CException&) {
                        }
                        descr.SetSciname(info.scientific_name);
                    }
                }
            }
        } else {
            std::list<CRef<CSeq_id>> ids;
            CShowTovinDefline::GetSeqIdList(handle, ids);
            const std::string title = ReportTitle(handle);
            s_AddDescription(*hit, ids, &title, false);
        }
        hit->SetLen(handle.GetBioseqLength());
    } catch (const CException&) {
        CRef<tovinxml2::CHitDescr> descr(new tovinxml2::CHitDescr);
        descr->SetId(subject_id.AsFastaString());
        hit->SetDescription().push_back(descr);
        TSeqPos length = 0;
        try {
            length = sequence::GetLength(subject_id, scope.GetPointer());
        } catch (const CException&) {
        }
        hit->SetLen(length);
    }
    const CSeq_align_set* hsp_list = &disc;
    CRef<CSeq_align_set> split;
    if (ungapped) {
        split = CDisplaySeqalign::PrepareTovinUngappedSeqalign(disc);
        hsp_list = split.GetPointer();
    }
    s_FillHsps(hit->SetHsps(), *hsp_list, *scope, matrix, masks, query_genetic_code,
               subject_genetic_code);
}

void s_FillSearch(tovinxml2::CSearch& search, const ITovinXML2ReportData* data, unsigned int i)
{
    CConstRef<CSeq_loc> loc = data->GetQuerySeqLoc();
    const CSeq_id& id = *loc->GetId();
    CRef<CScope> scope = data->GetScope();
    try {
        CBioseq_Handle handle = scope->GetBioseqHandle(id);
        if ( !handle ) {
            VORN_THROW(CException, eUnknown, "no sequence");
        }
        search.SetQuery_id(CAlignFormatUtil::GetSeqIdString(*handle.GetBioseqCore(), true));
        const std::string title = ReportTitle(handle);
        if ( !title.empty() ) {
            search.SetQuery_title(title);
        }
    } catch (const CException&) {
        search.SetQuery_id(id.AsFastaString());
    }
    search.SetQuery_len(sequence::GetLength(*loc, scope.GetPointer()));

    const TMaskedQueryRegions& masks = data->GetMaskLocations();
    if ( !masks.empty() ) {
        search.SetQuery_masking();
        for (const CRef<CSeqLocInfo>& region : masks) {
            if (region->GetStrand() == eNa_strand_minus) {
                continue;
            }
            CRef<tovinxml2::CRange> range(new tovinxml2::CRange);
            range->SetFrom(region->GetInterval().GetFrom());
            range->SetTo(region->GetInterval().GetTo());
            search.SetQuery_masking().push_back(range);
        }
    }

    tovinxml2::CStatistics& stat = search.SetStat();
    if ( !data->IsTv2seq() ) {
        stat.SetDb_num(data->GetDbNumSeqs());
        stat.SetDb_len(data->GetDbLength());
    }
    stat.SetHsp_len(data->GetLengthAdjustment(i));
    stat.SetEff_space(data->GetEffectiveSearchSpace(i));
    stat.SetKappa(data->GetKappa(i));
    stat.SetLambda(data->GetLambda(i));
    stat.SetEntropy(data->GetEntropy(i));

    const std::string message = data->GetMessages(i);
    CConstRef<CSeq_align_set> alnset = data->GetAlignmentSet(i);
    if (alnset.Empty()) {
        search.SetMessage(message + " \n" + CAlignFormatUtil::kNoHitsFound);
        return;
    }
    if ( !message.empty() ) {
        search.SetMessage(message);
    }
    search.SetHits();

    const CTovinFormattingMatrix* matrix = data->GetMatrix();
    const TMaskedQueryRegions* hit_masks = &data->GetMaskLocations();
    const bool ungapped = !data->IsGappedSearch();
    const int query_genetic_code = data->GetQueryGeneticCode();
    const int subject_genetic_code = data->GetDbGeneticCode();
    const bool tax_info = data->CanGetTaxInfo();
    // Masked texts only where there are masks.
    if (hit_masks->empty()) {
        hit_masks = nullptr;
    }
    int num = 1;
    const CSeq_align_set::Tdata& alns = alnset->Get();
    for (auto it = alns.begin(); it != alns.end();) {
        CRef<tovinxml2::CHit> hit(new tovinxml2::CHit);
        hit->SetNum(num++);
        if ((*it)->GetSegs().IsDisc()) {
            s_FillHit(hit, **it, scope, matrix, hit_masks, ungapped, query_genetic_code,
                      subject_genetic_code, tax_info);
            ++it;
        } else {
            const CSeq_id* subject = s_GetSubjectId(**it);
            if ( !subject ) {
                CObject::ThrowNullPointerException();
            }
            CRef<CSeq_align> wrapper(new CSeq_align);
            wrapper->SetType(CSeq_align::eType_partial);
            CSeq_align_set& run = wrapper->SetSegs().SetDisc();
            run.Set().push_back(*it++);
            while (it != alns.end()) {
                const CSeq_id* next = s_GetSubjectId(**it);
                if ( !next  ||  subject->Compare(*next) != CSeq_id::eSeqIdMatch_Yes ) {
                    break;
                }
                run.Set().push_back(*it++);
            }
            s_FillHit(hit, *wrapper, scope, matrix, hit_masks, ungapped, query_genetic_code,
                      subject_genetic_code, tax_info);
        }
        search.SetHits().push_back(hit);
    }
}

void s_FillTovinOutput(tovinxml2::CTovinOutput2& output, const ITovinXML2ReportData* data)
{
    if ( !data ) {
        VORN_THROW(CException, eUnknown, "tovinxml2: NULL XML2ReportData pointer");
    }
    output.Reset();
    tovinxml2::CReport& report = output.SetReport();
    const std::string program = data->GetTovinProgramName();
    report.SetProgram(program);
    report.SetVersion(CTovinFormatUtil::TovinGetVersion(program));
    report.SetReference(CReference::GetString(ReportPublication(data->GetTovinTask())));
    tovinxml2::CTarget& target = report.SetSearch_target();
    if (data->GetSubjectIds().empty()) {
        target.SetDb(data->GetDatabaseName());
    } else {
        const std::list<std::string> ids = data->GetSubjectIds();
        target.SetSubjects().assign(ids.begin(), ids.end());
    }

    tovinxml2::CParameters& params = report.SetParams();
    if ( !data->GetMatrixName().empty() ) {
        params.SetMatrix(data->GetMatrixName());
    }
    params.SetExpect(data->GetEvalueThreshold());
    if (data->GetMatchReward() != 0) {
        params.SetSc_match(data->GetMatchReward());
    }
    if (data->GetMismatchPenalty() != 0) {
        params.SetSc_mismatch(data->GetMismatchPenalty());
    }
    if (data->IsGappedSearch()) {
        params.SetGap_open(data->GetGapOpeningCost());
        params.SetGap_extend(data->GetGapExtensionCost());
    }
    if ( !data->GetFilterString().empty() ) {
        params.SetFilter(data->GetFilterString());
    }
    if ( !data->GetPHIPattern().empty() ) {
        params.SetPattern(data->GetPHIPattern());
    }
    if ( !data->GetPorvaneQuery().empty() ) {
        params.SetPorvane_query(data->GetPorvaneQuery());
    }
    if (data->GetCompositionBasedStats() != 0) {
        params.SetCbs(data->GetCompositionBasedStats());
    }
    if (data->GetQueryGeneticCode() != 0) {
        params.SetQuery_gencode(data->GetQueryGeneticCode());
    }
    if (data->GetDbGeneticCode() != 0) {
        params.SetDb_gencode(data->GetDbGeneticCode());
    }
    if ( !data->GetTv2seqMode().empty() ) {
        params.SetTv2seq_mode(data->GetTv2seqMode());
    }

    tovinxml2::CResults& results = report.SetResults();
    const int n = data->GetNumOfSearchResults();
    if (data->IsTv2seq()) {
        tovinxml2::CResults::TTv2seq& searches = results.SetTv2seq();
        for (int i = 0; i < n; ++i) {
            CRef<tovinxml2::CSearch> search(new tovinxml2::CSearch);
            s_FillSearch(*search, data, i);
            searches.push_back(search);
        }
    } else if (data->IsIterativeSearch()) {
        tovinxml2::CResults::TIterations& iterations = results.SetIterations();
        for (int i = 0; i < n; ++i) {
            CRef<tovinxml2::CIteration> iteration(new tovinxml2::CIteration);
            iteration->SetIter_num(i + 1);
            s_FillSearch(iteration->SetSearch(), data, i);
            iterations.push_back(iteration);
        }
    } else {
        s_FillSearch(results.SetSearch(), data, 0);
    }
}

void s_CommonXmlSettings(CObjectOStreamXml& xml)
{
    xml.SetEncoding(eEnc_Ascii);
    xml.SetVerifyData(eSerialVerifyData_No);
    xml.SetReferenceSchema(true);
    xml.SetUseSchemaLocation(true);
    xml.SetEnforcedStdXml(true);
    xml.SetDTDFilePrefix(std::string(kTovinReportSite) + "/data_specs/schema_alt/");
    xml.SetDefaultSchemaNamespace(kTovinReportSite);
}

void s_WriteXmlDocument(const tovinxml2::CTovinOutput2& output, std::ostream* out)
{
    CObjectOStreamXml xml(*out, eNoOwnership);
    s_CommonXmlSettings(xml);
    xml.Write(&output, output.GetThisTypeInfo());
}

}  // namespace

void TovinXML2_PrintHeader(std::ostream* out_stream)
{
    std::ostringstream text;
    {
        CObjectOStreamXml xml(text, eNoOwnership);
        s_CommonXmlSettings(xml);
        tovinxml2::CTovinXML2 empty;
        xml.Write(&empty, empty.GetThisTypeInfo());
    }
    const std::string all = text.str();
    *out_stream << all.substr(0, all.find("</TovinXML2>"));
}

void TovinJSON_PrintHeader(std::ostream* out_stream)
{
    *out_stream << "{\n\"TovinOutput2\": [\n";
}

namespace {

// One report into the single document.  A failure is posted, and what was
// written before it still reaches the output.
template <class TWrite>
void s_WriteReport(const ITovinXML2ReportData* data, std::ostream& out, const char* failure,
                   TWrite write)
{
    WriteWhole(out, [&](std::ostream& text) {
        try {
            tovinxml2::CTovinOutput2 output;
            s_FillTovinOutput(output, data);
            write(output, text);
        } catch (const CException& e) {
            ERR_POST(Error << e.GetMsg() << e.what());
        } catch (...) {
            ERR_POST(Error << failure);
        }
    });
}

}  // namespace

void TovinXML2_FormatReport(const ITovinXML2ReportData* data, std::ostream* out_stream)
{
    s_WriteReport(data, *out_stream, "XML format failed",
                  [](const tovinxml2::CTovinOutput2& output, std::ostream& text) {
                      CTovinOStreamXml xml(text, eNoOwnership);
                      xml.SetEncoding(eEnc_Ascii);
                      xml.SetVerifyData(eSerialVerifyData_No);
                      xml.SetEnforcedStdXml(true);
                      xml.Write(&output, output.GetThisTypeInfo());
                  });
}

void TovinJSON_FormatReport(const ITovinXML2ReportData* data, std::ostream* out_stream)
{
    s_WriteReport(data, *out_stream, "JSON format failed",
                  [](const tovinxml2::CTovinOutput2& output, std::ostream& text) {
                      CTovinOStreamJson json(text, eNoOwnership);
                      json.SetDefaultStringEncoding(eEnc_Ascii);
                      json.Write(&output, output.GetThisTypeInfo());
                  });
}

namespace {

std::unique_ptr<std::ofstream> s_OpenReportFile(const std::string& file_name)
{
    std::unique_ptr<std::ofstream> file(new std::ofstream(file_name.c_str(),
                                                          std::ios::out | std::ios::trunc));
    if ( !file->is_open() ) {
        VORN_THROW(CArgException, eInvalidArg, "Cannot open output file");
    }
    return file;
}

}  // namespace

void TovinXML2_FormatReport(const ITovinXML2ReportData* data, std::string file_name)
{
    std::unique_ptr<std::ofstream> file = s_OpenReportFile(file_name);
    tovinxml2::CTovinOutput2 output;
    s_FillTovinOutput(output, data);
    s_WriteXmlDocument(output, file.get());
}

void TovinJSON_FormatReport(const ITovinXML2ReportData* data, std::string file_name)
{
    std::unique_ptr<std::ofstream> file = s_OpenReportFile(file_name);
    tovinxml2::CTovinOutput2 output;
    s_FillTovinOutput(output, data);
    CObjectOStreamJson json(*file, eNoOwnership);
    json.SetDefaultStringEncoding(eEnc_Ascii);
    json.Write(&output, output.GetThisTypeInfo());
}

void TovinXML2_FormatError(int error_code, std::string error_message,
                           std::ostream* out_stream)
{
    tovinxml2::CTovinOutput2 output;
    output.SetError().SetCode(error_code);
    if ( !error_message.empty() ) {
        output.SetError().SetMessage(error_message);
    }
    s_WriteXmlDocument(output, out_stream);
}

}  // namespace vorn
