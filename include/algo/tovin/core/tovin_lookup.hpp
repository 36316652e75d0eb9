#ifndef ALGO_TOVIN_CORE___TOVIN_LOOKUP__HPP
#define ALGO_TOVIN_CORE___TOVIN_LOOKUP__HPP

/// Lookup tables: the tagged wrapper every scanner and word finder reads,
/// the shared builder utilities, the profile database table laid over its
/// mapped files, and the profile scanner.

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

struct TovinInitHitList;
struct TovinRedoStartStore;

/// Seed hit of every scanner: query-side offset, then subject offset.
struct TovinOffsetPair {
    int32_t q_off;
    int32_t s_off;
};

/// The profile database files as mapped by the search layers.  The engine
/// only reads through these pointers; the mappings must outlive any table.
enum { kRPSMagic26 = 7702, kRPSMagic28 = 7703 };

struct TovinRPSLookupFileHeader {
    int32_t magic_number;
    int32_t unused1[3];
    int32_t num_hits;
    int32_t unused2[3];
    int32_t start_of_backbone;
};

/// Followed by N + 1 start offsets and then the score rows.
struct TovinRPSProfileHeader {
    int32_t magic_number;
    int32_t num_profiles;
};

/// Followed, from word N + 3, by one row of A words per profile row:
/// target frequencies times 10^9, which the composition rescoring divides
/// by the background to get ratios.
struct TovinRPSFreqRatiosHeader {
    int32_t magic_number;
};

struct TovinRPSAuxInfo {
    char*   orig_score_matrix;
    int32_t gap_open_penalty;
    int32_t gap_extend_penalty;
    double  ungapped_k;
    double  ungapped_h;
    int32_t max_db_seq_length;
    int32_t db_length;
    double  scale_factor;
    double* karlin_k;
    int32_t karlin_k_count;   ///< values in karlin_k: the pairs read from ".aux"
};

struct TovinRPSInfo {
    const TovinRPSLookupFileHeader* lookup_header;
    const TovinRPSProfileHeader*    profile_header;
    TovinRPSAuxInfo                 aux_info;
    const int32_t*                  wcounts_header;
    const int32_t*                  obsr_header;
    const TovinRPSFreqRatiosHeader* freq_ratios_header;
    /// Bytes mapped of the lookup, profile and frequency-ratios files; when
    /// given (non-zero) the table checks every offset and hit of the files,
    /// and the rows of the profiles, against them.
    size_t                          lookup_size;
    size_t                          profile_size;
    size_t                          freq_ratios_size;
    /// Set when the files are shared read-only mappings, whose pages a
    /// reader may give back once read (see TovinRPSDropFilePages).
    bool                            pages_droppable;
    /// The rescoring's start matrices of these profiles, kept across
    /// searches by the owner of the files; may be null.
    TovinRedoStartStore*            start_store;
};

/// True when a profile file of `size` bytes holds what its header says:
/// start offsets that begin at 0 and never decrease, every row of
/// `alphabet` scores inside the file.
bool TovinRPSProfilesFitFile(const TovinRPSProfileHeader* profile, int32_t alphabet,
                             size_t size);

/// Status of the files read beside the profiles, for a profile file that
/// fits: 0 when the frequency ratios (when mapped and their size given)
/// hold the rows of every profile and the Karlin K values (when given)
/// cover every profile; kRPSFreqRatiosTooShort or kRPSKarlinKTooFew
/// otherwise.
enum { kRPSFreqRatiosTooShort = -4, kRPSKarlinKTooFew = -5 };
int TovinRPSCompanionFilesCheck(const TovinRPSInfo* rps_info, int32_t alphabet);

/// The least and the greatest of `count` words (INT32_MAX and INT32_MIN
/// for none), by vector steps unless `scalar_only`, which gives the same
/// bounds one word at a time.
void TovinRPSWordBounds(const int32_t* words, int64_t count, int32_t* least, int32_t* most,
                        bool scalar_only = false);

/// The `count` words less `less`, each in 16 bits, into `to`, by vector
/// steps unless `scalar_only`, which gives the same one word at a time;
/// every difference must lie in the 16-bit range.
void TovinRPSNarrowWords(const int32_t* words, int64_t count, int16_t* to, bool scalar_only,
                         int32_t less = 0);

/// The 16 bucket counts of a range of cut hits (each at most 0xFFFF), each
/// held to 15 in four bits, the first lowest; `*long_runs` is how many
/// reach 15.  By vector steps unless `scalar_only`, which gives the same
/// one count at a time.
uint64_t TovinRPSPackCounts(const int32_t* sizes, int32_t* long_runs, bool scalar_only = false);

