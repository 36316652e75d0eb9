// GFF alignment lines: one alignment per line (Dense-seg or Spliced-seg),
// grouped by identifier and merged when the annotation is complete.

#include <objtools/readers/gff2_reader.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <memory>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Turns alignment lines of GFF into Seq-align objects, either placed straight into a matching
// annotation or gathered by identifier for a later merge. Both x_ParseAlignmentGff overloads pass
// a record through x_CreateAlignment, which sets the scores and then lets the record type pick the
// segment form. The overload with TAlignIds and TAlignMap only fills those two containers, so
// x_ProcessAlignmentsGff has to run after the last line to merge each group and write it to the
// annotation. Unusable lines end in one of two ways: a false return for a bad structure, an
// exception for a bad number.
const char* const kIntegerScores[] = {
    "score", "align_length", "num_ident", "num_positives", "num_negatives",
    "num_mismatch", "num_gap", "common_component", "filter_score", "for_remapping",
    "merge_aligner", "rank", "reciprocity", "batch_id", "align_id"};

// Values under these names stay real. The kind matters later, because s_CompareValues does not
// match a real against an integer even when the numbers agree.
const char* const kRealScores[] = {
    "bit_score", "e_value", "pct_identity_gap", "pct_identity_ungap",
    "pct_identity_gapopen_only", "pct_coverage", "sum_e", "comp_adjustment_method",
    "pct_coverage_hiqual", "inversion_merge_alignmer", "expansion"};

// Scores added up across a merged group instead of having to be equal. Each name here must also be
// in kIntegerScores, since the summing code reads the values with GetInt.
const char* const kSummedScores[] = {"num_ident", "num_mismatch"};

// A number an alignment line must hold: a bad one drops the line with a
// line error the reading loop reports.
[[noreturn]] void s_BadNumber(const std::string& what, const std::string& text,
                              const char* problem = "is not a number")
{
    // The unique_ptr owns the created exception object, so it is released while the stack unwinds
    // out of Throw.
    std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
        eDiag_Error, 0, "Bad alignment line: " + what + " " + problem + " (" + text + ").",
        ILineError::eProblem_GeneralParsingError));
    error->Throw();
    throw; // not reached: Throw always throws
}

int s_ToInt(const std::string& what, const std::string& text)
{
    try {
        return NStr::StringToInt(text);
    } catch (const CStringException&) {
        // s_BadNumber does not return, which is why no value is returned after the handler. The
        // string exception is replaced by a line exception that carries the field name and the
        // offending text.
        s_BadNumber(what, text);
    }
}

double s_ToDouble(const std::string& what, const std::string& text)
{
    try {
        return NStr::StringToDouble(text);
    } catch (const CStringException&) {
        s_BadNumber(what, text);
    }
}

// A score kept as an integer, truncated toward zero; it must fit an int.
int s_IntScore(const std::string& what, double value)
{
    // The limits lie one beyond the int range because the cast drops the fraction: 2147483647.5
    // passes and becomes 2147483647, while 2147483648 is refused. The test is written as a negated
    // range so that NaN, which fails both comparisons, is refused too. Casting a value outside the
    // range would be undefined behaviour.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        std::ostringstream text;
        text << value;
        s_BadNumber(what, text.str(), "is beyond the integer range");
    }
    return static_cast<int>(value);
}

// One Gap operation: its letter and its count.
char s_GapOp(const std::string& op, int& count)
{
    // An empty operation has to be caught first: substr(1) on an empty string throws
    // std::out_of_range, which is not the line error callers expect.
    if (op.empty()) {
        s_BadNumber("Gap operation", op);
    }
    // Everything after the letter must be the number: "M50" gives 'M' and 50, while a bare "M"
    // leaves an empty text that is rejected. The letter itself is not checked here; the callers'
    // switches do that.
    count = s_ToInt("Gap count", op.substr(1));
    if (count < 0) {
        s_BadNumber("Gap count", op);
    }
    return op[0];
}

