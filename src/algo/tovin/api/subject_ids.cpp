#include <algo/tovin/api/subject_ids.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <serial/serial.hpp>

#include <algorithm>
#include <climits>

namespace vorn {
namespace tovin {

using namespace objects;

void GetSequenceLengthAndId(const ITovinSeqInfoSrc* seqinfo_src, int oid,
                            CRef<CSeq_id>& seqid, unsigned int* length)
{
    const std::list<CRef<CSeq_id>> ids = seqinfo_src->GetId(static_cast<Uint4>(oid));
    const CSeq_id* best = nullptr;
    int best_rank = INT_MAX;
    for (const CRef<CSeq_id>& id : ids) {
        const int rank = CSeq_id::BestRank(id);
        if (rank < best_rank) {
            best_rank = rank;
            best = id.GetNonNullPointer();
        }
    }
    if (best) {
        seqid.Reset(new CSeq_id);
        SerialAssign(*seqid, *best);
    } else if (seqid.Empty()) {
        // A sequence whose header is empty has no id of its own; its
        // ordinal id still names it, and every alignment needs a subject.
        seqid.Reset(new CSeq_id);
        seqid->SetGeneral().SetDb("TV_ORD_ID");
        seqid->SetGeneral().SetTag().SetId(oid);
    }
    *length = seqinfo_src->GetLength(static_cast<Uint4>(oid));
}

void GetFilteredRedundantSeqids(const ITovinSeqInfoSrc& seqinfo_src, int oid,
                                std::vector<std::string>& seqids, bool use_gis)
{
    seqids.clear();
    if (!seqinfo_src.HasGiList())
        return;
    for (const CRef<CSeq_id>& id : seqinfo_src.GetId(static_cast<Uint4>(oid))) {
        if (use_gis) {
            if (id->IsGi())
                seqids.push_back("gi:" + id->GetSeqIdString(true));
            continue;
        }
        const CTextseq_id* text = id->GetTextseq_Id();
        if ((text && text->IsSetAccession()) || id->IsPdb())
            seqids.push_back("seqid:" + id->GetSeqIdString(true));
    }
}

void GetFilteredRedundantGis(const ITovinSeqInfoSrc& seqinfo_src, int oid,
                             std::vector<int>& gis)
{
    gis.clear();
    if (!seqinfo_src.HasGiList())
        return;
    const std::list<CRef<CSeq_id>> ids = seqinfo_src.GetId(static_cast<Uint4>(oid));
    gis.reserve(ids.size());
    for (const CRef<CSeq_id>& id : ids)
        if (id->IsGi())
            gis.push_back(static_cast<int>(id->GetGi()));
    std::sort(gis.begin(), gis.end());
}

}  // namespace tovin
}  // namespace vorn
