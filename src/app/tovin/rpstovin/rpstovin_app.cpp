// The profile search program: its command line and main loop.
#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/remote_tovin_exception.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <algo/tovin/tovininput/rpstovin_args.hpp>
#include <algo/tovin/tovininput/tovin_fasta_input.hpp>
#include <algo/tovin/tovininput/tovin_input.hpp>
#include <app/tovin/tovin_app_diag.hpp>
#include <app/tovin/tovin_app_util.hpp>
#include <app/tovin/tovin_db_setup.hpp>
#include <app/tovin/tovin_prefetch.hpp>
#include <app/tovin/tovin_strategy.hpp>
#include <connect/vorn_conn_exception.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/version.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/readers/reader_exception.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objtools/tovin/services/tovin_services.hpp>
#include <serial/rpcbase.hpp>
#include <util/util_exception.hpp>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ios>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// The searches free and make again blocks of a few hundred kilobytes batch
// after batch: given back to the system (a trimmed heap top, a mapping of
// their own), each comes back as fresh pages to fault in.  Fixed limits
// keep them in the heap; the peak stays that of the largest batch.  Blocks
// of megabytes keep their own mappings, whose pages are zero until touched:
// from the heap, a zeroed one would be written whole.
void s_KeepFreedMemory(void)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

// While the remote service is spoken to, the connection's own reports of
// each failed try are not the user's business: the failure that ends the
// exchange is.  A post level the user fixed (DIAG_POST_LEVEL) still holds.
class CConnectionReportsQuiet
{
public:
    CConnectionReportsQuiet(void) : m_Saved(SetDiagPostLevel(eDiag_Critical)) {}
    ~CConnectionReportsQuiet(void) { SetDiagPostLevel(m_Saved); }
    CConnectionReportsQuiet(const CConnectionReportsQuiet&) = delete;
    CConnectionReportsQuiet& operator=(const CConnectionReportsQuiet&) = delete;

private:
    EDiagSev m_Saved;
};

// A step that speaks to the remote search service.  A service that cannot
// be reached or does not answer in the protocol is a network failure.
template <class TStep>
auto s_OverTheNetwork(TStep step) -> decltype(step())
{
    CConnectionReportsQuiet quiet;
    try {
        return step();
    } catch (const CRemoteTovinException& e) {
        if (e.GetErrCode() != CRemoteTovinException::eServiceNotAvailable)
            throw;
        VORN_THROW(CTovinSystemException, eNetworkError, e.GetMsg());
    } catch (const CTovinServicesException& e) {
        if (e.GetErrCode() != CTovinServicesException::eRequestErr)
            throw;
        VORN_THROW(CTovinSystemException, eNetworkError, e.GetMsg());
    } catch (const CRPCClientException& e) {
        VORN_THROW(CTovinSystemException, eNetworkError, e.GetMsg());
    } catch (const CConnException& e) {
        VORN_THROW(CTovinSystemException, eNetworkError, e.GetMsg());
    }
}

// The batch through the remote search service.
CRef<CSearchResultSet> s_RemoteSearch(CRef<IQueryFactory> queries, CRef<CTovinDatabaseArgs> db_args,
                                      CRef<CTovinOptionsHandle> opts_hndl,
                                      const std::string& client_id)
{
    return s_OverTheNetwork([&] {
        return InitializeRemoteTovin(queries, db_args, opts_hndl, false, client_id)->GetResultSet();
    });
}

// The remote service's alignments against the sequences the scope holds:
// one past a sequence's end would have the reports write past it.
void s_CheckRemoteAlignments(const CSearchResultSet& results, CScope& scope)
{
    const TSequenceLengthOf length_of = [&](const CSeq_id& id) -> TSeqPos {
        try {
            return scope.GetSequenceLength(id);
        } catch (const CException&) {
            return kInvalidSeqPos;
        }
    };
    for (const auto& result : results) {
        if (!result->HasAlignments())
            continue;
        for (const CRef<CSeq_align>& align : result->GetSeqAlign()->Get()) {
            if (!AlignmentWithinSequences(*align, length_of))
                VORN_THROW(CTovinSystemException, eNetworkError,
                           "Bad reply: an alignment of " + align->GetSeq_id(0).AsFastaString()
                               + " with " + align->GetSeq_id(1).AsFastaString()
                               + " lies outside its sequences");
        }
    }
}

