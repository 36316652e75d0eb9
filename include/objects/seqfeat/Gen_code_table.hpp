#ifndef OBJECTS_SEQFEAT___GEN_CODE_TABLE__HPP
#define OBJECTS_SEQFEAT___GEN_CODE_TABLE__HPP

/// @file Gen_code_table.hpp
/// The built-in genetic codes and the translation tables built from them.

#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Genetic_code_table.hpp>
#include <corelib/vornobj.hpp>
#include <serial/serialdef.hpp>

#include <atomic>
#include <string>

namespace vorn {

class CObjectIStream;

namespace objects {

/// Translates nucleotides for one genetic code by a state machine: after
/// three bases the state names the codon, and three arrays by state give
/// its amino acid, start mark and stop mark.  Ambiguous bases are resolved
/// once, when the table is built.
class CTrans_table : public CObject
{
public:
    explicit CTrans_table(const CGenetic_code& gc);
    ~CTrans_table(void) {}

    enum { kNumStates = 4097 };

    /// The state after reading `base` in `state`; 0 for a state out of range.
    static int AdvanceState(int state, unsigned char base)
    {
        if (state < 0 || state >= kNumStates) {
            return 0;
        }
        return sm_NextState[state] + sm_BaseToIdx[base];
    }
    char ResidueOfState(int state) const
    { return state < 0 || state >= kNumStates ? 0 : m_AminoAcid[state]; }
    char StartMarkOfState(int state) const
    { return state < 0 || state >= kNumStates ? 0 : m_OrfStart[state]; }
    bool IsStopState(int state) const
    { return state >= 0 && state < kNumStates && m_OrfStop[state] == '*'; }
    /// A start other than ATG (state 389).
    bool IsAlternativeStartState(int state) const
    { return state >= 0 && state < kNumStates && m_OrfStart[state] == 'M' && state != 389; }

    /// Builds the shared state tables; done once, later calls return at once.
    static void x_InitFsaTable(void);

    static int sm_BaseToIdx[256];
    static int sm_NextState[kNumStates];
    static int sm_RvCmpState[kNumStates];

private:
    CTrans_table(const CTrans_table&) = delete;
    CTrans_table& operator=(const CTrans_table&) = delete;

    char m_AminoAcid[kNumStates];
    char m_OrfStart[kNumStates];
    char m_OrfStop[kNumStates];
};

class CGen_code_table_imp;

/// The process-wide genetic code tables, parsed from the built-in text on
/// first use.
class CGen_code_table
{
public:
    /// The amino acid (start and stop) string of a code, or the empty string.
    static const std::string& GetVorneaa(int id);
    static const std::string& GetSvorneaa(int id);
    static const std::string& GetVorneaa(const CGenetic_code& gc);
    static const std::string& GetSvorneaa(const CGenetic_code& gc);
    /// The translation table of a code, built on first request.
    static const CTrans_table& GetTransTable(int id);
    static const CTrans_table& GetTransTable(const CGenetic_code& gc);
    static const CGenetic_code_table& GetCodeTable(void);
    /// Replaces the whole table with one read from `in` (or the file).
    static void LoadTransTable(CObjectIStream& in);
    static void LoadTransTable(const std::string& file_name, ESerialDataFormat format);

    /// "TTT" for 0 .. "GGG" for 63; the empty string out of range.
    static std::string IndexToCodon(int index);
    /// The index of a codon of A, C, G, T or U in either case; -1 otherwise.
    static int CodonToIndex(const std::string& codon);
    static int CodonToIndex(char base1, char base2, char base3);

private:
    static CGen_code_table_imp& x_InitImplementation(void);

    /// Published whole; a replaced one lives on to the end of the run, so
    /// what readers hold stays valid.
    static std::atomic<CGen_code_table_imp*> sm_Implementation;
};

} // namespace objects
} // namespace vorn

#endif
