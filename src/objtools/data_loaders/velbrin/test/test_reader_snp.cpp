/*
 * Checks the stored form of SNP tables and the splitting of feature tables into packed SNPs and
 * ordinary features. The SnpTable tests build bytes with SBytes or write them from objects, read
 * them with CSeq_annot_SNP_Info_Reader, and compare the result, the error text or the bytes
 * written back. A single table is a body followed by its Seq-annot; a set stores the whole object
 * first and then the numbered bodies. The SnpParse tests feed ASN.1 text through Parse or
 * ParseAnnot, and two of them switch on statistics, which go to standard output and add up across
 * calls.
 */
#include <objtools/data_loaders/velbrin/reader_snp.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <corelib/vorn_param.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Bytes of a stored table, built field by field.
struct SBytes
{
    // The methods append to this and return *this, so a whole table can be written as one chain.
    std::string s;
    SBytes& raw(const std::string& b) { s += b; return *this; }
    // Most significant byte first, unlike the numbers inside record().
    SBytes& u32(unsigned v)
    {
        for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
        return *this;
    }
    // Variable-length number: seven bits a byte, lowest group first, with the top bit set on each
    // byte but the last. 300 becomes AC 02, that is 0x2C with the top bit set and then 2. Values
    // under 128 take one byte, which is why a '\0' in these tests can stand for a zero count or an
    // empty string.
    SBytes& size(unsigned long long v)
    {
        while (v >= 0x80) { s += char((v & 0x7F) | 0x80); v >>= 7; }
        s += char(v);
        return *this;
    }
    SBytes& str(const std::string& t) { size(t.size()); s += t; return *this; }
    // Eight bytes, most significant first, with a negative gi sign-extended. The reader refuses a
    // value that does not fit 32 bits this way.
    SBytes& gi(long long g)
    {
        for (int i = 7; i >= 0; --i) s += char((unsigned long long)g >> (8 * i));
        return *this;
    }
    // magic, gi 1 and the five pools as given (default: all empty)
    SBytes& head(const std::string& pools = std::string(5, '\0'))
    {
        // The record count is not included; the caller appends it with size(), followed by the
        // records.
        return u32(0x12340008).gi(1).raw(pools);
    }
    // One record of 24 bytes: two 4-byte numbers, four single bytes and six 2-byte numbers, least
    // significant byte first. An index of 0xFFFF means no value, as 255 does for `comment`. Bits
    // 0x20 and 0x40 of `flags` say whether `qc` points into the quality strings or the quality
    // octets; with neither set `qc` is not looked up, and both together are an error.
    SBytes& record(unsigned char flags, unsigned char comment, unsigned extra, unsigned qc,
                   unsigned a0 = 0xFFFF, unsigned a1 = 0xFFFF, unsigned a2 = 0xFFFF,
                   unsigned a3 = 0xFFFF, unsigned to = 100)
    {
        auto le16 = [this](unsigned v) { s += char(v); s += char(v >> 8); };
        for (int i = 0; i < 4; ++i) s += char(to >> (8 * i));
        s += std::string("\x07\x00\x00\x00", 4);
        s += char(flags); s += '\0'; s += char(comment); s += '\0';
        le16(extra); le16(qc); le16(a0); le16(a1); le16(a2); le16(a3);
        return *this;
    }
};

// With VELBRIN_SEED_DIR set, the stored forms the tests build become the
// seeds of the table reader's fuzz target (first byte: 0 one table, 1 a set).
void Seed(const std::string& name, char form, const std::string& bytes)
{
    // Without the variable nothing is written, so an ordinary test run leaves no files behind.
    if (const char* dir = std::getenv("VELBRIN_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << form << bytes;
    }
}

// Error text from reading one table body, or an empty string if the bytes are accepted. An
// exception other than CLoaderException escapes and fails the calling test.
std::string ReadError(const std::string& bytes)
{
    std::istringstream in(bytes);
    CSeq_annot_SNP_Info info;
    try {
        CSeq_annot_SNP_Info_Reader::x_Read(in, info);
    }
    catch (const CLoaderException& e) {
        EXPECT_EQ(e.GetErrCode(), CLoaderException::eLoaderFailed);
        return e.GetMsg();
    }
    return "";
}

// SetFtable() selects the feature table variant, so the annotation can be written out although it
// has no features.
CRef<CSeq_annot> Annot(void)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetData().SetFtable();
    return annot;
}

