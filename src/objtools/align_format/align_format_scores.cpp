/*
 * Reads scores, sequence ids and ranges from alignments and condenses them into the figures
 * reported for one alignment or one subject, with row 0 as the query and row 1 as the subject.
 * Scores come from the alignment's own list first and from its segments if that list lacks what is
 * needed. Parameters for a set are either computed over its alignments or taken ready-made from
 * the first one. Coverage merges ranges so that no position counts twice, while lengths and
 * identity go through a Dense-seg, converted where necessary. The parameter blocks returned belong
 * to the caller.
 */
#include <objtools/align_format/align_format_util.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seq/Seq_data.hpp>
#include <corelib/range_coll.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <memory>
#include <string>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

typedef CRange<TSeqPos> TPosRange;

// Drops the prefix and parses the rest, so "gi:123" yields 123.
TGi s_GiOfScoreName(const std::string& name)
{
    return TGi(NStr::StringToInt8(NStr::Replace(name, "gi:", "")));
}

// The names every alignment's scores are read by: a comparison of two
// strings of different lengths ends at the lengths.
struct SAlnScoreNames {
    const std::string score = "score";
    const std::string bit_score = "bit_score";
    const std::string e_value = "e_value";
    const std::string sum_e = "sum_e";
    const std::string use_this_gi = "use_this_gi";
    const std::string sum_n = "sum_n";
    const std::string num_ident = "num_ident";
    const std::string comp_adjustment_method = "comp_adjustment_method";
};

// Per-alignment names; true once an e-value was taken.
template <class TScores>
bool s_GetTovinScore(const TScores& scores, int& score, double& bits, double& evalue,
                     int& sum_n, int& num_ident, std::list<TGi>& use_this_gi,
                     int& comp_adj_method)
{
    // Static, so the strings are built once and not for each alignment.
    static const SAlnScoreNames n;
    bool found_evalue = false;
    for (const auto& entry : scores) {
        const CObject_id& id = entry->GetId();
        if ( !id.IsStr() ) {
            continue;
        }
        const std::string& name = id.GetStr();
        const CScore::TValue& value = entry->GetValue();
        if (name == n.score) {
            score = value.GetInt();
        } else if (name == n.bit_score) {
            bits = value.GetReal();
        } else if (name == n.e_value  ||  name == n.sum_e) {
            // Both names write the same variable, so if a list holds e_value and sum_e, the later
            // entry wins.
            evalue = value.GetReal();
            found_evalue = true;
        } else if (name == n.use_this_gi) {
            use_this_gi.push_back(value.GetInt());
        } else if (name == n.sum_n) {
            sum_n = value.GetInt();
        } else if (name == n.num_ident) {
            num_ident = value.GetInt();
        } else if (name == n.comp_adjustment_method) {
            comp_adj_method = value.GetInt();
        } else if (name.compare(0, 3, "gi:") == 0) {
            use_this_gi.push_back(s_GiOfScoreName(name));
        }
    }
    // The result speaks for the e-value alone. Scores that were met are stored even when this is
    // false, and names that were not met leave the caller's defaults in place.
    return found_evalue;
}

// Per-subject names; true once any string-named score was met.
template <class TScores>
bool s_GetTovinScore(const TScores& scores, double& evalue, double& bits, double& total_bits,
                     int& percent_coverage, int& percent_identity, int& hspnum,
                     double& totalLen, int& raw_score, int& sum_n, std::list<TGi>& use_this_gi)
{
    bool found = false;
    for (const auto& entry : scores) {
        const CObject_id& id = entry->GetId();
        if ( !id.IsStr() ) {
            continue;
        }
        // Set before the name is looked at, so even an unknown name counts. This is looser than
        // the overload above, which insists on an e-value.
        found = true;
        const std::string& name = id.GetStr();
        const CScore::TValue& value = entry->GetValue();
        if (name == "seq_evalue") {
            evalue = value.GetReal();
        } else if (name == "seq_bit_score") {
            bits = value.GetReal();
        } else if (name == "seq_total_bit_score") {
            total_bits = value.GetReal();
        } else if (name == "seq_percent_coverage") {
            percent_coverage = value.GetInt();
        } else if (name == "seq_percent_identity") {
            percent_identity = value.GetInt();
        } else if (name == "seq_hspnum") {
            hspnum = value.GetInt();
        } else if (name == "seq_align_totlen") {
            totalLen = value.GetReal();
        } else if (name == "score") {
            raw_score = value.GetInt();
        } else if (name == "use_this_gi") {
            use_this_gi.push_back(value.GetInt());
        } else if (name == "sum_n") {
            sum_n = value.GetInt();
        } else if (NStr::CompareCase(name, 0, 3, "gi:") == 0) {
            use_this_gi.push_back(s_GiOfScoreName(name));
        }
    }
    return found;
}