// Returns the operations in the order of the Gap attribute. Without one, the alignment counts as a
// single ungapped match over the genomic range, whose two ends are both included: start 99 and
// stop 149 give "M51".
std::vector<std::string> s_GapOps(const CGff2Record& record)
{
    std::string gap;
    std::vector<std::string> ops;
    if (record.GetAttribute("Gap", gap)) {
        NStr::Split(gap, " ", ops);
    } else {
        ops.push_back("M" + NStr::UInt8ToString(record.SeqStop() - record.SeqStart() + 1));
    }
    return ops;
}

// Two values match only if they are of the same kind, and reals are compared exactly, with no
// tolerance.
bool s_CompareValues(const CScore::C_Value& a, const CScore::C_Value& b)
{
    if (a.IsInt() && b.IsInt()) {
        return a.GetInt() == b.GetInt();
    }
    if (a.IsReal() && b.IsReal()) {
        return a.GetReal() == b.GetReal();
    }
    return false;
}

// The value is copied with Assign, so the new score does not share its value object with the map
// it came from.
CRef<CScore> s_Score(const std::string& name, const CScore::C_Value& value)
{
    CRef<CScore> score(new CScore);
    score->SetId().SetStr(name);
    score->SetValue().Assign(value);
    return score;
}

} // namespace


// Splits Target into identifier, start, end and strand, and succeeds only with all four: "est1 1
// 50" fails for want of a strand. The pieces are appended, and callers read them as parts[0] to
// parts[3], so they must pass an empty vector.
bool CGff2Reader::xGetTargetParts(const CGff2Record& record,
                                  std::vector<std::string>& parts) const
{
    std::string target;
    if (!record.GetAttribute("Target", target)) {
        return false;
    }
    const size_t before = parts.size();
    NStr::Split(target, " ", parts);
    return parts.size() - before == 4;
}

// The result is true whenever the method returns; a malformed or oversized number leaves by
// exception instead. The score column is handled before the attributes, so an attribute called
// "score" is set after it under the same name.
bool CGff2Reader::xAlignmentSetScore(const CGff2Record& record, CRef<CSeq_align> align)
{
    if (record.IsSetScore()) {
        align->SetNamedScore("score", s_IntScore("score", record.Score()));
    }
    std::string value;
    for (const char* name : kIntegerScores) {
        if (record.GetAttribute(name, value)) {
            // The text is read as a double first, so an integer score may be written with a
            // fraction: "97.6" is stored as 97. A double holds every int exactly, so whole numbers
            // lose nothing on the way.
            align->SetNamedScore(name, s_IntScore(name, s_ToDouble(name, value)));
        }
    }
    for (const char* name : kRealScores) {
        if (record.GetAttribute(name, value)) {
            align->SetNamedScore(name, s_ToDouble(name, value));
        }
    }
    return true;
}

// These three match types become a Spliced-seg with one exon; any other type falls through to a
// Dense-seg. x_MergeAlignments later branches on the form chosen here.
bool CGff2Reader::xAlignmentSetSegment(const CGff2Record& record, CRef<CSeq_align> align)
{
    const std::string& type = record.Type();
    if (type == "cDNA_match" || type == "EST_match" || type == "translated_nucleotide_match") {
        return xAlignmentSetSpliced_seg(record, align);
    }
    return xAlignmentSetDenseg(record, align);
}

