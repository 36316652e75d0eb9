/*
 * Moves SNP annotations between a serialized Seq-annot, a compact in-memory table and a binary
 * stream that holds such tables beside ASN.1 data. Parsing installs read hooks that divert
 * features as they arrive: simple ones become fixed-size records in the table, the others stay in
 * the annotation's feature list. Storing writes the table's id, its string pools and then its
 * records, which refer to the pools by index. The stream carries lengths but no tags, so loading
 * must consume the same items in the same order as storing wrote them. Record indices are checked
 * against the loaded pools before a table is accepted.
 */
#include <objtools/data_loaders/velbrin/reader_snp.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>

#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorn_param.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Off by default. When it is on, each feature hook prints its parse counts as it is destroyed.
VORN_PARAM_DECL(bool, VELBRIN, SNP_TABLE_STAT);
VORN_PARAM_DEF_EX(bool, VELBRIN, SNP_TABLE_STAT, false, fParam_NoThread, VELBRIN_SNP_TABLE_STAT);

namespace {

// Written ahead of each table and also at the head of a multi-table stream. Readers compare it
// before they interpret anything else, so a layout change needs a new value or old streams would
// be misread.
const std::uint32_t kMagic = 0x12340008;
// Sixteen bytes of fixed fields, then 16-bit allele indices from offset 16, so 24 bytes leave room
// for four of them. The encoder and the decoder must both stay within this size.
const size_t kRecordSize = 24;
// Stored counts and lengths are outside input: what they announce is read
// in blocks of this size so that a short stream fails before much is held.
const size_t kReadBlock = 64 * 1024;

// Being noreturn, it can end a failed branch without a return statement after it.
[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CLoaderException, eLoaderFailed, message);
}