// The score list of the alignment's segments, for the kinds that have one.
template <class F>
void s_WithSegmentScores(const CSeq_align& aln, F read)
{
    // The callback is a template parameter because it is handed whichever score container the
    // segment kind has. For Std-seg and Dense-diag only the first segment is read, and an empty
    // list throws. For other kinds the callback is not run, so the caller's values stay as they
    // were.
    const CSeq_align::TSegs& segs = aln.GetSegs();
    if (segs.IsStd()) {
        if (segs.GetStd().empty()) {
            CObject::ThrowNullPointerException();
        }
        read(segs.GetStd().front()->GetScores());
    } else if (segs.IsDendiag()) {
        if (segs.GetDendiag().empty()) {
            CObject::ThrowNullPointerException();
        }
        read(segs.GetDendiag().front()->GetScores());
    } else if (segs.IsDenseg()) {
        read(segs.GetDenseg().GetScores());
    }
}

std::list<std::string> s_NumGiListToStringList(const std::list<TGi>& gis)
{
    std::list<std::string> out;
    for (TGi gi : gis) {
        out.push_back("gi:" + std::to_string(gi));
    }
    return out;
}

TPosRange s_Normalised(const TPosRange& r)
{
    // An inclusive (from, to) given backwards, as a minus row may come.
    if (r.GetFrom() > r.GetTo()  &&  r.GetToOpen() != 0) {
        // The second constructor argument is used as an exclusive end in this code, hence the + 1:
        // from 20 to 10 becomes [10, 21), which is 11 positions.
        return TPosRange(r.GetTo(), r.GetFrom() + 1);
    }
    return r;
}

// Sorts the caller's vector in place and returns disjoint ranges in ascending order. Because the
// starts ascend, a new range can only overlap the last merged one, so a single pass is enough.
std::list<TPosRange> s_MergeOverlappingRanges(std::vector<TPosRange>& ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TPosRange& a, const TPosRange& b) {
                         return a.GetFrom() < b.GetFrom();
                     });
    std::list<TPosRange> merged;
    for (const TPosRange& r : ranges) {
        if ( !merged.empty() ) {
            TPosRange& last = merged.back();
            // The strict comparison keeps touching ranges apart: [0, 10), [5, 20) and [20, 30)
            // give [0, 20) and [20, 30). The total length of 30 is the same either way.
            if (std::max(last.GetFrom(), r.GetFrom())
                < std::min(last.GetToOpen(), r.GetToOpen())) {
                last = TPosRange(std::min(last.GetFrom(), r.GetFrom()),
                                 std::max(last.GetToOpen(), r.GetToOpen()));
                continue;
            }
        }
        merged.push_back(r);
    }
    return merged;
}

// Counts each position once only if the ranges are disjoint, as s_MergeOverlappingRanges returns
// them.
int s_TotalLength(const std::list<TPosRange>& ranges)
{
    int total = 0;
    for (const TPosRange& r : ranges) {
        total += int(r.GetLength());
    }
    return total;
}

// The Dense-seg behind an alignment, converted when it is none; `keep`
// holds a converted alignment alive.
const CDense_seg& s_DensegOf(const CSeq_align& aln, bool do_translation,
                             CConstRef<CSeq_align>& keep)
{
    // do_translation matters for Std-seg input only; the other two branches ignore it.
    if (aln.GetSegs().IsStd()) {
        CRef<CSeq_align> ds = aln.CreateDensegFromStdseg();
        if (do_translation) {
            ds = ds->CreateTranslatedDensegFromNADenseg();
        }
        // ds goes away on return, so keep has to take its reference first. The caller must hold
        // keep for as long as it uses the returned Dense-seg.
        keep.Reset(ds.GetPointer());
        return keep->GetSegs().GetDenseg();
    }
    if (aln.GetSegs().IsDendiag()) {
        keep.Reset(CAlignFormatUtil::CreateDensegFromDendiag(aln).GetPointer());
        return keep->GetSegs().GetDenseg();
    }
    return aln.GetSegs().GetDenseg();
}

}

