// Saved search strategies on the command line.
#include <app/tovin/tovin_strategy.hpp>

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/tovininput/tovin_scope_src.hpp>
#include <algo/tovin/tovininput/zevovezo_args.hpp>
#include <app/tovin/tovin_app_util.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/names.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/util/sequence.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <util/util_exception.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

std::string s_Title(const CBioseq& bioseq)
{
    if (bioseq.IsSetDescr()) {
        for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
            if (desc->IsTitle())
                return desc->GetTitle();
        }
    }
    return std::string();
}

/// The FASTA writer for a strategy's queries.  An id the query reader made
/// up ("Query_N") is left out of the definition line, so that reading the
/// file again gives the query its own title and the report it had.
class CStrategyQueryWriter : public CFastaOstream
{
public:
    explicit CStrategyQueryWriter(std::ostream& out) : CFastaOstream(out) {}

protected:
    void x_WriteSeqIds(const CBioseq& bioseq, const CSeq_loc* location) override
    {
        if (s_MadeUpIdOnly(bioseq)) {
            m_Out << '>';
            return;
        }
        CFastaOstream::x_WriteSeqIds(bioseq, location);
    }

private:
    static bool s_MadeUpIdOnly(const CBioseq& bioseq)
    {
        if (!bioseq.IsSetId() || bioseq.GetId().size() != 1)
            return false;
        return IsMadeUpQueryId(*bioseq.GetId().front()) && !s_Title(bioseq).empty();
    }
};

/// A strategy comes from outside: anything it holds that cannot be used is
/// the user's input error, never an engine failure.
[[noreturn]] void s_BadStrategy(const std::string& msg)
{
    throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput, msg);
}

void s_ImportPssm(CTovin4_queries& queries, CRef<CTovinOptionsHandle> options,
                  CTovinAppArgs* option_set)
{
    // Checked before anything reads its lists: sizes that do not match
    // them must not be trusted.
    CZevOvezoValidate::Pssm(queries.GetPssm());
    CRef<CPssmWithParameters> pssm(&queries.SetPssm());
    if (CZevOvezoAppArgs* psi = dynamic_cast<CZevOvezoAppArgs*>(option_set)) {
        psi->SetInputPssm(pssm);
        return;
    }
    if (CTtovinnAppArgs* ttovinn = dynamic_cast<CTtovinnAppArgs*>(option_set)) {
        ttovinn->SetInputPssm(pssm);
        return;
    }
    VORN_THROW(CTovinException, eNotSupported,
               "PSSM found in saved strategy, but not supported for "
                   + Tovin_ProgramNameFromType(options->GetOptions().GetProgramType()));
}

CRef<CTovinDatabaseArgs> s_ImportSubjects(const CTovin4_subject& subject, bool subject_is_protein)
{
    CRef<CTovinDatabaseArgs> db_args(new CTovinDatabaseArgs);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    TSeqLocVector subjects;
    for (const CRef<CBioseq>& bioseq : subject.GetSequences()) {
        scope->AddBioseq(*bioseq);
        CRef<CSeq_id> id;
        int best = 0;
        for (const CRef<CSeq_id>& one : bioseq->GetId()) {
            const int rank = CSeq_id::BestRank(one);
            if (id.Empty() || rank < best) {
                id = one;
                best = rank;
            }
        }
        if (id.Empty())
            s_BadStrategy("A subject sequence of the saved strategy has no identifier");
        const TSeqPos length = bioseq->GetInst().GetLength();
        if (length == 0)
            s_BadStrategy("A subject sequence of the saved strategy is empty");
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetInt().SetId(*id);
        loc->SetInt().SetFrom(0);
        loc->SetInt().SetTo(length - 1);
        subjects.push_back(SSeqLoc(loc.GetPointer(), scope.GetPointer()));
    }
    CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(subjects));
    db_args->SetSubjects(factory, scope, subject_is_protein);
    return db_args;
}

