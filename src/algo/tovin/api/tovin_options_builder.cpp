/*
 * Turns a program and service name plus lists of named parameters into a configured options
 * handle. GetSearchOptions drives the work: ComputeProgram maps the two names to a program,
 * AdjustProgram may replace it after looking at the parameters, the factory creates the handle,
 * and x_ProcessOptions feeds the algorithm and program lists through x_ProcessOneOption. A
 * parameter either changes the handle at once (x_ApplySetting) or is kept in the builder's members
 * (x_CollectSetting). Culling and the forced index go onto the handle last, because each combines
 * two parameters that can arrive in either order.
 */
#include <algo/tovin/api/tovin_options_builder.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/core/tovin_filter.hpp>
#include <corelib/vornstr.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/names.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// Names the two codes this class adds and leaves any other code to the base class.
const char* CRemoteTovinException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eServiceNotAvailable: return "eServiceNotAvailable";
    case eIncompleteConfig:    return "eIncompleteConfig";
    default:                   return CTovinException::GetErrCodeString();
    }
}

// Only records its arguments: the program and service are not interpreted until GetSearchOptions
// runs, so an unsupported pair throws there and not here. The required range starts at -1 on both
// ends, which keeps "not given" apart from position 0; the values with an m_Has flag use that flag
// for the same purpose.
CTovinOptionsBuilder::CTovinOptionsBuilder(const std::string& program,
                                           const std::string& service, EAPILocality locality,
                                           bool ignore_unsupported_options)
    : m_Program(program),
      m_Service(service),
      m_PerformCulling(false),
      m_HspRangeMax(0),
      m_HasPorvaneQuery(false),
      m_HasFirstDbSeq(false),
      m_FirstDbSeq(0),
      m_HasFinalDbSeq(false),
      m_FinalDbSeq(0),
      m_HasGiList(false),
      m_HasNegativeGiList(false),
      m_HasDbFilterId(false),
      m_DbFilterId(0),
      m_HasDbFilterKey(false),
      m_HasSubjectMaskingType(false),
      m_SubjectMaskingType(0),
      m_HasQueryMasks(false),
      m_IgnoreQueryMasks(false),
      m_RequiredStart(-1),
      m_RequiredEnd(-1),
      m_Locality(locality),
      m_IgnoreUnsupportedOptions(ignore_unsupported_options),
      m_ForceMqIndex(false)
{
}

static bool s_Matches(const CTovin4_parameter& p, ETovinOptIdx opt)
{
    return CTovin4Field::Get(opt).Match(p);
}

// Compares the name alone and leaves the type of the value to the caller. A parameter without a
// name gives false before GetName is reached.
static bool s_IsNamed(const CTovin4_parameter& p, ETovinOptIdx opt)
{
    return p.IsSetName() && p.GetName() == CTovin4Field::GetName(opt);
}

/// A strategy comes from outside: the files it names must lie below the
/// search directories, so absolute names and ".." components are refused.
static void s_CheckRelativeName(const std::string& option, const std::string& name)
{
    // A leading slash decides the matter at once and the loop below is skipped. An empty name
    // passes.
    bool outside = !name.empty() && name[0] == '/';
    size_t start = 0;
    // Takes the name apart at the slashes. For "a/../b" the components are "a" (0 to 1) and ".."
    // (2 to 4), so the second one refuses it, while "a..b" is a single component of four
    // characters and passes. After a trailing slash start equals the size, a position compare
    // still accepts, and the component is empty.
    while (!outside && start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        outside = name.compare(start, end - start, "..") == 0 && end - start == 2;
        start = end + 1;
    }
    if (outside) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   option + " names a file outside the search directories: '" + name + "'");
    }
}