// Builds a one-exon Spliced-seg with the Target as product and the record's own sequence as
// genomic. On a false return the alignment may be half filled, so callers must drop it, as both
// users of x_CreateAlignment do.
bool CGff2Reader::xAlignmentSetSpliced_seg(const CGff2Record& record, CRef<CSeq_align> align)
{
    std::vector<std::string> target;
    if (!xGetTargetParts(record, target)) {
        return false;
    }
    CSpliced_seg& segment = align->SetSegs().SetSpliced();
    segment.SetProduct_type(record.Type() == "translated_nucleotide_match"
                                ? CSpliced_seg::eProduct_type_protein
                                : CSpliced_seg::eProduct_type_transcript);
    segment.SetProduct_id(*mSeqIdResolve(target[0], 0, true));
    segment.SetGenomic_id(*mSeqIdResolve(record.Id(), 0, true));
    // A strand other than "+" or "-" leaves the product strand unset here, whereas
    // xAlignmentSetDenseg takes it as plus.
    if (target[3] == "+") {
        segment.SetProduct_strand(eNa_strand_plus);
    } else if (target[3] == "-") {
        segment.SetProduct_strand(eNa_strand_minus);
    }
    if (record.IsSetStrand()) {
        segment.SetGenomic_strand(record.Strand());
    }
    CRef<CSpliced_exon> exon(new CSpliced_exon);
    // Target coordinates count from 1 and the exon's from 0, hence the subtraction; the record's
    // own coordinates are used as they are.
    exon->SetProduct_start().SetNucpos(s_ToInt("Target start", target[1]) - 1);
    exon->SetProduct_end().SetNucpos(s_ToInt("Target end", target[2]) - 1);
    exon->SetGenomic_start(static_cast<TSeqPos>(record.SeqStart()));
    exon->SetGenomic_end(static_cast<TSeqPos>(record.SeqStop()));
    for (const auto& op : s_GapOps(record)) {
        int count = 0;
        const char letter = s_GapOp(op, count);
        CRef<CSpliced_exon_chunk> chunk(new CSpliced_exon_chunk);
        switch (letter) {
        case 'M': chunk->SetMatch(count); break;
        case 'I': chunk->SetProduct_ins(count); break;
        case 'D': chunk->SetGenomic_ins(count); break;
        default: return false;
        }
        exon->SetParts().push_back(chunk);
    }
    segment.SetExons().push_back(exon);
    return true;
}

// Builds a Dense-seg of two rows, target first and genomic second, with one segment per Gap
// operation. Ids, starts and strands must all keep this row order, and starts and strands hold two
// entries per segment while lens holds one.
bool CGff2Reader::xAlignmentSetDenseg(const CGff2Record& record, CRef<CSeq_align> align)
{
    std::vector<std::string> target;
    if (!xGetTargetParts(record, target)) {
        return false;
    }
    const ENa_strand target_strand = target[3] == "-" ? eNa_strand_minus : eNa_strand_plus;
    const ENa_strand genomic_strand = record.IsSetStrand() ? record.Strand() : eNa_strand_plus;
    const std::vector<std::string> ops = s_GapOps(record);

    CDense_seg& denseg = align->SetSegs().SetDenseg();
    denseg.SetDim(2);
    denseg.SetNumseg(static_cast<CDense_seg::TNumseg>(ops.size()));
    denseg.SetIds().push_back(mSeqIdResolve(target[0], 0, true));
    denseg.SetIds().push_back(mSeqIdResolve(record.Id(), 0, true));
    const int target_start = s_ToInt("Target start", target[1]) - 1;
    const int target_end = s_ToInt("Target end", target[2]) - 1;
    // The starts are worked out before the lengths because this call rejects unknown operation
    // letters. The loop over the lengths below ignores the letter and relies on that check.
    if (!xSetDensegStarts(ops, genomic_strand, target_strand,
                          static_cast<unsigned int>(target_start),
                          static_cast<unsigned int>(target_end), record, denseg)) {
        return false;
    }
    for (const auto& op : ops) {
        int count = 0;
        s_GapOp(op, count);
        denseg.SetLens().push_back(static_cast<TSeqPos>(count));
    }
    for (size_t i = 0; i < ops.size(); ++i) {
        denseg.SetStrands().push_back(target_strand);
        denseg.SetStrands().push_back(genomic_strand);
    }
    return true;
}

