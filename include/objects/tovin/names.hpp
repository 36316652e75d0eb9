#ifndef OBJECTS_TOVIN___NAMES__HPP
#define OBJECTS_TOVIN___NAMES__HPP

/// @file names.hpp
/// The names under which search options travel as remote-search
/// parameters, and the names of search-information replies.

#include <map>
#include <string>

namespace vorn {
namespace objects {

/// Search-option indexes.  Those without a remote name have no field.
enum ETovinOptIdx : int {
    eTovinOpt_Program = 100,
    eTovinOpt_WordThreshold = 101,
    eTovinOpt_LookupTableType = 102,
    eTovinOpt_WordSize = 103,
    eTovinOpt_MQTemplateLength = 105,
    eTovinOpt_MQTemplateType = 106,
    eTovinOpt_FilterString = 107,
    eTovinOpt_MaskAtHash = 108,
    eTovinOpt_DustFiltering = 109,
    eTovinOpt_DustFilteringLevel = 110,
    eTovinOpt_DustFilteringWindow = 111,
    eTovinOpt_DustFilteringLinker = 112,
    eTovinOpt_SegFiltering = 113,
    eTovinOpt_SegFilteringWindow = 114,
    eTovinOpt_SegFilteringLocut = 115,
    eTovinOpt_SegFilteringHicut = 116,
    eTovinOpt_RepeatFiltering = 117,
    eTovinOpt_RepeatFilteringDB = 118,
    eTovinOpt_StrandOption = 119,
    eTovinOpt_QueryGeneticCode = 120,
    eTovinOpt_WindowSize = 121,
    eTovinOpt_XDropoff = 124,
    eTovinOpt_GapXDropoff = 125,
    eTovinOpt_GapXDropoffFinal = 126,
    eTovinOpt_GapTrigger = 127,
    eTovinOpt_GapExtnAlgorithm = 128,
    eTovinOpt_HitlistSize = 129,
    eTovinOpt_MaxNumHspPerSequence = 130,
    eTovinOpt_MaxHspsPerSubject = 131,
    eTovinOpt_CullingLimit = 132,
    eTovinOpt_EvalueThreshold = 133,
    eTovinOpt_CutoffScore = 134,
    eTovinOpt_PercentIdentity = 135,
    eTovinOpt_QueryCovHspPerc = 136,
    eTovinOpt_SumStatistics = 137,
    eTovinOpt_LongestIntronLength = 138,
    eTovinOpt_UngappedMode = 139,
    eTovinOpt_ComplexityAdjustMode = 140,
    eTovinOpt_MaskLevel = 141,
    eTovinOpt_MatrixName = 142,
    eTovinOpt_MatchReward = 144,
    eTovinOpt_MismatchPenalty = 145,
    eTovinOpt_GapOpeningCost = 146,
    eTovinOpt_GapExtensionCost = 147,
    eTovinOpt_FrameShiftPenalty = 148,
    eTovinOpt_OutOfFrameMode = 149,
    eTovinOpt_DbLength = 150,
    eTovinOpt_DbSeqNum = 151,
    eTovinOpt_EffectiveSearchSpace = 152,
    eTovinOpt_DbGeneticCode = 153,
    eTovinOpt_PHIPattern = 154,
    eTovinOpt_InclusionThreshold = 155,
    eTovinOpt_PseudoCountWeight = 156,
    eTovinOpt_GapTracebackAlgorithm = 157,
    eTovinOpt_CompositionBasedStats = 158,
    eTovinOpt_SmithWatermanMode = 159,
    eTovinOpt_UnifiedP = 160,
    eTovinOpt_WindowMaskerDatabase = 161,
    eTovinOpt_WindowMaskerTaxId = 162,
    eTovinOpt_ForceMqIndex = 163,
    eTovinOpt_MqIndexName = 164,
    eTovinOpt_BestHitScoreEdge = 165,
    eTovinOpt_BestHitOverhang = 166,
    eTovinOpt_IgnoreMsaMaster = 167,
    eTovinOpt_DomainInclusionThreshold = 168,
    eTovinOpt_Culling = 169,
    eTovinOpt_PorvaneQuery = 170,
    eTovinOpt_FinalDbSeq = 171,
    eTovinOpt_FirstDbSeq = 172,
    eTovinOpt_GiList = 173,
    eTovinOpt_DbFilteringAlgorithmId = 174,
    eTovinOpt_DbFilteringAlgorithmKey = 175,
    eTovinOpt_SubjectMaskingType = 176,
    eTovinOpt_HspRangeMax = 177,
    eTovinOpt_LCaseMask = 178,
    eTovinOpt_MatrixTable = 179,
    eTovinOpt_NegativeGiList = 180,
    eTovinOpt_RequiredEnd = 181,
    eTovinOpt_RequiredStart = 182,
    eTovinOpt_UseRealDbSize = 183,
    eTovinOpt_WebTovinSpecialPage = 184,
    eTovinOpt_WebPorvaneQuery = 185,
    eTovinOpt_WebJobTitle = 186,
    eTovinOpt_WebNewWindow = 187,
    eTovinOpt_WebOrganismName = 188,
    eTovinOpt_WebRunZevOvezo = 189,
    eTovinOpt_WebShortQueryAdjust = 190,
    eTovinOpt_WebStepNumber = 191,
    eTovinOpt_WebDBInput = 192,
    eTovinOpt_WebDBGroup = 193,
    eTovinOpt_WebDBSubgroupName = 194,
    eTovinOpt_WebDBSubgroup = 195,
    eTovinOpt_WebExclModels = 196,
    eTovinOpt_WebSeqUncult = 197,
};

/// One option's parameter name and the value variant that carries it.
class CTovin4Field
{
public:
    /// Seam: the value variant is its number in the remote-search value
    /// choice (integer 5, string 12, ...) until that module exists.
    typedef int TValueType;

    CTovin4Field(void) : m_Name("-"), m_Type(0) {}
    CTovin4Field(const std::string& name, TValueType type) : m_Name(name), m_Type(type) {}

    /// The field of an option index, built on first use.  An index without
    /// a remote name raises: its placeholder name "-" must never travel
    /// as a parameter name.
    static const CTovin4Field& Get(ETovinOptIdx opt);
    static const std::string&  GetName(ETovinOptIdx opt);

    const std::string& GetName(void) const { return m_Name; }
    TValueType         GetType(void) const { return m_Type; }

private:
    std::string m_Name;
    TValueType  m_Type;

    static std::map<ETovinOptIdx, CTovin4Field> m_Fields;
};

/// The name under which a search-information reply answers the request
/// `name` for `value`: name + "-" + value.
std::string Tovin4SearchInfo_BuildReplyName(const std::string& name, const std::string& value);

extern const char* const kTovin4SearchInfoReqName_Search;
extern const char* const kTovin4SearchInfoReqName_Alignment;
extern const char* const kTovin4SearchInfoReqValue_Status;
extern const char* const kTovin4SearchInfoReqValue_Title;
extern const char* const kTovin4SearchInfoReqValue_Subjects;
extern const char* const kTovin4SearchInfoReqValue_PsiIterationNum;

} // namespace objects
} // namespace vorn

#endif