// Stores four bytes, most significant first: 0x12340008 goes out as 12 34 00 08. A value over 32
// bits throws instead of being cut, because the reader could not tell a cut count from a real one.
void write_unsigned(CVornOstream& stream, size_t n, const char* name)
{
    if (std::uint64_t(n) > 0xFFFFFFFFu) {
        s_Fail(std::string("write_unsigned overflow for ") + name + ": " + std::to_string(n));
    }
    char c[4] = { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
    stream.write(c, 4);
}

std::uint32_t read_unsigned(CVornIstream& stream, const char* name)
{
    // The bytes must be unsigned: as signed chars, values from 0x80 up would sign-extend and spoil
    // the higher bits of the result.
    unsigned char c[4];
    if (!stream.read(reinterpret_cast<char*>(c), 4)) {
        s_Fail(std::string("Cannot read ") + name);
    }
    return (std::uint32_t(c[0]) << 24) | (std::uint32_t(c[1]) << 16) |
           (std::uint32_t(c[2]) << 8) | std::uint32_t(c[3]);
}

// Base-128 encoding, low seven bits first, with the top bit set while more bytes follow. 300
// becomes AC 02: 300 & 0x7F is 0x2C, marked as 0xAC, and 300 >> 7 is 2. Zero still takes one byte.
void write_size(CVornOstream& stream, size_t size)
{
    while (size >= 0x80) {
        stream.put(char((size & 0x7F) | 0x80));
        size >>= 7;
    }
    stream.put(char(size));
}

// Reverses write_size: AC 02 gives 0x2C, then 2 << 7 is added, for 300. The name is used only in
// the error text.
size_t read_size(CVornIstream& stream, const char* name)
{
    std::uint64_t n = 0;
    unsigned shift = 0;
    unsigned c;
    do {
        int got = stream.get();
        if (got == std::char_traits<char>::eof() || !stream) {
            s_Fail(std::string("Cannot read ") + name);
        }
        c = unsigned(got) & 0xFF;
        // The shift runs 0, 7, up to 56 and 63, and the first nine bytes fill 63 bits. At 63 one
        // bit is left, so c >> 1 must be zero: the tenth byte may be only 0 or 1. A continuation
        // bit there also fails, which ends the loop before the shift could reach 70.
        if (shift > 57 && (c >> (64 - shift)) != 0) {
            s_Fail(std::string("read_size overflow for ") + name);
        }
        n |= std::uint64_t(c & 0x7F) << shift;
        shift += 7;
    } while (c & 0x80);
    return size_t(n);
}

void write_gi(CVornOstream& stream, int gi)
{
    // Widening through a signed 64-bit type repeats the sign bit, so -1 is stored as eight FF
    // bytes, the form that read_gi expects.
    std::uint64_t v = std::uint64_t(std::int64_t(gi));
    char c[8];
    for (int i = 0; i < 8; ++i) {
        c[i] = char(v >> (56 - 8 * i));
    }
    stream.write(c, 8);
}

int read_gi(CVornIstream& stream, const char* name)
{
    unsigned char c[8];
    if (!stream.read(reinterpret_cast<char*>(c), 8)) {
        s_Fail(std::string("Cannot read ") + name);
    }
    std::uint32_t high = (std::uint32_t(c[0]) << 24) | (std::uint32_t(c[1]) << 16) |
                         (std::uint32_t(c[2]) << 8) | std::uint32_t(c[3]);
    std::uint32_t low = (std::uint32_t(c[4]) << 24) | (std::uint32_t(c[5]) << 16) |
                        (std::uint32_t(c[6]) << 8) | std::uint32_t(c[7]);
    // The upper half must be the sign extension of the lower half: all ones when bit 31 is set,
    // otherwise zero. 2147483648 has bit 31 set but a zero upper half, so it is refused instead of
    // turning negative.
    std::uint32_t sign = (low & 0x80000000u) ? 0xFFFFFFFFu : 0;
    if (high != sign) {
        s_Fail(std::string("GI overflow ") + name);
    }
    return int(std::int32_t(low));
}

// The length prefix lets empty strings and embedded zero bytes survive, since no terminator is
// used.
void write_string(CVornOstream& stream, const std::string& s)
{
    write_size(stream, s.size());
    stream.write(s.data(), std::streamsize(s.size()));
}

void read_string(CVornIstream& stream, std::string& s, size_t max_length)
{
    size_t size = read_size(stream, "SNP table string size");
    // Checked before the resize, so a corrupt length cannot ask for more memory than the caller's
    // limit.
    if (size > max_length) {
        s_Fail("SNP table string is too long");
    }
    s.resize(size);
    if (size && !stream.read(&s[0], std::streamsize(size))) {
        s_Fail("Cannot read SNP table string");
    }
}

// Appends `size` bytes, growing with what really arrived.
bool s_ReadBounded(CVornIstream& stream, std::vector<char>& out, std::uint64_t size)
{
    while (size > 0) {
        // For 150000 bytes the blocks are 65536, 65536 and 18928.
        size_t block = size_t(std::min<std::uint64_t>(size, kReadBlock));
        size_t old = out.size();
        // The buffer grows before the read, so after a failure it ends in bytes that never
        // arrived. The caller must discard it when false is returned.
        out.resize(old + block);
        if (!stream.read(out.data() + old, std::streamsize(block))) {
            return false;
        }
        size -= block;
    }
    return true;
}

// Record fields are little-endian, unlike the big-endian values of read_unsigned. Building them
// byte by byte makes the result independent of host byte order and of the pointer's alignment.
std::uint16_t s_Get16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t s_Get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
           (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void s_Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
}

void s_Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = (unsigned char)(v >> (8 * i));
    }
}

// The offsets must mirror s_EncodeRecord. Nothing is validated here: the indices are taken as
// stored, and x_Read compares them with the pools afterwards.
void s_DecodeRecord(const unsigned char* p, SSNP_Info& snp)
{
    snp.m_ToPosition = s_Get32(p);
    snp.m_FeatId = Int4(s_Get32(p + 4));
    snp.m_Flags = p[8];
    snp.m_PositionDelta = p[9];
    snp.m_CommentIndex = p[10];
    snp.m_Weight = p[11];
    snp.m_ExtraIndex = s_Get16(p + 12);
    snp.m_QualityCodesIndex = s_Get16(p + 14);
    for (int i = 0; i < SSNP_Info::kMax_AllelesCount; ++i) {
        snp.m_AllelesIndices[i] = s_Get16(p + 16 + 2 * i);
    }
}