// Computes each row separately, then interleaves them as target, genomic for each segment. A plus
// row is walked up from its lowest position and a minus row down from its highest, so the end
// passed in depends on the strand.
bool CGff2Reader::xSetDensegStarts(const std::vector<std::string>& gaps,
                                   ENa_strand genomic_strand, ENa_strand target_strand,
                                   unsigned int target_start, unsigned int target_end,
                                   const CGff2Record& record, CDense_seg& denseg)
{
    std::vector<int> target;
    std::vector<int> genomic;
    const bool target_ok =
        target_strand == eNa_strand_minus
            ? xGetStartsOnMinusStrand(target_end, gaps, true, target)
            : xGetStartsOnPlusStrand(target_start, gaps, true, target);
    const bool genomic_ok =
        genomic_strand == eNa_strand_minus
            ? xGetStartsOnMinusStrand(static_cast<unsigned int>(record.SeqStop()), gaps,
                                      false, genomic)
            : xGetStartsOnPlusStrand(static_cast<unsigned int>(record.SeqStart()), gaps,
                                     false, genomic);
    if (!target_ok || !genomic_ok) {
        return false;
    }
    // Both helpers push exactly one start per operation when they succeed, so target and genomic
    // are as long as gaps and the indexing stays in range.
    for (size_t i = 0; i < gaps.size(); ++i) {
        denseg.SetStarts().push_back(target[i]);
        denseg.SetStarts().push_back(genomic[i]);
    }
    return true;
}

