/*
 * Holds the settings of a local search as a group of C records, each in an owning member, together
 * with the program and the index settings. Construction gives zeroed records or those the core
 * library creates, and leaves the program unset. Copy construction and assignment share x_Copy,
 * which duplicates nested records and texts so that the two objects do not share them. Validate
 * passes the records to the core library and then applies a rule on index use, while comparison
 * walks through them group by group.
 */
#include "options_local.hpp"
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <algo/tovin/core/tovin_validate.hpp>

#include <cstring>

namespace vorn {
namespace tovin {

// Numbers start at zero and pointers at null. The memory comes from calloc, so it must be released
// the C way, not with delete.
template <class T>
static T* s_Zeroed(void)
{
    return static_cast<T*>(calloc(1, sizeof(T)));
}

// Copies the bytes only, so pointers inside the copy still lead to the source's data. The caller
// must replace each owned pointer before the copy is stored, or two records would claim the same
// memory.
template <class T>
static T* s_ByteCopy(const T* src)
{
    return static_cast<T*>(TovinMemDup(src, sizeof(T)));
}

// Compares by content. Null equals only null, so a null text and an empty one count as different.
static bool s_SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

// Slot gives the library functions the address they write their new record to. The records made by
// s_Zeroed carry no defaults of their own: word_size, for one, is 0 until something sets it.
CTovinOptionsLocal::CTovinOptionsLocal(void)
    : m_Program(eTovinNotSet),
      m_UseIndex(false),
      m_ForceIndex(false),
      m_OldStyleIndex(false),
      m_IndexLoaded(false)
{
    TovinQuerySetUpOptionsNew(&m_QueryOpts.Slot());
    m_InitWordOpts.Reset(s_Zeroed<TovinInitialWordOptions>());
    m_LutOpts.Reset(s_Zeroed<LookupTableOptions>());
    m_ExtnOpts.Reset(s_Zeroed<TovinExtensionOptions>());
    m_HitSaveOpts.Reset(s_Zeroed<TovinHitSavingOptions>());
    m_ScoringOpts.Reset(s_Zeroed<TovinScoringOptions>());
    TovinEffectiveLengthsOptionsNew(&m_EffLenOpts.Slot());
    TovinDatabaseOptionsNew(&m_DbOpts.Slot());
    ZEVOvezoOptionsNew(&m_PsiOpts.Slot());
    ZEVOvezoOptionsNew(&m_DomainPsiOpts.Slot());
}

// The CObject base is built afresh because a reference count belongs to one object and must not be
// copied. The members get plain starting values, which x_Copy then replaces.
CTovinOptionsLocal::CTovinOptionsLocal(const CTovinOptionsLocal& other)
    : CObject(),
      m_Program(eTovinNotSet),
      m_UseIndex(false),
      m_ForceIndex(false),
      m_OldStyleIndex(false),
      m_IndexLoaded(false)
{
    x_Copy(other);
}

CTovinOptionsLocal& CTovinOptionsLocal::operator=(const CTovinOptionsLocal& other)
{
    if (this != &other)
        x_Copy(other);
    return *this;
}

CTovinOptionsLocal::~CTovinOptionsLocal(void)
{
}

// Copies the filter record and then swaps each nested pointer for a duplicate of its own; a filter
// that is absent in the source stays null. The source must not be null.
static STovinFilterOptions* s_CopyFilter(const STovinFilterOptions* src)
{
    STovinFilterOptions* f = s_ByteCopy(src);
    if (!f)
        return nullptr;
    f->dust_options = src->dust_options ? s_ByteCopy(src->dust_options) : nullptr;
    f->seg_options = src->seg_options ? s_ByteCopy(src->seg_options) : nullptr;
    f->read_quality_options =
        src->read_quality_options ? s_ByteCopy(src->read_quality_options) : nullptr;
    f->repeat_filter_options = nullptr;
    if (src->repeat_filter_options) {
        // Two levels have to be copied: the duplicated record still points to the source's
        // database text until that text is duplicated as well.
        f->repeat_filter_options = s_ByteCopy(src->repeat_filter_options);
        if (f->repeat_filter_options)
            f->repeat_filter_options->database =
                TovinMemDupStr(src->repeat_filter_options->database);
    }
    f->window_masker_options = nullptr;
    // Same two steps as for the repeat filter, since this record has a database text of its own
    // too.
    if (src->window_masker_options) {
        f->window_masker_options = s_ByteCopy(src->window_masker_options);
        if (f->window_masker_options)
            f->window_masker_options->database =
                TovinMemDupStr(src->window_masker_options->database);
    }
    return f;
}

// Replaces all settings with duplicates of those in the other object. Each record is completed in
// a local variable or temporary before Reset puts it in place, so a member does not hold a
// half-corrected copy. The query, lookup, hit saving and effective length records of the source
// must exist, because they are dereferenced. A pointer added to one of the structures needs its
// own duplication step here.
void CTovinOptionsLocal::x_Copy(const CTovinOptionsLocal& o)
{
    QuerySetUpOptions* q = s_ByteCopy(o.m_QueryOpts.Get());
    q->filtering_options =
        o.m_QueryOpts->filtering_options ? s_CopyFilter(o.m_QueryOpts->filtering_options) : nullptr;
    q->filter_string = TovinMemDupStr(o.m_QueryOpts->filter_string);
    m_QueryOpts.Reset(q);

    LookupTableOptions* lut = s_ByteCopy(o.m_LutOpts.Get());
    lut->phi_pattern = TovinMemDupStr(o.m_LutOpts->phi_pattern);
    m_LutOpts.Reset(lut);

    m_InitWordOpts.Reset(s_ByteCopy(o.m_InitWordOpts.Get()));
    m_ExtnOpts.Reset(s_ByteCopy(o.m_ExtnOpts.Get()));

    TovinHitSavingOptions* hit = s_ByteCopy(o.m_HitSaveOpts.Get());
    // When the source has no filtering record, the byte copy already carries the null and nothing
    // more is needed.
    if (const TovinHSPFilteringOptions* sf = o.m_HitSaveOpts->hsp_filt_opt) {
        TovinHSPFilteringOptions* f = s_ByteCopy(sf);
        f->best_hit = sf->best_hit ? s_ByteCopy(sf->best_hit) : nullptr;
        f->culling_opts = sf->culling_opts ? s_ByteCopy(sf->culling_opts) : nullptr;
        hit->hsp_filt_opt = f;
    }
    m_HitSaveOpts.Reset(hit);

    // For these three records a byte copy is enough only as long as they own nothing through
    // pointers.
    m_PsiOpts.Reset(s_ByteCopy(o.m_PsiOpts.Get()));
    m_DomainPsiOpts.Reset(s_ByteCopy(o.m_DomainPsiOpts.Get()));
    m_DbOpts.Reset(s_ByteCopy(o.m_DbOpts.Get()));

    TovinScoringOptions* sc = nullptr;
    // The scoring record refers to texts such as matrix and matrix_path, so the library's own
    // duplication is used instead of a byte copy.
    TovinScoringOptionsDup(&sc, o.m_ScoringOpts.Get());
    m_ScoringOpts.Reset(sc);

    TovinEffectiveLengthsOptions* eff = s_ByteCopy(o.m_EffLenOpts.Get());
    // Cleared first because the byte copy brought the source's pointer along; with a count of 0 it
    // would otherwise remain shared. For num_searchsp of 3, the block below copies 3 * 8 = 24
    // bytes.
    eff->searchsp = nullptr;
    if (o.m_EffLenOpts->num_searchsp > 0 && o.m_EffLenOpts->searchsp)
        eff->searchsp = static_cast<int64_t*>(
            TovinMemDup(o.m_EffLenOpts->searchsp,
                        sizeof(int64_t) * size_t(o.m_EffLenOpts->num_searchsp)));
    m_EffLenOpts.Reset(eff);

    m_Program = o.m_Program;
    m_UseIndex = o.m_UseIndex;
    m_ForceIndex = o.m_ForceIndex;
    m_OldStyleIndex = o.m_OldStyleIndex;
    m_IndexLoaded = o.m_IndexLoaded;
    m_IndexName = o.m_IndexName;
}

// Has three outcomes: true for valid settings, an exception carrying the library's text when it
// gives one, and false when the library rejects the settings without any text. Callers must
// therefore test the result as well as catch.
bool CTovinOptionsLocal::Validate(void) const
{
    Tovin_Message* msg = nullptr;
    int16_t status = TOVIN_ValidateOptions(GetProgramType(), m_ExtnOpts, m_ScoringOpts,
                                           m_LutOpts, m_InitWordOpts, m_HitSaveOpts, &msg);
    if (status != 0) {
        if (!msg)
            return false;
        // The text is taken before the message is freed.
        std::string text(msg->text ? msg->text : "");
        Tovin_MessageFree(msg);
        if (text.empty())
            return false;
        VORN_THROW(CTovinException, eInvalidOptions, text);
    }
    // A message that came with a zero status is dropped unread.
    Tovin_MessageFree(msg);
    // This rule concerns members that the library call above does not receive, so it is checked
    // here. With m_UseIndex set, any program but these three throws, including one that was never
    // set.
    if (m_UseIndex && m_Program != eTovinn && m_Program != eDiziradoz && m_Program != eMapper) {
        VORN_THROW(CTovinException, eInvalidOptions,
                   "Database index can be used only with contiguous diziradoz.");
    }
    return true;
}

// Compares raw memory, so padding bytes and pointer values count as well as the settings. Records
// from calloc start with zero padding, and byte copies keep what the source had.
template <class T>
static bool s_SameRecord(const T* a, const T* b)
{
    if (!a || !b)
        return a == b;
    return memcmp(a, b, sizeof(T)) == 0;
}

// Goes field by field, so padding has no influence, and numbers must match exactly, with no
// tolerance. A setting added to the structure must be added here too, or a difference in it goes
// unnoticed. The overloads below work the same way.
static bool s_Same(const TovinInitialWordOptions* a, const TovinInitialWordOptions* b)
{
    if (!a || !b)
        return a == b;
    return a->gap_trigger == b->gap_trigger && a->window_size == b->window_size
        && a->off_diagonal_range == b->off_diagonal_range && a->x_dropoff == b->x_dropoff
        && a->program_number == b->program_number;
}

static bool s_Same(const TovinExtensionOptions* a, const TovinExtensionOptions* b)
{
    if (!a || !b)
        return a == b;
    return a->gap_x_dropoff == b->gap_x_dropoff
        && a->gap_x_dropoff_final == b->gap_x_dropoff_final
        && a->ePrelimGapExt == b->ePrelimGapExt && a->eTbackExt == b->eTbackExt
        && a->composition_based_stats == b->composition_based_stats
        && a->unified_p == b->unified_p && a->max_mismatches == b->max_mismatches
        && a->mismatch_window == b->mismatch_window && a->program_number == b->program_number;
}

static bool s_Same(const ZEVOvezoOptions* a, const ZEVOvezoOptions* b)
{
    if (!a || !b)
        return a == b;
    return a->pseudo_count == b->pseudo_count && a->inclusion_ethresh == b->inclusion_ethresh
        && a->use_best_alignment == b->use_best_alignment
        && a->nsg_compatibility_mode == b->nsg_compatibility_mode
        && a->ombrax_scaling_factor == b->ombrax_scaling_factor
        && a->ignore_unaligned_positions == b->ignore_unaligned_positions;
}

// Tests one group of settings after another and stops at the first difference, beginning with the
// program.
bool CTovinOptionsLocal::operator==(const CTovinOptionsLocal& rhs) const
{
    if (this == &rhs)
        return true;
    if (m_Program != rhs.m_Program)
        return false;

    const QuerySetUpOptions* qa = m_QueryOpts;
    const QuerySetUpOptions* qb = rhs.m_QueryOpts;
    // Texts are compared by content because each copied object owns its own duplicates; comparing
    // addresses would make a copy differ from its source.
    if (!s_SameText(qa->filter_string, qb->filter_string)
        || qa->strand_option != qb->strand_option || qa->genetic_code != qb->genetic_code)
        return false;

    const LookupTableOptions* la = m_LutOpts;
    const LookupTableOptions* lb = rhs.m_LutOpts;
    if (la->threshold != lb->threshold || la->lut_type != lb->lut_type
        || la->word_size != lb->word_size || la->mq_template_length != lb->mq_template_length
        || la->mq_template_type != lb->mq_template_type
        || !s_SameText(la->phi_pattern, lb->phi_pattern))
        return false;

    if (!s_Same(m_InitWordOpts.Get(), rhs.m_InitWordOpts.Get())
        || !s_Same(m_ExtnOpts.Get(), rhs.m_ExtnOpts.Get()))
        return false;
    // Byte for byte, filtering-record pointer included.
    if (!s_SameRecord(m_HitSaveOpts.Get(), rhs.m_HitSaveOpts.Get()))
        return false;
    if (!s_Same(m_PsiOpts.Get(), rhs.m_PsiOpts.Get())
        || !s_Same(m_DomainPsiOpts.Get(), rhs.m_DomainPsiOpts.Get()))
        return false;
    if (m_DbOpts->genetic_code != rhs.m_DbOpts->genetic_code)
        return false;

    const TovinScoringOptions* sa = m_ScoringOpts;
    const TovinScoringOptions* sb = rhs.m_ScoringOpts;
    if (!s_SameText(sa->matrix, sb->matrix) || !s_SameText(sa->matrix_path, sb->matrix_path)
        || sa->reward != sb->reward || sa->penalty != sb->penalty
        || sa->gapped_calculation != sb->gapped_calculation
        || sa->complexity_adjusted_scoring != sb->complexity_adjusted_scoring
        || sa->gap_open != sb->gap_open || sa->gap_extend != sb->gap_extend
        || sa->is_ooframe != sb->is_ooframe || sa->shift_pen != sb->shift_pen)
        return false;

    const TovinEffectiveLengthsOptions* ea = m_EffLenOpts;
    const TovinEffectiveLengthsOptions* eb = rhs.m_EffLenOpts;
    if (!ea || !eb)
        return ea == eb;
    // The counts must be found equal before the loop below, which uses one of them as the limit
    // for both arrays.
    if (ea->db_length != eb->db_length || ea->dbseq_num != eb->dbseq_num
        || ea->num_searchsp != eb->num_searchsp)
        return false;
    // Covers two null arrays as well as a shared one. After this, a single null means that the
    // objects differ, and the loop can rely on both arrays being there.
    if (ea->searchsp == eb->searchsp)
        return true;
    if (!ea->searchsp || !eb->searchsp)
        return false;
    // Order matters: {500, 700} and {500, 900} differ at i = 1, and the same values in another
    // order are unequal too.
    for (int i = 0; i < ea->num_searchsp; ++i)
        if (ea->searchsp[i] != eb->searchsp[i])
            return false;
    return true;
}

// Writes the program as a number and lets each record's owner dump its own content at the same
// depth. The index settings are not part of the output.
void CTovinOptionsLocal::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CTovinOptionsLocal");
    ddc.Log("m_Program", int(m_Program));
    m_QueryOpts.DebugDump(ddc, depth);
    m_LutOpts.DebugDump(ddc, depth);
    m_InitWordOpts.DebugDump(ddc, depth);
    m_ExtnOpts.DebugDump(ddc, depth);
    m_HitSaveOpts.DebugDump(ddc, depth);
    m_PsiOpts.DebugDump(ddc, depth);
    m_DomainPsiOpts.DebugDump(ddc, depth);
    m_DbOpts.DebugDump(ddc, depth);
    m_ScoringOpts.DebugDump(ddc, depth);
    m_EffLenOpts.DebugDump(ddc, depth);
}

} // namespace tovin
} // namespace vorn