void s_EncodeRecord(const SSNP_Info& snp, unsigned char* p)
{
    s_Put32(p, snp.m_ToPosition);
    // The cast to unsigned, reversed by the Int4 cast in s_DecodeRecord, carries a negative id
    // through bit for bit.
    s_Put32(p + 4, std::uint32_t(snp.m_FeatId));
    p[8] = snp.m_Flags;
    p[9] = snp.m_PositionDelta;
    p[10] = snp.m_CommentIndex;
    p[11] = snp.m_Weight;
    s_Put16(p + 12, snp.m_ExtraIndex);
    s_Put16(p + 14, snp.m_QualityCodesIndex);
    for (int i = 0; i < SSNP_Info::kMax_AllelesCount; ++i) {
        s_Put16(p + 16 + 2 * i, snp.m_AllelesIndices[i]);
    }
}


const size_t kSnpTypes = SSNP_Info::eSnpParse_Count;

// Parses on several threads add to these at once.
std::atomic<Uint8> s_TotalCounts[kSnpTypes];

// Types with a zero count are left out, so an empty set of counts prints just a blank line.
void s_PrintCounts(std::ostream& out, const Uint8 (&counts)[kSnpTypes])
{
    Uint8 total = 0;
    for (Uint8 n : counts) {
        total += n;
    }
    for (size_t i = 0; i < kSnpTypes; ++i) {
        if (counts[i]) {
            // Rounds to the nearest percent: 1 of 3 gives 33 and 2 of 3 gives 67. The total cannot
            // be zero here because this count is already part of it.
            int percent = int(double(counts[i]) * 100 / double(total) + 0.5);
            out << std::setw(40) << SSNP_Info::s_SNP_Type_Label[i] << ": "
                << std::setw(6) << counts[i] << "  " << std::setw(3) << percent << "%\n";
        }
    }
    out << std::endl;
}

bool s_PrintStatistics(void)
{
    static VORN_PARAM_TYPE(VELBRIN, SNP_TABLE_STAT) s_Value;
    return s_Value.Get();
}

// Remembers which Seq-annot is being read, so that CSNP_Ftable_hook, called from inside this read,
// knows the owner of the feature table.
class CSeq_annot_hook : public CReadObjectHook
{
public:
    void ReadObject(CObjectIStream& in, const CObjectInfo& object) override
    {
        m_Seq_annot.Reset();
        // The cast holds only for this exact type. For another type the pointer stays null.
        if (object.GetTypeInfo() == CSeq_annot::GetTypeInfo()) {
            m_Seq_annot.Reset(static_cast<CSeq_annot*>(object.GetObjectPtr()));
        }
        // The feature table hook fires within this call, so the pointer has to be set before it
        // and is dropped only after it.
        DefaultRead(in, object);
        m_Seq_annot.Reset();
    }

    CRef<CSeq_annot> m_Seq_annot;
};

// Takes the feature table one element at a time and splits it between the SNP table and the
// ordinary list. It keeps plain references to both, so they must outlive the hook.
class CSNP_Seq_feat_hook : public CReadContainerElementHook
{
public:
    CSNP_Seq_feat_hook(CSeq_annot_SNP_Info& annot_snp_info, CSeq_annot::TData::TFtable& ftable)
        : m_Seq_annot_SNP_Info(annot_snp_info), m_Ftable(ftable)
    {
        std::fill(std::begin(m_Count), std::end(m_Count), 0);
    }

    // Statistics are printed here because the counts are complete only once the container has been
    // read. The cumulative totals therefore grow only while printing is enabled.
    ~CSNP_Seq_feat_hook(void) override
    {
        if (!s_PrintStatistics()) {
            return;
        }
        static std::mutex s_PrintMutex;
        // Keeps the lines of one report together when several threads finish tables at the same
        // time.
        std::lock_guard<std::mutex> guard(s_PrintMutex);
        std::cout << "CSeq_annot_SNP_Info statistic (gi = "
                  << (m_Seq_annot_SNP_Info.HasSeq_id()
                      ? m_Seq_annot_SNP_Info.GetSeq_id().AsFastaString() : std::string())
                  << "):\n";
        s_PrintCounts(std::cout, m_Count);
        Uint8 totals[kSnpTypes];
        for (size_t i = 0; i < kSnpTypes; ++i) {
            // fetch_add returns the value before the addition, so the own count is added again for
            // display: with 10 stored and 3 new, 13 is stored and 13 is printed.
            totals[i] = s_TotalCounts[i].fetch_add(m_Count[i]) + m_Count[i];
        }
        std::cout << "cumulative CSeq_annot_SNP_Info statistic:\n";
        s_PrintCounts(std::cout, totals);
    }

