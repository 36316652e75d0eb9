/*
 * Refuses a run whose outputs would overwrite its own inputs, and offers helpers for queries,
 * remote searches and batch sizes. For the refusal, the output files that already exist are
 * collected first, then the query, strategy and database files, and the two lists are compared by
 * file identity and not by path. This has to happen before an output is opened for writing, since
 * opening may already empty the file. The other functions stand apart from that check, and the
 * batch mixer carries its state from one call to the next.
 */
#include <app/tovin/tovin_app_util.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Exist comes first, so an argument that the program does not declare is never looked up. The
// value test then covers optional arguments that were left out.
bool s_Given(const CArgs& args, const std::string& name)
{
    return args.Exist(name) && args[name].HasValue();
}

/// A file the run reads or writes, as the refusal names it.
struct SRunFile {
    std::string name;     // "Output file x", "the query input x", ...
    std::string content;  // "the report", "the queries", ...
    dev_t       device;
    ino_t       inode;
};

void s_AddIfPresent(std::vector<SRunFile>& files, const std::string& path,
                    const std::string& name, const std::string& content)
{
    // stat follows symbolic links, and hard links share an inode, so another name for the same
    // file gives the same device and inode. A path that cannot be examined is left out without a
    // message.
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        files.push_back(SRunFile{name, content, info.st_dev, info.st_ino});
}

/// The numbered files of formats 13 and 14 already next to the output:
/// any of them may be written again.
void s_AddReportFiles(std::vector<SRunFile>& outputs, const std::string& output,
                      CFormattingArgs::EOutputFormat format)
{
    // With a prefix of "out/r_" and a suffix of ".json", the loop looks in "out" for names such as
    // "r_12.json" and takes "12" as the number.
    std::string prefix, suffix;
    CTovinFormat::ReportFileNaming(output, format, prefix, suffix);
    const std::filesystem::path pattern(prefix);
    // A bare file name has no directory part, and an empty path cannot be listed, so the current
    // directory is named explicitly.
    const std::filesystem::path dir =
        pattern.has_parent_path() ? pattern.parent_path() : std::filesystem::path(".");
    const std::string stem = pattern.filename().string();
    // The overloads with an error code do not throw: a directory that cannot be read ends the
    // loop, and no numbered files are added.
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        // The name must be longer than stem and suffix together. This leaves at least one
        // character for the number, so number[0] below exists, and keeps the two parts from
        // overlapping.
        if (file.size() <= stem.size() + suffix.size() || file.compare(0, stem.size(), stem) != 0
            || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string number =
            file.substr(stem.size(), file.size() - stem.size() - suffix.size());
        // Numbers with a leading zero are not taken as report files: "r_12.json" counts, while
        // "r_012.json" and "r_x.json" are passed over.
        if (number[0] == '0' || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Listing "." gives paths such as "./r_1.json". The bare name is used instead, so the
        // message shows the file in the form the output was given.
        const std::string path =
            pattern.has_parent_path() ? it->path().string() : file;
        s_AddIfPresent(outputs, path, "Report file " + path, "the report");
    }
}

/// The files the database reader and the profile search open: those of
/// each volume and each alias file, and the profile files beside either.
void s_AddDatabaseFiles(std::vector<SRunFile>& inputs, const std::string& database)
{
    std::vector<std::string> volumes, aliases;
    try {
        CSeqDB::FindVolumePaths(database, CSeqDB::eProtein, volumes, &aliases, true, true);
    } catch (const CException&) {
        // A database that is not there is reported where it is opened.
        return;
    }
    std::vector<std::string> extensions;
    SeqDB_GetFileExtensions(true, extensions);
    for (const char* profile : {"rps", "loo", "aux", "freq", "wcounts", "obsr"})
        extensions.push_back(profile);
    // Starts with the volumes and adds each alias without its extension, since profile files may
    // lie beside the alias and not beside a volume.
    std::vector<std::string> bases = volumes;
    for (const std::string& alias : aliases) {
        s_AddIfPresent(inputs, alias, "file " + alias + " of the database " + database,
                       "the database");
        // The last dot counts as an extension just when no slash follows it: "db/set.pal" gives
        // "db/set", while in "db.v1/set" the dot belongs to the directory and nothing is added.
        const size_t dot = alias.rfind('.');
        if (dot != std::string::npos && alias.find('/', dot) == std::string::npos)
            bases.push_back(alias.substr(0, dot));
    }
    for (const std::string& base : bases) {
        // Each base is tried with each extension. Combinations that do not exist drop out in
        // s_AddIfPresent, so the lists need not be exact for a given database.
        for (const std::string& extension : extensions) {
            const std::string path = base + "." + extension;
            s_AddIfPresent(inputs, path, "file " + path + " of the database " + database,
                           "the database");
        }
    }
}

}  // namespace

