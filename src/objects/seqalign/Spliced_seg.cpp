/*
 * Reads, checks and converts spliced alignments, in which row 0 is the product, row 1 the genomic
 * sequence, and each exon pairs a stretch of both. Ids and strands may sit on the segment or on
 * the exon, so most methods look at both levels. An exon's chunks are turned into a length on each
 * row by one helper, which the validation, the dense-seg conversion and the insertion search
 * share. Protein positions have two scales: the range methods give amino acids unless asked
 * otherwise, while chunk arithmetic needs nucleotides. The reading methods do not call Validate
 * first.
 */
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Prot_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Score_set.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vorn {
namespace objects {

// Puts both kinds of product position on one nucleotide scale. Amino acid 10 in frame 2 gives 10 *
// 3 + 1 = 31.
TSeqPos CProduct_pos::AsSeqPos(void) const
{
    switch (Which()) {
    case e_Nucpos:
        return GetNucpos();
    case e_Protpos: {
        const CProt_pos& pos = GetProtpos();
        // Frame 0 is read as frame 1; without this, frame - 1 would wrap below zero.
        const TSeqPos frame = pos.GetFrame() == 0 ? 1 : pos.GetFrame();
        return pos.GetAmin() * 3 + (frame - 1);
    }
    default:
        VORN_THROW(CException, eUnknown, "Bad product pos");
    }
}

namespace {

/// The first exon; an alignment without one has nothing to read.
const CSpliced_exon& s_FirstExon(const CSpliced_seg& seg)
{
    // Turns an empty exon list into an exception, where front() would be undefined.
    if (seg.GetExons().empty()) {
        CObject::ThrowNullPointerException();
    }
    return *seg.GetExons().front();
}

const CSpliced_exon& s_LastExon(const CSpliced_seg& seg)
{
    if (seg.GetExons().empty()) {
        CObject::ThrowNullPointerException();
    }
    return *seg.GetExons().back();
}

/// A chunk's lengths on the product and on the genomic row; false for a
/// chunk of no kind.
bool s_ChunkLens(const CSpliced_exon_chunk& chunk, TSeqPos& product, TSeqPos& genomic)
{
    switch (chunk.Which()) {
    case CSpliced_exon_chunk::e_Match:
        product = genomic = chunk.GetMatch();
        return true;
    case CSpliced_exon_chunk::e_Mismatch:
        product = genomic = chunk.GetMismatch();
        return true;
    case CSpliced_exon_chunk::e_Diag:
        product = genomic = chunk.GetDiag();
        return true;
    case CSpliced_exon_chunk::e_Product_ins:
        product = chunk.GetProduct_ins();
        // An insertion on one row is a gap on the other, and length 0 is how the callers recognise
        // it.
        genomic = 0;
        return true;
    case CSpliced_exon_chunk::e_Genomic_ins:
        product = 0;
        genomic = chunk.GetGenomic_ins();
        return true;
    default:
        // The lengths are zeroed as well, so a caller that ignores the result adds nothing for
        // this chunk.
        product = genomic = 0;
        return false;
    }
}

bool s_IsReversed(ENa_strand strand)
{
    return strand == eNa_strand_minus  ||  strand == eNa_strand_both_rev;
}

} // namespace

// The segment's own strand wins. Without it the first exon speaks for the whole row, and unknown
// is returned if that has none either. An exon is therefore needed just when the segment has no
// strand for the row.
ENa_strand CSpliced_seg::GetSeqStrand(TDim row) const
{
    switch (row) {
    case 0:
        if (IsSetProduct_strand()) {
            return GetProduct_strand();
        }
        return s_FirstExon(*this).IsSetProduct_strand()
            ? s_FirstExon(*this).GetProduct_strand() : eNa_strand_unknown;
    case 1:
        if (IsSetGenomic_strand()) {
            return GetGenomic_strand();
        }
        return s_FirstExon(*this).IsSetGenomic_strand()
            ? s_FirstExon(*this).GetGenomic_strand() : eNa_strand_unknown;
    default:
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSpliced_seg::GetSeqStrand(): Invalid row number");
    }
}

// Looks at one exon and relies on their order: on a minus row positions fall from exon to exon, so
// the last holds the lowest. Minus exons 500..599 and 200..299 give start 200. A bad row number is
// rejected by GetSeqStrand.
TSeqPos CSpliced_seg::GetSeqStart(TDim row) const
{
    const bool minus = GetSeqStrand(row) == eNa_strand_minus;
    const CSpliced_exon& exon = minus ? s_LastExon(*this) : s_FirstExon(*this);
    return exon.GetRowSeq_range(row, false).GetFrom();
}

// Mirrors GetSeqStart with the exons exchanged; the same two exons give stop 599. The position is
// inclusive, and in amino acids for a protein product.
TSeqPos CSpliced_seg::GetSeqStop(TDim row) const
{
    const bool minus = GetSeqStrand(row) == eNa_strand_minus;
    const CSpliced_exon& exon = minus ? s_FirstExon(*this) : s_LastExon(*this);
    return exon.GetRowSeq_range(row, false).GetTo();
}

// Takes the union over the exons, so unlike GetSeqStart and GetSeqStop it depends on neither their
// order nor the strand. Introns between the exons are covered by the result.
TSeqRange CSpliced_seg::GetSeqRange(TDim row) const
{
    if (GetExons().empty()) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CSpliced_seg::GetSeqRange(): Spiced-seg is empty (has no exons)");
    }
    TSeqRange range;
    switch (row) {
    case 0:
        switch (GetProduct_type()) {
        case eProduct_type_transcript:
            for (const CRef<CSpliced_exon>& exon : GetExons()) {
                // Exon ends are inclusive while the range takes an open end, hence the + 1.
                range.CombineWith(TSeqRange(exon->GetProduct_start().GetNucpos(),
                                            exon->GetProduct_end().GetNucpos() + 1));
            }
            break;
        case eProduct_type_protein:
            for (const CRef<CSpliced_exon>& exon : GetExons()) {
                // The range is in amino acids and the frame is dropped, so an exon that ends
                // inside a codon still counts that whole residue.
                range.CombineWith(TSeqRange(exon->GetProduct_start().GetProtpos().GetAmin(),
                                            exon->GetProduct_end().GetProtpos().GetAmin() + 1));
            }
            break;
        default:
            VORN_THROW(CSeqalignException, eInvalidAlignment, "Invalid product type");
        }
        break;
    case 1:
        for (const CRef<CSpliced_exon>& exon : GetExons()) {
            range.CombineWith(TSeqRange(exon->GetGenomic_start(), exon->GetGenomic_end() + 1));
        }
        break;
    default:
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSpliced_seg::GetSeqRange(): Invalid row number");
    }
    return range;
}

// Stops at the first rule broken. Segment-wide limits are worked out first, then each exon is held
// to them and to its own chunks. The argument makes no difference.
void CSpliced_seg::Validate(bool /*full_test*/) const
{
    // Each call throws, so the code after a failed check can take it that the rule holds.
    auto fail = [](const char* message) {
        VORN_THROW(CSeqalignException, eInvalidAlignment, message);
    };
    const bool protein = GetProduct_type() == eProduct_type_protein;
    // Without a product length the upper limit stays at the top of the type and hardly restricts
    // anything.
    TSeqPos length = std::numeric_limits<TSeqPos>::max();
    if (IsSetProduct_length()) {
        // Exon positions are compared as nucleotides, so a protein length is scaled to match: 100
        // residues give 300, and the highest position is 299.
        length = protein ? GetProduct_length() * 3 : GetProduct_length();
    }
    // the allowed product positions, inclusive and unsigned: a poly-a or
    // length of 0 wraps to allow every position
    TSeqPos low = 0;
    TSeqPos high = length - 1;
    if (IsSetPoly_a()) {
        const TSeqPos poly_a = GetPoly_a();
        if (protein) {
            fail("CSpliced_seg::Validate(): poly-a on a protein");
        }
        // A poly-a equal to the length is accepted, meaning that there is no tail.
        if (poly_a > 0  &&  length < poly_a) {
            fail("CSpliced_seg::Validate(): poly-a > product-length");
        }
        // The tail follows the product on plus and precedes it on minus. With poly-a at 950, plus
        // allows positions up to 949 and minus those from 951. The strand used here is the
        // segment's, not an exon's.
        if (IsSetProduct_strand()  &&  GetProduct_strand() == eNa_strand_minus) {
            low = poly_a + 1;
        } else {
            high = poly_a - 1;
        }
    }
    if (GetExons().empty()) {
        fail("CSpliced_seg::Validate(): Spiced-seg is empty (has no exons)");
    }
    for (const CRef<CSpliced_exon>& exon : GetExons()) {
        const TSeqPos ps = exon->GetProduct_start().AsSeqPos();
        const TSeqPos pe = exon->GetProduct_end().AsSeqPos();
        if (pe < ps) {
            fail("CSpliced_seg::Validate(): product_start > product_end");
        }
        // Both ends are tested against both limits, because low and high may have wrapped.
        if (ps < low  ||  ps > high  ||  pe < low  ||  pe > high) {
            fail("CSpliced_seg::Validate(): illegal product position in regard to poly-a "
                 "and/or product-length ");
        }
        if (exon->GetGenomic_end() < exon->GetGenomic_start()) {
            fail("CSpliced_seg::Validate(): genomic_start > genomic_end");
        }
        // Equal flags cover two errors at once: the id set on both levels, or on neither. The
        // segment's flag then tells which message applies.
        if (IsSetProduct_id() == exon->IsSetProduct_id()) {
            fail(IsSetProduct_id()
                 ? "product-id should be set on the level of Spliced-seg XOR Spliced-exon."
                 : "product-id not set.");
        }
        // The genomic id is treated more loosely than the product id: it may be present on both
        // levels.
        if ( !IsSetGenomic_id()  &&  !exon->IsSetGenomic_id() ) {
            fail("genomic-id not set.");
        }
        if (IsSetProduct_strand()  &&  exon->IsSetProduct_strand()) {
            fail("product-strand can be set on level of Spliced-seg XOR Spliced-exon.");
        }
        const bool minus =
            (IsSetProduct_strand()  &&  GetProduct_strand() == eNa_strand_minus)  ||
            (exon->IsSetProduct_strand()  &&  exon->GetProduct_strand() == eNa_strand_minus);
        if (minus  &&  protein) {
            fail("Protein product cannot have a negative strand.");
        }
        if (exon->IsSetParts()) {
            // The sums are 64-bit so that many long chunks cannot wrap round to a total that
            // happens to fit.
            Uint8 product = 0;
            Uint8 genomic = 0;
            for (const CRef<CSpliced_exon_chunk>& chunk : exon->GetParts()) {
                TSeqPos on_product = 0;
                TSeqPos on_genomic = 0;
                // The result is ignored, so a chunk of no kind counts 0 on both rows.
                s_ChunkLens(*chunk, on_product, on_genomic);
                product += on_product;
                genomic += on_genomic;
            }
            // Both ends are inclusive. Protein positions from amino acid 10 frame 1 to amino acid
            // 19 frame 3 are 30..59, so the chunks must cover 30 product positions.
            if (product != Uint8(pe) - ps + 1) {
                fail("Product exon range length is not consistent with exon chunks.");
            }
            if (genomic != Uint8(exon->GetGenomic_end()) - exon->GetGenomic_start() + 1) {
                fail("Genomic exon range length is not consistent with exon chunks.");
            }
        } else if (pe - ps != exon->GetGenomic_end() - exon->GetGenomic_start()) {
            fail("Product and genomic exon range lengths are not consistent.");
        }
    }
}

namespace {

/// The starts of one row from its piece lengths (0 for a gap) over
/// from..to, in the row's direction.
void s_RowStarts(const std::vector<TSeqPos>& lens, TSeqPos from, TSeqPos to,
                 ENa_strand strand, std::vector<TSignedSeqPos>& starts)
{
    const bool reversed = s_IsReversed(strand);
    // Counts the row's positions used so far; gaps leave it alone, so the piece after a gap
    // continues where the one before it ended.
    Int8 done = 0;
    starts.clear();
    for (TSeqPos len : lens) {
        if (len == 0) {
            // A dense-seg marks a gap with start -1.
            starts.push_back(-1);
            continue;
        }
        done += len;
        // Segment starts are the lowest position on either strand, so a reversed row counts down
        // from to. Over 100..129 with lengths 10, 0, 20, a forward row gives 100, -1, 110 and a
        // reversed one 120, -1, 100.
        starts.push_back(TSignedSeqPos(reversed ? Int8(to) + 1 - done
                                                : Int8(from) + done - len));
    }
}

// Gives the new alignment an id object of its own, so that changing it does not reach the source.
CRef<CSeq_id> s_CopyId(const CSeq_id& id)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    return copy;
}

// Builds a two-row dense-seg from one exon, product first. The strands passed in are the segment's
// defaults, and the exon's own replace them.
CRef<CDense_seg> s_ExonDenseSeg(const CSpliced_seg& seg, const CSpliced_exon& exon,
                                ENa_strand product_strand, ENa_strand genomic_strand)
{
    std::vector<TSeqPos> product_lens;
    std::vector<TSeqPos> genomic_lens;
    if (exon.IsSetParts()) {
        for (const CRef<CSpliced_exon_chunk>& chunk : exon.GetParts()) {
            TSeqPos product = 0;
            TSeqPos genomic = 0;
            // Validate lets such a chunk count as nothing, but here it has no segment to become,
            // so the conversion stops.
            if ( !s_ChunkLens(*chunk, product, genomic) ) {
                throw std::runtime_error("unhandled part type in Spliced-enon");
            }
            product_lens.push_back(product);
            genomic_lens.push_back(genomic);
        }
    }
    // An exon with no chunks is one ungapped segment. Its length comes from the genomic range,
    // which is in nucleotides for either product type.
    if (product_lens.empty()) {
        const TSeqPos len = exon.GetGenomic_end() - exon.GetGenomic_start() + 1;
        product_lens.push_back(len);
        genomic_lens.push_back(len);
    }
    if (exon.IsSetProduct_strand()) {
        product_strand = exon.GetProduct_strand();
    }
    if (exon.IsSetGenomic_strand()) {
        genomic_strand = exon.GetGenomic_strand();
    }
    std::vector<TSignedSeqPos> product_starts;
    std::vector<TSignedSeqPos> genomic_starts;
    // Product positions go through AsSeqPos, so for proteins the starts are in nucleotides, the
    // same unit as the chunk lengths.
    s_RowStarts(product_lens, exon.GetProduct_start().AsSeqPos(),
                exon.GetProduct_end().AsSeqPos(), product_strand, product_starts);
    s_RowStarts(genomic_lens, exon.GetGenomic_start(), exon.GetGenomic_end(),
                genomic_strand, genomic_starts);

    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(2);
    ds->SetIds().push_back(s_CopyId(exon.IsSetProduct_id() ? exon.GetProduct_id()
                                                           : seg.GetProduct_id()));
    ds->SetIds().push_back(s_CopyId(exon.IsSetGenomic_id() ? exon.GetGenomic_id()
                                                           : seg.GetGenomic_id()));
    // Strands are written when at least one row is not plus, and then for every segment, to keep
    // the array at two entries per segment.
    const bool strands = product_strand != eNa_strand_plus  ||  genomic_strand != eNa_strand_plus;
    for (size_t i = 0;  i < product_lens.size();  ++i) {
        // The two lengths are either equal or one of them is 0 for a gap, so the larger is the
        // segment's length.
        ds->SetLens().push_back(std::max(product_lens[i], genomic_lens[i]));
        ds->SetStarts().push_back(product_starts[i]);
        ds->SetStarts().push_back(genomic_starts[i]);
        if (strands) {
            ds->SetStrands().push_back(product_strand);
            ds->SetStrands().push_back(genomic_strand);
        }
    }
    // The count must agree with the arrays before Compact works on them.
    ds->SetNumseg(CDense_seg::TNumseg(product_lens.size()));
    ds->Compact();
    if (exon.IsSetScores()) {
        for (const CRef<CScore>& score : exon.GetScores().Get()) {
            // The score objects are shared with the exon, not copied.
            ds->SetScores().push_back(score);
        }
    }
    return ds;
}

} // namespace