    void ReadContainerElement(CObjectIStream& in, const CObjectInfo& /*ftable*/) override
    {
        // One feature object serves as the read buffer until an element has to be kept.
        if (!m_Feat) {
            m_Feat.Reset(new CSeq_feat);
        }
        in.ReadObject(m_Feat.GetPointer(), CSeq_feat::GetTypeInfo());
        SSNP_Info snp_info;
        SSNP_Info::ESnpParseStatus status = snp_info.ParseSeq_feat(*m_Feat, m_Seq_annot_SNP_Info);
        ++m_Count[status];
        // A simple feature now lives in its record, so its object can be reused for the next
        // element.
        if (status == SSNP_Info::eSnpParse_Simple) {
            m_Seq_annot_SNP_Info.x_AddSNP(snp_info);
        }
        else {
            m_Ftable.push_back(m_Feat);
            // The list now shares this object. Without the reset the next element would be read
            // over the feature just stored.
            m_Feat.Reset();
        }
    }

private:
    CSeq_annot_SNP_Info&            m_Seq_annot_SNP_Info;
    CSeq_annot::TData::TFtable&     m_Ftable;
    CRef<CSeq_feat>                 m_Feat;
    Uint8                           m_Count[kSnpTypes];
};

// Replaces the default reading of the "ftable" variant: builds a table for the current annotation,
// feeds it through CSNP_Seq_feat_hook, and registers it in the set info.
class CSNP_Ftable_hook : public CReadChoiceVariantHook
{
public:
    CSNP_Ftable_hook(CTSE_SetObjectInfo& set_info, CSeq_annot_hook& annot_hook)
        : m_SetObjectInfo(&set_info), m_Seq_annot_hook(&annot_hook) {}

    void ReadChoiceVariant(CObjectIStream& in, const CObjectInfoCV& variant) override
    {
        // Relies on CSeq_annot_hook having set the pointer, so both hooks must be installed on the
        // same stream.
        CSeq_annot& annot = *m_Seq_annot_hook->m_Seq_annot;
        CRef<CSeq_annot_SNP_Info> snp_info(new CSeq_annot_SNP_Info(annot));
        CObjectInfo ftable_info = variant.GetVariant();
        CSeq_annot::TData::TFtable& ftable =
            *static_cast<CSeq_annot::TData::TFtable*>(ftable_info.GetObjectPtr());
        {
            // The narrow scope gives up this reference to the element hook before x_FinishParsing
            // runs, because the hook reports its statistics on destruction.
            CRef<CSNP_Seq_feat_hook> feat_hook(new CSNP_Seq_feat_hook(*snp_info, ftable));
            ftable_info.ReadContainer(in, *feat_hook);
        }
        snp_info->x_FinishParsing();
        // An annotation without simple SNPs gets no map entry. ParseAnnot reads a missing entry as
        // an empty table.
        if (!snp_info->empty()) {
            m_SetObjectInfo->m_Seq_annot_InfoMap[CConstRef<CSeq_annot>(&annot)]
                .m_SNP_annot_Info = snp_info;
        }
    }

private:
    CRef<CTSE_SetObjectInfo> m_SetObjectInfo;
    CRef<CSeq_annot_hook>    m_Seq_annot_hook;
};

CObjectTypeInfoCV s_FtableVariant(void)
{
    CObjectTypeInfo annot_type(CSeq_annot::GetTypeInfo());
    CObjectTypeInfo data_type =
        CObjectTypeInfoMI(annot_type, annot_type.FindMemberIndex("data")).GetMemberType();
    // The member may be described as a pointer to the choice. It is unwrapped first because the
    // variant is looked up on the choice type itself.
    if (data_type.GetTypeFamily() == eTypeFamilyPointer) {
        data_type = data_type.GetPointedType();
    }
    return CObjectTypeInfoCV(data_type.GetChoiceTypeInfo(), data_type.FindVariantIndex("ftable"));
}

// Numbers the annotations in the order they are written. The multi-table Write stores these
// numbers to tie each table to its annotation, as pointers mean nothing in a stream.
class CSeq_annot_WriteHook : public CWriteObjectHook
{
public:
    typedef std::map<const CSeq_annot*, std::uint32_t> TIndex;