// A table on gi 5 with one string in each pool and two records.
CRef<CSeq_annot_SNP_Info> Table(void)
{
    // The pools come in a fixed order: comments, alleles, extra strings, quality strings, quality
    // octets. The octet pool gives element size 2 and total 4, hence two elements, ab and cd; the
    // size(2) after it is the record count. The first record has alleles 0 and 1, A and G, and
    // flag 0x20, so its quality index 0 means the string qc. The second has no comment or extra
    // text and flag 0x40, so its index 0 means ab.
    std::istringstream in(SBytes().u32(0x12340008).gi(5)
                          .size(1).str("note")
                          .size(2).str("A").str("G")
                          .size(1).str("extra")
                          .size(1).str("qc")
                          .size(2).size(4).raw("abcd")
                          .size(2)
                          .record(0x22, 0, 0, 0, 0, 1, 0xFFFF, 0xFFFF, 10)
                          .record(0x40, 255, 0xFFFF, 0, 1, 0xFFFF, 0xFFFF, 0xFFFF, 20).s);
    CRef<CSeq_annot_SNP_Info> info(new CSeq_annot_SNP_Info);
    CSeq_annot_SNP_Info_Reader::x_Read(in, *info);
    return info;
}

// The table body alone, without the Seq-annot that Write() puts after it.
std::string Body(const CSeq_annot_SNP_Info& info)
{
    std::ostringstream out;
    CSeq_annot_SNP_Info_Reader::x_Write(out, info);
    return out.str();
}

} // namespace

// Comparing the bytes of two writes covers the pools and record fields together, so the test need
// not compare them one by one.
TEST(SnpTable, BodyRoundTripsByteForByte)
{
    CRef<CSeq_annot_SNP_Info> info = Table();
    ASSERT_EQ(info->size(), 2u);
    EXPECT_EQ(info->x_GetComment(0), "note");
    EXPECT_EQ(info->begin()->m_AllelesIndices[1], 1);
    std::string body = Body(*info);

    std::istringstream in(body);
    CSeq_annot_SNP_Info again;
    CSeq_annot_SNP_Info_Reader::x_Read(in, again);
    EXPECT_EQ(Body(again), body);
    EXPECT_EQ(again.GetSeq_id().GetGi(), 5);
}

// An empty table ends in six zero bytes, one for each of the five pools and one for the record
// count. The octet pool fits this too, as its element size of 0 is not followed by a total. A
// stored gi of 0 says that the id follows as text with its length in front.
TEST(SnpTable, EmptyPoolsAndIdsHaveTheirStoredForm)
{
    struct {
        int gi;
        const char* text;
        std::string bytes;
    } cases[] = {
        {7, nullptr, SBytes().u32(0x12340008).gi(7).raw(std::string(6, '\0')).s},
        // gi -1 is eight bytes FF
        {-1, nullptr, SBytes().u32(0x12340008).raw(std::string(8, '\xFF'))
                          .raw(std::string(6, '\0')).s},
        {0, "lcl|snp1", SBytes().u32(0x12340008).gi(0).str("lcl|snp1")
                            .raw(std::string(6, '\0')).s},
    };
    for (const auto& c : cases) {
        CSeq_annot_SNP_Info info;
        if (c.text) {
            info.SetSeq_id(CSeq_id(c.text));
        }
        else {
            info.SetGi(c.gi);
        }
        EXPECT_EQ(Body(info), c.bytes) << c.gi;
        std::istringstream in(c.bytes);
        CSeq_annot_SNP_Info back;
        CSeq_annot_SNP_Info_Reader::x_Read(in, back);
        EXPECT_EQ(back.GetSeq_id().AsFastaString(), info.GetSeq_id().AsFastaString()) << c.gi;
        EXPECT_TRUE(back.empty());
    }
}