// Makes a discontinuous alignment with one partial dense-seg member per exon, in exon order.
// Without exons the loop adds no member.
CRef<CSeq_align> CSpliced_seg::AsDiscSeg(void) const
{
    CRef<CSeq_align> disc(new CSeq_align);
    disc->SetType(CSeq_align::eType_disc);
    ENa_strand product_strand = eNa_strand_plus;
    switch (GetProduct_type()) {
    case eProduct_type_transcript:
        if (IsSetProduct_strand()) {
            product_strand = GetProduct_strand();
        }
        break;
    // A protein has no strand of its own, so the product row keeps plus and a strand set on the
    // segment is not read.
    case eProduct_type_protein:
        break;
    default:
        VORN_THROW(CException, eUnknown, "unhandled product type in spliced seg");
    }
    const ENa_strand genomic_strand = IsSetGenomic_strand() ? GetGenomic_strand()
                                                            : eNa_strand_plus;
    const bool protein = GetProduct_type() == eProduct_type_protein;
    // both ids are read at this level even where every exon has its own
    GetProduct_id();
    GetGenomic_id();
    for (const CRef<CSpliced_exon>& exon : GetExons()) {
        CRef<CDense_seg> ds = s_ExonDenseSeg(*this, *exon, product_strand, genomic_strand);
        // Marks the product row as three nucleotides per residue against one on the genomic row.
        if (protein) {
            ds->SetWidths() = {3, 1};
        }
        CRef<CSeq_align> part(new CSeq_align);
        part->SetType(CSeq_align::eType_partial);
        part->SetSegs().SetDenseg(*ds);
        disc->SetSegs().SetDisc().Set().push_back(part);
    }
    return disc;
}

