#ifndef OBJECTS_GENERAL___INT_FUZZ__HPP
#define OBJECTS_GENERAL___INT_FUZZ__HPP

/// @file Int_fuzz.hpp
/// The uncertainty of a sequence position, and how it follows the position.

#include <objects/general/Int_fuzz_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CInt_fuzz : public CInt_fuzz_Base
{
    typedef CInt_fuzz_Base Tparent;
public:
    typedef Uint4 TSeqPos;

    enum ECombine {
        eCombine_Widen  = 0,   ///< the uncertainties add up
        eCombine_Narrow = 1    ///< the second is taken off the first
    };

    CInt_fuzz(void) {}
    ~CInt_fuzz(void) {}

    /// Mirrors the fuzz around position `n`.
    void Negate(TSeqPos n);
    /// This fuzz becomes `f` carried from `from_pos` to `to_pos`.
    void AssignTranslated(const CInt_fuzz& f, TSeqPos to_pos, TSeqPos from_pos);
    /// Combines this fuzz of position `n` with `f` of `other_pos`; `n` may move.
    void Add(const CInt_fuzz& f, TSeqPos& n, TSeqPos other_pos,
             ECombine mode = eCombine_Widen);
    /// Appends the fuzz with the 1-based position.
    void GetLabel(std::string* label, TSeqPos pos, bool right = true) const;

private:
    CInt_fuzz(const CInt_fuzz&) = delete;
    CInt_fuzz& operator=(const CInt_fuzz&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
