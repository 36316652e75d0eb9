/*
 * Produces the descriptive parts of a search report: what is known about the databases searched,
 * the lines naming a query or subject, and the gene symbol for a sequence. Database facts are
 * gathered into a list of SDbInfo, from local databases, from the remote service or from the
 * caller's own totals, and PrintDbReport later turns that list into text or HTML. The query and
 * subject entry points share one routine and differ in label and request ID. The service client
 * and the gene info reader are created on first use and then kept for later calls.
 */
#include <objtools/align_format/align_format_util.hpp>
#include <html/htmlhelper.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>
#include <objtools/tovin/services/tovin_services.hpp>

#include <cstdlib>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

std::string s_WithCommas(Int8 value)
{
    return NStr::Int8ToString(value, NStr::fN2S_Commas);
}

// The caller must set info.is_protein beforehand, since it selects the kind of database to open.
// The names, title, date, totals and mask fields are overwritten; is_subset is left alone. An
// algorithm of -1 means no masking was asked for and leaves both mask fields empty.
bool s_FillDbInfoLocally(const std::string& dbname, CAlignFormatUtil::SDbInfo& info,
                         int dbfilt_algorithm)
{
    CSeqDB seqdb(dbname, info.is_protein ? CSeqDB::eProtein : CSeqDB::eNucleotide);
    info.db_names = seqdb.GetDBNameList();
    info.title = seqdb.GetTitle();
    if (info.title.empty()) {
        info.title = info.db_names;
    }
    info.date = seqdb.GetDate();
    info.total_letters = static_cast<Int8>(seqdb.GetTotalLength());
    info.sequence_count = seqdb.GetNumSeqs();
    info.mask_name.clear();
    info.mask_options.clear();
    if (dbfilt_algorithm != -1) {
        std::string program, program_name;
        seqdb.GetMaskAlgorithmDetails(dbfilt_algorithm, program, program_name,
                                      info.mask_options);
        info.mask_name = program_name;
    }
    return true;
}

// One client for the whole run: the service's database list is then asked
// for at most once.
CTovinServices& s_Services()
{
    static CRef<CTovinServices> services(new CTovinServices);
    return *services;
}

// Appends to retval one entry for each database the service describes. The mask fields are filled
// only when an entry falls back to the local database.
void s_GetRemoteDbInfo(const std::string& dbnames, bool is_protein,
                       int dbfilt_algorithm, std::vector<CAlignFormatUtil::SDbInfo>& retval)
{
    bool found_all = false;
    std::vector<std::string> missing;
    std::vector<CRef<CTovin4_database_info>> infos =
        s_Services().GetDatabaseInfo(dbnames, is_protein, &found_all, &missing);
    // One missing name fails the whole request. The throw comes before anything is appended, so no
    // partial list results.
    if ( !missing.empty() ) {
        std::string names;
        for (const std::string& m : missing) {
            names += m;
        }
        VORN_THROW(CSeqDBException, eFileErr, "'" + names + "' not found on VORN servers.\n");
    }
    for (const CRef<CTovin4_database_info>& dbinfo : infos) {
        CAlignFormatUtil::SDbInfo info;
        info.is_protein = true;
        info.db_names = dbinfo->GetDatabase().GetName();
        info.title = dbinfo->GetDescription().empty() ? info.db_names
                                                       : dbinfo->GetDescription();
        CTime updated(dbinfo->GetLast_updated());
        info.date = updated.AsString(CTimeFormat("b d, Y H:m P", CTimeFormat::fFormat_Simple));
        info.total_letters = dbinfo->GetTotal_length();
        info.sequence_count = static_cast<int>(dbinfo->GetNum_sequences());
        // A negative letter total means the service's numbers are not used: the entry is filled
        // from a local database of the same name, which also replaces the title and date set
        // above.
        if (info.total_letters < 0) {
            s_FillDbInfoLocally(NStr::TruncateSpaces(info.db_names), info, dbfilt_algorithm);
        }
        retval.push_back(info);
    }
}

std::string s_Text(const std::string& text, bool html)
{
    return html ? CHTMLHelper::HTMLEncode(text) : text;
}

