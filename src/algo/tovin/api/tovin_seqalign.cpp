/*
 * Turns the hits of a finished search into alignment objects with ids, coordinates, strands and
 * scores. LocalTovinResults2SeqAlign picks the layout: one set per pattern occurrence, per query
 * and subject pair, or per query. For each hit list the HSPs are sorted, the subject's id, length
 * and masks are fetched, and the gapped or ungapped converter runs; then query rows are shifted to
 * the query location and, where called for, subject rows are mapped to theirs. Gapped conversion
 * walks an edit script with a running position for each row. The HSPs themselves may be reordered
 * or altered on the way.
 */
#include <algo/tovin/api/tovin_seqalign.hpp>
#include <algo/tovin/api/subject_ids.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Splice_site.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// The score names, read by the merge and the formatter.  Built once; a
// function-local static is initialised under the runtime's guard.  Each
// name's id object is shared by the scores of every alignment: ids are only
// read once made, and an alignment's scores number about ten.
struct SScoreNames {
    static CRef<CObject_id> x_Id(const char* name)
    {
        CRef<CObject_id> id(new CObject_id);
        id->SetStr(name);
        return id;
    }
    const CRef<CObject_id> score = x_Id("score");
    const CRef<CObject_id> tovin_score = x_Id("tovin_score");
    const CRef<CObject_id> sum_n = x_Id("sum_n");
    const CRef<CObject_id> e_value = x_Id("e_value");
    const CRef<CObject_id> sum_e = x_Id("sum_e");
    const CRef<CObject_id> bit_score = x_Id("bit_score");
    const CRef<CObject_id> num_ident = x_Id("num_ident");
    const CRef<CObject_id> comp_adjustment_method = x_Id("comp_adjustment_method");
    const CRef<CObject_id> num_positives = x_Id("num_positives");
    const CRef<CObject_id> hsp_percent_coverage = x_Id("hsp_percent_coverage");
};

const SScoreNames& s_Names(void)
{
    static const SScoreNames names;
    return names;
}

// A run with this operation moves both rows on, as an aligned run does, but
// s_DeclineEditScriptToSeqAlign leaves it out of the output and splits the alignment there.
const int kDeclineOp = 7;

// Only the sign matters; frame 0, a row without a strand, gives unknown.
ENa_strand s_FrameToStrand(int16_t frame)
{
    return frame > 0 ? eNa_strand_plus : frame < 0 ? eNa_strand_minus : eNa_strand_unknown;
}

}  // namespace

// is_integer decides which of the two values is stored; the other argument is ignored.
static CRef<CScore> s_NewScore(const CRef<CObject_id>& name, int int_value, bool is_integer,
                               double real_value)
{
    CRef<CScore> score(new CScore);
    score->SetId(*name);
    if (is_integer)
        score->SetValue().SetInt(int_value);
    else
        score->SetValue().SetReal(real_value);
    return score;
}

// Appends the scores that the HSP has; a value outside its accepted range counts as absent and is
// left out. For instance, num 3 and evalue 1e-200 give sum_n 3 and sum_e 0.0, and no e_value. A
// null HSP adds nothing.
static void s_FillHspScores(const TovinHSP* hsp, std::vector<CRef<CScore>>& scores,
                            const std::vector<std::string>& extra_names, int query_length)
{
    if (!hsp)
        return;
    const SScoreNames& n = s_Names();
    scores.reserve(scores.size() + 10 + extra_names.size());
    // The raw score is written under two names, and a score of 0 under neither.
    if (hsp->score != 0) {
        scores.push_back(s_NewScore(n.score, hsp->score, true, 0.0));
        scores.push_back(s_NewScore(n.tovin_score, hsp->score, true, 0.0));
    }
    // When num is above 1 the e-value is that of a linked group, so it is stored as sum_e instead
    // of e_value, next to the size of the group.
    const bool linked = hsp->num > 1;
    if (linked)
        scores.push_back(s_NewScore(n.sum_n, hsp->num, true, 0.0));
    // NaN stands for an e-value that is not available. Values under 1e-180 are written as exactly
    // 0.
    if (!std::isnan(hsp->evalue)) {
        const double evalue = hsp->evalue < 1e-180 ? 0.0 : hsp->evalue;
        scores.push_back(s_NewScore(linked ? n.sum_e : n.e_value, 0, false, evalue));
    }
    if (hsp->bit_score >= 0.0)
        scores.push_back(s_NewScore(n.bit_score, 0, false, hsp->bit_score));
    // Zero identities is a real count and is written; a negative count means unknown.
    // TOVINHspListToSeqAlign relies on this when it sets -1.
    if (hsp->num_ident >= 0)
        scores.push_back(s_NewScore(n.num_ident, hsp->num_ident, true, 0.0));
    if (hsp->comp_adjustment_method > 0)
        scores.push_back(s_NewScore(n.comp_adjustment_method, hsp->comp_adjustment_method,
                                    true, 0.0));
    // Extra names are carried as integer scores of 0: the name is the information, not the value.
    // TOVINPrelminSearchHitListToStdSeg passes sequence ids this way.
    for (const std::string& extra : extra_names) {
        CRef<CObject_id> id(new CObject_id);
        id->SetStr(extra);
        scores.push_back(s_NewScore(id, 0, true, 0.0));
    }
    if (hsp->num_positives > 0)
        scores.push_back(s_NewScore(n.num_positives, hsp->num_positives, true, 0.0));
    // Coverage is a share of the query, so it needs a positive query length.
    if (query_length > 0)
        scores.push_back(s_NewScore(n.hsp_percent_coverage, 0, false,
                                    Tovin_HSPGetQueryCoverage(hsp, query_length)));
}

static void s_AttachSeqIdList(CSeq_align& align, const std::vector<std::string>& seqid_list)
{
    if (seqid_list.empty())
        return;
    // The ids travel in a user object that a reader can recognise by its type and label strings,
    // so both must keep their spelling.
    CRef<CUser_object> user(new CUser_object);
    user->SetType().SetStr("use_this_seqid");
    CRef<CUser_field> field(new CUser_field);
    field->SetLabel().SetStr("SEQIDS");
    field->SetData().SetStrs() = seqid_list;
    user->SetData().push_back(field);
    align.SetExt().push_back(user);
}

// Returns where a run of count units begins on its row, in plus-strand coordinates, and moves
// position past the run; so it must be called exactly once for each run that uses the row. On the
// minus strand the run is mirrored: in a row of 100 bases, position 10 and count 20 give 100 - 10
// - 20 = 70.
static int s_SegmentStart(int& position, int count, ENa_strand strand, bool translated,
                          int row_units, int row_length, int frame)
{
    // A negative position is converted by way of the run's end: -10 with count 4 gives 1 - (-6) =
    // 7. This has to happen before position is advanced.
    const int current = position >= 0 ? position : 1 - (position + count);
    position += count;
    // Translated rows count in codons, so positions are tripled and then placed by the frame.
    // Frame 2 and position 5 give 1 + 15 = 16. Frame -1 in 100 bases, with position 0 and count
    // 10, gives 100 - 30 - 1 + 1 = 70, the low end of bases 70 to 99.
    if (strand == eNa_strand_minus)
        return translated ? row_length - 3 * (current + count) + frame + 1
                          : row_units - current - count;
    return translated ? frame - 1 + 3 * current : current;
}

