// The typed getters and setters of the options object: each writes one
// field of an engine record and, when there is a remote half, hands the
// value to it under its option index.

#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include "options_local.hpp"
#include "options_remote.hpp"

#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

// Yields the local half, so a field can be read straight from the result. The getter's name is
// turned into text for the message x_Local throws when that half is absent.
#define VORN_GET(getter) x_Local(#getter)
// Evaluates value only when there is a remote half to take it. The do/while makes the macro a
// single statement, so it needs a closing semicolon and can stand under an if without braces.
#define VORN_REMOTE(opt, value)                                                \
    do {                                                                       \
        if (m_Remote)                                                          \
            m_Remote->SetValue(opt, value);                                    \
    } while (0)

// Filter sub-records, created on demand with the engine's defaults.

static STovinFilterOptions* s_Filter(QuerySetUpOptions* q)
{
    // eFilterNone asks for a record with no filter chosen, so that creating the holder for one
    // setting does not bring in others.
    if (!q->filtering_options)
        STovinFilterOptionsNew(&q->filtering_options, eFilterNone);
    return q->filtering_options;
}

// The mere presence of this record means dust filtering is on, as GetDustFiltering tests nothing
// else. Setting a single dust value therefore turns the local filter on, with the engine's
// defaults for the other two.
static SDustOptions* s_Dust(QuerySetUpOptions* q)
{
    STovinFilterOptions* f = s_Filter(q);
    if (!f->dust_options)
        SDustOptionsNew(&f->dust_options);
    return f->dust_options;
}

// As with dust, an existing record means the filter is on, so each of the three seg value setters
// also enables seg filtering in the local half.
static SSegOptions* s_Seg(QuerySetUpOptions* q)
{
    STovinFilterOptions* f = s_Filter(q);
    if (!f->seg_options)
        SSegOptionsNew(&f->seg_options);
    return f->seg_options;
}

// Here an existing record does not by itself name a masker: ClearFilterOptions leaves one behind
// with taxonomy id 0 and no database, the same answers the getters give when there is no record.
static SWindowMaskerOptions* s_WindowMasker(QuerySetUpOptions* q)
{
    STovinFilterOptions* f = s_Filter(q);
    if (!f->window_masker_options)
        SWindowMaskerOptionsNew(&f->window_masker_options);
    return f->window_masker_options;
}

// Creating this record makes GetReadQualityFiltering answer true, so either of the two value
// setters switches the filter on.
static SReadQualityOptions* s_ReadQuality(QuerySetUpOptions* q)
{
    STovinFilterOptions* f = s_Filter(q);
    if (!f->read_quality_options)
        SReadQualityOptionsNew(&f->read_quality_options);
    return f->read_quality_options;
}

// For the getters, which must not create records just by reading. The result may be null, and each
// caller then falls back to a fixed answer such as false, -1 or null.
static const STovinFilterOptions* s_FilterOrNull(const CTovinOptionsLocal& l)
{
    return l.m_QueryOpts->filtering_options;
}

// Holds the culling and best-hit records and is made on first use. The best-hit getters read
// hsp_filt_opt directly and take null to mean that nothing was set.
static TovinHSPFilteringOptions* s_HspFilter(TovinHitSavingOptions* h)
{
    if (!h->hsp_filt_opt)
        h->hsp_filt_opt = TovinHSPFilteringOptionsNew();
    return h->hsp_filt_opt;
}

// Lookup table

double CTovinOptions::GetWordThreshold(void) const
{ return VORN_GET(GetWordThreshold).m_LutOpts->threshold; }

void CTovinOptions::SetWordThreshold(double w)
{
    if (m_Local)
        m_Local->m_LutOpts->threshold = w;
    VORN_REMOTE(eTovinOpt_WordThreshold, static_cast<int>(w));
}

ELookupTableType CTovinOptions::GetLookupTableType(void) const
{ return ELookupTableType(VORN_GET(GetLookupTableType).m_LutOpts->lut_type); }

// Choosing eLookupMQ also sets the local word size to 28, so a different size must be set after
// this call, not before. The remote half receives the type alone. Other types leave the word size
// as it is.
void CTovinOptions::SetLookupTableType(ELookupTableType type)
{
    if (m_Local) {
        m_Local->m_LutOpts->lut_type = type;
        if (type == eLookupMQ)
            m_Local->m_LutOpts->word_size = 28;
    }
    VORN_REMOTE(eTovinOpt_LookupTableType, static_cast<int>(type));
}

int CTovinOptions::GetWordSize(void) const
{ return VORN_GET(GetWordSize).m_LutOpts->word_size; }

// Keeps the two eLookupAa types in line with the size: 6 turns eLookupAa into eLookupCompressedAa,
// and 5 turns it back. Other lookup types are left alone. Because the type is looked at here,
// setting the type later can undo the match.
void CTovinOptions::SetWordSize(int ws)
{
    if (m_Local) {
        LookupTableOptions* lut = m_Local->m_LutOpts;
        lut->word_size = ws;
        if (lut->lut_type == eLookupCompressedAa && ws <= 5)
            lut->lut_type = eLookupAa;
        else if (ws > 5 && lut->lut_type == eLookupAa)
            lut->lut_type = eLookupCompressedAa;
    }
    VORN_REMOTE(eTovinOpt_WordSize, ws);
}

unsigned int CTovinOptions::GetLookupTableStride(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetLookupTableStride not available.");
    return m_Local->m_LutOpts->stride;
}

// Local only: it throws without a local half, and a remote half is not told of the value.
// SetLookupDbFilter works the same way.
void CTovinOptions::SetLookupTableStride(unsigned int val)
{
    if (!m_Local)
        x_Throwx("Error: SetLookupTableStride not available.");
    m_Local->m_LutOpts->stride = val;
}

bool CTovinOptions::GetLookupDbFilter(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetLookupDbFilter not available.");
    return m_Local->m_LutOpts->db_filter;
}

void CTovinOptions::SetLookupDbFilter(bool val)
{
    if (!m_Local)
        x_Throwx("Error: SetLookupDbFilter not yet available.");
    m_Local->m_LutOpts->db_filter = val;
}

// InitializeDiziradozDbIndex reads this before loading an index; a length above 0 rules the index
// out.
unsigned char CTovinOptions::GetMQTemplateLength(void) const
{ return static_cast<unsigned char>(VORN_GET(GetMQTemplateLength).m_LutOpts->mq_template_length); }

