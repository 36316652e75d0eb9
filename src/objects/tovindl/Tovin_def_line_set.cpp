// Reordering the definition lines of a sequence for display.

#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>

#include <climits>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// Orders definition lines by the identifier that ranks best in each, with the ranking function
// passed in so that one comparison serves proteins and nucleotides. Ties go first to the accession
// prefixes, when both best identifiers are reference-sequence ones, and then to the first
// identifier of each line, which need not be the best one. Moving a GI to the front is separate
// and compares nothing, so a later sort can undo it.
typedef int (*TRankFunc)(const CRef<CSeq_id>&);

// The first identifier ranking strictly below every earlier one; null for
// a line with none ranking below the largest int.
CRef<CSeq_id> s_BestId(const CTovin_def_line& line, TRankFunc rank)
{
    CRef<CSeq_id> best;
    // The strict comparison below keeps the earlier of two identifiers with equal rank.
    int best_rank = INT_MAX;
    for (const CRef<CSeq_id>& id : line.GetSeqid()) {
        const int r = rank(id);
        if (r < best_rank) {
            best_rank = r;
            best = id;
        }
    }
    return best;
}

bool s_StartsWith(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix compares unequal, so an empty accession matches no rule.
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool s_StartsWithAny(const std::string& s, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (s_StartsWith(s, p))
            return true;
    return false;
}

// Reference-sequence accessions of equal rank: 1 left first, 0 right
// first, -1 no rule.
int s_AccessionOrder(const std::string& l, const std::string& r)
{
    // The rules put WP_ before NP_ and YP_, those before AP_, and XP_ last, with NM_ before XM_.
    // Each pair appears in both directions, because the sort may ask about either order and the
    // two answers must be opposite.
    if (s_StartsWith(l, "WP") && s_StartsWith(r, "NP_"))
        return 1;
    if (s_StartsWith(l, "WP_") && s_StartsWith(r, "YP_"))
        return 1;
    if (s_StartsWith(l, "YP_") && s_StartsWith(r, "WP_"))
        return 0;
    if (s_StartsWith(l, "NP_") && s_StartsWith(r, "WP_"))
        return 0;
    if (s_StartsWithAny(l, {"WP_", "NP_", "YP_", "AP_"}) && s_StartsWith(r, "XP_"))
        return 1;
    if (s_StartsWithAny(l, {"WP_", "NP_", "YP_"}) && s_StartsWith(r, "AP_"))
        return 1;
    if (s_StartsWith(l, "AP_") && s_StartsWithAny(r, {"NP_", "YP_", "WP_"}))
        return 0;
    if (s_StartsWith(l, "XP_") && s_StartsWithAny(r, {"NP_", "AP_", "YP_", "WP"}))
        return 0;
    if (s_StartsWith(l, "NM_") && s_StartsWith(r, "XM_"))
        return 1;
    if (s_StartsWith(l, "XM_") && s_StartsWith(r, "NM_"))
        return 0;
    // Two accessions with the same prefix, or NP_ against YP_, end here and are decided by the
    // first identifiers.
    return -1;
}

bool s_DeflineCompareWithRank(const CRef<CTovin_def_line>& left,
                              const CRef<CTovin_def_line>& right, TRankFunc rank)
{
    if (!left || !right)
        return false;
    CRef<CSeq_id> best_l = s_BestId(*left, rank);
    CRef<CSeq_id> best_r = s_BestId(*right, rank);
    // Lines without a ranked identifier (database files hold them) sort
    // after every other line and keep their order among themselves.
    if (!best_l || !best_r)
        return best_l.NotEmpty();
    const int rank_l = rank(best_l), rank_r = rank(best_r);
    if (rank_l != rank_r)
        return rank_l < rank_r;
    if (best_l->IsOther() && best_r->IsOther()) {
        const int order = s_AccessionOrder(best_l->GetOther().GetAccession(),
                                           best_r->GetOther().GetAccession());
        if (order >= 0)
            return order == 1;
    }
    // Both lists have a front element here, since a line without identifiers has no best one and
    // was handled above.
    const CSeq_id& first_l = *left->GetSeqid().front();
    const CSeq_id& first_r = *right->GetSeqid().front();
    // Equal GIs give false in both directions, which leaves the two lines in their existing order.
    if (first_l.IsGi() && first_r.IsGi())
        return first_l.GetGi() < first_r.GetGi();
    if (first_l.IsGi() || first_r.IsGi())
        return first_l.IsGi();
    return first_l.AsFastaString() < first_r.AsFastaString();
}

bool s_DeflineCompareAA(const CRef<CTovin_def_line>& l, const CRef<CTovin_def_line>& r)
{
    return s_DeflineCompareWithRank(l, r, CSeq_id::FastaAARank);
}

bool s_DeflineCompareNA(const CRef<CTovin_def_line>& l, const CRef<CTovin_def_line>& r)
{
    return s_DeflineCompareWithRank(l, r, CSeq_id::FastaNARank);
}

} // namespace

void CTovin_def_line_set::PutTargetGiFirst(int gi)
{
    // Zero and negative values match nothing and leave the list untouched.
    if (gi <= 0)
        return;
    Tdata& lines = Set();
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        for (const CRef<CSeq_id>& id : (*it)->GetSeqid()) {
            if (id->IsGi() && id->GetGi() == gi) {
                // The splice relinks the node inside the same list without copying the line; the
                // other lines keep their relative order. Returning at once ends the walk, so later
                // lines with the same GI stay where they are.
                lines.splice(lines.begin(), lines, it);
                return;
            }
        }
    }
}

// Molecule type changes only the ranking function; the tie rules are shared.
void CTovin_def_line_set::SortBySeqIdRank(bool is_protein)
{
    // The list's own sort is stable.
    Set().sort(is_protein ? s_DeflineCompareAA : s_DeflineCompareNA);
}

} // namespace objects
} // namespace vorn