namespace {

// The running position and geometry of one row of an in-frame script.
struct SRow {
    int        position;
    ENa_strand strand;
    bool       translated;
    int        units;
    int        length;
    int        frame;

    SRow(const TovinHSPSegment& seg, int row_length, bool is_translated)
        : position(seg.offset), strand(s_FrameToStrand(seg.frame)), translated(is_translated),
          units(row_length), length(row_length), frame(seg.frame)
    {
        // For a translated row, units becomes the number of whole codons in its frame: 100 bases
        // in frame 3 lose two and leave 98 / 3 = 32.
        if (translated)
            units = (row_length - (std::abs(frame) - 1) % 3) / 3;
    }
    // Also advances the row, so it is called for a row only when the run consumes units of that
    // row.
    int Start(int count)
    {
        return s_SegmentStart(position, count, strand, translated, units, length, frame);
    }
};

}  // namespace

// Flattens a script into parallel arrays, with one length per run and a (query, subject) pair of
// starts and strands. With offsets 0 and 10, the runs aligned 5, gap in query 2, aligned 3 give
// starts 0 10, -1 15, 5 17 and lengths 5 2 3. A start of -1 marks the row that has the gap.
static void s_EditScriptToSegments(const TovinHSP* hsp, const GapEditScript* esp,
                                   unsigned int nsegs, std::vector<int>& starts,
                                   std::vector<TSeqPos>& lengths,
                                   std::vector<ENa_strand>& strands, int query_length,
                                   int subject_length, bool translate1, bool translate2)
{
    starts.reserve(2 * nsegs);
    lengths.reserve(nsegs);
    strands.reserve(2 * nsegs);
    SRow query(hsp->query, query_length, translate1);
    SRow subject(hsp->subject, subject_length, translate2);
    for (int i = 0; i < esp->run_count && static_cast<unsigned int>(i) < nsegs; ++i) {
        const int op = esp->kinds[i];
        const int count = esp->lengths[i];
        if (op == eGapOpAligned || op == kDeclineOp) {
            starts.push_back(query.Start(count));
            starts.push_back(subject.Start(count));
            strands.push_back(query.strand);
            strands.push_back(subject.strand);
        } else if (op == eGapOpGapInQuery) {
            starts.push_back(-1);
            starts.push_back(subject.Start(count));
            // A gap that opens the script has no earlier segment on its row, so its strand is left
            // unknown; later gaps repeat the row's strand.
            strands.push_back(i == 0 ? eNa_strand_unknown : query.strand);
            strands.push_back(subject.strand);
        } else if (op == eGapOpGapInSubject) {
            starts.push_back(query.Start(count));
            starts.push_back(-1);
            strands.push_back(query.strand);
            strands.push_back(i == 0 ? eNa_strand_unknown : subject.strand);
        }
        lengths.push_back(static_cast<TSeqPos>(count));
    }
    lengths.resize(nsegs, 0);
    starts.resize(2 * nsegs, 0);
    strands.resize(2 * nsegs, eNa_strand_unknown);
}

static CRef<CSeq_loc> s_RowLocation(CRef<CSeq_id> id, int start, int length, ENa_strand strand,
                                    bool translated)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    // The -1 written by s_EditScriptToSegments becomes an empty location that still names the
    // sequence.
    if (start == -1) {
        loc->SetEmpty(*id);
        return loc;
    }
    CSeq_interval& itv = loc->SetInt();
    itv.SetId(*id);
    itv.SetFrom(start);
    // The end is inclusive, and length counts codons on a translated row: start 16 with length 5
    // ends at 16 + 15 - 1 = 30.
    itv.SetTo(start + (translated ? 3 * length : length) - 1);
    itv.SetStrand(strand);
    return loc;
}

// Chooses between two shapes. With no translated row both rows share one unit, and a dense segment
// holds the arrays directly. Otherwise one length cannot describe both rows, and each run becomes
// a segment with a location of its own for each row. In the first case the arrays are moved from,
// so callers must not use them afterwards.
static CRef<CSeq_align> s_SegmentsToSeqAlign(CRef<CSeq_id> query_id, CRef<CSeq_id> subject_id,
                                             std::vector<int>& starts,
                                             std::vector<TSeqPos>& lengths,
                                             std::vector<ENa_strand>& strands, bool translate1,
                                             bool translate2)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    if (!translate1 && !translate2) {
        CDense_seg& ds = align->SetSegs().SetDenseg();
        ds.SetDim(2);
        ds.SetIds().reserve(2);
        ds.SetIds().push_back(query_id);
        ds.SetIds().push_back(subject_id);
        ds.SetNumseg(static_cast<int>(lengths.size()));
        ds.SetStarts() = std::move(starts);
        ds.SetLens() = std::move(lengths);
        ds.SetStrands() = std::move(strands);
        return align;
    }
    CSeq_align::TSegs::TStd& segs = align->SetSegs().SetStd();
    for (size_t i = 0; i < lengths.size(); ++i) {
        CRef<CStd_seg> seg(new CStd_seg);
        seg->SetDim(2);
        seg->SetIds().reserve(2);
        seg->SetIds().push_back(query_id);
        seg->SetIds().push_back(subject_id);
        seg->SetLoc().reserve(2);
        const int len = static_cast<int>(lengths[i]);
        // Entries 2 * i and 2 * i + 1 belong to query and subject; ids and locations are pushed in
        // the same order, so they stay matched.
        seg->SetLoc().push_back(
            s_RowLocation(query_id, starts[2 * i], len, strands[2 * i], translate1));
        seg->SetLoc().push_back(
            s_RowLocation(subject_id, starts[2 * i + 1], len, strands[2 * i + 1], translate2));
        segs.push_back(seg);
    }
    return align;
}

// Converts the whole of esp, starting from the offsets in hsp. The script is a separate argument
// so that a piece of a longer one can be converted with an adjusted copy of the HSP.
static CRef<CSeq_align> s_ScriptToSeqAlign(const TovinHSP* hsp, const GapEditScript* esp,
                                           CRef<CSeq_id> query_id, CRef<CSeq_id> subject_id,
                                           int query_length, int subject_length,
                                           bool translate1, bool translate2)
{
    std::vector<int> starts;
    std::vector<TSeqPos> lengths;
    std::vector<ENa_strand> strands;
    s_EditScriptToSegments(hsp, esp, static_cast<unsigned int>(esp->run_count), starts, lengths,
                           strands, query_length, subject_length, translate1, translate2);
    return s_SegmentsToSeqAlign(query_id, subject_id, starts, lengths, strands, translate1,
                                translate2);
}