void CTovinOptions::SetMQTemplateLength(unsigned char len)
{
    if (m_Local)
        m_Local->m_LutOpts->mq_template_length = len;
    VORN_REMOTE(eTovinOpt_MQTemplateLength, static_cast<int>(len));
}

unsigned char CTovinOptions::GetMQTemplateType(void) const
{ return static_cast<unsigned char>(VORN_GET(GetMQTemplateType).m_LutOpts->mq_template_type); }

void CTovinOptions::SetMQTemplateType(unsigned char type)
{
    if (m_Local)
        m_Local->m_LutOpts->mq_template_type = type;
    VORN_REMOTE(eTovinOpt_MQTemplateType, static_cast<int>(type));
}

const char* CTovinOptions::GetPHIPattern(void) const
{ return VORN_GET(GetPHIPattern).m_LutOpts->phi_pattern; }

// Replaces the lookup type set before, so a later SetLookupTableType would undo the choice made
// here. The record owns its copy of the pattern. The old copy is freed before the new one is made,
// so pattern must not be the pointer GetPHIPattern returned. The remote half gets the pattern but
// not is_dna.
void CTovinOptions::SetPHIPattern(const char* pattern, bool is_dna)
{
    if (m_Local) {
        LookupTableOptions* lut = m_Local->m_LutOpts;
        lut->lut_type = is_dna ? eLookupPhiNa : eLookupPhi;
        free(lut->phi_pattern);
        lut->phi_pattern = TovinMemDupStr(pattern);
    }
    VORN_REMOTE(eTovinOpt_PHIPattern, pattern);
}

// Query setup and filtering

char* CTovinOptions::GetFilterString(void) const
{
    // The text last given to SetFilterString comes before one built from the flags, and later
    // calls to single setters such as SetDustFiltering do not change that text. The copy made by
    // strdup belongs to the caller, who has to free it.
    const CTovinOptionsLocal& l = VORN_GET(GetFilterString);
    if (l.m_QueryOpts->filter_string)
        return strdup(l.m_QueryOpts->filter_string);
    return TovinFilteringOptionsToString(l.m_QueryOpts->filtering_options);
}

// Parses the text into flags and adds them to those already set, unless clear is true or the text
// is "F" in either case, which first switches the filters off. A null text with clear set only
// clears. The local half is updated first, since the remote part further down reads its values
// back from there.
void CTovinOptions::SetFilterString(const char* f, bool clear)
{
    if (clear || (f && strcasecmp(f, "F") == 0))
        ClearFilterOptions();

    if (m_Local && f) {
        QuerySetUpOptions* q = m_Local->m_QueryOpts;
        free(q->filter_string);
        q->filter_string = strdup(f);
        ETovinProgramType t = GetProgramType();
        STovinFilterOptions* parsed = nullptr;
        TovinFilteringOptionsFromString(t, f, &parsed, nullptr);
        if (q->filtering_options) {
            // The merge writes a third record, so both inputs are freed before the result takes
            // the place of the old one.
            STovinFilterOptions* merged = nullptr;
            STovinFilterOptionsMerge(&merged, q->filtering_options, parsed);
            STovinFilterOptionsFree(q->filtering_options);
            STovinFilterOptionsFree(parsed);
            q->filtering_options = merged;
        } else {
            q->filtering_options = parsed;
        }
        // Repeat filtering is kept for eProgTovinn and eProgMapping only. For other programs the
        // record is dropped even if the text asked for it, so that the remote part below also sees
        // it as off.
        if (t != eProgTovinn && t != eProgMapping && q->filtering_options) {
            q->filtering_options->repeat_filter_options =
                SRepeatFilterOptionsFree(q->filtering_options->repeat_filter_options);
        }
    }

    // With one half missing there is nothing to pass on: either no remote list takes the values,
    // or no local record holds the parsed ones.
    if (!m_Remote || !m_Local)
        return;
    // The remote list carries the parsed flags and values, never the text.
    const STovinFilterOptions* fo = m_Local->m_QueryOpts->filtering_options;
    ETovinProgramType t = GetProgramType();
    m_Remote->SetValue(eTovinOpt_MaskAtHash, bool(fo && fo->mask_at_hash));

    bool seg = false;
    // Seg applies to protein and translated queries. For others the four remote entries are
    // removed rather than set to false, so none from an earlier program or call stays in the list.
    if (Tovin_QueryIsProtein(t) || Tovin_QueryIsTranslated(t)) {
        seg = fo && fo->seg_options;
        m_Remote->SetValue(eTovinOpt_SegFiltering, seg);
    } else {
        m_Remote->ResetValue(eTovinOpt_SegFiltering);
        m_Remote->ResetValue(eTovinOpt_SegFilteringWindow);
        m_Remote->ResetValue(eTovinOpt_SegFilteringLocut);
        m_Remote->ResetValue(eTovinOpt_SegFilteringHicut);
    }

    bool dust = false, repeat = false;
    // The counterpart of the seg case: dust and repeats apply to nucleotide queries that are not
    // translated. A protein query thus sends a seg flag and loses its dust and repeat entries, and
    // a plain nucleotide query the reverse.
    if (Tovin_QueryIsNucleotide(t) && !Tovin_QueryIsTranslated(t)) {
        dust = fo && fo->dust_options;
        repeat = fo && fo->repeat_filter_options;
        m_Remote->SetValue(eTovinOpt_DustFiltering, dust);
        m_Remote->SetValue(eTovinOpt_RepeatFiltering, repeat);
    } else {
        m_Remote->ResetValue(eTovinOpt_DustFiltering);
        m_Remote->ResetValue(eTovinOpt_DustFilteringLevel);
        m_Remote->ResetValue(eTovinOpt_DustFilteringWindow);
        m_Remote->ResetValue(eTovinOpt_DustFilteringLinker);
        m_Remote->ResetValue(eTovinOpt_RepeatFiltering);
        m_Remote->ResetValue(eTovinOpt_RepeatFilteringDB);
    }

    // Details follow only for filters that are on. For a filter that is off the getters would
    // answer -1, or null for the repeat database, and these would be sent as if they were
    // settings.
    if (dust) {
        m_Remote->SetValue(eTovinOpt_DustFilteringLevel, GetDustFilteringLevel());
        m_Remote->SetValue(eTovinOpt_DustFilteringWindow, GetDustFilteringWindow());
        m_Remote->SetValue(eTovinOpt_DustFilteringLinker, GetDustFilteringLinker());
    }
    if (repeat)
        m_Remote->SetValue(eTovinOpt_RepeatFilteringDB, GetRepeatFilteringDB());
    if (seg) {
        m_Remote->SetValue(eTovinOpt_SegFilteringWindow, GetSegFilteringWindow());
        m_Remote->SetValue(eTovinOpt_SegFilteringLocut, GetSegFilteringLocut());
        m_Remote->SetValue(eTovinOpt_SegFilteringHicut, GetSegFilteringHicut());
    }
}

