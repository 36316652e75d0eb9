// One volume: lazy opening of its files, lengths, raw residues and their
// decoding.

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn {

const unsigned char SeqDB_vornna8_to_tovinna8[16] = {15, 0, 1, 6, 2, 4, 9, 13,
                                                     3, 8, 5, 12, 7, 11, 10, 14};

namespace {

const char kProtMaskLetter = 21;
const char kNuclMaskLetter = 14;
// Partial decoding pays only for sequences longer than this.
const int kPartialDecodeMin = 10240;
const char kRangeMarker = static_cast<char>(201);

// The four 4-bit codes of every packed byte, built once.
struct SNa2Expansion {
    unsigned char codes[256][4];
    SNa2Expansion(void)
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 4; ++k)
                codes[b][k] = static_cast<unsigned char>(1 << ((b >> (6 - 2 * k)) & 3));
    }
};

const SNa2Expansion& s_Na2Expansion(void)
{
    static const SNa2Expansion table;
    return table;
}

// Output index of sequence position p is p - base.
void s_UnpackNa2Region(const unsigned char* packed, char* out, std::int64_t base,
                       std::int64_t b, std::int64_t e)
{
    const SNa2Expansion& x = s_Na2Expansion();
    for (std::int64_t p = b; p < e; ++p)
        out[p - base] = static_cast<char>(x.codes[packed[p >> 2]][p & 3]);
}

void s_ApplyAmbiguityRuns(const std::vector<int>& amb, char* out, std::int64_t base,
                          std::int64_t b, std::int64_t e)
{
    if (amb.empty())
        return;
    const std::uint32_t header = static_cast<std::uint32_t>(amb[0]);
    const bool new_format = (header & 0x80000000u) != 0;
    const std::uint64_t words = new_format ? (header & 0x7FFFFFFFu) : header;
    const size_t step = new_format ? 2 : 1;
    // A count larger than the table is cut to the words that are there.
    for (size_t i = 1; i <= words && i + step - 1 < amb.size(); i += step) {
        const std::uint32_t w = static_cast<std::uint32_t>(amb[i]);
        const char code = static_cast<char>(w >> 28);
        std::int64_t run, start;
        if (new_format) {
            run = ((w >> 16) & 0xFFF) + 1;
            start = amb[i + 1];
        } else {
            run = ((w >> 24) & 0xF) + 1;
            start = w & 0xFFFFFF;
        }
        if (start + run <= b)
            continue;
        if (start >= e)
            break;
        for (std::int64_t p = std::max(start, b); p < std::min(start + run, e); ++p)
            out[p - base] = code;
    }
}

void s_MaskRegion(const CSeqDB::TSequenceRanges* masks, char letter, char* out,
                  std::int64_t base, std::int64_t b, std::int64_t e)
{
    if (!masks || masks->empty())
        return;
    size_t i = 0;
    while (i < masks->size() && (*masks)[i].second <= b)
        ++i;
    for (; i < masks->size() && (*masks)[i].first < e; ++i)
        for (std::int64_t p = std::max<std::int64_t>((*masks)[i].first, b);
             p < std::min<std::int64_t>((*masks)[i].second, e); ++p)
            out[p - base] = letter;
}

void s_ToTovinna(char* out, std::int64_t base, std::int64_t b, std::int64_t e)
{
    for (std::int64_t p = b; p < e; ++p)
        out[p - base] =
            static_cast<char>(SeqDB_vornna8_to_tovinna8[static_cast<unsigned char>(out[p - base]) & 15]);
}

std::vector<int> s_ReadWords(const char* p, size_t count)
{
    std::vector<int> words(count);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < count; ++i, u += 4)
        words[i] = static_cast<int>((std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16)
                                    | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]));
    return words;
}

}  // namespace

void CSeqDBRangeList::SetRanges(const TRangeList& ranges, bool append_ranges, bool cache_data)
{
    if (append_ranges)
        m_Ranges.insert(ranges.begin(), ranges.end());
    else
        m_Ranges = ranges;
    m_CacheData = cache_data;
}