    void WriteObject(CObjectOStream& out, const CConstObjectInfo& object) override
    {
        const CSeq_annot* annot = static_cast<const CSeq_annot*>(object.GetObjectPtr());
        // The size is taken before the insertion, so the first annotation gets 0. Numbering
        // happens before DefaultWrite, just as CSeq_annot_ReadHook appends before DefaultRead;
        // moving either call would break the match between the two orders.
        m_Index.emplace(annot, std::uint32_t(m_Index.size()));
        DefaultWrite(out, object);
    }

    TIndex m_Index;
};

// Collects annotations in reading order, so that a stored number can be used directly as a
// position in the vector.
class CSeq_annot_ReadHook : public CReadObjectHook
{
public:
    void ReadObject(CObjectIStream& in, const CObjectInfo& object) override
    {
        m_Seq_annots.push_back(CRef<CSeq_annot>(static_cast<CSeq_annot*>(object.GetObjectPtr())));
        DefaultRead(in, object);
    }

    std::vector<CRef<CSeq_annot>> m_Seq_annots;
};

} // namespace


// Strings go out in pool order because records refer to them by position.
void StoreIndexedStringsTo(CVornOstream& stream, const CIndexedStrings& strings)
{
    write_size(stream, strings.GetSize());
    for (size_t i = 0; i < strings.GetSize(); ++i) {
        write_string(stream, strings.GetString(i));
    }
}

void LoadIndexedStringsFrom(CVornIstream& stream, CIndexedStrings& strings,
                            size_t max_index, size_t max_length)
{
    strings.Clear();
    size_t count = read_size(stream, "SNP table strings count");
    // max_index is the highest usable index, so the pool may hold one string more: with a
    // max_index of 254, 255 strings pass and 256 fail. The check comes before the resize, so a
    // corrupt count cannot allocate freely.
    if (count > size_t(std::uint32_t(max_index + 1))) {
        s_Fail("SNP table string count is too big");
    }
    strings.Resize(count);
    for (size_t i = 0; i < count; ++i) {
        read_string(stream, strings.SetString(i), max_length);
    }
}

// All elements have one size, so the pool is stored as a single run of bytes. An element size of
// zero stands for an empty pool, and nothing follows it.
void StoreIndexedOctetStringsTo(CVornOstream& stream, const CIndexedOctetStrings& strings)
{
    size_t element_size = strings.GetElementSize();
    write_size(stream, element_size);
    if (element_size) {
        const CIndexedOctetStrings::TOctetString& total = strings.GetTotalString();
        write_size(stream, total.size());
        stream.write(total.data(), std::streamsize(total.size()));
    }
}

void LoadIndexedOctetStringsFrom(CVornIstream& stream, CIndexedOctetStrings& strings,
                                 size_t max_index, size_t /*max_length*/)
{
    strings.Clear();
    size_t element_size = read_size(stream, "SNP table OCTET STRING element size");
    if (!element_size) {
        return;
    }
    size_t total_size = read_size(stream, "SNP table OCTET STRING total size");
    // an element size whose full pool would not fit a size_t is refused
    // before the product is taken, so it cannot wrap
    if (element_size > SIZE_MAX / (std::uint64_t(max_index) + 1) ||
        total_size % element_size != 0 ||
        total_size / element_size > std::uint64_t(max_index) + 1) {
        s_Fail("SNP table OCTET STRING count is too big");
    }
    // The bytes are gathered in a local buffer, so the pool receives them only when complete. The
    // number of elements follows from the sizes: 12 bytes with element size 4 make three.
    CIndexedOctetStrings::TOctetString bytes;
    if (!s_ReadBounded(stream, bytes, total_size)) {
        strings.Clear();
        s_Fail("Cannot read SNP table OCTET STRING");
    }
    strings.SetTotalString(element_size, bytes);
}