// Goes through the public setters so that both halves change together. The local filter record
// itself remains, now with its dust, seg and repeat parts gone. Read quality settings are not
// touched.
void CTovinOptions::ClearFilterOptions(void)
{
    SetDustFiltering(false);
    SetSegFiltering(false);
    SetRepeatFiltering(false);
    SetMaskAtHash(false);
    // Id 0 and a null database are the unset values: the two setters remove the remote entries for
    // them instead of storing them.
    SetWindowMaskerTaxId(0);
    SetWindowMaskerDatabase(nullptr);
}

bool CTovinOptions::GetMaskAtHash(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetMaskAtHash));
    return f && f->mask_at_hash;
}

void CTovinOptions::SetMaskAtHash(bool val)
{
    if (m_Local)
        s_Filter(m_Local->m_QueryOpts)->mask_at_hash = val;
    VORN_REMOTE(eTovinOpt_MaskAtHash, val);
}

// There is no separate flag: the filter is on when its record exists. No filter record at all
// counts as off.
bool CTovinOptions::GetDustFiltering(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetDustFiltering));
    return f && f->dust_options;
}

// The old record is freed even when val is true, so switching on again returns level, window and
// linker to the engine's defaults. Call this before the setters for those values, not after.
void CTovinOptions::SetDustFiltering(bool val)
{
    if (m_Local) {
        STovinFilterOptions* f = s_Filter(m_Local->m_QueryOpts);
        f->dust_options = SDustOptionsFree(f->dust_options);
        if (val)
            SDustOptionsNew(&f->dust_options);
    }
    VORN_REMOTE(eTovinOpt_DustFiltering, val);
}

// -1 means that dust filtering is off; it is not a level. The window and linker getters use the
// same answer.
int CTovinOptions::GetDustFilteringLevel(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetDustFilteringLevel));
    return f && f->dust_options ? f->dust_options->dust_level : -1;
}

// Creates the dust record if needed and so enables the filter locally. The remote half is sent the
// level only, not the flag, so call SetDustFiltering(true) first when both halves should agree.
void CTovinOptions::SetDustFilteringLevel(int m)
{
    if (m_Local)
        s_Dust(m_Local->m_QueryOpts)->dust_level = m;
    VORN_REMOTE(eTovinOpt_DustFilteringLevel, m);
}

int CTovinOptions::GetDustFilteringWindow(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetDustFilteringWindow));
    return f && f->dust_options ? f->dust_options->dust_window : -1;
}

void CTovinOptions::SetDustFilteringWindow(int m)
{
    if (m_Local)
        s_Dust(m_Local->m_QueryOpts)->dust_window = m;
    VORN_REMOTE(eTovinOpt_DustFilteringWindow, m);
}

int CTovinOptions::GetDustFilteringLinker(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetDustFilteringLinker));
    return f && f->dust_options ? f->dust_options->dust_linker : -1;
}

void CTovinOptions::SetDustFilteringLinker(int m)
{
    if (m_Local)
        s_Dust(m_Local->m_QueryOpts)->dust_linker = m;
    VORN_REMOTE(eTovinOpt_DustFilteringLinker, m);
}

bool CTovinOptions::GetSegFiltering(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetSegFiltering));
    return f && f->seg_options;
}

// Works like SetDustFiltering: the record is made anew, so an earlier window, locut or hicut is
// lost even when the filter was already on.
void CTovinOptions::SetSegFiltering(bool val)
{
    if (m_Local) {
        STovinFilterOptions* f = s_Filter(m_Local->m_QueryOpts);
        f->seg_options = SSegOptionsFree(f->seg_options);
        if (val)
            SSegOptionsNew(&f->seg_options);
    }
    VORN_REMOTE(eTovinOpt_SegFiltering, val);
}

// -1 stands for a missing record, and locut and hicut answer -1.0 in that case.
int CTovinOptions::GetSegFilteringWindow(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetSegFilteringWindow));
    return f && f->seg_options ? f->seg_options->seg_window : -1;
}

// Turns seg filtering on in the local half when it was off, through s_Seg. The setters for locut
// and hicut do so too.
void CTovinOptions::SetSegFilteringWindow(int window)
{
    if (m_Local)
        s_Seg(m_Local->m_QueryOpts)->seg_window = window;
    VORN_REMOTE(eTovinOpt_SegFilteringWindow, window);
}

double CTovinOptions::GetSegFilteringLocut(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetSegFilteringLocut));
    return f && f->seg_options ? f->seg_options->seg_locut : -1.0;
}

void CTovinOptions::SetSegFilteringLocut(double locut)
{
    if (m_Local)
        s_Seg(m_Local->m_QueryOpts)->seg_locut = locut;
    VORN_REMOTE(eTovinOpt_SegFilteringLocut, locut);
}

double CTovinOptions::GetSegFilteringHicut(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetSegFilteringHicut));
    return f && f->seg_options ? f->seg_options->seg_hicut : -1.0;
}

void CTovinOptions::SetSegFilteringHicut(double hicut)
{
    if (m_Local)
        s_Seg(m_Local->m_QueryOpts)->seg_hicut = hicut;
    VORN_REMOTE(eTovinOpt_SegFilteringHicut, hicut);
}

bool CTovinOptions::GetRepeatFiltering(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetRepeatFiltering));
    return f && f->repeat_filter_options;
}

// Drops the old record first, so a database chosen earlier is gone even after a call with true.
// Set the database name afterwards.
void CTovinOptions::SetRepeatFiltering(bool val)
{
    if (m_Local) {
        STovinFilterOptions* f = s_Filter(m_Local->m_QueryOpts);
        f->repeat_filter_options = SRepeatFilterOptionsFree(f->repeat_filter_options);
        if (val)
            SRepeatFilterOptionsNew(&f->repeat_filter_options);
    }
    VORN_REMOTE(eTovinOpt_RepeatFiltering, val);
}

// The pointer leads into the options' own record. Any call that rebuilds that record, such as
// SetRepeatFiltering, ends its life, so copy the name to keep it.
const char* CTovinOptions::GetRepeatFilteringDB(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetRepeatFilteringDB));
    return f && f->repeat_filter_options ? f->repeat_filter_options->database : nullptr;
}