void CheckOutputsSpareInputs(const CArgs& args, const CTovinAppArgs& option_set,
                             bool strategy_recovered)
{
    std::vector<SRunFile> outputs;
    // "-" stands for standard output, which has no path to compare, and is also what a missing
    // argument is taken as.
    const std::string output = s_Given(args, kArgOutput) ? args[kArgOutput].AsString() : "-";
    if (output != "-") {
        s_AddIfPresent(outputs, output, "Output file " + output, "the report");
        CFormattingArgs::EOutputFormat format = CFormattingArgs::eOutfmt_Pairwise;
        std::string custom;
        try {
            option_set.GetFormattingArgs()->ParseFormattingString(args, format, custom);
        } catch (...) {
            // The format is refused when the options are read.
        }
        // These two formats write numbered files beside the named output, so those have to be
        // looked for as well.
        if (format == CFormattingArgs::eOutfmt_JsonFiles
            || format == CFormattingArgs::eOutfmt_Xml2Files)
            s_AddReportFiles(outputs, output, format);
    }
    if (s_Given(args, kArgOutputSearchStrategy)) {
        const std::string& strategy = args[kArgOutputSearchStrategy].AsString();
        s_AddIfPresent(outputs, strategy, "Search strategy file " + strategy, "the strategy");
    }
    // Outputs that do not exist yet cannot be an input: the common run
    // resolves nothing more.
    if (outputs.empty())
        return;

    std::vector<SRunFile> inputs;
    const bool query_given = s_Given(args, kArgQuery) && args[kArgQuery].AsString() != "-";
    // Without a recovered strategy the queries come from -query or standard input. With one they
    // are already in the strategy, and the file counts just when the command line names it.
    if (!strategy_recovered || query_given) {
        const std::string query = s_Given(args, kArgQuery) ? args[kArgQuery].AsString() : "-";
        if (query == "-") {
            struct stat info;
            // Standard input matters when it is redirected from a regular file, as in "<
            // query.fa". A pipe or a terminal is no file that the output could destroy.
            if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode))
                inputs.push_back(
                    SRunFile{"the query input", "the queries", info.st_dev, info.st_ino});
        } else {
            s_AddIfPresent(inputs, query, "the query input " + query, "the queries");
        }
    }
    if (s_Given(args, kArgInputSearchStrategy)) {
        const std::string& strategy = args[kArgInputSearchStrategy].AsString();
        s_AddIfPresent(inputs, strategy, "the imported search strategy " + strategy,
                       "the strategy");
    }
    std::string database;
    // A database on the command line takes the place of the strategy's. The strategy's own is used
    // just when none is given, and may be null.
    if (s_Given(args, kArgDb)) {
        database = args[kArgDb].AsString();
    } else if (strategy_recovered) {
        CRef<CSearchDatabase> imported = option_set.GetTovinDatabaseArgs()->GetSearchDatabase();
        if (imported.NotEmpty())
            database = imported->GetDatabaseName();
    }
    if (!database.empty())
        s_AddDatabaseFiles(inputs, database);

    for (const SRunFile& out : outputs) {
        for (const SRunFile& in : inputs) {
            // Both numbers are needed, since an inode number is unique only within its device. The
            // first match ends the run with a message such as "Output file x is the query input x:
            // writing the report would destroy the queries".
            if (out.device == in.device && out.inode == in.inode) {
                VORN_THROW(CInputException, eInvalidInput,
                           out.name + " is " + in.name + ": writing " + out.content
                               + " would destroy " + in.content);
            }
        }
    }
}

// True when nothing but white space is left. A false answer leaves the stream where it was, ready
// to be read, while a true one leaves it read to the end and in a failed state.
bool IsIStreamEmpty(std::istream& in)
{
    const std::streampos position = in.tellg();
    // A stream that cannot report its position, such as a pipe, could not be put back after a test
    // read, so it is called not empty without being touched.
    if (position < 0)
        return false;
    // Setting skipws changes the stream for good, so the flags are kept, along with the state, for
    // the way out.
    const std::ios_base::fmtflags flags = in.flags();
    const std::ios_base::iostate state = in.rdstate();
    char c = '\0';
    in >> std::skipws >> c;
    if (in.fail() || in.bad())
        return true;
    // The character just read has to be given back, or the first query would lose its '>'.
    // Position, flags and state are all put back.
    in.seekg(position);
    in.flags(flags);
    in.clear();
    in.setstate(state);
    return false;
}

// True for "Query_" followed by digits alone: "Query_12" fits, "Query_" and "Query_1a" do not. A
// query whose own id has this form cannot be told apart from a made-up one.
bool IsMadeUpQueryId(const CSeq_id& id)
{
    if (!id.IsLocal() || !id.GetLocal().IsStr())
        return false;
    const std::string& text = id.GetLocal().GetStr();
    return text.size() > 6 && text.compare(0, 6, "Query_") == 0
           && text.find_first_not_of("0123456789", 6) == std::string::npos;
}

