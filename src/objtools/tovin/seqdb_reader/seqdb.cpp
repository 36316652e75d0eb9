// The public database: argument checks, the molecule type, conveniences
// over the implementation's primitives, the iterator and the extended
// interface; the range list shared with the engine; headers read back out
// of a Bioseq.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornfile.hpp>
#include <fstream>
#include <iterator>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_vector.hpp>

#include "seqdbimpl.hpp"

#include <util/sequtil/sequtil_convert.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <serial/objistr.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vorn {

using objects::CSeq_id;
using objects::CTovin_def_line_set;

// Puts a thin public layer over CSeqDBImpl: constructors turn their arguments into one
// implementation object held in m_Impl, and later calls are mainly passed to it or built from a
// few of its primitives. Lookups meet at the OID, so a GI, PIG or sequence id is first mapped to
// an OID and then to headers, residues or a Bioseq. Sequence buffers obtained here are borrowed
// and have to be handed back through the matching Ret call, which is the pattern CSeqDBIter and
// GetSequenceAsString follow. An unknown molecule type is settled by trying protein first and
// nucleotide second.
const std::string CSeqDB::kOidNotFound("OID not found");
// The static GetDate parses the date text stored in a volume's index with this layout, so it has
// to agree with what those files contain, including the double space before the hour.
const std::string CSeqDB::kTovinDbDateFormat("b d, Y  H:m P");

namespace {

// One octet string is decoded in place; several are joined first.
CRef<CTovin_def_line_set> s_DecodeDeflineOctets(const objects::CUser_field::TData::TOss& octets)
{
    // Declared outside the branch because data may point into it; it has to live until the stream
    // has finished reading.
    std::string joined;
    const char* data = nullptr;
    size_t size = 0;
    if (octets.size() == 1) {
        data = octets.front()->data();
        size = octets.front()->size();
    } else {
        // The chunks are parts of one encoded message, so they are appended in list order before
        // decoding.
        for (const std::vector<char>* os : octets)
            joined.append(os->begin(), os->end());
        data = joined.data();
        size = joined.size();
    }
    CRef<CTovin_def_line_set> set(new CTovin_def_line_set);
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, data, size));
    in->Read(set.GetPointer(), set->GetThisTypeInfo());
    return set;
}

// Maps the public type to the one-letter code of the implementation. The '-' does not name a
// molecule type: s_SeqDBInit takes it as the signal to try both. A value outside the enumeration
// falls past the switch and throws.
char s_GetSeqTypeChar(CSeqDB::ESeqType type)
{
    switch (type) {
    case CSeqDB::eProtein:
        return 'p';
    case CSeqDB::eNucleotide:
        return 'n';
    case CSeqDB::eUnknown:
        return '-';
    }
    SeqDB_ThrowException(CSeqDBException::eArgErr, "Invalid sequence type specified.");
}

std::string s_JoinNames(const std::vector<std::string>& dbs)
{
    std::string joined;
    SeqDB_CombineAndQuote(dbs, joined);
    return joined;
}

// The name is checked before the type; an unknown type is tried as
// protein, then as nucleotide.
CSeqDBImpl* s_SeqDBInit(const std::string& dbname, CSeqDB::ESeqType seqtype, int oid_begin,
                        int oid_end, bool use_mmap, CSeqDBGiList* gi_list,
                        CSeqDBNegativeList* neg_list, const CSeqDBIdSet& idset = CSeqDBIdSet())
{
    // Tested before anything is allocated, so an empty name is reported as an argument error
    // rather than as a failed open.
    if (dbname.empty())
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Database name is required.");
    const char prot_nucl = s_GetSeqTypeChar(seqtype);
    // A definite type gets a single attempt, and its exception goes straight to the caller. The
    // raw pointer returned here is taken over by the m_Impl of the constructor that called.
    if (prot_nucl != '-')
        return new CSeqDBImpl(dbname, prot_nucl, oid_begin, oid_end, use_mmap, gi_list, neg_list,
                              idset);
    // Only a CSeqDBException leads to the second attempt; other exceptions, such as
    // std::bad_alloc, pass through. If nucleotide fails as well, the caller sees that second error
    // and the protein one is lost.
    try {
        return new CSeqDBImpl(dbname, 'p', oid_begin, oid_end, use_mmap, gi_list, neg_list, idset);
    } catch (const CSeqDBException&) {
        return new CSeqDBImpl(dbname, 'n', oid_begin, oid_end, use_mmap, gi_list, neg_list, idset);
    }
}

}  // namespace

// Passes 0, 0 as the OID range and turns memory mapping on; the overload with explicit OIDs lets
// the caller choose both.
CSeqDB::CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBGiList* gi_list)
    : m_Impl(s_SeqDBInit(dbname, seqtype, 0, 0, true, gi_list, nullptr))
{
}

CSeqDB::CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBNegativeList* neg_list)
    : m_Impl(s_SeqDBInit(dbname, seqtype, 0, 0, true, nullptr, neg_list))
{
}