// Passes the address of the record pointer, so the engine's function can put a record there when
// none exists. A null name leaves the local record as it is.
void CTovinOptions::SetRepeatFilteringDB(const char* db)
{
    if (m_Local && db)
        SRepeatFilterOptionsResetDB(&s_Filter(m_Local->m_QueryOpts)->repeat_filter_options, db);
    VORN_REMOTE(eTovinOpt_RepeatFilteringDB, db);
}

int CTovinOptions::GetWindowMaskerTaxId(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetWindowMaskerTaxId));
    return f && f->window_masker_options ? f->window_masker_options->taxonomy_id : 0;
}

// 0 means no taxonomy id, matching what the getter answers without a record. The local half stores
// the 0, while the remote half has its entry removed.
void CTovinOptions::SetWindowMaskerTaxId(int taxid)
{
    if (m_Local)
        s_WindowMasker(m_Local->m_QueryOpts)->taxonomy_id = taxid;
    if (m_Remote) {
        if (taxid == 0)
            m_Remote->ResetValue(eTovinOpt_WindowMaskerTaxId);
        else
            m_Remote->SetValue(eTovinOpt_WindowMaskerTaxId, taxid);
    }
}

const char* CTovinOptions::GetWindowMaskerDatabase(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetWindowMaskerDatabase));
    return f && f->window_masker_options ? f->window_masker_options->database : nullptr;
}

// A null name clears the database in both halves. The record owns its copy and frees the old one
// first, so db must not be the pointer GetWindowMaskerDatabase returned.
void CTovinOptions::SetWindowMaskerDatabase(const char* db)
{
    if (m_Local) {
        SWindowMaskerOptions* wm = s_WindowMasker(m_Local->m_QueryOpts);
        free(wm->database);
        wm->database = db ? strdup(db) : nullptr;
    }
    if (m_Remote) {
        if (db)
            m_Remote->SetValue(eTovinOpt_WindowMaskerDatabase, db);
        else
            m_Remote->ResetValue(eTovinOpt_WindowMaskerDatabase);
    }
}

bool CTovinOptions::GetReadQualityFiltering(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetReadQualityFiltering));
    return f && f->read_quality_options;
}

// Local only, and it throws without a local half. As with the other filters, the record is
// rebuilt, so limits set before a call with true are replaced by the engine's defaults.
void CTovinOptions::SetReadQualityFiltering(bool val)
{
    if (!m_Local)
        x_Throwx("Error: SetReadQualityFiltering() not available.");
    STovinFilterOptions* f = s_Filter(m_Local->m_QueryOpts);
    f->read_quality_options = SReadQualityOptionsFree(f->read_quality_options);
    if (val)
        SReadQualityOptionsNew(&f->read_quality_options);
}

// -1.0 means read quality filtering is off; GetReadMinDimerEntropy answers -1 for the same reason.
double CTovinOptions::GetReadMaxFractionAmbiguous(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetReadMaxFractionAmbiguous));
    return f && f->read_quality_options ? f->read_quality_options->max_fraction_ambiguous
                                        : -1.0;
}

// Also switches read quality filtering on if it was off, because s_ReadQuality creates the missing
// record. SetReadMinDimerEntropy has the same effect.
void CTovinOptions::SetReadMaxFractionAmbiguous(double val)
{
    if (!m_Local)
        x_Throwx("Error: SetReadMaxFractionAmbiguous() not available.");
    s_ReadQuality(m_Local->m_QueryOpts)->max_fraction_ambiguous = val;
}

int CTovinOptions::GetReadMinDimerEntropy(void) const
{
    const STovinFilterOptions* f = s_FilterOrNull(VORN_GET(GetReadMinDimerEntropy));
    return f && f->read_quality_options ? f->read_quality_options->min_dimer_entropy : -1;
}

void CTovinOptions::SetReadMinDimerEntropy(int val)
{
    if (!m_Local)
        x_Throwx("Error: SetReadMinDimerEntropy() not available.");
    s_ReadQuality(m_Local->m_QueryOpts)->min_dimer_entropy = val;
}

ENa_strand CTovinOptions::GetStrandOption(void) const
{ return ENa_strand(VORN_GET(GetStrandOption).m_QueryOpts->strand_option); }

// The engine's record takes the strand as one byte and the getter turns it back into the enum; the
// remote half gets it as an int.
void CTovinOptions::SetStrandOption(ENa_strand strand)
{
    if (m_Local)
        m_Local->m_QueryOpts->strand_option = uint8_t(strand);
    VORN_REMOTE(eTovinOpt_StrandOption, static_cast<int>(strand));
}

int CTovinOptions::GetQueryGeneticCode(void) const
{ return VORN_GET(GetQueryGeneticCode).m_QueryOpts->genetic_code; }

// The code is also added to m_GenCodes, as SetDbGeneticCode does for the database side, but only
// when there is a local half to use it.
void CTovinOptions::SetQueryGeneticCode(int gc)
{
    if (m_Local) {
        m_Local->m_QueryOpts->genetic_code = gc;
        m_GenCodes.AddGeneticCode(gc);
    }
    VORN_REMOTE(eTovinOpt_QueryGeneticCode, gc);
}

// Initial word

int CTovinOptions::GetWindowSize(void) const
{ return VORN_GET(GetWindowSize).m_InitWordOpts->window_size; }

void CTovinOptions::SetWindowSize(int w)
{
    if (m_Local)
        m_Local->m_InitWordOpts->window_size = w;
    VORN_REMOTE(eTovinOpt_WindowSize, w);
}

int CTovinOptions::GetOffDiagonalRange(void) const
{ return VORN_GET(GetOffDiagonalRange).m_InitWordOpts->off_diagonal_range; }

// Changes the local half only. Without one the call does nothing and does not throw, unlike
// setters such as SetMaxMismatches.
void CTovinOptions::SetOffDiagonalRange(int r)
{
    if (m_Local)
        m_Local->m_InitWordOpts->off_diagonal_range = r;
}

double CTovinOptions::GetXDropoff(void) const
{ return VORN_GET(GetXDropoff).m_InitWordOpts->x_dropoff; }

void CTovinOptions::SetXDropoff(double x)
{
    if (m_Local)
        m_Local->m_InitWordOpts->x_dropoff = x;
    VORN_REMOTE(eTovinOpt_XDropoff, x);
}

double CTovinOptions::GetGapTrigger(void) const
{ return VORN_GET(GetGapTrigger).m_InitWordOpts->gap_trigger; }

