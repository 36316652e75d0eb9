// The residue coding service: one implementation, built on first use from
// the built-in code set and read-only afterwards, behind static operations.

#include <objects/seq/seqport_util.hpp>
#include "seqport_ambig.hpp"
#include "seqport_coding.hpp"
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORN8aa.hpp>
#include <objects/seq/VORN8na.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seq/Seq_code_set.hpp>
#include <objects/seq/Seq_code_table.hpp>
#include <objects/seq/Seq_map_table.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornobj.hpp>
#include <serial/objistr.hpp>
#include <util/sequtil/sequtil_convert.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {
namespace objects {

namespace {

// The included text supplies string literals, and the closing 0 is what ends the constructor's
// loop over them.
const char* const s_CodeSetText[] = {
#include "seqcode_builtin.inc"
    0
};

} // namespace

/// A table of 256 entries indexed by a residue byte, with the first index
/// and the entry count of the table it was built from.
template <class T>
class CWrapper_table : public CObject
{
public:
    CWrapper_table(int start_at, size_t size, T fill)
        : m_Table(new T[256]), m_StartAt(start_at), m_Size(size)
    {
        // Every slot gets the fill value, so a lookup with any byte is defined even where the
        // source table has no entry.
        for (int i = 0;  i < 256;  ++i) {
            m_Table[i] = fill;
        }
    }
    ~CWrapper_table(void) { delete[] m_Table; }

    // Indexed by the residue value itself, not by its distance from m_StartAt. Owned by this
    // object, which is why copying is deleted: two owners would free the array twice.
    T*     m_Table;
    int    m_StartAt;
    // Counts the entries of the source table, even those that fell outside 0 to 255 and were not
    // stored.
    size_t m_Size;

private:
    CWrapper_table(const CWrapper_table&) = delete;
    CWrapper_table& operator=(const CWrapper_table&) = delete;
};

// Holds two views of the code set. Convert, Pack and the validators use 256-entry tables indexed
// by residue byte; the symbol, name and complement queries use the per-slot lists, indexed from
// each table's start. The constructor fills both, and the public operations are const, so they
// share this state without changing it.
class CSeqportUtil_implementation : public CObject
{
public:
    typedef CSeqportUtil::TIndex TIndex;
    typedef CSeqportUtil::TPair TPair;

    CSeqportUtil_implementation(void);

    TSeqPos Convert(const CSeq_data& in, CSeq_data* out, CSeq_data::E_Choice to,
                    TSeqPos start, TSeqPos length, bool replace_ambig, Uint4 seed) const;
    TSeqPos Pack(CSeq_data* data, TSeqPos length) const;
    bool FastValidate(const CSeq_data& data, TSeqPos start, TSeqPos length) const;
    void Validate(const CSeq_data& data, std::vector<TSeqPos>* bad,
                  TSeqPos start, TSeqPos length) const;

    bool IsCodeAvailable(ESeq_code_type code) const;
    TPair GetCodeIndexFromTo(ESeq_code_type code) const;
    // The reference points into m_Symbols or m_Names, so it stays good as long as this object
    // does.
    const std::string& GetCodeOrName(ESeq_code_type code, TIndex index, bool symbol) const;
    TIndex GetIndex(ESeq_code_type code, const std::string& symbol) const;
    TIndex GetIndexComplement(ESeq_code_type code, TIndex index) const;
    TIndex GetMapToIndex(ESeq_code_type from, ESeq_code_type to, TIndex index) const;

private:
    // The values index both sm_MapCodes and m_Maps, so a new map needs its enumerator and its row
    // at the same position. eMap_count must stay last, as it sizes both arrays.
    enum EMap {
        eMap_vorn2na_iupacna, eMap_vorn2na_vorn4na, eMap_vorn4na_iupacna,
        eMap_iupacna_vorn2na, eMap_iupacna_vorn4na, eMap_vorn4na_vorn2na,
        eMap_iupacaa_vorneaa, eMap_vorneaa_iupacaa, eMap_iupacaa_vornstdaa,
        eMap_vorneaa_vornstdaa, eMap_vornstdaa_vorneaa, eMap_vornstdaa_iupacaa,
        eMap_count
    };
    static const ESeq_code_type sm_MapCodes[eMap_count][2];
    // Slots 0 to 10 stand for code types 1 to 11; a code type beyond that is skipped by the
    // constructor and refused by the slot lookups.
    enum { kCodes = 11 };

    CRef<CWrapper_table<char>> x_CheckTable(ESeq_code_type code) const;
    CRef<CWrapper_table<int>> x_MapTable(ESeq_code_type from, ESeq_code_type to) const;
    const CWrapper_table<char>* x_CheckTableOf(CSeq_data::E_Choice choice) const;
    int x_Map(EMap map, unsigned index) const;

    // Returns null where no residue has to be refused.
    const CWrapper_table<char>* x_RefuseTable(CSeq_data::E_Choice from,
                                              CSeq_data::E_Choice to) const;
    void x_CheckResidues(CSeq_data::E_Choice from, CSeq_data::E_Choice to, const char* src,
                         TSeqPos start, TSeqPos n) const;

