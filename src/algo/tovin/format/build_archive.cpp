#include <algo/tovin/format/build_archive.hpp>

#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>
#include <objects/tovin/names.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Seam: the search strategy export builds this request from the options'
// full parameter lists; until it lands the request carries the program,
// service, queries, subject, the options' remote parameters and the
// iteration count.
CRef<CTovin4_queue_search_request> s_QueueSearch(CTovinOptionsHandle& options_handle,
                                                 unsigned int psi_iterations)
{
    CRef<CTovin4_queue_search_request> qsr(new CTovin4_queue_search_request);
    CTovinOptions& opts = options_handle.SetOptions();
    std::string program, service;
    opts.GetRemoteProgramAndService_Tovin3(program, service);
    qsr->SetProgram(program);
    qsr->SetService(service);
    if (const CTovin4_parameters* algo = opts.GetTovin4AlgoOpts()) {
        if (algo->IsSet()  &&  !algo->Get().empty())
            qsr->SetAlgorithm_options().Assign(*algo);
    }
    if (psi_iterations != 0) {
        CRef<CTovin4_parameter> p(new CTovin4_parameter);
        p->SetName(CTovin4Field::GetName(eTovinOpt_WebStepNumber));
        p->SetValue().SetInteger(static_cast<int>(psi_iterations));
        qsr->SetFormat_options().Set().push_back(p);
    }
    return qsr;
}

void s_SetQueries(CTovin4_queue_search_request& qsr, IQueryFactory& queries)
{
    CRef<IRemoteQueryData> data = queries.MakeRemoteQueryData();
    qsr.SetQueries().SetBioseq_set(*data->GetBioseqSet());
}

// Seam: the remote search's mask conversion; until it lands each query's
// regions become one packed interval list per frame, frames in the
// protocol's numbering (0 none, 1..3 plus, 4..6 minus).
void s_AppendRemoteMasks(const TSeqLocInfoVector& masks, ETovinProgramType program,
                         CTovin4_get_search_results_reply::TMasks& out)
{
    const bool translated = Tovin_QueryIsTranslated(program);
    for (const TMaskedQueryRegions& query_masks : masks) {
        for (int frame : {0, 1, 2, 3, -1, -2, -3}) {
            if ( !translated  &&  frame != 0 )
                break;
            TMaskedQueryRegions in_frame;
            for (const CRef<CSeqLocInfo>& info : query_masks) {
                if ( !translated  ||  info->GetFrame() == frame )
                    in_frame.push_back(info);
            }
            CRef<CPacked_seqint> packed = in_frame.ConvertToCPacked_seqint();
            if (packed.Empty())
                continue;
            CRef<CTovin4_mask> mask(new CTovin4_mask);
            CRef<CSeq_loc> loc(new CSeq_loc);
            loc->SetPacked_int(*packed);
            mask->SetLocations().push_back(loc);
            mask->SetFrame(static_cast<ETovin4_frame_type>(frame >= 0 ? frame : 3 - frame));
            out.push_back(mask);
        }
    }
}

CRef<CTovin4_ka_block> s_MakeKarlinBlock(const Tovin_KarlinBlk* kbp, bool gapped)
{
    CRef<CTovin4_ka_block> block(new CTovin4_ka_block);
    block->SetLambda(kbp ? kbp->lambda : -1.0);
    block->SetK(kbp ? kbp->k : -1.0);
    block->SetH(kbp ? kbp->h : -1.0);
    block->SetGapped(gapped);
    return block;
}

CRef<CTovin4_archive> s_BuildArchive(CRef<CTovin4_queue_search_request> qsr,
                                     CTovinOptionsHandle& options_handle,
                                     const CSearchResultSet& results)
{
    CRef<CTovin4_archive> archive(new CTovin4_archive);
    CRef<CTovin4_request> request(new CTovin4_request);
    request->SetBody().SetQueue_search(*qsr);
    request->SetIdent(CTovinVersion().Print());
    archive->SetRequest(*request);

    const bool is_psi = qsr->GetService() == "psi";
    CTovin4_get_search_results_reply& reply = archive->SetResults();
    CSeq_align_set& alignments = reply.SetAlignments();
    TSeqLocInfoVector masks;
    Int8 search_space = 0;
    Int8 length_adjustment = 0;
    // The reply has room for one query's statistics: the first query that
    // has any speaks for the batch (a failed first query has none).
    bool have_statistics = false;
    for (const CRef<CSearchResults>& result : results) {
        CConstRef<CSeq_align_set> aln = result->GetSeqAlign();
        if (aln.NotEmpty()  &&  aln->IsSet()) {
            for (const CRef<CSeq_align>& a : aln->Get())
                alignments.Set().push_back(a);
        }
        CRef<CTovinAncillaryData> stats = result->GetAncillaryData();
        if ( !have_statistics  &&  stats.NotEmpty() ) {
            have_statistics = true;
            reply.SetKa_blocks().push_back(s_MakeKarlinBlock(
                is_psi ? stats->GetPsiUngappedKarlinBlk() : stats->GetUngappedKarlinBlk(),
                false));
            reply.SetKa_blocks().push_back(s_MakeKarlinBlock(
                is_psi ? stats->GetPsiGappedKarlinBlk() : stats->GetGappedKarlinBlk(), true));
            search_space = stats->GetSearchSpace();
            length_adjustment = stats->GetLengthAdjustment();
        }
        TMaskedQueryRegions query_masks;
        result->GetMaskedQueryRegions(query_masks);
        masks.push_back(query_masks);
    }
    s_AppendRemoteMasks(masks, options_handle.GetOptions().GetProgramType(), reply.SetMasks());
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
    CRef<CTovin4_queue_search_request> qsr = s_QueueSearch(options_handle, psi_iterations);
    s_SetQueries(*qsr, queries);
    // The subject's molecule type is the database name's only companion in
    // the protocol; the name alone travels.
    qsr->SetSubject().SetDatabase(database_name);
    return s_BuildArchive(qsr, options_handle, results);
}

CRef<CTovin4_archive> TovinBuildArchive(IQueryFactory& queries,
                                        CTovinOptionsHandle& options_handle,
                                        const CSearchResultSet& results,
                                        IQueryFactory& subjects)
{
    CRef<CTovin4_queue_search_request> qsr = s_QueueSearch(options_handle, 0);
    s_SetQueries(*qsr, queries);
    CRef<IRemoteQueryData> data = subjects.MakeRemoteQueryData();
    CRef<CBioseq_set> set = data->GetBioseqSet();
    CTovin4_subject::TSequences& seqs = qsr->SetSubject().SetSequences();
    for (const CRef<CSeq_entry>& entry : set->SetSeq_set()) {
        if (entry->IsSeq())
            seqs.push_back(CRef<CBioseq>(&entry->SetSeq()));
    }
    return s_BuildArchive(qsr, options_handle, results);
}

CRef<CTovin4_archive> TovinBuildArchive(CPssmWithParameters& pssm,
                                        CTovinOptionsHandle& options_handle,
                                        const CSearchResultSet& results,
                                        const std::string& database_name,
                                        unsigned int psi_iterations)
{
    CRef<CTovin4_queue_search_request> qsr = s_QueueSearch(options_handle, psi_iterations);
    qsr->SetQueries().SetPssm(pssm);
    qsr->SetSubject().SetDatabase(database_name);
    return s_BuildArchive(qsr, options_handle, results);
}

}  // namespace tovin
}  // namespace vorn