// Values at the edge of what the reader takes. A comment index is one byte with 255 reserved for
// no comment, so 255 comments, numbered 0 to 254, are the most that can be addressed. A size may
// also be written with more bytes than it needs.
TEST(SnpTable, LimitsAccepted)
{
    std::string comment(65536, 'c');
    // The count is followed by 255 zero lengths, that is, 255 empty strings.
    std::string comments255 = SBytes().size(255).s;
    for (int i = 0; i < 255; ++i) comments255 += '\0';
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"comment of 65536 bytes", SBytes().head(SBytes().size(1).str(comment).s +
                                                 std::string(4, '\0')).size(0).s},
        {"255 comments", SBytes().head(comments255 + std::string(4, '\0')).size(0).s},
        {"octet pool of element 4, total 0",
         SBytes().head(std::string(4, '\0') + SBytes().size(4).size(0).s).size(0).s},
        {"record count as a nine-byte zero",
         SBytes().head().raw(std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x00", 9)).s},
        {"no-value indices with empty pools",
         SBytes().head().size(1).record(0, 255, 0xFFFF, 0).s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadError(c.bytes), "") << c.what;
    }
    // Acceptance alone would not show a comment cut short, so the longest one is read again and
    // measured.
    std::istringstream in(cases[0].bytes);
    CSeq_annot_SNP_Info info;
    CSeq_annot_SNP_Info_Reader::x_Read(in, info);
    EXPECT_EQ(info.x_GetComment(0).size(), 65536u);
}