// The names are merged into one quoted string first, so from there on a list of databases takes
// the same path as a single name.
CSeqDB::CSeqDB(const std::vector<std::string>& dbs, ESeqType seqtype, CSeqDBGiList* gi_list)
    : m_Impl(s_SeqDBInit(s_JoinNames(dbs), seqtype, 0, 0, true, gi_list, nullptr))
{
}

CSeqDB::CSeqDB(const std::string& dbname, ESeqType seqtype, int oid_begin, int oid_end,
               bool use_mmap, CSeqDBGiList* gi_list)
    : m_Impl(s_SeqDBInit(dbname, seqtype, oid_begin, oid_end, use_mmap, gi_list, nullptr))
{
}

CSeqDB::CSeqDB(const std::vector<std::string>& dbs, ESeqType seqtype, int oid_begin,
               int oid_end, bool use_mmap, CSeqDBGiList* gi_list)
    : m_Impl(s_SeqDBInit(s_JoinNames(dbs), seqtype, oid_begin, oid_end, use_mmap, gi_list,
                         nullptr))
{
}

// Splits the id set into the list form the implementation accepts: at most one of the two pointers
// is non-null, and a blank set leaves both null. The set itself is passed along too.
CSeqDB::CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBIdSet ids)
{
    // These references keep the extracted list alive while the raw pointers below are in use,
    // which is why m_Impl is filled in the body and not in an initializer.
    CRef<CSeqDBGiList> positive;
    CRef<CSeqDBNegativeList> negative;
    if (!ids.Blank()) {
        if (ids.IsPositive())
            positive = ids.GetPositiveList();
        else
            negative = ids.GetNegativeList();
    }
    m_Impl.Reset(s_SeqDBInit(dbname, seqtype, 0, 0, true, positive.GetPointerOrNull(),
                             negative.GetPointerOrNull(), ids));
}

// Bypasses s_SeqDBInit, so no database name is demanded here.
CSeqDB::CSeqDB(void) : m_Impl(new CSeqDBImpl)
{
}

CSeqDB::~CSeqDB(void)
{
}

// Translates the implementation's letter back to the enumeration. A letter other than 'p' or 'n'
// throws, so callers that branch on the result never receive eUnknown.
CSeqDB::ESeqType CSeqDB::GetSequenceType(void) const
{
    switch (m_Impl->GetSeqType()) {
    case 'p':
        return eProtein;
    case 'n':
        return eNucleotide;
    }
    SeqDB_ThrowException(CSeqDBException::eArgErr, "Internal sequence type is not valid.");
}

// Unlike s_GetSeqTypeChar this does not throw: an out-of-range value reads "Unknown" just as
// eUnknown does. ParseMoleculeTypeString maps each of the three texts back to its type.
std::string CSeqDB::ESeqType2String(ESeqType type)
{
    switch (type) {
    case eProtein:
        return "Protein";
    case eNucleotide:
        return "Nucleotide";
    default:
        return "Unknown";
    }
}

// Compares just the first four letters, ignoring case: "Protein", "PROT" and "protxyz" give
// eProtein, while "pro" is too short and gives eUnknown. Bad input is never an error here, so the
// caller has to test for eUnknown.
CSeqDB::ESeqType ParseMoleculeTypeString(const std::string& str)
{
    if (str.size() >= 4) {
        const CTempString prefix(str.data(), 4);
        if (NStr::EqualNocase(prefix, "prot"))
            return CSeqDB::eProtein;
        if (NStr::EqualNocase(prefix, "nucl"))
            return CSeqDB::eNucleotide;
    }
    return CSeqDB::eUnknown;
}

// Multiplicative rolling hash that wraps modulo 2^32. An empty sequence gives 0 and a single byte
// 1 gives 0 * 1103515245 + 1 + 12345 = 12346. The cast to unsigned char keeps bytes above 127 from
// being sign-extended, which would make the result depend on the platform's char.
std::uint32_t SeqDB_SequenceHash(const char* sequence, int length)
{
    std::uint32_t hash = 0;
    for (int i = 0; i < length; ++i)
        hash = hash * 1103515245u + static_cast<unsigned char>(sequence[i]) + 12345u;
    return hash;
}

// Uses the same step as the buffer overload, so equal residue codes give equal hashes; change the
// constants in both or in neither.
std::uint32_t SeqDB_SequenceHash(const objects::CBioseq& sequence)
{
    // Fixing the coding and the plus strand makes the hash depend on the residues and not on how
    // the Bioseq happens to store them.
    objects::CSeqVector vec(sequence, nullptr, objects::CBioseq_Handle::eVectorCoding_Vorn,
                            objects::eNa_strand_plus);
    std::uint32_t hash = 0;
    for (TSeqPos i = 0; i < vec.size(); ++i)
        hash = hash * 1103515245u + static_cast<unsigned char>(vec[i]) + 12345u;
    return hash;
}

