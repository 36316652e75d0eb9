#ifndef OBJTOOLS_READERS___ALN_FILE_PARSER__HPP
#define OBJTOOLS_READERS___ALN_FILE_PARSER__HPP

/// @file aln_file_parser.hpp
/// The text of a multiple sequence alignment, recognised by its content,
/// read into plain records.  Every text and record is a heap block of
/// malloc; whoever receives one owns it.

#include <cstdint>

namespace vorn {
namespace objects {

/// One reported problem; records chain through `next`.
struct SAlnErrorInfo {
    std::int32_t   category;     ///< -1 unset, 1 fatal, 2 bad data, 3 bad format
    std::int32_t   line_num;     ///< -1 when none
    char*          id;
    char*          message;
    SAlnErrorInfo* next;
};
typedef SAlnErrorInfo* TErrorInfoPtr;

/// A new record (category -1, line -1, no texts), appended at the end of
/// `chain` when one is given.
TErrorInfoPtr ErrorInfoNew(TErrorInfoPtr chain);
/// Frees a whole chain with its texts.
void ErrorInfoFree(TErrorInfoPtr chain);

/// The character sets of an alignment; each text is a set of characters.
struct SAlnCharInfo {
    char* missing;
    char* match;
    char* beginning_gap;
    char* middle_gap;
    char* end_gap;
    char* alphabet;
};

/// "?", ".", ".", "-", "." and no alphabet.
SAlnCharInfo* SequenceInfoNew(void);
void SequenceInfoFree(SAlnCharInfo* info);

/// What was read.
struct SAlignmentFile {
    std::int32_t num_sequences;
    std::int32_t num_organisms;
    std::int32_t num_deflines;
    std::int32_t num_segments;
    char**       ids;
    char**       sequences;
    char**       organisms;
    char**       deflines;
    std::uint8_t align_format_found;
};

SAlignmentFile* AlignmentFileNew(void);
void AlignmentFileFree(SAlignmentFile* file);

/// The next line without its end of line, newly allocated, or null at the
/// end of the input.
typedef char* (*FAlnReadLine)(void* userdata);
/// Receives a chain of problems, and with it their ownership.
typedef void (*FAlnReportError)(TErrorInfoPtr errors, void* userdata);

SAlignmentFile* ReadAlignmentFileEx2(FAlnReadLine readfunc, void* fileuserdata,
                                     FAlnReportError errfunc, void* erroruserdata,
                                     SAlnCharInfo* sequence_info, bool use_nexus_file_info,
                                     bool gen_local_ids);
SAlignmentFile* ReadAlignmentFile(FAlnReadLine readfunc, void* fileuserdata,
                                  FAlnReportError errfunc, void* erroruserdata,
                                  SAlnCharInfo* sequence_info);
SAlignmentFile* ReadAlignmentFileEx(FAlnReadLine readfunc, void* fileuserdata,
                                    FAlnReportError errfunc, void* erroruserdata,
                                    SAlnCharInfo* sequence_info, bool use_nexus_file_info);
SAlignmentFile* ReadAlignmentFile2(FAlnReadLine readfunc, void* fileuserdata,
                                   FAlnReportError errfunc, void* erroruserdata,
                                   SAlnCharInfo* sequence_info, bool gen_local_ids);

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___ALN_FILE_PARSER__HPP
