/*
 * Finds the stretches of a query to leave out of the search and then masks them, as two separate
 * steps. The finders read residues through const pointers and hand location lists back through an
 * output argument. TovinSetUp_GetFilteringLocations yields a TovinMaskLoc for the query block, the
 * type that TOVIN_ComplementMaskLocations and TovinSetUp_MaskQuery read, so it comes before them.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_FILTER__HPP
#define ALGO_TOVIN_CORE___TOVIN_FILTER__HPP

/// Query filtering: masks per context, SEG, the read-quality filter and the
/// filter-string form of the filter options.

#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>

namespace vorn {

// SEG low-complexity filter.
enum { kSegWindow = 12 };
// Declared extern rather than beside kSegWindow because an enumerator can hold only an integer.
extern const double kSegLocut;
extern const double kSegHicut;

struct SegParameters {
    int     window;
    // In SEG a window this low in complexity starts a segment, which then grows over neighbours up
    // to high_cutoff, so this must not exceed high_cutoff.
    double  low_cutoff;
    double  high_cutoff;
    int     period;
    int     min_high_length;
    Boolean merge_overlaps;
    int     max_trim;
    int     max_bogus;
};

SegParameters* SegParametersNewAa(void);
SegParameters* SegParametersFree(SegParameters* params);
int SeqBufferSeg(const uint8_t* sequence, int length, int offset, SegParameters* params,
                 TovinSeqLoc** seg_locs);

// Read-quality filter of the mapper.
int FilterQueriesForMapping(const uint8_t* sequence, int length, int offset,
                            const SReadQualityOptions* options, TovinSeqLoc** seq_loc);

// Converts within mask itself, the one argument that is not const; copy it first if the protein
// coordinates are still needed.
int16_t TovinMaskLocProteinToDNA(TovinMaskLoc* mask, const TovinQueryInfo* query_info);
int16_t TovinMaskLocDNAToProtein(TovinMaskLoc* mask, const TovinQueryInfo* query_info);
int16_t TOVIN_ComplementMaskLocations(ETovinProgramType program,
                                      const TovinQueryInfo* query_info,
                                      const TovinMaskLoc* mask, TovinSeqLoc** segments);

int16_t TovinSetUp_Filter(ETovinProgramType program, const uint8_t* sequence, int length,
                          int offset, const STovinFilterOptions* filter_options,
                          TovinSeqLoc** locations, Tovin_Message** messages);
int16_t TovinSetUp_GetFilteringLocations(TOVIN_SequenceBlk* query_blk,
                                         const TovinQueryInfo* query_info,
                                         ETovinProgramType program,
                                         const STovinFilterOptions* filter_options,
                                         TovinMaskLoc** mask, Tovin_Message** messages);
void TovinSetUp_MaskQuery(TOVIN_SequenceBlk* query_blk, const TovinQueryInfo* query_info,
                          const TovinMaskLoc* mask, ETovinProgramType program);
// Overwrites buffer in place, so a caller that still needs the original residues must keep a copy.
void Tovin_MaskTheResidues(uint8_t* buffer, int length, Boolean nucleotide,
                           const TovinSeqLoc* list, Boolean reverse, int offset);

int16_t TovinFilteringOptionsFromString(ETovinProgramType program, const char* text,
                                        STovinFilterOptions** options,
                                        Tovin_Message** messages);
// Takes no program, so the caller has to supply it again to parse the text back.
char* TovinFilteringOptionsToString(const STovinFilterOptions* options);

}  // namespace vorn

#endif
