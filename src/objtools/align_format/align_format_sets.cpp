/*
 * Cuts, filters, groups and flattens lists of sequence alignments for a report. Cutting and
 * grouping work on runs: a query or subject is compared only with the one before it, so alignments
 * of one sequence must stand together or they count as several. The sets built here hold
 * references to the same alignment objects as their sources, so a change made to an alignment
 * shows in both. A flat list becomes a list or map of hits, one set per subject run, and can be
 * flattened again; picking hits by a list of ids goes through both steps.
 */
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace align_format {

using namespace objects;

// The value outlives the call that stored it: a percent filter run before any hit sort measures
// untranslated lengths, one run later uses the setting of the last sort that stored one.
bool kTranslation = false;

namespace {

// A null previous matches nothing, so the first alignment of a list opens a new run. Any
// comparison result other than a definite yes counts as a different sequence.
bool s_SameSeq(const CSeq_id* previous, const CSeq_id& id)
{
    return previous  &&  previous->Compare(id) == CSeq_id::eSeqIdMatch_Yes;
}

bool s_IsDisc(const CSeq_align& aln)
{
    return aln.IsSetSegs()  &&  aln.GetSegs().IsDisc();
}

void s_Append(CSeq_align_set& target, const CRef<CSeq_align>& aln)
{
    target.Set().push_back(aln);
}

// Identities and length of an alignment for the percent filters.
void s_IdentityOf(const CSeq_align& aln, double& evalue, int& num_ident, int& length)
{
    int score = 0, sum_n = 0;
    double bits = 0;
    std::list<TGi> gis;
    CAlignFormatUtil::GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, gis);
    length = CAlignFormatUtil::GetAlignmentLength(aln, kTranslation);
}

template <class TKeep>
CRef<CSeq_align_set> s_Filter(CSeq_align_set& source, TKeep keep)
{
    CRef<CSeq_align_set> result(new CSeq_align_set);
    // Calling Set() before the loop marks the result as set even when nothing passes the filter,
    // so it reads as an empty list and not as an absent one.
    result->Set();
    if (source.IsSet()) {
        for (const CRef<CSeq_align>& aln : source.Get()) {
            if (keep(*aln)) {
                s_Append(*result, aln);
            }
        }
    }
    return result;
}

const CSeq_align_set::Tdata& s_Alns(const CSeq_align_set& set)
{
    // Static because a reference to it is returned; an unset set then simply gives loops nothing
    // to visit.
    static const CSeq_align_set::Tdata kNone;
    return set.IsSet() ? set.Get() : kNone;
}

// The leading alignments of the first num hits; with finish, the num-th
// hit is finished across disc alignments.
void s_Prune(const CSeq_align_set& source, CSeq_align_set& target, unsigned int num,
             bool finish)
{
    // Alignments are added behind whatever target already holds. Each disc alignment counts as a
    // hit of its own, the others count once per run of the same subject.
    target.Set();
    unsigned int count = 0;
    bool finishing = false;
    const CSeq_id* previous = 0;
    for (const CRef<CSeq_align>& aln : s_Alns(source)) {
        const bool disc = s_IsDisc(*aln);
        if (disc) {
            ++count;
        } else {
            const CSeq_id& subject = aln->GetSeq_id(1);
            if ( !s_SameSeq(previous, subject) ) {
                // True while the num-th hit is being copied. Only a new subject changes it, so
                // disc alignments in between do not end the hit, although they raise count.
                finishing = count + 1 == num;
                ++count;
            }
            previous = &subject;
        }
        // With num 2 and the list A, A, B, disc, B, C, finish copies up to the second B and stops
        // at C. Without finish the disc is still copied, but it raises count to 3 and the second B
        // ends the loop.
        if (finish ? count > num && !finishing : !disc && count > num) {
            break;
        }
        s_Append(target, aln);
    }
}

}

void CAlignFormatUtil::PruneSeqalign(const CSeq_align_set& source_aln, CSeq_align_set& new_aln,
                                     unsigned int num)
{
    s_Prune(source_aln, new_aln, num, false);
}

void CAlignFormatUtil::PruneSeqalignAll(const CSeq_align_set& source_aln,
                                        CSeq_align_set& new_aln, unsigned int number)
{
    s_Prune(source_aln, new_aln, number, true);
}

int CAlignFormatUtil::GetSubjectsNumber(const CSeq_align_set& source_aln, unsigned int num)
{
    unsigned int count = 0;
    const CSeq_id* previous = 0;
    for (const CRef<CSeq_align>& aln : s_Alns(source_aln)) {
        // A disc alignment is a subject by itself and leaves previous alone, so a run of one
        // subject continues across it. The limit is tested only after other alignments.
        if (s_IsDisc(*aln)) {
            ++count;
            continue;
        }
        const CSeq_id& subject = aln->GetSeq_id(1);
        if ( !s_SameSeq(previous, subject) ) {
            ++count;
        }
        // Stops as soon as the limit is reached: subjects A, A, B, C with num 2 return 2 at B,
        // without a look at C.
        if (count >= num) {
            break;
        }
        previous = &subject;
    }
    return int(count);
}