/// Whether the `count` words never fall from one to the next, by vector
/// steps unless `scalar_only`, which gives the same one word at a time.
bool TovinRPSAscending(const int32_t* words, int64_t count, bool scalar_only = false);

/// Gives back the pages of a file mapped at `file` (`size` bytes) in
/// [from, from + bytes): the pages wholly inside it, or with `whole_blocks`
/// all of the blocks of 2 MB that hold it, as the file cache maps a large
/// block whole at its first read; never a page not wholly in the mapping.
/// Only for a shared read-only mapping, whose pages come back from the file
/// cache.
void TovinRPSDropFilePages(const void* file, size_t size, const void* from, size_t bytes,
                           bool whole_blocks);

/// Status of one position's row of `alphabet` words in the frequency-ratios
/// file: 0 for a frequency distribution (words in units of 1e-9 summing to
/// about 1) or a row of zeros, kRPSFreqNegative or kRPSFreqSumOff
/// otherwise; `sum`, when given, receives the row's sum.
enum { kRPSFreqNegative = -6, kRPSFreqSumOff = -7 };
int TovinRPSFreqRowCheck(const int32_t* row, int32_t alphabet, double* sum);

/// The N + 1 start offsets that follow a profile file's header.
inline const int32_t* TovinRPSProfileStarts(const TovinRPSProfileHeader* header)
{
    return reinterpret_cast<const int32_t*>(header) + 2;
}

struct LookupTableWrap;

typedef int (*TovinIndexedDbReader)(int oid, int chunk, TovinInitHitList* init_hits);
typedef int (*TovinIndexOidCheck)(int oid, int* volume_index);
typedef void (*TovinIndexSearchEnd)(int volume_index);
typedef Boolean (*TovinLookupHasOffset)(const LookupTableWrap* wrap, int32_t word,
                                        int32_t query_offset);

struct LookupTableWrap {
    ELookupTableType     kind;
    void*                table;
    TovinIndexedDbReader indexed_db_reader;
    TovinIndexOidCheck   index_oid_check;
    TovinIndexSearchEnd  index_search_end;
    TovinLookupHasOffset has_offset;
};

/// Builds the lookup table of the kind named in the options.  On a non-zero
/// status *lookup_wrap_ptr is null and nothing needs freeing.
int16_t LookupTableWrapInit(TOVIN_SequenceBlk* query, const LookupTableOptions* lookup_options,
                            const QuerySetUpOptions* query_options,
                            TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                            LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                            Tovin_Message** error_msgs_ptr);
int16_t LookupTableWrapInit_MT(TOVIN_SequenceBlk* query,
                               const LookupTableOptions* lookup_options,
                               const QuerySetUpOptions* query_options,
                               TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                               LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                               Tovin_Message** error_msgs_ptr, TovinSeqSrc* seq_src,
                               uint32_t num_threads);
LookupTableWrap* LookupTableWrapFree(LookupTableWrap* lookup_wrap);
int GetOffsetArraySize(const LookupTableWrap* lookup_wrap);

// ---- builder utilities ------------------------------------------------

/// Appends query_pos to the word-hit list of the packed word; -1 when the
/// list cannot grow.
int TovinLookupAddWordHit(int32_t** backbone, int32_t word_length, int32_t bits_per_letter,
                          const uint8_t* word, int32_t query_pos);
/// Adds every word of every range that holds no letter outside the alphabet.
int TovinLookupIndexQueryExactMatches(int32_t** backbone, int32_t word_length,
                                      int32_t bits_per_letter, int32_t lut_word_length,
                                      const TOVIN_SequenceBlk* query,
                                      const TovinSeqLoc* locations);

struct BackboneCell {
    int32_t       packed_word;
    int32_t       chain_head;
    int32_t       offset_count;
    BackboneCell* next_cell;
};

BackboneCell* BackboneCellNew(uint32_t word, int32_t offset);
int32_t BackboneCellInit(BackboneCell* cell, uint32_t word, int32_t offset);
int32_t BackboneCellFree(BackboneCell* cell);

typedef uint32_t (*TovinLookupHashFunction)(uint32_t packed_word, uint32_t hash_bits);