// Presets each number so that a missing score can be told from a real one: -1 stands for absent,
// and 0 for the adjustment method. use_this_gi is not reset and should come in empty, since
// entries already there are kept and suppress the fallback at the end.
void CAlignFormatUtil::GetAlnScores(const CSeq_align& aln, int& score, double& bits,
                                    double& evalue, int& sum_n, int& num_ident,
                                    std::list<TGi>& use_this_gi, int& comp_adj_method)
{
    score = -1;
    bits = -1;
    evalue = -1;
    sum_n = -1;
    num_ident = -1;
    comp_adj_method = 0;
    bool found = false;
    if (aln.IsSetScore()) {
        found = s_GetTovinScore(aln.GetScore(), score, bits, evalue, sum_n, num_ident,
                                use_this_gi, comp_adj_method);
    }
    // Reached also when the alignment had scores but no e-value. Segment scores then overwrite
    // values of the same name, and gis found here are added to those already collected.
    if ( !found ) {
        s_WithSegmentScores(aln, [&](const auto& scores) {
            s_GetTovinScore(scores, score, bits, evalue, sum_n, num_ident, use_this_gi,
                            comp_adj_method);
        });
    }
    if (use_this_gi.empty()) {
        // Asked only when no score named a gi, so gis stored as scores take precedence.
        GetUseThisSequence(aln, use_this_gi);
    }
}

void CAlignFormatUtil::GetAlnScores(const CSeq_align& aln, int& score, double& bits,
                                    double& evalue, int& sum_n, int& num_ident,
                                    std::list<TGi>& use_this_gi)
{
    int comp_adj_method = 0;
    GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, use_this_gi, comp_adj_method);
}

// Same order of sources as the numeric form, but the gis are gathered in a local list and handed
// out as "gi:123" strings.
void CAlignFormatUtil::GetAlnScores(const CSeq_align& aln, int& score, double& bits,
                                    double& evalue, int& sum_n, int& num_ident,
                                    std::list<std::string>& use_this_seq, int& comp_adj_method)
{
    score = -1;
    bits = -1;
    evalue = -1;
    sum_n = -1;
    num_ident = -1;
    comp_adj_method = 0;
    std::list<TGi> gis;
    bool found = false;
    if (aln.IsSetScore()) {
        found = s_GetTovinScore(aln.GetScore(), score, bits, evalue, sum_n, num_ident, gis,
                                comp_adj_method);
    }
    if ( !found ) {
        s_WithSegmentScores(aln, [&](const auto& scores) {
            s_GetTovinScore(scores, score, bits, evalue, sum_n, num_ident, gis,
                            comp_adj_method);
        });
    }
    if ( !gis.empty() ) {
        // Replaces whatever the caller's list held.
        use_this_seq = s_NumGiListToStringList(gis);
    } else {
        GetUseThisSequence(aln, use_this_seq);
    }
}

void CAlignFormatUtil::GetAlnScores(const CSeq_align& aln, int& score, double& bits,
                                    double& evalue, int& sum_n, int& num_ident,
                                    std::list<std::string>& use_this_seq)
{
    int comp_adj_method = 0;
    GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, use_this_seq, comp_adj_method);
}

// Describes a single alignment. The caller owns the result and must delete it; until release() the
// unique_ptr frees it if a step throws.
CAlignFormatUtil::SSeqAlignSetCalcParams*
CAlignFormatUtil::GetSeqAlignCalcParams(const CSeq_align& aln)
{
    int score = 0, sum_n = 0, num_ident = 0;
    double bits = 0, evalue = 0;
    std::list<TGi> gis;
    GetAlnScores(aln, score, bits, evalue, sum_n, num_ident, gis);
    std::unique_ptr<SSeqAlignSetCalcParams> params(new SSeqAlignSetCalcParams);
    // An absent sum_n means the alignment stands alone, so it counts as 1.
    params->sumN = sum_n == -1 ? 1 : sum_n;
    params->subjectId.Reset(&aln.GetSeq_id(1));
    params->useThisGis = gis;
    params->bitScore = bits;
    params->rawScore = score;
    params->eValue = evalue;
    params->identities = num_ident;
    // A fixed one-position range, as no coverage is computed here; GetSeqAlignSetCalcParams
    // replaces it with the real one.
    params->subjectRange = CRange<TSeqPos>(0, 1);
    params->strandsDiffer = false;
    return params.release();
}