// Some bodies break two rules at once to fix which one is reported. Within a record the order is
// comment, extra text, quality, alleles: record(0, 0, 0, 0) with empty pools has a bad comment
// index and a bad extra index, and the comment is named. Counts and lengths are checked before the
// data they announce, so one that is too big gets its own message and not that of a short read.
TEST(SnpTable, MalformedBodiesFailWithTheirMessage)
{
    // A count with no strings after it: the reader must refuse the number before it looks for the
    // first string.
    std::string comments256 = SBytes().size(256).s;
    // Puts an empty comment pool before the other four, for the cases that break a later pool.
    auto pools = [](const std::string& alleles, const std::string& extra,
                    const std::string& qc, const std::string& os) {
        return std::string(1, '\0') + alleles + extra + qc + os;
    };
    std::string empty(1, '\0');
    struct {
        const char* what;
        std::string bytes;
        // Compared in full, so a change of wording in the reader has to be made here as well.
        const char* error;
    } cases[] = {
        {"bad magic", SBytes().u32(0x12340009).s, "Incompatible version of SNP table"},
        {"short magic", "\x12\x34", "Cannot read SNP table magic number"},
        {"gi upper half", SBytes().u32(0x12340008).gi(0x100000001LL).s, "GI overflow SNP table GI"},
        {"gi not sign-extended", SBytes().u32(0x12340008).gi(0xFFFFFFFFLL).s,
         "GI overflow SNP table GI"},
        {"tenth size byte 2", SBytes().head(std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x02", 10)).s,
         "read_size overflow for SNP table strings count"},
        // the ninth byte is taken whole; only the count check refuses it
        {"nine-byte count", SBytes().head(std::string("\x80\x80\x80\x80\x80\x80\x80\x80\xff\x01", 10)).s,
         "SNP table string count is too big"},
        {"256 comments", SBytes().head(comments256).s, "SNP table string count is too big"},
        {"allele of 257", SBytes().head(pools(SBytes().size(1).str(std::string(257, 'a')).s,
                                              empty, empty, empty)).s,
         "SNP table string is too long"},
        {"extra of 257", SBytes().head(pools(empty, SBytes().size(1).str(std::string(257, 'e')).s,
                                             empty, empty)).s,
         "SNP table string is too long"},
        {"qc text of 33", SBytes().head(pools(empty, empty,
                                              SBytes().size(1).str(std::string(33, 'q')).s,
                                              empty)).s,
         "SNP table string is too long"},
        {"short string", SBytes().head(SBytes().size(1).size(10).raw("abc").s).s,
         "Cannot read SNP table string"},
        {"octet total not a multiple", SBytes().head(pools(empty, empty, empty,
                                                           SBytes().size(4).size(6).s)).s,
         "SNP table OCTET STRING count is too big"},
        {"octet count 65536", SBytes().head(pools(empty, empty, empty,
                                                  SBytes().size(1).size(65536).s)).s,
         "SNP table OCTET STRING count is too big"},
        // the product element size x count would wrap a 64-bit size
        {"octet element size wraps", SBytes().head(pools(empty, empty, empty,
             SBytes().size(1ULL << 60).size(1ULL << 60).s)).s,
         "SNP table OCTET STRING count is too big"},
        {"short octets", SBytes().head(pools(empty, empty, empty,
                                             SBytes().size(4).size(8).raw("abcd").s)).s,
         "Cannot read SNP table OCTET STRING"},
        // a huge count on a short stream fails on the bytes, not the memory
        {"record count far beyond the stream", SBytes().head().size(1ULL << 40).record(0, 255, 0xFFFF, 0).s,
         "Cannot read SNP table simple SNPs"},
        {"comment index", SBytes().head().size(1).record(0, 0, 0xFFFF, 0).s,
         "SNP table bad comment index"},
        {"comment before extra", SBytes().head().size(1).record(0, 0, 0, 0).s,
         "SNP table bad comment index"},
        {"extra before quality", SBytes().head().size(1).record(0x20, 255, 0, 0).s,
         "SNP table bad extra index"},
        {"qc str index, empty pool", SBytes().head().size(1).record(0x20, 255, 0xFFFF, 0).s,
         "SNP table bad quality code str index"},
        {"qc os index, empty pool", SBytes().head().size(1).record(0x40, 255, 0xFFFF, 0).s,
         "SNP table bad quality code os index"},
        {"qc kind 0x60", SBytes().head().size(1).record(0x60, 255, 0xFFFF, 0).s,
         "SNP table bad quality code type"},
        {"quality before alleles", SBytes().head().size(1).record(0x60, 255, 0xFFFF, 0, 3).s,
         "SNP table bad quality code type"},
        {"allele slot", SBytes().head().size(1).record(0, 255, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0).s,
         "SNP table bad allele index"},
        {"second record", SBytes().head().size(2).record(0, 255, 0xFFFF, 0)
                              .record(0, 255, 0xFFFF, 0, 5).s,
         "SNP table bad allele index"},
    };
    // Seeds are numbered by position in the list, so a case added in the middle renames those
    // after it.
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(ReadError(c.bytes), c.error) << c.what;
        Seed("bad_" + std::to_string(n++), 0, c.bytes);
    }
}

// One comment is stored, so index 0 is valid and the record's index 1 is not. The id and the pool
// have been read by then, and the failure has to clear them so that the caller is not left with a
// half-checked table.
TEST(SnpTable, FailedRecordCheckLeavesTableReset)
{
    std::istringstream in(SBytes().u32(0x12340008).gi(9).size(1).str("c")
                          .raw(std::string(4, '\0')).size(1).record(0, 1, 0xFFFF, 0).s);
    CSeq_annot_SNP_Info info;
    EXPECT_THROW(CSeq_annot_SNP_Info_Reader::x_Read(in, info), CLoaderException);
    EXPECT_FALSE(info.HasSeq_id());
    EXPECT_TRUE(info.empty());
}

