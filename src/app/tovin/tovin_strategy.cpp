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
#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <serial/exception.hpp>

#include <stdexcept>
#include <string>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Seam: the FASTA writer of the sequence output library is not part of this
// build; the least the strategy's queries need is one defline and the
// residues in lines of 80.  An id the query reader made up ("Query_N") is
// left out so that reading the file again gives the same query.
void s_WriteFasta(CVornOstream& out, const CBioseq_Handle& bh)
{
    std::string title;
    for (CSeqdesc_CI it(bh, CSeqdesc::e_Title); it; ++it) {
        title = it->GetTitle();
        break;
    }
    std::string ids;
    bool made_up = false;
    for (const CSeq_id_Handle& idh : bh.GetId()) {
        CConstRef<CSeq_id> id = idh.GetSeqId();
        if (id->IsLocal() && id->GetSeqIdString().compare(0, 6, "Query_") == 0)
            made_up = true;
        if (!ids.empty())
            ids += '|';
        ids += id->AsFastaString();
    }
    out << '>';
    if (made_up && !title.empty())
        out << title;
    else
        out << ids << (title.empty() ? "" : " ") << title;
    out << '\n';
    CSeqVector sv = bh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
    std::string residues;
    if (sv.size() > 0)
        sv.GetSeqData(0, sv.size(), residues);
    for (size_t pos = 0; pos < residues.size(); pos += 80)
        out << residues.substr(pos, 80) << '\n';
}

/// A strategy comes from outside: anything it holds that cannot be used is
/// the user's input error, never an engine failure.
[[noreturn]] void s_BadStrategy(const std::string& msg)
{
    throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput, msg);
}

void s_ImportPssm(const CTovin4_queries& queries, CRef<CTovinOptionsHandle> options,
                  CTovinAppArgs* /*option_set*/)
{
    // Checked before anything reads its lists: sizes that do not match
    // them must not be trusted.
    CZevOvezoValidate::Pssm(queries.GetPssm());
    // No program of this toolkit takes a matrix query.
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
            s_WriteFasta(out, bh);
        }
        source.RevokeTovinDbDataLoader();
    } else {
        CScope scope(*CObjectManager::GetInstance());
        std::list<CRef<CBioseq>> seqs;
        FlattenBioseqSet(queries.GetBioseq_set(), seqs);
        for (const CRef<CBioseq>& seq : seqs)
            s_WriteFasta(out, scope.AddBioseq(*seq));
    }
    out.flush();
    if (!out)
        s_BadStrategy("Failed to write the queries of the saved strategy");
    const std::string name = tmp->GetFileName();
    tmp.Reset(new CTmpFile(name, CTmpFile::eRemoveFile));
    option_set->GetStdCmdLineArgs()->SetInputStream(tmp);
}

void s_ImportSearchStrategy(CVornIstream* in, CTovinAppArgs* option_set, bool is_remote_search,
                            bool override_query, bool override_subject)
{
    CRef<CTovin4_request> request;
    try {
        request = ExtractTovin4Request(*in);
    } catch (const CSerialException&) {
        throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                              "Failed to read search strategy");
    }

    CImportStrategy strategy(request, false);
    CRef<CTovinOptionsHandle> options = strategy.GetOptionsHandle();
    option_set->SetOptionsHandle(options);
    const ETovinProgramType program = options->GetOptions().GetProgramType();
    option_set->SetTask(strategy.GetTask());

    if (override_subject) {
        ERR_POST(Warning << "Overriding database/subject in saved strategy");
    } else {
        CTovin4_subject& subject = strategy.GetSubject();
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
    try {
        CRef<CExportStrategy> strategy =
            s_InitializeExportStrategy(queries, db_args, options, std::string(), pssm, num_iters);
        strategy->ExportSearchStrategy_ASN1(out);
    } catch (const CTovinException& e) {
        if (e.GetErrCode() == CTovinException::eNotSupported) {
            throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                                  "Saving search strategies with gi lists is currently not "
                                  "supported");
        }
        throw;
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
    } catch (const CInputException&) {
        throw;
    } catch (const CTovinException& e) {
        // The refusal of a matrix query is the one engine error the
        // program reports as such.
        if (e.GetErrCode() == CTovinException::eNotSupported
            && e.GetMsg().compare(0, 27, "PSSM found in saved strateg") == 0)
            throw;
        s_BadStrategy(e.GetMsg());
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