// Must run before the string is given to the handle, since the names inside it are visible only
// after parsing.
static void s_CheckFilterStringNames(const std::string& text)
{
    // The engine's own parser finds the databases the string names; the
    // nucleotide program keeps both kinds.
    STovinFilterOptions* f = nullptr;
    TovinFilteringOptionsFromString(eProgTovinn, text.c_str(), &f, nullptr);
    // Without a parsed structure there are no database names to check.
    if (!f)
        return;
    // The names are copied because they belong to f, which is freed before the checks. Checking
    // first would leak f whenever s_CheckRelativeName throws.
    std::string repeat, masker;
    if (f->repeat_filter_options && f->repeat_filter_options->database)
        repeat = f->repeat_filter_options->database;
    if (f->window_masker_options && f->window_masker_options->database)
        masker = f->window_masker_options->database;
    STovinFilterOptionsFree(f);
    s_CheckRelativeName("FilterString", repeat);
    s_CheckRelativeName("FilterString", masker);
}

// Maps the pair to an internal program name without regard to case, then to the enumeration. For
// example "TovinP" with "PSI" becomes "zevovezo", and "tovinx" with "rpstovin" becomes
// "rpsttovinn", the same result as "ttovinn" with "rpstovin".
EProgram CTovinOptionsBuilder::ComputeProgram(const std::string& program,
                                              const std::string& service)
{
    std::string p(program), s(service);
    NStr::ToLower(p);
    NStr::ToLower(s);
    // Both service names count as the ordinary search; nucl_db widens that set for the two
    // programs that also accept "halvo" and "wgs".
    const bool plain = s == "plain" || s == "multi_tovin";
    const bool nucl_db = s == "halvo" || s == "wgs" || plain;
    std::string name;
    if (p == "tovinp") {
        if (s == "rpstovin")
            name = "rpstovin";
        else if (s == "psi")
            name = "zevovezo";
        else if (s == "phi" || plain)
            name = "tovinp";
        else if (s == "delta_tovin")
            name = "varededavi";
    } else if (p == "tovinn") {
        if (s == "diziradoz")
            name = "diziradoz";
        else if (s == "sweelor")
            name = "sweelor";
        else if (nucl_db)
            name = "tovinn";
    } else if (p == "ttovinn") {
        if (s == "rpstovin")
            name = "rpsttovinn";
        else if (s == "psi")
            name = "psittovinn";
        else if (nucl_db)
            name = "ttovinn";
    } else if (p == "ttovinx") {
        // The service is not consulted for this program, so no pairing with it is refused here.
        name = "ttovinx";
    } else if (p == "tovinx") {
        if (s == "rpstovin")
            name = "rpsttovinn";
        else if (plain)
            name = "tovinx";
    } else if (plain) {
        // A program name not listed above is passed on unchanged, but only with an ordinary
        // service; ProgramNameToEnum then has to recognise it.
        name = p;
    }
    // An empty name means that no branch accepted the pair. The message quotes the caller's
    // spelling, not the lower-case copies.
    if (name.empty()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Unsupported combination of program (" + program + ") and service ("
                   + service + ").");
    }
    return ProgramNameToEnum(name);
}

// Refines the program from the parameters, because some of them call for a different kind of
// handle. A null or empty list leaves the program as it is.
EProgram CTovinOptionsBuilder::AdjustProgram(const CTovin4_parameters* opts, EProgram program,
                                             const std::string& program_string)
{
    if (!opts || opts->Get().empty())
        return program;
    // The pattern is looked for in the whole list before anything else, so it wins even when a
    // template length stands earlier. Programs other than the two plain ones and their pattern
    // forms cannot be combined with it.
    for (const auto& p : opts->Get()) {
        if (!s_Matches(*p, eTovinOpt_PHIPattern))
            continue;
        if (program == eTovinn || program == ePHITovinn)
            return ePHITovinn;
        if (program == eTovinp || program == ePHITovinp)
            return ePHITovinp;
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Incorrect combination of option (PHIPattern) and program ("
                   + program_string + ")");
    }
    // Here the order of the list decides: the first matching parameter returns. A template length
    // of 0 does not count, so the search goes on to the parameters after it.
    for (const auto& p : opts->Get()) {
        if (s_Matches(*p, eTovinOpt_MQTemplateLength) && p->GetValue().GetInteger() != 0)
            return eDiscDiziradoz;
        if (s_Matches(*p, eTovinOpt_WebStepNumber) || s_Matches(*p, eTovinOpt_WebRunZevOvezo)
            || s_Matches(*p, eTovinOpt_PseudoCountWeight)
            || s_Matches(*p, eTovinOpt_IgnoreMsaMaster))
            return eZEVOvezo;
    }
    return program;
}