// A decline run divides the alignment: every run of other operations is
// one piece, converted from the positions the rows have reached; the
// decline runs only move both rows on.
static CRef<CSeq_align> s_DeclineEditScriptToSeqAlign(TovinHSP* hsp, CRef<CSeq_id> query_id,
                                                      CRef<CSeq_id> subject_id,
                                                      int query_length, int subject_length,
                                                      bool translate1, bool translate2)
{
    GapEditScript* esp = hsp->edit_script;
    // Moves each decline run ahead of a gap that comes just before it, so that the gap opens the
    // next piece instead of closing the previous one: aligned, gap, decline, aligned becomes
    // aligned, decline, gap, aligned. Working from left to right carries one gap past several
    // declines in a row. The HSP's own script is changed by this.
    for (int i = 1; i < esp->run_count; ++i) {
        if (esp->kinds[i] == kDeclineOp
            && (esp->kinds[i - 1] == eGapOpGapInSubject || esp->kinds[i - 1] == eGapOpGapInQuery)) {
            std::swap(esp->kinds[i], esp->kinds[i - 1]);
            std::swap(esp->lengths[i], esp->lengths[i - 1]);
        }
    }
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    CSeq_align_set& disc = align->SetSegs().SetDisc();

    // A shallow copy whose offsets record how far the rows have come; the HSP passed in keeps its
    // own offsets.
    TovinHSP piece_hsp = *hsp;
    int i = 0;
    while (i < esp->run_count) {
        const int first = i;
        while (i < esp->run_count && esp->kinds[i] != kDeclineOp)
            ++i;
        if (i > first) {
            // The piece borrows a slice of the script's arrays, so it must neither free them nor
            // outlive the script.
            GapEditScript piece{esp->kinds + first, esp->lengths + first, i - first};
            disc.Set().push_back(s_ScriptToSeqAlign(&piece_hsp, &piece, query_id, subject_id,
                                                    query_length, subject_length, translate1,
                                                    translate2));
            // The conversion advanced its own positions, so the piece's lengths are added to the
            // copy here. A gap moves just the row that does not have it. Aligned 10, decline 3,
            // aligned 5 from offset 0 gives pieces that start at 0 and 13.
            for (int k = first; k < i; ++k) {
                if (esp->kinds[k] != eGapOpGapInQuery)
                    piece_hsp.query.offset += esp->lengths[k];
                if (esp->kinds[k] != eGapOpGapInSubject)
                    piece_hsp.subject.offset += esp->lengths[k];
            }
        }
        for (; i < esp->run_count && esp->kinds[i] == kDeclineOp; ++i) {
            piece_hsp.query.offset += esp->lengths[i];
            piece_hsp.subject.offset += esp->lengths[i];
        }
    }
    return align;
}

namespace {

// Emits the segments of an out-of-frame script: a protein row against a
// translated nucleotide row, in (query, subject) order.
class COutOfFrameSegments
{
public:
    // Selects the segment list of align and keeps a reference to it, so the alignment must outlive
    // this object.
    COutOfFrameSegments(CSeq_align& align, bool protein_is_query, CRef<CSeq_id> protein_id,
                        CRef<CSeq_id> nucleotide_id, int protein_length, int nucleotide_length,
                        ENa_strand nucleotide_strand)
        : m_P(protein_length), m_N(nucleotide_length), m_Strand(nucleotide_strand),
          m_Segs(align.SetSegs().SetStd()), m_ProteinIsQuery(protein_is_query),
          m_ProteinId(protein_id), m_NucleotideId(nucleotide_id)
    {
    }

    // A protein has no strand; that is recorded as unknown rather than left unset.
    CRef<CSeq_interval> Protein(int from, int to) const
    {
        return x_Interval(m_ProteinId, from, to, eNa_strand_unknown, true);
    }
    /// Mirrored on the minus strand; `with_strand` false leaves it unset.
    CRef<CSeq_interval> Nucleotide(int from, int to, bool with_strand = true) const
    {
        // The two ends swap roles when mirrored, so the new from is held back until to has been
        // worked out from the old one. In 100 bases, 10 to 19 becomes 80 to 89.
        if (m_Strand == eNa_strand_minus) {
            const int mirrored_from = m_N - to - 1;
            to = m_N - from - 1;
            from = mirrored_from;
        }
        return x_Interval(m_NucleotideId, from, to, m_Strand, with_strand);
    }

    /// Either interval may be null: an empty location on its row.
    void Emit(CRef<CSeq_interval> protein, CRef<CSeq_interval> nucleotide)
    {
        // Callers think in protein and nucleotide; the turn to query and subject order happens
        // here, with one flag for both ids and locations so that they stay matched.
        CRef<CStd_seg> seg(new CStd_seg);
        seg->SetDim(2);
        CRef<CSeq_loc> p = x_Location(m_ProteinId, protein);
        CRef<CSeq_loc> n = x_Location(m_NucleotideId, nucleotide);
        seg->SetIds().reserve(2);
        seg->SetLoc().reserve(2);
        seg->SetIds().push_back(m_ProteinIsQuery ? m_ProteinId : m_NucleotideId);
        seg->SetIds().push_back(m_ProteinIsQuery ? m_NucleotideId : m_ProteinId);
        seg->SetLoc().push_back(m_ProteinIsQuery ? p : n);
        seg->SetLoc().push_back(m_ProteinIsQuery ? n : p);
        m_Segs.push_back(seg);
        // The intervals just placed in the segment are remembered, so that a later frame shift can
        // change the segment after it was emitted. A null one leaves the earlier interval
        // remembered, which is why the caller resets m_LastProtein after segments without protein.
        if (protein)
            m_LastProtein = protein;
        if (nucleotide)
            m_LastNucleotide = nucleotide;
    }

    CRef<CSeq_interval> m_LastProtein;
    CRef<CSeq_interval> m_LastNucleotide;
    const int           m_P;
    const int           m_N;
    const ENa_strand    m_Strand;

private:
    static CRef<CSeq_interval> x_Interval(CRef<CSeq_id> id, int from, int to, ENa_strand strand,
                                          bool with_strand)
    {
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId(*id);
        itv->SetFrom(from);
        itv->SetTo(to);
        if (with_strand)
            itv->SetStrand(strand);
        return itv;
    }
    static CRef<CSeq_loc> x_Location(CRef<CSeq_id> id, CRef<CSeq_interval> itv)
    {
        CRef<CSeq_loc> loc(new CSeq_loc);
        if (itv)
            loc->SetInt(*itv);
        else
            loc->SetEmpty(*id);
        return loc;
    }

    CSeq_align::TSegs::TStd& m_Segs;
    const bool               m_ProteinIsQuery;
    CRef<CSeq_id>            m_ProteinId;
    CRef<CSeq_id>            m_NucleotideId;
};

}  // namespace