// Gives the exon's range on one row, whatever the strand. Callers that combine it with chunk
// lengths must ask for nucleotides, since those lengths are not in amino acids.
TSeqRange CSpliced_exon::GetRowSeq_range(TDim row, bool always_as_nuc) const
{
    if (row == 1) {
        return TSeqRange(GetGenomic_start(), GetGenomic_end() + 1);
    }
    if (row != 0) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSpliced_exon::CreateRowSeq_interval() - row number must be 0 or 1 "
                   "for spliced-segs.");
    }
    const CProduct_pos& start = GetProduct_start();
    const CProduct_pos& end = GetProduct_end();
    // The start's kind decides how both ends are read, so the two must be of the same kind.
    switch (start.Which()) {
    case CProduct_pos::e_Nucpos:
        return TSeqRange(start.GetNucpos(), end.GetNucpos() + 1);
    case CProduct_pos::e_Protpos:
        // For amino acid 10 frame 1 to amino acid 19 frame 3, nucleotides give 30..59 and the
        // plain form gives 10..19.
        if (always_as_nuc) {
            return TSeqRange(start.AsSeqPos(), end.AsSeqPos() + 1);
        }
        return TSeqRange(start.GetProtpos().GetAmin(), end.GetProtpos().GetAmin() + 1);
    default:
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CSpliced_exon::CreateRowSeq_interval() - start/end product-pos types "
                   "do not match.");
    }
}