CRef<CSeq_align_set> CAlignFormatUtil::LimitSeqalignByHsps(CSeq_align_set& source_aln,
                                                           int maxAligns, int maxHsps)
{
    CRef<CSeq_align_set> result(new CSeq_align_set);
    result->Set();
    int hits = 0, hsps = 0;
    const CSeq_id* previous_query = 0;
    const CSeq_id* previous_subject = 0;
    for (const CRef<CSeq_align>& aln : s_Alns(source_aln)) {
        const CSeq_id& query = aln->GetSeq_id(0);
        if ( !s_SameSeq(previous_query, query) ) {
            // The HSP limit is tested only where a new query starts, so it never cuts a query in
            // the middle. With maxHsps 10, queries that contribute 8 and 7 HSPs are both kept, 15
            // in all, and the third query ends the loop.
            if (hsps >= maxHsps) {
                break;
            }
            previous_query = &query;
            // The hit limit applies to each query separately, while hsps keeps adding up over all
            // of them.
            hits = 0;
        }
        if (hits < maxAligns) {
            const CSeq_id& subject = aln->GetSeq_id(1);
            if ( !s_SameSeq(previous_subject, subject) ) {
                ++hits;
                previous_subject = &subject;
            }
            s_Append(*result, aln);
            ++hsps;
        }
    }
    return result;
}

CRef<CSeq_align_set> CAlignFormatUtil::ExtractQuerySeqAlign(CRef<CSeq_align_set>& source_aln,
                                                            int queryNumber)
{
    if (queryNumber == 0) {
        // Number 0 means all queries and returns the caller's own set, not a copy; changing the
        // result changes the source.
        return source_aln;
    }
    // Stays null until an alignment of the wanted query turns up, so callers must test the result:
    // a number beyond the last query yields null, not an empty set. Queries are numbered from 1 by
    // their runs.
    CRef<CSeq_align_set> result;
    int counter = 0;
    const CSeq_id* previous = 0;
    for (const CRef<CSeq_align>& aln : s_Alns(*source_aln)) {
        const CSeq_id& query = aln->GetSeq_id(0);
        if ( !s_SameSeq(previous, query) ) {
            ++counter;
            previous = &query;
        }
        if (counter == queryNumber) {
            if ( !result ) {
                result.Reset(new CSeq_align_set);
            }
            s_Append(*result, aln);
        } else if (counter > queryNumber) {
            break;
        }
    }
    return result;
}

CRef<CSeq_align_set> CAlignFormatUtil::FilterSeqalignByEval(CSeq_align_set& source_aln,
                                                            double evalueLow,
                                                            double evalueHigh)
{
    return s_Filter(source_aln, [&](const CSeq_align& aln) {
        int score = 0, sum_n = 0, num_ident = 0;
        double bits = 0, evalue = 0;
        std::list<TGi> gis;
        GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, gis);
        // Both limits are inclusive. Unlike the percent filter, this one does not ask for
        // identities or a length, so alignments without them can pass.
        return evalue >= evalueLow  &&  evalue <= evalueHigh;
    });
}

CRef<CSeq_align_set> CAlignFormatUtil::FilterSeqalignByPercentIdent(CSeq_align_set& source_aln,
                                                                    double percentIdentLow,
                                                                    double percentIdentHigh)
{
    // The huge limits let any ordinary e-value through, leaving the percentage to decide.
    // Alignments without a length or identities are still dropped.
    return FilterSeqalignByScoreParams(source_aln, -1.0e308, 1.0e308, percentIdentLow,
                                       percentIdentHigh);
}

CRef<CSeq_align_set> CAlignFormatUtil::FilterSeqalignByScoreParams(
    CSeq_align_set& source_aln, double evalueLow, double evalueHigh,
    double percentIdentLow, double percentIdentHigh)
{
    return s_Filter(source_aln, [&](const CSeq_align& aln) {
        double evalue = 0;
        int num_ident = 0, length = 0;
        s_IdentityOf(aln, evalue, num_ident, length);
        // Without a positive length there is no percentage to compute. An alignment with no
        // identities is dropped too, even when percentIdentLow is 0.
        if (length <= 0  ||  num_ident <= 0  ||  evalue < evalueLow  ||  evalue > evalueHigh) {
            return false;
        }
        const double percent = GetPercentMatch(num_ident, length);
        return percent >= percentIdentLow  &&  percent <= percentIdentHigh;
    });
}

CRef<CSeq_align_set> CAlignFormatUtil::HitListToHspList(THitList& source)
{
    CRef<CSeq_align_set> result(new CSeq_align_set);
    result->Set();
    for (const CRef<CSeq_align_set>& hit : source) {
        // An unset or empty hit adds nothing, but the list itself must not hold null references,
        // since each one is dereferenced.
        for (const CRef<CSeq_align>& aln : s_Alns(*hit)) {
            s_Append(*result, aln);
        }
    }
    return result;
}

