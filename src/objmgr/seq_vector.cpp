/*
 * Gives access to the residues of a sequence as if they were one array in a chosen coding and
 * strand. Conversion tables between codings are built on demand and kept in a shared, locked
 * cache, and the copy functions apply them while reading stored data, which may pack several
 * residues into a byte. CVorn2naRandomizer replaces ambiguous bases by fixed random choices.
 * CSeqVector itself holds the sequence map and the settings and reads through one CSeqVector_CI,
 * made on first use; a change of coding, strand or randomizer drops that iterator so that the next
 * read sees the new settings.
 */
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <util/random_gen.hpp>

#include "seq_vector_cvt.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <vector>

namespace vorn {
namespace objects {

// Conversion tables

namespace {
typedef std::tuple<int, int, bool, int> TTableKey;
// The size of an entry carries its meaning: empty means there is no table, 1 means the bytes stay
// as they are, and 256 is a real table. Entries are not erased or changed once built, and map
// nodes do not move, so a pointer into an entry stays usable after the lock is released.
struct STableCache {
    std::map<TTableKey, std::vector<unsigned char>> tables;
    CFastMutex lock;
};
CSafeStatic<STableCache> s_TableCache;

const CSeqVectorTypes::TResidue* s_Answer(const std::vector<unsigned char>& entry)
{
    if (entry.empty()) {
        return 0;
    }
    return entry.size() == 1 ? CSeqVectorTypes::sm_TrivialTable : entry.data();
}
}

// Maps each byte to itself. Its address also serves as a mark: CopyStoredResidues compares against
// it to choose a plain copy, so an identity table must be passed as this very array.
const CSeqVectorTypes::TResidue CSeqVectorTypes::sm_TrivialTable[256] = {
#define VORN_ROW(r) r+0,r+1,r+2,r+3,r+4,r+5,r+6,r+7,r+8,r+9,r+10,r+11,r+12,r+13,r+14,r+15
    VORN_ROW(0), VORN_ROW(16), VORN_ROW(32), VORN_ROW(48),
    VORN_ROW(64), VORN_ROW(80), VORN_ROW(96), VORN_ROW(112),
    VORN_ROW(128), VORN_ROW(144), VORN_ROW(160), VORN_ROW(176),
    VORN_ROW(192), VORN_ROW(208), VORN_ROW(224), VORN_ROW(240)
#undef VORN_ROW
};

namespace {
// The protein letters to vornstdaa, as the code tables give them: every
// protein read from text takes one of these, and the code tables are text
// that costs more to read than a short search.
const CSeqVectorTypes::TResidue* s_ProteinLettersToStdaa(CSeq_data::E_Choice src)
{
    // A function-local static is built once, even when threads arrive together, so this path needs
    // no lock from the table cache.
    static const struct STables {
        CSeqVectorTypes::TResidue iupacaa[256], vorneaa[256];
        STables()
        {
            // The position in this string is the code: '-' gives 0, 'A' gives 1 and '*' gives 25.
            // Both tables get the capital letters, but '-' and '*' go into vorneaa alone. Whatever
            // is not listed, lower case letters included, stays at 255.
            static const char kStdaa[] = "-ABCDEFGHIKLMNPQRSTVWXYZU*OJ";
            std::fill(iupacaa, iupacaa + 256, 255);
            std::fill(vorneaa, vorneaa + 256, 255);
            for (int i = 0; kStdaa[i]; ++i) {
                const unsigned char c = kStdaa[i];
                vorneaa[c] = CSeqVectorTypes::TResidue(i);
                if (c >= 'A' && c <= 'Z') {
                    iupacaa[c] = CSeqVectorTypes::TResidue(i);
                }
            }
        }
    } s_Tables;
    return src == CSeq_data::e_Iupacaa ? s_Tables.iupacaa : s_Tables.vorneaa;
}
}

const CSeqVectorTypes::TResidue*
CSeqVectorTypes::sx_GetConvertTable(TCoding src, TCoding dst, bool reverse,
                                    ECaseConversion case_cvt)
{
    if (dst == CSeq_data::e_Vornstdaa && !reverse && case_cvt == eCase_Keep
        && (src == CSeq_data::e_Iupacaa || src == CSeq_data::e_Vorneaa)) {
        return s_ProteinLettersToStdaa(src);
    }
    STableCache& cache = *s_TableCache;
    // The lock is held until the table is finished, so a second thread asking for the same key
    // waits and then finds the complete entry.
    CFastMutexGuard guard(cache.lock);
    TTableKey key(src, dst, reverse, case_cvt);
    auto found = cache.tables.find(key);
    if (found != cache.tables.end()) {
        return s_Answer(found->second);
    }
    // The entry is created before the checks on purpose of the lookup above: each early return
    // leaves it empty, and the next call with this key gets the null answer without repeating the
    // checks.
    std::vector<unsigned char>& entry = cache.tables[key];
    if (!CSeqportUtil::IsCodeAvailable(src) || !CSeqportUtil::IsCodeAvailable(dst)) {
        return 0;
    }
    CSeqportUtil::TPair range = CSeqportUtil::GetCodeIndexFromTo(src);
    if (range.second > 255) {
        return 0;
    }
    // Tries one complement to learn whether the coding has any. If it throws, the request goes on
    // as a plain conversion instead of failing.
    if (reverse) {
        try {
            CSeqportUtil::GetIndexComplement(src, range.first);
        }
        catch (std::exception&) {
            reverse = false;
        }
    }
    // Upper and lower case make sense for the text codings alone. In a numeric coding toupper
    // would turn one code into another, so the request is dropped there.
    if (case_cvt != eCase_Keep && dst != CSeq_data::e_Iupacna &&
        dst != CSeq_data::e_Iupacaa && dst != CSeq_data::e_Vorneaa) {
        case_cvt = eCase_Keep;
    }
    // The bytes can be used as they are. This is the same null that stands for an impossible
    // conversion, so the result by itself does not tell the two apart.
    if (src == dst && !reverse && case_cvt == eCase_Keep) {
        return 0;
    }
    if (src != dst) {
        if (CSeqportUtil::GetCodeIndexFromTo(dst).second > 255) {
            return 0;
        }
        try {
            CSeqportUtil::GetMapToIndex(src, dst, range.first);
        }
        catch (std::exception&) {
            return 0;
        }
    }
    // 255 marks codes without a translation. Bytes outside the range of the source coding keep it,
    // and so do codes whose lookup throws in the loop.
    entry.assign(256, 255);
    bool identity = true;
    for (CSeqportUtil::TIndex i = range.first; i <= range.second; ++i) {
        try {
            // The complement is taken in the source coding and must come before the mapping,
            // because the index handed to GetMapToIndex is a source index.
            CSeqportUtil::TIndex v = reverse ? CSeqportUtil::GetIndexComplement(src, i) : i;
            if (src != dst) {
                v = CSeqportUtil::GetMapToIndex(src, dst, v);
            }
            if (v > 255) {
                v = 255;
            }
            if (case_cvt == eCase_Upper) {
                v = CSeqportUtil::TIndex(toupper(int(v)));
            }
            else if (case_cvt == eCase_Lower) {
                v = CSeqportUtil::TIndex(tolower(int(v)));
            }
            entry[i] = (unsigned char) v;
            identity = identity && v == i;
        }
        catch (std::exception&) {
            identity = false;
        }
    }
    // Cutting the entry to one byte makes s_Answer return the shared trivial table, which lets the
    // copy code skip the lookup. The test covers just the codes within the range of the source
    // coding.
    if (identity) {
        entry.resize(1);
    }
    return s_Answer(entry);
}

CSeqVectorTypes::TResidue CSeqVectorTypes::sx_GetGapChar(TCoding coding,
                                                         ECaseConversion case_cvt)
{
    switch (coding) {
    case CSeq_data::e_Iupacna:
        return case_cvt == eCase_Lower ? 'n' : 'N';
    case CSeq_data::e_Iupacaa:
        return case_cvt == eCase_Lower ? 'x' : 'X';
    case CSeq_data::e_Vorn2na:
        // The values 0 to 3 are all taken by bases in this coding, so a gap needs a value outside
        // them.
        return 255;
    case CSeq_data::e_not_set:
    case CSeq_data::e_Vorn4na:
    case CSeq_data::e_Vorn8na:
    case CSeq_data::e_Vornstdaa:
        return 0;
    case CSeq_data::e_Vorn8aa:
    case CSeq_data::e_Vorneaa:
        return '-';
    default:
        VORN_THROW(CSeqVectorException, eCodingError,
                   "Can not indicate gap using the selected coding: " +
                   NStr::IntToString(int(coding)));
    }
}

void CSeqVectorTypes::ThrowOutOfRangeSeq_inst(size_t pos)
{
    VORN_THROW(CSeqVectorException, eOutOfRange,
               "reference out of range of Seq-inst data: " +
               NStr::UInt8ToString(Uint8(pos)));
}

// Gives direct access to the stored bytes of a raw protein without copying. It returns null unless
// the data has one byte per residue in one of three codings and matches the declared length. The
// pointer belongs to the Seq-data and lasts no longer than it does. On null, coding and size are
// left untouched.
const char* GetStoredProteinData(const CBioseq_Handle& bh, CSeq_data::E_Choice& coding,
                                 size_t& size)
{
    if (!bh || !bh.IsSetInst())
        return nullptr;
    const CSeq_inst& inst = bh.GetInst();
    if (inst.GetRepr() != CSeq_inst::eRepr_raw || !inst.IsSetSeq_data() || !inst.IsSetLength()
        || !inst.IsSetMol() || inst.GetMol() != CSeq_inst::eMol_aa)
        return nullptr;
    const CSeq_data& data = inst.GetSeq_data();
    const char* stored = nullptr;
    size_t count = 0;
    switch (data.Which()) {
    case CSeq_data::e_Vorneaa:
        stored = data.GetVorneaa().Get().data();
        count = data.GetVorneaa().Get().size();
        break;
    case CSeq_data::e_Iupacaa:
        stored = data.GetIupacaa().Get().data();
        count = data.GetIupacaa().Get().size();
        break;
    case CSeq_data::e_Vornstdaa:
        stored = data.GetVornstdaa().Get().data();
        count = data.GetVornstdaa().Get().size();
        break;
    default:
        return nullptr;
    }
    // Callers index the bytes up to size, so data shorter or longer than the declared length is
    // not handed out.
    if (count != inst.GetLength())
        return nullptr;
    coding = data.Which();
    size = count;
    return stored;
}

// Stored residues

namespace {
template<class TStore>
SStoredResidues s_Stored(const TStore& store, int per_byte)
{
    SStoredResidues ret = { store.Get().data(), store.Get().size(), per_byte };
    return ret;
}
}

// Points at the stored bytes without copying and tells how many residues share one byte. An
// unsupported coding gives null bytes and a per_byte of 0, so the caller must test bytes before
// dividing by per_byte.
SStoredResidues GetStoredResidues(const CSeq_data& data)
{
    switch (data.Which()) {
    case CSeq_data::e_Iupacna:   return s_Stored(data.GetIupacna(), 1);
    case CSeq_data::e_Iupacaa:   return s_Stored(data.GetIupacaa(), 1);
    case CSeq_data::e_Vorn2na:   return s_Stored(data.GetVorn2na(), 4);
    case CSeq_data::e_Vorn4na:   return s_Stored(data.GetVorn4na(), 2);
    case CSeq_data::e_Vorn8na:   return s_Stored(data.GetVorn8na(), 1);
    case CSeq_data::e_Vorn8aa:   return s_Stored(data.GetVorn8aa(), 1);
    case CSeq_data::e_Vorneaa:   return s_Stored(data.GetVorneaa(), 1);
    case CSeq_data::e_Vornstdaa: return s_Stored(data.GetVornstdaa(), 1);
    default: {
        SStoredResidues none = { 0, 0, 0 };
        return none;
    }
    }
}

// Unpacks count residues from pos into dst, one byte each, translated through table. A null table
// means no translation. With reverse the range is the same but its residues come out last to
// first. The caller provides room for count bytes.
void CopyStoredResidues(char* dst, const CSeq_data& data, TSeqPos pos, TSeqPos count,
                        const unsigned char* table, bool reverse)
{
    SStoredResidues stored = GetStoredResidues(data);
    if (!stored.bytes) {
        VORN_THROW(CSeqVectorException, eCodingError,
                   "Invalid data coding: " + NStr::IntToString(int(data.Which())));
    }
    size_t end = size_t(pos) + count;
    // Rounds up to whole bytes: with 4 residues per byte, an end of 5 needs (5 + 3) / 4 = 2 bytes.
    // As the test comes before the return for a zero count, an empty range beyond the data throws
    // too.
    if ((end + stored.per_byte - 1) / stored.per_byte > stored.size) {
        CSeqVectorTypes::ThrowOutOfRangeSeq_inst(end);
    }
    if (count == 0) {
        return;
    }
    const char* src = stored.bytes;
    if (!table) {
        table = CSeqVectorTypes::sm_TrivialTable;
    }
    switch (stored.per_byte) {
    case 4:
        reverse ? copy_2bit_table_reverse(dst, count, src, pos, table)
            : copy_2bit_table(dst, count, src, pos, table);
        break;
    case 2:
        reverse ? copy_4bit_table_reverse(dst, count, src, pos, table)
            : copy_4bit_table(dst, count, src, pos, table);
        break;
    default:
        // Data with one byte per residue and nothing to translate takes the plain copy, which does
        // no lookup for each residue.
        if (table == CSeqVectorTypes::sm_TrivialTable) {
            reverse ? copy_8bit_reverse(dst, count, src, pos)
                : copy_8bit(dst, count, src, pos);
        }
        else {
            reverse ? copy_8bit_table_reverse(dst, count, src, pos, table)
                : copy_8bit_table(dst, count, src, pos, table);
        }
        break;
    }
}

// Appends in pieces of at most 1024 residues, leaving what dst already holds. In reverse the
// pieces are taken from the top end: for pos 0 and count 1500 the first piece covers 476 to 1499
// and the second 0 to 475, so the joined result runs from 1499 down to 0.
void x_AppendAnyTo8(std::string& dst, const CSeq_data& data, TSeqPos pos,
                    TSeqPos count, const unsigned char* table, bool reverse)
{
    char buffer[1024];
    TSeqPos top = pos + count;
    while (count > 0) {
        TSeqPos n = count < 1024 ? count : 1024;
        if (reverse) {
            CopyStoredResidues(buffer, data, top - n, n, table, true);
            top -= n;
        }
        else {
            CopyStoredResidues(buffer, data, pos, n, table, false);
            pos += n;
        }
        dst.append(buffer, n);
        count -= n;
    }
}

// Randomizer

CVorn2naRandomizer::CVorn2naRandomizer(CRandom& gen)
{
    // Each code is a set of four bits, one for each base. A code with one bit set has a fixed
    // answer, the number of that bit: code 4 gives 2. The others get a row of prepared choices.
    for (int i = 0; i < 16; ++i) {
        // the gap code 0 stands for any base
        int bases = i == 0 ? 15 : i;
        int candidates = 0, single = 0;
        for (int b = 0; b < 4; ++b) {
            if (bases & (1 << b)) {
                ++candidates;
                single = b;
            }
        }
        if (candidates == 1) {
            m_FixedTable[i] = char(single);
            continue;
        }
        m_FixedTable[i] = kRandomValue;
        int tickets[4];
        // Adding the whole remainder to each share makes the tickets cover the row. With 100 slots
        // and 3 candidates each gets 33 + 1 = 34, together 102, so a draw cannot run past the last
        // candidate.
        int w = kRandomDataSize / candidates + kRandomDataSize % candidates;
        for (int b = 0; b < 4; ++b) {
            tickets[b] = (bases & (1 << b)) ? w : 0;
        }
        for (int r = kRandomDataSize - 1; r >= 0; --r) {
            CRandom::TValue g = gen.GetRandIndex(CRandom::TValue(r + 1));
            int b = 0;
            for (; b < 4; ++b) {
                if (tickets[b] == 0) {
                    continue;
                }
                if (g <= CRandom::TValue(tickets[b])) {
                    break;
                }
                g -= tickets[b];
            }
            m_RandomTable[i][r] = char(b);
            --tickets[b];
        }
    }
    // Fills the rows of the unambiguous codes as well, so that a lookup in m_RandomTable alone
    // gives a valid base for each of the 16 codes.
    for (int i = 0; i < 16; ++i) {
        if (m_FixedTable[i] != kRandomValue) {
            for (int r = 0; r < kRandomDataSize; ++r) {
                m_RandomTable[i][r] = m_FixedTable[i];
            }
        }
    }
}

// Turns codes of four bits into base numbers 0 to 3 in place. The choice depends on the code and
// the absolute position, not on how the data was cut into pieces: pos 10 with k 5 and pos 15 with
// k 0 use the same slot. Reading a residue again therefore gives the same base.
void CVorn2naRandomizer::RandomizeData(char* data, size_t count, TSeqPos pos)
{
    for (size_t k = 0; k < count; ++k) {
        unsigned b = (unsigned char) data[k] & 15;
        char v = m_FixedTable[b];
        data[k] = v != kRandomValue ? v
            : m_RandomTable[b][(pos + k) % kRandomDataSize];
    }
}

// Sequence vector

CSeqVector::CSeqVector(void)
    : m_Size(0), m_Mol(0), m_Strand(eNa_strand_unknown), m_Coding(CSeq_data::e_not_set)
{
}

// Runs last in the constructors, since choosing a coding asks whether the sequence is a protein
// and so needs the molecule type in place. The strand is assigned directly because no iterator
// exists yet that would have to be dropped.
void CSeqVector::x_Init(EVectorCoding coding, ENa_strand strand)
{
    m_Strand = strand;
    SetCoding(coding);
}

CSeqVector::CSeqVector(const CBioseq_Handle& bioseq, EVectorCoding coding,
                       ENa_strand strand)
    : m_Scope(&bioseq.GetScope()), m_SeqMap(&bioseq.GetSeqMap()),
      m_TSE(bioseq.GetTSE_Handle()), m_Size(bioseq.GetBioseqLength()),
      m_Mol(bioseq.GetInst_Mol()), m_Strand(eNa_strand_unknown),
      m_Coding(CSeq_data::e_not_set)
{
    x_Init(coding, strand);
}

CSeqVector::CSeqVector(const CSeqMap& seqMap, CScope& scope, EVectorCoding coding,
                       ENa_strand strand)
    : m_Scope(&scope), m_SeqMap(&seqMap), m_Size(seqMap.GetLength(&scope)),
      m_Mol(seqMap.GetMol()), m_Strand(eNa_strand_unknown),
      m_Coding(CSeq_data::e_not_set)
{
    x_Init(coding, strand);
}

CSeqVector::CSeqVector(const CSeqMap& seqMap, const CTSE_Handle& top_tse,
                       EVectorCoding coding, ENa_strand strand)
    : m_Scope(&top_tse.GetScope()), m_SeqMap(&seqMap), m_TSE(top_tse),
      m_Size(seqMap.GetLength(&top_tse.GetScope())), m_Mol(seqMap.GetMol()),
      m_Strand(eNa_strand_unknown), m_Coding(CSeq_data::e_not_set)
{
    x_Init(coding, strand);
}

// Length and molecule type are read from m_SeqMap within the initializer list, so that member must
// stay declared before them in the class.
CSeqVector::CSeqVector(const CSeq_loc& loc, CScope& scope, EVectorCoding coding,
                       ENa_strand strand)
    : m_Scope(&scope), m_SeqMap(CSeqMap::GetSeqMapForSeq_loc(loc, &scope)),
      m_Size(m_SeqMap->GetLength(&scope)), m_Mol(m_SeqMap->GetMol()),
      m_Strand(eNa_strand_unknown), m_Coding(CSeq_data::e_not_set)
{
    const CSeq_id* id = 0;
    // When the location lies on a single sequence that the scope can find, its TSE handle is kept
    // with the vector. Otherwise m_TSE stays empty and construction goes on.
    if (loc.CheckId(id, false) && id) {
        CBioseq_Handle bh = scope.GetBioseqHandle(*id);
        if (bh) {
            m_TSE = bh.GetTSE_Handle();
        }
    }
    x_Init(coding, strand);
}

CSeqVector::CSeqVector(const CSeq_loc& loc, const CTSE_Handle& top_tse,
                       EVectorCoding coding, ENa_strand strand)
    : m_Scope(&top_tse.GetScope()),
      m_SeqMap(CSeqMap::GetSeqMapForSeq_loc(loc, &top_tse.GetScope())),
      m_TSE(top_tse), m_Size(m_SeqMap->GetLength(&top_tse.GetScope())),
      m_Mol(m_SeqMap->GetMol()), m_Strand(eNa_strand_unknown),
      m_Coding(CSeq_data::e_not_set)
{
    x_Init(coding, strand);
}

CSeqVector::CSeqVector(const CBioseq& bioseq, CScope* scope, EVectorCoding coding,
                       ENa_strand strand)
    : m_Scope(scope), m_SeqMap(CSeqMap::CreateSeqMapForBioseq(bioseq)),
      m_Size(m_SeqMap->GetLength(scope)), m_Mol(bioseq.GetInst().GetMol()),
      m_Strand(eNa_strand_unknown), m_Coding(CSeq_data::e_not_set)
{
    x_Init(coding, strand);
}

// The iterator is not copied, as it was made for the other vector; the copy makes its own on first
// use.
CSeqVector::CSeqVector(const CSeqVector& vec)
    : CObject(), m_Scope(vec.m_Scope), m_SeqMap(vec.m_SeqMap), m_TSE(vec.m_TSE),
      m_Size(vec.m_Size), m_Mol(vec.m_Mol), m_Strand(vec.m_Strand),
      m_Coding(vec.m_Coding)
{
}

// Releases the iterator before the members it was built from are destroyed.
CSeqVector::~CSeqVector(void)
{
    m_Iterator.reset();
}

CSeqVector& CSeqVector::operator=(const CSeqVector& vec)
{
    if (&vec != this) {
        CMutexGuard guard(m_IteratorMutex);
        m_Scope = vec.m_Scope;
        m_SeqMap = vec.m_SeqMap;
        m_TSE = vec.m_TSE;
        m_Size = vec.m_Size;
        m_Mol = vec.m_Mol;
        m_Strand = vec.m_Strand;
        m_Coding = vec.m_Coding;
        m_Iterator.reset();
    }
    return *this;
}

// Drops the old iterator first, so if the new one cannot be made m_Iterator is left null and a
// later call tries again.
CSeqVector_CI* CSeqVector::x_CreateIterator(TSeqPos pos) const
{
    m_Iterator.reset();
    m_Iterator.reset(new CSeqVector_CI(*this, pos));
    return m_Iterator.get();
}

void CSeqVector::x_ResetIterator(void) const
{
    if (m_Iterator) {
        CMutexGuard guard(m_IteratorMutex);
        m_Iterator.reset();
    }
}

// Reuses the iterator by moving it to pos, which saves building a new one for each access. It
// takes no lock itself: the range and gap methods hold m_IteratorMutex both for this call and
// while they use the returned reference.
CSeqVector_CI& CSeqVector::x_GetIterator(TSeqPos pos) const
{
    if (!m_Iterator) {
        return *x_CreateIterator(pos);
    }
    m_Iterator->SetPos(pos);
    return *m_Iterator;
}

CSeqVector::TResidue CSeqVector::operator[](TSeqPos pos) const
{
    CSeqVector_CI& it = x_GetIterator(pos);
    return *it;
}

void CSeqVector::GetSeqData(TSeqPos start, TSeqPos stop, std::string& buffer) const
{
    CMutexGuard guard(m_IteratorMutex);
    CSeqVector_CI& it = x_GetIterator(start);
    // The range is half open: start 10 and stop 15 give the 5 residues 10 to 14. Without this test
    // a stop below start would wrap the unsigned subtraction to a huge length.
    if (stop < start) {
        buffer.erase();
        return;
    }
    it.GetSeqData(buffer, stop - start);
}

// Failure to create or place the iterator counts as a range that cannot be read, so a CException
// becomes false. Exceptions of other types pass through.
bool CSeqVector::CanGetRange(TSeqPos from, TSeqPos to) const
{
    try {
        CMutexGuard guard(m_IteratorMutex);
        return x_GetIterator(from).CanGetRange(from, to);
    }
    catch (CException&) {
        return false;
    }
}

TSeqPos CSeqVector::GetGapSizeForward(TSeqPos pos) const
{
    CMutexGuard guard(m_IteratorMutex);
    return x_GetIterator(pos).GetGapSizeForward();
}

CConstRef<CSeq_literal> CSeqVector::GetGapSeq_literal(TSeqPos pos) const
{
    CMutexGuard guard(m_IteratorMutex);
    return x_GetIterator(pos).GetGapSeq_literal();
}

void CSeqVector::SetStrand(ENa_strand strand)
{
    if (strand != m_Strand) {
        m_Strand = strand;
        x_ResetIterator();
    }
}

// Setting the current coding again keeps the iterator and whatever position it has reached; a real
// change discards it.
void CSeqVector::SetCoding(TCoding coding)
{
    if (coding != m_Coding) {
        m_Coding = coding;
        x_ResetIterator();
    }
}

// The choice between protein and nucleotide codings is made from the molecule type; a value other
// than the two named ones leaves the coding unset.
void CSeqVector::SetCoding(EVectorCoding coding)
{
    switch (coding) {
    case CBioseq_Handle::eVectorCoding_Vorn:
        SetVornCoding();
        break;
    case CBioseq_Handle::eVectorCoding_Iupac:
        SetIupacCoding();
        break;
    default:
        SetCoding(CSeq_data::e_not_set);
        break;
    }
}

void CSeqVector::SetIupacCoding(void)
{
    SetCoding(IsProtein() ? CSeq_data::e_Iupacaa : CSeq_data::e_Iupacna);
}

void CSeqVector::SetVornCoding(void)
{
    SetCoding(IsProtein() ? CSeq_data::e_Vornstdaa : CSeq_data::e_Vorn4na);
}

// The comparison is by object, so a second randomizer built from the same seed still counts as a
// change and resets the iterator.
void CSeqVector::SetRandomizeAmbiguities(CRef<IVorn2naRandomizer> randomizer)
{
    if (randomizer != m_Randomizer) {
        m_Randomizer = randomizer;
        x_ResetIterator();
    }
}

void CSeqVector::x_InitRandomizer(CRandom& random_gen)
{
    SetRandomizeAmbiguities(CRef<IVorn2naRandomizer>(new CVorn2naRandomizer(random_gen)));
}

void CSeqVector::SetRandomizeAmbiguities(CRandom& random_gen)
{
    x_InitRandomizer(random_gen);
}

// The generator may be a local variable because the randomizer draws from it in its constructor
// alone and keeps just the finished tables.
void CSeqVector::SetRandomizeAmbiguities(void)
{
    CRandom random_gen;
    x_InitRandomizer(random_gen);
}

void CSeqVector::SetRandomizeAmbiguities(unsigned int seed)
{
    CRandom random_gen(seed);
    x_InitRandomizer(random_gen);
}

// Uses the fixed seed 0, so repeated calls resolve ambiguous bases the same way.
void CSeqVector::SetNoAmbiguities(void)
{
    SetRandomizeAmbiguities(0u);
}

} // namespace objects
} // namespace vorn