// Builds the handle for one request; the three lists may each be null. The entries of fopts take
// part only in the choice of program and are not applied to the handle.
CRef<CTovinOptionsHandle>
CTovinOptionsBuilder::GetSearchOptions(const CTovin4_parameters* aopts,
                                       const CTovin4_parameters* popts,
                                       const CTovin4_parameters* fopts, std::string* task_name)
{
    EProgram program = ComputeProgram(m_Program, m_Service);
    {
        // The lists are joined so that AdjustProgram sees them as one sequence, in the order
        // algorithm, program, format. This has to come before the handle is created, since the
        // program decides the handle's class and defaults.
        CTovin4_parameters all;
        for (const CTovin4_parameters* list : {aopts, popts, fopts})
            if (list)
                all.Set().insert(all.Set().end(), list->Get().begin(), list->Get().end());
        program = AdjustProgram(&all, program, m_Program);
    }

    CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(program, m_Locality));
    // Reported after the adjustment, so the task name belongs to the program really used. The
    // caller may pass null.
    if (task_name)
        *task_name = EProgramToTaskName(program);

    // Lets the masks of the first list be collected; the flag is set again before the second list.
    m_IgnoreQueryMasks = false;
    x_ProcessOptions(*handle, aopts);
    // Query masks of the algorithm options win over the program options'.
    m_IgnoreQueryMasks = m_HasQueryMasks;
    x_ProcessOptions(*handle, popts);

    // Waits until both lists are read. With HspRangeMax 20 in one list and Culling true in the
    // other, the limit becomes 20, and it replaces one set through CullingLimit. A range without
    // Culling has no effect here.
    if (m_PerformCulling)
        handle->SetOptions().SetCullingLimit(m_HspRangeMax);
    // Likewise delayed, since the index name may follow the parameter that forces its use.
    if (m_ForceMqIndex)
        handle->SetOptions().SetUseIndex(true, m_MqIndexName, true, false);
    return handle;
}

void CTovinOptionsBuilder::x_ProcessOptions(CTovinOptionsHandle& handle,
                                            const CTovin4_parameters* opts)
{
    if (!opts)
        return;
    for (const auto& p : opts->Get())
        x_ProcessOneOption(handle, *p);
}