// Reads the object with the two hooks that fill set_info. They work as a pair: the annotation hook
// supplies the owner and the feature table hook does the splitting.
void CSeq_annot_SNP_Info_Reader::Parse(CObjectIStream& in, const CObjectInfo& object,
                                       CTSE_SetObjectInfo& set_info)
{
    CProcessor::SetSNPReadHooks(in);
    // With SNP tables switched off the object is read whole, features included, and set_info is
    // left untouched.
    if (!CProcessor::TrySNPTable()) {
        in.Read(object);
        return;
    }
    CRef<CSeq_annot_hook> annot_hook(new CSeq_annot_hook);
    CRef<CSNP_Ftable_hook> ftable_hook(new CSNP_Ftable_hook(set_info, *annot_hook));
    CObjectTypeInfo annot_type(CSeq_annot::GetTypeInfo());
    CObjectTypeInfoCV ftable = s_FtableVariant();
    annot_type.SetLocalReadHook(in, annot_hook.GetPointer());
    ftable.SetLocalReadHook(in, ftable_hook.GetPointer());
    // The hooks belong to the caller's stream, which may be read again. They are removed on
    // success and on failure, or a later read would still fill this set_info.
    try {
        in.Read(object);
    }
    catch (...) {
        ftable.ResetLocalReadHook(in);
        annot_type.ResetLocalReadHook(in);
        throw;
    }
    ftable.ResetLocalReadHook(in);
    annot_type.ResetLocalReadHook(in);
}

void CSeq_annot_SNP_Info_Reader::Parse(CObjectIStream& in, CSeq_entry& tse,
                                       CTSE_SetObjectInfo& set_info)
{
    Parse(in, CObjectInfo(&tse, CSeq_entry::GetTypeInfo()), set_info);
}

CRef<CSeq_annot_SNP_Info> CSeq_annot_SNP_Info_Reader::ParseAnnot(CObjectIStream& in)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    CRef<CTSE_SetObjectInfo> set_info(new CTSE_SetObjectInfo);
    Parse(in, CObjectInfo(annot.GetPointer(), CSeq_annot::GetTypeInfo()), *set_info);
    if (!set_info->m_Seq_annot_InfoMap.empty()) {
        return set_info->m_Seq_annot_InfoMap.begin()->second.m_SNP_annot_Info;
    }
    // Reached when no simple SNP was found or when tables are switched off. The caller gets an
    // empty table built on the annotation instead of a null reference.
    return CRef<CSeq_annot_SNP_Info>(new CSeq_annot_SNP_Info(*annot));
}

// Writes one table in the order that x_Read expects: magic number, id, five pools, then the
// counted records. Stream errors are not tested here.
void CSeq_annot_SNP_Info_Reader::x_Write(CVornOstream& stream, const CSeq_annot_SNP_Info& snp_info)
{
    write_unsigned(stream, kMagic, "SNP table magic number");
    const CSeq_id& id = snp_info.GetSeq_id();
    // An id that is not a GI is stored as GI 0 followed by its FASTA text. The zero is what tells
    // x_Read that text comes next.
    int gi = id.IsGi() ? int(id.GetGi()) : 0;
    write_gi(stream, gi);
    if (gi == 0) {
        write_string(stream, id.AsFastaString());
    }
    StoreIndexedStringsTo(stream, snp_info.m_Comments);
    StoreIndexedStringsTo(stream, snp_info.m_Alleles);
    StoreIndexedStringsTo(stream, snp_info.m_Extra);
    StoreIndexedStringsTo(stream, snp_info.m_QualityCodesStr);
    StoreIndexedOctetStringsTo(stream, snp_info.m_QualityCodesOs);

    write_size(stream, snp_info.m_SNP_Set.size());
    unsigned char buf[kRecordSize];
    for (const SSNP_Info& snp : snp_info.m_SNP_Set) {
        s_EncodeRecord(snp, buf);
        stream.write(reinterpret_cast<const char*>(buf), kRecordSize);
    }
}