// Finds the newest date among the database's volumes without opening the database: it reads the
// head of each volume's index file directly. Volumes that cannot be opened or are too short are
// skipped, and if none yields a date the returned time is empty.
CTime CSeqDB::GetDate(const std::string& dbname, ESeqType seqtype)
{
    std::vector<std::string> paths;
    FindVolumePaths(dbname, seqtype, paths, nullptr, true, true);
    const CTimeFormat format(kTovinDbDateFormat);
    CTime latest(CTime::eInitEmpty);
    for (const std::string& path : paths) {
        std::ifstream in(path + (seqtype == eProtein ? ".pin" : ".nin"), std::ios::binary);
        if (!in)
            continue;
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Version, type, title and date; the lengths are not trusted.
        auto be32 = [&](size_t at) {
            // Builds a big-endian number whatever the host's byte order: 00 00 01 02 becomes 1 *
            // 256 + 2 = 258. There is no bounds check here, so the caller has to make sure that at
            // + 4 bytes exist.
            std::uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i)
                v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
            return static_cast<size_t>(v);
        };
        // Three 4-byte fields come before the title: version, type and title length, the last at
        // offset 8.
        if (bytes.size() < 12)
            continue;
        const size_t title_len = be32(8);
        // The order of the two tests matters: the first guarantees that the subtraction in the
        // second cannot wrap around, as the sizes are unsigned. The second leaves room for the
        // 4-byte date length.
        if (title_len > bytes.size() - 12 || bytes.size() - 12 - title_len < 4)
            continue;
        // With a title of 5 bytes, the date length sits at 12 + 5 = 17 and the date text starts at
        // 21.
        const size_t date_at = 12 + title_len + 4;
        const size_t date_len = be32(12 + title_len);
        if (date_len > bytes.size() - date_at)
            continue;
        const CTime date(bytes.substr(date_at, date_len), format);
        // The empty check comes first so that the first date found is accepted without being
        // compared with an unset time.
        if (latest.IsEmpty() || date > latest)
            latest = date;
    }
    return latest;
}

// Sums the sizes of the files that exist for each volume, trying each known extension on each
// volume path. The total is 64-bit, since a database can exceed 2 GB.
std::int64_t CSeqDB::GetDiskUsage(void) const
{
    std::vector<std::string> paths, extensions;
    FindVolumePaths(paths, true);
    SeqDB_GetFileExtensions(GetSequenceType() == eProtein, extensions);
    std::int64_t total = 0;
    for (const std::string& path : paths) {
        for (const std::string& ext : extensions) {
            const CFile file(path + "." + ext);
            // Many extensions are optional, so a missing file is normal and skipped silently.
            // Links are followed, so the target's type is what gets tested.
            if (file.GetType(eLinks_Follow) != CDirEntry::eEntry_File)
                continue;
            const std::int64_t length = file.GetLength();
            // A file whose size cannot be read is logged and left out; the sum then comes out too
            // low, but the call still succeeds.
            if (length == -1)
                ERR_POST(Error << "Error retrieving file size for " << file.GetPath());
            else
                total += length;
        }
    }
    return total;
}

const std::string& CSeqDB::GetDBNameList(void) const
{
    return m_Impl->GetDBNameList();
}

void CSeqDB::FindVolumePaths(std::vector<std::string>& paths, bool recursive) const
{
    m_Impl->FindVolumePaths(paths, recursive);
}

// Works from a name alone, without an open database. For eUnknown, any exception from the protein
// search leads to the nucleotide one, a wider net than s_SeqDBInit, which retries on
// CSeqDBException only. A null alias_paths may be passed, as GetDate does.
void CSeqDB::FindVolumePaths(const std::string& dbname, ESeqType seqtype,
                             std::vector<std::string>& paths,
                             std::vector<std::string>* alias_paths, bool recursive,
                             bool expand_links)
{
    if (seqtype == eProtein || seqtype == eNucleotide) {
        CSeqDBImpl::FindVolumePaths(dbname, seqtype == eProtein ? 'p' : 'n', paths, alias_paths,
                                    recursive, expand_links);
        return;
    }
    try {
        CSeqDBImpl::FindVolumePaths(dbname, 'p', paths, alias_paths, recursive, expand_links);
    } catch (...) {
        CSeqDBImpl::FindVolumePaths(dbname, 'n', paths, alias_paths, recursive, expand_links);
    }
}

std::string CSeqDB::GenerateSearchPath(void)
{
    return CSeqDBAtlas::GenerateSearchPath();
}

int CSeqDB::GetNumSeqs(void) const { return m_Impl->GetNumSeqs(); }
std::int64_t CSeqDB::GetNumSeqsStats(void) const { return m_Impl->GetNumSeqsStats(); }
int CSeqDB::GetNumOIDs(void) const { return m_Impl->GetNumOIDs(); }
std::uint64_t CSeqDB::GetTotalLength(void) const { return m_Impl->GetTotalLength(); }
std::uint64_t CSeqDB::GetTotalLengthStats(void) const { return m_Impl->GetTotalLengthStats(); }
std::uint64_t CSeqDB::GetVolumeLength(void) const { return m_Impl->GetVolumeLength(); }
std::uint64_t CSeqDB::GetExactTotalLength(void) { return m_Impl->GetExactTotalLength(); }
int CSeqDB::GetMaxLength(void) const { return m_Impl->GetMaxLength(); }
int CSeqDB::GetMinLength(void) const { return m_Impl->GetMinLength(); }
std::string CSeqDB::GetTitle(void) const { return m_Impl->GetTitle(); }
std::string CSeqDB::GetDate(void) const { return m_Impl->GetDate(); }