TEST(SnpTable, SingleTableCarriesItsSeqAnnot)
{
    CRef<CSeq_annot> annot = Annot();
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetImp().SetKey("misc");
    feat->SetLocation().SetWhole(*new CSeq_id("gi|5"));
    annot->SetData().SetFtable().push_back(feat);
    std::ostringstream ber;
    {
        // The object stream is destroyed at the end of this block, which puts its buffered bytes
        // into `ber` before they are used.
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, ber));
        out->Write(annot.GetPointer(), CSeq_annot::GetTypeInfo());
    }
    std::string stored = Body(*Table()) + ber.str();
    Seed("single", 0, stored);
    Seed("single_cut", 0, stored.substr(0, stored.size() - 8));

    // Text after the object must still be there when Read() returns, so any bytes read ahead have
    // to go back to the stream. Without that, nothing stored behind a table could be read.
    std::stringstream io(stored + "tail");
    CSeq_annot_SNP_Info back;
    CSeq_annot_SNP_Info_Reader::Read(io, back);
    EXPECT_TRUE(back.GetRemainingSeq_annot().Equals(*annot));
    std::string rest;
    io >> rest;
    EXPECT_EQ(rest, "tail");

    std::ostringstream again;
    CSeq_annot_SNP_Info_Reader::Write(again, back);
    // The table keeps the Seq-annot it was read with, so writing it needs no other input and gives
    // the same bytes.
    EXPECT_EQ(again.str(), stored);

    // the Seq-annot cut short
    std::istringstream cut(stored.substr(0, stored.size() - 8));
    // The base class is expected here, as the cut lies in the ASN.1 object and the serial library
    // may be the one to report it.
    EXPECT_THROW(CSeq_annot_SNP_Info_Reader::Read(cut, back), CException);
}

// A set is stored as the magic, the whole object, the number of tables, and then an annotation
// index and a body for each. The index counts the object's annotations from 0, so the table on
// `second` gets 1.
TEST(SnpTable, TableSetRoundTripsAndChecksIndices)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    set.SetSeq_set();
    CRef<CSeq_annot> first = Annot(), second = Annot();
    set.SetAnnot().push_back(first);
    set.SetAnnot().push_back(second);
    CTSE_SetObjectInfo holder;
    // The map is keyed by pointer, so the table belongs to this very annotation. `first` is equal
    // in content but has no table.
    holder.m_Seq_annot_InfoMap[CConstRef<CSeq_annot>(second)].m_SNP_annot_Info = Table();

    std::stringstream io;
    CSeq_annot_SNP_Info_Reader::Write(io, CConstObjectInfo(entry.GetPointer(), CSeq_entry::GetTypeInfo()), holder);
    std::string stored = io.str();
    Seed("set", 1, stored);

    CRef<CSeq_entry> back(new CSeq_entry);
    CTSE_SetObjectInfo back_holder;
    CSeq_annot_SNP_Info_Reader::Read(io, CObjectInfo(back.GetPointer(), CSeq_entry::GetTypeInfo()), back_holder);
    ASSERT_EQ(back_holder.m_Seq_annot_InfoMap.size(), 1u);
    const auto& got = *back_holder.m_Seq_annot_InfoMap.begin();
    // The key has to be the annotation inside the object just read, and the table's remaining
    // Seq-annot that same object, so that packed SNPs and ordinary features stay together.
    EXPECT_EQ(got.first.GetPointer(), back->GetSet().GetAnnot().back().GetPointer());
    EXPECT_EQ(Body(*got.second.m_SNP_annot_Info), Body(*holder.m_Seq_annot_InfoMap.begin()
                                                          ->second.m_SNP_annot_Info));
    EXPECT_EQ(&got.second.m_SNP_annot_Info->GetRemainingSeq_annot(), got.first.GetPointer());

    // the tail after the object: count, then index and body per table
    size_t tail = stored.size() - 4 - 4 - Body(*got.second.m_SNP_annot_Info).size();
    ASSERT_EQ(stored.substr(tail, 8), SBytes().u32(1).u32(1).s);
    struct {
        const char* what;
        // Index 2 is an orphan because the object has annotations 0 and 1 only. In the duplicate
        // case no body follows the second index 0, since the repeat is refused before a body is
        // read.
        std::string tables;
        const char* error;
    } cases[] = {
        {"orphan", SBytes().u32(1).u32(2).s, "Orphan CSeq_annot_SNP_Info"},
        {"duplicate", SBytes().u32(2).u32(0).raw(Body(*got.second.m_SNP_annot_Info))
                          .u32(0).s, "Duplicate CSeq_annot_SNP_Info"},
        {"short count", "\0\0", "Cannot read number of SNP table annots"},
    };
    for (const auto& c : cases) {
        std::istringstream in(stored.substr(0, tail) + c.tables);
        CRef<CSeq_entry> obj(new CSeq_entry);
        CTSE_SetObjectInfo h;
        try {
            CSeq_annot_SNP_Info_Reader::Read(in, CObjectInfo(obj.GetPointer(), CSeq_entry::GetTypeInfo()), h);
            ADD_FAILURE() << c.what;
        }
        catch (const CLoaderException& e) {
            EXPECT_EQ(e.GetMsg(), c.error) << c.what;
        }
    }
}