static CRef<CSeq_align> s_OOFEditScriptToSeqAlign(ETovinProgramType program, const TovinHSP* hsp,
                                                  CRef<CSeq_id> query_id,
                                                  CRef<CSeq_id> subject_id, int query_length,
                                                  int subject_length)
{
    // The walk keeps two positions, w in residues on the protein and h in bases on the nucleotide
    // row. A frame shift can change how the run before it ends, and shift_pending tells the next
    // run that a shift has just gone by. Interval ends are held within the row lengths P and N.
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    // The protein is the subject for eProgTovinx and the query for any other program.
    const bool protein_is_query = program != eProgTovinx;
    const TovinHSPSegment& pseg = protein_is_query ? hsp->query : hsp->subject;
    const TovinHSPSegment& nseg = protein_is_query ? hsp->subject : hsp->query;
    COutOfFrameSegments out(*align, protein_is_query, protein_is_query ? query_id : subject_id,
                            protein_is_query ? subject_id : query_id,
                            protein_is_query ? query_length : subject_length,
                            protein_is_query ? subject_length : query_length,
                            s_FrameToStrand(nseg.frame));
    const int P = out.m_P, N = out.m_N;
    int w = pseg.offset, h = nseg.offset;
    bool shift_pending = false;
    const GapEditScript* esp = hsp->edit_script;
    // Emits one residue against the given number of bases and moves w and h on by these amounts.
    // Bases that would run past N are cut at the last base of the row.
    auto one_residue = [&](int nucleotides) {
        int protein_end = w + 1 < P ? w : P - 1;
        if (h + nucleotides - 1 >= N)
            --protein_end;
        CRef<CSeq_interval> p = out.Protein(std::abs(w), protein_end);
        CRef<CSeq_interval> n =
            out.Nucleotide(h < 0 ? 1 - (h + nucleotides) : h, std::min(h + nucleotides, N) - 1);
        out.Emit(p, n);
        w += 1;
        h += nucleotides;
    };
    for (int i = 0; esp && i < esp->run_count; ++i) {
        const int op = esp->kinds[i];
        const int count = esp->lengths[i];
        // In this walk the operation uses up residues, whichever row the protein is on: the
        // protein interval is emitted against an empty nucleotide location, and h stays where it
        // is.
        if (op == eGapOpGapInQuery) {
            out.Emit(out.Protein(w < 0 ? 1 - (w + count) : w, std::min(w + count, P) - 1),
                     CRef<CSeq_interval>());
            w += count;
            shift_pending = false;
        } else if (op == eGapOpAligned) {
            int protein_end = std::min(w + count, P) - 1;
            const int h_next = h + 3 * count;
            int t = h_next - 1;
            // A run that passes the end of the nucleotide row loses whole codons, with one residue
            // for each, so the two rows stay in step. With N 29, h and w 0 and count 10, t goes
            // from 29 to 26 and protein_end from 9 to 8: nine codons against nine residues.
            while (t >= N) {
                t -= 3;
                protein_end -= 1;
            }
            const int s = h < 0 ? 1 - h_next : h;
            out.Emit(out.Protein(w < 0 ? 1 - (w + count) : w, protein_end), out.Nucleotide(s, t));
            w += count;
            h = h_next;
            shift_pending = false;
        } else if (op == eGapOpGapInSubject) {
            // A shift directly before this gap has no aligned run to follow it, so one residue
            // with one codon is emitted first, and the gap starts after them.
            if (shift_pending) {
                // One codon closes the pending shift.
                int protein_end = w + 1 < P ? w : P - 1;
                if (h + 3 > N)
                    --protein_end;
                out.Emit(out.Protein(std::abs(w), protein_end),
                         out.Nucleotide(h < 0 ? -h - 2 : h, h + 3 < N ? h + 2 : N - 1));
                w += 1;
                h += 3;
            }
            const int h_next = h + 3 * count;
            out.Emit(CRef<CSeq_interval>(),
                     out.Nucleotide(h < 0 ? 1 - h_next : h, std::min(h_next, N) - 1));
            h = h_next;
            // The latest segment has no protein. Without the reset, a following shift could
            // lengthen a protein interval from an older segment.
            out.m_LastProtein.Reset();
            shift_pending = false;
        } else if (op >= eGapOpShiftMinus2 && op <= eGapOpShiftPlus2) {
            // The operation's value less 3 is the number of bases the shift moves along the row,
            // negative for a step back. Three cases follow: a shift right after another, a shift
            // after an emitted nucleotide interval, and a shift with no such interval before it.
            const int k = op;
            if (shift_pending) {
                // When shifts follow each other, k itself is taken as the number of bases that
                // face one residue. The flag stays set, so a further shift is treated the same
                // way.
                one_residue(k);
            } else if (out.m_LastNucleotide) {
                // The shift is folded into the last interval instead of being emitted. With h at
                // 30 on the plus strand and an operation value of 4, h becomes 31 and the interval
                // ends at 30 instead of 29. On the minus strand the running end is the low
                // coordinate, hence N - h.
                h += (k - 3) * count;
                CSeq_interval& last = *out.m_LastNucleotide;
                if (out.m_Strand == eNa_strand_minus)
                    last.SetFrom(N - h);
                else
                    last.SetTo(h - 1);
                // A step back can pull the interval's end past its start. The interval then gets
                // one codon back, and the remembered protein interval, if there is one and its end
                // is not 0, gains a residue.
                if (last.GetTo() < last.GetFrom()) {
                    if (out.m_Strand == eNa_strand_minus)
                        last.SetFrom(last.GetFrom() - 3);
                    else
                        last.SetTo(last.GetTo() + 3);
                    if (out.m_LastProtein && out.m_LastProtein->GetTo() != 0)
                        out.m_LastProtein->SetTo(out.m_LastProtein->GetTo() + 1);
                }
                shift_pending = true;
            } else {
                // With no interval to stretch, a forward shift is shown as a stretch of nucleotide
                // alone, with its strand unset. A backward shift emits nothing here and leaves h
                // as it is; it is just marked as pending.
                if (k == eGapOpShiftPlus1 || k == eGapOpShiftPlus2) {
                    out.Emit(CRef<CSeq_interval>(),
                             out.Nucleotide(h, std::min(h + (k - 3) * count, N) - 1, false));
                    out.m_LastProtein.Reset();
                    h += (k - 3) * count;
                }
                shift_pending = true;
            }
        }
    }
    return align;
}

static bool s_HasDecline(const GapEditScript* esp)
{
    for (int i = 0; esp && i < esp->run_count; ++i)
        if (esp->kinds[i] == kDeclineOp)
            return true;
    return false;
}