void CSeqDB::GetTotals(ESummaryType sumtype, int* oid_count, std::uint64_t* total_length,
                       bool use_approx) const
{
    m_Impl->GetTotals(sumtype, oid_count, total_length, use_approx);
}

void CSeqDB::GetAliasFileValues(
    std::map<std::string, std::vector<std::map<std::string, std::string>>>& afv)
{
    m_Impl->GetAliasFileValues(afv);
}

void CSeqDB::SetVolsMemBit(int mbit) { m_Impl->SetVolsMemBit(mbit); }

int CSeqDB::GetSeqLength(int oid) const { return m_Impl->GetSeqLength(oid); }
int CSeqDB::GetSeqLengthApprox(int oid) const { return m_Impl->GetSeqLengthApprox(oid); }
// Lends a buffer that goes back through RetSequence; CSeqDBIter pairs the two calls.
int CSeqDB::GetSequence(int oid, const char** buffer) const
{
    return m_Impl->GetSequence(oid, buffer);
}
void CSeqDB::RetSequence(const char** buffer) const { m_Impl->RetSequence(buffer); }

CRef<objects::CSeq_data> CSeqDB::GetSeqData(int oid, TSeqPos begin, TSeqPos end) const
{
    return m_Impl->GetSeqData(oid, begin, end);
}

// Asks for atlas-held memory, so the result is returned with RetAmbigSeq and not freed by the
// caller. The const_cast is needed because the implementation has one entry point for both lent
// and caller-owned buffers.
int CSeqDB::GetAmbigSeq(int oid, const char** buffer, int nucl_code) const
{
    return m_Impl->GetAmbigSeq(oid, const_cast<char**>(buffer), nucl_code, nullptr, eAllocAtlas,
                               nullptr);
}

// Same borrowing rule as the whole-sequence overload. The end offset is exclusive: for residues 10
// to 19 GetSequenceAsString passes 10 and 20.
int CSeqDB::GetAmbigSeq(int oid, const char** buffer, int nucl_code, int begin_offset,
                        int end_offset) const
{
    SSeqDBSlice region(begin_offset, end_offset);
    return m_Impl->GetAmbigSeq(oid, const_cast<char**>(buffer), nucl_code, &region, eAllocAtlas,
                               nullptr);
}

// Here the caller ends up owning the buffer and has to release it in the way that fits the
// strategy chosen.
int CSeqDB::GetAmbigSeqAlloc(int oid, char** buffer, int nucl_code, ESeqDBAllocType strategy,
                             TSequenceRanges* masks) const
{
    // Rejects eAllocAtlas in particular: its memory is lent and belongs with GetAmbigSeq and
    // RetAmbigSeq.
    if (strategy != eAllocMalloc && strategy != eAllocNew)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Invalid allocation strategy specified.");
    return m_Impl->GetAmbigSeq(oid, buffer, nucl_code, nullptr, strategy, masks);
}

void CSeqDB::RetAmbigSeq(const char** buffer) const { m_Impl->RetAmbigSeq(buffer); }

void CSeqDB::SetOffsetRanges(int oid, const TRangeList& offset_ranges, bool append_ranges,
                             bool cache_data)
{
    m_Impl->SetOffsetRanges(oid, offset_ranges, append_ranges, cache_data);
}

// Removal is a replacement by nothing: an empty list with appending and data caching both switched
// off.
void CSeqDB::RemoveOffsetRanges(int oid)
{
    m_Impl->SetOffsetRanges(oid, TRangeList(), false, false);
}

void CSeqDB::FlushOffsetRangeCache(void) { m_Impl->FlushOffsetRangeCache(); }

void CSeqDB::SetNumberOfThreads(int num_threads, bool force_mt)
{
    m_Impl->SetNumberOfThreads(num_threads, force_mt);
}