// Computes the figures of one subject from all its alignments. The result is null for an unset or
// empty set, so callers must test it, and otherwise it is theirs to delete.
CAlignFormatUtil::SSeqAlignSetCalcParams*
CAlignFormatUtil::GetSeqAlignSetCalcParams(const CSeq_align_set& aln, int query_length,
                                           bool do_translation)
{
    if ( !aln.IsSet()  ||  aln.Get().empty() ) {
        return 0;
    }
    // The first alignment supplies the subject id, the gis, sumN and the raw score, which stay as
    // they are. The fields assigned below replace its other values with figures for the whole set.
    std::unique_ptr<SSeqAlignSetCalcParams> params(GetSeqAlignCalcParams(*aln.Get().front()));
    params->subjectRange = GetSeqAlignCoverageParams(aln, &params->queryCoveredLength,
                                                     &params->strandsDiffer);
    // Integer division truncates: 250 covered positions of a 300-long query give 83. A query
    // length of zero or less gives 0 and avoids the division.
    params->percentCoverage = query_length > 0
        ? params->queryCoveredLength * 100 / query_length : 0;
    double total_len = 0, total_bits = 0;
    double best_bits = 0.0, best_evalue = 0.0;
    // A length of 1 keeps the percentage below from dividing by zero when no alignment has a bit
    // score above 0.
    int best_len = 1, best_ident = 0;
    for (const CRef<CSeq_align>& hsp : aln.Get()) {
        const int len = GetAlignmentLength(*hsp, do_translation);
        total_len += len;
        int score = 0, sum_n = 0, num_ident = 0;
        double bits = 0, evalue = 0;
        std::list<TGi> gis;
        GetAlnScores(*hsp, score, bits, evalue, sum_n, num_ident, gis);
        total_bits += bits;
        // Length, e-value and identities are taken together from the alignment with the highest
        // bit score, so they describe the same one. On a tie the strict comparison keeps the
        // earlier alignment.
        if (bits > best_bits) {
            best_bits = bits;
            best_len = len;
            best_evalue = evalue;
            best_ident = num_ident;
        }
    }
    params->alignLength = best_len;
    params->identities = best_ident;
    params->percentIdentity = GetPercentMatch(best_ident, best_len);
    params->totalBitScore = total_bits;
    params->bitScore = best_bits;
    params->eValue = best_evalue;
    params->hspCount = int(aln.Get().size());
    params->totalAlignLength = Int8(total_len);
    return params.release();
}

// Recomputes nothing: the per-subject figures are expected among the scores of the first
// alignment, and the others are not looked at. Unlike GetSeqAlignSetCalcParams, it throws on an
// unset or empty set instead of returning null.
CAlignFormatUtil::SSeqAlignSetCalcParams*
CAlignFormatUtil::GetSeqAlignSetCalcParamsFromASN(const CSeq_align_set& alnSet)
{
    if ( !alnSet.IsSet()  ||  alnSet.Get().empty() ) {
        CObject::ThrowNullPointerException();
    }
    const CSeq_align& aln = *alnSet.Get().front();
    // These starting values are what the result carries for any score not stored: -1 for most, but
    // 0 for the total length and the number of HSPs.
    double evalue = -1.0, bits = -1.0, total_bits = -1.0, total_len = 0.0;
    int percent_coverage = -1, percent_identity = -1, hspnum = 0, raw_score = -1, sum_n = -1;
    std::list<TGi> gis;
    std::list<std::string> seqs;
    bool found = false;
    if (aln.IsSetScore()) {
        found = s_GetTovinScore(aln.GetScore(), evalue, bits, total_bits, percent_coverage,
                                percent_identity, hspnum, total_len, raw_score, sum_n, gis);
    }
    // The segments are consulted only if the alignment has no string-named score at all; a partial
    // list is taken as it is.
    if ( !found ) {
        s_WithSegmentScores(aln, [&](const auto& scores) {
            s_GetTovinScore(scores, evalue, bits, total_bits, percent_coverage,
                            percent_identity, hspnum, total_len, raw_score, sum_n, gis);
        });
    }
    if (gis.empty()) {
        GetUseThisSequence(aln, seqs);
    } else {
        seqs = s_NumGiListToStringList(gis);
    }
    std::unique_ptr<SSeqAlignSetCalcParams> params(new SSeqAlignSetCalcParams);
    params->eValue = evalue;
    params->bitScore = bits;
    params->totalBitScore = total_bits;
    params->percentCoverage = percent_coverage;
    params->percentIdentity = percent_identity;
    params->hspCount = hspnum;
    params->totalAlignLength = Int8(total_len);
    params->subjectId.Reset(&aln.GetSeq_id(1));
    // Both lists are filled from seqs, so the numeric and the string form name the same sequences.
    params->useThisGis = StringGiToNumGiList(seqs);
    params->useThisSeqs = seqs;
    params->sumN = sum_n == -1 ? 1 : sum_n;
    params->rawScore = raw_score;
    params->subjectRange = CRange<TSeqPos>(0, 1);
    params->strandsDiffer = false;
    return params.release();
}

