/*
 * Packs the results of a finished search, together with the request that describes it, into one
 * CTovin4_archive. The three TovinBuildArchive overloads differ in what was searched: queries
 * against a named database, queries against subject sequences, or a PSSM against a protein
 * database. Each wraps its inputs in a CExportStrategy and hands that to s_BuildArchive, which
 * takes the request from the strategy and fills the reply from the result set. Alignments and
 * masks are gathered from the whole set, while the statistics come from a single result.
 */
#include <algo/tovin/format/build_archive.hpp>

#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// A null kbp gives a block with -1.0 for lambda, K and H rather than no block, so the ungapped and
// gapped entries in the reply always come as a pair.
CRef<CTovin4_ka_block> s_MakeKarlinBlock(const Tovin_KarlinBlk* kbp, bool gapped)
{
    CRef<CTovin4_ka_block> block(new CTovin4_ka_block);
    block->SetLambda(kbp ? kbp->lambda : -1.0);
    block->SetK(kbp ? kbp->k : -1.0);
    block->SetH(kbp ? kbp->h : -1.0);
    block->SetGapped(gapped);
    return block;
}

CRef<CTovin4_archive> s_BuildArchive(CExportStrategy& strategy,
                                     CTovinOptionsHandle& options_handle,
                                     const CSearchResultSet& results)
{
    CRef<CTovin4_archive> archive(new CTovin4_archive);
    CRef<CTovin4_request> request = strategy.GetSearchStrategy();
    request->SetIdent(CTovinVersion().Print());
    archive->SetRequest(*request);

    // The body is a choice type, so its variant is tested before the queue-search part is read.
    // Any other body counts as not psi. The flag selects the PSI Karlin blocks in the loop below.
    const bool is_psi = request->GetBody().IsQueue_search()  &&
                        request->GetBody().GetQueue_search().GetService() == "psi";
    CTovin4_get_search_results_reply& reply = archive->SetResults();
    // Taken before the loop, so the reply carries an alignment set even when no result has
    // alignments.
    CSeq_align_set& alignments = reply.SetAlignments();
    TSeqLocInfoVector masks;
    Int8 search_space = 0;
    Int8 length_adjustment = 0;
    // The reply has room for one query's statistics: the first query that
    // has any speaks for the batch (a failed first query has none).
    bool have_statistics = false;
    for (const CRef<CSearchResults>& result : results) {
        CConstRef<CSeq_align_set> aln = result->GetSeqAlign();
        // Alignments of all queries go into one flat list in result order. The entries are counted
        // references, so the archive shares the alignment objects with the results.
        if (aln.NotEmpty()  &&  aln->IsSet()) {
            for (const CRef<CSeq_align>& a : aln->Get())
                alignments.Set().push_back(a);
        }
        CRef<CTovinAncillaryData> stats = result->GetAncillaryData();
        if ( !have_statistics  &&  stats.NotEmpty() ) {
            have_statistics = true;
            // The ungapped block goes first and the gapped one second. If no result has
            // statistics, neither is added and the two numbers printed below stay 0.
            reply.SetKa_blocks().push_back(s_MakeKarlinBlock(
                is_psi ? stats->GetPsiUngappedKarlinBlk() : stats->GetUngappedKarlinBlk(),
                false));
            reply.SetKa_blocks().push_back(s_MakeKarlinBlock(
                is_psi ? stats->GetPsiGappedKarlinBlk() : stats->GetGappedKarlinBlk(), true));
            search_space = stats->GetSearchSpace();
            length_adjustment = stats->GetLengthAdjustment();
        }
        // Pushed even when a result has no masked regions, so that masks[i] belongs to result i.
        TMaskedQueryRegions query_masks;
        result->GetMaskedQueryRegions(query_masks);
        masks.push_back(query_masks);
    }
    reply.SetMasks() =
        CRemoteTovin::ConvertToRemoteMasks(masks, options_handle.GetOptions().GetProgramType());
    // These figures travel as text lines: a search space of 5000 is written as 5000 on this line
    // and again on the "used" line.
    reply.SetSearch_stats().push_back("Effective search space: " +
                                      NStr::Int8ToString(search_space));
    reply.SetSearch_stats().push_back("Effective search space used: " +
                                      NStr::Int8ToString(search_space));
    reply.SetSearch_stats().push_back("Length adjustment: " +
                                      NStr::Int8ToString(length_adjustment));
    return archive;
}

}  // namespace

CRef<CTovin4_archive> TovinBuildArchive(IQueryFactory& queries,
                                        CTovinOptionsHandle& options_handle,
                                        const CSearchResultSet& results,
                                        const std::string& database_name,
                                        unsigned int psi_iterations)
{
    const ETovinProgramType program = options_handle.GetOptions().GetProgramType();
    // The molecule type of the database follows from the program: a nucleotide subject selects a
    // nucleotide database, anything else a protein one.
    CRef<CSearchDatabase> database(new CSearchDatabase(
        database_name, Tovin_SubjectIsNucleotide(program) ? CSearchDatabase::eNucleotideDatabase
                                                          : CSearchDatabase::eProteinDatabase));
    // The CRefs count references to the caller's own objects, so the strategy works on those and
    // not on copies.
    CExportStrategy strategy(CRef<IQueryFactory>(&queries),
                             CRef<CTovinOptionsHandle>(&options_handle), database, "",
                             psi_iterations);
    return s_BuildArchive(strategy, options_handle, results);
}

CRef<CTovin4_archive> TovinBuildArchive(IQueryFactory& queries,
                                        CTovinOptionsHandle& options_handle,
                                        const CSearchResultSet& results,
                                        IQueryFactory& subjects)
{
    // The subject factory takes the place of the database here, so there is no molecule type to
    // choose and no iteration count to pass.
    CExportStrategy strategy(CRef<IQueryFactory>(&queries),
                             CRef<CTovinOptionsHandle>(&options_handle),
                             CRef<IQueryFactory>(&subjects), "");
    return s_BuildArchive(strategy, options_handle, results);
}

CRef<CTovin4_archive> TovinBuildArchive(CPssmWithParameters& pssm,
                                        CTovinOptionsHandle& options_handle,
                                        const CSearchResultSet& results,
                                        const std::string& database_name,
                                        unsigned int psi_iterations)
{
    // The type is fixed to protein and does not depend on the program in options_handle, unlike in
    // the overload that takes queries and a database name.
    CRef<CSearchDatabase> database(
        new CSearchDatabase(database_name, CSearchDatabase::eProteinDatabase));
    CExportStrategy strategy(CRef<CPssmWithParameters>(&pssm),
                             CRef<CTovinOptionsHandle>(&options_handle), database, "",
                             psi_iterations);
    return s_BuildArchive(strategy, options_handle, results);
}

}  // namespace tovin
}  // namespace vorn