// What the user calls a query: the first word of its definition line when
// the reader made up its id, else that id; empty when it has neither.
std::string s_QueryLabel(const CSeq_id* id, CScope& scope)
{
    if (!id)
        return std::string();
    if (!IsMadeUpQueryId(*id))
        return id->IsLocal() && id->GetLocal().IsStr() ? id->GetLocal().GetStr()
                                                       : id->AsFastaString();
    try {
        const std::string title =
            align_format::CAlignFormatUtil::GetTitle(scope.GetBioseqHandle(*id));
        return title.substr(0, title.find(' '));
    } catch (const CException&) {
        // Named on the way out of a failure: the ordinal alone will do.
        return std::string();
    }
}

// "N (label)": N counts the run's queries from 1.
std::string s_QueryOrdinalAndLabel(const CTovinQueryVector& batch, size_t index,
                                   size_t first_ordinal)
{
    const std::string label =
        s_QueryLabel(batch.GetSeqLoc(index)->GetId(), *batch.GetScope(index));
    return std::to_string(first_ordinal + index) + (label.empty() ? "" : " (" + label + ")");
}

// The query a failed search of `batch` is about: the only one, or one
// without residues, which no search can take; else the batch's range.
std::string s_FailedQuery(const CTovinQueryVector& batch, size_t first_ordinal)
{
    if (batch.Size() == 1)
        return "query " + s_QueryOrdinalAndLabel(batch, 0, first_ordinal);
    for (size_t i = 0; i < batch.Size(); ++i) {
        const CSeq_id* id = batch.GetSeqLoc(i)->GetId();
        if (!id)
            continue;
        CBioseq_Handle seq = batch.GetScope(i)->GetBioseqHandle(*id);
        if (seq && seq.GetBioseqLength() == 0)
            return "query " + s_QueryOrdinalAndLabel(batch, i, first_ordinal);
    }
    return "one of queries " + s_QueryOrdinalAndLabel(batch, 0, first_ordinal) + " to "
           + s_QueryOrdinalAndLabel(batch, batch.Size() - 1, first_ordinal);
}

// A damaged file of the database is its fault whichever query came upon it.
bool s_IsDatabaseFault(const CException& e)
{
    if (dynamic_cast<const CSeqDBException*>(&e) != nullptr)
        return true;
    const CTovinException* search = dynamic_cast<const CTovinException*>(&e);
    return search != nullptr && search->GetErrCode() == CTovinException::eRpsInit;
}

// The query input, counting the queries it has given: a failure while a
// batch is read is about the query after the last one given.
class CCountedQuerySource : public CTovinInputSource
{
public:
    explicit CCountedQuerySource(CTovinInputSource& source) : m_Source(&source) {}

    SSeqLoc GetNextSSeqLoc(CScope& scope) override
    {
        SSeqLoc query = m_Source->GetNextSSeqLoc(scope);
        ++m_Given;
        return query;
    }
    CRef<CTovinSearchQuery> GetNextSequence(CScope& scope) override
    {
        m_Last = m_Source->GetNextSequence(scope);
        ++m_Given;
        return m_Last;
    }
    bool End(void) override { return m_Source->End(); }

    /// The query that failed to be read: "query N".
    std::string NextQuery(void) const { return "query " + std::to_string(m_Given + 1); }
    /// The query last given, when it is the one at fault: "query N (label)".
    std::string LastQuery(void) const
    {
        if (m_Last.Empty())
            return NextQuery();
        CTovinQueryVector last;
        last.AddQuery(m_Last);
        return "query " + s_QueryOrdinalAndLabel(last, 0, m_Given);
    }

private:
    CRef<CTovinInputSource> m_Source;
    CRef<CTovinSearchQuery> m_Last;
    size_t                  m_Given = 0;
};