// The zero count is written even when there are no tables, so that reading can tell an empty set
// from one that was cut off.
TEST(SnpTable, EmptyHolderIsMagicObjectAndZero)
{
    CRef<CSeq_annot> annot = Annot();
    CTSE_SetObjectInfo holder;
    std::ostringstream out;
    CSeq_annot_SNP_Info_Reader::Write(out, CConstObjectInfo(annot.GetPointer(), CSeq_annot::GetTypeInfo()), holder);
    std::string s = out.str();
    EXPECT_EQ(s.substr(0, 4), SBytes().u32(0x12340008).s);
    EXPECT_EQ(s.substr(s.size() - 4), std::string(4, '\0'));
}

// A table whose annotation is not part of the object has no index to be stored under, so Write()
// throws and does not drop the table silently.
TEST(SnpTable, WriteRefusesOrphanTable)
{
    CRef<CSeq_annot> annot = Annot(), other = Annot();
    CTSE_SetObjectInfo holder;
    holder.m_Seq_annot_InfoMap[CConstRef<CSeq_annot>(other)].m_SNP_annot_Info = Table();
    std::ostringstream out;
    try {
        CSeq_annot_SNP_Info_Reader::Write(out, CConstObjectInfo(annot.GetPointer(), CSeq_annot::GetTypeInfo()),
                                          holder);
        ADD_FAILURE();
    }
    catch (const CLoaderException& e) {
        EXPECT_EQ(e.GetMsg(), "Orphan CSeq_annot_SNP_Info");
    }
}

namespace vorn {
namespace objects {
// Declared in its own namespaces so that the tests below can name its type and switch the
// statistics on and off.
VORN_PARAM_DECL(bool, VELBRIN, SNP_TABLE_STAT);
}
}