CRef<CTovinDatabaseArgs> s_ImportDatabase(CImportStrategy& strategy, const std::string& name,
                                          bool subject_is_protein, bool is_remote_search)
{
    CTovinOptionsBuilder& builder = strategy.GetOptionsBuilder();
    CRef<CTovinDatabaseArgs> db_args(new CTovinDatabaseArgs);
    CRef<CSearchDatabase> db(new CSearchDatabase(
        name, subject_is_protein ? CSearchDatabase::eProteinDatabase
                                 : CSearchDatabase::eNucleotideDatabase));
    if (builder.HavePorvaneQuery()) {
        const std::string query = builder.GetPorvaneQuery();
        db->SetPorvaneQueryLimitation(query);
        if (!is_remote_search) {
            throw std::runtime_error("Porvane query '" + query
                                     + "' will not be processed locally.\n"
                                     + "Please use the -remote option.");
        }
    }
    if (builder.HaveGiList()) {
        CRef<CSeqDBGiList> gis(new CSeqDBGiList);
        for (int gi : builder.GetGiList())
            gis->AddGi(gi);
        db->SetGiList(gis.GetPointer());
    }
    const ESubjectMaskingType mask_type =
        builder.HasSubjectMaskingType()
            ? static_cast<ESubjectMaskingType>(builder.GetSubjectMaskingType())
            : static_cast<ESubjectMaskingType>(1);
    if (builder.HasDbFilteringAlgorithmKey())
        db->SetFilteringAlgorithm(builder.GetDbFilteringAlgorithmKey(), mask_type);
    else if (builder.HasDbFilteringAlgorithmId())
        db->SetFilteringAlgorithm(builder.GetDbFilteringAlgorithmId(), mask_type);
    db_args->SetSearchDatabase(db);
    db_args->SetIsProtein(db->GetMoleculeType() == CSearchDatabase::eProteinDatabase);
    return db_args;
}

/// The strategy's queries as a FASTA file that becomes the query input.
void s_ImportQueries(CTovin4_queries& queries, ETovinProgramType program,
                     CTovinAppArgs* option_set)
{
    CRef<CTmpFile> tmp(new CTmpFile(CTmpFile::eKeepFile));
    CVornOstream& out = tmp->AsOutputFile(CTmpFile::eExistingReplace);
    // The writer keeps every title and id on its definition line, so that
    // the file holds the strategy's queries and no others.
    std::unique_ptr<CFastaOstream> writer(new CStrategyQueryWriter(out));
    if (queries.IsSeq_loc_list()) {
        SDataLoaderConfig dlconfig(Tovin_QueryIsProtein(program) != 0);
        dlconfig.m_FixedSizeSlices = false;
        CTovinScopeSource source(dlconfig);
        CRef<CScope> scope = source.NewScope();
        for (const CRef<CSeq_loc>& loc : queries.GetSeq_loc_list()) {
            const CSeq_id* id = loc->GetId();
            if (!id)
                continue;
            CBioseq_Handle bh = scope->GetBioseqHandle(*id);
            if (!bh) {
                throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eSeqIdNotFound,
                                      "Query of the saved strategy not found: "
                                          + id->AsFastaString());
            }
            writer->Write(bh, nullptr, std::string());
        }
        source.RevokeTovinDbDataLoader();
    } else {
        // Each query's own title, as it was read: the generated definition
        // line would change it (a final period is dropped).
        CScope scope(*CObjectManager::GetInstance());
        std::list<CRef<CBioseq>> seqs;
        FlattenBioseqSet(queries.GetBioseq_set(), seqs);
        for (const CRef<CBioseq>& seq : seqs)
            writer->Write(scope.AddBioseq(*seq), nullptr, s_Title(*seq));
    }
    writer.reset();
    out.flush();
    if (!out)
        s_BadStrategy("Failed to write the queries of the saved strategy");
    const std::string name = tmp->GetFileName();
    tmp.Reset(new CTmpFile(name, CTmpFile::eRemoveFile));
    option_set->GetStdCmdLineArgs()->SetInputStream(tmp);
}