CSeqDBVol::CSeqDBVol(CSeqDBAtlas& atlas, const std::string& name, char prot_nucl,
                     CSeqDBGiList* user_gilist, CSeqDBNegativeList* neg_list, int vol_start,
                     CSeqDBLockHold& /*locked*/)
    : m_Atlas(atlas), m_IsAA(prot_nucl == 'p'), m_VolName(name), m_VolStart(vol_start),
      m_VolEnd(vol_start), m_SeqFileOpened(false)
{
    x_CheckIdLists(user_gilist, neg_list);
    m_Idx.Reset(new CSeqDBIdxFile(atlas, name, prot_nucl));
    m_VolEnd = m_VolStart + m_Idx->GetNumOIDs();
}

CSeqDBVol::~CSeqDBVol(void) {}

void CSeqDBVol::x_CheckIdLists(const CSeqDBGiList* user_gilist,
                               const CSeqDBNegativeList* neg_list)
{
    if (user_gilist || neg_list)
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Error: identifier lists are not supported by this reader yet.");
}

void CSeqDBVol::OpenSeqFile(CSeqDBLockHold& /*locked*/) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
}

void CSeqDBVol::x_OpenSeqFile(void) const
{
    m_SeqFileOpened = true;
    if (m_Idx->GetNumOIDs() != 0)
        m_Seq.Reset(new CSeqDBSeqFile(m_Atlas, m_VolName, m_IsAA ? 'p' : 'n'));
}

void CSeqDBVol::x_SeqRange(int oid, TIndx& start, TIndx& end) const
{
    m_Idx->GetSeqStartEnd(oid, start, end);
    const TIndx next = m_IsAA ? end : TIndx(m_Idx->x_GetSeqEntry(oid + 1));
    // A protein sequence is followed by its separator, a nucleotide one by
    // at least its last packed byte; either way start < end <= next.
    if (!(start < end && end <= next && next <= m_Seq->GetFileLength()))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_Seq->GetFileName()
                                 + ") is damaged: the offsets of OID " + std::to_string(oid)
                                 + " lie outside its " + std::to_string(m_Seq->GetFileLength())
                                 + " bytes.");
}

int CSeqDBVol::GetSeqLengthProt(int oid, CSeqDBLockHold& /*locked*/) const
{
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    return static_cast<int>(end - start - 1);
}

int CSeqDBVol::GetSeqLengthExact(int oid, CSeqDBLockHold& /*locked*/) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    x_SeqRange(oid, start, end);
    const char* last = m_Seq->GetFileDataPtr(end - 1, end);
    return static_cast<int>(4 * (end - start - 1) + (*last & 3));
}

int CSeqDBVol::GetSeqLengthApprox(int oid, CSeqDBLockHold& /*locked*/) const
{
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    return static_cast<int>(4 * (end - start - 1) + (oid & 3));
}

int CSeqDBVol::x_GetSequence(int oid, const char** buffer) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    if (oid < 0 || oid >= m_Idx->GetNumOIDs())
        return -1;
    TIndx start = 0, end = 0;
    x_SeqRange(oid, start, end);
    const char* p = m_Seq->GetFileDataPtr(start, end);
    *buffer = p;
    if (m_IsAA)
        return static_cast<int>(end - 1 - start);
    return static_cast<int>(4 * (end - start - 1) + (p[end - start - 1] & 3));
}

void CSeqDBVol::GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length,
                                  int* amb_length, CSeqDBLockHold& /*locked*/) const
{
    if (buffer)
        *buffer = nullptr;
    if (seq_length)
        *seq_length = 0;
    if (amb_length)
        *amb_length = 0;
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    const TIndx next = m_Idx->x_GetSeqEntry(oid + 1);
    if (m_IsAA)
        end = next - 1;
    if (end == start || next < end)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get sequence data.");
    TIndx checked_start = 0, checked_end = 0;
    x_SeqRange(oid, checked_start, checked_end);
    if (amb_length)
        *amb_length = static_cast<int>(m_IsAA ? 0 : next - end);
    if (seq_length)
        *seq_length = static_cast<int>(end - start);
    if (buffer)
        *buffer = m_Seq->GetFileDataPtr(start, next);
}

