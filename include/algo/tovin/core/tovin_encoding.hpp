/*
 * Carries a sequence from its raw letters to the forms a search reads. Tables convert between the
 * residue alphabets, a sequence block gathers the plain, unmasked, mixed-frame and packed forms of
 * one sequence, and the translation functions turn nucleotides into protein one reading frame at a
 * time. Contexts number the frames for a given program, so frame and context convert only with the
 * program type at hand.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_ENCODING__HPP
#define ALGO_TOVIN_CORE___TOVIN_ENCODING__HPP

/// Sequence blocks, residue encodings, translation, contexts and program names.

#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>

namespace vorn {

// In ncbi4na each base has its own bit, so an ambiguity is a sum (A or G is 1 + 4 = 5); ncbi2na
// has just four codes and cannot express one.
enum ETovinEncoding {
    eTovinEncodingProtein = 0,
    eTovinEncodingNucleotide = 1,
    eTovinEncodingNcbi4na = 2,
    eTovinEncodingNcbi2na = 3
};

// Both sentinels are valid indexes into the tables of their alphabets (0 of 28, 15 of 16), but 201
// lies past the end of every table below, so a fence byte must be recognised before a lookup.
enum { kProtSentinel = 0, kNuclSentinel = 15, kTovinFenceByte = 201 };

extern const char    VORNSTDAA_TO_AMINOACID[28];
// Indexed by a 7-bit character: a byte of 128 or more, or a negative char, must be rejected before
// the lookup.
extern const uint8_t AMINOACID_TO_VORNSTDAA[128];
extern const char    TOVINNA_TO_IUPACNA[16];
extern const uint8_t TOVINNA_TO_VORN4NA[16];
extern const uint8_t VORN4NA_TO_TOVINNA[16];
extern const uint8_t IUPACNA_TO_VORN4NA[128];
extern const uint8_t IUPACNA_TO_TOVINNA[128];

// Ownership is recorded buffer by buffer in the allocated flags, so one block may mix its own and
// borrowed memory. Whoever replaces a pointer must keep its flag in step, or the buffer is leaked
// or freed twice.
struct TOVIN_SequenceBlk {
    uint8_t*      sequence;
    uint8_t*      sequence_start;
    int           length;
    int16_t       seq_frame;
    int           ordinal_id;
    Boolean       sequence_allocated;
    Boolean       sequence_start_allocated;
    uint8_t*      sequence_start_nomask;
    uint8_t*      sequence_nomask;
    Boolean       nomask_allocated;
    uint8_t*      oof_sequence;
    Boolean       oof_sequence_allocated;
    uint8_t*      compressed_nuc_seq;
    uint8_t*      compressed_nuc_seq_start;
    TovinMaskLoc* lcase_mask;
    Boolean       lcase_mask_allocated;
    int           index_chunk;
    const uint8_t* gen_code_string;
    SSeqRange*    seq_ranges;
    int           num_seq_ranges;
    Boolean       seq_ranges_allocated;
    int           masking_type;
    uint8_t       bases_offset;
};

struct TovinQueryInfo;

struct TovinTargetTranslation {
    ETovinProgramType  program_number;
    const uint8_t*     gen_code_string;
    uint8_t**          translations;
    Boolean            partial;
    int                num_frames;
    int*               frame_ranges;
    TOVIN_SequenceBlk* subject_blk;
};

int TovinSeqBlkNew(TOVIN_SequenceBlk** blk);
int TovinSetUp_SeqBlkNew(const uint8_t* buffer, int length, TOVIN_SequenceBlk** blk,
                         Boolean with_sentinel);
int TovinSeqBlkSetSequence(TOVIN_SequenceBlk* blk, const uint8_t* buffer, int length);
int TovinSeqBlkSetCompressedSequence(TOVIN_SequenceBlk* blk, const uint8_t* buffer);
int TovinSeqBlkSetSeqRanges(TOVIN_SequenceBlk* blk, SSeqRange* ranges, uint32_t count,
                            Boolean copy, int mask_type);
void TovinSequenceBlkClean(TOVIN_SequenceBlk* blk);
TOVIN_SequenceBlk* TovinSequenceBlkFree(TOVIN_SequenceBlk* blk);
void TovinSequenceBlkCopy(TOVIN_SequenceBlk** copy, const TOVIN_SequenceBlk* blk);

int TovinCompressTovinnaSequence(TOVIN_SequenceBlk* blk);
int TOVIN_PackDNA(const uint8_t* buffer, int length, ETovinEncoding encoding, uint8_t** packed);
int GetReverseNuclSequence(const uint8_t* seq, int length, uint8_t** rev);
int TOVIN_GetTranslation(const uint8_t* seq, const uint8_t* rev, int length, int16_t frame,
                         uint8_t* prot, const uint8_t* gen_code);
// Three 2-bit bases form an index from 0 to 63, hence a codon table of 64 entries. The table is
// built for one strand, so it must match the sign of the frame.
int TOVIN_TranslateCompressedSequence(const uint8_t* codon_table, int length,
                                      const uint8_t* packed, int16_t frame, uint8_t* prot);
/// A 64-entry table indexed by a 2-bit packed codon; caller frees it.
uint8_t* TOVIN_PackedCodonTable(const uint8_t* gen_code, Boolean minus_strand);
// The frames share one buffer, with frame_offsets locating each of them, so a single frame cannot
// be freed by itself.
int TOVIN_GetAllTranslations(const uint8_t* seq, ETovinEncoding encoding, int length,
                             const uint8_t* gen_code, uint8_t** buffer, int** frame_offsets,
                             uint8_t** mixed);
int Tovin_GetPartialTranslation(const uint8_t* seq, int length, int16_t frame,
                                const uint8_t* gen_code, uint8_t** buffer,
                                int* protein_length, uint8_t** mixed);
int TOVIN_CreateMixedFrameDNATranslation(TOVIN_SequenceBlk* query_blk,
                                         const TovinQueryInfo* query_info);
// A frame skips 0, 1 or 2 bases and only whole codons count: 10 bases give 3, 3 or 2 residues.
int TOVIN_GetTranslatedProteinLength(int nucleotide_length, unsigned int context);
int TovinTargetTranslationNew(TOVIN_SequenceBlk* subject_blk, const uint8_t* gen_code,
                              ETovinProgramType program, Boolean is_ooframe,
                              TovinTargetTranslation** target);
TovinTargetTranslation* TovinTargetTranslationFree(TovinTargetTranslation* target);

int8_t TOVIN_ContextToFrame(ETovinProgramType program, unsigned int context);
int TOVIN_FrameToContext(int16_t frame, ETovinProgramType program);
unsigned int TOVIN_GetNumberOfContexts(ETovinProgramType program);

int16_t TovinProgram2Number(const char* name, ETovinProgramType* program);
int16_t TovinNumber2Program(ETovinProgramType program, char** name);

double* TOVIN_GetStandardAaProbabilities(void);
char* TOVIN_StrToUpper(const char* text);
// Halving discards one side unread, so the array must be sorted.
int BSearchInt4(int value, const int* array, int size);
// One threshold splits the codes: with first_unsupported 26, codes 26 and 27 are the unsupported
// ones.
void Tovin_MaskUnsupportedAA(TOVIN_SequenceBlk* seq_blk, uint8_t first_unsupported);

}  // namespace vorn

#endif
