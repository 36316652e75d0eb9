// Alignments of every segment form survive ASN.1 text, ASN.1 binary, XML
// and JSON, before and after their operations. The Dense-segs state their
// dim: JSON writes the default out, so an unstated one reads back as set. With VORN_ALIGN_CORPUS set
// to a directory, the binary forms are written there as fuzz seeds.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

// Parses a table of alignments from ASN.1 text, writes each in four serial formats, reads it back
// and compares both the objects and the rewritten output. Each entry then goes through s_Operate,
// which changes it in place, and is round-tripped again. A second test converts some of the same
// entries into other segment forms and sends the results through the same s_RoundTrip, which
// reports failures under the name it is given.
const char* const kIds = "ids { local str \"q\", local str \"s\" }";

// The order matters: ConversionsRoundTrip picks entries 1, 4 and 6 by index, so a new form belongs
// at the end. The name labels failures and also becomes the seed's file name, so it has to be
// unique and fit for a path.
const struct {
    const char* name;
    std::string text;
} kAligns[] = {
    {"denseg_minus", std::string("Seq-align ::= { type partial, dim 2, score { { id str \"score\", "
     "value int 50 }, { id str \"e_value\", value real { 1, 10, -5 } } }, segs denseg { dim 2, numseg 3, ") +
     kIds + ", starts { 0, 120, 10, -1, 14, 100 }, lens { 10, 4, 6 }, strands { plus, minus, plus, "
     "minus, plus, minus } } }"},
    {"std_empty", std::string("Seq-align ::= { type partial, segs std { { dim 2, loc { int { from 0, "
     "to 29, strand plus, id local str \"q\" }, int { from 0, to 9, strand plus, id local str \"s\" } } }, "
     "{ dim 2, loc { empty local str \"q\", int { from 10, to 14, strand plus, id local str \"s\" } } }, "
     "{ dim 2, loc { int { from 30, to 59, strand plus, id local str \"q\" }, int { from 15, to 24, "
     "strand plus, id local str \"s\" } } } } }")},
    {"dendiag", std::string("Seq-align ::= { type diags, segs dendiag { { dim 2, ") + kIds +
     ", starts { 10, 200 }, len 5, strands { plus, minus } }, { dim 2, " + kIds +
     ", starts { 20, 210 }, len 3 } } }"},
    {"packed", std::string("Seq-align ::= { type partial, segs packed { dim 2, numseg 2, ") + kIds +
     ", starts { 0, 0, 10, 0 }, present ''H, lens { 10, 5 } } }"},
    {"spliced", "Seq-align ::= { type partial, segs spliced { product-id local str \"mrna\", "
     "genomic-id local str \"chr\", product-strand plus, genomic-strand minus, product-type transcript, "
     "exons { { product-start nucpos 0, product-end nucpos 8, genomic-start 100, genomic-end 111, "
     "parts { match 5, genomic-ins 3, match 4 } }, { product-start nucpos 9, product-end nucpos 18, "
     "genomic-start 50, genomic-end 59 } }, poly-a 19, product-length 30 } }"},
    {"sparse", "Seq-align ::= { type partial, segs sparse { rows { { first-id local str \"m\", "
     "second-id local str \"a\", numseg 2, first-starts { 10, 50 }, second-starts { 100, 80 }, "
     "lens { 5, 5 }, second-strands { minus, minus } } } } }"},
    {"disc", std::string("Seq-align ::= { type disc, segs disc { { type partial, segs denseg { "
     "dim 2, numseg 1, ") + kIds + ", starts { 0, 100 }, lens { 10 } } }, { type partial, segs denseg { "
     "dim 2, numseg 1, " + kIds + ", starts { 15, 112 }, lens { 10 } } } } }"},
};