namespace {

// A simple SNP at `to`, or, with `plain`, a feature that does not pack.
std::string Feat(int to, bool plain = false)
{
    // The key is all that differs between the two kinds. The point is also the tag number, so
    // features at different positions differ in both.
    return std::string("{ data imp { key \"") + (plain ? "misc" : "variation") +
        "\" }, location pnt { point " + std::to_string(to) + ", id gi 5 }, " +
        "qual { { qual \"allele\", val \"A\" }, { qual \"allele\", val \"G\" } }, " +
        "dbxref { { db \"movasc\", tag id " + std::to_string(to) + " } } }";
}

std::string AnnotText(const std::vector<std::string>& feats)
{
    std::string text = "Seq-annot ::= { data ftable { ";
    for (size_t i = 0; i < feats.size(); ++i) {
        text += (i ? ", " : "") + feats[i];
    }
    return text + " } }";
}

// The stream is given a pointer into `text`, so the caller's string has to outlive it.
std::unique_ptr<CObjectIStream> TextStream(const std::string& text)
{
    return std::unique_ptr<CObjectIStream>(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
}

} // namespace

// Features that pack go into the table sorted by position, while the others stay in the annotation
// in input order. For 30, 2, 10, 1, 20 with 2 and 1 plain, the table holds 10, 20, 30 and the
// features left are 2, 1.
TEST(SnpParse, FeatureTablesSplitIntoTablesAndRemainingFeatures)
{
    struct {
        const char* what;
        std::vector<std::string> feats;
        std::vector<unsigned> table_to;     // records, in table order
        std::vector<unsigned> kept;         // points of the remaining features
    } cases[] = {
        {"no simple SNP", {Feat(3, true), Feat(1, true)}, {}, {3, 1}},
        {"simple only", {Feat(9), Feat(4)}, {4, 9}, {}},
        {"alternating", {Feat(30), Feat(2, true), Feat(10), Feat(1, true), Feat(20)},
         {10, 20, 30}, {2, 1}},
    };
    for (const auto& c : cases) {
        std::string text = AnnotText(c.feats);
        CRef<CSeq_annot> annot(new CSeq_annot);
        CRef<CTSE_SetObjectInfo> holder(new CTSE_SetObjectInfo);
        CSeq_annot_SNP_Info_Reader::Parse(*TextStream(text),
                                          CObjectInfo(annot.GetPointer(), CSeq_annot::GetTypeInfo()),
                                          *holder);
        std::vector<unsigned> kept;
        for (const auto& feat : annot->GetData().GetFtable()) {
            kept.push_back(feat->GetLocation().GetPnt().GetPoint());
        }
        EXPECT_EQ(kept, c.kept) << c.what;
        // With nothing to pack no map entry is made, and the annotation must equal one read
        // without the SNP parser.
        if (c.table_to.empty()) {
            EXPECT_TRUE(holder->m_Seq_annot_InfoMap.empty()) << c.what;
            CRef<CSeq_annot> plain(new CSeq_annot);
            TextStream(text)->Read(plain.GetPointer(), CSeq_annot::GetTypeInfo());
            EXPECT_TRUE(plain->Equals(*annot)) << c.what;
            continue;
        }
        ASSERT_EQ(holder->m_Seq_annot_InfoMap.size(), 1u) << c.what;
        const auto& entry = *holder->m_Seq_annot_InfoMap.begin();
        EXPECT_EQ(entry.first.GetPointer(), annot.GetPointer());
        std::vector<unsigned> to;
        for (const SSNP_Info& snp : *entry.second.m_SNP_annot_Info) {
            to.push_back(snp.GetTo());
        }
        EXPECT_EQ(to, c.table_to) << c.what;
    }
}

// ParseAnnot() returns a table object even when it packed nothing, unlike Parse(), which then
// leaves the map empty. The caller reaches the annotation through that table in both cases.
TEST(SnpParse, AnnotWithoutSnpsGivesEmptyTableOnIt)
{
    std::string plain = AnnotText({Feat(1, true)});
    CRef<CSeq_annot_SNP_Info> info = CSeq_annot_SNP_Info_Reader::ParseAnnot(*TextStream(plain));
    EXPECT_TRUE(info->empty());
    EXPECT_EQ(info->GetRemainingSeq_annot().GetData().GetFtable().size(), 1u);

    std::string mixed = AnnotText({Feat(1), Feat(2, true)});
    info = CSeq_annot_SNP_Info_Reader::ParseAnnot(*TextStream(mixed));
    EXPECT_EQ(info->size(), 1u);
    EXPECT_EQ(info->GetRemainingSeq_annot().GetData().GetFtable().size(), 1u);
}

// Three of the four features pack, so each table reports 75% simple and 25% for the one left over.
// After the second round the cumulative block has 6 of 8, again 75%. That 6 counts from zero, with
// no earlier parse in the totals.
TEST(SnpParse, StatisticsPerTableAndCumulative)
{
    VORN_PARAM_TYPE(VELBRIN, SNP_TABLE_STAT)::SetDefault(true);
    testing::internal::CaptureStdout();
    std::string text = AnnotText({Feat(1), Feat(2), Feat(3), Feat(4, true)});
    for (int round = 0; round < 2; ++round) {
        CSeq_annot_SNP_Info_Reader::ParseAnnot(*TextStream(text));
    }
    std::string out = testing::internal::GetCapturedStdout();
    // Switched back before the checks, because the default is shared with the tests that follow.
    VORN_PARAM_TYPE(VELBRIN, SNP_TABLE_STAT)::SetDefault(false);

    std::string simple = std::string(34, ' ') + "simple:      3   75%\n";
    // 46 is the heading's 43 characters, line break included, plus the first three spaces of the
    // next line.
    EXPECT_EQ(out.compare(0, 46, "CSeq_annot_SNP_Info statistic (gi = gi|5):\n" + simple.substr(0, 3)), 0)
        << out;
    EXPECT_NE(out.find(simple), std::string::npos) << out;
    EXPECT_NE(out.find(":      1   25%\n"), std::string::npos) << out;
    // the second round's cumulative block holds both rounds
    EXPECT_NE(out.find("cumulative CSeq_annot_SNP_Info statistic:\n" + std::string(34, ' ') +
                       "simple:      6   75%\n"), std::string::npos) << out;
}

// Four threads with five parses each must give 20 cumulative blocks. Adding a table and printing
// the new totals has to be one step: if threads mixed them, some block would not be exactly 3
// above the one before.
TEST(SnpParse, CumulativeStatisticsLoseNoCountsAcrossThreads)
{
    VORN_PARAM_TYPE(VELBRIN, SNP_TABLE_STAT)::SetDefault(true);
    testing::internal::CaptureStdout();
    std::string text = AnnotText({Feat(1), Feat(2), Feat(3), Feat(4, true)});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&text] {
            for (int i = 0; i < 5; ++i) {
                CSeq_annot_SNP_Info_Reader::ParseAnnot(*TextStream(text));
            }
        });
    }
    // The threads hold `text` by reference and write to the captured output, so all must end
    // before the output is taken.
    for (auto& t : threads) {
        t.join();
    }
    std::string out = testing::internal::GetCapturedStdout();
    VORN_PARAM_TYPE(VELBRIN, SNP_TABLE_STAT)::SetDefault(false);

    // each block follows the one before by one table's three simple SNPs
    std::vector<long> totals;
    const std::string head = "cumulative CSeq_annot_SNP_Info statistic:\n";
    // The search includes the word cumulative, which the heading of a per-table block lacks, so
    // those blocks are passed over.
    for (size_t pos = out.find(head); pos != std::string::npos; pos = out.find(head, pos + 1)) {
        size_t colon = out.find("simple:", pos);
        // 7 is the length of the label with its colon; std::stol skips the padding and stops after
        // the digits.
        totals.push_back(std::stol(out.substr(colon + 7)));
    }
    ASSERT_EQ(totals.size(), 20u);
    for (size_t i = 1; i < totals.size(); ++i) {
        // Only differences are compared, as the totals may already hold counts from an earlier
        // test. Starting from 6, for example, they would run 9, 12 and so on up to 66.
        EXPECT_EQ(totals[i], totals[i - 1] + 3);
    }
}