/// The message of the failure that started `e`'s chain: the reader's own
/// words (a line or byte and what was wrong there); the frames it passed on
/// the way out come after it.
std::string s_FirstCause(const CException& e)
{
    std::string cause = e.GetMsg();
    for (const CException* prev = e.GetPredecessor(); prev; prev = prev->GetPredecessor()) {
        if (!prev->GetMsg().empty())
            cause = prev->GetMsg();
    }
    return NStr::TruncateSpaces(cause);
}

/// The command line's searchsp also has the engine use its older
/// finite-size correction; a saved search space does the same, so that
/// the search gives the e-values of the search that was saved.
void s_UseSavedSearchSpace(CImportStrategy& strategy)
{
    const std::string name = CTovin4Field::GetName(eTovinOpt_EffectiveSearchSpace);
    for (const CTovin4_parameters* list : {strategy.GetAlgoOptions(), strategy.GetProgramOptions()}) {
        if (list && list->GetParamByName(name).NotEmpty()) {
            CVornEnvironment().Set("OLD_FSC", "true");
            return;
        }
    }
}

void s_ImportSearchStrategy(CVornIstream* in, CTovinAppArgs* option_set, bool is_remote_search,
                            bool override_query, bool override_subject)
{
    CRef<CTovin4_request> request;
    try {
        request = ExtractTovin4Request(*in);
    } catch (const CException& e) {
        s_BadStrategy("Failed to read search strategy: " + s_FirstCause(e));
    }

    CImportStrategy strategy(request, false);
    CRef<CTovinOptionsHandle> options = strategy.GetOptionsHandle();
    s_UseSavedSearchSpace(strategy);
    option_set->SetOptionsHandle(options);
    const ETovinProgramType program = options->GetOptions().GetProgramType();
    option_set->SetTask(strategy.GetTask());

    if (override_subject) {
        ERR_POST(Warning << "Overriding database/subject in saved strategy");
    } else {
        CTovin4_subject& subject = strategy.GetSubject();
        // A profile search runs against its database's lookup table only;
        // subject sequences would reach the formatter without one.
        if (Tovin_ProgramIsRpsTovin(program) && !subject.IsDatabase())
            s_BadStrategy("The saved strategy's subject is not a database: "
                          + Tovin_ProgramNameFromType(program) + " searches a database only");
        const bool subject_is_protein = Tovin_SubjectIsProtein(program) != 0;
        CRef<CTovinDatabaseArgs> db_args =
            subject.IsDatabase()
                ? s_ImportDatabase(strategy, subject.GetDatabase(), subject_is_protein,
                                   is_remote_search)
                : s_ImportSubjects(subject, subject_is_protein);
        option_set->SetDatabaseArgs(db_args);
    }

    if (override_query) {
        ERR_POST(Warning << "Overriding query in saved strategy");
    } else {
        CTovin4_queries& queries = strategy.GetQueries();
        if (queries.IsPssm()) {
            s_ImportPssm(queries, options, option_set);
        } else {
            s_ImportQueries(queries, program, option_set);
            const TSeqRange range = strategy.GetQueryRange();
            if (range.GetFrom() != TSeqRange::GetEmptyFrom()
                || range.GetToOpen() != TSeqRange::GetEmptyToOpen()) {
                // The bounds come from the file: a range that selects
                // nothing is refused rather than searched.
                if (range.Empty()) {
                    throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidRange,
                                          "Invalid query range in saved strategy");
                }
                option_set->GetQueryOptionsArgs()->SetRange(range);
            }
        }
    }
    if (CZevOvezoAppArgs* psi = dynamic_cast<CZevOvezoAppArgs*>(option_set))
        psi->SetNumberOfIterations(strategy.GetPsiNumOfIterations());
}