// Number of query positions covered by at least one alignment, or 0 for an unset set. Alignments
// on query positions 0 to 9 and 5 to 19 give 20, not 25.
int CAlignFormatUtil::GetMasterCoverage(const CSeq_align_set& alnset)
{
    std::vector<TPosRange> ranges;
    if (alnset.IsSet()) {
        for (const CRef<CSeq_align>& aln : alnset.Get()) {
            ranges.push_back(s_Normalised(aln->GetSeqRange(0)));
        }
    }
    return s_TotalLength(s_MergeOverlappingRanges(ranges));
}

// Returns the span from the lowest to the highest subject position, including any uncovered
// stretch between alignments, while master_covered_length counts only covered query positions.
// Both output pointers are written unconditionally and must be valid.
CRange<TSeqPos> CAlignFormatUtil::GetSeqAlignCoverageParams(const CSeq_align_set& alnset,
                                                            int* master_covered_length,
                                                            bool* flip)
{
    std::vector<TPosRange> query, subject;
    bool first = true;
    *flip = false;
    if (alnset.IsSet()) {
        for (const CRef<CSeq_align>& aln : alnset.Get()) {
            query.push_back(s_Normalised(aln->GetSeqRange(0)));
            subject.push_back(s_Normalised(aln->GetSeqRange(1)));
            // Only the first alignment decides whether the strands differ.
            if (first) {
                *flip = aln->GetSeqStrand(0) != aln->GetSeqStrand(1);
                first = false;
            }
        }
    }
    *master_covered_length = s_TotalLength(s_MergeOverlappingRanges(query));
    const std::list<TPosRange> merged = s_MergeOverlappingRanges(subject);
    TSeqPos from = 0, to = 0;
    if ( !merged.empty() ) {
        from = merged.front().GetFrom();
        for (const TPosRange& r : merged) {
            from = std::min(from, r.GetFrom());
            to = std::max(to, r.GetToOpen() - 1);
        }
    }
    // Shifts zero-based positions to one-based ones and makes the end exclusive: subject positions
    // 9 to 19 become (10, 21), that is 10 to 20. With no alignments the result is (1, 2).
    return CRange<TSeqPos>(from + 1, to + 2);
}

// Counts query positions, but lets an alignment contribute only through subject positions that no
// earlier alignment covered. The order of the set therefore matters, and the first alignment
// counts in full.
int CAlignFormatUtil::GetUniqSeqCoverage(CSeq_align_set& alnset)
{
    if ( !alnset.IsSet()  ||  alnset.Get().empty() ) {
        return 0;
    }
    const CSeq_align& first = *alnset.Get().front();
    // The kind of the first alignment decides how all later ones are read, so the set must not mix
    // kinds.
    const bool dendiag = first.GetSegs().IsDendiag();
    CRangeCollection<TSeqPos> subjects, queries;
    subjects.Add(first.GetSeqRange(1));
    queries.Add(s_Normalised(first.GetSeqRange(0)));
    bool head = true;
    for (const CRef<CSeq_align>& aln : alnset.Get()) {
        if (head) {
            head = false;
            continue;
        }
        const TPosRange subject = aln->GetSeqRange(1);
        CRangeCollection<TSeqPos> rest;
        rest.Add(subject);
        // What remains is the part of this subject range not seen before. If nothing remains, the
        // alignment adds nothing to the query coverage either.
        rest.Remove(subjects);
        if (rest.empty()) {
            continue;
        }
        // The subtraction removed nothing, so the whole query range can be added without mapping
        // positions.
        if (*rest.begin() == subject) {
            queries.Add(s_Normalised(aln->GetSeqRange(0)));
            subjects.Add(subject);
            continue;
        }
        // Declared outside the condition because ds refers into the converted alignment, which
        // must live until the mapping is done.
        CConstRef<CSeq_align> keep;
        if (dendiag) {
            keep.Reset(CreateDensegFromDendiag(*aln).GetPointer());
        }
        const CDense_seg& ds = dendiag ? keep->GetSegs().GetDenseg() : aln->GetSegs().GetDenseg();
        CAlnMap map(ds);
        // Each new subject piece is carried to alignment columns and from there to the query. With
        // subject 0 to 99 already seen, an ungapped plus-strand alignment of subject 50 to 149 to
        // query 10 to 109 leaves 100 to 149, which maps to query 60 to 109.
        for (const TPosRange& r : rest) {
            const TSeqPos f = r.GetFrom(), t = r.GetTo();
            const TSignedSeqPos a1 = map.GetAlnPosFromSeqPos(1, f, IAlnExplorer::eSearchNone, true);
            const TSignedSeqPos a2 = map.GetAlnPosFromSeqPos(1, t, IAlnExplorer::eSearchNone, true);
            const TSignedSeqPos q1 = map.GetSeqPosFromAlnPos(0, TSeqPos(a1),
                                                             IAlnExplorer::eSearchNone, true);
            const TSignedSeqPos q2 = map.GetSeqPosFromAlnPos(0, TSeqPos(a2),
                                                             IAlnExplorer::eSearchNone, true);
            // On opposite strands the query position falls as the subject position rises, so the
            // two ends are put in order first.
            queries.Add(TPosRange(TSeqPos(std::min(q1, q2)), TSeqPos(std::max(q1, q2)) + 1));
            subjects.Add(r);
        }
    }
    int covered = 0;
    // The collection joins overlapping ranges as they are added, so the sum counts no query
    // position twice.
    for (const TPosRange& r : queries) {
        covered += int(r.GetLength());
    }
    return covered;
}

