/*
 * Builds the linked lists of messages that report problems to a caller, and keeps the search
 * counters that a local set adds to a global one. A message is made whole by s_MessageNew before
 * it joins the tail of the caller's list, so a failed allocation leaves the list as it was. Status
 * codes take the same path through Tovin_PerrorEx, which picks the severity and the text. The free
 * functions return null, so a caller can release an object and clear its pointer in one statement.
 */
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <cstdio>
#include <cstring>

namespace vorn {

const int kTovinMessageNoContext = -1;

const char* kTovinErrMsg_CantCalculateUngappedKAParams =
    "Could not calculate ungapped Karlin-Altschul parameters due to an invalid "
    "query sequence or its translation. Please verify the query sequence(s) "
    "and/or filtering options";

// A null or empty file name yields null, just as a failed allocation does, so a null result alone
// does not mean that memory ran out. The result is freed with SMessageOriginFree or handed to a
// message, which then owns it.
SMessageOrigin* SMessageOriginNew(const char* filename, int lineno)
{
    if (!filename || !*filename)
        return nullptr;
    SMessageOrigin* origin = static_cast<SMessageOrigin*>(calloc(1, sizeof *origin));
    if (!origin)
        return nullptr;
    origin->file_name = TovinMemDupStr(filename);
    if (!origin->file_name) {
        free(origin);
        return nullptr;
    }
    origin->line_number = lineno;
    return origin;
}

SMessageOrigin* SMessageOriginFree(SMessageOrigin* origin)
{
    if (origin) {
        free(origin->file_name);
        free(origin);
    }
    return nullptr;
}

// The message owns origin only on success; after a null return the caller still has to free it. A
// null text becomes an empty string, which is why Tovin_MessagePost can print the text without
// checking it.
static Tovin_Message* s_MessageNew(ETovinSeverity severity, int context,
                                   const char* text, SMessageOrigin* origin)
{
    Tovin_Message* m = static_cast<Tovin_Message*>(calloc(1, sizeof *m));
    if (!m)
        return nullptr;
    m->text = TovinMemDupStr(text ? text : "");
    if (!m->text) {
        free(m);
        return nullptr;
    }
    m->level = severity;
    m->context_index = context;
    m->source = origin;
    return m;
}

// Walking the address of each link, not the nodes, lets an empty list and a filled one end in the
// same assignment. Messages keep the order in which they were posted, at the cost of a full walk
// per append.
static void s_Append(Tovin_Message** head, Tovin_Message* m)
{
    while (*head)
        head = &(*head)->next_message;
    *head = m;
}

// Returns 1 when there is no list to write to, -1 when the message cannot be allocated and 0 on
// success.
int Tovin_MessageWrite(Tovin_Message** list_head_ptr, ETovinSeverity severity,
                       int context, const char* text)
{
    if (!list_head_ptr)
        return 1;
    Tovin_Message* m = s_MessageNew(severity, context, text, nullptr);
    if (!m)
        return -1;
    s_Append(list_head_ptr, m);
    return 0;
}

Tovin_Message* Tovin_MessageFree(Tovin_Message* head)
{
    while (head) {
        // The link must be read before its node is freed.
        Tovin_Message* next = head->next_message;
        free(head->text);
        SMessageOriginFree(head->source);
        free(head);
        head = next;
    }
    return nullptr;
}

int Tovin_MessagePost(const Tovin_Message* message)
{
    if (!message)
        return 1;
    // The text goes out as stored: no newline, severity or context is added.
    fputs(message->text, stderr);
    return 0;
}

// Does nothing for a success code or a missing list. It returns no status, so a message lost to a
// failed allocation shows only as an unchanged list.
void Tovin_PerrorEx(Tovin_Message** list_head_ptr, int16_t code, const char* filename,
                    int lineno, int context)
{
    if (code == kTovinStatusSuccess || !list_head_ptr)
        return;
    ETovinSeverity severity = eSeverityError;
    const char* text = nullptr;
    // Declared outside the switch because text may still point into it when s_MessageNew
    // duplicates the string.
    char buf[512];
    switch (code) {
    case kTovinStatusOutOfMemory:
        severity = eSeverityFatal; text = "Out of memory"; break;
    case kTovinStatusInvalidArgument:
        severity = eSeverityFatal; text = "Invalid argument to function"; break;
    case kTovinStatusIdealStatParamCalc:
        text = "Failed to calculate ideal Karlin-Altschul parameters"; break;
    case kTovinStatusNotSupported:
        text = "Composition based statistics or Smith-Waterman not supported for "
               "your program type";
        break;
    case kTovinStatusInvalidQueries:
        severity = eSeverityFatal;
        text = "search cannot proceed due to errors in all contexts/frames of query "
               "sequences";
        break;
    case kTovinStatusInterrupted:
        severity = eSeverityInfo; text = "TOVIN search interrupted at user's request"; break;
    case kTovinStatusNoValidKarlinBlock:
        text = kTovinErrMsg_CantCalculateUngappedKAParams; break;
    case kTovinStatusSeqSrcError:
        severity = eSeverityFatal;
        text = "search cannot proceed due to errors retrieving sequences from databases";
        break;
    default:
        snprintf(buf, sizeof buf, "Unknown error code %d", static_cast<int>(code));
        text = buf;
    }
    // A line number of 0 or less, such as the -1 from Tovin_Perror, means that no source is
    // recorded. If the origin cannot be allocated, the message is still posted without it.
    SMessageOrigin* origin = (lineno > 0) ? SMessageOriginNew(filename, lineno) : nullptr;
    Tovin_Message* m = s_MessageNew(severity, context, text, origin);
    if (!m) {
        SMessageOriginFree(origin);
        return;
    }
    s_Append(list_head_ptr, m);
}

void Tovin_Perror(Tovin_Message** list_head_ptr, int16_t code, int context)
{
    Tovin_PerrorEx(list_head_ptr, code, nullptr, -1, context);
}

TovinDiagnostics* Tovin_DiagnosticsInit(void)
{
    return Tovin_DiagnosticsInitMT(nullptr);
}

// On success the structure takes over the lock and Tovin_DiagnosticsFree deletes it. With a null
// lock, Tovin_DiagnosticsUpdate merges without locking.
TovinDiagnostics* Tovin_DiagnosticsInitMT(MT_LOCK lock)
{
    TovinDiagnostics* d = static_cast<TovinDiagnostics*>(calloc(1, sizeof *d));
    if (!d)
        return nullptr;
    d->ungapped_counts = static_cast<TovinUngappedStats*>(calloc(1, sizeof(TovinUngappedStats)));
    d->gapped_counts = static_cast<TovinGappedStats*>(calloc(1, sizeof(TovinGappedStats)));
    d->raw_cutoffs = static_cast<TovinRawCutoffs*>(calloc(1, sizeof(TovinRawCutoffs)));
    d->lock = lock;
    // One check after all three allocations is enough, since free accepts the null members of a
    // half-built structure.
    if (!d->ungapped_counts || !d->gapped_counts || !d->raw_cutoffs) {
        // The caller still owns the lock when we fail.
        d->lock = nullptr;
        return Tovin_DiagnosticsFree(d);
    }
    return d;
}

// A missing source gives a zeroed block, so null from here means only a failed allocation.
template <class T> static T* s_CopyOrZero(const T* from)
{
    T* to = static_cast<T*>(calloc(1, sizeof(T)));
    if (to && from)
        *to = *from;
    return to;
}

// The copy's lock stays null from calloc. Sharing the pointer would make both structures delete
// the same lock.
TovinDiagnostics* Tovin_DiagnosticsCopy(const TovinDiagnostics* from)
{
    if (!from)
        return nullptr;
    TovinDiagnostics* d = static_cast<TovinDiagnostics*>(calloc(1, sizeof *d));
    if (!d)
        return nullptr;
    d->ungapped_counts = s_CopyOrZero(from->ungapped_counts);
    d->gapped_counts = s_CopyOrZero(from->gapped_counts);
    d->raw_cutoffs = s_CopyOrZero(from->raw_cutoffs);
    if (!d->ungapped_counts || !d->gapped_counts || !d->raw_cutoffs)
        return Tovin_DiagnosticsFree(d);
    return d;
}

TovinDiagnostics* Tovin_DiagnosticsFree(TovinDiagnostics* diagnostics)
{
    if (diagnostics) {
        free(diagnostics->ungapped_counts);
        free(diagnostics->gapped_counts);
        free(diagnostics->raw_cutoffs);
        diagnostics->lock = MT_LOCK_Delete(diagnostics->lock);
        free(diagnostics);
    }
    return nullptr;
}

// Each call with hits counts as one subject, so a subject's hits belong in a single call. With 40
// hits, 6 extended and 2 saved, seed_hits grows by 40, ungapped_tried by 6, ungapped_kept by 2,
// and both subject counters by 1.
void Tovin_UngappedStatsUpdate(TovinUngappedStats* counters, int total_hits,
                               int extended_hits, int saved_hits)
{
    if (!counters || total_hits == 0)
        return;
    counters->subjects_with_seeds++;
    counters->seed_hits += static_cast<int64_t>(total_hits);
    counters->ungapped_tried += extended_hits;
    counters->ungapped_kept += saved_hits;
    if (saved_hits > 0)
        counters->subjects_passed++;
}

// Only the global lock is taken, so nothing else may write to local during the merge. A group of
// counters missing on either side is skipped.
void Tovin_DiagnosticsUpdate(TovinDiagnostics* global, const TovinDiagnostics* local)
{
    if (!local || !global)
        return;
    if (global->lock)
        MT_LOCK_DoInternal(global->lock, eMT_WriteLock);
    if (global->ungapped_counts && local->ungapped_counts) {
        TovinUngappedStats* g = global->ungapped_counts;
        const TovinUngappedStats* l = local->ungapped_counts;
        g->seed_hits += l->seed_hits;
        g->subjects_with_seeds += l->subjects_with_seeds;
        g->ungapped_tried += l->ungapped_tried;
        g->ungapped_kept += l->ungapped_kept;
        g->subjects_passed += l->subjects_passed;
    }
    if (global->gapped_counts && local->gapped_counts) {
        TovinGappedStats* g = global->gapped_counts;
        const TovinGappedStats* l = local->gapped_counts;
        g->subjects_to_gapped += l->subjects_to_gapped;
        g->gapped_tried += l->gapped_tried;
        g->gapped_kept += l->gapped_kept;
        g->subjects_passed += l->subjects_passed;
    }
    // Cutoffs are assigned, not summed, so the set merged last is the one that remains.
    if (global->raw_cutoffs && local->raw_cutoffs)
        *global->raw_cutoffs = *local->raw_cutoffs;
    if (global->lock)
        MT_LOCK_DoInternal(global->lock, eMT_Release);
}

}  // namespace vorn
