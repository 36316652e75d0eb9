#ifndef ALGO_TOVIN_API___TOVIN_SEQALIGN__HPP
#define ALGO_TOVIN_API___TOVIN_SEQALIGN__HPP

/// @file tovin_seqalign.hpp
/// The engine's HSPs as Seq-aligns with named scores: row 0 is the query,
/// row 1 the subject, in whole-sequence coordinates.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_jumper.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <list>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

/// One Seq-align per HSP.  The HSPs may be rewritten: the swap of the
/// decline pass, and the identity count of a position-specific search.
void TOVINHspListToSeqAlign(ETovinProgramType program, TovinHSPList* hsp_list,
                            CRef<objects::CSeq_id> query_id, CRef<objects::CSeq_id> subject_id,
                            int query_length, int subject_length, bool is_ooframe,
                            const std::vector<std::string>& seqid_list,
                            std::vector<CRef<objects::CSeq_align>>& sa_vector);

/// One Seq-align of diagonals for the whole list, also when it is empty.
void TOVINUngappedHspListToSeqAlign(ETovinProgramType program, TovinHSPList* hsp_list,
                                    CRef<objects::CSeq_id> query_id,
                                    CRef<objects::CSeq_id> subject_id, int query_length,
                                    int subject_length,
                                    const std::vector<std::string>& seqid_list,
                                    std::vector<CRef<objects::CSeq_align>>& sa_vector);

CRef<objects::CDense_diag> x_UngappedHSPToDenseDiag(TovinHSP* hsp,
                                                    CRef<objects::CSeq_id> query_id,
                                                    CRef<objects::CSeq_id> subject_id,
                                                    int query_length, int subject_length,
                                                    const std::vector<std::string>& score_list);

/// Rows in translated coordinates.
CRef<objects::CStd_seg> x_UngappedHSPToStdSeg(TovinHSP* hsp, CRef<objects::CSeq_id> query_id,
                                              CRef<objects::CSeq_id> subject_id,
                                              int query_length, int subject_length,
                                              const std::vector<std::string>& score_list);

/// Rows in untranslated coordinates.
CRef<objects::CStd_seg> x_NonTranslatedHSPToStdSeg(TovinHSP* hsp,
                                                   CRef<objects::CSeq_id> query_id,
                                                   CRef<objects::CSeq_id> subject_id,
                                                   int query_length, int subject_length,
                                                   const std::vector<std::string>& score_list);

/// The query is the product, the subject the genomic sequence.
void MakeSplicedSeg(objects::CSpliced_seg& spliced_seg, CRef<objects::CSeq_id> product_id,
                    CRef<objects::CSeq_id> genomic_id, int product_length,
                    const HSPChain* chain);

/// An empty alignment list, marked present.
CRef<objects::CSeq_align_set> CreateEmptySeq_align_set(void);

/// Moves the query row into the coordinates of the whole query.
void RemapToQueryLoc(CRef<objects::CSeq_align> sar, const objects::CSeq_loc& query);

/// The alignments of one query, its subjects' masks appended to
/// `subj_masks`.  The HSP lists are sorted by e-value in place.
CRef<objects::CSeq_align_set>
TovinHitList2SeqAlign_OMF(const TovinHitList* hit_list, ETovinProgramType prog,
                          const objects::CSeq_loc& query_loc, unsigned int query_length,
                          const ITovinSeqInfoSrc* seqinfo_src, bool is_gapped, bool is_ooframe,
                          std::vector<objects::TMaskedQueryRegions>& subj_masks);

typedef std::vector<CRef<objects::CSeq_align_set>> TSeqAlignVector;

/// One set per query (a pattern search: per pattern occurrence), or per
/// query and subject stored query by query; `subj_masks` is indexed alike.
TSeqAlignVector LocalTovinResults2SeqAlign(TovinHSPResults* results, ILocalQueryData& query_data,
                                           const ITovinSeqInfoSrc& seqinfo_src,
                                           ETovinProgramType prog, bool is_gapped,
                                           bool is_ooframe,
                                           std::vector<objects::TSeqLocInfoVector>& subj_masks,
                                           EResultType result_type);

/// One set per pattern occurrence, all of query 0.
TSeqAlignVector
PhiTovinResults2SeqAlign_OMF(const TovinHSPResults* results, ETovinProgramType prog,
                             ILocalQueryData& query_data, const ITovinSeqInfoSrc* seqinfo_src,
                             const SPHIQueryInfo* pattern_info,
                             std::vector<objects::TSeqLocInfoVector>& subj_masks);

/// One Std-seg per preliminary HSP of one query.
void TOVINPrelminSearchHitListToStdSeg(ETovinProgramType program, TovinHitList* hit_list,
                                       const objects::CSeq_loc& query_loc,
                                       unsigned int query_length,
                                       const ITovinSeqInfoSrc* seqinfo_src,
                                       std::list<CRef<objects::CStd_seg>>& seg_list);

}  // namespace tovin
}  // namespace vorn

#endif