// Turns each HSP into an alignment of its own, with scores and sequence ids attached. HSPs with
// score 0 are skipped unless the search is out of frame, so sa_vector can be shorter than the
// list. An in-frame HSP with a score must have an edit script, as its run count is read.
void TOVINHspListToSeqAlign(ETovinProgramType program, TovinHSPList* hsp_list,
                            CRef<CSeq_id> query_id, CRef<CSeq_id> subject_id, int query_length,
                            int subject_length, bool is_ooframe,
                            const std::vector<std::string>& seqid_list,
                            std::vector<CRef<CSeq_align>>& sa_vector)
{
    sa_vector.clear();
    sa_vector.reserve(static_cast<size_t>(hsp_list->hsp_count));
    const bool translate1 = Tovin_QueryIsTranslated(program);
    const bool translate2 = Tovin_SubjectIsTranslated(program);
    for (int i = 0; i < hsp_list->hsp_count; ++i) {
        TovinHSP* hsp = hsp_list->hsps[i];
        CRef<CSeq_align> align;
        if (is_ooframe)
            align = s_OOFEditScriptToSeqAlign(program, hsp, query_id, subject_id, query_length,
                                              subject_length);
        else if (hsp->score == 0)
            continue;
        else if (s_HasDecline(hsp->edit_script))
            align = s_DeclineEditScriptToSeqAlign(hsp, query_id, subject_id, query_length,
                                                  subject_length, translate1, translate2);
        else
            align = s_ScriptToSeqAlign(hsp, hsp->edit_script, query_id, subject_id,
                                       query_length, subject_length, translate1, translate2);
        // Changing 0 to -1 makes s_FillHspScores leave num_ident out, instead of reporting zero
        // identities for this program. The HSP keeps the new value.
        if (program == eProgZevOvezo && hsp->num_ident == 0)
            hsp->num_ident = -1;
        s_FillHspScores(hsp, align->SetScore(), std::vector<std::string>(), query_length);
        s_AttachSeqIdList(*align, seqid_list);
        sa_vector.push_back(align);
    }
}

// Describes an ungapped hit by one length and two starts, in the units of the HSP's own offsets.
// On the minus strand the start is counted from the other end of the sequence: length 100 and
// range 10 to 30 give start 70.
CRef<CDense_diag> x_UngappedHSPToDenseDiag(TovinHSP* hsp, CRef<CSeq_id> query_id,
                                           CRef<CSeq_id> subject_id, int query_length,
                                           int subject_length,
                                           const std::vector<std::string>& score_list)
{
    CRef<CDense_diag> diag(new CDense_diag);
    diag->SetDim(2);
    diag->SetIds().reserve(2);
    diag->SetIds().push_back(query_id);
    diag->SetIds().push_back(subject_id);
    diag->SetLen(static_cast<TSeqPos>(hsp->query.end - hsp->query.offset));
    diag->SetStrands().push_back(s_FrameToStrand(hsp->query.frame));
    diag->SetStrands().push_back(s_FrameToStrand(hsp->subject.frame));
    diag->SetStarts().push_back(static_cast<TSeqPos>(
        hsp->query.frame < 0 ? query_length - hsp->query.end : hsp->query.offset));
    diag->SetStarts().push_back(static_cast<TSeqPos>(
        hsp->subject.frame < 0 ? subject_length - hsp->subject.end : hsp->subject.offset));
    s_FillHspScores(hsp, diag->SetScores(), score_list, query_length);
    return diag;
}

// Gives one row's inclusive interval from its half-open range a to b. With translation, frame 2
// and range 5 to 10 give 16 to 30, and frame -1 in 100 bases with range 0 to 10 gives 70 to 99.
// Without it, frame -1 and range 10 to 30 give 70 to 89. Frame 0 keeps the plain offsets, so a
// protein row is not scaled even when translated_coordinates is true.
static CRef<CSeq_loc> s_UngappedRow(CRef<CSeq_id> id, const TovinHSPSegment& seg, int length,
                                    bool translated_coordinates)
{
    const int f = seg.frame, a = seg.offset, b = seg.end;
    CRef<CSeq_loc> loc(new CSeq_loc);
    CSeq_interval& itv = loc->SetInt();
    itv.SetId(*id);
    int from = a, to = b - 1;
    if (translated_coordinates && f > 0) {
        from = f - 1 + 3 * a;
        to = f - 2 + 3 * b;
    } else if (translated_coordinates && f < 0) {
        from = length + f - 3 * b + 1;
        to = length + f - 3 * a;
    } else if (!translated_coordinates && f < 0) {
        from = length - b;
        to = length - a - 1;
    }
    itv.SetFrom(from);
    itv.SetTo(to);
    itv.SetStrand(s_FrameToStrand(f));
    return loc;
}

static CRef<CStd_seg> s_UngappedStdSeg(TovinHSP* hsp, CRef<CSeq_id> query_id,
                                       CRef<CSeq_id> subject_id, int query_length,
                                       int subject_length,
                                       const std::vector<std::string>& score_list,
                                       bool translated_coordinates)
{
    CRef<CStd_seg> seg(new CStd_seg);
    seg->SetDim(2);
    seg->SetIds().reserve(2);
    seg->SetIds().push_back(query_id);
    seg->SetIds().push_back(subject_id);
    seg->SetLoc().reserve(2);
    seg->SetLoc().push_back(s_UngappedRow(query_id, hsp->query, query_length,
                                          translated_coordinates));
    seg->SetLoc().push_back(s_UngappedRow(subject_id, hsp->subject, subject_length,
                                          translated_coordinates));
    s_FillHspScores(hsp, seg->SetScores(), score_list, query_length);
    return seg;
}

// Has the same signature as x_NonTranslatedHSPToStdSeg, so that TOVINPrelminSearchHitListToStdSeg
// can choose either through one function pointer. The two differ just in whether offsets on a row
// with a frame count codons.
CRef<CStd_seg> x_UngappedHSPToStdSeg(TovinHSP* hsp, CRef<CSeq_id> query_id,
                                     CRef<CSeq_id> subject_id, int query_length,
                                     int subject_length,
                                     const std::vector<std::string>& score_list)
{
    return s_UngappedStdSeg(hsp, query_id, subject_id, query_length, subject_length, score_list,
                            true);
}

CRef<CStd_seg> x_NonTranslatedHSPToStdSeg(TovinHSP* hsp, CRef<CSeq_id> query_id,
                                          CRef<CSeq_id> subject_id, int query_length,
                                          int subject_length,
                                          const std::vector<std::string>& score_list)
{
    return s_UngappedStdSeg(hsp, query_id, subject_id, query_length, subject_length, score_list,
                            false);
}

// Puts all HSPs of the list into one alignment, where the gapped converter makes one alignment per
// HSP. An empty list still yields that single alignment, with its segments unset.
void TOVINUngappedHspListToSeqAlign(ETovinProgramType program, TovinHSPList* hsp_list,
                                    CRef<CSeq_id> query_id, CRef<CSeq_id> subject_id,
                                    int query_length, int subject_length,
                                    const std::vector<std::string>& seqid_list,
                                    std::vector<CRef<CSeq_align>>& sa_vector)
{
    sa_vector.clear();
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_diags);
    const std::vector<std::string> no_names;
    // These programs get dense diagonals, whose single length serves both rows; the others get an
    // interval for each row, which can be scaled for translation.
    const bool diagonals =
        program == eProgTovinp || program == eProgRpsTovin || program == eProgTovinn;
    for (int i = 0; i < hsp_list->hsp_count; ++i) {
        TovinHSP* hsp = hsp_list->hsps[i];
        if (diagonals)
            align->SetSegs().SetDendiag().push_back(x_UngappedHSPToDenseDiag(
                hsp, query_id, subject_id, query_length, subject_length, no_names));
        else
            align->SetSegs().SetStd().push_back(x_UngappedHSPToStdSeg(
                hsp, query_id, subject_id, query_length, subject_length, no_names));
    }
    s_AttachSeqIdList(*align, seqid_list);
    sa_vector.push_back(align);
}

