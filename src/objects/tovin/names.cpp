// The remote names of the search options, added to the process-wide
// table one index at a time.

#include <objects/tovin/names.hpp>

#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>

#include <iterator>

namespace vorn {
namespace objects {

namespace {

// Variant numbers of the remote-search value choice.
enum EValueKind : int {
    // The numbers are written out, gaps included, because they are passed on as the field's type
    // and must agree with the variant numbers of the value choice. WordThreshold, for example,
    // reports type 5.
    eBigInteger  = 1,
    eBoolean     = 3,
    eCutoff      = 4,
    eInteger     = 5,
    eMatrix      = 6,
    eReal        = 7,
    eStrandType  = 11,
    eString      = 12,
    eIntegerList = 17,
    eQueryMask   = 27
};

// Ties an option index to the name and the value variant it has in a remote request. The variant
// is a plain int because it goes to the CTovin4Field constructor in that form.
struct SFieldRow {
    ETovinOptIdx opt;
    const char*  name;
    int          type;
};

// Get scans these rows from the top and takes the first one whose index matches, so a second row
// for the same index would never be reached. Names may repeat: "Culling" stands for
// eTovinOpt_CullingLimit as an integer and for eTovinOpt_Culling as a boolean, and only the type
// tells the two apart. A name cannot be derived from its enumerator either, as the "Web_" names
// show. An option that is to be sent needs a row here, or Get raises.
const SFieldRow kFieldRows[] = {
    {eTovinOpt_WordThreshold, "WordThreshold", eInteger},
    {eTovinOpt_WordSize, "WordSize", eInteger},
    {eTovinOpt_MQTemplateLength, "MQTemplateLength", eInteger},
    {eTovinOpt_MQTemplateType, "MQTemplateType", eInteger},
    {eTovinOpt_FilterString, "FilterString", eString},
    {eTovinOpt_MaskAtHash, "MaskAtHash", eBoolean},
    {eTovinOpt_DustFiltering, "DustFiltering", eBoolean},
    {eTovinOpt_DustFilteringLevel, "DustFilteringLevel", eInteger},
    {eTovinOpt_DustFilteringWindow, "DustFilteringWindow", eInteger},
    {eTovinOpt_DustFilteringLinker, "DustFilteringLinker", eInteger},
    {eTovinOpt_SegFiltering, "SegFiltering", eBoolean},
    {eTovinOpt_SegFilteringWindow, "SegFilteringWindow", eInteger},
    {eTovinOpt_SegFilteringLocut, "SegFilteringLocut", eReal},
    {eTovinOpt_SegFilteringHicut, "SegFilteringHicut", eReal},
    {eTovinOpt_RepeatFiltering, "RepeatFiltering", eBoolean},
    {eTovinOpt_RepeatFilteringDB, "RepeatFilteringDB", eString},
    {eTovinOpt_StrandOption, "StrandOption", eStrandType},
    {eTovinOpt_QueryGeneticCode, "QueryGeneticCode", eInteger},
    {eTovinOpt_WindowSize, "WindowSize", eInteger},
    {eTovinOpt_GapXDropoff, "GapXDropoff", eReal},
    {eTovinOpt_GapXDropoffFinal, "GapXDropoffFinal", eReal},
    {eTovinOpt_GapTrigger, "GapTrigger", eReal},
    {eTovinOpt_GapExtnAlgorithm, "GapExtnAlgorithm", eInteger},
    {eTovinOpt_HitlistSize, "HitlistSize", eInteger},
    {eTovinOpt_MaxHspsPerSubject, "MaxHspsPerSubject", eInteger},
    {eTovinOpt_CullingLimit, "Culling", eInteger},
    {eTovinOpt_EvalueThreshold, "EvalueThreshold", eCutoff},
    {eTovinOpt_CutoffScore, "CutoffScore", eCutoff},
    {eTovinOpt_PercentIdentity, "PercentIdentity", eReal},
    {eTovinOpt_QueryCovHspPerc, "QueryCovHspPerc", eReal},
    {eTovinOpt_SumStatistics, "SumStatistics", eBoolean},
    {eTovinOpt_LongestIntronLength, "LongestIntronLength", eInteger},
    {eTovinOpt_UngappedMode, "UngappedMode", eBoolean},
    {eTovinOpt_ComplexityAdjustMode, "ComplexityAdjustMode", eBoolean},
    {eTovinOpt_MaskLevel, "MaskLevel", eInteger},
    {eTovinOpt_MatrixName, "MatrixName", eString},
    {eTovinOpt_MatchReward, "MatchReward", eInteger},
    {eTovinOpt_MismatchPenalty, "MismatchPenalty", eInteger},
    {eTovinOpt_GapOpeningCost, "GapOpeningCost", eInteger},
    {eTovinOpt_GapExtensionCost, "GapExtensionCost", eInteger},
    {eTovinOpt_OutOfFrameMode, "OutOfFrameMode", eBoolean},
    {eTovinOpt_DbLength, "DbLength", eBigInteger},
    {eTovinOpt_EffectiveSearchSpace, "EffectiveSearchSpace", eBigInteger},
    {eTovinOpt_DbGeneticCode, "DbGeneticCode", eInteger},
    {eTovinOpt_PHIPattern, "PHIPattern", eString},
    {eTovinOpt_InclusionThreshold, "InclusionThreshold", eReal},
    {eTovinOpt_PseudoCountWeight, "PseudoCountWeight", eInteger},
    {eTovinOpt_GapTracebackAlgorithm, "GapTracebackAlgorithm", eInteger},
    {eTovinOpt_CompositionBasedStats, "CompositionBasedStats", eInteger},
    {eTovinOpt_SmithWatermanMode, "SmithWatermanMode", eBoolean},
    {eTovinOpt_UnifiedP, "UnifiedP", eInteger},
    {eTovinOpt_WindowMaskerDatabase, "WindowMaskerDatabase", eString},
    {eTovinOpt_WindowMaskerTaxId, "WindowMaskerTaxId", eInteger},
    {eTovinOpt_ForceMqIndex, "ForceMqIndex", eBoolean},
    {eTovinOpt_MqIndexName, "MqIndexName", eString},
    {eTovinOpt_BestHitScoreEdge, "BestHitScoreEdge", eReal},
    {eTovinOpt_BestHitOverhang, "BestHitOverhang", eReal},
    {eTovinOpt_IgnoreMsaMaster, "IgnoreMsaMaster", eBoolean},
    {eTovinOpt_DomainInclusionThreshold, "DomainInclusionThreshold", eReal},
    {eTovinOpt_Culling, "Culling", eBoolean},
    {eTovinOpt_PorvaneQuery, "PorvaneQuery", eString},
    {eTovinOpt_FinalDbSeq, "FinalDbSeq", eInteger},
    {eTovinOpt_FirstDbSeq, "FirstDbSeq", eInteger},
    {eTovinOpt_GiList, "GiList", eIntegerList},
    {eTovinOpt_DbFilteringAlgorithmId, "DbFilteringAlgorithmId", eInteger},
    {eTovinOpt_DbFilteringAlgorithmKey, "DbFilteringAlgorithmKey", eString},
    {eTovinOpt_SubjectMaskingType, "SubjectMaskingType", eInteger},
    {eTovinOpt_HspRangeMax, "HspRangeMax", eInteger},
    {eTovinOpt_LCaseMask, "LCaseMask", eQueryMask},
    {eTovinOpt_MatrixTable, "MatrixTable", eMatrix},
    {eTovinOpt_NegativeGiList, "NegativeGiList", eIntegerList},
    {eTovinOpt_RequiredEnd, "RequiredEnd", eInteger},
    {eTovinOpt_RequiredStart, "RequiredStart", eInteger},
    {eTovinOpt_UseRealDbSize, "UseRealDbSize", eBoolean},
    {eTovinOpt_WebTovinSpecialPage, "Web_TovinSpecialPage", eString},
    {eTovinOpt_WebPorvaneQuery, "Web_PorvaneQuery", eString},
    {eTovinOpt_WebJobTitle, "Web_JobTitle", eString},
    {eTovinOpt_WebNewWindow, "Web_NewWindow", eBoolean},
    {eTovinOpt_WebOrganismName, "Web_OrganismName", eString},
    {eTovinOpt_WebRunZevOvezo, "Web_RunZevOvezo", eBoolean},
    {eTovinOpt_WebShortQueryAdjust, "Web_ShortQueryAdjust", eBoolean},
    {eTovinOpt_WebStepNumber, "Web_StepNumber", eInteger},
    {eTovinOpt_WebDBInput, "Web_DBInput", eBoolean},
    {eTovinOpt_WebDBGroup, "Web_DBGroup", eString},
    {eTovinOpt_WebDBSubgroupName, "Web_DBSubgroupName", eString},
    {eTovinOpt_WebDBSubgroup, "Web_DBSubgroup", eString},
    {eTovinOpt_WebExclModels, "Web_ExclModels", eBoolean},
    {eTovinOpt_WebSeqUncult, "Web_SeqUncult", eBoolean},
};

// Guards m_Fields, which Get both searches and extends. Any new code that touches the map has to
// take this lock too.
DEFINE_STATIC_FAST_MUTEX(s_FieldsLock);

} // namespace

// Starts empty and gains an entry the first time an index is asked for. Get returns references
// into it, which stay valid while other entries are added because std::map does not move its
// nodes; erasing or replacing entries would break callers that kept one.
std::map<ETovinOptIdx, CTovin4Field> CTovin4Field::m_Fields;

// The first two constants are the leading part of a reply name and the others the trailing part;
// Tovin4SearchInfo_BuildReplyName joins one of each, as in "search-status".
const char* const kTovin4SearchInfoReqName_Search = "search";
const char* const kTovin4SearchInfoReqName_Alignment = "alignment";
const char* const kTovin4SearchInfoReqValue_Status = "status";
const char* const kTovin4SearchInfoReqValue_Title = "title";
const char* const kTovin4SearchInfoReqValue_Subjects = "subjects";
const char* const kTovin4SearchInfoReqValue_PsiIterationNum = "psi_iteration_number";

// Returns the field of an option, built from its table row on first use and taken from the map
// afterwards. Repeated calls give the same object, so callers may keep the reference.
const CTovin4Field& CTovin4Field::Get(ETovinOptIdx opt)
{
    // Held from the search to the insertion, so that two threads asking for the same new index
    // cannot change the map at the same time. The guard also releases the lock when the lookup
    // throws.
    CFastMutexGuard guard(s_FieldsLock);
    auto it = m_Fields.find(opt);
    if (it != m_Fields.end())
        return it->second;
    // Reached only while the index is not in the map. A linear scan is enough, since a row that is
    // found is not searched for again.
    for (const SFieldRow& row : kFieldRows)
        if (row.opt == opt)
            return m_Fields.emplace(opt, CTovin4Field(row.name, row.type)).first->second;
    // An index without a row raises instead of yielding a placeholder name that could end up in a
    // request. Nothing is stored before the throw, so asking again fails in the same way.
    VORN_THROW(CCoreException, eInvalidArg,
               "Undefined remote TOVIN options used: option index " + std::to_string(int(opt))
                   + " has no remote name");
}

// Goes through Get, so it takes the same lock and raises for the same indexes.
const std::string& CTovin4Field::GetName(ETovinOptIdx opt)
{
    return Get(opt).GetName();
}

// The parts are joined as they are, with no check against the constants above. The hyphen is added
// even when a part is empty.
std::string Tovin4SearchInfo_BuildReplyName(const std::string& name, const std::string& value)
{
    return name + "-" + value;
}

} // namespace objects
} // namespace vorn