void CTovinOptions::SetGapTrigger(double g)
{
    if (m_Local)
        m_Local->m_InitWordOpts->gap_trigger = g;
    VORN_REMOTE(eTovinOpt_GapTrigger, g);
}

// Gapped extension

double CTovinOptions::GetGapXDropoff(void) const
{ return VORN_GET(GetGapXDropoff).m_ExtnOpts->gap_x_dropoff; }

void CTovinOptions::SetGapXDropoff(double x)
{
    if (m_Local)
        m_Local->m_ExtnOpts->gap_x_dropoff = x;
    VORN_REMOTE(eTovinOpt_GapXDropoff, x);
}

double CTovinOptions::GetGapXDropoffFinal(void) const
{ return VORN_GET(GetGapXDropoffFinal).m_ExtnOpts->gap_x_dropoff_final; }

void CTovinOptions::SetGapXDropoffFinal(double x)
{
    if (m_Local)
        m_Local->m_ExtnOpts->gap_x_dropoff_final = x;
    VORN_REMOTE(eTovinOpt_GapXDropoffFinal, x);
}

ETovinPrelimGapExt CTovinOptions::GetGapExtnAlgorithm(void) const
{ return ETovinPrelimGapExt(VORN_GET(GetGapExtnAlgorithm).m_ExtnOpts->ePrelimGapExt); }

void CTovinOptions::SetGapExtnAlgorithm(ETovinPrelimGapExt a)
{
    if (m_Local)
        m_Local->m_ExtnOpts->ePrelimGapExt = a;
    VORN_REMOTE(eTovinOpt_GapExtnAlgorithm, static_cast<int>(a));
}

ETovinTbackExt CTovinOptions::GetGapTracebackAlgorithm(void) const
{ return ETovinTbackExt(VORN_GET(GetGapTracebackAlgorithm).m_ExtnOpts->eTbackExt); }

void CTovinOptions::SetGapTracebackAlgorithm(ETovinTbackExt a)
{
    if (m_Local)
        m_Local->m_ExtnOpts->eTbackExt = a;
    VORN_REMOTE(eTovinOpt_GapTracebackAlgorithm, static_cast<int>(a));
}

// Not a setting of its own: it reads the traceback algorithm, so SetGapTracebackAlgorithm changes
// this answer as well.
bool CTovinOptions::GetSmithWatermanMode(void) const
{ return VORN_GET(GetSmithWatermanMode).m_ExtnOpts->eTbackExt == eTbackSmithWaterman; }

// Writes the same field as SetGapTracebackAlgorithm, so the later of the two calls wins in the
// local half. False always selects eTbackDynProg and does not bring back an algorithm chosen
// earlier. The remote half keeps the two under separate options.
void CTovinOptions::SetSmithWatermanMode(bool m)
{
    if (m_Local)
        m_Local->m_ExtnOpts->eTbackExt = m ? eTbackSmithWaterman : eTbackDynProg;
    VORN_REMOTE(eTovinOpt_SmithWatermanMode, m);
}

ECompoAdjustModes CTovinOptions::GetCompositionBasedStats(void) const
{
    return ECompoAdjustModes(
        VORN_GET(GetCompositionBasedStats).m_ExtnOpts->composition_based_stats);
}

void CTovinOptions::SetCompositionBasedStats(ECompoAdjustModes mode)
{
    if (m_Local)
        m_Local->m_ExtnOpts->composition_based_stats = mode;
    VORN_REMOTE(eTovinOpt_CompositionBasedStats, static_cast<int>(mode));
}

int CTovinOptions::GetUnifiedP(void) const
{ return VORN_GET(GetUnifiedP).m_ExtnOpts->unified_p; }

void CTovinOptions::SetUnifiedP(int u)
{
    if (m_Local)
        m_Local->m_ExtnOpts->unified_p = u;
    VORN_REMOTE(eTovinOpt_UnifiedP, u);
}

int CTovinOptions::GetMaxMismatches(void) const
{ return VORN_GET(GetMaxMismatches).m_ExtnOpts->max_mismatches; }

// Needs a local half and throws without one; a remote half is not told. SetMismatchWindow follows
// the same rule.
void CTovinOptions::SetMaxMismatches(int m)
{
    if (!m_Local)
        x_Throwx("Error: SetMaxMismatches() not available.");
    m_Local->m_ExtnOpts->max_mismatches = m;
}

int CTovinOptions::GetMismatchWindow(void) const
{ return VORN_GET(GetMismatchWindow).m_ExtnOpts->mismatch_window; }

void CTovinOptions::SetMismatchWindow(int w)
{
    if (!m_Local)
        x_Throwx("Error: SetMismatchWindow() not available.");
    m_Local->m_ExtnOpts->mismatch_window = w;
}

// Hit saving

int CTovinOptions::GetHitlistSize(void) const
{ return VORN_GET(GetHitlistSize).m_HitSaveOpts->hitlist_size; }

void CTovinOptions::SetHitlistSize(int s)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->hitlist_size = s;
    VORN_REMOTE(eTovinOpt_HitlistSize, s);
}

int CTovinOptions::GetMaxNumHspPerSequence(void) const
{ return VORN_GET(GetMaxNumHspPerSequence).m_HitSaveOpts->hsp_num_max; }

void CTovinOptions::SetMaxNumHspPerSequence(int m)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->hsp_num_max = m;
    VORN_REMOTE(eTovinOpt_MaxNumHspPerSequence, m);
}

int CTovinOptions::GetMaxHspsPerSubject(void) const
{ return VORN_GET(GetMaxHspsPerSubject).m_HitSaveOpts->max_hsps_per_subject; }

void CTovinOptions::SetMaxHspsPerSubject(int m)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->max_hsps_per_subject = m;
    VORN_REMOTE(eTovinOpt_MaxHspsPerSubject, m);
}

int CTovinOptions::GetCullingLimit(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetCullingMode() not available.");
    return m_Local->m_HitSaveOpts->culling_limit;
}

// Locally a limit of 0 or less is ignored, so culling that was set before cannot be switched off
// here. The remote half receives the number as given, whatever its sign.
void CTovinOptions::SetCullingLimit(int s)
{
    if (m_Local && s > 0) {
        TovinHitSavingOptions* h = m_Local->m_HitSaveOpts;
        TovinHSPFilteringOptions* f = s_HspFilter(h);
        // The limit lives in two places, max_hits of the culling record and culling_limit, and
        // both must agree because GetCullingLimit reads only the second. An existing record is
        // updated in place, so a second one is not added.
        if (f->culling_opts) {
            f->culling_opts->max_hits = s;
        } else {
            TovinHSPCullingOptions* c = TovinHSPCullingOptionsNew(s);
            TovinHSPFilteringOptions_AddCulling(f, &c, eTovinStagePreliminary);
        }
        h->culling_limit = s;
    }
    VORN_REMOTE(eTovinOpt_CullingLimit, s);
}