int TovinHashLookupIndexQueryExactMatches(BackboneCell* backbone, int32_t* offsets,
                                          int32_t word_length, int32_t bits_per_letter,
                                          int32_t lut_word_length,
                                          const TOVIN_SequenceBlk* query,
                                          const TovinSeqLoc* locations,
                                          TovinLookupHashFunction hash_function,
                                          uint32_t hash_bits, const uint32_t* presence_bits);

uint32_t EstimateNumTableEntries(const TovinSeqLoc* locations, int32_t* max_offset_out);

int32_t iexp(int32_t x, int32_t n);
int32_t ilog2(int64_t x);
void debruijn(int32_t n, int32_t k, uint8_t* output, const uint8_t* alphabet);

// ---- protein tables built from the query --------------------------------

/// A scanner: fills `hits` with at most `max_hits` seed hits of the subject's
/// searchable ranges from scan_range ([0] range, [1] next word, [2] last
/// word of the range) on, and returns their number.
typedef int32_t (*TovinScanSubjectType)(const LookupTableWrap* lookup_wrap,
                                        const TOVIN_SequenceBlk* subject, TovinOffsetPair* hits,
                                        int32_t max_hits, int32_t* scan_range);

/// Cells hold up to three offsets inline, or the position of their first
/// offset in the overflow array.
struct AaLookupBackboneCell {
    int32_t num_used;
    union {
        int32_t overflow_cursor;
        int32_t entries[3];
    } payload;
};

struct AaLookupSmallboneCell {
    uint16_t num_used;
    union {
        int32_t  overflow_cursor;
        uint16_t entries[3];
    } payload;
};

struct TovinAaLookupTable {
    int32_t              score_threshold;
    int32_t              index_mask;
    int32_t              bits_per_letter;
    int32_t              word_size;
    int32_t              alphabet_letters;
    int32_t              cell_count;
    int32_t              largest_cell;
    int32_t**            build_lists;
    Boolean              small_cells;
    void*                cells;
    void*                overflow_hits;
    int32_t              overflow_count;
    uint32_t*            presence_bits;
    Boolean              pssm_based;
    TovinScanSubjectType scanner;
};

/// An empty table with zeroed build lists; the words are added to
/// `build_lists` (word-hit lists) and then laid out by finalizing.
int32_t TovinAaLookupTableNew(const LookupTableOptions* lookup_options,
                              TovinAaLookupTable** lut_out);
/// Turns the build lists into cells, 16-bit ones when `small`.
int32_t TovinAaLookupFinalize(TovinAaLookupTable* lut, Boolean small);
TovinAaLookupTable* TovinAaLookupTableDestruct(TovinAaLookupTable* lut);
/// Stores the table's scanner: small or full cells for a protein table.
void TovinChooseProteinScanSubject(LookupTableWrap* lookup_wrap);

/// Adds the seeds of every word of the query ranges: each word's neighbours
/// (words scoring at least the threshold against it) receive its offsets
/// plus `query_bias`.  `matrix_rows` are the score matrix rows by letter, or
/// for a PSSM-based table the PSSM rows by query position.
int32_t TovinAaLookupIndexQuery(TovinAaLookupTable* lut, int32_t** matrix_rows,
                                const TOVIN_SequenceBlk* query, const TovinSeqLoc* locations,
                                int32_t query_bias);

// ---- protein table over a compressed alphabet ---------------------------

enum { kCompressedPoolBlocks = 209710, kCompressedMaxPools = 1024 };

/// Offsets of a compressed cell beyond the first two, four per block,
/// newest block first.
struct CompressedOverflowCell {
    CompressedOverflowCell* next;
    int32_t                 entries[4];
};

struct CompressedLookupBackboneCell {
    int32_t num_used;
    union {
        int32_t entries[3];
        struct {
            int32_t                 entries[2];
            CompressedOverflowCell* head;
        } overflow;
    } payload;
};

struct TovinCompressedAaLookupTable {
    int32_t                       score_threshold;
    int32_t                       word_size;
    int32_t                       alphabet_letters;
    int32_t                       compressed_letters;
    uint32_t                      reciprocal;
    int32_t                       largest_cell;
    int32_t                       cell_count;
    CompressedLookupBackboneCell* cells;
    CompressedOverflowCell**      pools;
    int32_t                       pool_used;
    int32_t                       pool_index;
    uint32_t*                     presence_bits;
    int32_t                       presence_shift;
    uint8_t*                      compress_table;
    int32_t*                      scaled_codes;
    TovinScanSubjectType          scanner;
};

