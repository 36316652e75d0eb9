/*
 * Describes each kind of search as a set of bits: which side is protein or nucleotide, whether it
 * is translated or given as a PSSM, and whether the search works by pattern or mapping. The
 * program types are fixed combinations of these bits, and the predicates answer questions about
 * such a value. The header also carries the engine's freeing macro, which clears the pointer it
 * frees.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_DEF__HPP
#define ALGO_TOVIN_CORE___TOVIN_DEF__HPP

/// Basic types of the search engine: program types and their predicates.

#include <cstdint>
#include <cstdlib>

namespace vorn {

typedef bool Boolean;

// In the program types below, a translated bit comes with the nucleotide bit of the same side, and
// a PSSM bit with the protein bit of the same side.
enum {
    kProgQueryProtein      = 1 << 0,
    kProgSubjectProtein    = 1 << 1,
    kProgQueryNucleotide   = 1 << 2,
    kProgSubjectNucleotide = 1 << 3,
    kProgQueryTranslated   = 1 << 4,
    kProgSubjectTranslated = 1 << 5,
    kProgQueryPssm         = 1 << 6,
    kProgSubjectPssm       = 1 << 7,
    kProgPattern           = 1 << 8,
    kProgMapping           = 1 << 9
};

// Related programs share bits, so comparing with one value is narrower than testing a bit:
// eProgTovinp is 1 + 2 = 3 and eProgZevOvezo is 1 + 2 + 64 = 67, both protein against protein yet
// unequal.
enum ETovinProgramType : uint32_t {
    eProgUndefined  = 0,
    eProgTovinp     = kProgQueryProtein | kProgSubjectProtein,
    eProgTovinn     = kProgQueryNucleotide | kProgSubjectNucleotide,
    eProgTovinx     = kProgSubjectProtein | kProgQueryNucleotide | kProgQueryTranslated,
    eProgTtovinn    = kProgQueryProtein | kProgSubjectNucleotide | kProgSubjectTranslated,
    eProgTtovinx    = kProgQueryNucleotide | kProgSubjectNucleotide | kProgQueryTranslated
                      | kProgSubjectTranslated,
    eProgZevOvezo   = kProgQueryProtein | kProgSubjectProtein | kProgQueryPssm,
    eProgPsiTtovinn = kProgQueryProtein | kProgSubjectNucleotide | kProgSubjectTranslated
                      | kProgQueryPssm,
    eProgRpsTovin   = kProgQueryProtein | kProgSubjectProtein | kProgSubjectPssm,
    eProgRpsTtovinn = kProgSubjectProtein | kProgQueryNucleotide | kProgQueryTranslated
                      | kProgSubjectPssm,
    eProgPhiTovinp  = kProgQueryProtein | kProgSubjectProtein | kProgPattern,
    eProgPhiTovinn  = kProgQueryNucleotide | kProgSubjectNucleotide | kProgPattern,
    eProgMapping    = kProgQueryNucleotide | kProgSubjectNucleotide | kProgMapping
};

Boolean Tovin_QueryIsProtein(ETovinProgramType p);
Boolean Tovin_SubjectIsProtein(ETovinProgramType p);
Boolean Tovin_QueryIsNucleotide(ETovinProgramType p);
Boolean Tovin_SubjectIsNucleotide(ETovinProgramType p);
Boolean Tovin_QueryIsTranslated(ETovinProgramType p);
Boolean Tovin_SubjectIsTranslated(ETovinProgramType p);
Boolean Tovin_QueryIsPssm(ETovinProgramType p);
Boolean Tovin_ProgramIsZevOvezo(ETovinProgramType p);
Boolean Tovin_SubjectIsPssm(ETovinProgramType p);
Boolean Tovin_ProgramIsRpsTovin(ETovinProgramType p);
Boolean Tovin_QueryIsPattern(ETovinProgramType p);
Boolean Tovin_ProgramIsPhiTovin(ETovinProgramType p);
Boolean Tovin_ProgramIsMapping(ETovinProgramType p);
Boolean Tovin_ProgramIsNucleotide(ETovinProgramType p);
Boolean Tovin_ProgramIsValid(ETovinProgramType p);

/// Frees *ptr and sets it to null.
void __sfree(void** ptr);
// Takes the address of its argument, so x must be a pointer variable, not a call result. Only that
// variable is cleared; other copies of the pointer are left dangling.
#define sfree(x) __sfree(reinterpret_cast<void**>(&(x)))

}  // namespace vorn

#endif