    CRef<CSeq_code_set> m_SeqCodeSet;
    CRef<CWrapper_table<char>> m_IupacnaTable;
    CRef<CWrapper_table<char>> m_VorneaaTable;
    CRef<CWrapper_table<char>> m_VornstdaaTable;
    CRef<CWrapper_table<char>> m_IupacaaTable;
    // what conversion refuses beyond the check tables: vorn8na values
    // outside the 4-bit sets, and vornstdaa codes iupacaa has no letter for
    CRef<CWrapper_table<char>> m_Vorn8naTable;
    CRef<CWrapper_table<char>> m_StdaaToIupacaaTable;
    // One table for each EMap value, each loaded from the code set; a missing one makes the
    // constructor throw.
    CRef<CWrapper_table<int>> m_Maps[eMap_count];
    // per code type, slot = code type - 1
    std::vector<std::string> m_Symbols[kCodes];
    std::vector<std::string> m_Names[kCodes];
    std::vector<TIndex> m_Comps[kCodes];
    std::map<std::string, TIndex> m_SymbolMap[kCodes];
    // Index of the first entry in each slot, subtracted from a caller's index to get a position in
    // the lists. It stays 0 for a slot without a table.
    TIndex m_StartAt[kCodes];
};

// Each row is a from and to pair, in the order of EMap. GetMapToIndex searches these rows, so they
// are also the full list of maps it can answer for.
const ESeq_code_type CSeqportUtil_implementation::sm_MapCodes[eMap_count][2] = {
    { eSeq_code_type_vorn2na, eSeq_code_type_iupacna },
    { eSeq_code_type_vorn2na, eSeq_code_type_vorn4na },
    { eSeq_code_type_vorn4na, eSeq_code_type_iupacna },
    { eSeq_code_type_iupacna, eSeq_code_type_vorn2na },
    { eSeq_code_type_iupacna, eSeq_code_type_vorn4na },
    { eSeq_code_type_vorn4na, eSeq_code_type_vorn2na },
    { eSeq_code_type_iupacaa, eSeq_code_type_vorneaa },
    { eSeq_code_type_vorneaa, eSeq_code_type_iupacaa },
    { eSeq_code_type_iupacaa, eSeq_code_type_vornstdaa },
    { eSeq_code_type_vorneaa, eSeq_code_type_vornstdaa },
    { eSeq_code_type_vornstdaa, eSeq_code_type_vorneaa },
    { eSeq_code_type_vornstdaa, eSeq_code_type_iupacaa },
};

CSeqUtil::TCoding SeqDataCoding(CSeq_data::E_Choice choice)
{
    // These eight cases match s_HasCoding, so Convert and Pack never hand e_not_set to the
    // library. A selection added to one belongs in the other, in s_Buffer and in SResult::MoveTo
    // as well.
    switch (choice) {
    case CSeq_data::e_Iupacna:   return CSeqUtil::e_Iupacna;
    case CSeq_data::e_Iupacaa:   return CSeqUtil::e_Iupacaa;
    case CSeq_data::e_Vorn2na:   return CSeqUtil::e_Vorn2na;
    case CSeq_data::e_Vorn4na:   return CSeqUtil::e_Vorn4na;
    case CSeq_data::e_Vorn8na:   return CSeqUtil::e_Vorn8na;
    case CSeq_data::e_Vorn8aa:   return CSeqUtil::e_Vorn8aa;
    case CSeq_data::e_Vorneaa:   return CSeqUtil::e_Vorneaa;
    case CSeq_data::e_Vornstdaa: return CSeqUtil::e_Vornstdaa;
    default:                     return CSeqUtil::e_not_set;
    }
}

namespace {

/// The code type of a Seq-data selection; 0 where there is none.
int s_CodeOf(CSeq_data::E_Choice choice)
{
    // Relies on the selections in this range having the same numbers as their code types.
    // vornstdaa is translated by name below instead.
    if (choice >= CSeq_data::e_Iupacna && choice <= CSeq_data::e_Vornpaa) {
        return int(choice);
    }
    return choice == CSeq_data::e_Vornstdaa ? int(eSeq_code_type_vornstdaa) : 0;
}

ESeq_code_type s_ChoiceToCode(CSeq_data::E_Choice choice)
{
    // Throws for a selection without a code type, so the facade overloads that take a selection
    // fail here before any table is consulted.
    int code = s_CodeOf(choice);
    if (code == 0) {
        throw CSeqportUtil::CBadType("EChoiceToESeq");
    }
    return ESeq_code_type(code);
}

/// Codings that have residue buffers the conversion handles.
bool s_HasCoding(CSeq_data::E_Choice choice)
{
    switch (choice) {
    case CSeq_data::e_Iupacna:
    case CSeq_data::e_Iupacaa:
    case CSeq_data::e_Vorn2na:
    case CSeq_data::e_Vorn4na:
    case CSeq_data::e_Vorn8na:
    case CSeq_data::e_Vorn8aa:
    case CSeq_data::e_Vorneaa:
    case CSeq_data::e_Vornstdaa:
        return true;
    default:
        return false;
    }
}

// Residues in one byte: four for vorn2na, two for vorn4na, one for the rest. s_Clip uses it to
// turn a buffer size into a residue count.
unsigned s_PerByte(CSeq_data::E_Choice choice)
{
    return choice == CSeq_data::e_Vorn2na ? 4 : choice == CSeq_data::e_Vorn4na ? 2 : 1;
}

/// The residue buffer of a Seq-data with a coding.
void s_Buffer(const CSeq_data& data, const char*& src, size_t& bytes)
{
    // The result borrows the storage inside data and copies nothing, so src is good only until
    // that buffer changes. A selection without a buffer gives a null src and 0 bytes.
    const std::string* text = 0;
    const std::vector<char>* vec = 0;
    switch (data.Which()) {
    case CSeq_data::e_Iupacna:   text = &data.GetIupacna().Get(); break;
    case CSeq_data::e_Iupacaa:   text = &data.GetIupacaa().Get(); break;
    case CSeq_data::e_Vorneaa:   text = &data.GetVorneaa().Get(); break;
    case CSeq_data::e_Vorn2na:   vec = &data.GetVorn2na().Get(); break;
    case CSeq_data::e_Vorn4na:   vec = &data.GetVorn4na().Get(); break;
    case CSeq_data::e_Vorn8na:   vec = &data.GetVorn8na().Get(); break;
    case CSeq_data::e_Vorn8aa:   vec = &data.GetVorn8aa().Get(); break;
    case CSeq_data::e_Vornstdaa: vec = &data.GetVornstdaa().Get(); break;
    default:                     src = 0; bytes = 0; return;
    }
    if (text) {
        src = text->data();
        bytes = text->size();
    } else {
        src = vec->data();
        bytes = vec->size();
    }
}

/// The buffer a conversion writes into, of the kind its selection holds:
/// built apart from the input and swapped into the output at the end.
struct SResult {
    SResult(CSeq_data::E_Choice choice, TSeqPos n) { Retarget(choice, n); }