// 0 is the answer when no best-hit record was made, so it cannot be told apart from an overhang
// set to 0. GetBestHitScoreEdge does the same.
double CTovinOptions::GetBestHitOverhang(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetBestHitOverhangMode() not available.");
    const TovinHSPFilteringOptions* f = m_Local->m_HitSaveOpts->hsp_filt_opt;
    return f && f->best_hit ? f->best_hit->overhang : 0;
}

// Overhang and score edge share one record. Whichever is set first creates it with 0.1 for the
// other, and the second call only replaces its own field. Setting overhang 0.25 and then score
// edge 0.05 ends with exactly these two, in either order.
void CTovinOptions::SetBestHitOverhang(double overhang)
{
    if (m_Local) {
        TovinHSPFilteringOptions* f = s_HspFilter(m_Local->m_HitSaveOpts);
        if (f->best_hit) {
            f->best_hit->overhang = overhang;
        } else {
            TovinHSPBestHitOptions* b = TovinHSPBestHitOptionsNew(overhang, 0.1);
            TovinHSPFilteringOptions_AddBestHit(f, &b, eTovinStageBoth);
        }
    }
    VORN_REMOTE(eTovinOpt_BestHitOverhang, overhang);
}

double CTovinOptions::GetBestHitScoreEdge(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetBestHitScoreEdgeMode() not available.");
    const TovinHSPFilteringOptions* f = m_Local->m_HitSaveOpts->hsp_filt_opt;
    return f && f->best_hit ? f->best_hit->score_edge : 0;
}

void CTovinOptions::SetBestHitScoreEdge(double score_edge)
{
    if (m_Local) {
        TovinHSPFilteringOptions* f = s_HspFilter(m_Local->m_HitSaveOpts);
        if (f->best_hit) {
            f->best_hit->score_edge = score_edge;
        } else {
            TovinHSPBestHitOptions* b = TovinHSPBestHitOptionsNew(0.1, score_edge);
            TovinHSPFilteringOptions_AddBestHit(f, &b, eTovinStageBoth);
        }
    }
    VORN_REMOTE(eTovinOpt_BestHitScoreEdge, score_edge);
}

double CTovinOptions::GetEvalueThreshold(void) const
{ return VORN_GET(GetEvalueThreshold).m_HitSaveOpts->expect_value; }

void CTovinOptions::SetEvalueThreshold(double eval)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->expect_value = eval;
    VORN_REMOTE(eTovinOpt_EvalueThreshold, eval);
}

int CTovinOptions::GetCutoffScore(void) const
{ return VORN_GET(GetCutoffScore).m_HitSaveOpts->cutoff_score; }

void CTovinOptions::SetCutoffScore(int s)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->cutoff_score = s;
    VORN_REMOTE(eTovinOpt_CutoffScore, s);
}

// The engine's record holds the two coefficients as whole hundredths, so a stored 20 is returned
// as 0.2.
std::vector<double> CTovinOptions::GetCutoffScoreCoeffs(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetCutoffScoreCoeffs() not available.");
    const int* c = m_Local->m_HitSaveOpts->cutoff_score_coeffs;
    return {c[0] / 100.0, c[1] / 100.0};
}

// Needs at least two values; further ones are not read. Digits past the hundredths are cut, not
// rounded: 0.125 is stored as 12 and comes back as 0.12.
void CTovinOptions::SetCutoffScoreCoeffs(const std::vector<double>& c)
{
    if (!m_Local)
        x_Throwx("Error: SetCutoffScoreCoeffs() not available.");
    m_Local->m_HitSaveOpts->cutoff_score_coeffs[0] = static_cast<int>(c[0] * 100);
    m_Local->m_HitSaveOpts->cutoff_score_coeffs[1] = static_cast<int>(c[1] * 100);
}

double CTovinOptions::GetPercentIdentity(void) const
{ return VORN_GET(GetPercentIdentity).m_HitSaveOpts->percent_identity; }

void CTovinOptions::SetPercentIdentity(double p)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->percent_identity = p;
    VORN_REMOTE(eTovinOpt_PercentIdentity, p);
}

int CTovinOptions::GetMaxEditDistance(void) const
{ return VORN_GET(GetMaxEditDistance).m_HitSaveOpts->max_edit_distance; }

// Meant for objects without a remote half: if there is one the call throws, and by then the local
// field has already been changed.
void CTovinOptions::SetMaxEditDistance(int e)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->max_edit_distance = e;
    if (m_Remote)
        x_Throwx("Error: SetMaxEditDistance() not available.");
}

double CTovinOptions::GetQueryCovHspPerc(void) const
{ return VORN_GET(GetQueryCovHspPerc).m_HitSaveOpts->query_cov_hsp_perc; }

void CTovinOptions::SetQueryCovHspPerc(double p)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->query_cov_hsp_perc = p;
    VORN_REMOTE(eTovinOpt_QueryCovHspPerc, p);
}

int CTovinOptions::GetMinDiagSeparation(void) const
{ return VORN_GET(GetMinDiagSeparation).m_HitSaveOpts->min_diag_separation; }

// Throws without a local half and does not pass the distance on to a remote one.
void CTovinOptions::SetMinDiagSeparation(int d)
{
    if (!m_Local)
        x_Throwx("Error: SetMinDiagSeparation() not available.");
    m_Local->m_HitSaveOpts->min_diag_separation = d;
}

bool CTovinOptions::GetSumStatisticsMode(void) const
{ return VORN_GET(GetSumStatisticsMode).m_HitSaveOpts->do_sum_stats; }

void CTovinOptions::SetSumStatisticsMode(bool m)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->do_sum_stats = m;
    VORN_REMOTE(eTovinOpt_SumStatistics, m);
}

int CTovinOptions::GetLongestIntronLength(void) const
{ return VORN_GET(GetLongestIntronLength).m_HitSaveOpts->longest_intron; }

void CTovinOptions::SetLongestIntronLength(int l)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->longest_intron = l;
    VORN_REMOTE(eTovinOpt_LongestIntronLength, l);
}

int CTovinOptions::GetMaskLevel(void) const
{ return VORN_GET(GetMaskLevel).m_HitSaveOpts->mask_level; }