static std::string s_SpliceBases(uint8_t edge)
{
    // Two bases are packed into the low four bits, the first in the upper pair. An edge of 0x8B
    // picks table entry 2 and then entry 3.
    return std::string(1, TOVINNA_TO_IUPACNA[(edge >> 2) & 3])
           + TOVINNA_TO_IUPACNA[edge & 3];
}

// Describes a chain of HSPs as a spliced alignment with one exon per node, in chain order. The
// chain must have at least one node, since the first is read for the strands, which then apply to
// all the exons.
void MakeSplicedSeg(CSpliced_seg& spliced_seg, CRef<CSeq_id> product_id,
                    CRef<CSeq_id> genomic_id, int product_length, const HSPChain* chain)
{
    spliced_seg.SetProduct_id(*product_id);
    spliced_seg.SetGenomic_id(*genomic_id);
    const HSPContainer* node = chain->hsps;
    const ENa_strand product_strand = s_FrameToStrand(node->hsp->query.frame);
    const ENa_strand genomic_strand = s_FrameToStrand(node->hsp->subject.frame);
    spliced_seg.SetProduct_type(CSpliced_seg::eProduct_type_transcript);
    spliced_seg.SetProduct_length(static_cast<TSeqPos>(product_length));

    // The base code that marks the gapped side of an edit.
    const uint8_t kGap = 15;
    for (; node; node = node->next) {
        const TovinHSP* hsp = node->hsp;
        CRef<CSpliced_exon> exon(new CSpliced_exon);
        // HSP ranges are half-open while exon ends are inclusive, hence the - 1 on both ends.
        exon->SetProduct_start().SetNucpos(static_cast<TSeqPos>(hsp->query.offset));
        exon->SetProduct_end().SetNucpos(static_cast<TSeqPos>(hsp->query.end - 1));
        exon->SetGenomic_start(static_cast<TSeqPos>(hsp->subject.offset));
        exon->SetGenomic_end(static_cast<TSeqPos>(hsp->subject.end - 1));
        exon->SetProduct_strand(product_strand);
        exon->SetGenomic_strand(genomic_strand);
        const TovinHSPMappingInfo* info = hsp->mapping_info;
        // The high bit of an edge tells that splice bases are present. Without it the low bits are
        // not read, and that side of the exon gets no splice site.
        if (info && (info->left_edge & 0x80))
            exon->SetAcceptor_before_exon().SetBases(s_SpliceBases(info->left_edge));
        if (info && (info->right_edge & 0x80))
            exon->SetDonor_after_exon().SetBases(s_SpliceBases(info->right_edge));

        auto add_chunk = [&](CSpliced_exon_chunk::E_Choice kind, int length) {
            CRef<CSpliced_exon_chunk> chunk(new CSpliced_exon_chunk);
            const TSeqPos len = static_cast<TSeqPos>(length);
            switch (kind) {
            case CSpliced_exon_chunk::e_Match:       chunk->SetMatch(len); break;
            case CSpliced_exon_chunk::e_Mismatch:    chunk->SetMismatch(len); break;
            case CSpliced_exon_chunk::e_Product_ins: chunk->SetProduct_ins(len); break;
            default:                                 chunk->SetGenomic_ins(len); break;
            }
            exon->SetParts().push_back(chunk);
        };
        // Rebuilds the exon's parts from the edits: whatever lies between the cursor and the next
        // edit is a match. For query 0 to 50 with a mismatch at 10 and a query gap at 20, the
        // parts are match 10, mismatch 1, match 9, genomic insertion 1 and match 30. The edits
        // must come in rising order of query_pos.
        int cursor = hsp->query.offset;
        const JumperEditsBlock* edits = info ? info->edits : nullptr;
        for (int e = 0; edits && e < edits->num_edits; ++e) {
            const JumperEdit& edit = edits->edits[e];
            if (edit.query_pos > cursor)
                add_chunk(CSpliced_exon_chunk::e_Match, edit.query_pos - cursor);
            if (edit.query_base == kGap) {
                add_chunk(CSpliced_exon_chunk::e_Genomic_ins, 1);
                // A gap in the query uses up no query base, so the cursor stays at the edit; the
                // other kinds of edit move it one further.
                cursor = edit.query_pos;
            } else {
                add_chunk(edit.subject_base == kGap ? CSpliced_exon_chunk::e_Product_ins
                                                    : CSpliced_exon_chunk::e_Mismatch,
                          1);
                cursor = edit.query_pos + 1;
            }
        }
        // Covers the tail after the last edit, or the whole exon when there are no edits.
        if (hsp->query.end > cursor)
            add_chunk(CSpliced_exon_chunk::e_Match, hsp->query.end - cursor);
        spliced_seg.SetExons().push_back(exon);
    }
}

// An empty set, not a null reference, stands for no hits, so callers can append to it or walk it
// without a test.
CRef<CSeq_align_set> CreateEmptySeq_align_set(void)
{
    CRef<CSeq_align_set> retval(new CSeq_align_set);
    retval->Set().clear();
    return retval;
}

// Row 0 counts from the start of the searched interval, so it is shifted by that start: an
// interval from 250 turns 10 into 260. Other kinds of location leave the alignment unchanged.
void RemapToQueryLoc(CRef<CSeq_align> sar, const CSeq_loc& query)
{
    if (query.IsInt() && query.GetInt().GetFrom() != 0)
        sar->OffsetRow(0, static_cast<TSignedSeqPos>(query.GetInt().GetFrom()));
}

static void s_MapSubjectRow(CRef<CSeq_align>& align, const CSeq_loc& subject_loc)
{
    // Row 1 is the subject. The mapping returns another alignment, which replaces the one in the
    // caller's reference.
    align = RemapAlignToLoc(*align, 1, subject_loc);
}

// Copies the id, so the result can be shared by many alignments without tying them to the
// location. The location must have at least one part.
static CRef<CSeq_id> s_FirstId(const CSeq_loc& loc)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(CSeq_loc_CI(loc).GetSeq_id());
    return id;
}

static std::vector<std::string> s_RedundantIds(const ITovinSeqInfoSrc& seqinfo_src, int oid,
                                               const CRef<CSeq_id>& subject_id)
{
    std::vector<std::string> seqids;
    GetFilteredRedundantSeqids(seqinfo_src, oid, seqids, subject_id->IsGi());
    return seqids;
}