int CSeqDBVol::GetOidAtOffset(int first_seq, std::uint64_t residue,
                              CSeqDBLockHold& /*locked*/) const
{
    const int num_oids = m_Idx->GetNumOIDs();
    if (first_seq < 0 || first_seq >= num_oids)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "OID not in valid range.");
    if (residue >= m_Idx->GetVolumeLength())
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Residue offset not in valid range.");
    if (!m_IsAA) {
        const std::uint64_t end_of_bytes = m_Idx->x_GetSeqEntry(num_oids);
        const double scaled = double(residue) * double(end_of_bytes)
                              / double(m_Idx->GetVolumeLength());
        residue = end_of_bytes == 0 ? 0
                                    : std::min<std::uint64_t>(std::uint64_t(scaled),
                                                              end_of_bytes - 1);
    }
    int lo = first_seq, hi = num_oids - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        std::uint64_t key = m_Idx->x_GetSeqEntry(mid);
        if (m_IsAA)
            key = key >= std::uint64_t(mid) ? key - mid : 0;
        if (key < residue)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::uint32_t CSeqDBVol::x_GetSeqResidueOffset(int oid) const
{
    if (oid < 0 || oid > m_Idx->GetNumOIDs())
        SeqDB_ThrowException(CSeqDBException::eArgErr, "OID not in valid range.");
    return m_Idx->x_GetSeqEntry(oid);
}

char* CSeqDBVol::x_AllocType(size_t length, ESeqDBAllocType alloc_type,
                             CSeqDBLockHold& locked) const
{
    switch (alloc_type) {
    case eAllocMalloc: {
        char* p = static_cast<char*>(malloc(length + 16));
        if (!p)
            SeqDB_ThrowException(CSeqDBException::eAllocErr,
                                 "CSeqDBAtlas::Alloc: allocation failed.");
        return p;
    }
    case eAllocNew:
        return new char[length + 16];
    default:
        return m_Atlas.Alloc(length + 32, locked, false);
    }
}

int CSeqDBVol::GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                           SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                           CSeqDBLockHold& locked) const
{
    char* buf = nullptr;
    const int n = x_GetAmbigSeq(oid, &buf, nucl_code, alloc_type, region, masks, locked);
    *buffer = buf;
    return n;
}

int CSeqDBVol::x_GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                             SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                             CSeqDBLockHold& locked) const
{
    const char* stored = nullptr;
    const int length = x_GetSequence(oid, &stored);
    std::int64_t begin = 0, end = length;
    if (region) {
        // A slice starting before the sequence would read before it.
        if (region->end > length || region->begin < 0)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Error: region beyond sequence range.");
        begin = region->begin;
        end = region->end;
    }
    const std::int64_t n = end - begin;
    if (n <= 0)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: could not get sequence or range.");

    if (m_IsAA) {
        char* out = x_AllocType(n, alloc_type, locked);
        memcpy(out, stored + begin, n);
        s_MaskRegion(masks, kProtMaskLetter, out, begin, begin, end);
        if (masks)
            masks->clear();
        *buffer = out;
        return static_cast<int>(n);
    }

    const bool tovinna = nucl_code == 1;
    char* out = x_AllocType(tovinna ? n + 2 : n, alloc_type, locked);
    const std::int64_t base = tovinna ? begin - 1 : begin;
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(stored);
    std::vector<int> amb;
    try {
        x_GetAmbChar(oid, amb);
    } catch (...) {
        if (alloc_type == eAllocMalloc)
            free(out);
        else if (alloc_type == eAllocNew)
            delete[] out;
        else
            m_Atlas.x_RetRegion(out);
        throw;
    }

    auto decode = [&](std::int64_t b, std::int64_t e) {
        s_UnpackNa2Region(packed, out, base, b, e);
        s_ApplyAmbiguityRuns(amb, out, base, b, e);
        s_MaskRegion(masks, kNuclMaskLetter, out, base, b, e);
        if (tovinna)
            s_ToTovinna(out, base, b, e);
    };

    auto cached = m_RangeCache.find(oid);
    if (!region && cached != m_RangeCache.end() && !cached->second->GetRanges().empty()
        && n > kPartialDecodeMin) {
        const CSeqDBRangeList::TRangeList& ranges = cached->second->GetRanges();
        for (const auto& r : ranges) {
            // Markers only inside the sequence.
            if (r.first > 0 && r.first <= length)
                out[r.first - 1 - base] = kRangeMarker;
            if (r.second >= 0 && r.second < length)
                out[r.second - base] = kRangeMarker;
        }
        for (const auto& r : ranges) {
            const std::int64_t b = std::max(r.first, 0);
            const std::int64_t e = std::min(r.second, length);
            if (b < e)
                decode(b, e);
        }
    } else {
        decode(begin, end);
    }
    if (tovinna) {
        out[0] = 15;
        out[n + 1] = 15;
    }
    if (masks)
        masks->clear();
    *buffer = out;
    return static_cast<int>(n);
}