void CTovinOptions::SetMaskLevel(int s)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->mask_level = s;
    VORN_REMOTE(eTovinOpt_MaskLevel, s);
}

double CTovinOptions::GetLowScorePerc(void) const
{ return VORN_GET(GetLowScorePerc).m_HitSaveOpts->low_score_perc; }

// Sets the local half only and is silently without effect when there is none.
void CTovinOptions::SetLowScorePerc(double p)
{
    if (m_Local)
        m_Local->m_HitSaveOpts->low_score_perc = p;
}

bool CTovinOptions::GetPaired(void) const
{ return VORN_GET(GetPaired).m_HitSaveOpts->paired; }

// Local only and throws without a local half; SetSpliceAlignments is alike.
void CTovinOptions::SetPaired(bool p)
{
    if (!m_Local)
        x_Throwx("Error: SetPaired() not available.");
    m_Local->m_HitSaveOpts->paired = p;
}

bool CTovinOptions::GetSpliceAlignments(void) const
{
    if (!m_Local)
        x_Throwx("Error: GetSplice() not available.");
    return m_Local->m_HitSaveOpts->splice;
}

void CTovinOptions::SetSpliceAlignments(bool s)
{
    if (!m_Local)
        x_Throwx("Error: SetSplice() not available.");
    m_Local->m_HitSaveOpts->splice = s;
}

// Scoring

bool CTovinOptions::GetGappedMode(void) const
{ return VORN_GET(GetGappedMode).m_ScoringOpts->gapped_calculation; }

void CTovinOptions::SetGappedMode(bool m)
{
    if (m_Local)
        m_Local->m_ScoringOpts->gapped_calculation = m;
    VORN_REMOTE(eTovinOpt_UngappedMode, m);
}

bool CTovinOptions::GetComplexityAdjMode(void) const
{ return VORN_GET(GetComplexityAdjMode).m_ScoringOpts->complexity_adjusted_scoring; }

void CTovinOptions::SetComplexityAdjMode(bool m)
{
    if (m_Local)
        m_Local->m_ScoringOpts->complexity_adjusted_scoring = m;
    VORN_REMOTE(eTovinOpt_ComplexityAdjustMode, m);
}

const char* CTovinOptions::GetMatrixName(void) const
{ return VORN_GET(GetMatrixName).m_ScoringOpts->matrix; }

// The record owns its copy of the name. A null leaves the local matrix unchanged, and the name
// must not be the pointer from GetMatrixName, since the old copy is freed before the new one is
// made.
void CTovinOptions::SetMatrixName(const char* matrix)
{
    if (m_Local && matrix) {
        TovinScoringOptions* s = m_Local->m_ScoringOpts;
        free(s->matrix);
        s->matrix = strdup(matrix);
    }
    VORN_REMOTE(eTovinOpt_MatrixName, matrix);
}

int CTovinOptions::GetMatchReward(void) const
{ return VORN_GET(GetMatchReward).m_ScoringOpts->reward; }

// The local value is narrowed to 16 bits, so it must lie between -32768 and 32767 to be kept as
// given. The remote half gets the full int. SetMismatchPenalty narrows in the same way.
void CTovinOptions::SetMatchReward(int r)
{
    if (m_Local)
        m_Local->m_ScoringOpts->reward = int16_t(r);
    VORN_REMOTE(eTovinOpt_MatchReward, r);
}

int CTovinOptions::GetMismatchPenalty(void) const
{ return VORN_GET(GetMismatchPenalty).m_ScoringOpts->penalty; }

void CTovinOptions::SetMismatchPenalty(int p)
{
    if (m_Local)
        m_Local->m_ScoringOpts->penalty = int16_t(p);
    VORN_REMOTE(eTovinOpt_MismatchPenalty, p);
}

int CTovinOptions::GetGapOpeningCost(void) const
{ return VORN_GET(GetGapOpeningCost).m_ScoringOpts->gap_open; }

void CTovinOptions::SetGapOpeningCost(int g)
{
    if (m_Local)
        m_Local->m_ScoringOpts->gap_open = g;
    VORN_REMOTE(eTovinOpt_GapOpeningCost, g);
}

int CTovinOptions::GetGapExtensionCost(void) const
{ return VORN_GET(GetGapExtensionCost).m_ScoringOpts->gap_extend; }

void CTovinOptions::SetGapExtensionCost(int e)
{
    if (m_Local)
        m_Local->m_ScoringOpts->gap_extend = e;
    VORN_REMOTE(eTovinOpt_GapExtensionCost, e);
}

int CTovinOptions::GetFrameShiftPenalty(void) const
{ return VORN_GET(GetFrameShiftPenalty).m_ScoringOpts->shift_pen; }

void CTovinOptions::SetFrameShiftPenalty(int p)
{
    if (m_Local)
        m_Local->m_ScoringOpts->shift_pen = p;
    VORN_REMOTE(eTovinOpt_FrameShiftPenalty, p);
}

bool CTovinOptions::GetOutOfFrameMode(void) const
{ return VORN_GET(GetOutOfFrameMode).m_ScoringOpts->is_ooframe; }

void CTovinOptions::SetOutOfFrameMode(bool m)
{
    if (m_Local)
        m_Local->m_ScoringOpts->is_ooframe = m;
    VORN_REMOTE(eTovinOpt_OutOfFrameMode, m);
}

// Effective lengths and database

Int8 CTovinOptions::GetDbLength(void) const
{ return VORN_GET(GetDbLength).m_EffLenOpts->db_length; }

void CTovinOptions::SetDbLength(Int8 l)
{
    if (m_Local)
        m_Local->m_EffLenOpts->db_length = l;
    VORN_REMOTE(eTovinOpt_DbLength, l);
}

unsigned int CTovinOptions::GetDbSeqNum(void) const
{ return static_cast<unsigned int>(VORN_GET(GetDbSeqNum).m_EffLenOpts->dbseq_num); }

// The record and the remote option take a signed int, while callers work with an unsigned count;
// the getter casts back.
void CTovinOptions::SetDbSeqNum(unsigned int n)
{
    if (m_Local)
        m_Local->m_EffLenOpts->dbseq_num = static_cast<int>(n);
    VORN_REMOTE(eTovinOpt_DbSeqNum, static_cast<int>(n));
}

// The record can hold several search spaces; only the first is reported. 0 means that none has
// been set.
Int8 CTovinOptions::GetEffectiveSearchSpace(void) const
{
    const TovinEffectiveLengthsOptions* e = VORN_GET(GetEffectiveSearchSpace).m_EffLenOpts;
    return e->num_searchsp > 0 && e->searchsp ? e->searchsp[0] : 0;
}