// Rebuilds a table written by x_Write. The pools come before the records, so once the records are
// in, their indices can be checked against the real pool sizes.
void CSeq_annot_SNP_Info_Reader::x_Read(CVornIstream& stream, CSeq_annot_SNP_Info& snp_info)
{
    snp_info.Reset();
    if (read_unsigned(stream, "SNP table magic number") != kMagic) {
        s_Fail("Incompatible version of SNP table");
    }
    int gi = read_gi(stream, "SNP table GI");
    if (gi != 0) {
        snp_info.SetGi(gi);
    }
    else {
        std::string text;
        read_string(stream, text, 256);
        CSeq_id id(text, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi);
        snp_info.SetSeq_id(id);
    }
    // Each pool is limited by the largest index a record may use and, for the text pools, by a
    // maximum string length.
    LoadIndexedStringsFrom(stream, snp_info.m_Comments, SSNP_Info::kMax_CommentIndex, 65536);
    LoadIndexedStringsFrom(stream, snp_info.m_Alleles, SSNP_Info::kMax_AlleleIndex, 256);
    LoadIndexedStringsFrom(stream, snp_info.m_Extra, SSNP_Info::kMax_ExtraIndex, 256);
    LoadIndexedStringsFrom(stream, snp_info.m_QualityCodesStr,
                           SSNP_Info::kMax_QualityCodesIndex, 32);
    LoadIndexedOctetStringsFrom(stream, snp_info.m_QualityCodesOs,
                                SSNP_Info::kMax_QualityCodesIndex, 0);

    size_t count = read_size(stream, "SNP table simple SNP count");
    CSeq_annot_SNP_Info::TSNP_Set& snps = snp_info.m_SNP_Set;
    unsigned char buf[kRecordSize * 256];
    while (snps.size() < count) {
        // Records arrive in groups of up to 256, so 600 are read as 256, 256 and 88. The set grows
        // with data that arrived, not with the announced count.
        size_t block = std::min<size_t>(count - snps.size(), 256);
        if (!stream.read(reinterpret_cast<char*>(buf), std::streamsize(block * kRecordSize))) {
            s_Fail("Cannot read SNP table simple SNPs");
        }
        for (size_t i = 0; i < block; ++i) {
            snps.emplace_back();
            s_DecodeRecord(buf + i * kRecordSize, snps.back());
        }
    }

    size_t comments = snp_info.m_Comments.GetSize();
    size_t alleles = snp_info.m_Alleles.GetSize();
    size_t extras = snp_info.m_Extra.GetSize();
    size_t qc_strs = snp_info.m_QualityCodesStr.GetSize();
    size_t qc_oss = snp_info.m_QualityCodesOs.GetSize();
    // The indices come straight from the stream and later select pool entries, so each must be
    // inside its pool or be the reserved "none" value where one exists.
    for (const SSNP_Info& snp : snps) {
        const char* error = nullptr;
        if (snp.m_CommentIndex >= comments &&
            snp.m_CommentIndex != SSNP_Info::kNo_CommentIndex) {
            error = "SNP table bad comment index";
        }
        else if (snp.m_ExtraIndex >= extras && snp.m_ExtraIndex != SSNP_Info::kNo_ExtraIndex) {
            error = "SNP table bad extra index";
        }
        else {
            // The flag bits decide which pool the quality index refers to. Having all bits of the
            // mask set names neither text nor octets and is rejected; in the default case there is
            // no quality index to check.
            switch (snp.m_Flags & SSNP_Info::fSnpQualityKind) {
            case SSNP_Info::fSnpQualityText:
                if (snp.m_QualityCodesIndex >= qc_strs) {
                    error = "SNP table bad quality code str index";
                }
                break;
            case SSNP_Info::fSnpQualityOctets:
                if (snp.m_QualityCodesIndex >= qc_oss) {
                    error = "SNP table bad quality code os index";
                }
                break;
            case SSNP_Info::fSnpQualityKind:
                error = "SNP table bad quality code type";
                break;
            default:
                break;
            }
        }
        // The loop condition tests the error first, so an earlier error skips the alleles and the
        // first bad allele ends the search.
        for (int i = SSNP_Info::kMax_AllelesCount - 1; !error && i >= 0; --i) {
            size_t index = snp.m_AllelesIndices[i];
            if (index >= alleles && index != SSNP_Info::kNo_AlleleIndex) {
                error = "SNP table bad allele index";
            }
        }
        if (error) {
            // The table is emptied before the throw, so the caller is not left holding records
            // with bad indices.
            snp_info.Reset();
            s_Fail(error);
        }
    }
}

// Single-table layout: the table first, then the remaining annotation as binary ASN.1 on the same
// stream.
void CSeq_annot_SNP_Info_Reader::Write(CVornOstream& stream, const CSeq_annot_SNP_Info& snp_info)
{
    x_Write(stream, snp_info);
    std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
    out->Write(&snp_info.GetRemainingSeq_annot(), CSeq_annot::GetTypeInfo());
    out->Close();
}