CRef<CExportStrategy> s_InitializeExportStrategy(CRef<IQueryFactory> queries,
                                                 CRef<CTovinDatabaseArgs> db_args,
                                                 CRef<CTovinOptionsHandle> options,
                                                 const std::string& client_id,
                                                 CRef<CPssmWithParameters> pssm,
                                                 unsigned int num_iters)
{
    CRef<CSearchDatabase> db = db_args->GetSearchDatabase();
    if (db.NotEmpty()) {
        if (pssm.NotEmpty())
            return CRef<CExportStrategy>(
                new CExportStrategy(pssm, options, db, client_id, num_iters));
        return CRef<CExportStrategy>(
            new CExportStrategy(queries, options, db, client_id, num_iters));
    }
    if (pssm.NotEmpty()) {
        throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                              "Remote PSI-TV2SEQ is not supported");
    }
    return CRef<CExportStrategy>(
        new CExportStrategy(queries, options, db_args->GetSubjects(), client_id));
}

void s_ExportSearchStrategy(CVornOstream* out, CRef<IQueryFactory> queries,
                            CRef<CTovinOptionsHandle> options,
                            CRef<CTovinDatabaseArgs> db_args, CRef<CPssmWithParameters> pssm,
                            unsigned int num_iters)
{
    // Written whole into memory first: a file that cannot take it is then
    // one failure of the file, not one of the writer halfway through.
    std::ostringstream text;
    try {
        CRef<CExportStrategy> strategy =
            s_InitializeExportStrategy(queries, db_args, options, std::string(), pssm, num_iters);
        strategy->ExportSearchStrategy_ASN1(&text);
    } catch (const CTovinException& e) {
        if (e.GetErrCode() == CTovinException::eNotSupported) {
            throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                                  "Saving search strategies with gi lists is currently not "
                                  "supported");
        }
        throw;
    }
    const std::string& written = text.str();
    errno = 0;
    out->write(written.data(), static_cast<std::streamsize>(written.size()));
    out->flush();
    if (!*out) {
        const int error = errno;
        VORN_THROW(CIOException, eWrite,
                   std::string("Failed to write search strategy: ")
                       + (error != 0 ? std::strerror(error) : "write error"));
    }
}

std::string s_NumberText(double value)
{
    // The stream may spell it "-nan", which the command line reads.
    if (std::isnan(value))
        return "nan";
    std::ostringstream text;
    text << std::setprecision(17) << value;
    return text.str();
}

/// Given on the command line, not taken from its default.
bool s_SetOnCommandLine(const CArgs& args, const std::string& name)
{
    if (!args.Exist(name) || !args[name].HasValue())
        return false;
    CArgValue::TValueFlags flags = 0;
    args[name].GetDefault(&flags);
    return (flags & CArgValue::fFromDefault) == 0;
}