/// Builds and fills the table for words of 6 (15 letters) or 7 (10 letters)
/// residues.  0, or -1 when the alphabet cannot be built, the word size is
/// not 6 or 7, or memory runs out; the table is in *lut_out either way.
int32_t TovinCompressedAaLookupTableNew(const TOVIN_SequenceBlk* query,
                                        const TovinSeqLoc* locations,
                                        TovinCompressedAaLookupTable** lut_out,
                                        const LookupTableOptions* lookup_options,
                                        const TovinScoreBlk* sbp);
TovinCompressedAaLookupTable* TovinCompressedAaLookupTableDestruct(
    TovinCompressedAaLookupTable* lut);

// ---- profile database table -----------------------------------------

enum { kRPSBucketBits = 11, kRPSBucketSize = 1 << kRPSBucketBits, kRPSBucketInit = 1000 };

/// Entries of a table's diagonal ring: a bucket's hits reach at most
/// kRPSBucketSize + the subject's length - 1 diagonals.
enum { kRPSRingSize = 1 << 16 };

/// Subjects searched together bucket by bucket: each bucket's rows are read
/// from memory once for all of them.
enum { kRPSBatchSize = 8 };

/// One backbone cell of the lookup file: hit count, then up to three hits
/// (or the first hit and the overflow byte offset).
struct RPSBackboneCell {
    int32_t num_used;
    int32_t entries[3];
};

struct DiagStruct;
struct RPSSpareBuckets;

struct RPSBucket {
    int32_t          used;
    int32_t          capacity;
    TovinOffsetPair* pairs;
};

/// A bucket of a batch: each hit is the subject offset in the high 16 bits
/// above the low 16 bits of the diagonal (profile offset minus subject
/// offset), half the bytes of a pair, for subjects of at most 2^16
/// residues.  The bucket's number gives the profile offset back.
struct RPSPackedBucket {
    int32_t   used;
    int32_t   capacity;
    uint32_t* hits;
};

struct RPSLookupTable {
    int32_t                word_size;
    int32_t                index_mask;
    int32_t                alphabet_letters;
    int32_t                bits_per_letter;
    int32_t                cell_count;
    const RPSBackboneCell* cells;
    int32_t**              score_rows;
    /// The rows again in 16 bits, one after another at the alphabet's
    /// stride, for the ungapped extension; null when a score does not fit.
    int16_t*               narrow_rows;
    const int32_t*         profile_starts;
    int32_t                profile_count;
    const int32_t*         overflow_hits;
    int32_t                overflow_count;
    uint32_t*              presence_bits;
    /// Whether every hit was found inside the profiles when the table was
    /// made, and the least and the greatest score of the rows: the copies
    /// made later need not read them all again.
    bool                   hits_inside;
    int32_t                score_least;
    int32_t                score_most;
    /// The hits again, cut into ranges of 2^kRPSRangeBits profile offsets:
    /// range r's hits of cell c are range_hits [range_starts[r * (cell_count
    /// + 1) + c] .. [... + c + 1]), when there are any: four words holding
    /// the count of each of the range's 16 buckets in 4 bits (bucket b's at
    /// bit 4b of the four read as one 64-bit number, the first word lowest),
    /// then bucket by bucket a count of 15 or more in a word of its own (the
    /// 4 bits are then 15) and the bucket's hits in the cell's order, each
    /// the word's first offset less the range's first.  kRPSRunPad zeros
    /// follow the last cell.  Null when not made.
    int32_t*               range_starts;
    uint16_t*              range_hits;
    int32_t                range_count;
    int32_t                bucket_count;
    RPSBucket*             buckets;
    /// Diagonals of the buckets' hits, kRPSRingSize of them, reused
    /// bucket by bucket; this table's own, as the buckets.
    DiagStruct*            diagonal_ring;
    /// The ring's index mask for the last subject searched, 0 when its
    /// hits went elsewhere (the word finder's diagonal table, a batch's
    /// rings).
    int32_t                ring_mask;
    /// The buckets of a batch's subjects, bucket_count for each of
    /// kRPSBatchSize, and their rings, kRPSRingSize entries for each; made
    /// when a batch first needs them, this table's own.
    RPSPackedBucket*       batch_buckets;
    DiagStruct*            batch_rings;
    /// Set when the rows and presence bits are those of another table,
    /// which outlives this one; only the buckets are this table's own.
    const RPSLookupTable*  rows_owner;
    /// The buckets and rings of the shares of a table that have ended,
    /// kept by that table for its next shares; shared by all of them.
    RPSSpareBuckets*       spares;
};

