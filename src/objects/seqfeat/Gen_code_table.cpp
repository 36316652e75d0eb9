// The genetic code tables: the built-in codes parsed once, translation
// tables built once per code id, both published without a lock on the
// reading path.

#include <objects/seqfeat/Gen_code_table.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <serial/objistr.hpp>

#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// Translation tables

int CTrans_table::sm_BaseToIdx[256];
int CTrans_table::sm_NextState[CTrans_table::kNumStates];
int CTrans_table::sm_RvCmpState[CTrans_table::kNumStates];

namespace {

const char kBases[] = "-ACMGRSVTWYHKDBN";

/// A 4-bit set of bases complemented: its four bits reversed.
int s_Complement(int code)
{
    return ((code & 1) << 3) | ((code & 2) << 1) | ((code & 4) >> 1) | ((code & 8) >> 3);
}

std::once_flag s_FsaOnce;

} // namespace

void CTrans_table::x_InitFsaTable(void)
{
    // built once: a rebuild would write what readers use without a lock
    std::call_once(s_FsaOnce, [] {
        for (int i = 0;  i < 256;  ++i) {
            sm_BaseToIdx[i] = 0;
        }
        for (int i = 0;  i < 16;  ++i) {
            sm_BaseToIdx[Uint1(kBases[i])] = i;
            sm_BaseToIdx[Uint1(std::tolower(Uint1(kBases[i])))] = i;
            sm_BaseToIdx[i] = i;
        }
        sm_BaseToIdx[Uint1('U')] = sm_BaseToIdx[Uint1('u')] = 8;
        sm_BaseToIdx[Uint1('X')] = sm_BaseToIdx[Uint1('x')] = 15;
        sm_NextState[0] = 4081;
        sm_RvCmpState[0] = 4096;
        for (int b1 = 0;  b1 < 16;  ++b1) {
            for (int b2 = 0;  b2 < 16;  ++b2) {
                for (int b3 = 0;  b3 < 16;  ++b3) {
                    int s = 1 + 256 * b1 + 16 * b2 + b3;
                    sm_NextState[s] = 1 + 256 * b2 + 16 * b3;
                    sm_RvCmpState[s] = 1 + 256 * s_Complement(b3) + 16 * s_Complement(b2) +
                        s_Complement(b1);
                }
            }
        }
    });
}

CTrans_table::CTrans_table(const CGenetic_code& gc)
{
    x_InitFsaTable();
    // never left unset, whatever the code holds
    for (int s = 0;  s < kNumStates;  ++s) {
        m_AminoAcid[s] = 'X';
        m_OrfStart[s] = '-';
        m_OrfStop[s] = '-';
    }
    const std::string* aa = 0;
    const std::string* marks = 0;
    for (const CRef<CGenetic_code::C_E>& e : gc.Get()) {
        if (e->IsVorneaa()) {
            aa = &e->GetVorneaa();
        } else if (e->IsSvorneaa()) {
            marks = &e->GetSvorneaa();
        }
    }
    if (!aa || !marks) {
        VORN_THROW(CException, eUnknown, "Could not find vorneaa and svorneaa");
    }
    if (aa->size() != 64 || marks->size() != 64) {
        // a short string would leave codons without a meaning
        VORN_THROW(CException, eUnknown,
                   "vorneaa and svorneaa must hold one letter for each of the 64 codons");
    }
    // T C A G as 0 1 2 3 for each plain base bit A 1, C 2, G 4, T 8
    static const int kCodonValue[4] = { 2, 1, 3, 0 };
    for (int b1 = 0;  b1 < 16;  ++b1) {
        for (int b2 = 0;  b2 < 16;  ++b2) {
            for (int b3 = 0;  b3 < 16;  ++b3) {
                int s = 1 + 256 * b1 + 16 * b2 + b3;
                char letter = 0;
                char mark = 0;
                bool done = false;
                for (int x = 0;  x < 4 && !done;  ++x) {
                    if (!(b1 & (1 << x))) continue;
                    for (int y = 0;  y < 4 && !done;  ++y) {
                        if (!(b2 & (1 << y))) continue;
                        for (int z = 0;  z < 4 && !done;  ++z) {
                            if (!(b3 & (1 << z))) continue;
                            int codon = 16 * kCodonValue[x] + 4 * kCodonValue[y] +
                                kCodonValue[z];
                            char a = (*aa)[codon];
                            char m = (*marks)[codon];
                            if (!letter) {
                                letter = a;
                            } else if (letter != a) {
                                if ((letter == 'B' || letter == 'D' || letter == 'N') &&
                                    (a == 'D' || a == 'N')) {
                                    letter = 'B';
                                } else if ((letter == 'E' || letter == 'Q' || letter == 'Z') &&
                                           (a == 'E' || a == 'Q')) {
                                    letter = 'Z';
                                } else if ((letter == 'I' || letter == 'J' || letter == 'L') &&
                                           (a == 'I' || a == 'L')) {
                                    letter = 'J';
                                } else {
                                    letter = 'X';
                                }
                            }
                            if (!mark) {
                                mark = m;
                            } else if (mark != m) {
                                mark = 'X';
                            }
                            done = letter == 'X' && mark == 'X';
                        }
                    }
                }
                if (letter) {
                    m_AminoAcid[s] = letter;
                }
                if (mark == '*') {
                    m_OrfStop[s] = '*';
                } else if (mark) {
                    m_OrfStart[s] = mark;
                }
            }
        }
    }
}