// Gives the same value to every entry already there, so after a list of three values a call with 5
// makes all three 5. With no entries yet, one is made.
void CTovinOptions::SetEffectiveSearchSpace(Int8 eff)
{
    if (m_Local) {
        TovinEffectiveLengthsOptions* e = m_Local->m_EffLenOpts;
        if (e->num_searchsp <= 0 || !e->searchsp) {
            free(e->searchsp);
            e->searchsp = static_cast<int64_t*>(malloc(sizeof(int64_t)));
            // If the allocation fails the count becomes 0, and the loop below then writes nothing.
            e->num_searchsp = e->searchsp ? 1 : 0;
        }
        for (int i = 0; i < e->num_searchsp; ++i)
            e->searchsp[i] = eff;
    }
    VORN_REMOTE(eTovinOpt_EffectiveSearchSpace, eff);
}

// Sets the entries one by one. The array grows when needed but does not shrink: with 1, 2, 3
// stored, a list holding only 9 leaves 9, 2, 3. An empty list changes nothing in either half.
void CTovinOptions::SetEffectiveSearchSpace(const std::vector<Int8>& eff)
{
    if (m_Local && !eff.empty()) {
        TovinEffectiveLengthsOptions* e = m_Local->m_EffLenOpts;
        if (e->num_searchsp < int(eff.size()) || !e->searchsp) {
            // realloc leaves the old block valid when it fails, so pointer and count are updated
            // only after the test and the record stays consistent if the exception is thrown.
            int64_t* grown = static_cast<int64_t*>(
                realloc(e->searchsp, sizeof(int64_t) * eff.size()));
            if (!grown)
                throw std::bad_alloc();
            e->searchsp = grown;
            e->num_searchsp = int(eff.size());
        }
        std::copy(eff.begin(), eff.end(), e->searchsp);
    }
    // The remote option takes a single number, so only the first search space of the list is sent.
    if (m_Remote && !eff.empty())
        m_Remote->SetValue(eTovinOpt_EffectiveSearchSpace, eff.front());
}

int CTovinOptions::GetDbGeneticCode(void) const
{ return VORN_GET(GetDbGeneticCode).m_DbOpts->genetic_code; }

// Tells both halves and adds the code to m_GenCodes. SetProgram does not come through here; it
// resets the code to 0 in the local half only.
void CTovinOptions::SetDbGeneticCode(int gc)
{
    if (m_Local) {
        m_Local->SetDbGeneticCode(gc);
        m_GenCodes.AddGeneticCode(gc);
    }
    VORN_REMOTE(eTovinOpt_DbGeneticCode, gc);
}

// Position-specific searches

double CTovinOptions::GetInclusionThreshold(void) const
{ return VORN_GET(GetInclusionThreshold).m_PsiOpts->inclusion_ethresh; }

void CTovinOptions::SetInclusionThreshold(double u)
{
    if (m_Local)
        m_Local->m_PsiOpts->inclusion_ethresh = u;
    VORN_REMOTE(eTovinOpt_InclusionThreshold, u);
}

int CTovinOptions::GetPseudoCount(void) const
{ return VORN_GET(GetPseudoCount).m_PsiOpts->pseudo_count; }

void CTovinOptions::SetPseudoCount(int u)
{
    if (m_Local)
        m_Local->m_PsiOpts->pseudo_count = u;
    VORN_REMOTE(eTovinOpt_PseudoCountWeight, u);
}

bool CTovinOptions::GetIgnoreMsaMaster(void) const
{ return VORN_GET(GetIgnoreMsaMaster).m_PsiOpts->nsg_compatibility_mode; }

void CTovinOptions::SetIgnoreMsaMaster(bool val)
{
    if (m_Local)
        m_Local->m_PsiOpts->nsg_compatibility_mode = val;
    VORN_REMOTE(eTovinOpt_IgnoreMsaMaster, val);
}

// Reads the same field name as GetInclusionThreshold but from a record of its own,
// m_DomainPsiOpts, so the two thresholds are set independently.
double CTovinOptions::GetDomainInclusionThreshold(void) const
{ return VORN_GET(GetDomainInclusionThreshold).m_DomainPsiOpts->inclusion_ethresh; }

void CTovinOptions::SetDomainInclusionThreshold(double th)
{
    if (m_Local)
        m_Local->m_DomainPsiOpts->inclusion_ethresh = th;
    VORN_REMOTE(eTovinOpt_DomainInclusionThreshold, th);
}

// Database index

bool CTovinOptions::GetUseIndex(void) const
{ return VORN_GET(GetUseIndex).m_UseIndex; }

bool CTovinOptions::GetForceIndex(void) const
{ return VORN_GET(GetForceIndex).m_ForceIndex; }

bool CTovinOptions::GetIsOldStyleMQIndex(void) const
{ return VORN_GET(GetIsOldStyleMQIndex).m_OldStyleIndex; }

std::string CTovinOptions::GetIndexName(void) const
{ return VORN_GET(GetIndexName).m_IndexName; }

// With use false only the use flag changes locally, and the force flag, name and style of an
// earlier call remain readable. InitializeDiziradozDbIndex relies on this form to give up an index
// that could not be loaded.
void CTovinOptions::SetUseIndex(bool use, const std::string& name, bool force, bool old_style)
{
    if (m_Local) {
        m_Local->m_UseIndex = use;
        if (use) {
            m_Local->m_ForceIndex = force;
            m_Local->m_IndexName = name;
            m_Local->m_OldStyleIndex = old_style;
        }
    }
    // The remote half is sent the force flag on each call, even when use is false, and the name
    // only if there is one. Neither use nor old_style is passed on.
    if (m_Remote) {
        m_Remote->SetValue(eTovinOpt_ForceMqIndex, force);
        if (!name.empty())
            m_Remote->SetValue(eTovinOpt_MqIndexName, name.c_str());
    }
}

bool CTovinOptions::GetMQIndexLoaded(void) const
{ return VORN_GET(GetMQIndexLoaded).m_IndexLoaded; }

// Set by InitializeDiziradozDbIndex after a successful load and tested at its start, so the same
// options do not load the index twice. Nothing here clears it when SetUseIndex is called.
void CTovinOptions::SetMQIndexLoaded(bool index_loaded)
{
    if (!m_Local)
        x_Throwx("Error: SetMQIndexLoaded() not available.");
    m_Local->m_IndexLoaded = index_loaded;
}

} // namespace tovin
} // namespace vorn