// Starts with argument 0 and puts a space after each one, the last included. Arguments with spaces
// are not quoted, so the text is for reading and cannot be split back reliably.
std::string GetCmdlineArgs(const CVornArguments& arguments)
{
    std::string text;
    for (size_t i = 0; i < arguments.Size(); ++i) {
        text += arguments[i];
        text += ' ';
    }
    return text;
}

bool UseXInclude(const CFormattingArgs& formatting, const std::string& output_name)
{
    const CFormattingArgs::EOutputFormat format = formatting.GetFormattedOutputChoice();
    if (format != CFormattingArgs::eOutfmt_JsonFiles && format != CFormattingArgs::eOutfmt_Xml2Files)
        return false;
    // These formats write several files named after the output, which standard output cannot
    // provide. The other formats have already returned false, so "-" stays allowed for them.
    if (output_name == "-") {
        VORN_THROW(CInputException, eEmptyUserInput,
                   "Please provide a file name for outfmt " + std::to_string(int(format)) + ".");
    }
    return true;
}

std::string GetSubjectFile(const CArgs& args)
{
    if (args.Exist("subject") && args["subject"].HasValue())
        return args["subject"].AsString();
    return std::string();
}

// Each pair holds the ungapped value first and the gapped one second. The order matters, since
// both are plain numbers and a swap would still compile.
CRef<CTovinAncillaryData> ExtractPssmAncillaryData(const CPssmWithParameters& pssm)
{
    const CPssmFinalData& data = pssm.GetPssm().GetFinalData();
    return CRef<CTovinAncillaryData>(new CTovinAncillaryData(
        std::make_pair(data.GetLambdaUngapped(), data.GetLambda()),
        std::make_pair(data.GetKappaUngapped(), data.GetKappa()),
        std::make_pair(data.GetHUngapped(), data.GetH()), 0, true));
}

// A matrix takes the place of the queries: when `pssm` is set, `queries` is not used. Without a
// database the subjects of db_args are searched, and a matrix is refused there by an exception.
CRef<CRemoteTovin> InitializeRemoteTovin(CRef<IQueryFactory> queries,
                                         CRef<CTovinDatabaseArgs> db_args,
                                         CRef<CTovinOptionsHandle> opts_hndl, bool verbose,
                                         const std::string& client_id,
                                         CRef<CPssmWithParameters> pssm)
{
    CRef<CSearchDatabase> search_db = db_args->GetSearchDatabase();
    CRef<CRemoteTovin> remote;
    if (search_db.NotEmpty()) {
        if (pssm.NotEmpty())
            remote.Reset(new CRemoteTovin(pssm, opts_hndl, *search_db));
        else
            remote.Reset(new CRemoteTovin(queries, opts_hndl, *search_db));
    } else {
        if (pssm.NotEmpty())
            throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                                  "Remote PSI-TV2SEQ is not supported");
        remote.Reset(new CRemoteTovin(queries, opts_hndl, db_args->GetSubjects()));
    }
    if (verbose)
        remote->SetVerbose(CRemoteTovin::eDebug);
    if (!client_id.empty())
        remote->SetClientId(client_id);
    return remote;
}

// Picks the next batch size from the hits of the last batch. A negative `hits` means no
// measurement, and then the size is just kept within its limits. For a size of 100, 49 hits give a
// ratio of 50 / 100 = 0.5. With an old ratio of 0.1 and a weight of 0.5 this becomes 0.3, and a
// target of 3000 hits gives a size of 10000.
int CBatchSizeMixer::GetBatchSize(int hits)
{
    if (hits >= 0) {
        // The added 1 keeps the ratio above zero when nothing was found, so the division below
        // stays defined.
        double ratio = (hits + 1.0) / m_BatchSize;
        // A negative stored ratio means that there is no history yet, and the new ratio is then
        // used unmixed.
        if (m_CurrentRatio >= 0)
            ratio = ratio * m_MixInWeight + (1.0 - m_MixInWeight) * m_CurrentRatio;
        m_CurrentRatio = ratio;
        // A tiny ratio gives a size beyond int: converting it would be undefined.
        const double next = m_TargetHits / ratio;
        m_BatchSize = next >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(next);
    }
    if (m_BatchSize > m_MaxBatchSize) {
        m_BatchSize = m_MaxBatchSize;
        // At a limit the size no longer follows from the ratio, so the history is dropped and the
        // next measurement starts afresh. The lower limit does the same.
        m_CurrentRatio = -1.0;
    } else if (m_BatchSize < m_MinBatchSize) {
        m_BatchSize = m_MinBatchSize;
        m_CurrentRatio = -1.0;
    }
    return m_BatchSize;
}

}  // namespace tovin
}  // namespace vorn