    // Decides which of the two members is in use; the other one stays empty. It must agree with
    // the container kinds in MoveTo.
    bool IsText(void) const
    {
        return m_Choice == CSeq_data::e_Iupacna || m_Choice == CSeq_data::e_Iupacaa ||
            m_Choice == CSeq_data::e_Vorneaa;
    }
    // Take the pointer after the last Retarget, since resizing can move the storage.
    char* Data(void) { return IsText() ? &m_Text[0] : m_Bytes.data(); }

    /// Sizes the buffer to n residues of the selection.
    void Retarget(CSeq_data::E_Choice choice, TSeqPos n)
    {
        // Set before IsText is asked, which reads it. Retargeting between two byte codings keeps
        // the leading bytes, and Pack depends on that.
        m_Choice = choice;
        SIZE_TYPE size = GetBytesNeeded(SeqDataCoding(choice), n);
        if (IsText()) {
            m_Text.resize(size);
        } else {
            m_Bytes.resize(size);
        }
    }

    // Selects the variant in the output and swaps the buffer in, so no residues are copied.
    // Afterwards this object holds whatever the output had before, so it is good for one move.
    void MoveTo(CSeq_data* out)
    {
        switch (m_Choice) {
        case CSeq_data::e_Iupacna:   out->SetIupacna().Set().swap(m_Text); break;
        case CSeq_data::e_Iupacaa:   out->SetIupacaa().Set().swap(m_Text); break;
        case CSeq_data::e_Vorneaa:   out->SetVorneaa().Set().swap(m_Text); break;
        case CSeq_data::e_Vorn2na:   out->SetVorn2na().Set().swap(m_Bytes); break;
        case CSeq_data::e_Vorn4na:   out->SetVorn4na().Set().swap(m_Bytes); break;
        case CSeq_data::e_Vorn8na:   out->SetVorn8na().Set().swap(m_Bytes); break;
        case CSeq_data::e_Vorn8aa:   out->SetVorn8aa().Set().swap(m_Bytes); break;
        case CSeq_data::e_Vornstdaa: out->SetVornstdaa().Set().swap(m_Bytes); break;
        default:                     break;
        }
    }