void CSeq_annot_SNP_Info_Reader::Read(CVornIstream& stream, CSeq_annot_SNP_Info& snp_info)
{
    x_Read(stream, snp_info);
    CRef<CSeq_annot> annot(new CSeq_annot);
    {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnBinary, stream));
        CProcessor::SetSNPReadHooks(*in);
        in->Read(annot.GetPointer(), CSeq_annot::GetTypeInfo());
        in->Close();
    }
    // Checks the underlying stream as well, before the annotation is accepted.
    if (stream.fail()) {
        s_Fail("Bad format of SNP table");
    }
    // Attached last, so a failed read does not leave a partly read annotation in the table.
    snp_info.m_Seq_annot = annot;
}

// Multi-table layout: magic number, the whole object, the number of tables, then for each table
// its annotation number and its data. The object goes first because writing it is what assigns the
// numbers.
void CSeq_annot_SNP_Info_Reader::Write(CVornOstream& stream, const CConstObjectInfo& object,
                                       const CTSE_SetObjectInfo& set_info)
{
    write_unsigned(stream, kMagic, "SNP table magic number");
    CRef<CSeq_annot_WriteHook> hook(new CSeq_annot_WriteHook);
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
        out->SetFlags(out->GetFlags() | CObjectOStream::fNoAutoFlush);
        CObjectTypeInfo type(CSeq_annot::GetTypeInfo());
        type.SetLocalWriteHook(*out, hook.GetPointer());
        out->Write(object);
        type.ResetLocalWriteHook(*out);
        out->Close();
    }
    write_unsigned(stream, set_info.m_Seq_annot_InfoMap.size(), "number of SNP table annots");
    for (const auto& entry : set_info.m_Seq_annot_InfoMap) {
        auto found = hook->m_Index.find(entry.first.GetPointer());
        // A table whose annotation was not part of the written object has no number, so a reader
        // could not attach it.
        if (found == hook->m_Index.end()) {
            s_Fail("Orphan CSeq_annot_SNP_Info");
        }
        write_unsigned(stream, found->second, "SNP table annot index");
        x_Write(stream, *entry.second.m_SNP_annot_Info);
    }
    // The low-level writers do not test the stream. Its error state persists, so this one check
    // covers the writes before it.
    if (!stream) {
        s_Fail("SNP table store failed");
    }
}

void CSeq_annot_SNP_Info_Reader::Read(CVornIstream& stream, const CObjectInfo& object,
                                      CTSE_SetObjectInfo& set_info)
{
    if (read_unsigned(stream, "SNP table magic number") != kMagic) {
        s_Fail("Incompatible version of SNP table");
    }
    // The object must be read through this hook before the tables, which name their annotations by
    // position in the hook's list.
    CRef<CSeq_annot_ReadHook> hook(new CSeq_annot_ReadHook);
    {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnBinary, stream));
        CObjectTypeInfo type(CSeq_annot::GetTypeInfo());
        type.SetLocalReadHook(*in, hook.GetPointer());
        in->Read(object);
        type.ResetLocalReadHook(*in);
        in->Close();
    }
    std::uint32_t count = read_unsigned(stream, "number of SNP table annots");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t index = read_unsigned(stream, "SNP table annot index");
        // Refuses a number beyond the annotations that were really read, before it is used as a
        // vector position.
        if (index >= hook->m_Seq_annots.size()) {
            s_Fail("Orphan CSeq_annot_SNP_Info");
        }
        CSeq_annot& annot = *hook->m_Seq_annots[index];
        CTSE_SetObjectInfo::SSeq_annot_Info& info =
            set_info.m_Seq_annot_InfoMap[CConstRef<CSeq_annot>(&annot)];
        // A second table for the same annotation would replace the first one without notice.
        if (info.m_SNP_annot_Info) {
            s_Fail("Duplicate CSeq_annot_SNP_Info");
        }
        CRef<CSeq_annot_SNP_Info> snp_info(new CSeq_annot_SNP_Info);
        info.m_SNP_annot_Info = snp_info;
        x_Read(stream, *snp_info);
        // Set after x_Read, because that call begins by resetting the table.
        snp_info->m_Seq_annot.Reset(&annot);
    }
}

} // namespace objects
} // namespace vorn