// Prints nothing without a mask name, even if options are set. The lead is the indentation, which
// differs between the two layouts of the report.
void s_PrintMask(const CAlignFormatUtil::SDbInfo& info, const char* lead, bool html,
                 std::ostream& out)
{
    if (info.mask_name.empty()) {
        return;
    }
    out << lead << "Masked using: '" << s_Text(info.mask_name, html) << "'";
    if ( !info.mask_options.empty() ) {
        out << ", options: '" << s_Text(info.mask_options, html) << "'";
    }
    out << std::endl;
}

}

// With top set, the list is merged into a single header: titles "a" and "b" with 2 and 3 sequences
// and 1000 and 500 letters give "a; b", 5 sequences and 1,500 total letters. Otherwise one block
// is written for each entry, in list order. An empty list prints nothing in either layout.
void CAlignFormatUtil::PrintDbReport(const std::vector<SDbInfo>& dbinfo_list,
                                     size_t line_length, std::ostream& out, bool top,
                                     bool html)
{
    if (top) {
        if (dbinfo_list.empty()) {
            return;
        }
        out << "Database: ";
        std::string titles;
        int count = 0;
        Int8 letters = 0;
        for (size_t i = 0;  i < dbinfo_list.size();  ++i) {
            titles += (i ? "; " : "") + dbinfo_list[i].title;
            count += dbinfo_list[i].sequence_count;
            letters += dbinfo_list[i].total_letters;
        }
        x_WrapOutputLine(titles, line_length, out, html);
        // The merged header shows the mask of the first database and no other.
        s_PrintMask(dbinfo_list.front(), "", html, out);
        out << "           " << s_WithCommas(count) << " sequences; " << s_WithCommas(letters)
            << " total letters\n\n";
        return;
    }
    for (const SDbInfo& info : dbinfo_list) {
        // The wording refers to databases "listed below", so a subset entry has to stand before
        // them in the list. It shows totals only, with no title, mask or date.
        if (info.is_subset) {
            out << "  Subset of the database(s) listed below" << "\n"
                << "  Number of letters searched: " << s_WithCommas(info.total_letters) << "\n"
                << "  Number of sequences searched:  " << s_WithCommas(info.sequence_count)
                << "\n";
        } else {
            out << "  Database: ";
            x_WrapOutputLine(info.title, line_length, out, html);
            s_PrintMask(info, "  ", html, out);
            out << "    Posted date:  " << s_Text(info.date, html) << "\n"
                << "  Number of letters in database: " << s_WithCommas(info.total_letters)
                << "\n"
                << "  Number of sequences in database:  " << s_WithCommas(info.sequence_count)
                << "\n";
        }
        out << "\n";
    }
}

void CAlignFormatUtil::AcknowledgeTovinQuery(const CBioseq& cbs, size_t line_len,
                                             std::ostream& out, bool believe_query, bool html,
                                             bool tabular, const std::string& rid)
{
    x_AcknowledgeTovinSequence(cbs, line_len, out, believe_query, html, "Query", tabular, rid);
}

// The empty request ID suppresses the RID line for subjects.
void CAlignFormatUtil::AcknowledgeTovinSubject(const CBioseq& cbs, size_t line_len,
                                               std::ostream& out, bool believe_query, bool html,
                                               bool tabular)
{
    x_AcknowledgeTovinSequence(cbs, line_len, out, believe_query, html, "Subject", tabular,
                               std::string());
}

// In tabular form the text is neither wrapped nor followed by a length, and the output does not
// end with a newline, so the caller has to finish the line. The RID line therefore starts with its
// own newline.
void CAlignFormatUtil::x_AcknowledgeTovinSequence(const CBioseq& cbs, size_t line_len,
                                                  std::ostream& out, bool believe_query,
                                                  bool html, const std::string& label,
                                                  bool tabular, const std::string& rid)
{
    // HTML wins over tabular for the label; the text and RID line below look at tabular first.
    if (html) {
        out << "<b>" << label << "=</b> ";
    } else if (tabular) {
        out << "# " << label << ": ";
    } else {
        out << label << "= ";
    }
    // Trimming removes the blank that would otherwise trail the ID when there is no description.
    const std::string text = NStr::TruncateSpaces(
        GetSeqIdString(cbs, believe_query) + " " + GetSeqDescrString(cbs));
    if (tabular) {
        out << text;
    } else {
        x_WrapOutputLine(text, line_len, out, html);
        if (cbs.IsSetInst()  &&  cbs.GetInst().IsSetLength()) {
            out << "\nLength=" << cbs.GetInst().GetLength() << "\n";
        }
    }
    if ( !rid.empty() ) {
        if (tabular) {
            out << "\n" << "# RID: " << rid;
        } else {
            out << "\n" << "RID: " << rid << "\n";
        }
    }
}