// Converts the hits of one query into a single flat set. The alignments of a hit list are appended
// together, so they stay adjacent, as CSearchResults::TrimSeqAlign expects. A null hit list gives
// an empty set. Although hit_list is const, the HSPs it points to are sorted and may be altered.
CRef<CSeq_align_set>
TovinHitList2SeqAlign_OMF(const TovinHitList* hit_list, ETovinProgramType prog,
                          const CSeq_loc& query_loc, unsigned int query_length,
                          const ITovinSeqInfoSrc* seqinfo_src, bool is_gapped, bool is_ooframe,
                          std::vector<TMaskedQueryRegions>& subj_masks)
{
    CRef<CSeq_align_set> seq_aligns = CreateEmptySeq_align_set();
    if (!hit_list)
        return seq_aligns;
    CRef<CSeq_id> query_id = s_FirstId(query_loc);
    const int qlen = static_cast<int>(query_length);
    for (int i = 0; i < hit_list->list_count; ++i) {
        TovinHSPList* hsp_list = hit_list->lists[i];
        if (!hsp_list)
            continue;
        // Sorting comes first because the mask ranges and the alignments both follow the order of
        // the HSPs.
        Tovin_HSPListSortByEvalue(hsp_list);
        CRef<CSeq_id> subject_id;
        unsigned int subject_length = 0;
        GetSequenceLengthAndId(seqinfo_src, hsp_list->oid, subject_id, &subject_length);

        if (hsp_list->hsp_count > 0) {
            std::vector<TSeqRange> ranges;
            ranges.reserve(static_cast<size_t>(hsp_list->hsp_count));
            for (int h = 0; h < hsp_list->hsp_count; ++h) {
                const TovinHSPSegment& s = hsp_list->hsps[h]->subject;
                // The end offset itself is part of the range asked for.
                ranges.push_back(TSeqRange(static_cast<TSeqPos>(s.offset),
                                           static_cast<TSeqPos>(s.end) + 1));
            }
            TMaskedSubjRegions masks;
            // An entry is added just for a subject that reports masks, so a position in subj_masks
            // is not the position of a hit.
            if (seqinfo_src->GetMasks(static_cast<Uint4>(hsp_list->oid), ranges, masks))
                subj_masks.push_back(masks);
        }
        const std::vector<std::string> seqids =
            s_RedundantIds(*seqinfo_src, hsp_list->oid, subject_id);

        std::vector<CRef<CSeq_align>> hit_aligns;
        const int slen = static_cast<int>(subject_length);
        if (is_gapped)
            TOVINHspListToSeqAlign(prog, hsp_list, query_id, subject_id, qlen, slen, is_ooframe,
                                   seqids, hit_aligns);
        else
            TOVINUngappedHspListToSeqAlign(prog, hsp_list, query_id, subject_id, qlen, slen,
                                           seqids, hit_aligns);

        CConstRef<CSeq_loc> subject_loc;
        // The subject row is mapped only when the source can return part of a sequence and the
        // alignment is in frame. Otherwise subject_loc stays null, and the loop below skips the
        // mapping.
        if (seqinfo_src->CanReturnPartialSequence() && !is_ooframe)
            subject_loc = seqinfo_src->GetSeqLoc(static_cast<Uint4>(hsp_list->oid));
        for (CRef<CSeq_align>& align : hit_aligns) {
            RemapToQueryLoc(align, query_loc);
            if (subject_loc)
                s_MapSubjectRow(align, *subject_loc);
            seq_aligns->Set().push_back(align);
        }
    }
    return seq_aligns;
}

// Gives each non-null HSP as an ungapped segment in one flat list. query_loc supplies just the id:
// rows are not shifted to its start. Unlike in TovinHitList2SeqAlign_OMF, hit_list must not be
// null, and the HSPs are not sorted.
void TOVINPrelminSearchHitListToStdSeg(ETovinProgramType program, TovinHitList* hit_list,
                                       const CSeq_loc& query_loc, unsigned int query_length,
                                       const ITovinSeqInfoSrc* seqinfo_src,
                                       std::list<CRef<CStd_seg>>& seg_list)
{
    seg_list.clear();
    CRef<CSeq_id> query_id = s_FirstId(query_loc);
    const bool translated = Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program);
    CRef<CStd_seg> (*convert)(TovinHSP*, CRef<CSeq_id>, CRef<CSeq_id>, int, int,
                              const std::vector<std::string>&) =
        translated ? x_UngappedHSPToStdSeg : x_NonTranslatedHSPToStdSeg;
    for (int i = 0; i < hit_list->list_count; ++i) {
        TovinHSPList* hsp_list = hit_list->lists[i];
        if (!hsp_list || hsp_list->hsp_count == 0)
            continue;
        CRef<CSeq_id> subject_id;
        unsigned int subject_length = 0;
        GetSequenceLengthAndId(seqinfo_src, hsp_list->oid, subject_id, &subject_length);
        // These ids go to the converter as extra score names, so each one appears as a score of 0
        // on every segment of the subject.
        const std::vector<std::string> seqids =
            s_RedundantIds(*seqinfo_src, hsp_list->oid, subject_id);
        for (int h = 0; h < hsp_list->hsp_count; ++h)
            if (TovinHSP* hsp = hsp_list->hsps[h])
                seg_list.push_back(convert(hsp, query_id, subject_id,
                                           static_cast<int>(query_length),
                                           static_cast<int>(subject_length), seqids));
    }
}

// Gives one alignment set for each occurrence of the pattern in the query. Query 0 is the one
// used, and the conversion is gapped and in frame.
TSeqAlignVector
PhiTovinResults2SeqAlign_OMF(const TovinHSPResults* results, ETovinProgramType prog,
                             ILocalQueryData& query_data, const ITovinSeqInfoSrc* seqinfo_src,
                             const SPHIQueryInfo* pattern_info,
                             std::vector<TSeqLocInfoVector>& subj_masks)
{
    const int occurrences = pattern_info ? pattern_info->num_occurrences : 0;
    TSeqAlignVector retval;
    subj_masks.clear();
    // Sized before the split, so subj_masks has one entry per occurrence even when the split
    // returns null and the result vector is empty.
    subj_masks.resize(static_cast<size_t>(std::max(occurrences, 0)));
    retval.reserve(subj_masks.size());
    TovinHSPResults** split = PHITovin_HSPResultsSplit(results, pattern_info);
    if (!split)
        return retval;
    for (int i = 0; i < occurrences; ++i) {
        // The wrapper takes over each split result, so the sfree below has just the array of
        // pointers to release.
        CTovinHSPResults occurrence(split[i]);
        CRef<CSeq_align_set> seq_aligns;
        // An occurrence without results still adds an empty set, which keeps index i the same in
        // retval and subj_masks.
        if (occurrence.Get())
            seq_aligns = TovinHitList2SeqAlign_OMF(occurrence->hit_lists[0], prog,
                                                   *query_data.GetSeq_loc(0),
                                                   static_cast<unsigned int>(
                                                       query_data.GetSeqLength(0)),
                                                   seqinfo_src, true, false, subj_masks[i]);
        else
            seq_aligns = TovinHitList2SeqAlign_OMF(nullptr, prog, *query_data.GetSeq_loc(0), 0,
                                                   seqinfo_src, true, false, subj_masks[i]);
        retval.push_back(seq_aligns);
    }
    sfree(split);
    return retval;
}