CRef<CSeq_interval> CSpliced_exon::CreateRowSeq_interval(TDim row,
                                                         const CSpliced_seg& spliced_seg) const
{
    // A protein interval is in amino acids, the coordinates of the protein sequence its id names.
    const TSeqRange range = GetRowSeq_range(row, false);
    CRef<CSeq_interval> interval(new CSeq_interval);
    interval->SetFrom(range.GetFrom());
    // The interval's end is inclusive, so GetTo is used and not the open end.
    interval->SetTo(range.GetTo());
    const bool product = row == 0;
    // The exon's id takes precedence and the segment's is the fallback. Null means that neither
    // level has one, which is an error because an interval needs an id.
    const CSeq_id* id = product
        ? (IsSetProduct_id() ? &GetProduct_id()
           : spliced_seg.IsSetProduct_id() ? &spliced_seg.GetProduct_id() : 0)
        : (IsSetGenomic_id() ? &GetGenomic_id()
           : spliced_seg.IsSetGenomic_id() ? &spliced_seg.GetGenomic_id() : 0);
    if ( !id ) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   product ? "CSpliced_exon::CreateRowSeq_interval() - missing product id."
                           : "CSpliced_exon::CreateRowSeq_interval() - missing genomic id.");
    }
    interval->SetId().Assign(*id);
    // With no strand on either level the interval's strand stays unset rather than being given a
    // default.
    if (product  &&  (IsSetProduct_strand()  ||  spliced_seg.IsSetProduct_strand())) {
        interval->SetStrand(IsSetProduct_strand() ? GetProduct_strand()
                                                  : spliced_seg.GetProduct_strand());
    }
    if ( !product  &&  (IsSetGenomic_strand()  ||  spliced_seg.IsSetGenomic_strand()) ) {
        interval->SetStrand(IsSetGenomic_strand() ? GetGenomic_strand()
                                                  : spliced_seg.GetGenomic_strand());
    }
    return interval;
}