void s_RoundTrip(const CSeq_align& align, const char* name)
{
    for (ESerialDataFormat format : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        const std::string written = Write(align, format);
        // A fresh object for each format, so nothing left from the previous read can hide a field
        // that was not restored.
        CSeq_align back;
        Read(written, back, format);
        EXPECT_TRUE(back.Equals(align)) << name << " in format " << int(format);
        // Writing the copy again also compares the output itself, byte for byte, and not just what
        // Equals looks at.
        EXPECT_EQ(Write(back, format), written) << name << " in format " << int(format);
    }
}

/// The operations that change the form in place, where it has them.
void s_Operate(CSeq_align& align)
{
    CSeq_align::TSegs& segs = align.SetSegs();
    switch (segs.Which()) {
    case CSeq_align::TSegs::e_Denseg:
        align.Reverse();
        align.SwapRows(0, 1);
        // Row 0 is the former row 1 by now, so the offset moves the positions of "s", not those of
        // "q".
        align.OffsetRow(0, 5);
        segs.SetDenseg().Compact();
        break;
    case CSeq_align::TSegs::e_Std:
        align.SwapRows(0, 1);
        // After the swap row 1 holds "q", whose second location is empty, so the offset has to get
        // past a location without positions.
        align.OffsetRow(1, 3);
        break;
    case CSeq_align::TSegs::e_Dendiag:
    case CSeq_align::TSegs::e_Disc:
        // SwapRows throws for a dendiag, so these forms are only shifted. For a disc the shift
        // reaches the member alignments.
        align.OffsetRow(0, 7);
        break;
    default:
        break;
    }
}

} // namespace

TEST(SeqAlignRoundTrip, EveryFormBeforeAndAfterItsOperations)
{
    // Null when the variable is not set, and then no files are written. The directory must exist
    // already, since std::ofstream creates only the file.
    const char* corpus = std::getenv("VORN_ALIGN_CORPUS");
    for (const auto& a : kAligns) {
        CSeq_align align;
        Read(a.text, align);
        s_RoundTrip(align, a.name);
        // Written before s_Operate runs, so the seed holds the alignment as the table states it.
        if (corpus) {
            std::ofstream(std::string(corpus) + "/" + a.name + ".ber", std::ios::binary)
                << Write(align, eSerial_AsnBinary);
        }
        // Validate throws eUnsupported for a packed-seg, so that form goes through the round trips
        // only.
        if ( !align.GetSegs().IsPacked() ) {
            align.Validate(true);
        }
        s_Operate(align);
        s_RoundTrip(align, a.name);
    }
    // counts that the arrays do not back read without claiming memory
    CSeq_align huge;
    // 65536 rows times 2147483647 segments is about 1.4e14 starts, far beyond 32 bits, while the
    // text supplies two.
    Read(std::string("Seq-align ::= { type partial, segs denseg { dim 65536, numseg 2147483647, ") +
         kIds + ", starts { 0, 100 }, lens { 10 }, strands { plus, plus } } }", huge);
    // The capacity is checked, not the size, because a reservation made from the stated counts
    // would show only there.
    EXPECT_LE(huge.GetSegs().GetDenseg().GetStarts().capacity(), CDense_seg::kMaxReserve);
    s_RoundTrip(huge, "huge counts");
    if (corpus) {
        std::ofstream(std::string(corpus) + "/huge_counts.ber", std::ios::binary)
            << Write(huge, eSerial_AsnBinary);
    }
}

TEST(SeqAlignRoundTrip, ConversionsRoundTrip)
{
    CSeq_align std_align;
    Read(kAligns[1].text, std_align);
    CRef<CSeq_align> dense = std_align.CreateDensegFromStdseg();
    s_RoundTrip(*dense, "from std");
    CSeq_align disc;
    Read(kAligns[6].text, disc);
    s_RoundTrip(*disc.CreateDensegFromDisc(), "from disc");
    CSeq_align spliced;
    // This entry has a minus genomic strand and a genomic insertion, so the disc made from it
    // carries strands and a gap: 5 + 4 product positions against 5 + 3 + 4 genomic ones in the
    // first exon.
    Read(kAligns[4].text, spliced);
    s_RoundTrip(*spliced.GetSegs().GetSpliced().AsDiscSeg(), "spliced as disc");
}