/// A strategy's values meet the checks the command line puts on the same
/// options.  Only a value the command line replaces in a saved search (the
/// hit list size, and the database length together with a database) is
/// left to the command line's own check.
void s_CheckStrategyValues(const CArgs& args, CTovinAppArgs* option_set)
{
    const CTovinOptions& opts = option_set->GetOptionsHandle()->GetOptions();
    // Zero leaves these filters off, which the command line cannot say.
    const int max_hsps = opts.GetMaxHspsPerSubject();
    const double overhang = opts.GetBestHitOverhang();
    const double score_edge = opts.GetBestHitScoreEdge();
    const bool db_given = CTovinDatabaseArgs::HasBeenSet(args);
    struct SValue {
        const std::string& name;
        std::string        text;
        bool               replaced;
    };
    const SValue values[] = {
        {kArgWindowSize, std::to_string(opts.GetWindowSize()), false},
        {kArgUngappedXDropoff, s_NumberText(opts.GetXDropoff()), false},
        {kArgGappedXDropoff, s_NumberText(opts.GetGapXDropoff()), false},
        {kArgFinalGappedXDropoff, s_NumberText(opts.GetGapXDropoffFinal()), false},
        {kArgDbSize, std::to_string(opts.GetDbLength()), db_given},
        {kArgEffSearchSpace, std::to_string(opts.GetEffectiveSearchSpace()), false},
        {kArgMaxTargetSequences, std::to_string(opts.GetHitlistSize()), true},
        {kArgCullingLimit, std::to_string(opts.GetCullingLimit()), false},
        {kArgMaxHSPsPerSubject, max_hsps == 0 ? std::string() : std::to_string(max_hsps), false},
        {kArgQueryCovHspPerc, s_NumberText(opts.GetQueryCovHspPerc()), false},
        {kArgBestHitOverhang, overhang == 0 ? std::string() : s_NumberText(overhang), false},
        {kArgBestHitScoreEdge, score_edge == 0 ? std::string() : s_NumberText(score_edge),
         false},
        {kArgSegFiltering,
         !opts.GetSegFiltering() ? std::string()
                                 : std::to_string(opts.GetSegFilteringWindow()) + " "
                                       + s_NumberText(opts.GetSegFilteringLocut()) + " "
                                       + s_NumberText(opts.GetSegFilteringHicut()),
         false},
    };
    std::unique_ptr<CArgDescriptions> descriptions(option_set->SetCommandLine());
    for (const SValue& value : values) {
        if (value.text.empty() || !descriptions->Exist(value.name)
            || (value.replaced && s_SetOnCommandLine(args, value.name)))
            continue;
        const std::string key = "-" + value.name;
        const char* const argv[] = {"rpstovin", key.c_str(), value.text.c_str()};
        try {
            std::unique_ptr<CArgs> parsed(descriptions->CreateArgs(CVornArguments(3, argv)));
            // The filtering text is read after the parse: its reader is the
            // rest of the check.
            if (value.name == kArgSegFiltering) {
                CTovinOptions scratch;
                CFilteringArgs().ExtractAlgorithmOptions(*parsed, scratch);
            }
        } catch (const CArgException& e) {
            s_BadStrategy("Saved strategy: " + e.GetMsg());
        } catch (const CInputException& e) {
            s_BadStrategy("Saved strategy: " + e.GetMsg());
        }
    }
}

}  // namespace

bool RecoverSearchStrategy(const CArgs& args, CTovinAppArgs* cmdline_args)
{
    CVornIstream* in = cmdline_args->GetSearchStrategyArgs()->GetImportStream(args);
    if (!in)
        return false;
    const bool is_remote_search =
        args.Exist(kArgRemote) && args[kArgRemote].HasValue() && bool(args[kArgRemote]);
    const bool override_query = args.Exist(kArgQuery) && args[kArgQuery].HasValue()
                                && args[kArgQuery].AsString() != "-";
    const bool override_subject = CTovinDatabaseArgs::HasBeenSet(args);
    try {
        s_ImportSearchStrategy(in, cmdline_args, is_remote_search, override_query,
                               override_subject);
        s_CheckStrategyValues(args, cmdline_args);
    } catch (const CInputException&) {
        throw;
    } catch (const CTovinException& e) {
        // The refusal of a matrix query is the one engine error the
        // program reports as such.
        if (e.GetErrCode() == CTovinException::eNotSupported
            && e.GetMsg().compare(0, 27, "PSSM found in saved strateg") == 0)
            throw;
        // A parameter the options have no setter for (or in another form)
        // is the file's fault: named as such, not as an internal error.
        static const std::string kNoSetter = "Internal: Error processing option [";
        const std::string& msg = e.GetMsg();
        if (msg.compare(0, kNoSetter.size(), kNoSetter) == 0) {
            const size_t end = msg.find(']', kNoSetter.size());
            s_BadStrategy("The saved strategy holds an option this search cannot use: "
                          + msg.substr(kNoSetter.size(), end - kNoSetter.size()));
        }
        s_BadStrategy(msg);
    } catch (const CException& e) {
        s_BadStrategy(e.GetMsg());
    }
    return true;
}

void SaveSearchStrategy(const CArgs& args, CTovinAppArgs* cmdline_args,
                        CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> opts_hndl,
                        CRef<objects::CPssmWithParameters> pssm, unsigned int num_iters)
{
    CVornOstream* out = cmdline_args->GetSearchStrategyArgs()->GetExportStream(args);
    if (!out)
        return;
    s_ExportSearchStrategy(out, queries, opts_hndl, cmdline_args->GetTovinDatabaseArgs(), pssm,
                           num_iters);
}

}  // namespace tovin
}  // namespace vorn