// Fetches the residues in the database's working coding, converts them if another one is asked
// for, and gives the buffer back on both the normal and the failing path.
void CSeqDB::GetSequenceAsString(int oid, CSeqUtil::ECoding coding, std::string& output,
                                 TSeqRange range) const
{
    // Cleared before the fetch, so no text of an earlier call survives if fetching throws.
    output.clear();
    const char* buffer = nullptr;
    // An empty range means the whole sequence, not an empty result. Nucleotide code 0 has to stay
    // in step with e_Vorn8na, the source coding assumed below.
    const int length = range.NotEmpty()
                           ? GetAmbigSeq(oid, &buffer, 0, static_cast<int>(range.GetFrom()),
                                         static_cast<int>(range.GetToOpen()))
                           : GetAmbigSeq(oid, &buffer, 0);
    // From here on a borrowed buffer is held, so whatever throws, including GetSequenceType, has
    // to pass through the handler that returns it.
    try {
        const CSeqUtil::ECoding source = GetSequenceType() == eProtein ? CSeqUtil::e_Vornstdaa
                                                                       : CSeqUtil::e_Vorn8na;
        // No conversion is needed when the codings agree. The explicit length matters, because
        // residue codes may include zero bytes and the buffer cannot be treated as a C string.
        if (coding == source)
            output.assign(buffer, static_cast<size_t>(length));
        else
            CSeqConvert::Convert(CTempString(buffer, static_cast<size_t>(length)), source, 0,
                                 static_cast<TSeqPos>(length), output, coding);
    } catch (...) {
        RetAmbigSeq(&buffer);
        throw;
    }
    RetAmbigSeq(&buffer);
}

// Chooses the IUPAC letters that suit the molecule type, giving readable text without the caller
// having to know the type.
void CSeqDB::GetSequenceAsString(int oid, std::string& output, TSeqRange range) const
{
    GetSequenceAsString(oid,
                        GetSequenceType() == eProtein ? CSeqUtil::e_Iupacaa : CSeqUtil::e_Iupacna,
                        output, range);
}

bool CSeqDB::CheckOrFindOID(int& next_oid) const { return m_Impl->CheckOrFindOID(next_oid); }

CSeqDB::EChunkKind CSeqDB::GetNextOIDChunk(int& begin_chunk, int& end_chunk, int oid_size,
                                           std::vector<int>& oid_list, int* oid_state)
{
    return m_Impl->GetNextOIDChunk(begin_chunk, end_chunk, oid_size, oid_list, oid_state);
}

void CSeqDB::ResetInternalChunkBookmark(void) { m_Impl->ResetInternalChunkBookmark(); }
void CSeqDB::SetIterationRange(int oid_begin, int oid_end)
{
    m_Impl->SetIterationRange(oid_begin, oid_end);
}
int CSeqDB::GetOidAtOffset(int first_seq, std::uint64_t residue) const
{
    return m_Impl->GetOidAtOffset(first_seq, residue);
}

// Starts at OID 0, but the iterator's constructor may move on at once if that OID is not part of
// the database as filtered.
CSeqDBIter CSeqDB::Begin(void) const
{
    return CSeqDBIter(this, 0);
}

int CSeqDB::GetSeqGI(int oid) const { return m_Impl->GetSeqGI(oid); }
std::list<CRef<CSeq_id>> CSeqDB::GetSeqIDs(int oid) const { return m_Impl->GetSeqIDs(oid); }

// Filters the ids of the OID down to GIs, in the order GetSeqIDs lists them. Without append the
// vector is emptied first, so an OID that has no GI leaves it empty.
void CSeqDB::GetGis(int oid, std::vector<int>& gis, bool append) const
{
    if (!append)
        gis.clear();
    for (const CRef<CSeq_id>& id : GetSeqIDs(oid))
        if (id->IsGi())
            gis.push_back(id->GetGi());
}

bool CSeqDB::PigToOid(int pig, int& oid) const { return m_Impl->PigToOid(pig, oid); }
bool CSeqDB::OidToPig(int oid, int& pig) const { return m_Impl->OidToPig(oid, pig); }
bool CSeqDB::GiToOid(int gi, int& oid) const { return m_Impl->GiToOid(gi, oid); }
bool CSeqDB::GiToOidwFilterCheck(int gi, int& oid) const
{
    return m_Impl->GiToOidwFilterCheck(gi, oid);
}
bool CSeqDB::OidToGi(int oid, int& gi) const { return m_Impl->OidToGi(oid, gi); }
bool CSeqDB::TiToOid(std::int64_t ti, int& oid) const { return m_Impl->TiToOid(ti, oid); }

// Goes through the OID. If the first lookup fails the second is not made, and gi is then left as
// the caller had it.
bool CSeqDB::PigToGi(int pig, int& gi) const
{
    int oid = -1;
    return PigToOid(pig, oid) && OidToGi(oid, gi);
}

bool CSeqDB::GiToPig(int gi, int& pig) const
{
    int oid = -1;
    return GiToOid(gi, oid) && OidToPig(oid, pig);
}

void CSeqDB::SeqidToOids(const CSeq_id& seqid, std::vector<int>& oids) const
{
    m_Impl->SeqidToOids(seqid, oids, true);
}

// Passes false where SeqidToOids passes true and takes the first OID delivered. On failure oid is
// -1, whatever it held before.
bool CSeqDB::SeqidToOid(const CSeq_id& seqid, int& oid) const
{
    oid = -1;
    std::vector<int> oids;
    m_Impl->SeqidToOids(seqid, oids, false);
    if (oids.empty())
        return false;
    oid = oids.front();
    return true;
}