// Replaces the contents of retval. A remote request passes the whole name string to the service,
// while a local one splits it, honouring quotes, and opens the databases one by one. Exceptions
// are not caught here, so a failing local database leaves the entries gathered before it in
// retval.
void CAlignFormatUtil::GetTovinDbInfo(std::vector<SDbInfo>& retval,
                                      const std::string& tovin_db_name, bool is_protein,
                                      int dbfilt_algorithm, bool is_remote)
{
    retval.clear();
    if (is_remote) {
        s_GetRemoteDbInfo(tovin_db_name, is_protein, dbfilt_algorithm, retval);
        return;
    }
    std::vector<CTempString> names;
    SeqDB_SplitQuoted(tovin_db_name, names, true);
    retval.reserve(names.size());
    for (const CTempString& name : names) {
        SDbInfo info;
        info.is_protein = is_protein;
        // Placeholders, overwritten once the database has been read. The is_protein value above,
        // in contrast, is input to that reading.
        info.db_names = info.title = info.date = "Unknown";
        const std::string trimmed = NStr::TruncateSpaces(std::string(name));
        if (trimmed.empty()) {
            continue;
        }
        if (s_FillDbInfoLocally(trimmed, info, dbfilt_algorithm)) {
            retval.push_back(info);
        }
    }
}

// Stands in for GetTovinDbInfo when sequences were given directly: no database is opened, and the
// caller supplies the totals. The result is one entry, marked as no subset so that PrintDbReport
// prints its title. A tag of "x.fa" gives "User specified sequence set (Input: x.fa).".
void CAlignFormatUtil::FillScanModeTovinDbInfo(std::vector<SDbInfo>& retval, bool is_protein,
                                               int numSeqs, Int8 numLetters, std::string& tag)
{
    retval.clear();
    SDbInfo info;
    info.db_names = "Unknown";
    info.date = "Unknown";
    info.is_protein = is_protein;
    info.title = tag.empty() ? std::string("User specified sequence set.")
                             : "User specified sequence set (Input: " + tag + ").";
    info.sequence_count = numSeqs;
    info.total_letters = numLetters;
    info.is_subset = false;
    retval.push_back(info);
}

std::unique_ptr<CGeneInfoFileReader> CAlignFormatUtil::m_GeneInfoReader;

// Returns the symbol of the first gene found, or an empty string if there is none or if
// GENE_INFO_PATH is unset or empty. Errors in the lookup are not thrown but returned as text in
// parentheses, so a caller that prints the result shows them in place of a symbol.
std::string CAlignFormatUtil::GetGeneInfo(int giForGeneLookup)
{
    const char* path = std::getenv("GENE_INFO_PATH");
    if ( !path  ||  !*path ) {
        return std::string();
    }
    try {
        // The reader is kept for later lookups. If its constructor throws, the pointer stays null
        // and the next call tries again.
        if ( !m_GeneInfoReader ) {
            m_GeneInfoReader.reset(new CGeneInfoFileReader(false));
        }
        IGeneInfoInput::TGeneInfoList infos;
        m_GeneInfoReader->GetGeneInfoForGi(giForGeneLookup, infos);
        return infos.empty() ? std::string() : infos.front()->GetSymbol();
    } catch (const CException& e) {
        return "(Gene info extraction error: " + e.GetMsg() + ")";
    } catch (...) {
        return "(Gene info extraction error)";
    }
}

} // namespace align_format
} // namespace vorn
