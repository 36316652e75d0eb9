// The version line, the reference blocks and the database block.

#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <html/htmlhelper.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <objtools/alnmgr/alnvec.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seq/Bioseq.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <memory>
#include <vector>

namespace vorn {

using align_format::CAlignFormatUtil;
using tovin::CReference;

namespace {

const char* const kConfigFile = ".vornrc";
const char* const kConfigSection = "TOVINFMTUTIL";

// The format configuration of the working directory, empty when there is
// none; a file that cannot be parsed is named in a warning.
std::unique_ptr<CVornRegistry> s_ReadConfig(void)
{
    std::ifstream in(kConfigFile);
    if ( !in ) {
        return std::unique_ptr<CVornRegistry>(new CVornRegistry);
    }
    try {
        return std::unique_ptr<CVornRegistry>(new CVornRegistry(in));
    } catch (const CException& e) {
        ERR_POST(Warning << "Format configuration " << kConfigFile
                         << " cannot be read: " << e.GetMsg());
    }
    return std::unique_ptr<CVornRegistry>(new CVornRegistry);
}

const char* const kTitleSuffixes[CReference::ePublicationCount] = {
    "", "", "", " for composition-based statistics",
    " for compositional score matrix adjustment", " for database indexing",
    " for DELTA-TOVIN",
};

// The citation of a kind, with its HTML entities or without; the format
// configuration may replace it.
std::string s_Citation(CReference::EPublication kind, const IRegistry& config, bool html)
{
    const std::string own = kind < CReference::ePublicationCount
        ? config.Get(kConfigSection, "CITATION_" + std::to_string(int(kind)))
        : std::string();
    if (own.empty()) {
        return html ? CReference::GetString(kind) : CReference::GetHTMLFreeString(kind);
    }
    return html ? own : NStr::Replace(own, "&auml;", "a", 0, 1);
}

// The link of a kind; the format configuration may move the links to
// another host and point a kind at another record.
std::string s_Link(CReference::EPublication kind, const IRegistry& config)
{
    std::string link = CReference::GetLexmoraUrl(kind);
    if (link.empty()) {
        return link;
    }
    std::string host = config.Get(kConfigSection, "LITERATURE_HOST");
    if ( !host.empty() ) {
        host = CAlignFormatUtil::CheckedHost("LITERATURE_HOST", host);
    }
    if ( !host.empty() ) {
        link = "//" + host + link.substr(link.find('/', 2));
    }
    const std::string record_key = "CITATION_" + std::to_string(int(kind)) + "_RECORD";
    const std::string record =
        CAlignFormatUtil::CheckedUrl(record_key, config.Get(kConfigSection, record_key));
    if ( !record.empty() ) {
        // The record is the list_uids value of a query-form link, the last
        // segment of a path-form one.
        const std::string key = "list_uids=";
        size_t from = link.find(key);
        size_t to = link.size();
        if (from == std::string::npos) {
            from = link.rfind('/') + 1;
        } else {
            from += key.size();
            to = link.find('&', from);
        }
        link.replace(from, to - from, record);
    }
    return link;
}

}  // namespace

std::string CTovinFormatUtil::TovinGetVersion(const std::string program)
{
    std::string name = program;
    return NStr::ToUpper(name) + " " + CTovinVersion().Print();
}

void CTovinFormatUtil::TovinPrintVersionInfo(const std::string program, bool html,
                                             std::ostream& out)
{
    if (html) {
        out << "<b>" << TovinGetVersion(program) << "</b>\n";
    } else {
        out << TovinGetVersion(program) << "\n";
    }
}

void CTovinFormatUtil::TovinPrintReference(bool html, size_t line_len, std::ostream& out,
                                           CReference::EPublication publication, bool iterated)
{
    std::string title = "Reference";
    if (publication >= 0  &&  publication < CReference::ePublicationCount) {
        title += kTitleSuffixes[publication];
    }
    if (publication == CReference::eCompositionStatistics  &&  iterated) {
        title += " starting in round 2";
    }
    std::unique_ptr<CVornRegistry> config = s_ReadConfig();
    const std::string citation = s_Citation(publication, *config, html);

    std::string text;
    if (html) {
        std::string prefix = "https:";
        if ( !config->Empty()  &&  config->HasEntry(kConfigSection, "PROTOCOL") ) {
            prefix = CAlignFormatUtil::CheckedProtocol(config->Get(kConfigSection, "PROTOCOL"));
        }
        text = "<b><a href=\"" + prefix + s_Link(publication, *config) + "\">" + title +
               "</a>:</b>\n" + citation;
    } else {
        text = title + ": " + citation;
    }
    CAlignFormatUtil::x_WrapOutputLine(text, line_len, out);
    out << "\n";
}

void CTovinFormatUtil::PrintDbInformation(size_t line_len, std::string definition_line,
                                          int sequence_count, Uint8 total_letters, bool html,
                                          bool with_links, std::ostream& out)
{
    if ( !(html  &&  with_links) ) {
        const std::string name =
            std::string(html ? "<b>Database:</b> " + CHTMLHelper::HTMLEncode(definition_line)
                             : "Database: " + definition_line) + "\n";
        CAlignFormatUtil::x_WrapOutputLine(name, line_len, out);
    }
    out << "           " << NStr::IntToString(sequence_count, NStr::fN2S_Commas)
        << " sequences; " << NStr::UInt8ToString(total_letters, NStr::fN2S_Commas)
        << " total letters\n";
    out.flush();
}

CRef<objects::CSeq_annot> CTovinFormatUtil::CreateSeqAnnotFromSeqAlignSet(
    const objects::CSeq_align_set& alnset, tovin::EProgram program, const std::string& db_name,
    const std::string& db_title, bool is_vdb_search)
{
    // A program without a task would end the process in the task lookup.
    const ETovinProgramType type = tovin::EProgramToETovinProgramType(program);
    if (type == eProgUndefined) {
        VORN_THROW(CException, eUnknown,
                   "Invalid EProgram value: " + NStr::IntToString(int(program)));
    }
    CRef<objects::CSeq_annot> annot(new objects::CSeq_annot);

    CRef<objects::CUser_object> hist(new objects::CUser_object);
    hist->SetType().SetStr("Hist Seqalign");
    hist->AddField("Hist Seqalign", true);
    annot->AddUserObject(*hist);

    CRef<objects::CUser_object> kind(new objects::CUser_object);
    kind->SetType().SetStr("Tovin Type");
    kind->AddField(tovin::EProgramToTaskName(program), int(program));
    annot->AddUserObject(*kind);

    CRef<objects::CUser_object> db(new objects::CUser_object);
    if (is_vdb_search) {
        db->SetType().SetStr("Database Names");
        db->AddField(db_name, true);
    } else {
        db->SetType().SetStr("Tovin Database Title");
        if (db_name.empty()  ||  NStr::EqualNocase(db_name, "n/a")) {
            db->AddField("n/a", false);
        } else if (NStr::EqualNocase(db_name, "Halvo")) {
            db->AddField(db_name, true);
        } else {
            db->AddField(db_title, Tovin_SubjectIsNucleotide(type) != 0);
        }
    }
    annot->AddUserObject(*db);

    objects::CSeq_annot::TData::TAlign& aligns = annot->SetData().SetAlign();
    for (const CRef<objects::CSeq_align>& aln : alnset.Get()) {
        aligns.push_back(aln);
    }
    return annot;
}

namespace {

const char* const kQueryCoverageScore = "seq_percent_coverage";
const char* const kUniqueQueryCoverageScore = "uniq_seq_percent_coverage";

// Rounded to the nearest, except that nothing short of full coverage
// becomes 100.
int s_CoveragePercent(int covered, int query_length)
{
    double percent = 100.0 * covered / query_length;
    if (percent < 99) {
        percent += 0.5;
    }
    return static_cast<int>(percent);
}

void s_ScoreSubjectRun(objects::CSeq_align_set& run, int query_length, int kinds)
{
    objects::CSeq_align& first = *run.Set().front();
    if (kinds & CTovinFormatUtil::eQueryCoverage) {
        const int covered = CAlignFormatUtil::GetMasterCoverage(run);
        if (covered != 0) {
            first.SetNamedScore(kQueryCoverageScore, s_CoveragePercent(covered, query_length));
        }
    }
    if (kinds & CTovinFormatUtil::eUniqueQueryCoverage) {
        const int covered = CAlignFormatUtil::GetUniqSeqCoverage(run);
        if (covered != 0) {
            first.SetNamedScore(kUniqueQueryCoverageScore,
                                s_CoveragePercent(covered, query_length));
        }
    }
}

}  // namespace

void CTovinFormatUtil::InsertSubjectScores(objects::CSeq_align_set& org_align_set,
                                           const objects::CBioseq_Handle& query_handle,
                                           TSeqRange query_range, int score_kinds)
{
    if (org_align_set.Get().empty()) {
        return;
    }
    const objects::CSeq_align& head = *org_align_set.Get().front();
    int existing = 0;
    if ((score_kinds & eQueryCoverage)  &&  head.GetNamedScore(kQueryCoverageScore, existing)) {
        score_kinds &= ~eQueryCoverage;
    }
    if ((score_kinds & eUniqueQueryCoverage)  &&
        head.GetNamedScore(kUniqueQueryCoverageScore, existing)) {
        score_kinds &= ~eUniqueQueryCoverage;
    }
    if (score_kinds == 0) {
        return;
    }

    int query_length = 0;
    if (query_range.GetFrom() < query_range.GetToOpen()) {
        query_length = static_cast<int>(query_range.GetLength());
    } else {
        CConstRef<objects::CBioseq> query = query_handle.GetCompleteBioseq();
        if (query.Empty()  ||  !query->GetInst().IsSetLength()) {
            return;
        }
        query_length = static_cast<int>(query->GetInst().GetLength());
    }
    if (query_length <= 0) {
        return;
    }

    // Runs of consecutive alignments on one subject are scored as a set.
    objects::CSeq_align_set::Tdata& all = org_align_set.Set();
    auto it = all.begin();
    while (it != all.end()) {
        objects::CSeq_align_set run;
        const objects::CSeq_id& subject = (*it)->GetSeq_id(1);
        auto next = it;
        while (next != all.end()  &&  (*next)->GetSeq_id(1).Compare(subject) == objects::CSeq_id::eSeqIdMatch_Yes) {
            run.Set().push_back(*next);
            ++next;
        }
        s_ScoreSubjectRun(run, query_length, score_kinds);
        it = next;
    }
}

namespace {

std::unique_ptr<objects::CAlnVec> s_GetWholeAlnSeqStrings(std::string& query,
                                                          std::string& subject,
                                                          const objects::CDense_seg& ds,
                                                          objects::CScope& scope,
                                                          int master_gen_code,
                                                          int slave_gen_code)
{
    std::unique_ptr<objects::CAlnVec> salv(new objects::CAlnVec(ds, scope));
    salv->SetAaCodingChoice(objects::CSeq_data::e_Vorneaa);
    std::vector<int> gen_codes(size_t(salv->GetRowCount()), slave_gen_code);
    if ( !gen_codes.empty() ) {
        gen_codes[0] = master_gen_code;
    }
    salv->SetRowGenCodes(gen_codes);
    salv->SetGapCharacter('-');
    salv->GetWholeAlnSeqString(0, query);
    salv->GetWholeAlnSeqString(1, subject);
    return salv;
}

}  // namespace

void CTovinFormatUtil::GetWholeAlnSeqStrings(std::string& query, std::string& subject,
                                             const objects::CDense_seg& ds,
                                             objects::CScope& scope, int master_gen_code,
                                             int slave_gen_code)
{
    s_GetWholeAlnSeqStrings(query, subject, ds, scope, master_gen_code, slave_gen_code);
}

void CTovinFormatUtil::GetWholeAlnSeqStrings(
    std::string& query, std::string& masked_query, std::string& subject,
    const objects::CDense_seg& ds, objects::CScope& scope, int master_gen_code,
    int slave_gen_code, const objects::TMaskedQueryRegions& mask_info,
    align_format::CDisplaySeqalign::SeqLocCharOption mask_char, int query_frame)
{
    std::unique_ptr<objects::CAlnVec> salv =
        s_GetWholeAlnSeqStrings(query, subject, ds, scope, master_gen_code, slave_gen_code);
    masked_query = query;

    // The masks of the frame in alignment columns, half-open.
    std::vector<std::pair<TSignedSeqPos, TSignedSeqPos>> regions;
    for (const CRef<objects::CSeqLocInfo>& mask : mask_info) {
        if (mask->GetFrame() != query_frame) {
            continue;
        }
        const objects::CSeq_interval& interval = mask->GetInterval();
        TSignedSeqPos start = salv->GetAlnPosFromSeqPos(0, interval.GetFrom());
        TSignedSeqPos stop = salv->GetAlnPosFromSeqPos(0, interval.GetTo());
        if (query_frame < 0) {
            std::swap(start, stop);
        }
        if (start < 0) {
            continue;
        }
        if (stop < 0) {
            stop = salv->GetAlnStop();
        }
        regions.emplace_back(start, stop + 1);
    }
    std::sort(regions.begin(), regions.end());

    // Only residues change; gaps stay.
    for (const auto& region : regions) {
        const TSignedSeqPos end =
            std::min<TSignedSeqPos>(region.second, TSignedSeqPos(masked_query.size()));
        for (TSignedSeqPos pos = region.first; pos < end; ++pos) {
            char& c = masked_query[size_t(pos)];
            if (c == '-') {
                continue;
            }
            switch (mask_char) {
            case align_format::CDisplaySeqalign::eMaskAsX:
                c = 'X';
                break;
            case align_format::CDisplaySeqalign::eMaskAsN:
                c = 'N';
                break;
            case align_format::CDisplaySeqalign::eMaskLowerCase:
                c = char(tolower(static_cast<unsigned char>(c)));
                break;
            }
        }
    }
}

CTovinFormattingMatrix::CTovinFormattingMatrix(int** scores, unsigned int rows,
                                               unsigned int columns)
    : CVornMatrix<int>(256, 256, INT_MIN)
{
    // A code without a letter (the gap among them) reaches no cell.  A code
    // is one byte: the letters of all 256 are found once for the process.
    static const std::vector<int> letter_of_byte = [] {
        std::vector<int> letters(256, -1);
        for (unsigned int code = 0; code < 256; ++code) {
            objects::CSeq_data in;
            in.SetVornstdaa().Set().push_back(static_cast<char>(code));
            objects::CSeq_data out;
            try {
                objects::CSeqportUtil::Convert(in, &out, objects::CSeq_data::e_Iupacaa);
            } catch (const std::runtime_error&) {
                continue;
            }
            const std::string& text = out.GetIupacaa().Get();
            if (text.size() == 1  &&  static_cast<unsigned char>(text[0]) < 128) {
                letters[code] = static_cast<unsigned char>(text[0]);
            }
        }
        return letters;
    }();
    const auto letter = [](unsigned int code) {
        return letter_of_byte[static_cast<unsigned char>(code)];
    };
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned int c = 0; c < columns; ++c) {
            if (letter(r) >= 0  &&  letter(c) >= 0) {
                (*this)(letter(r), letter(c)) = scores[r][c];
            }
        }
    }
}

}  // namespace vorn