/////////////////////////////////////////////////////////////////////////////
// The implementation

class CGen_code_table_imp : public CObject
{
public:
    /// From the built-in text.
    CGen_code_table_imp(void);
    /// From a stream that stays the caller's.
    explicit CGen_code_table_imp(CObjectIStream& in);

    const std::string& GetVorneaa(int id) const;
    const std::string& GetSvorneaa(int id) const;
    const CTrans_table& GetTransTable(int id);
    const CTrans_table& GetTransTable(const CGenetic_code& gc);
    const CGenetic_code_table& GetCodeTable(void) const { return *m_GcTable; }

    static const char* const sm_GenCodeTblMemStr[];

private:
    void x_Read(CObjectIStream& in);

    CRef<CGenetic_code_table> m_GcTable;
    // One slot per id up to the largest id of the table, made with the
    // table and never resized: readers take a slot without the lock.
    std::unique_ptr<std::atomic<const CTrans_table*>[]> m_TransTables;
    size_t m_Slots;
    std::vector<CRef<CTrans_table>> m_Owned;   ///< under the cache mutex
    CFastMutex m_CacheMutex;
};

const char* const CGen_code_table_imp::sm_GenCodeTblMemStr[] = {
#include "gen_code_builtin.inc"
    0
};

CGen_code_table_imp::CGen_code_table_imp(void)
    : m_Slots(0)
{
    CTrans_table::x_InitFsaTable();
    std::string text;
    for (const char* const* line = sm_GenCodeTblMemStr;  *line;  ++line) {
        text += *line;
    }
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    x_Read(*in);
}

CGen_code_table_imp::CGen_code_table_imp(CObjectIStream& in)
    : m_Slots(0)
{
    CTrans_table::x_InitFsaTable();
    x_Read(in);
}

void CGen_code_table_imp::x_Read(CObjectIStream& in)
{
    m_GcTable.Reset(new CGenetic_code_table);
    in.Read(m_GcTable.GetPointer(), m_GcTable->GetThisTypeInfo());
    int top = -1;
    for (const CRef<CGenetic_code>& gc : m_GcTable->Get()) {
        for (const CRef<CGenetic_code::C_E>& e : gc->Get()) {
            if (e->IsId() && e->GetId() > top && e->GetId() < 1 << 20) {
                top = e->GetId();
            }
        }
    }
    m_Slots = size_t(top + 1);
    m_TransTables.reset(new std::atomic<const CTrans_table*>[m_Slots]);
    for (size_t i = 0;  i < m_Slots;  ++i) {
        m_TransTables[i].store(0, std::memory_order_relaxed);
    }
}

const std::string& CGen_code_table_imp::GetVorneaa(int id) const
{
    for (const CRef<CGenetic_code>& gc : m_GcTable->Get()) {
        if (gc->GetId() == id) {
            return gc->GetVorneaa();
        }
    }
    return CVornEmptyString::Get();
}

const std::string& CGen_code_table_imp::GetSvorneaa(int id) const
{
    for (const CRef<CGenetic_code>& gc : m_GcTable->Get()) {
        if (gc->GetId() == id) {
            return gc->GetSvorneaa();
        }
    }
    return CVornEmptyString::Get();
}

const CTrans_table& CGen_code_table_imp::GetTransTable(int id)
{
    if (id >= 0 && size_t(id) < m_Slots) {
        if (const CTrans_table* t = m_TransTables[id].load(std::memory_order_acquire)) {
            return *t;
        }
    }
    CFastMutexGuard guard(m_CacheMutex);
    if (id >= 0 && size_t(id) < m_Slots) {
        if (const CTrans_table* t = m_TransTables[id].load(std::memory_order_acquire)) {
            return *t;
        }
        for (const CRef<CGenetic_code>& gc : m_GcTable->Get()) {
            for (const CRef<CGenetic_code::C_E>& e : gc->Get()) {
                if (e->IsId() && e->GetId() == id) {
                    CRef<CTrans_table> table(new CTrans_table(*gc));
                    m_Owned.push_back(table);
                    m_TransTables[id].store(table.GetPointer(), std::memory_order_release);
                    return *table;
                }
            }
        }
    }
    VORN_THROW(CException, eUnknown, "Unable to find genetic code number " + std::to_string(id));
}