void CSeqDBVol::x_GetAmbChar(int oid, std::vector<int>& ambchars) const
{
    if (m_IsAA)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get ambiguity data.");
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    m_Idx->GetAmbStartEnd(oid, start, end);
    if (end < start)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get ambiguity data.");
    ambchars.clear();
    if (end == start)
        return;
    const size_t words = static_cast<size_t>((end - start) / 4);
    if (words == 0)
        return;
    ambchars = s_ReadWords(m_Seq->GetFileDataPtr(start, start + 4 * TIndx(words)), words);
}

void CSeqDBVol::SetOffsetRanges(int oid, const CSeqDBRangeList::TRangeList& offset_ranges,
                                bool append_ranges, bool cache_data,
                                CSeqDBLockHold& /*locked*/)
{
    if (offset_ranges.empty() && !append_ranges && !cache_data) {
        m_RangeCache.erase(oid);
        return;
    }
    CRef<CSeqDBRangeList>& entry = m_RangeCache[oid];
    if (entry.NotEmpty()) {
        if (entry->GetRanges().empty() && offset_ranges.empty() && !cache_data)
            m_RangeCache.erase(oid);
        else
            entry->SetRanges(offset_ranges, append_ranges, cache_data);
    } else if (offset_ranges.empty() && !cache_data) {
        m_RangeCache.erase(oid);
    } else {
        entry.Reset(new CSeqDBRangeList);
        entry->SetRanges(offset_ranges, append_ranges, cache_data);
    }
}

void CSeqDBVol::FlushOffsetRangeCache(CSeqDBLockHold& /*locked*/)
{
    m_RangeCache.clear();
}

CTempString CSeqDBVol::x_GetHdrAsn1Binary(int oid, CSeqDBLockHold& /*locked*/) const
{
    SeqDB_ThrowException(CSeqDBException::eFileErr,
                         "Error: no header data: definition lines of OID " + std::to_string(oid)
                             + " in volume " + m_VolName + " are not readable yet.");
}

void CSeqDBVol::UnLease(void)
{
    m_Idx->UnLease();
    if (m_Seq.NotEmpty())
        m_Seq->UnLease();
}

void SeqDB_UnpackAmbiguities(const CTempString& sequence, const CTempString& ambiguities,
                             std::string& result)
{
    result.clear();
    if (sequence.empty())
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: packed sequence data is not valid.");
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(sequence.data());
    const std::int64_t length =
        4 * std::int64_t(sequence.size() - 1) + (packed[sequence.size() - 1] & 3);
    if (length == 0)
        return;
    const std::vector<int> amb = s_ReadWords(ambiguities.data(), ambiguities.size() / 4);
    std::string out(static_cast<size_t>(length), '\0');
    s_UnpackNa2Region(packed, &out[0], 0, 0, length);
    s_ApplyAmbiguityRuns(amb, &out[0], 0, 0, length);
    result.swap(out);
}

}  // namespace vorn