// Gives one start per operation, with -1 where this row has a gap. For "M10 D5 M20", a target from
// 0 gets 0, -1, 10 and a genomic row from 100 gets 100, 110, 115. The position moves only for
// operations that use up bases of this row.
bool CGff2Reader::xGetStartsOnPlusStrand(unsigned int first,
                                         const std::vector<std::string>& gaps,
                                         bool is_target, std::vector<int>& starts) const
{
    starts.clear();
    int pos = static_cast<int>(first);
    for (const auto& op : gaps) {
        int count = 0;
        switch (s_GapOp(op, count)) {
        case 'M':
            starts.push_back(pos);
            pos += count;
            break;
        case 'I':
            starts.push_back(is_target ? pos : -1);
            pos += is_target ? count : 0;
            break;
        case 'D':
            starts.push_back(is_target ? -1 : pos);
            pos += is_target ? 0 : count;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Counterpart for a minus row, where the first operation covers the highest positions. Starts are
// still the lowest position of each segment, so the count is subtracted before the start is
// stored. For "M10 D5 M20" with a genomic last position of 134 the starts are 125, 120 and 100; a
// target ending at 29 gets 20, -1, 0.
bool CGff2Reader::xGetStartsOnMinusStrand(unsigned int last,
                                          const std::vector<std::string>& gaps,
                                          bool is_target, std::vector<int>& starts) const
{
    starts.clear();
    int pos = static_cast<int>(last);
    for (const auto& op : gaps) {
        int count = 0;
        switch (s_GapOp(op, count)) {
        case 'M':
            // pos is the highest position not yet used, so after the subtraction the segment
            // begins one above it.
            pos -= count;
            starts.push_back(pos + 1);
            break;
        case 'I':
            if (is_target) {
                pos -= count;
                starts.push_back(pos + 1);
            } else {
                starts.push_back(-1);
            }
            break;
        case 'D':
            if (is_target) {
                starts.push_back(-1);
            } else {
                pos -= count;
                starts.push_back(pos + 1);
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// Adds the record as a further exon to an alignment that already exists. A type set earlier is
// kept; partial is only the default.
bool CGff2Reader::xUpdateSplicedAlignment(const CGff2Record& record,
                                          CRef<CSeq_align> align) const
{
    if (!align->IsSetType()) {
        align->SetType(CSeq_align::eType_partial);
    }
    return xUpdateSplicedSegment(record, align->SetSegs().SetSpliced());
}

bool CGff2Reader::xUpdateSplicedSegment(const CGff2Record& record,
                                        CSpliced_seg& segment) const
{
    if (segment.IsSetProduct_type()) {
        segment.SetProduct_type(CSpliced_seg::eProduct_type_transcript);
    }
    CRef<CSpliced_exon> exon(new CSpliced_exon);
    if (!xSetSplicedExon(record, exon)) {
        return false;
    }
    // The exon joins the segment only after it has been filled, so a record without a usable
    // Target adds no exon.
    segment.SetExons().push_back(exon);
    return true;
}

// Fills coordinates and strands from the record but reads no Gap, so the exon gets no parts. The
// strands are set on the exon itself, unlike xAlignmentSetSpliced_seg, which sets them on the
// whole segment.
bool CGff2Reader::xSetSplicedExon(const CGff2Record& record, CRef<CSpliced_exon> exon) const
{
    std::vector<std::string> target;
    if (!xGetTargetParts(record, target)) {
        return false;
    }
    exon->SetGenomic_start(static_cast<TSeqPos>(record.SeqStart()));
    exon->SetGenomic_end(static_cast<TSeqPos>(record.SeqStop()));
    if (record.IsSetStrand()) {
        exon->SetGenomic_strand(record.Strand());
    }
    exon->SetProduct_start().SetNucpos(s_ToInt("Target start", target[1]) - 1);
    exon->SetProduct_end().SetNucpos(s_ToInt("Target end", target[2]) - 1);
    exon->SetProduct_strand(target[3] == "-" ? eNa_strand_minus : eNa_strand_plus);
    return true;
}

// Replaces whatever align pointed to with a new object, and does so before any check. After a
// false return align therefore refers to an incomplete alignment that must not be stored.
bool CGff2Reader::x_CreateAlignment(const CGff2Record& record, CRef<CSeq_align>& align)
{
    align.Reset(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    xAlignmentSetScore(record, align);
    return xAlignmentSetSegment(record, align);
}

bool CGff2Reader::x_UpdateAnnotAlignment(const CGff2Record& record, CRef<CSeq_annot> annot,
                                         ILineErrorListener*)
{
    CRef<CSeq_align> align;
    if (!x_CreateAlignment(record, align)) {
        return false;
    }
    // Appending comes last, so a record that fails leaves the annotation's alignment list
    // untouched.
    annot->SetData().SetAlign().push_back(align);
    return true;
}

// Looks for an alignment annotation whose identifier equals the record's and adds to the first one
// found. Annotations holding other data are passed over, but an alignment annotation without an
// identifier ends the search with false. If none matches, a new annotation goes to the front of
// the list, where the next search begins.
bool CGff2Reader::x_ParseAlignmentGff(const std::string& line, TAnnotList& annots)
{
    std::unique_ptr<CGff2Record> record(x_CreateRecord());
    if (!record->AssignFromGff(line)) {
        return false;
    }
    for (auto& annot : annots) {
        if (!annot->IsSetData() || !annot->GetData().IsAlign()) {
            continue;
        }
        const std::string* id = s_GetAnnotId(*annot);
        if (!id) {
            return false;
        }
        if (*id == record->Id()) {
            return x_UpdateAnnotAlignment(*record, annot, nullptr);
        }
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    if (!x_InitAnnot(*record, annot, nullptr)) {
        return false;
    }
    annots.push_front(annot);
    return true;
}

// Grouping and merging.

bool CGff2Reader::x_ParseAlignmentGff(const std::string& line, TAlignIds& ids,
                                      TAlignMap& alignments)
{
    std::unique_ptr<CGff2Record> record(x_CreateRecord());
    if (!record->AssignFromGff(line)) {
        return false;
    }
    std::string id;
    // The ID attribute ties several lines into one group; a line without it is grouped under its
    // sequence identifier instead.
    if (!record->GetAttribute("ID", id)) {
        id = record->Id();
    }
    CRef<CSeq_align> align;
    if (!x_CreateAlignment(*record, align)) {
        return false;
    }
    // ids records each identifier once, in order of first appearance, and so fixes the output
    // order. The test must precede alignments[id] below, which creates the entry. Since the
    // alignment is built before either container is touched, a failed line leaves no empty group
    // behind.
    if (alignments.find(id) == alignments.end()) {
        ids.push_back(id);
    }
    alignments[id].push_back(align);
    ++m_RecordCount;
    m_AlignmentMode = true;
    return true;
}

// Merges the groups in the order of ids and appends one alignment for each. Descriptions are
// written only once a group has merged, so an annotation that receives no alignment gets no name,
// title or track description from here.
void CGff2Reader::x_ProcessAlignmentsGff(const TAlignIds& ids, const TAlignMap& alignments,
                                         CRef<CSeq_annot> annot)
{
    bool track_added = false;
    for (const auto& id : ids) {
        CRef<CSeq_align> merged(new CSeq_align);
        auto group = alignments.find(id);
        if (group == alignments.end() || !x_MergeAlignments(group->second, merged)) {
            continue;
        }
        // The flag keeps the shared track description from being added again for each further
        // group.
        if (m_TrackDesc && !track_added) {
            annot->SetDesc().Set().push_back(m_TrackDesc);
            track_added = true;
        }
        annot->SetNameDesc("alignments");
        if (!m_AnnotTitle.empty()) {
            annot->SetTitleDesc(m_AnnotTitle);
        }
        annot->SetData().SetAlign().push_back(merged);
    }
}

// Reduces a group to one alignment. An empty group fails, and a single alignment is handed back as
// the same object, not a copy. Larger groups get the summed scores and the scores on which the
// alignments agree, then either one Spliced-seg with all exons or a discontinuous alignment with a
// member per source.
bool CGff2Reader::x_MergeAlignments(const std::list<CRef<CSeq_align>>& group,
                                    CRef<CSeq_align>& merged)
{
    if (group.empty()) {
        return false;
    }
    if (group.size() == 1) {
        merged = group.front();
        return true;
    }
    const CSeq_align& first = *group.front();
    TScoreValueMap common;
    x_GetAlignmentScores(first, common);
    std::map<std::string, unsigned int> sums;
    x_InitializeScoreSums(common, sums);
    for (auto it = std::next(group.begin()); it != group.end() && !common.empty(); ++it) {
        x_ProcessAlignmentScores(**it, sums, common);
    }

    // Must run after the loop above, as it reads sums and common by reference. The two maps share
    // no name by then, because the first pass takes summed scores out of common, so no score is
    // written twice.
    auto add_scores = [&](CSeq_align& target) {
        for (const auto& sum : sums) {
            CRef<CScore> score(new CScore);
            score->SetId().SetStr(sum.first);
            score->SetValue().SetInt(static_cast<int>(sum.second));
            target.SetScore().push_back(score);
        }
        for (const auto& entry : common) {
            target.SetScore().push_back(s_Score(entry.first, *entry.second));
        }
    };

    // The first alignment decides the form for the whole group. In this branch the others must be
    // spliced as well, since their exons are read with GetSpliced.
    if (first.GetSegs().IsSpliced()) {
        merged->SetType(CSeq_align::eType_global);
        if (first.IsSetDim()) {
            merged->SetDim(first.GetDim());
        }
        add_scores(*merged);
        CSpliced_seg& segment = merged->SetSegs().SetSpliced();
        // Identifiers, strands and product type come from the first alignment through a deep copy,
        // so adding exons does not alter the source. The exons of the later alignments are shared
        // by reference, not copied.
        segment.Assign(first.GetSegs().GetSpliced());
        for (auto it = std::next(group.begin()); it != group.end(); ++it) {
            for (const auto& exon : (*it)->GetSegs().GetSpliced().GetExons()) {
                segment.SetExons().push_back(exon);
            }
        }
        return true;
    }

    merged->SetType(CSeq_align::eType_disc);
    add_scores(*merged);
    for (const auto& source : group) {
        CRef<CSeq_align> member(new CSeq_align);
        // Scores are stripped from a copy, so the source alignment keeps its own. Only scores
        // missing from common go back on the member: an equal rank sits on the merged alignment
        // alone, while num_ident stays on each member beside the total.
        member->Assign(*source);
        member->ResetScore();
        if (source->IsSetScore()) {
            for (const auto& score : source->GetScore()) {
                if (!common.count(score->GetId().GetStr())) {
                    member->SetScore().push_back(score);
                }
            }
        }
        merged->SetSegs().SetDisc().Set().push_back(member);
    }
    return true;
}

// Collects the scores by name, with copies of their values. Scores without a text id or a value
// are left out, and if a name occurs twice the later value wins.
void CGff2Reader::x_GetAlignmentScores(const CSeq_align& align, TScoreValueMap& scores) const
{
    scores.clear();
    if (!align.IsSetScore()) {
        return;
    }
    for (const auto& score : align.GetScore()) {
        if (score->IsSetId() && score->GetId().IsStr() && score->IsSetValue()) {
            CRef<CScore::C_Value> value(new CScore::C_Value);
            value->Assign(score->GetValue());
            scores[score->GetId().GetStr()] = value;
        }
    }
}

// Starts the totals from the first alignment. A name it lacks gets no entry, and
// x_ProcessAlignmentScores does not create one later.
void CGff2Reader::x_InitializeScoreSums(TScoreValueMap scores,
                                        std::map<std::string, unsigned int>& sums) const
{
    for (const char* name : kSummedScores) {
        auto it = scores.find(name);
        if (it != scores.end()) {
            sums[name] = static_cast<unsigned int>(it->second->GetInt());
        }
    }
}

// Folds one more alignment into the running totals and narrows common to the scores that this
// alignment shares. With num_ident 40 so far and 35 here, the total becomes 75.
void CGff2Reader::x_ProcessAlignmentScores(const CSeq_align& align,
                                           std::map<std::string, unsigned int>& sums,
                                           TScoreValueMap& common) const
{
    TScoreValueMap scores;
    x_GetAlignmentScores(align, scores);
    for (const char* name : kSummedScores) {
        auto it = scores.find(name);
        if (it == scores.end()) {
            // A total would mislead if an alignment lacked the score, so the sum is dropped for
            // good, even if later alignments have it.
            sums.erase(name);
            continue;
        }
        auto sum = sums.find(name);
        if (sum != sums.end()) {
            sum->second += static_cast<unsigned int>(it->second->GetInt());
            // Removing the score here keeps it from being matched below, so it leaves common even
            // when both values happen to be equal.
            scores.erase(it);
        }
    }
    std::set<std::string> matching;
    x_FindMatchingScores(common, scores, matching);
    TScoreValueMap kept;
    for (const auto& name : matching) {
        CRef<CScore::C_Value> value(new CScore::C_Value);
        value->Assign(*scores[name]);
        kept[name] = value;
    }
    // common can only shrink: a score that differs once or is absent once does not return.
    common.swap(kept);
}

// Collects the names present in both maps with equal values; a name found on one side only is
// ignored.
void CGff2Reader::x_FindMatchingScores(const TScoreValueMap& first,
                                       const TScoreValueMap& second,
                                       std::set<std::string>& matching) const
{
    matching.clear();
    for (const auto& entry : first) {
        auto it = second.find(entry.first);
        if (it != second.end() && s_CompareValues(*entry.second, *it->second)) {
            matching.insert(entry.first);
        }
    }
}

} // namespace objects
} // namespace vorn
