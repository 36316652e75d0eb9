/*
 * Keeps named scores on an alignment and describes the predefined score types. Parallel tables
 * indexed by the enum value give a type's name, help text and integer flag, and lookups by type
 * pass one range check that throws. The overloads taking a type turn it into its name and call the
 * ones taking a name, which work on the first entry in the score list with that string id. Values
 * are stored as int or real and converted when read. The name map is shared between callers and is
 * filled under a mutex.
 */
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include <limits>

namespace vorn {
namespace objects {

namespace {

// Derived from the last enumerator, so a type added after it is out of range until this changes. A
// row missing at the end of a table below would compile and read as empty or zero.
const size_t kScoreTypes = CSeq_align::eScore_ExonIdentity + 1;

// ScoreName() picks a row by position and ignores the enum value stored in it, so the rows must
// stay in enum order. Only ScoreNameMap() reads the stored value.
const std::pair<CSeq_align::EScoreType, std::string> kScoreNames[kScoreTypes] = {
    { CSeq_align::eScore_Score,                 "score" },
    { CSeq_align::eScore_TovinScore,            "score" },
    { CSeq_align::eScore_BitScore,              "bit_score" },
    { CSeq_align::eScore_EValue,                "e_value" },
    { CSeq_align::eScore_AlignLength,           "align_length" },
    { CSeq_align::eScore_NumIdent,              "num_ident" },
    { CSeq_align::eScore_NumPositives,          "num_positives" },
    { CSeq_align::eScore_NumNegatives,          "num_negatives" },
    { CSeq_align::eScore_NumMismatch,           "num_mismatch" },
    { CSeq_align::eScore_GapCount,              "gap_count" },
    { CSeq_align::eScore_PctIdentityGap,        "pct_identity_gap" },
    { CSeq_align::eScore_PctIdentityUngap,      "pct_identity_ungap" },
    { CSeq_align::eScore_PctIdentityGapOpenOnly, "pct_identity_gapopen_only" },
    { CSeq_align::eScore_PctCoverage,           "pct_coverage" },
    { CSeq_align::eScore_SumE,                  "sum_e" },
    { CSeq_align::eScore_CompAdjustmentMethod,  "comp_adjustment_method" },
    { CSeq_align::eScore_PctCoverageHiQual,     "pct_coverage_hiqual" },
    { CSeq_align::eScore_Matches,               "matches" },
    { CSeq_align::eScore_Identity,              "identity" },
    { CSeq_align::eScore_Splices,               "splices" },
    { CSeq_align::eScore_ConsensusSplices,      "consensus_splices" },
    { CSeq_align::eScore_ProductCoverage,       "product_coverage" },
    { CSeq_align::eScore_ExonIdentity,          "exon_identity" },
};

const std::string kScoreHelpText[kScoreTypes] = {
    "Tovin score",
    "Tovin score",
    "Tovin-style bit score",
    "Tovin-style e-value",
    "Length of the aligned segments, including the length of all gap segments",
    "Count of identities",
    "Count of positives; protein-to-DNA score",
    "Count of negatives; protein-to-DNA score",
    "Count of mismatches",
    "Number of gap bases in the alignment",
    "Percent identity (0.0-100.0); count each base in a gap in any row as a mismatch",
    "Percent identity (0.0-100.0); don't count gaps",
    "Percent identity (0.0-100.0); count a gap of any length in any row as a mismatch of length 1",
    "Percentage of query sequence aligned to subject (0.0-100.0)",
    "Tovin-style sum_e",
    "Composition-adjustment method from TOVIN",
    "Percent coverage (0.0-100.0) of high quality region",
    "Count of identities",
    "Percent identity; count gaps within exons and introns on product",
    "Number of splices; 2 x number of introns that have no gap on product",
    "Number of splices with consensus splice sequence",
    "Percentage of query sequence aligned to subject (0.0-100.0)",
    "Percent identity; count gaps within exons only",
};

// Runs row for row with kScoreNames. The setters do not consult it, so a real can be stored under
// an integer type.
const unsigned char kScoreIsInteger[kScoreTypes] = {
    1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0
};

// A cast integer must not index past the tables.
size_t s_Row(CSeq_align::EScoreType type, const char* operation)
{
    // The cast turns a negative value into a huge one, so this single comparison rejects -1 as
    // well as kScoreTypes and above.
    if (size_t(type) >= kScoreTypes) {
        throw CSeqalignException(DIAG_COMPILE_INFO, 0, CSeqalignException::eOutOfRange,
                                 string("CSeq_align::") + operation +
                                 "(): invalid score type " + NStr::IntToString(int(type)));
    }
    return size_t(type);
}

DEFINE_STATIC_FAST_MUTEX(s_ScoreNameMapMutex);

// Truncation toward zero; a real beyond the int range (or not a number)
// has no truncated int, so it is held at the range's ends (or 0).
void s_Convert(double real, int& value)
{
    // Only NaN differs from itself. It must be caught first, because both range tests below are
    // false for it and the cast to int would then be undefined.
    if ( !(real == real) ) {
        value = 0;
    } else if (real >= 2147483647.0) {
        value = std::numeric_limits<int>::max();
    } else if (real <= -2147483648.0) {
        value = std::numeric_limits<int>::min();
    } else {
        value = int(real);
    }
}

void s_Convert(double real, double& value)
{
    value = real;
}

// The order of the tests keeps GetStr() from being called on an id that is unset or not a string;
// such entries never match.
bool s_IsNamed(const CScore& score, const std::string& name)
{
    return score.IsSetId()  &&  score.GetId().IsStr()  &&  score.GetId().GetStr() == name;
}

} // namespace

const std::string& CSeq_align::ScoreName(EScoreType type)
{
    return kScoreNames[s_Row(type, "ScoreName")].second;
}

const std::string& CSeq_align::HelpText(EScoreType type)
{
    return kScoreHelpText[s_Row(type, "HelpText")];
}

bool CSeq_align::IsIntegerScore(EScoreType type)
{
    return kScoreIsInteger[s_Row(type, "IsIntegerScore")] != 0;
}

// The lock covers both the empty test and the filling, so two threads cannot insert at once.
// Callers use the reference after the lock is released, which relies on the map staying unchanged
// once filled.
const CSeq_align::TScoreNameMap& CSeq_align::ScoreNameMap(void)
{
    static TScoreNameMap s_Map;
    CFastMutexGuard guard(s_ScoreNameMapMutex);
    if (s_Map.empty()) {
        // row 0 shares its name with row 1, which wins
        for (size_t i = 1;  i < kScoreTypes;  ++i) {
            s_Map[kScoreNames[i].second] = kScoreNames[i].first;
        }
    }
    return s_Map;
}

CConstRef<CScore> CSeq_align::x_GetNamedScore(const std::string& name) const
{
    if (IsSetScore()) {
        for (const CRef<CScore>& score : GetScore()) {
            if (s_IsNamed(*score, name)) {
                return CConstRef<CScore>(score.GetPointer());
            }
        }
    }
    return CConstRef<CScore>();
}

// Returns the first matching entry, or appends one that has an id but no value yet, so the caller
// must set the value at once. The reference shares the object held in the list, which is how the
// setters change the alignment.
CRef<CScore> CSeq_align::x_SetNamedScore(const std::string& name)
{
    if (IsSetScore()) {
        for (CRef<CScore>& score : SetScore()) {
            if (s_IsNamed(*score, name)) {
                return score;
            }
        }
    }
    CRef<CScore> score(new CScore);
    score->SetId().SetStr(name);
    SetScore().push_back(score);
    return score;
}

// Leaves value untouched and returns false when the name is absent. A stored real of 99.7 read as
// int gives 99.
template <class T>
bool CSeq_align::x_GetNamedValue(const std::string& name, T& value) const
{
    CConstRef<CScore> score = x_GetNamedScore(name);
    if ( !score ) {
        return false;
    }
    const CScore::TValue& v = score->GetValue();
    if (v.IsReal()) {
        s_Convert(v.GetReal(), value);
    } else {
        value = T(v.GetInt());
    }
    return true;
}

bool CSeq_align::GetNamedScore(const std::string& name, int& value) const
{
    return x_GetNamedValue(name, value);
}

bool CSeq_align::GetNamedScore(const std::string& name, double& value) const
{
    return x_GetNamedValue(name, value);
}

bool CSeq_align::GetNamedScore(EScoreType type, int& value) const
{
    return GetNamedScore(ScoreName(type), value);
}

bool CSeq_align::GetNamedScore(EScoreType type, double& value) const
{
    return GetNamedScore(ScoreName(type), value);
}

void CSeq_align::SetNamedScore(const std::string& name, int value)
{
    x_SetNamedScore(name)->SetValue().SetInt(value);
}

void CSeq_align::SetNamedScore(const std::string& name, double value)
{
    x_SetNamedScore(name)->SetValue().SetReal(value);
}

// eScore_Score and eScore_TovinScore share the name "score", so setting one overwrites the other.
void CSeq_align::SetNamedScore(EScoreType type, int value)
{
    SetNamedScore(ScoreName(type), value);
}

void CSeq_align::SetNamedScore(EScoreType type, double value)
{
    SetNamedScore(ScoreName(type), value);
}

// Removes only the first match, so a later duplicate becomes the one the getters find. It returns
// straight after erase(), which leaves the iterator unusable for the loop's increment.
void CSeq_align::ResetNamedScore(const std::string& name)
{
    if ( !IsSetScore() ) {
        return;
    }
    TScore& scores = SetScore();
    for (TScore::iterator it = scores.begin();  it != scores.end();  ++it) {
        if (s_IsNamed(**it, name)) {
            scores.erase(it);
            return;
        }
    }
}

void CSeq_align::ResetNamedScore(EScoreType type)
{
    ResetNamedScore(ScoreName(type));
}

} // namespace objects
} // namespace vorn