    CSeq_data::E_Choice m_Choice;
    std::string m_Text;
    std::vector<char> m_Bytes;
};

// Marks "no entry". Check tables store it as char(kNone) and readers convert back through Uint1,
// so the comparison with 255 holds whether char is signed or not. The int map tables hold it as it
// is.
const int kNone = 255;

} // namespace

CSeqportUtil_implementation::CSeqportUtil_implementation(void)
{
    std::string text;
    // The pieces are joined with nothing between them, since the reader below takes one continuous
    // buffer.
    for (const char* const* line = s_CodeSetText;  *line;  ++line) {
        text += *line;
    }
    m_SeqCodeSet.Reset(new CSeq_code_set);
    {
        // The stream reads from the memory of text, so it is closed at the end of this block while
        // text is still alive.
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
        in->Read(m_SeqCodeSet.GetPointer(), m_SeqCodeSet->GetThisTypeInfo());
    }

    // From here on the code set must be loaded, because x_CheckTable and x_MapTable search it.
    // Either one throws if its table is absent, so construction succeeds only with all of them
    // present.
    m_IupacnaTable = x_CheckTable(eSeq_code_type_iupacna);
    m_VorneaaTable = x_CheckTable(eSeq_code_type_vorneaa);
    m_VornstdaaTable = x_CheckTable(eSeq_code_type_vornstdaa);
    m_IupacaaTable = x_CheckTable(eSeq_code_type_iupacaa);
    for (int k = 0;  k < eMap_count;  ++k) {
        m_Maps[k] = x_MapTable(sm_MapCodes[k][0], sm_MapCodes[k][1]);
    }
    // Built from the vorn4na table, so a vorn8na byte is accepted only if its value has a symbol
    // there.
    m_Vorn8naTable = x_CheckTable(eSeq_code_type_vorn4na);
    // A second table of its own rather than a reference to m_VornstdaaTable: the loop below blanks
    // entries in it, and the plain vornstdaa check must not see that.
    m_StdaaToIupacaaTable = x_CheckTable(eSeq_code_type_vornstdaa);
    for (unsigned i = 0;  i < 256;  ++i) {
        // Needs m_Maps, so it has to follow the loop that fills them. A code is marked refused
        // when the map stores 255 for it or does not reach it at all.
        if (x_Map(eMap_vornstdaa_iupacaa, i) == kNone) {
            m_StdaaToIupacaaTable->m_Table[i] = char(kNone);
        }
    }

    for (int k = 0;  k < kCodes;  ++k) {
        m_StartAt[k] = 0;
    }
    bool filled[kCodes] = {};
    for (const CRef<CSeq_code_table>& t : m_SeqCodeSet->GetCodes()) {
        int slot = int(t->GetCode()) - 1;
        // Skips code types without a slot and any repeat of a code type, so the first table wins,
        // as it does in x_CheckTable.
        if (slot < 0 || slot >= kCodes || filled[slot]) {
            continue;
        }
        filled[slot] = true;
        // A table without a start counts from 0. With a start of 65, the entry at position 2 has
        // index 67, and that is the value m_SymbolMap stores.
        TIndex first = t->IsSetStart_at() ? TIndex(t->GetStart_at()) : 0;
        m_StartAt[slot] = first;
        TIndex k = 0;
        for (const auto& e : t->GetTable()) {
            m_Symbols[slot].push_back(e->GetSymbol());
            m_Names[slot].push_back(e->GetName());
            // the first entry with a symbol wins, the empty one too
            m_SymbolMap[slot].emplace(e->GetSymbol(), first + k);
            ++k;
        }
        // Complements are optional. A slot left empty here makes GetIndexComplement throw
        // CBadType.
        if (t->IsSetComps()) {
            for (int c : t->GetComps()) {
                m_Comps[slot].push_back(TIndex(c));
            }
        }
    }
}

CRef<CWrapper_table<char>>
CSeqportUtil_implementation::x_CheckTable(ESeq_code_type code) const
{
    // Takes the first table with this code and builds a fresh wrapper on each call, so a caller
    // may alter its result freely.
    for (const CRef<CSeq_code_table>& t : m_SeqCodeSet->GetCodes()) {
        if (t->GetCode() != code) {
            continue;
        }
        int start = t->GetStart_at();
        CRef<CWrapper_table<char>> table(
            new CWrapper_table<char>(start, t->GetTable().size(), char(kNone)));
        int i = start;
        for (const auto& e : t->GetTable()) {
            // i runs over residue values from the table's start; values that do not fit in a byte
            // are dropped rather than written outside the array.
            if (i >= 0 && i < 256) {
                // Only the first character of a symbol is kept, because the check just asks
                // whether a residue is known. An empty symbol counts as unknown, the same as a
                // value outside the table.
                table->m_Table[i] = e->GetSymbol().empty() ? char(kNone) : e->GetSymbol()[0];
            }
            ++i;
        }
        return table;
    }
    throw std::runtime_error("Requested code table not found");
}

CRef<CWrapper_table<int>>
CSeqportUtil_implementation::x_MapTable(ESeq_code_type from, ESeq_code_type to) const
{
    // Works like x_CheckTable but matches both ends of the map and keeps the target values.
    // Residues outside the map read as kNone.
    for (const CRef<CSeq_map_table>& t : m_SeqCodeSet->GetMaps()) {
        if (t->GetFrom() != from || t->GetTo() != to) {
            continue;
        }
        int start = t->GetStart_at();
        CRef<CWrapper_table<int>> table(
            new CWrapper_table<int>(start, t->GetTable().size(), kNone));
        int i = start;
        for (int v : t->GetTable()) {
            if (i >= 0 && i < 256) {
                table->m_Table[i] = v;
            }
            ++i;
        }
        return table;
    }
    throw std::runtime_error("Requested map table not found");
}

int CSeqportUtil_implementation::x_Map(EMap map, unsigned index) const
{
    const CWrapper_table<int>& t = *m_Maps[map];
    // The unsigned subtraction folds both range checks into one. With a start of 65 and 26
    // entries, index 70 gives 5 and passes, while index 64 wraps to a huge number and yields
    // kNone. The lookup itself uses index, not pos, and index must be below 256.
    unsigned pos = index - unsigned(t.m_StartAt);
    return pos < t.m_Size ? t.m_Table[index] : kNone;
}

namespace {

/// True when no byte of p[0 .. n) has the entry 255 in the check table.
/// Every other entry is a printable letter below 128, so one OR a residue
/// and a single comparison at the end tell.
bool s_AllValid(const CWrapper_table<char>& table, const char* src, TSeqPos n)
{
    const Uint1* p = reinterpret_cast<const Uint1*>(src);
    const char* t = table.m_Table;
    // eight residues a load, in four chains so the lookups need not wait
    // on one another; the order of the bytes in the word does not matter
    unsigned char s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    TSeqPos i = 0;
    for (;  i + 8 <= n;  i += 8) {
        Uint8 w;
        // Copied with memcpy because p + i need not be aligned for an 8-byte read.
        std::memcpy(&w, p + i, 8);
        s0 |= Uint1(t[w & 0xFF]) | Uint1(t[(w >> 32) & 0xFF]);
        s1 |= Uint1(t[(w >> 8) & 0xFF]) | Uint1(t[(w >> 40) & 0xFF]);
        s2 |= Uint1(t[(w >> 16) & 0xFF]) | Uint1(t[(w >> 48) & 0xFF]);
        s3 |= Uint1(t[(w >> 24) & 0xFF]) | Uint1(t[w >> 56]);
    }
    // Handles the last n % 8 residues, or the whole range when it is shorter than 8.
    for (;  i < n;  ++i) {
        s0 |= Uint1(t[p[i]]);
    }
    // Letters below 128 never set the top bit, so their OR stays under 255: 'A' | 'T' is 0x41 |
    // 0x54 = 0x55. A single 255 entry sets all eight bits, and later ORs cannot clear them. An
    // empty range gives 0 and counts as valid.
    return (s0 | s1 | s2 | s3) != 255;
}

/// The residues from start to the end of the range, the length cut to
/// what the buffer holds; 0 for a start at or past the end.
TSeqPos s_Clip(size_t bytes, CSeq_data::E_Choice choice, TSeqPos start, TSeqPos length)
{
    // Computed in 64 bits so that four residues a byte cannot overflow. For 3 bytes of vorn2na the
    // total is 12: start 10 with length 5 gives 2, and start 12 gives 0. A length of 0 stays 0, so
    // a caller that means "to the end" passes the largest value.
    Uint8 total = Uint8(bytes) * s_PerByte(choice);
    return start >= total ? 0 : TSeqPos(std::min<Uint8>(length, total - start));
}

} // namespace

const CWrapper_table<char>*
CSeqportUtil_implementation::x_RefuseTable(CSeq_data::E_Choice from,
                                           CSeq_data::E_Choice to) const
{
    // Picks the table by source coding, and for vorn8aa and vornstdaa by target too. Each table
    // returned belongs to a coding with one residue a byte, which x_CheckResidues relies on when
    // it uses residue positions as byte offsets.
    switch (from) {
    case CSeq_data::e_Vorn2na:
    case CSeq_data::e_Vorn4na:
        return 0;   // every bit pattern is a residue
    case CSeq_data::e_Vorn8na:
        return m_Vorn8naTable.GetPointer();
    case CSeq_data::e_Vorn8aa:
    case CSeq_data::e_Vornstdaa:
        // Toward iupacaa the stricter table also refuses codes that are valid in vornstdaa but
        // have no letter to map to. vorn8aa is checked by the same two tables.
        return to == CSeq_data::e_Iupacaa ? m_StdaaToIupacaaTable.GetPointer()
                                          : m_VornstdaaTable.GetPointer();
    default:
        return x_CheckTableOf(from);
    }
}

void CSeqportUtil_implementation::x_CheckResidues(CSeq_data::E_Choice from,
                                                  CSeq_data::E_Choice to, const char* src,
                                                  TSeqPos start, TSeqPos n) const
{
    // The library maps what it does not know to a fallback residue; the
    // service refuses it instead, so no stored sequence changes silently.
    const CWrapper_table<char>* table = x_RefuseTable(from, to);
    // An empty range may lie past the end of a buffer with no data at all.
    if (!table || n == 0 || s_AllValid(*table, src + start, n)) {
        return;
    }
    const Uint1* p = reinterpret_cast<const Uint1*>(src) + start;
    TSeqPos bad = 0;
    // Needs no bound, because s_AllValid has just failed on this same range and so a 255 entry is
    // certain to be found.
    while (Uint1(table->m_Table[p[bad]]) != 255) {
        ++bad;
    }
    // Reports the position from the start of the whole sequence, not from the start of the range.
    throw std::runtime_error("Residue " + std::to_string(start + bad) +
                             " has no counterpart in the target coding");
}

TSeqPos CSeqportUtil_implementation::Convert(const CSeq_data& in, CSeq_data* out,
                                             CSeq_data::E_Choice to, TSeqPos start,
                                             TSeqPos length, bool replace_ambig,
                                             Uint4 seed) const
{
    CSeq_data::E_Choice from = in.Which();
    // Tested before s_HasCoding, which would refuse e_not_set as well but with the other message.
    if (to == CSeq_data::e_not_set || from == CSeq_data::e_not_set) {
        throw std::runtime_error("to_code or from_code not set");
    }
    if (!s_HasCoding(from) || !s_HasCoding(to)) {
        throw std::runtime_error("Requested conversion not implemented");
    }
    // Only this combination goes through the ambiguity-replacing maps, and only iupacna and
    // vorn4na have one here. Without replace_ambig, a vorn2na target takes the general path below
    // and seed is not used.
    if (to == CSeq_data::e_Vorn2na && replace_ambig) {
        if (from != CSeq_data::e_Iupacna && from != CSeq_data::e_Vorn4na) {
            throw std::runtime_error("Requested conversion not implemented");
        }
        // built apart, so the output may be the input
        CSeq_data result;
        TSeqPos n = from == CSeq_data::e_Iupacna
            ? MapIupacnaToVorn2na(in, &result, start, length, 0, 0, 0, seed)
            : MapVorn4naToVorn2na(in, &result, start, length, 0, 0, 0, seed);
        out->Assign(result);
        return n;
    }
    const char* src;
    size_t bytes;
    s_Buffer(in, src, bytes);
    // Turns a length of 0 into "to the end" before clipping, since s_Clip itself takes 0
    // literally. A start past the end leaves n at 0, and the output then becomes an empty buffer
    // of the target coding.
    TSeqPos n = s_Clip(bytes, from, start, length == 0 ? TSeqPos(-1) : length);
    // Runs before anything is written, so a refused residue leaves the output as it was.
    x_CheckResidues(from, to, src, start, n);
    // built apart and moved in at the end, so the output may be the input
    SResult result(to, n);
    // src is the beginning of the buffer and start is passed separately, because a residue in a
    // packed coding need not begin on a byte boundary.
    TSeqPos count = TSeqPos(CSeqConvert::Convert(src, SeqDataCoding(from), start, n,
                                                 result.Data(), SeqDataCoding(to)));
    // Must come after the conversion: if out is the input, src points into the buffer that is
    // swapped away here.
    result.MoveTo(out);
    return count;
}

// Recodes nucleotide data in place as vorn2na or vorn4na, whichever the library chooses, and
// returns the residue count. Amino acid data is left as it is, whatever the length.
TSeqPos CSeqportUtil_implementation::Pack(CSeq_data* data, TSeqPos length) const
{
    CSeq_data::E_Choice from = data->Which();
    if (!s_HasCoding(from)) {
        throw std::runtime_error("Unable tp pack requested coding");
    }
    const char* src;
    size_t bytes;
    s_Buffer(*data, src, bytes);
    switch (from) {
    case CSeq_data::e_Iupacaa:
    case CSeq_data::e_Vorneaa:
    case CSeq_data::e_Vorn8aa:
    case CSeq_data::e_Vornstdaa:
        return TSeqPos(bytes);
    case CSeq_data::e_Vorn2na:
        // Already in the densest coding, so a length that covers the whole buffer changes nothing.
        // With 3 bytes, a length of 12 or more returns 12 at once; a length of 10 goes on and
        // rebuilds the buffer from the first 10 residues.
        if (Uint8(length) >= Uint8(bytes) * 4) {
            return TSeqPos(bytes * 4);
        }
        break;
    default:
        break;
    }
    // A length of 0 is not "to the end" here: n becomes 0 and the data stays untouched.
    TSeqPos n = s_Clip(bytes, from, 0, length);
    if (n == 0) {
        return 0;
    }
    // Source and target are the same because the final coding is not known yet. Amino acid codings
    // have returned by now, so the target makes no difference to the table chosen.
    x_CheckResidues(from, from, src, 0, n);
    // room for the 4-bit choice; a 2-bit one is cut to its size after
    SResult result(CSeq_data::e_Vorn4na, n);
    CSeqUtil::TCoding chosen = CSeqUtil::e_not_set;
    TSeqPos count = TSeqPos(CSeqConvert::Pack(src, n, SeqDataCoding(from), result.Data(), chosen));
    // Pack reports its choice through chosen, and only then is the true size known. For 10
    // residues the 5 bytes of vorn4na shrink to 3; both codings use m_Bytes, so the packed data
    // survives the resize.
    if (chosen == CSeqUtil::e_Vorn2na) {
        result.Retarget(CSeq_data::e_Vorn2na, count);
    }
    result.MoveTo(data);
    return count;
}

const CWrapper_table<char>*
CSeqportUtil_implementation::x_CheckTableOf(CSeq_data::E_Choice choice) const
{
    // The tables for validation. Null for vorn8na and vorn8aa among others, which makes
    // FastValidate and Validate throw, even though conversion can check those two through
    // x_RefuseTable.
    switch (choice) {
    case CSeq_data::e_Iupacna:   return m_IupacnaTable.GetPointer();
    case CSeq_data::e_Iupacaa:   return m_IupacaaTable.GetPointer();
    case CSeq_data::e_Vorneaa:   return m_VorneaaTable.GetPointer();
    case CSeq_data::e_Vornstdaa: return m_VornstdaaTable.GetPointer();
    default:                     return 0;
    }
}

bool CSeqportUtil_implementation::FastValidate(const CSeq_data& data, TSeqPos start,
                                               TSeqPos length) const
{
    CSeq_data::E_Choice code = data.Which();
    // Packed codings use every bit pattern, so there is nothing to look up. Returning here also
    // means the code below can treat one byte as one residue.
    if (code == CSeq_data::e_Vorn2na || code == CSeq_data::e_Vorn4na) {
        return true;
    }
    const CWrapper_table<char>* table = x_CheckTableOf(code);
    if (!table) {
        throw std::runtime_error("Sequence could not be validated");
    }
    const char* src;
    size_t n;
    s_Buffer(data, src, n);
    // An empty range holds no bad residue, so it is valid; this also keeps n - start below from
    // wrapping.
    if (start >= n) {
        return true;
    }
    if (length == 0 || length > n - start) {
        length = TSeqPos(n - start);
    }
    return s_AllValid(*table, src + start, length);
}

// Gathers the positions of residues that the check table does not know, where FastValidate only
// says whether there are any. It reads start and length the same way, with 0 meaning "to the end".
void CSeqportUtil_implementation::Validate(const CSeq_data& data, std::vector<TSeqPos>* bad,
                                           TSeqPos start, TSeqPos length) const
{
    CSeq_data::E_Choice code = data.Which();
    if (code == CSeq_data::e_Vorn2na || code == CSeq_data::e_Vorn4na) {
        return;
    }
    const CWrapper_table<char>* table = x_CheckTableOf(code);
    if (!table) {
        throw std::runtime_error("Sequence could not be validated");
    }
    bad->clear();
    const char* src;
    size_t n;
    s_Buffer(data, src, n);
    if (start >= n) {
        return;
    }
    if (length == 0 || length > n - start) {
        length = TSeqPos(n - start);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    for (TSeqPos i = start;  i < start + length;  ++i) {
        if (Uint1(table->m_Table[p[i]]) == 255) {
            // Positions count from the start of the data, not of the range, and are stored in
            // ascending order.
            bad->push_back(i);
        }
    }
}

bool CSeqportUtil_implementation::IsCodeAvailable(ESeq_code_type code) const
{
    // Searches the loaded code set directly, so it can also find a code type that has no slot.
    for (const CRef<CSeq_code_table>& t : m_SeqCodeSet->GetCodes()) {
        if (t->GetCode() == code) {
            return true;
        }
    }
    return false;
}

CSeqportUtil::TPair CSeqportUtil_implementation::GetCodeIndexFromTo(ESeq_code_type code) const
{
    for (const CRef<CSeq_code_table>& t : m_SeqCodeSet->GetCodes()) {
        if (t->GetCode() == code) {
            TIndex first = t->IsSetStart_at() ? TIndex(t->GetStart_at()) : 0;
            // Both ends are included: a first index of 65 with 26 codes gives 65 to 90. The count
            // comes from the table's own number field, not from its list of entries.
            return TPair(first, first + TIndex(t->GetNum()) - 1);
        }
    }
    throw CSeqportUtil::CBadType("GetCodeIndexFromTo");
}

const std::string& CSeqportUtil_implementation::GetCodeOrName(ESeq_code_type code,
                                                              TIndex index,
                                                              bool symbol) const
{
    // A code type of 0 wraps to a huge slot, so the one comparison with kCodes turns away both
    // ends of the range before an array is indexed.
    unsigned slot = unsigned(code) - 1;
    const std::vector<std::string>* list =
        slot < kCodes ? (symbol ? &m_Symbols[slot] : &m_Names[slot]) : 0;
    if (!list || list->empty()) {
        throw CSeqportUtil::CBadType("GetCodeOrName");
    }
    // An index below the table's start wraps in the same way and is caught by the size test.
    TIndex pos = index - m_StartAt[slot];
    if (pos >= list->size()) {
        throw CSeqportUtil::CBadIndex(pos, "GetCodeOrName");
    }
    return (*list)[pos];
}

CSeqportUtil::TIndex CSeqportUtil_implementation::GetIndex(ESeq_code_type code,
                                                           const std::string& symbol) const
{
    unsigned slot = unsigned(code) - 1;
    // An empty map means no table was loaded for the code type, which is reported as a bad type
    // rather than a bad symbol.
    if (slot >= kCodes || m_SymbolMap[slot].empty()) {
        throw CSeqportUtil::CBadType("GetIndex");
    }
    auto it = m_SymbolMap[slot].find(symbol);
    if (it == m_SymbolMap[slot].end()) {
        throw CSeqportUtil::CBadSymbol(symbol, "GetIndex");
    }
    // The stored index already includes the table's start, so it can go straight back into GetCode
    // or GetName. Where several entries share a symbol, this is the first of them.
    return it->second;
}

CSeqportUtil::TIndex
CSeqportUtil_implementation::GetIndexComplement(ESeq_code_type code, TIndex index) const
{
    unsigned slot = unsigned(code) - 1;
    // Also throws for a code type that exists but whose table lists no complements.
    if (slot >= kCodes || m_Comps[slot].empty()) {
        throw CSeqportUtil::CBadType("GetIndexComplement");
    }
    TIndex pos = index - m_StartAt[slot];
    if (pos >= m_Comps[slot].size()) {
        throw CSeqportUtil::CBadIndex(pos, "GetIndexComplement");
    }
    // pos only selects the entry; the complement comes back exactly as the table gives it, with no
    // start added.
    return m_Comps[slot][pos];
}

CSeqportUtil::TIndex CSeqportUtil_implementation::GetMapToIndex(ESeq_code_type from,
                                                                ESeq_code_type to,
                                                                TIndex index) const
{
    for (int k = 0;  k < eMap_count;  ++k) {
        // Only exact pairs count. Maps are not chained and not inverted, so each direction needs
        // its own row.
        if (sm_MapCodes[k][0] == from && sm_MapCodes[k][1] == to) {
            const CWrapper_table<int>& t = *m_Maps[k];
            TIndex pos = index - TIndex(t.m_StartAt);
            if (pos >= t.m_Size) {
                throw CSeqportUtil::CBadIndex(pos, "GetMapToIndex");
            }
            // Bounds are tested on pos but the table is read at index, since map tables are laid
            // out by residue value.
            return TIndex(t.m_Table[index]);
        }
    }
    throw CSeqportUtil::CBadType("GetMapToIndex");
}

/////////////////////////////////////////////////////////////////////////////
// The facade

CSeqportUtil::CBadType::CBadType(const std::string& method)
    : std::runtime_error("CSeqportUtil::" + method +
                         " -- specified code or code combination not supported")
{
}

// The number in the message is the one passed in; the lookups above pass the position after
// subtracting the table's start.
CSeqportUtil::CBadIndex::CBadIndex(TSeqPos index, const std::string& method)
    : std::runtime_error("CSeqportUtil::" + method + " -- bad index specified: " +
                         std::to_string(index))
{
}

CSeqportUtil::CBadSymbol::CBadSymbol(const std::string& symbol, const std::string& method)
    : std::runtime_error("CSeqportUtil::" + method + " -- bad symbol specified: " + symbol)
{
}

namespace {
// One instance shared by all callers. Its public operations are const, so calls leave no state
// behind for one another.
CSafeStatic<CSeqportUtil_implementation> s_Implementation;
} // namespace

// The single way to the shared instance. The code-set queries and the conversion, packing and
// validation calls below all end up here.
CSeqportUtil_implementation& CSeqportUtil::x_GetImplementation(void)
{
    return s_Implementation.Get();
}

TSeqPos CSeqportUtil::Convert(const CSeq_data& in, CSeq_data* out, CSeq_data::E_Choice to,
                              TSeqPos start, TSeqPos length, bool replace_ambig, Uint4 seed)
{
    return x_GetImplementation().Convert(in, out, to, start, length, replace_ambig, seed);
}

TSeqPos CSeqportUtil::Pack(CSeq_data* data, TSeqPos length)
{
    return x_GetImplementation().Pack(data, length);
}

bool CSeqportUtil::FastValidate(const CSeq_data& data, TSeqPos start, TSeqPos length)
{
    return x_GetImplementation().FastValidate(data, start, length);
}

void CSeqportUtil::Validate(const CSeq_data& data, std::vector<TSeqPos>* bad,
                            TSeqPos start, TSeqPos length)
{
    x_GetImplementation().Validate(data, bad, start, length);
}

bool CSeqportUtil::IsCodeAvailable(CSeq_data::E_Choice code)
{
    // Answered here because s_ChoiceToCode would throw for it. Other selections without a code
    // type do still throw CBadType instead of returning false.
    if (code == CSeq_data::e_not_set) {
        return false;
    }
    return IsCodeAvailable(s_ChoiceToCode(code));
}

bool CSeqportUtil::IsCodeAvailable(ESeq_code_type code)
{
    return x_GetImplementation().IsCodeAvailable(code);
}

CSeqportUtil::TPair CSeqportUtil::GetCodeIndexFromTo(CSeq_data::E_Choice code)
{
    // The overloads that take a selection translate it and call the code-type overload, so both
    // forms share one lookup and its errors.
    return GetCodeIndexFromTo(s_ChoiceToCode(code));
}

CSeqportUtil::TPair CSeqportUtil::GetCodeIndexFromTo(ESeq_code_type code)
{
    return x_GetImplementation().GetCodeIndexFromTo(code);
}

const std::string& CSeqportUtil::GetCode(CSeq_data::E_Choice code, TIndex index)
{
    return GetCode(s_ChoiceToCode(code), index);
}

const std::string& CSeqportUtil::GetCode(ESeq_code_type code, TIndex index)
{
    // true picks the symbol list; GetName passes false to the same function for the names, so both
    // have the same range checks.
    return x_GetImplementation().GetCodeOrName(code, index, true);
}

const std::string& CSeqportUtil::GetName(CSeq_data::E_Choice code, TIndex index)
{
    return GetName(s_ChoiceToCode(code), index);
}

const std::string& CSeqportUtil::GetName(ESeq_code_type code, TIndex index)
{
    return x_GetImplementation().GetCodeOrName(code, index, false);
}

const std::string& CSeqportUtil::GetIupacaa3(TIndex index)
{
    // Three-letter symbols are the ordinary symbols of their own code type, so this is a plain
    // GetCode with the same exceptions.
    return GetCode(eSeq_code_type_iupacaa3, index);
}

CSeqportUtil::TIndex CSeqportUtil::GetIndex(CSeq_data::E_Choice code, const std::string& symbol)
{
    return GetIndex(s_ChoiceToCode(code), symbol);
}

CSeqportUtil::TIndex CSeqportUtil::GetIndex(ESeq_code_type code, const std::string& symbol)
{
    return x_GetImplementation().GetIndex(code, symbol);
}

CSeqportUtil::TIndex CSeqportUtil::GetIndexComplement(CSeq_data::E_Choice code, TIndex index)
{
    return GetIndexComplement(s_ChoiceToCode(code), index);
}

CSeqportUtil::TIndex CSeqportUtil::GetIndexComplement(ESeq_code_type code, TIndex index)
{
    return x_GetImplementation().GetIndexComplement(code, index);
}

CSeqportUtil::TIndex CSeqportUtil::GetMapToIndex(CSeq_data::E_Choice from,
                                                 CSeq_data::E_Choice to, TIndex index)
{
    // Both selections must have a code type. Whether a map exists between them is decided only in
    // the implementation.
    return GetMapToIndex(s_ChoiceToCode(from), s_ChoiceToCode(to), index);
}

CSeqportUtil::TIndex CSeqportUtil::GetMapToIndex(ESeq_code_type from, ESeq_code_type to,
                                                 TIndex index)
{
    return x_GetImplementation().GetMapToIndex(from, to, index);
}

} // namespace objects
} // namespace vorn