// Gaps are counted over all rows, but the length over row 0 alone, its gap chunks included. If the
// only gaps are one of 3 in row 0 and one of 2 in row 1, num_gaps is 5 and num_gap_opens is 2.
void CAlignFormatUtil::GetAlignLengths(CAlnVec& salv, int& align_length, int& num_gaps,
                                       int& num_gap_opens)
{
    align_length = num_gaps = num_gap_opens = 0;
    const CRange<int> range(salv.GetSeqAlnStart(0), salv.GetSeqAlnStop(0) + 1);
    for (CAlnMap::TNumrow row = 0;  row < salv.GetRowCount();  ++row) {
        CRef<CAlnMap::CAlnChunkVec> chunks = salv.GetAlnChunks(
            row, range, CAlnMap::fChunkSkipUnalignedGaps | CAlnMap::fChunkSkipInserts);
        for (int i = 0;  i < chunks->size();  ++i) {
            CConstRef<CAlnMap::CAlnChunk> chunk = (*chunks)[i];
            const int len = int(chunk->GetAlnSpan().GetLength());
            if (chunk->IsChunkGap()) {
                ++num_gap_opens;
                num_gaps += len;
            }
            if (row == 0) {
                align_length += len;
            }
        }
    }
}

int CAlignFormatUtil::GetAlignmentLength(const CSeq_align& aln, bool do_translation)
{
    CConstRef<CSeq_align> keep;
    CAlnMap map(s_DensegOf(aln, do_translation, keep));
    // GetAlnStop is the index of the last column, hence the + 1. Gap columns are part of this
    // length.
    return int(map.GetAlnStop() + 1);
}

// Returns a fraction between 0 and 1, not a percentage: 95 equal columns of 100 give 0.95. A
// residue opposite a gap counts as a difference and still enlarges the divisor.
double CAlignFormatUtil::GetPercentIdentity(const CSeq_align& aln, CScope& scope,
                                            bool do_translation)
{
    CConstRef<CSeq_align> keep;
    CAlnVec vec(s_DensegOf(aln, do_translation, keep), scope);
    // Must come before the strings are fetched, since it selects the alphabet in which protein
    // residues are written.
    vec.SetAaCodingChoice(CSeq_data::e_Vorneaa);
    std::string s0, s1;
    vec.GetWholeAlnSeqString(0, s0);
    vec.GetWholeAlnSeqString(1, s1);
    // The shorter string bounds the loop, and the test below returns 0 for an empty one before the
    // division.
    const size_t n = std::min(s0.size(), s1.size());
    if (n < 1) {
        return 0;
    }
    size_t same = 0;
    for (size_t i = 0;  i < n;  ++i) {
        if (s0[i] == s1[i]) {
            ++same;
        }
    }
    return double(same) / double(n);
}

} // namespace align_format
} // namespace vorn