// Asks the accession index first and falls back to reading the text as a GI only if oids is still
// empty.
void CSeqDB::AccessionToOids(const std::string& acc, std::vector<int>& oids) const
{
    m_Impl->AccessionToOids(acc, oids);
    if (!oids.empty())
        return;
    // A number that no accession answered may still be a GI.
    try {
        // With the no-throw flag, text that is not a number gives 0, which the gi > 0 test
        // discards, so something like "NP_1" causes no GI lookup. The lookup used is the
        // filter-checking one, and an exception from it counts as not found.
        const int gi = NStr::StringToInt(acc, NStr::fS2N_NoThrow);
        int oid = -1;
        if (gi > 0 && GiToOidwFilterCheck(gi, oid))
            oids.push_back(oid);
    } catch (...) {
    }
}

CRef<CSeqDBGiList> CSeqDB::GetGiList(void) const { return m_Impl->GetGiList(); }
CSeqDBIdSet CSeqDB::GetIdSet(void) const { return m_Impl->GetIdSet(); }

CRef<CTovin_def_line_set> CSeqDB::GetHdr(int oid) const { return m_Impl->GetHdr(oid); }

// Differs from GetBioseqNoData only in the last argument, so a change to one usually belongs in
// the other.
CRef<objects::CBioseq> CSeqDB::GetBioseq(int oid, int target_gi,
                                         const CSeq_id* target_seq_id) const
{
    return m_Impl->GetBioseq(oid, target_gi, target_seq_id, true);
}

CRef<objects::CBioseq> CSeqDB::GetBioseqNoData(int oid, int target_gi,
                                               const CSeq_id* target_seq_id) const
{
    return m_Impl->GetBioseq(oid, target_gi, target_seq_id, false);
}

// Passes the GI on as the target as well as using it to find the OID, since one OID can carry
// several ids. An unknown GI gives a null reference, not an exception.
CRef<objects::CBioseq> CSeqDB::GiToBioseq(int gi) const
{
    int oid = -1;
    return GiToOid(gi, oid) ? GetBioseq(oid, gi) : CRef<objects::CBioseq>();
}

CRef<objects::CBioseq> CSeqDB::PigToBioseq(int pig) const
{
    int oid = -1;
    return PigToOid(pig, oid) ? GetBioseq(oid) : CRef<objects::CBioseq>();
}

// The 0 means no target GI; the sequence id serves as the target instead. Returns a null reference
// if the id is not found.
CRef<objects::CBioseq> CSeqDB::SeqidToBioseq(const CSeq_id& seqid) const
{
    int oid = -1;
    return SeqidToOid(seqid, oid) ? GetBioseq(oid, 0, &seqid) : CRef<objects::CBioseq>();
}

void CSeqDB::GetTaxIDs(int oid, std::vector<int>& taxids, bool persist) const
{
    m_Impl->GetTaxIDs(oid, taxids, persist);
}

// The maps are filled afresh and merged, so that entries of the caller's
// map are replaced rather than mixed.
template <class TMap>
static void s_MergeInto(const TMap& fresh, TMap& out, bool persist)
{
    if (!persist)
        out.clear();
    // Keys missing from the fresh map survive when persist is set. With {5: 1, 6: 2} in out and
    // {5: 3} fresh, the result is {5: 3, 6: 2}.
    for (const auto& entry : fresh)
        out[entry.first] = entry.second;
}

// The lookup fills a local map, so if it throws the caller's map is unchanged. It is called with
// false because persist is honoured in the merge.
void CSeqDB::GetTaxIDs(int oid, std::map<int, int>& gi_to_taxid, bool persist) const
{
    std::map<int, int> fresh;
    m_Impl->GetTaxIDs(oid, fresh, false);
    s_MergeInto(fresh, gi_to_taxid, persist);
}

void CSeqDB::GetLeafTaxIDs(int oid, std::vector<int>& taxids, bool persist) const
{
    m_Impl->GetLeafTaxIDs(oid, taxids, persist);
}

// As in the GI to taxid overload, the merge replaces values whole: a set {1, 2} already held for a
// GI becomes {3} if the fresh one is {3}, not {1, 2, 3}.
void CSeqDB::GetLeafTaxIDs(int oid, std::map<int, std::set<int>>& gi_to_taxids,
                           bool persist) const
{
    std::map<int, std::set<int>> fresh;
    m_Impl->GetLeafTaxIDs(oid, fresh, false);
    s_MergeInto(fresh, gi_to_taxids, persist);
}

void CSeqDB::GetTaxInfo(int taxid, SSeqDBTaxInfo& info)
{
    CSeqDBImpl::GetTaxInfo(taxid, info);
}

void CSeqDB::GetAvailableMaskAlgorithms(std::vector<int>& algorithms)
{
    m_Impl->GetAvailableMaskAlgorithms(algorithms);
}

int CSeqDB::GetMaskAlgorithmId(const std::string& algo_name) const
{
    return m_Impl->GetMaskAlgorithmId(algo_name);
}

