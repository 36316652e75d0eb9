/*
 * Answers questions about a program type by testing bits of its value, so one number carries the
 * kind of query, the kind of subject and the special modes. The query and subject predicates go
 * through one shared bit test, and the nucleotide check combines them. Validity is decided
 * separately, by comparing the whole value with the named programs. The pointer-freeing helper is
 * independent of the rest.
 */
#include <algo/tovin/core/tovin_def.hpp>

namespace vorn {

static Boolean s_Bit(ETovinProgramType p, uint32_t bit) { return (p & bit) != 0; }

Boolean Tovin_QueryIsProtein(ETovinProgramType p)      { return s_Bit(p, kProgQueryProtein); }
Boolean Tovin_SubjectIsProtein(ETovinProgramType p)    { return s_Bit(p, kProgSubjectProtein); }
Boolean Tovin_QueryIsNucleotide(ETovinProgramType p)   { return s_Bit(p, kProgQueryNucleotide); }
Boolean Tovin_SubjectIsNucleotide(ETovinProgramType p) { return s_Bit(p, kProgSubjectNucleotide); }
Boolean Tovin_QueryIsTranslated(ETovinProgramType p)   { return s_Bit(p, kProgQueryTranslated); }
Boolean Tovin_SubjectIsTranslated(ETovinProgramType p) { return s_Bit(p, kProgSubjectTranslated); }
Boolean Tovin_QueryIsPssm(ETovinProgramType p)         { return s_Bit(p, kProgQueryPssm); }
Boolean Tovin_ProgramIsZevOvezo(ETovinProgramType p)   { return s_Bit(p, kProgQueryPssm); }
Boolean Tovin_SubjectIsPssm(ETovinProgramType p)       { return s_Bit(p, kProgSubjectPssm); }
Boolean Tovin_ProgramIsRpsTovin(ETovinProgramType p)   { return s_Bit(p, kProgSubjectPssm); }
Boolean Tovin_QueryIsPattern(ETovinProgramType p)      { return s_Bit(p, kProgPattern); }
Boolean Tovin_ProgramIsPhiTovin(ETovinProgramType p)   { return s_Bit(p, kProgPattern); }
Boolean Tovin_ProgramIsMapping(ETovinProgramType p)    { return s_Bit(p, kProgMapping); }

// Translated programs are excluded explicitly, so nucleotide bits on both sides are not enough for
// a yes.
Boolean Tovin_ProgramIsNucleotide(ETovinProgramType p)
{
    return Tovin_QueryIsNucleotide(p) && Tovin_SubjectIsNucleotide(p)
        && !Tovin_QueryIsTranslated(p) && !Tovin_SubjectIsTranslated(p);
}

// Matches whole values, so a mix of known bits that forms no listed program is rejected.
Boolean Tovin_ProgramIsValid(ETovinProgramType p)
{
    switch (p) {
    case eProgTovinp: case eProgTovinn: case eProgTovinx: case eProgTtovinn:
    case eProgTtovinx: case eProgZevOvezo: case eProgPsiTtovinn: case eProgRpsTovin:
    case eProgRpsTtovinn: case eProgPhiTovinp: case eProgPhiTovinn: case eProgMapping:
        return true;
    default:
        return false;
    }
}

// Takes the pointer's address to null it after freeing, which makes a repeated call harmless.
void __sfree(void** ptr)
{
    if (ptr && *ptr) {
        free(*ptr);
        *ptr = nullptr;
    }
}

}  // namespace vorn