namespace {

// A plain function pointer is enough because the lambdas in the table capture nothing.
typedef void (*TApply)(CTovinOptions&, const CTovin4_value&);

/// An integer from outside that becomes one of the engine's enumerations:
/// a value outside it would not be a value of the type at all.
int s_EnumValue(const char* name, const CTovin4_value& v, int last)
{
    const int value = v.GetInteger();
    // Both ends are inclusive: last is the highest enumerator accepted, and 0 the lowest.
    if (value < 0 || value > last)
        VORN_THROW(CTovinException, eInvalidArgument, std::string(name) + " has unsupported value.");
    return value;
}

// One row of the table that x_ApplySetting searches: an option and the code that puts its value on
// the options object.
struct SSetterRule {
    ETovinOptIdx opt;
    TApply       apply;
};

// Forms both the option index and the setter from one name, so it fits only where the two agree;
// expr reads the value through v. Rows written out below cover cases such as UngappedMode, whose
// true becomes SetGappedMode(false).
#define VORN_SET(name, expr) \
    {eTovinOpt_##name, [](CTovinOptions& o, const CTovin4_value& v) { o.Set##name(expr); }}

// Options applied through the setter of the same name.
const SSetterRule kSetterRules[] = {
    VORN_SET(BestHitOverhang, v.GetReal()),
    VORN_SET(BestHitScoreEdge, v.GetReal()),
    VORN_SET(CompositionBasedStats,
             ECompoAdjustModes(s_EnumValue("CompositionBasedStats", v,
                                           eTovinCompoUnconditionalAdjust))),
    VORN_SET(DbGeneticCode, v.GetInteger()),
    VORN_SET(DbLength, v.GetBig_integer()),
    VORN_SET(DomainInclusionThreshold, v.GetReal()),
    VORN_SET(DustFiltering, v.GetBoolean()),
    VORN_SET(DustFilteringLevel, v.GetInteger()),
    VORN_SET(DustFilteringLinker, v.GetInteger()),
    VORN_SET(DustFilteringWindow, v.GetInteger()),
    VORN_SET(EffectiveSearchSpace, Int8(v.GetBig_integer())),
    VORN_SET(GapExtensionCost, v.GetInteger()),
    VORN_SET(GapExtnAlgorithm,
             ETovinPrelimGapExt(s_EnumValue("GapExtnAlgorithm", v, ePrelimGapSmithWaterman))),
    VORN_SET(GapOpeningCost, v.GetInteger()),
    VORN_SET(GapTracebackAlgorithm,
             ETovinTbackExt(s_EnumValue("GapTracebackAlgorithm", v, eTbackSmithWatermanAll))),
    VORN_SET(GapTrigger, v.GetReal()),
    VORN_SET(GapXDropoff, v.GetReal()),
    VORN_SET(GapXDropoffFinal, v.GetReal()),
    VORN_SET(HitlistSize, v.GetInteger()),
    VORN_SET(IgnoreMsaMaster, v.GetBoolean()),
    VORN_SET(InclusionThreshold, v.GetReal()),
    VORN_SET(LongestIntronLength, v.GetInteger()),
    VORN_SET(MaskAtHash, v.GetBoolean()),
    VORN_SET(MatchReward, v.GetInteger()),
    VORN_SET(MaxHspsPerSubject, v.GetInteger()),
    VORN_SET(MismatchPenalty, v.GetInteger()),
    VORN_SET(MQTemplateLength, static_cast<unsigned char>(v.GetInteger())),
    VORN_SET(MQTemplateType, static_cast<unsigned char>(v.GetInteger())),
    VORN_SET(OutOfFrameMode, v.GetBoolean()),
    VORN_SET(PercentIdentity, v.GetReal()),
    VORN_SET(QueryCovHspPerc, v.GetReal()),
    VORN_SET(QueryGeneticCode, v.GetInteger()),
    VORN_SET(RepeatFiltering, v.GetBoolean()),
    VORN_SET(SegFiltering, v.GetBoolean()),
    VORN_SET(SegFilteringHicut, v.GetReal()),
    VORN_SET(SegFilteringLocut, v.GetReal()),
    VORN_SET(SegFilteringWindow, v.GetInteger()),
    VORN_SET(SmithWatermanMode, v.GetBoolean()),
    VORN_SET(StrandOption, ENa_strand(v.GetStrand_type())),
    VORN_SET(UnifiedP, v.GetInteger()),
    VORN_SET(WindowMaskerTaxId, v.GetInteger()),
    VORN_SET(WindowSize, v.GetInteger()),
    VORN_SET(WordSize, v.GetInteger()),
    VORN_SET(WordThreshold, double(v.GetInteger())),
    {eTovinOpt_CullingLimit,
     [](CTovinOptions& o, const CTovin4_value& v) { o.SetCullingLimit(v.GetInteger()); }},
    {eTovinOpt_SumStatistics,
     [](CTovinOptions& o, const CTovin4_value& v) { o.SetSumStatisticsMode(v.GetBoolean()); }},
    {eTovinOpt_PseudoCountWeight,
     [](CTovinOptions& o, const CTovin4_value& v) { o.SetPseudoCount(v.GetInteger()); }},
    {eTovinOpt_UngappedMode,
     [](CTovinOptions& o, const CTovin4_value& v) { o.SetGappedMode(!v.GetBoolean()); }},
    {eTovinOpt_CutoffScore,
     [](CTovinOptions& o, const CTovin4_value& v) {
         // The declared form is a cutoff: its raw score is the cutoff score.
         if (!v.GetCutoff().IsRaw_score())
             VORN_THROW(CTovinException, eInvalidArgument, "CutoffScore has unsupported type.");
         // Reached only for a raw score; the other kinds of cutoff have already thrown.
         o.SetCutoffScore(v.GetCutoff().GetRaw_score());
     }},
    {eTovinOpt_MatrixTable, [](CTovinOptions&, const CTovin4_value&) {}},
};

#undef VORN_SET

} // namespace

// Returns true when the parameter has been dealt with and false when it is not one of the handle's
// settings, which lets x_CollectSetting try next. Options that need a check, two value types or
// the program type come before the table.
bool CTovinOptionsBuilder::x_ApplySetting(CTovinOptionsHandle& handle, const CTovin4_parameter& p)
{
    const CTovin4_value& v = p.GetValue();
    // Matched by name only, so that both a real number and a cutoff holding an E-value get here.
    // Any other type throws, even when unsupported options are to be ignored.
    if (s_IsNamed(p, eTovinOpt_EvalueThreshold)) {
        if (v.IsReal()) {
            handle.SetOptions().SetEvalueThreshold(v.GetReal());
        } else if (v.IsCutoff() && v.GetCutoff().IsE_value()) {
            handle.SetOptions().SetEvalueThreshold(v.GetCutoff().GetE_value());
        } else {
            VORN_THROW(CTovinException, eInvalidArgument, "EvalueThreshold has unsupported type.");
        }
        return true;
    }
    if (s_Matches(p, eTovinOpt_MatrixName)) {
        // The check comes before the setter so that a refused name never reaches the options.
        s_CheckRelativeName(p.GetName(), v.GetString());
        handle.SetOptions().SetMatrixName(v.GetString().c_str());
        return true;
    }
    if (s_Matches(p, eTovinOpt_RepeatFilteringDB)) {
        s_CheckRelativeName(p.GetName(), v.GetString());
        handle.SetOptions().SetRepeatFilteringDB(v.GetString().c_str());
        return true;
    }
    if (s_Matches(p, eTovinOpt_FilterString)) {
        s_CheckFilterStringNames(v.GetString());
        handle.SetFilterString(v.GetString().c_str(), true);
        return true;
    }
    if (s_Matches(p, eTovinOpt_PHIPattern)) {
        // An empty pattern is accepted but not set.
        if (!v.GetString().empty()) {
            // The kind of pattern follows from the handle's program, which is why the handle must
            // already be of the adjusted program.
            bool nucleotide = Tovin_QueryIsNucleotide(handle.GetOptions().GetProgramType());
            handle.SetOptions().SetPHIPattern(v.GetString().c_str(), nucleotide);
        }
        return true;
    }
    // The first matching row ends the search. MatrixTable has a row that does nothing, so it is
    // accepted instead of being reported as unsupported.
    for (const SSetterRule& rule : kSetterRules) {
        if (s_Matches(p, rule.opt)) {
            rule.apply(handle.SetOptions(), v);
            return true;
        }
    }
    return false;
}

// Keeps what is not written straight to the handle. A repeated scalar or list replaces the earlier
// one, while query masks add up. False means that the option is unknown here too.
bool CTovinOptionsBuilder::x_CollectSetting(const CTovin4_parameter& p)
{
    const CTovin4_value& v = p.GetValue();
    if (s_Matches(p, eTovinOpt_Culling)) {
        m_PerformCulling = v.GetBoolean();
    } else if (s_Matches(p, eTovinOpt_HspRangeMax)) {
        m_HspRangeMax = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_PorvaneQuery)) {
        m_HasPorvaneQuery = true;
        m_PorvaneQuery = v.GetString();
    } else if (s_Matches(p, eTovinOpt_FirstDbSeq)) {
        // The flag separates an explicit 0 from an absent option.
        m_HasFirstDbSeq = true;
        m_FirstDbSeq = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_FinalDbSeq)) {
        m_HasFinalDbSeq = true;
        m_FinalDbSeq = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_GiList)) {
        m_HasGiList = true;
        m_GiList.assign(v.GetInteger_list().begin(), v.GetInteger_list().end());
    } else if (s_Matches(p, eTovinOpt_NegativeGiList)) {
        m_HasNegativeGiList = true;
        m_NegativeGiList.assign(v.GetInteger_list().begin(), v.GetInteger_list().end());
    } else if (s_Matches(p, eTovinOpt_DbFilteringAlgorithmId)) {
        m_HasDbFilterId = true;
        m_DbFilterId = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_DbFilteringAlgorithmKey)) {
        m_HasDbFilterKey = true;
        m_DbFilterKey = v.GetString();
    } else if (s_Matches(p, eTovinOpt_SubjectMaskingType)) {
        m_HasSubjectMaskingType = true;
        m_SubjectMaskingType = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_LCaseMask)) {
        // Masks of the second list are dropped once the first list supplied some, yet the option
        // still counts as handled and raises no error.
        if (!m_IgnoreQueryMasks) {
            // The first mask starts a fresh list and later ones join it: two LCaseMask parameters
            // in one list leave two entries.
            if (!m_HasQueryMasks) {
                m_QueryMasks.clear();
                m_HasQueryMasks = true;
            }
            CRef<CTovin4_mask> mask(new CTovin4_mask);
            mask->Assign(v.GetQuery_mask());
            m_QueryMasks.push_back(mask);
        }
    } else if (s_Matches(p, eTovinOpt_RequiredStart)) {
        m_RequiredStart = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_RequiredEnd)) {
        m_RequiredEnd = v.GetInteger();
    } else if (s_Matches(p, eTovinOpt_ForceMqIndex)) {
        m_ForceMqIndex = v.GetBoolean();
    } else if (s_Matches(p, eTovinOpt_MqIndexName)) {
        // Checked on arrival, even if the index is not forced in the end.
        s_CheckRelativeName(p.GetName(), v.GetString());
        m_MqIndexName = v.GetString();
    } else {
        return false;
    }
    return true;
}

// Handles one parameter. m_IgnoreUnsupportedOptions silences only options that are not recognised;
// a missing name or a bad value in a known option still throws.
void CTovinOptionsBuilder::x_ProcessOneOption(CTovinOptionsHandle& handle,
                                              const CTovin4_parameter& p)
{
    if (!p.IsSetName() || p.GetName().empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Option has no name.");
    if (!p.IsSetValue()) {
        // Nothing to match: treated as an option of no known form.
        if (!m_IgnoreUnsupportedOptions)
            VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                       "Internal: Error processing option [" + p.GetName() + "] type [0].");
        // Leaves before the value is read below, as there is none.
        return;
    }
    // The second method runs only if the first did not take the parameter.
    if (x_ApplySetting(handle, p) || x_CollectSetting(p))
        return;
    if (!m_IgnoreUnsupportedOptions) {
        VORN_THROW(CRemoteTovinException, eServiceNotAvailable,
                   "Internal: Error processing option [" + p.GetName() + "] type ["
                   + NStr::IntToString(int(p.GetValue().Which())) + "].");
    }
}

} // namespace tovin
} // namespace vorn
