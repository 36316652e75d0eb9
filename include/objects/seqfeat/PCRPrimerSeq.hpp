#ifndef OBJECTS_SEQFEAT___PCRPRIMERSEQ__HPP
#define OBJECTS_SEQFEAT___PCRPRIMERSEQ__HPP

/// @file PCRPrimerSeq.hpp
/// The sequence of one PCR primer: its spelling, end marks, inosine and
/// the check of its letters and modified bases.

#include <objects/seqfeat/PCRPrimerSeq_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CPCRPrimerSeq : public CPCRPrimerSeq_Base
{
    typedef CPCRPrimerSeq_Base Tparent;
public:
    CPCRPrimerSeq(void) {}
    explicit CPCRPrimerSeq(const Tparent::TPrimitive& value)
        : Tparent(value) {}

    /// Lower case, no blanks outside "<...>", "<other>" as "<OTHER>".
    static void Clean(std::string& seq);
    /// Drops 5' and 3' end marks; true when the text changed.
    static bool TrimJunk(std::string& seq);
    /// Every "i" (or "I") as "<i>"; true when the text changed.
    static bool Fixi(std::string& seq);
    /// Only nucleotide letters, listed "<modified bases>" and the list
    /// separators; `bad_ch` is the first offending character, or 0 when the
    /// text fails as a whole.
    static bool IsValid(const std::string& seq, char& bad_ch);
};

/// The names allowed between "<" and ">", exact case.
extern const char* const sm_ValidModifiedPrimerBases[48];

} // namespace objects
} // namespace vorn

#endif
