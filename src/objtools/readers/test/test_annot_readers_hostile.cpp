// Hostile input for the GFF3, GTF, GVF and VCF readers: every case ends in a
// reported error or a bounded result, never a crash or a hang.

#include <objtools/readers/gff3_reader.hpp>
#include <objtools/readers/gvf_reader.hpp>
#include <objtools/readers/vcf_reader.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds empty, malformed and oversized text to three annotation readers and compares the outcome
// with a table. s_ReadAll builds the reader a row asks for, reads the text to its end and turns a
// reader error into -1, so one integer covers both endings. The test then checks that integer and
// the number of messages. Every row gets its own listener, so messages cannot carry over from one
// row to the next.
enum EReader { eGff3, eGvf, eVcf };

// Reads everything; returns the number of annotations, -1 when the read
// ended with a reader error.
int s_ReadAll(EReader kind, const std::string& text, CMessageListenerLenient& listener)
{
    std::unique_ptr<CReaderBase> reader;
    switch (kind) {
    case eGff3: reader.reset(new CGff3Reader(0)); break;
    case eGvf: reader.reset(new CGvfReader(0)); break;
    case eVcf: reader.reset(new CVcfReader(0)); break;
    }
    std::istringstream in(text);
    CStreamLineReader lines(in);
    CReaderBase::TAnnots annots;
    try {
        if (kind == eVcf) {
            // This reader hands out one annotation per call, and a null reference marks the end of
            // the input. Each pass has to consume input, or the loop would not finish.
            for (CRef<CSeq_annot> a = reader->ReadSeqAnnot(lines, &listener); a;
                 a = reader->ReadSeqAnnot(lines, &listener)) {
                annots.push_back(a);
            }
        } else {
            reader->ReadSeqAnnots(annots, lines, &listener);
        }
    } catch (const CObjReaderLineException&) {
        // Annotations gathered before the error are not counted. An exception of an unrelated type
        // is not caught here, so it leaves the function and fails the test.
        return -1;
    }
    return static_cast<int>(annots.size());
}

TEST(AnnotReadersHostile, Inputs)
{
    // 3 << 20 gives 3145728 characters, used below as an attribute value, as a whole line and as
    // an allele.
    const std::string huge(3 << 20, 'A');
    const std::string vcf_head = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";
    struct {
        const char* name;
        EReader reader;
        std::string text;
        int annots;      // -1: the read ends with an error
        // Messages that reach the listener. A thrown error is not among them: the rows that expect
        // -1 expect 0 here. A rejected GFF3 row costs one message, while a VCF row with a bad
        // position costs two and still leaves one annotation.
        size_t messages;
    } cases[] = {
        {"empty gff3", eGff3, "", 0, 0},
        {"header-only gff3", eGff3, "##gff-version 3\n", 0, 0},
        {"too few columns", eGff3, "chr1\ts\tgene\t1\t9\t.\t+\n", 0, 1},
        {"too many columns", eGff3, "chr1\ts\tgene\t1\t9\t.\t+\t.\tID=a\textra\n", 1, 0},
        {"empty column", eGff3, "chr1\t\tgene\t1\t9\t.\t+\t.\tID=a\n", 0, 1},
        {"position 0", eGff3, "chr1\ts\tgene\t0\t9\t.\t+\t.\tID=a\n", 0, 1},
        {"negative position", eGff3, "chr1\ts\tgene\t-5\t9\t.\t+\t.\tID=a\n", 0, 1},
        {"position beyond 2^32", eGff3, "chr1\ts\tgene\t1\t4294967297\t.\t+\t.\tID=a\n", 0, 1},
        {"bad score", eGff3, "chr1\ts\tgene\t1\t9\tlots\t+\t.\tID=a\n", 0, 1},
        {"escapes", eGff3, "chr1\ts\tgene\t1\t9\t.\t+\t.\tID=a%00b;Note=%2;x=%zz\n", 1, 0},
        {"megabyte line", eGff3, "chr1\ts\tgene\t1\t9\t.\t+\t.\tNote=" + huge + "\n", 1, 0},
        {"megabyte junk", eGff3, huge + "\n", 0, 1},
        {"gtf", eGff3,
         "chr1\ts\texon\t1\t9\t.\t+\t.\tgene_id \"g\"; transcript_id \"t\";\n"
         "chr1\ts\tCDS\t1\t9\t.\t+\t0\tgene_id \"g\"; transcript_id \"t\";\n",
         1, 0},
        {"bad gap", eGff3, "chr1\ts\tmatch\t1\t9\t.\t+\t.\tTarget=t 1 9 +;Gap=M\n", 0, 1},
        {"empty gvf", eGvf, "", 0, 0},
        {"gvf without ID", eGvf, "chr1\ts\tSNV\t1\t1\t.\t+\t.\tReference_seq=A\n", -1, 0},
        {"gvf bad range", eGvf,
         "chr1\ts\tdeletion\t1\t9\t.\t+\t.\tID=a;Reference_seq=A;Variant_seq=-;Start_range=x,y\n",
         -1, 0},
        {"gvf position 0", eGvf, "chr1\ts\tSNV\t0\t0\t.\t+\t.\tID=a\n", -1, 0},
        {"empty vcf", eVcf, "", 0, 0},
        {"header-only vcf", eVcf, vcf_head, 1, 0},
        {"vcf too few columns", eVcf, vcf_head + "chr1\t1\t.\tA\n", 1, 1},
        {"vcf position 0", eVcf, vcf_head + "chr1\t0\t.\tA\tG\t.\t.\t.\n", 1, 2},
        {"vcf position beyond 2^32", eVcf, vcf_head + "chr1\t4294967297\t.\tA\tG\t.\t.\t.\n", 1,
         2},
        {"vcf megabyte allele", eVcf, vcf_head + "chr1\t1\t.\tA\t" + huge + "\t.\t.\t.\n", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageListenerLenient listener;
        EXPECT_EQ(c.annots, s_ReadAll(c.reader, c.text, listener));
        EXPECT_EQ(c.messages, listener.Count());
    }
}

} // namespace