const CTrans_table& CGen_code_table_imp::GetTransTable(const CGenetic_code& gc)
{
    for (const CRef<CGenetic_code::C_E>& e : gc.Get()) {
        if (e->IsId()) {
            int id = e->GetId();
            // the codes that were merged into others
            if (id == 7) {
                id = 4;
            } else if (id == 0 || id == 8) {
                id = 1;
            }
            return GetTransTable(id);
        }
    }
    bool aa = false, marks = false;
    for (const CRef<CGenetic_code::C_E>& e : gc.Get()) {
        aa = aa || e->IsVorneaa();
        marks = marks || e->IsSvorneaa();
    }
    if (aa && marks) {
        VORN_THROW(CException, eUnknown, "GetTransTable without ID not yet supported");
    }
    VORN_THROW(CException, eUnknown, "GetTransTable does not have sufficient information");
}

/////////////////////////////////////////////////////////////////////////////
// The facade

std::atomic<CGen_code_table_imp*> CGen_code_table::sm_Implementation(0);

namespace {

DEFINE_STATIC_FAST_MUTEX(s_ImplementationMutex);

/// Every implementation made, the current one last; released at exit.
std::vector<CRef<CGen_code_table_imp>>& s_Implementations(void)
{
    static std::vector<CRef<CGen_code_table_imp>>* list =
        new std::vector<CRef<CGen_code_table_imp>>;
    return *list;
}

} // namespace

CGen_code_table_imp& CGen_code_table::x_InitImplementation(void)
{
    CGen_code_table_imp* imp = sm_Implementation.load(std::memory_order_acquire);
    if (imp) {
        return *imp;
    }
    CFastMutexGuard guard(s_ImplementationMutex);
    imp = sm_Implementation.load(std::memory_order_acquire);
    if (!imp) {
        CRef<CGen_code_table_imp> made(new CGen_code_table_imp);
        s_Implementations().push_back(made);
        imp = made.GetPointer();
        sm_Implementation.store(imp, std::memory_order_release);
    }
    return *imp;
}

void CGen_code_table::LoadTransTable(CObjectIStream& in)
{
    CFastMutexGuard guard(s_ImplementationMutex);
    CRef<CGen_code_table_imp> made(new CGen_code_table_imp(in));
    // the previous one stays alive: readers may hold its strings and tables
    s_Implementations().push_back(made);
    sm_Implementation.store(made.GetPointer(), std::memory_order_release);
}

void CGen_code_table::LoadTransTable(const std::string& file_name, ESerialDataFormat format)
{
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(format, file_name));
    LoadTransTable(*in);
}

const std::string& CGen_code_table::GetVorneaa(int id)
{
    return x_InitImplementation().GetVorneaa(id);
}

const std::string& CGen_code_table::GetSvorneaa(int id)
{
    return x_InitImplementation().GetSvorneaa(id);
}

const std::string& CGen_code_table::GetVorneaa(const CGenetic_code& gc)
{
    x_InitImplementation();
    return gc.GetVorneaa();
}

const std::string& CGen_code_table::GetSvorneaa(const CGenetic_code& gc)
{
    x_InitImplementation();
    return gc.GetSvorneaa();
}

const CTrans_table& CGen_code_table::GetTransTable(int id)
{
    return x_InitImplementation().GetTransTable(id);
}

const CTrans_table& CGen_code_table::GetTransTable(const CGenetic_code& gc)
{
    return x_InitImplementation().GetTransTable(gc);
}

const CGenetic_code_table& CGen_code_table::GetCodeTable(void)
{
    return x_InitImplementation().GetCodeTable();
}

std::string CGen_code_table::IndexToCodon(int index)
{
    static const char kOrder[] = "TCAG";
    if (index < 0 || index > 63) {
        return std::string();
    }
    return std::string{ kOrder[index / 16], kOrder[(index % 16) / 4], kOrder[index % 4] };
}

int CGen_code_table::CodonToIndex(const std::string& codon)
{
    if (codon.size() != 3) {
        return -1;
    }
    int index = 0;
    for (char c : codon) {
        int v;
        switch (std::toupper(Uint1(c))) {
        case 'T':
        case 'U': v = 0; break;
        case 'C': v = 1; break;
        case 'A': v = 2; break;
        case 'G': v = 3; break;
        default:  return -1;
        }
        index = index * 4 + v;
    }
    return index;
}

int CGen_code_table::CodonToIndex(char base1, char base2, char base3)
{
    return CodonToIndex(std::string{ base1, base2, base3 });
}

} // namespace objects
} // namespace vorn