// A structured report is closed as a whole document on the way out of a
// failed run; the run's own error is the one reported.
void s_CloseReport(CTovinFormat& formatter, CFormattingArgs::EOutputFormat fmt,
                   const CTovinOptions& opt)
{
    if (fmt != CFormattingArgs::eOutfmt_Xml && (fmt < CFormattingArgs::eOutfmt_JsonFiles
                                                || fmt > CFormattingArgs::eOutfmt_Xml2Single))
        return;
    try {
        formatter.PrintEpilog(opt);
    } catch (...) {
    }
}

int s_QueryError(const CException& e)
{
    ERR_POST(Error << "TOVIN query/options error: " << e.GetMsg());
    ERR_POST(Error << "Please refer to the TOVIN+ user manual.");
    return 1;
}

}  // namespace

class CRPSTovinApp : public CVornApplication
{
public:
    CRPSTovinApp(void)
    {
        CRef<CVersion> version(new CVersion());
        version->SetVersionInfo(new CTovinVersion());
        SetFullVersion(version);
    }
    ~CRPSTovinApp(void) override { m_CmdLineArgs.Reset(); }

    void Init(void) override;
    int Run(void) override;

private:
    CRef<CRPSTovinAppArgs> m_CmdLineArgs;
};

void CRPSTovinApp::Init(void)
{
    m_CmdLineArgs.Reset(new CRPSTovinAppArgs());
    HideStdArgs(fNoStdArg_Logfile | fNoStdArg_Conffile | fNoStdArg_VersionFull
                | fNoStdArg_DryRun | fNoStdArg_XmlHelp);
    SetupArgDescriptions(m_CmdLineArgs->SetCommandLine());
}