void CSeqDB::GetMaskAlgorithmDetails(int algorithm_id, std::string& program,
                                     std::string& program_name, std::string& algo_opts)
{
    m_Impl->GetMaskAlgorithmDetails(algorithm_id, program, program_name, algo_opts);
}

// Wraps the text overload and turns the program into its enumeration value. Text such as "30"
// becomes number 30.
void CSeqDB::GetMaskAlgorithmDetails(int algorithm_id, objects::ETovin_filter_program& program,
                                     std::string& program_name, std::string& algo_opts)
{
    std::string text;
    m_Impl->GetMaskAlgorithmDetails(algorithm_id, text, program_name, algo_opts);
    int number = 0;
    try {
        number = NStr::StringToInt(text);
    } catch (const CStringException&) {
        // Program text that is not a number, or does not fit an int, is reported as 0 instead of
        // failing the call; the name and options are still filled in.
        number = 0;
    }
    program = static_cast<objects::ETovin_filter_program>(number);
}

std::string CSeqDB::GetAvailableMaskAlgorithmDescriptions(void)
{
    return m_Impl->GetAvailableMaskAlgorithmDescriptions();
}

// Returns the ids the database does not offer, so an empty result means the request is valid.
// Order and duplicates are kept: with {10, 20} available, asking for {20, 30, 30} returns {30,
// 30}.
std::vector<int> CSeqDB::ValidateMaskAlgorithms(const std::vector<int>& algorithms)
{
    std::vector<int> available, invalid;
    GetAvailableMaskAlgorithms(available);
    for (int id : algorithms)
        if (std::find(available.begin(), available.end(), id) == available.end())
            invalid.push_back(id);
    return invalid;
}

void CSeqDB::GetMaskData(int oid, int algo_id, TSequenceRanges& ranges)
{
    m_Impl->GetMaskData(oid, algo_id, ranges);
}

void CSeqDB::ListColumns(std::vector<std::string>& titles)
{
    m_Impl->ListColumns(titles);
}

int CSeqDB::GetColumnId(const std::string& title)
{
    return m_Impl->GetColumnId(title);
}

const std::map<std::string, std::string>& CSeqDB::GetColumnMetaData(int column_id)
{
    return m_Impl->GetColumnMetaData(column_id);
}

const std::map<std::string, std::string>& CSeqDB::GetColumnMetaData(int column_id,
                                                                    const std::string& volname)
{
    return m_Impl->GetColumnMetaData(column_id, volname);
}

void CSeqDB::GetColumnBlob(int column_id, int oid, CTovinDbBlob& blob)
{
    m_Impl->GetColumnBlob(column_id, oid, true, blob);
}

// Takes the pointer through GetPointerOrNull so that an object without an implementation can still
// be dumped.
void CSeqDB::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDB");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_Impl", m_Impl.GetPointerOrNull(), depth);
}

// ---- the iterator ---------------------------------------------------------

CSeqDBIter::CSeqDBIter(const CSeqDB* db, int oid)
    : m_DB(db), m_OID(oid), m_Data(nullptr), m_Length(-1)
{
    // The members are set beforehand because x_GetSeq reads m_DB and m_OID and may move the
    // latter.
    x_GetSeq();
}

// Fetches its own buffer instead of copying the pointer: each iterator hands back what it holds,
// and a shared pointer would be returned twice.
CSeqDBIter::CSeqDBIter(const CSeqDBIter& other)
    : m_DB(other.m_DB), m_OID(other.m_OID), m_Data(nullptr), m_Length(-1)
{
    x_GetSeq();
}

CSeqDBIter& CSeqDBIter::operator=(const CSeqDBIter& other)
{
    // The buffer has to go back while m_DB still names the database it came from, so this precedes
    // the assignments. Self-assignment works too: the same OID is fetched again.
    x_RetSeq();
    m_DB = other.m_DB;
    m_OID = other.m_OID;
    m_Data = nullptr;
    m_Length = -1;
    x_GetSeq();
    return *this;
}

// Releases, steps, then fetches, so at most one sequence is held at a time. The step is by one,
// and x_GetSeq then skips OIDs that are not included.
CSeqDBIter& CSeqDBIter::operator++(void)
{
    x_RetSeq();
    ++m_OID;
    x_GetSeq();
    return *this;
}

void CSeqDBIter::x_GetSeq(void)
{
    // A length of -1 marks an iterator without a sequence. It is set first so that it stays in
    // place when no further OID is found.
    m_Length = -1;
    // m_OID goes in by reference, so the check can advance it to the next included OID before the
    // sequence is read.
    if (m_DB->CheckOrFindOID(m_OID))
        m_Length = m_DB->GetSequence(m_OID, &m_Data);
}

void CSeqDBIter::x_RetSeq(void)
{
    // An iterator that never obtained a sequence has a null pointer and nothing to give back.
    if (m_Data)
        m_DB->RetSequence(&m_Data);
}

// ---- the extended interface ---------------------------------------------------

