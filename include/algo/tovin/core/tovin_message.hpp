/*
 * Declares how the engine reports trouble and counts its work. Messages form a singly linked list,
 * and writers take the address of its head, so a call can start a list that is still empty.
 * Tovin_Perror and Tovin_PerrorEx start from a status code, while Tovin_MessageWrite takes a
 * severity and finished text. Counters travel separately, from a local diagnostics record that is
 * only read into a global one.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_MESSAGE__HPP
#define ALGO_TOVIN_CORE___TOVIN_MESSAGE__HPP

/// Engine messages, status codes and search counters.

#include <algo/tovin/core/tovin_def.hpp>
#include <connect/vorn_core.hpp>

namespace vorn {

// Values rise with gravity, so levels can be compared by order.
enum ETovinSeverity {
    eSeverityInfo = 1,
    eSeverityWarning = 2,
    eSeverityError = 3,
    eSeverityFatal = 4
};

extern const int kTovinMessageNoContext;

struct SMessageOrigin {
    char* file_name;
    int   line_number;
};

struct Tovin_Message {
    Tovin_Message*  next_message;
    ETovinSeverity  level;
    char*           text;
    SMessageOrigin* source;
    int             context_index;
};

// Codes reach 300, too large for 8 bits; a new one must also fit the int16_t that Tovin_Perror
// takes.
enum {
    kTovinStatusSuccess = 0,
    // The nucleotide table builders document a plain 50 for this case, so the two must stay equal.
    kTovinStatusOutOfMemory = 50,
    kTovinStatusInvalidArgument = 75,
    kTovinStatusIdealStatParamCalc = 100,
    kTovinStatusNotSupported = 101,
    kTovinStatusInvalidQueries = 102,
    kTovinStatusInterrupted = 103,
    kTovinStatusNoValidKarlinBlock = 104,
    kTovinStatusOptionProgram = 201,
    kTovinStatusOptionValue = 202,
    kTovinStatusSeqSrcError = 300
};

extern const char* kTovinErrMsg_CantCalculateUngappedKAParams;

SMessageOrigin* SMessageOriginNew(const char* filename, int lineno);
SMessageOrigin* SMessageOriginFree(SMessageOrigin* origin);

int Tovin_MessageWrite(Tovin_Message** list_head_ptr, ETovinSeverity severity,
                       int context, const char* text);
Tovin_Message* Tovin_MessageFree(Tovin_Message* head);
int Tovin_MessagePost(const Tovin_Message* message);
void Tovin_PerrorEx(Tovin_Message** list_head_ptr, int16_t code, const char* filename,
                    int lineno, int context);
// Takes no file name or line; a caller that wants to pass the place of the failure uses
// Tovin_PerrorEx.
void Tovin_Perror(Tovin_Message** list_head_ptr, int16_t code, int context);

struct TovinUngappedStats {
    // 64 bits because hits add up over scans: 537 scans of 4000000 hits give 2148000000, past the
    // 32-bit limit of 2147483647.
    int64_t seed_hits;
    int32_t subjects_with_seeds;
    int32_t ungapped_tried;
    int32_t ungapped_kept;
    int32_t subjects_passed;
};

struct TovinGappedStats {
    int32_t subjects_to_gapped;
    int32_t gapped_tried;
    int32_t gapped_kept;
    int32_t subjects_passed;
};

struct TovinRawCutoffs {
    int32_t ungapped_xdrop;
    int32_t gapped_xdrop;
    int32_t final_gapped_xdrop;
    int32_t ungapped_score_cutoff;
    int32_t gapped_score_cutoff;
};

struct TovinDiagnostics {
    TovinUngappedStats* ungapped_counts;
    TovinGappedStats*   gapped_counts;
    TovinRawCutoffs*    raw_cutoffs;
    MT_LOCK             lock;
};

TovinDiagnostics* Tovin_DiagnosticsInit(void);
TovinDiagnostics* Tovin_DiagnosticsInitMT(MT_LOCK lock);
TovinDiagnostics* Tovin_DiagnosticsCopy(const TovinDiagnostics* from);
TovinDiagnostics* Tovin_DiagnosticsFree(TovinDiagnostics* diagnostics);
void Tovin_UngappedStatsUpdate(TovinUngappedStats* counters, int total_hits,
                               int extended_hits, int saved_hits);
void Tovin_DiagnosticsUpdate(TovinDiagnostics* global, const TovinDiagnostics* local);

}  // namespace vorn

#endif
