/*
 * Checks option records before a search relies on them, with one function per record and one that
 * takes several records at once. The records come in through const pointers, so a check judges
 * them without changing them, and the verdict returns as an int16_t. Where a Tovin_Message** is
 * taken, the check can also hand text back to the caller.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_VALIDATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_VALIDATE__HPP

/// Validation of the option records for a program, with the user-visible messages.

#include <algo/tovin/core/tovin_options.hpp>

namespace vorn {

// Covers the extension, scoring, lookup, initial word and hit saving records in one call. Filter
// options and ZEVOvezoOptions are not among its parameters; a caller holding those has separate
// checks for them below.
int16_t TOVIN_ValidateOptions(ETovinProgramType program, const TovinExtensionOptions* ext_options,
                              const TovinScoringOptions* scoring_options,
                              const LookupTableOptions* lookup_options,
                              const TovinInitialWordOptions* word_options,
                              const TovinHitSavingOptions* hit_options,
                              Tovin_Message** messages);
int16_t TovinExtensionOptionsValidate(ETovinProgramType program,
                                      const TovinExtensionOptions* options,
                                      Tovin_Message** messages);
int16_t TovinScoringOptionsValidate(ETovinProgramType program, const TovinScoringOptions* options,
                                    Tovin_Message** messages);
int16_t LookupTableOptionsValidate(ETovinProgramType program, const LookupTableOptions* options,
                                   Tovin_Message** messages);
int16_t TovinInitialWordOptionsValidate(ETovinProgramType program,
                                        const TovinInitialWordOptions* options,
                                        Tovin_Message** messages);
int16_t TovinHitSavingOptionsValidate(ETovinProgramType program,
                                      const TovinHitSavingOptions* options,
                                      Tovin_Message** messages);
int16_t STovinFilterOptionsValidate(ETovinProgramType program,
                                    const STovinFilterOptions* filter_options,
                                    Tovin_Message** messages);
// Takes no program, so the verdict cannot vary with the program type.
int16_t ZEVOvezoOptionsValidate(const ZEVOvezoOptions* psi_options, Tovin_Message** messages);
// This check and the two after it take the whole filtering record and no message list, so the
// return value is their only report.
int16_t TovinHSPFilteringOptionsValidate(const TovinHSPFilteringOptions* opts);
int16_t TovinHSPBestHitOptionsValidate(const TovinHSPFilteringOptions* opts);
int16_t TovinHSPCullingOptionsValidate(const TovinHSPFilteringOptions* opts);

}  // namespace vorn

#endif