/// One set per query and subject, subject by subject; reordered query by
/// query by the caller.
static TSeqAlignVector s_PerPairSeqAligns(TovinHSPResults* results, ILocalQueryData& query_data,
                                          const ITovinSeqInfoSrc& seqinfo_src,
                                          ETovinProgramType prog, bool is_gapped,
                                          bool is_ooframe,
                                          std::vector<TSeqLocInfoVector>& subj_masks)
{
    // The outer loop runs over subjects, so a subject's id, length and strand are fetched once for
    // all queries. The sets therefore come out subject by subject and are put into query order at
    // the end.
    const size_t subjects = seqinfo_src.Size();
    const size_t queries = static_cast<size_t>(results->num_queries);
    subj_masks.clear();
    subj_masks.resize(subjects * queries);
    TSeqAlignVector by_subject;
    by_subject.reserve(subjects * queries);
    for (size_t s = 0; s < subjects; ++s) {
        const int oid = static_cast<int>(s);
        CRef<CSeq_id> subject_id;
        unsigned int subject_length = 0;
        GetSequenceLengthAndId(&seqinfo_src, oid, subject_id, &subject_length);
        const bool minus =
            seqinfo_src.GetSeqLoc(static_cast<Uint4>(s))->GetStrand() == eNa_strand_minus;
        for (size_t q = 0; q < queries; ++q) {
            const TovinHitList* hit_list = results->hit_lists[q];
            TovinHSPList* hsp_list = nullptr;
            // The subject's index serves as its oid, and the first list with that oid is taken.
            for (int i = 0; hit_list && i < hit_list->list_count; ++i)
                if (hit_list->lists[i] && hit_list->lists[i]->oid == oid) {
                    hsp_list = hit_list->lists[i];
                    break;
                }
            // A pair without hits still gets a set, because the reordering below finds sets by
            // position alone.
            if (!hsp_list) {
                by_subject.push_back(CreateEmptySeq_align_set());
                continue;
            }
            Tovin_HSPListSortByEvalue(hsp_list);
            CConstRef<CSeq_loc> query_loc = query_data.GetSeq_loc(q);
            CRef<CSeq_id> query_id = s_FirstId(*query_loc);
            const int qlen = static_cast<int>(query_data.GetSeqLength(q));
            // A subject given on its minus strand is marked with frame -1, so that the converters
            // mirror its coordinates and set its strand. This has to come before the conversion,
            // and it changes the HSPs themselves.
            if ((prog == eProgTovinn || prog == eProgMapping) && minus)
                for (int h = 0; h < hsp_list->hsp_count; ++h)
                    hsp_list->hsps[h]->subject.frame = -1;
            // Masks are stored in the final query-first order straight away, so they are not moved
            // by the reordering below.
            TSeqLocInfoVector& pair_masks = subj_masks[q * subjects + s];
            if (hsp_list->hsp_count > 0) {
                std::vector<TSeqRange> ranges;
                for (int h = 0; h < hsp_list->hsp_count; ++h) {
                    const TovinHSPSegment& seg = hsp_list->hsps[h]->subject;
                    ranges.push_back(TSeqRange(static_cast<TSeqPos>(seg.offset),
                                               static_cast<TSeqPos>(seg.end) + 1));
                }
                TMaskedSubjRegions masks;
                if (seqinfo_src.GetMasks(static_cast<Uint4>(oid), ranges, masks))
                    pair_masks.push_back(masks);
            }
            const std::vector<std::string> seqids = s_RedundantIds(seqinfo_src, oid, subject_id);
            std::vector<CRef<CSeq_align>> hit_aligns;
            const int slen = static_cast<int>(subject_length);
            if (is_gapped)
                TOVINHspListToSeqAlign(prog, hsp_list, query_id, subject_id, qlen, slen,
                                       is_ooframe, seqids, hit_aligns);
            else
                TOVINUngappedHspListToSeqAlign(prog, hsp_list, query_id, subject_id, qlen, slen,
                                               seqids, hit_aligns);
            CRef<CSeq_align_set> seq_aligns(new CSeq_align_set);
            for (CRef<CSeq_align>& align : hit_aligns) {
                RemapToQueryLoc(align, *query_loc);
                // The subject row is mapped here for every in-frame alignment, without first
                // asking the source about partial sequences as TovinHitList2SeqAlign_OMF does.
                if (!is_ooframe)
                    s_MapSubjectRow(align, *seqinfo_src.GetSeqLoc(static_cast<Uint4>(s)));
                seq_aligns->Set().push_back(align);
            }
            by_subject.push_back(seq_aligns);
        }
    }
    // Reorders from subject first to query first, the layout that CSearchResultSet::x_PairIndex
    // reads. With 2 queries and 3 subjects, query 1 with subject 0 was built at 0 * 2 + 1 = 1 and
    // ends up at 1 * 3 + 0 = 3. A position past the sets that were built is filled with an empty
    // one.
    const size_t num_queries = query_data.GetNumQueries();
    TSeqAlignVector retval;
    retval.reserve(by_subject.size());
    for (size_t q = 0; q < num_queries; ++q)
        for (size_t s = 0; s < subjects; ++s) {
            const size_t at = s * queries + q;
            retval.push_back(at < by_subject.size() ? by_subject[at]
                                                    : CreateEmptySeq_align_set());
        }
    return retval;
}

// Chooses the conversion. A pattern program is dealt with first, whatever result_type says; then
// comes the pairwise layout, and otherwise one set per query. Null results give an empty vector
// and leave subj_masks as it was.
TSeqAlignVector LocalTovinResults2SeqAlign(TovinHSPResults* results, ILocalQueryData& query_data,
                                           const ITovinSeqInfoSrc& seqinfo_src,
                                           ETovinProgramType prog, bool is_gapped,
                                           bool is_ooframe,
                                           std::vector<TSeqLocInfoVector>& subj_masks,
                                           EResultType result_type)
{
    TSeqAlignVector retval;
    if (!results)
        return retval;
    if (Tovin_ProgramIsPhiTovin(prog))
        return PhiTovinResults2SeqAlign_OMF(results, prog, query_data, &seqinfo_src,
                                            query_data.GetQueryInfo()->pattern_hits, subj_masks);
    if (result_type == ePerQuerySubject)
        return s_PerPairSeqAligns(results, query_data, seqinfo_src, prog, is_gapped, is_ooframe,
                                  subj_masks);
    const size_t queries = static_cast<size_t>(results->num_queries);
    subj_masks.clear();
    subj_masks.resize(queries);
    retval.reserve(queries);
    for (size_t q = 0; q < queries; ++q) {
        const unsigned int qlen = static_cast<unsigned int>(query_data.GetSeqLength(q));
        CConstRef<CSeq_loc> query_loc = query_data.GetSeq_loc(q);
        // A null hit list gives an empty set here, so set q, masks q and query q go together.
        retval.push_back(TovinHitList2SeqAlign_OMF(results->hit_lists[q], prog, *query_loc, qlen,
                                                   &seqinfo_src, is_gapped, is_ooframe,
                                                   subj_masks[q]));
    }
    return retval;
}

}  // namespace tovin
}  // namespace vorn