void CAlignFormatUtil::HspListToHitList(THitList& target, const CSeq_align_set& source)
{
    const CSeq_id* previous = 0;
    CRef<CSeq_align_set> current;
    for (const CRef<CSeq_align>& aln : s_Alns(source)) {
        const CSeq_id& subject = aln->GetSeq_id(1);
        // Hits are appended to target, which is not cleared. Subjects A, A, B, A give three hits,
        // because the last A does not follow the first two.
        if ( !current  ||  !s_SameSeq(previous, subject) ) {
            current.Reset(new CSeq_align_set);
            target.push_back(current);
        }
        s_Append(*current, aln);
        previous = &subject;
    }
}

CAlignFormatUtil::THitMap CAlignFormatUtil::HspListToHitMap(std::vector<std::string> seqIdList,
                                                            const CSeq_align_set& source)
{
    THitMap hits;
    for (const std::string& id : seqIdList) {
        // Every requested id gets an entry up front, so an id without alignments maps to an empty
        // set and not to null.
        hits.insert(std::make_pair(id, CRef<CSeq_align_set>(new CSeq_align_set)));
    }
    size_t taken = 0;
    const CSeq_id* previous = 0;
    CRef<CSeq_align_set> current;
    for (const CRef<CSeq_align>& aln : s_Alns(source)) {
        const CSeq_id& subject = aln->GetSeq_id(1);
        if (s_SameSeq(previous, subject)) {
            // A null current marks a run of a subject nobody asked for; its further alignments are
            // skipped without another lookup.
            if (current) {
                s_Append(*current, aln);
            }
        } else {
            // Tested only at a change of subject, so the last wanted hit is complete before the
            // scan ends. An empty id list stops at the first alignment.
            if (taken >= seqIdList.size()) {
                break;
            }
            // Lookup is by text: an id is found only if it equals the trimmed FASTA form of the
            // subject exactly.
            const std::string key = NStr::TruncateSpaces(subject.AsFastaString());
            auto found = hits.find(key);
            if (found != hits.end()) {
                // A fresh set replaces the entry, so if a subject comes back in a later run, that
                // run takes the place of the earlier one.
                current.Reset(new CSeq_align_set);
                s_Append(*current, aln);
                found->second = current;
                ++taken;
            } else {
                current.Reset();
            }
        }
        previous = &subject;
    }
    return hits;
}

void CAlignFormatUtil::ExtractSeqAlignForSeqList(CRef<CSeq_align_set>& all_aln_set,
                                                 std::string alignSeqList)
{
    std::vector<std::string> ids;
    NStr::Split(alignSeqList, ",", ids);
    THitMap hits = HspListToHitMap(ids, *all_aln_set);
    THitList ordered;
    for (const std::string& id : ids) {
        // The order of the ids, not that of the alignments, decides the result, and an id listed
        // twice brings its alignments twice. The caller's reference is then pointed at a new set;
        // the old set is not modified.
        ordered.push_back(hits[id]);
    }
    all_aln_set = HitListToHspList(ordered);
}

void CAlignFormatUtil::ExtractSeqalignSetFromDiscSegs(CSeq_align_set& target,
                                                      const CSeq_align_set& source)
{
    if ( !source.IsSet() ) {
        return;
    }
    for (const CRef<CSeq_align>& aln : source.Get()) {
        if ( !aln->IsSetSegs() ) {
            continue;
        }
        if (aln->GetSegs().IsDisc()) {
            for (const CRef<CSeq_align>& member : s_Alns(aln->GetSegs().GetDisc())) {
                // Only one level is unpacked: a member that is itself disc is appended as it
                // stands.
                s_Append(target, member);
            }
        } else {
            s_Append(target, aln);
        }
    }
}

void CAlignFormatUtil::SplitSeqalignByMolecularType(std::vector<CRef<CSeq_align_set>>& target,
                                                    int sort_method,
                                                    const CSeq_align_set& source, CScope& scope,
                                                    ILinkoutDB* linkoutdb,
                                                    const std::string& mv_build_name)
{
    int linkout = 0;
    const CSeq_id* previous = 0;
    for (const CRef<CSeq_align>& aln : s_Alns(source)) {
        bool second = false;
        try {
            const CSeq_id& subject = aln->GetSeq_id(1);
            CBioseq_Handle handle = scope.GetBioseqHandle(subject);
            if (handle) {
                if ( !s_SameSeq(previous, subject) ) {
                    previous = &subject;
                    // Looked up once per run of a subject and reused for its other alignments.
                    // Without a database the bits are 0, which counts as not genomic.
                    linkout = linkoutdb ? linkoutdb->GetLinkoutBitsById(subject, mv_build_name)
                                        : 0;
                }
                const bool genomic = linkout & 0x80;
                // Method 2 puts genomic subjects into target[0], any other method puts them into
                // target[1]. The caller must supply both sets, already allocated.
                second = sort_method == 2 ? !genomic : genomic;
            }
        } catch (const CException&) {
            // A subject that fails here, like one the scope cannot resolve, goes to target[0], so
            // no alignment is lost from the report.
            second = false;
        }
        s_Append(*target[second ? 1 : 0], aln);
    }
}

} // namespace align_format
} // namespace vorn