int CRPSTovinApp::Run(void)
{
    int status = 0;
    s_KeepFreedMemory();
    CTovinAppDiagHandler bah;

#define TOVIN_RUN_ERR(text) ERR_POST(Error << (text))
    try {
        SetDiagPostLevel(eDiag_Warning);
        SetDiagPostPrefix("rpstovin");
        SetDiagHandler(&bah, false);

        const CArgs& args = GetArgs();
        CRef<CTovinOptionsHandle> opts_hndl;
        try {
            const bool strategy_recovered =
                RecoverSearchStrategy(args, m_CmdLineArgs.GetPointer());
            // Reading the options opens the outputs.
            CheckOutputsSpareInputs(args, *m_CmdLineArgs, strategy_recovered);
            if (strategy_recovered)
                opts_hndl.Reset(&*m_CmdLineArgs->SetOptionsForSavedStrategy(args));
            else
                opts_hndl.Reset(&*m_CmdLineArgs->SetOptions(args));
        } catch (const CTovinException& e) {
            // A malformed option value (such as a -query_loc that does not
            // parse) is a command-line error, not one of the engine.
            if (e.GetErrCode() == CTovinException::eInvalidArgument)
                throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                                      e.GetMsg());
            throw;
        } catch (const std::out_of_range& e) {
            // An output format number past the last one is an option error.
            throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput, e.what());
        }
        const CTovinOptions& opt = opts_hndl->GetOptions();

        CRef<CTovinDatabaseArgs> db_args(m_CmdLineArgs->GetTovinDatabaseArgs());
        CRef<CSearchDatabase> search_db = db_args->GetSearchDatabase();
        const std::string db_name =
            search_db.Empty() ? std::string() : search_db->GetDatabaseName();
        const bool is_remote = m_CmdLineArgs->GetRemoteArgs()->ExecuteRemotely();
        // One local database is opened first and its volumes are read from
        // it: finding them again by name took as long as opening it.  Its
        // failures come after the check's, as they did when the check came
        // first.
        const bool one_local_db = !is_remote && search_db.NotEmpty()
                                  && search_db->GetMoleculeType()
                                         == CSearchDatabase::eProteinDatabase
                                  && !db_name.empty() && db_name.find(' ') == std::string::npos;
        // The remote service searches its own copy, with its own files.
        if (!one_local_db && !is_remote)
            CheckForFreqRatioFile(db_name, opts_hndl, true);
        CRef<CLocalDbAdapter> db_adapter;
        CRef<CScope> scope;
        try {
            // A remote database's loaders ask the service about it.
            auto init_subject = [&] {
                InitializeSubject(db_args, opts_hndl, is_remote, db_adapter, scope);
            };
            if (is_remote)
                s_OverTheNetwork(init_subject);
            else
                init_subject();
        } catch (...) {
            if (one_local_db)
                CheckForFreqRatioFile(db_name, opts_hndl, true);
            throw;
        }
        if (one_local_db)
            CheckForFreqRatioFile(db_name, *search_db->GetSeqDb(), opts_hndl, true);

        CRef<CQueryOptionsArgs> query_opts = m_CmdLineArgs->GetQueryOptionsArgs();
        SDataLoaderConfig dlconfig = InitializeQueryDataLoaderConfiguration(true, db_adapter);
        CTovinInputSourceConfig iconfig(dlconfig, query_opts->GetStrand(),
                                        query_opts->UseLowercaseMasks(),
                                        query_opts->GetParseDeflines(), query_opts->GetRange(),
                                        true, 1, 4294967295u, false);

        CRef<CStdCmdLineArgs> io_args = m_CmdLineArgs->GetStdCmdLineArgs();
        if (IsIStreamEmpty(io_args->GetInputStream())) {
            // The run goes on to the report of no queries, the same as from
            // an empty pipe; the note is for the user, not the archive.
            const size_t kept = bah.GetMessages().size();
            LOG_POST(Warning << "Query is Empty!");
            if (bah.GetMessages().size() > kept)
                bah.GetMessages().pop_back();
        }
        CRef<CFormattingArgs> fmt_args = m_CmdLineArgs->GetFormattingArgs();
        const bool archive = fmt_args->ArchiveFormatRequested(args);
        // Only the outputs that write the queries back use each verbatim
        // definition line; the others are spared a record per query.
        iconfig.SetKeepDeflineRecord(
            archive || is_remote
            || m_CmdLineArgs->GetSearchStrategyArgs()->GetExportStream(args) != nullptr);
        CRef<CTovinFastaInputSource> fasta(
            new CTovinFastaInputSource(io_args->GetInputStream(), iconfig));
        CRef<CCountedQuerySource> counted(new CCountedQuerySource(*fasta));
        CTovinInput input(counted.GetPointer(), m_CmdLineArgs->GetQueryBatchSize());

        if (!archive)
            bah.DoNotSaveMessages();

        const CFormattingArgs::EOutputFormat fmt = fmt_args->GetFormattedOutputChoice();
        // The adapter keeps its search database to itself; the option set's
        // is the same object.
        const int dbfilt = search_db.Empty() ? -1 : search_db->GetFilteringAlgorithm();
        // Checked before the formatter, which refuses the formats it cannot
        // write yet: a missing file name is the user's error either way.
        const bool use_xinclude = UseXInclude(*fmt_args, args[kArgOutput].AsString());
        // A remote database is described by the remote service.
        auto make_formatter = [&] {
            return std::unique_ptr<CTovinFormat>(new CTovinFormat(
                opt, *db_adapter, fmt, query_opts->GetParseDeflines(),
                *io_args->GetOutputStream(), fmt_args->GetNumDescriptions(),
                fmt_args->GetNumAlignments(), *scope, opt.GetMatrixName(), fmt_args->ShowGis(),
                fmt_args->DisplayHtmlOutput(), opt.GetQueryGeneticCode(),
                opt.GetDbGeneticCode(), opt.GetSumStatisticsMode(), is_remote, dbfilt,
                fmt_args->GetCustomOutputFormatSpec(), false, false, nullptr, nullptr,
                GetCmdlineArgs(GetArguments()), std::string()));
        };
        std::unique_ptr<CTovinFormat> formatter_owner =
            is_remote ? s_OverTheNetwork(make_formatter) : make_formatter();
        CTovinFormat& formatter = *formatter_owner;
        formatter.SetQueryRange(query_opts->GetRange());
        formatter.SetLineLength(fmt_args->GetLineLength());
        if (use_xinclude)
            formatter.SetBaseFile(args[kArgOutput].AsString());
        formatter.PrintProlog();

        const unsigned int num_threads =
            static_cast<unsigned int>(m_CmdLineArgs->GetMTArgs()->GetNumThreads());
        // The ordinal of the batch's first query, and the query a failure
        // is about.
        size_t first_ordinal = 1;
        std::string failed;
        // The query whose report is being written; named only on failure.
        CConstRef<CTovinQueryVector> formatting;
        size_t formatting_index = 0;
        try {
            while (!input.End()) {
                failed.clear();
                CRef<CTovinQueryVector> query_batch;
                try {
                    query_batch = input.GetNextSeqBatch(*scope);
                } catch (const CObjMgrException& e) {
                    // Two sequences of one id (-parse_deflines) cannot be
                    // told apart: the input's fault, found as the second
                    // is added to the batch.
                    if (e.GetErrCode() != CObjMgrException::eFindConflict) {
                        failed = counted->NextQuery();
                        throw;
                    }
                    failed = counted->LastQuery();
                    VORN_THROW(CInputException, eInvalidInput,
                               "Each id must name one sequence: " + e.GetMsg());
                } catch (const CException&) {
                    failed = counted->NextQuery();
                    throw;
                }
                // Blank lines only: the input ended without another query.
                if (query_batch->Empty())
                    break;
                CRef<IQueryFactory> queries(new CObjMgr_QueryFactory(*query_batch));
                if (!is_remote)
                    CheckQueryIdsNotInDatabase(*query_batch, search_db);

                SaveSearchStrategy(args, m_CmdLineArgs.GetPointer(), queries, opts_hndl);

                CRef<CSearchResultSet> results;
                if (is_remote) {
                    results = s_RemoteSearch(queries, db_args, opts_hndl,
                                             m_CmdLineArgs->GetClientId());
                } else {
                    try {
                        CLocalRPSTovin local_search(query_batch, db_name, opts_hndl,
                                                    num_threads);
                        results = local_search.Run();
                    } catch (const CTovinException&) {
                        failed = s_FailedQuery(*query_batch, first_ordinal);
                        throw;
                    }
                    CheckHitsAreNotQueries(*results, *scope, search_db);
                }

                if (archive) {
                    formatter.WriteArchive(*queries, *opts_hndl, *results, 0,
                                           bah.GetMessages());
                    bah.ResetMessages();
                } else {
                    TovinFormatter_PreFetchSequenceData(*results, scope, fmt);
                    if (is_remote)
                        s_CheckRemoteAlignments(*results, *scope);
                    for (size_t i = 0; i < results->size(); ++i) {
                        formatting.Reset(i < query_batch->Size() ? query_batch.GetPointer()
                                                                 : nullptr);
                        formatting_index = i;
                        formatter.PrintOneResultSet((*results)[i], query_batch);
                    }
                    formatting.Reset();
                }
                formatter.ResetScopeHistory();
                first_ordinal += query_batch->Size();
            }
        } catch (CException& e) {
            if (failed.empty() && formatting)
                failed = "query " + s_QueryOrdinalAndLabel(*formatting, formatting_index,
                                                           first_ordinal);
            if (!failed.empty() && !s_IsDatabaseFault(e))
                e.AddToMessage(" (" + failed + ")");
            s_CloseReport(formatter, fmt, opt);
            throw;
        } catch (...) {
            s_CloseReport(formatter, fmt, opt);
            throw;
        }
        formatter.PrintEpilog(opt);
        // A write that failed where nothing could throw still fails the run.
        std::ostream& out = *io_args->GetOutputStream();
        out.flush();
        if (!out)
            throw std::ios_base::failure("output stream");
        status = 0;
    } catch (const CInputException& e) {
        status = s_QueryError(e);
    } catch (const CObjReaderException& e) {
        // The reader's own text names the line; it is an error of the
        // query input like any other.
        status = s_QueryError(e);
    } catch (const CArgException& e) {
        TOVIN_RUN_ERR("Command line argument error: " + e.GetMsg());
        status = 1;
    } catch (const CSeqDBException& e) {
        TOVIN_RUN_ERR("TOVIN Database error: " + e.GetMsg());
        status = 2;
    } catch (const CIndexedDbException& e) {
        TOVIN_RUN_ERR("Indexed TOVIN database error: " + e.GetMsg());
        status = 2;
    } catch (const CTovinException& e) {
        const std::string& msg = e.GetMsg();
        if (e.GetErrCode() == CTovinException::eInvalidOptions) {
            TOVIN_RUN_ERR("TOVIN options error: " + msg);
            status = 1;
        } else if (msg.find("Out of memory") != std::string::npos
                   || msg.find("Failed to allocate") != std::string::npos) {
            TOVIN_RUN_ERR("TOVIN ran out of memory: " + msg);
            status = 4;
        } else {
            TOVIN_RUN_ERR("TOVIN engine error: " + msg);
            status = 3;
        }
    } catch (const CTovinSystemException& e) {
        if (e.GetErrCode() == CTovinSystemException::eOutOfMemory) {
            TOVIN_RUN_ERR("TOVIN ran out of memory: " + e.GetMsg());
            status = 4;
        } else if (e.GetErrCode() == CTovinSystemException::eNetworkError) {
            TOVIN_RUN_ERR("Network error: " + e.GetMsg());
            status = 5;
        } else {
            TOVIN_RUN_ERR("System error: " + e.GetMsg());
            status = 255;
        }
    } catch (const CIOException& e) {
        // Every input/output failure is reported: one that posted nothing
        // would end a broken run with success.
        TOVIN_RUN_ERR("TOVIN failed to write output: " + e.GetMsg());
        status = 6;
    } catch (const CException& e) {
        TOVIN_RUN_ERR("Error: " + std::string(e.what()));
        status = 255;
    } catch (const std::ios_base::failure&) {
        TOVIN_RUN_ERR("TOVIN failed to write output");
        status = 6;
    } catch (const std::bad_alloc&) {
        TOVIN_RUN_ERR("TOVIN ran out of memory");
        status = 4;
    } catch (const std::exception& e) {
        TOVIN_RUN_ERR("Error: " + std::string(e.what()));
        status = 255;
    } catch (...) {
        TOVIN_RUN_ERR("Unknown exception occurred");
        status = 255;
    }
#undef TOVIN_RUN_ERR

    if (!bah.GetMessages().empty())
        PrintErrorArchive(GetArgs(), bah.GetMessages());
    return status;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define RPSTOVIN_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#    define RPSTOVIN_SANITIZED 1
#  endif
#endif

namespace {

// The application and all it owns are gone by now; what is left are the
// process-wide statics, whose cleanup at exit walks and frees memory the
// system takes back whole (about a fourteenth of a one-query run, and the
// pages of code it runs).  Sanitizer builds keep the full exit for their
// checks made there.
[[noreturn]] void s_Exit(int status)
{
#ifndef RPSTOVIN_SANITIZED
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    _exit(status);
#else
    std::exit(status);
#endif
}

}  // namespace

int main(int argc, const char* argv[])
{
    const int status =
        CRPSTovinApp().AppMain(argc, argv, nullptr, eAppDiag_Default, "", std::string());
    s_Exit(status);
}