std::list<TSeqRange>
CSpliced_exon::GetRowSeq_insertions(TDim row, const CSpliced_seg& spliced_seg,
                                    const CRangeCollection<TSeqPos>& ranges) const
{
    std::list<TSeqRange> result;
    // A bad row gives an empty list here, where the other row methods throw.
    if (row != 0  &&  row != 1) {
        return result;
    }
    const ENa_strand strands[2] = {
        IsSetProduct_strand() ? GetProduct_strand()
            : spliced_seg.IsSetProduct_strand() ? spliced_seg.GetProduct_strand()
                                                : eNa_strand_unknown,
        IsSetGenomic_strand() ? GetGenomic_strand()
            : spliced_seg.IsSetGenomic_strand() ? spliced_seg.GetGenomic_strand()
                                                : eNa_strand_unknown,
    };
    // One cursor per row, signed and 64-bit: a minus row that reaches position 0 steps to -1
    // instead of wrapping.
    Int8 pos[2];
    bool minus[2];
    for (int r = 0;  r < 2;  ++r) {
        minus[r] = strands[r] == eNa_strand_minus;
        // Asks for nucleotides, so that a protein cursor moves in the unit of the chunk lengths.
        const TSeqRange range = GetRowSeq_range(r, true);
        // A minus row is walked from its highest position down, because chunks follow the
        // alignment's direction.
        pos[r] = minus[r] ? range.GetTo() : range.GetFrom();
    }
    // the n positions from the current one in the row's direction
    auto stretch = [&](int r, TSeqPos n) {
        // From position 129 with n = 10, minus covers 120..129 and plus covers 129..138.
        return minus[r] ? TSeqRange(TSeqPos(pos[r] - n + 1), TSeqPos(pos[r] + 1))
                        : TSeqRange(TSeqPos(pos[r]), TSeqPos(pos[r] + n));
    };
    auto move = [&](int r, TSeqPos n) { pos[r] += minus[r] ? -Int8(n) : Int8(n); };
    CRangeCollection<TSeqPos> found;
    if (IsSetParts()) {
        for (const CRef<CSpliced_exon_chunk>& chunk : GetParts()) {
            TSeqPos product = 0;
            TSeqPos genomic = 0;
            s_ChunkLens(*chunk, product, genomic);
            // Taken whole here and cut to the ranges after the walk.
            if (row == 0  &&  product > 0  &&  genomic == 0) {
                found.Add(stretch(0, product));
            }
            // A genomic insertion has no product positions, so it is placed by the product cursor,
            // the next product position due. It counts if the ranges contain that position; the
            // test for a negative cursor must come before the cast.
            if (row == 1  &&  genomic > 0  &&  product == 0  &&  pos[0] >= 0  &&
                ranges.Overlaps(TSeqRange(TSeqPos(pos[0]), TSeqPos(pos[0]) + 1))) {
                found.Add(stretch(1, genomic));
            }
            // The cursors move after the tests, which need the position where the chunk begins.
            move(0, product);
            move(1, genomic);
        }
    }
    for (const TSeqRange& r : found) {
        // The ranges are product positions and have already chosen the genomic insertions, so
        // cutting these by them would mix two coordinate systems.
        if (row == 1) {
            result.push_back(r);
            continue;
        }
        for (const TSeqRange& limit : ranges) {
            // Keeps the part of the insertion inside the limit: 120..129 against 125..200 leaves
            // 125..129. One insertion may give several results if it meets several ranges.
            const TSeqPos from = std::max(r.GetFrom(), limit.GetFrom());
            const TSeqPos to_open = std::min(r.GetToOpen(), limit.GetToOpen());
            // Ranges that do not overlap, or merely touch, would give an empty piece and are
            // dropped.
            if (from < to_open) {
                result.push_back(TSeqRange(from, to_open));
            }
        }
    }
    return result;
}

std::list<TSeqRange>
CSpliced_exon::GetRowSeq_insertions(TDim row, const CSpliced_seg& spliced_seg) const
{
    // The whole range as limit lets every insertion through uncut.
    return GetRowSeq_insertions(row, spliced_seg,
                                CRangeCollection<TSeqPos>(TSeqRange::GetWhole()));
}

} // namespace objects
} // namespace vorn