CSeqDBExpert::CSeqDBExpert(void) {}

CSeqDBExpert::CSeqDBExpert(const std::string& dbname, ESeqType seqtype, CSeqDBGiList* gi_list)
    : CSeqDB(dbname, seqtype, gi_list)
{
}

CSeqDBExpert::CSeqDBExpert(const std::string& dbname, ESeqType seqtype, int oid_begin,
                           int oid_end, bool use_mmap, CSeqDBGiList* gi_list)
    : CSeqDB(dbname, seqtype, oid_begin, oid_end, use_mmap, gi_list)
{
}

CSeqDBExpert::~CSeqDBExpert(void) {}

void CSeqDBExpert::GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length,
                                     int* amb_length) const
{
    m_Impl->GetRawSeqAndAmbig(oid, buffer, seq_length, amb_length);
}

void CSeqDBExpert::GetGiBounds(int* low_id, int* high_id, int* count)
{
    m_Impl->GetGiBounds(low_id, high_id, count);
}

void CSeqDBExpert::GetPigBounds(int* low_id, int* high_id, int* count)
{
    m_Impl->GetPigBounds(low_id, high_id, count);
}

void CSeqDBExpert::GetStringBounds(std::string* low_id, std::string* high_id, int* count)
{
    m_Impl->GetStringBounds(low_id, high_id, count);
}

std::uint32_t CSeqDBExpert::GetSequenceHash(int oid) { return m_Impl->GetSequenceHash(oid); }

void CSeqDBExpert::HashToOids(unsigned hash, std::vector<int>& oids)
{
    m_Impl->HashToOids(hash, oids);
}

// Searches the descriptors for a user object of the expected type and decodes the octets in its
// first field. The first usable one wins, those that do not fit are passed over, and a null
// reference means none was found. An error while decoding reaches the caller.
CRef<CTovin_def_line_set> CSeqDB::ExtractTovinDefline(const objects::CBioseq& bioseq)
{
    if (!bioseq.IsSetDescr())
        return CRef<CTovin_def_line_set>();
    for (const CRef<objects::CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (!desc->IsUser())
            continue;
        const objects::CUser_object& user = desc->GetUser();
        // An object id may hold a number instead of text, so IsStr has to be tested before GetStr
        // is called.
        if (!user.IsSetType() || !user.GetType().IsStr()
            || user.GetType().GetStr() != "ASN1_TovinDefLine")
            continue;
        if (!user.IsSetData() || user.GetData().empty())
            continue;
        const objects::CUser_field& field = *user.GetData().front();
        if (!field.IsSetData() || !field.GetData().IsOss())
            continue;
        return s_DecodeDeflineOctets(field.GetData().GetOss());
    }
    return CRef<CTovin_def_line_set>();
}

// Accepts an empty handle and answers with a null reference, just as for a Bioseq that has no such
// descriptor.
CRef<CTovin_def_line_set> CSeqDB::ExtractTovinDefline(const objects::CBioseq_Handle& handle)
{
    CConstRef<objects::CBioseq> bioseq = handle ? handle.GetCompleteBioseq()
                                                : CConstRef<objects::CBioseq>();
    return bioseq ? ExtractTovinDefline(*bioseq) : CRef<CTovin_def_line_set>();
}

// The initial capacity must not be zero, because push_back grows by doubling. The members are
// zeroed first since reserve reads them and reallocates from m_Buffer.
CSeqDB::TSequenceRanges::TSequenceRanges(void) : m_NumUsed(0), m_NumAllocated(0), m_Buffer(nullptr)
{
    reserve(7);
}

CSeqDB::TSequenceRanges::~TSequenceRanges(void)
{
    // Pairs with realloc in reserve; new and delete must not be mixed in here.
    free(m_Buffer);
}

// Grows capacity and never shrinks it. Elements are moved as raw bytes by realloc, so value_type
// has to remain trivially copyable.
void CSeqDB::TSequenceRanges::reserve(size_t n)
{
    if (n <= m_NumAllocated && m_Buffer)
        return;
    // One spare slot: the ranges start 4 bytes into the buffer.
    void* grown = realloc(m_Buffer, (n + 1) * sizeof(value_type));
    // The result is held in a separate variable, so on failure m_Buffer still owns the old block
    // and the destructor can free it.
    if (!grown)
        SeqDB_ThrowException(CSeqDBException::eAllocErr,
                             "Failed to allocate " + std::to_string(n + 1) + " elements");
    m_Buffer = grown;
    // Records the usable count without the spare slot: after reserve(7) it is 7, while memory for
    // 8 elements is held.
    m_NumAllocated = n;
}

void CSeqDB::TSequenceRanges::push_back(const value_type& r)
{
    // Capacity runs 7, 14, 28 and so on, which keeps the average cost of an append constant.
    // Growth comes before x_Elements is called, since the block may move.
    if (m_NumUsed == m_NumAllocated)
        reserve(m_NumAllocated * 2);
    x_Elements()[m_NumUsed++] = r;
}

}  // namespace vorn