/// Lays a table over the mapped files: 0, -1 for a bad lookup file, -2 for a
/// bad profile file, -3 when out of memory.  A file is bad when its magic
/// number is wrong or, with the file sizes known, when anything it points to
/// lies outside the files.  *lut is set even on failure and
/// is then freed with RPSLookupTableDestruct.
int RPSLookupTableNew(const TovinRPSInfo* rps_info, RPSLookupTable** lut_out);
RPSLookupTable* RPSLookupTableDestruct(RPSLookupTable* lut);

/// RPSLookupTableNew without the 16-bit rows and the cut hits, which take
/// most of its time and memory: a search of a few queries is over before
/// they would pay for themselves, and it reads the rows and the cells'
/// hits in the files instead, to the same hits and scores.
int RPSLookupTablePrepare(const TovinRPSInfo* rps_info, RPSLookupTable** lut_out);

/// The 16-bit rows, and the cut hits, of a table RPSLookupTablePrepare made
/// without error, when it has none yet; the table is left without what
/// cannot be made.  No share of the table may be made or in the making
/// meanwhile; shares made before read the files.  Once the cut hits are
/// made, the buckets of the shares' sets, kept and to come, are trimmed to
/// those a scan of cut hits fills.
void RPSLookupTableNarrowRows(RPSLookupTable* lut);
void RPSLookupTableCutHits(RPSLookupTable* lut);

/// A table over the files of `prepared`, a table RPSLookupTableNew made
/// without error: it reads that table's rows and bits, which must outlive
/// it, and has buckets of its own, so that searches of one database can
/// run side by side without checking the files again.  0, or -3 when out
/// of memory (*lut is then set as by RPSLookupTableNew).
int RPSLookupTableShare(const RPSLookupTable* prepared, RPSLookupTable** lut_out);

/// The profile table of a search over the rows of `prepared` (see
/// RPSLookupTableShare); the query's unsupported letters are masked as by
/// LookupTableWrapInit_MT.
int16_t RPSLookupTableWrapShare(TOVIN_SequenceBlk* query, const RPSLookupTable* prepared,
                                LookupTableWrap** lookup_wrap_ptr,
                                Tovin_Message** error_msgs_ptr);

/// Hits of one scan call beyond which the scan returns to let the word
/// finder drain the buckets.
enum { kRPSScanMaxHits = 4000000 };

/// Scans the subject from *offset, sorting the hits into the table's
/// buckets; *offset is left on the next word.  -1 when a bucket cannot grow.
int32_t TovinRPSScanSubject(const LookupTableWrap* lookup_wrap,
                            const TOVIN_SequenceBlk* subject, int32_t* offset);

/// The same scan into `buckets`, bucket_count of them laid out as the
/// table's own; -2 for a subject too long for them.
int32_t TovinRPSScanSubjectPacked(const RPSLookupTable* lut, RPSPackedBucket* buckets,
                                  const TOVIN_SequenceBlk* subject, int32_t* offset);

/// Profile offsets of a range of the table's cut hits: a batch's hits of
/// one range stay in cache between its scan and its extensions.
enum { kRPSRangeBits = 15 };

/// The hits a scan of a bucket's cut hits (see RPSLookupTable::range_hits)
/// may read and write past their end.
enum { kRPSRunPad = 8 };

/// The hits a scan of the whole subject would make, or -1 when a scan from
/// its start would stop at kRPSScanMaxHits before its end, -2 for a subject
/// too long for packed buckets.
int32_t TovinRPSCountHits(const RPSLookupTable* lut, const TOVIN_SequenceBlk* subject);

/// The subject's hits of range `range` of the cut hits (the table must have
/// them): the range's buckets, in the order TovinRPSScanSubjectPacked gives
/// them, go into the first buckets of `buckets`, which every range reuses;
/// -1 when a bucket cannot grow.  `next_subject`, when not null, is the
/// subject scanned next in the same range: its first words' hits are asked
/// for while this one is scanned.  A `lift` of 0 or more puts twice the
/// subject offset plus `lift` in each hit's high half in place of the
/// offset; the caller keeps that within 16 bits.
int32_t TovinRPSScanSubjectRange(const RPSLookupTable* lut, RPSPackedBucket* buckets,
                                 const TOVIN_SequenceBlk* subject, int32_t range,
                                 const TOVIN_SequenceBlk* next_subject, int32_t lift = -1);

/// The table's batch buckets and rings, made on first use: 0, or -3 when
/// out of memory.
int RPSLookupTableBatchReady(RPSLookupTable* lut);

}  // namespace vorn

#endif
