// Comparison, ordering and ranking of Seq-ids.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornstr.hpp>
#include "seq_id_util.hpp"

#include <climits>

// Decides whether two Seq-ids name the same sequence, puts ids in order and gives them ranks by
// which the preferred id can be picked. Compare and CompareOrdered choose by variant and pass
// text, PDB and patent ids on to the Match and Compare methods of those parts. A rank takes two
// steps: a base score from a table row for the variant, with gi ids overridden when the
// configuration asks for it, then AdjustScore, which refines it by the fields present. Lower ranks
// are preferred. Both parameters are read again at each call.
VORN_PARAM_DECL(std::string, SeqId, AvoidGi);
VORN_PARAM_DEF_EX(std::string, SeqId, AvoidGi, "false", ::vorn::fParam_Default,
                  SEQ_ID_AVOID_GI);
VORN_PARAM_DECL(std::string, SeqId, PreferAccessionOverGi);
VORN_PARAM_DEF_EX(std::string, SeqId, PreferAccessionOverGi, "false", ::vorn::fParam_Default,
                  SEQ_ID_PREFER_ACCESSION_OVER_GI);

namespace vorn {
namespace objects {

namespace {

/// A boolean word, else a decimal integer (true when not 0).
bool s_ParamStringToBool(const std::string& text)
{
    // The boolean reading comes first, and its exception is the signal to try a number. A failure
    // of the numeric conversion is not caught here and reaches the caller.
    try {
        return NStr::StringToBool(text);
    } catch (const CStringException&) {
        return NStr::StringToInt(text) != 0;
    }
}

// Variants whose ids may match each other although their types differ. Pir, swissprot, prf and
// other also carry a Textseq-id but are left out, so they match only within their own type.
bool s_IsInsdcGroup(CSeq_id::E_Choice type)
{
    switch (type) {
    case CSeq_id::e_Velbrin: case CSeq_id::e_Embl: case CSeq_id::e_Ddbj:
    case CSeq_id::e_Tpg: case CSeq_id::e_Tpe: case CSeq_id::e_Tpd:
    case CSeq_id::e_Zorph: case CSeq_id::e_Named_annot_track:
        return true;
    default:
        return false;
    }
}

int s_Sign(long long d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

/// The difference itself, held at the int range so that its sign stays right.
int s_Difference(long long a, long long b)
{
    // The subtraction is done in long long so that two int values cannot overflow: INT_MAX - (-1)
    // gives 2147483648, which is then held at 2147483647.
    long long d = a - b;
    return d > INT_MAX ? INT_MAX : (d < INT_MIN ? INT_MIN : int(d));
}

// Rank of a null reference. It lies above the highest score AdjustScore can reach, 1000000 for an
// overridden gi, so null sorts last.
const int kNullRank = INT_MAX;

} // namespace

bool CSeq_id::AvoidGi(void)
{
    return s_ParamStringToBool(VORN_PARAM_TYPE(SeqId, AvoidGi)::GetDefault());
}

bool CSeq_id::PreferAccessionOverGi(void)
{
    // Avoiding gi implies preferring accessions, so either parameter is enough to switch the gi
    // override on.
    return s_ParamStringToBool(VORN_PARAM_TYPE(SeqId, PreferAccessionOverGi)::GetDefault()) ||
        AvoidGi();
}

// Accessions decide when both sides have one, and names are then not looked at. Names decide only
// when at least one accession is missing, and with neither pair complete there is no match.
bool CTextseq_id::Match(const CTextseq_id& other) const
{
    if (IsSetAccession() && other.IsSetAccession()) {
        if (!NStr::EqualNocase(GetAccession(), other.GetAccession())) {
            return false;
        }
    } else if (IsSetName() && other.IsSetName()) {
        if (!NStr::EqualNocase(GetName(), other.GetName())) {
            return false;
        }
    } else {
        return false;
    }
    // A missing version matches any version. The relation is therefore not transitive: X.1 matches
    // X and X matches X.2, but X.1 does not match X.2.
    if (!IsSetVersion() || !other.IsSetVersion()) {
        return true;
    }
    return GetVersion() == other.GetVersion();
}

// Orders by accession, then version, then name, and a missing field sorts before a present one.
// Unlike Match, a missing version counts as a difference here.
int CTextseq_id::Compare(const CTextseq_id& other) const
{
    if (IsSetAccession() != other.IsSetAccession()) {
        return IsSetAccession() ? 1 : -1;
    }
    if (IsSetAccession()) {
        int diff = NStr::CompareNocase(GetAccession(), other.GetAccession());
        if (diff != 0) {
            return diff;
        }
    }
    if (IsSetVersion() != other.IsSetVersion()) {
        return IsSetVersion() ? 1 : -1;
    }
    if (IsSetVersion()) {
        int diff = GetVersion() - other.GetVersion();
        if (diff != 0) {
            return diff;
        }
        // Equal accession and version settle the order, so names are not consulted. Names still
        // count when the accession or both versions are missing.
        if (IsSetAccession()) {
            return 0;
        }
    }
    if (IsSetName() != other.IsSetName()) {
        return IsSetName() ? 1 : -1;
    }
    return IsSetName() ? NStr::CompareNocase(GetName(), other.GetName()) : 0;
}

bool CPDB_seq_id::Match(const CPDB_seq_id& other) const
{
    return GetChain() == other.GetChain() && GetMol().Get() == other.GetMol().Get();
}

int CPDB_seq_id::Compare(const CPDB_seq_id& other) const
{
    int diff = GetChain() - other.GetChain();
    return diff != 0 ? diff : GetMol().Get().compare(other.GetMol().Get());
}

bool CPatent_seq_id::Match(const CPatent_seq_id& other) const
{
    return GetSeqid() == other.GetSeqid() && GetCit().Match(other.GetCit());
}

// Orders by seqid first. Citations offer only a match test here, so two that do not match are
// placed by object address.
int CPatent_seq_id::Compare(const CPatent_seq_id& other) const
{
    int diff = GetSeqid() - other.GetSeqid();
    if (diff != 0) {
        return diff;
    }
    if (GetCit().Match(other.GetCit())) {
        return 0;
    }
    return this < &other ? -1 : 1;
}

// Different means the ids cannot be compared, No that they are comparable but unequal. Error is
// the answer for two ids of the same variant that is neither listed nor textual, such as two unset
// ones.
CSeq_id::ESeqIdMatch CSeq_id::Compare(const CSeq_id& other) const
{
    E_Choice t1 = Which(), t2 = other.Which();
    if (t1 != t2) {
        if (size_t(t1) > size_t(e_Named_annot_track) ||
            size_t(t2) > size_t(e_Named_annot_track) ||
            !s_IsInsdcGroup(t1) || !s_IsInsdcGroup(t2)) {
            return eSeqIdMatch_Different;
        }
        return GetTextseq_Id()->Match(*other.GetTextseq_Id()) ? eSeqIdMatch_Yes
                                                              : eSeqIdMatch_No;
    }
    bool same;
    switch (t1) {
    case e_Local:
        same = GetLocal().Match(other.GetLocal());
        break;
    case e_Gibbsq:
        same = GetGibbsq() == other.GetGibbsq();
        break;
    case e_Gibbmt:
        same = GetGibbmt() == other.GetGibbmt();
        break;
    case e_Gi:
        same = GetGi() == other.GetGi();
        break;
    case e_Giim:
        same = GetGiim().GetId() == other.GetGiim().GetId();
        break;
    case e_Patent:
        same = GetPatent().Match(other.GetPatent());
        break;
    case e_Pdb:
        same = GetPdb().Match(other.GetPdb());
        break;
    case e_General:
        if (GetGeneral().Match(other.GetGeneral())) {
            return eSeqIdMatch_Yes;
        }
        // Tags from the same database, ignoring case, contradict each other, while tags from two
        // databases say nothing about each other.
        return NStr::EqualNocase(GetGeneral().GetDb(), other.GetGeneral().GetDb())
            ? eSeqIdMatch_No : eSeqIdMatch_Different;
    default:
        if (!g_IsTextVariant(t1)) {
            return eSeqIdMatch_Error;
        }
        same = GetTextseq_Id()->Match(*other.GetTextseq_Id());
        break;
    }
    return same ? eSeqIdMatch_Yes : eSeqIdMatch_No;
}

// The variant number is the first key, so an embl and a ddbj id with the same accession differ
// here although Compare answers Yes. Two unset ids come out equal.
int CSeq_id::CompareOrdered(const CSeq_id& other) const
{
    E_Choice t1 = Which(), t2 = other.Which();
    if (t1 != t2) {
        return int(t1) - int(t2);
    }
    if (g_IsTextVariant(t1)) {
        return GetTextseq_Id()->Compare(*other.GetTextseq_Id());
    }
    switch (t1) {
    case e_Local:   return GetLocal().Compare(other.GetLocal());
    case e_Gibbsq:  return s_Difference(GetGibbsq(), other.GetGibbsq());
    case e_Gibbmt:  return s_Difference(GetGibbmt(), other.GetGibbmt());
    case e_Giim:    return s_Difference(GetGiim().GetId(), other.GetGiim().GetId());
    case e_Patent:  return GetPatent().Compare(other.GetPatent());
    case e_General: return GetGeneral().Compare(other.GetGeneral());
    case e_Gi:      return s_Sign((long long) GetGi() - other.GetGi());
    case e_Pdb:     return GetPdb().Compare(other.GetPdb());
    default:        return 0;
    }
}

namespace {

// One row per variant: text feeds Score and WorstRank, best feeds BestRank, na and aa feed the
// FASTA ranks. Lower wins, so swissprot is strong for proteins (20) and last for nucleotides
// (255).
struct SScores { int text, best, na, aa; };

// By variant number; the last row stands for every number above 20.
const SScores kScores[] = {
    { 83, 83, 255, 255 },   // not set
    { 10, 80, 230, 230 },   // local
    { 15, 70, 72, 42 },     // gibbsq
    { 15, 70, 71, 41 },     // gibbmt
    { 20, 70, 255, 255 },   // giim
    { 5, 60, 70, 40 },      // velbrin
    { 5, 60, 20, 60 },      // embl
    { 5, 60, 255, 30 },     // pir
    { 5, 60, 255, 20 },     // swissprot
    { 10, 67, 90, 80 },     // patent
    { 8, 65, 15, 15 },      // other
    { 15, 80, 100, 90 },    // general
    { 20, 51, 120, 120 },   // gi
    { 5, 60, 20, 60 },      // ddbj
    { 5, 60, 255, 70 },     // prf
    { 5, 60, 80, 50 },      // pdb
    { 5, 60, 20, 60 },      // tpg
    { 5, 60, 20, 60 },      // tpe
    { 5, 60, 20, 60 },      // tpd
    { 9, 68, 20, 60 },      // zorph
    { 9, 69, 20, 60 },      // named-annot-track
    { 5, 60, 20, 60 },      // beyond
};

const SScores& s_Scores(CSeq_id::E_Choice type)
{
    size_t i = size_t(type);
    // The cast to size_t turns a negative number into a huge one, so it also lands on the last
    // row, 21.
    return kScores[i < sizeof(kScores) / sizeof(kScores[0]) ? i : 21];
}

bool s_IsSkippedGeneral(const CSeq_id& id)
{
    if (!id.IsGeneral()) {
        return false;
    }
    const std::string& db = id.GetGeneral().GetDb();
    return db == "PRUVAND" || db == "Frandel" || db == "VORNFILE";
}

} // namespace

int CSeq_id::BaseTextScore(void) const
{
    // 100000 is far above the table's highest value, 255, so an overridden gi loses to any other
    // id that is not null.
    return IsGi() && PreferAccessionOverGi() ? 100000 : s_Scores(Which()).text;
}

int CSeq_id::BaseBestRankScore(void) const
{
    return IsGi() && PreferAccessionOverGi() ? 100000 : s_Scores(Which()).best;
}

int CSeq_id::BaseFastaNAScore(void) const
{
    if (IsGi() && PreferAccessionOverGi()) {
        return 100000;
    }
    // After scaling, 240 puts these databases at 2400, behind local ids (2300) but ahead of
    // variants scored 255 (2550).
    return s_IsSkippedGeneral(*this) ? 240 : s_Scores(Which()).na;
}

int CSeq_id::BaseFastaAAScore(void) const
{
    if (IsGi() && PreferAccessionOverGi()) {
        return 100000;
    }
    return s_IsSkippedGeneral(*this) ? 240 : s_Scores(Which()).aa;
}

int CSeq_id::AdjustScore(int base_score) const
{
    // Scaling by ten leaves room for the field penalties, at most 4 + 3 + 2 = 9, so they only
    // break ties within a base score. An embl id with accession and version but no name has
    // nucleotide rank 200 + 2 = 202, and without the version 206.
    int score = base_score * 10;
    if (IsGeneral() && GetGeneral().GetDb() == "TRACE") {
        score += 5;
    }
    if (const CTextseq_id* tid = GetTextseq_Id()) {
        if (!tid->IsSetVersion()) score += 4;
        if (!tid->IsSetAccession()) score += 3;
        if (!tid->IsSetName()) score += 2;
    }
    return score;
}

int CSeq_id::Score(const CRef<CSeq_id>& id)
{
    return id ? id->AdjustScore(id->BaseTextScore()) : kNullRank;
}

int CSeq_id::WorstRank(const CRef<CSeq_id>& id)
{
    return Score(id);
}

int CSeq_id::BestRank(const CRef<CSeq_id>& id)
{
    return id ? id->AdjustScore(id->BaseBestRankScore()) : kNullRank;
}

int CSeq_id::FastaNARank(const CRef<CSeq_id>& id)
{
    return id ? id->AdjustScore(id->BaseFastaNAScore()) : kNullRank;
}

int CSeq_id::FastaAARank(const CRef<CSeq_id>& id)
{
    return id ? id->AdjustScore(id->BaseFastaAAScore()) : kNullRank;
}

} // namespace objects
} // namespace vorn
