#include <objtools/align_format/align_format_util.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// The stored lines' encoded text, found as the database reader finds it;
// null when the sequence carries none.
const CUser_field::TData::TOss* s_DeflineOctets(const CBioseq& bioseq)
{
    if ( !bioseq.IsSetDescr() ) {
        return nullptr;
    }
    for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if ( !desc->IsUser() ) {
            continue;
        }
        const CUser_object& user = desc->GetUser();
        if ( !user.IsSetType()  ||  !user.GetType().IsStr()  ||
             user.GetType().GetStr() != "ASN1_TovinDefLine" ) {
            continue;
        }
        if ( !user.IsSetData()  ||  user.GetData().empty() ) {
            continue;
        }
        const CUser_field& field = *user.GetData().front();
        if ( !field.IsSetData()  ||  !field.GetData().IsOss() ) {
            continue;
        }
        return &field.GetData().GetOss();
    }
    return nullptr;
}

// The entry's text and whether it names a gi.
std::string s_ParseUseThisSeqEntry(std::string entry, bool* is_gi)
{
    *is_gi = false;
    if (NStr::CompareCase(entry, 0, 3, "gi:") == 0) {
        *is_gi = true;
        return NStr::Replace(entry, "gi:", "");
    }
    if (NStr::CompareCase(entry, 0, 6, "seqid:") == 0) {
        return NStr::Replace(entry, "seqid:", "");
    }
    if (NStr::StringToInt8(entry, NStr::fS2N_NoThrow) != 0) {
        *is_gi = true;
        return entry;
    }
    return std::string();
}

// Every string of every "SEQIDS" field of a "use_this_seqid" extension.
template <class F>
void s_WalkUseThisSeq(const CSeq_align& aln, F take)
{
    if ( !aln.IsSetExt()  ||  aln.GetExt().empty() ) {
        return;
    }
    const CUser_object& obj = *aln.GetExt().front();
    if ( !obj.IsSetType()  ||  !obj.GetType().IsStr()
         ||  obj.GetType().GetStr() != "use_this_seqid"  ||  !obj.IsSetData() ) {
        return;
    }
    for (const CRef<CUser_field>& field : obj.GetData()) {
        if ( !field ) {
            CObject::ThrowNullPointerException();
        }
        if (field->IsSetLabel()  &&  field->GetLabel().IsStr()
            &&  field->GetLabel().GetStr() == "SEQIDS"
            &&  field->IsSetData()  &&  field->GetData().IsStrs()) {
            for (const std::string& entry : field->GetData().GetStrs()) {
                take(entry);
            }
        }
    }
}

int s_WorstRank(const CRef<CSeq_id>& id)
{
    return CSeq_id::WorstRank(id);
}

// The definition lines the database stored with the sequence; null when
// it carries none.
CConstRef<CTovin_def_line_set> s_GetDeflines(const CBioseq_Handle& handle)
{
    CConstRef<CBioseq> bioseq = handle ? handle.GetBioseqCore() : CConstRef<CBioseq>();
    return bioseq ? CAlignFormatUtil::GetStoredDeflines(*bioseq)
                  : CConstRef<CTovin_def_line_set>();
}

}  // namespace

CConstRef<CTovin_def_line_set> CAlignFormatUtil::GetStoredDeflines(const CBioseq& bioseq)
{
    const CUser_field::TData::TOss* octets = s_DeflineOctets(bioseq);
    if ( !octets ) {
        return CConstRef<CTovin_def_line_set>();
    }
    // Keyed by the text itself: a record changed in place is decoded anew.
    std::string text;
    for (const std::vector<char>* part : *octets) {
        text.append(part->begin(), part->end());
    }
    thread_local std::map<std::string, CConstRef<CTovin_def_line_set>> decoded;
    const auto found = decoded.find(text);
    if (found != decoded.end()) {
        return found->second;
    }
    CConstRef<CTovin_def_line_set> lines(CSeqDB::ExtractTovinDefline(bioseq));
    if (decoded.size() >= 1024) {
        decoded.clear();
    }
    decoded.emplace(std::move(text), lines);
    return lines;
}

namespace {

bool s_IdMatches(const CSeq_id& line_id, const CSeq_id& aln_id)
{
    if (line_id.Compare(aln_id) == CSeq_id::eSeqIdMatch_Yes) {
        return true;
    }
    return aln_id.IsGeneral()  &&  aln_id.GetGeneral().IsSetDb()
        &&  line_id.IsGeneral()  &&  line_id.GetGeneral().IsSetDb()
        &&  aln_id.GetGeneral().GetDb() == line_id.GetGeneral().GetDb();
}

bool s_LineMatchesId(const CTovin_def_line& line, const CSeq_id& aln_id)
{
    if (line.IsSetSeqid()) {
        for (const auto& id : line.GetSeqid()) {
            if (id  &&  s_IdMatches(*id, aln_id)) {
                return true;
            }
        }
    }
    return false;
}

bool s_InGiList(TGi gi, const std::list<TGi>& gis)
{
    for (TGi g : gis) {
        if (g == gi) {
            return true;
        }
    }
    return false;
}

const std::list<CRef<CSeq_id>>& s_LineIds(const CTovin_def_line& line)
{
    static const std::list<CRef<CSeq_id>> kNone;
    return line.IsSetSeqid() ? line.GetSeqid() : kNone;
}

}

CRef<CSeq_align> CAlignFormatUtil::CreateDensegFromDendiag(const CSeq_align& aln)
{
    CRef<CSeq_align> result(new CSeq_align);
    if ( !aln.IsSetSegs()  ||  !aln.GetSegs().IsDendiag() ) {
        VORN_THROW(CException, eUnknown, "Input Seq-align should be Dendiag!");
    }
    if (aln.IsSetType()) {
        result->SetType(aln.GetType());
    }
    if (aln.IsSetDim()) {
        result->SetDim(aln.GetDim());
    }
    if (aln.IsSetScore()) {
        result->SetScore() = aln.GetScore();
    }
    if (aln.IsSetBounds()) {
        result->SetBounds() = aln.GetBounds();
    }
    CDense_seg& ds = result->SetSegs().SetDenseg();
    ds.SetNumseg(0);
    bool first = true;
    for (const CRef<CDense_diag>& diag : aln.GetSegs().GetDendiag()) {
        if (first) {
            if (diag->IsSetDim()) {
                ds.SetDim(diag->GetDim());
            }
            if (diag->IsSetIds()) {
                ds.SetIds() = diag->GetIds();
            }
            first = false;
        }
        ds.SetNumseg(ds.GetNumseg() + 1);
        if (diag->IsSetStarts()) {
            for (TSeqPos start : diag->GetStarts()) {
                ds.SetStarts().push_back(TSignedSeqPos(start));
            }
        }
        if (diag->IsSetLen()) {
            ds.SetLens().push_back(diag->GetLen());
        }
        if (diag->IsSetStrands()) {
            for (ENa_strand strand : diag->GetStrands()) {
                ds.SetStrands().push_back(strand);
            }
        }
        if (diag->IsSetScores()) {
            for (const auto& score : diag->GetScores()) {
                ds.SetScores().push_back(score);
            }
        }
    }
    return result;
}

void CAlignFormatUtil::GetUseThisSequence(const CSeq_align& aln, std::list<TGi>& use_this_gi)
{
    s_WalkUseThisSeq(aln, [&](const std::string& entry) {
        if (NStr::CompareCase(entry, 0, 3, "gi:") == 0) {
            use_this_gi.push_back(TGi(NStr::StringToInt8(NStr::Replace(entry, "gi:", ""))));
        }
    });
}

void CAlignFormatUtil::GetUseThisSequence(const CSeq_align& aln,
                                          std::list<std::string>& use_this_seq)
{
    s_WalkUseThisSeq(aln, [&](const std::string& entry) { use_this_seq.push_back(entry); });
}

bool CAlignFormatUtil::IsGiList(const std::list<std::string>& use_this_seq)
{
    bool is_gi = false;
    if ( !use_this_seq.empty() ) {
        s_ParseUseThisSeqEntry(use_this_seq.front(), &is_gi);
    }
    return is_gi;
}

std::list<TGi> CAlignFormatUtil::StringGiToNumGiList(const std::list<std::string>& use_this_seq)
{
    std::list<TGi> gis;
    for (const std::string& entry : use_this_seq) {
        bool is_gi = false;
        const std::string text = s_ParseUseThisSeqEntry(entry, &is_gi);
        if (is_gi) {
            gis.push_back(TGi(NStr::StringToInt8(text)));
        }
    }
    return gis;
}

bool CAlignFormatUtil::MatchSeqInSeqList(TGi cur_gi, CRef<CSeq_id>& seq_id,
                                         const std::list<std::string>& use_this_seq,
                                         bool* is_gi_list)
{
    const std::string label = GetLabel(CConstRef<CSeq_id>(seq_id.GetPointerOrNull()), true);
    bool matched = false;
    bool is_gi = false;
    for (const std::string& entry : use_this_seq) {
        const std::string text = s_ParseUseThisSeqEntry(entry, &is_gi);
        if (is_gi ? NStr::StringToInt8(text) == Int8(cur_gi) : text == label) {
            matched = true;
            break;
        }
    }
    if (is_gi_list) {
        *is_gi_list = is_gi;
    }
    return matched;
}

TGi CAlignFormatUtil::GetGiForSeqIdList(const TSeqIdList& ids)
{
    for (const auto& id : ids) {
        if ( !id ) {
            CObject::ThrowNullPointerException();
        }
        if (id->IsGi()) {
            return id->GetGi();
        }
    }
    return 0;
}

std::string CAlignFormatUtil::GetGnlID(const CDbtag& dtg)
{
    const CObject_id& tag = dtg.GetTag();
    if (tag.IsId()) {
        return std::to_string(tag.GetId());
    }
    return tag.GetStr();
}

std::string CAlignFormatUtil::GetLabel(CConstRef<CSeq_id> id, bool withVersion)
{
    if ( !id ) {
        CObject::ThrowNullPointerException();
    }
    std::string label;
    if (id->IsGeneral()) {
        label = GetGnlID(id->GetGeneral());
    }
    if (label.empty()) {
        label = id->GetSeqIdString(withVersion);
    }
    return label;
}

std::string CAlignFormatUtil::GetBareId(const CSeq_id& id)
{
    if (id.IsGi()  ||  id.IsPrf()  ||  id.IsPir()) {
        return id.AsFastaString();
    }
    return id.GetSeqIdString(true);
}

std::string CAlignFormatUtil::GetSeqIdString(const TSeqIdList& ids, bool showLocalIds)
{
    CRef<CSeq_id> best = FindBestChoice(ids, s_WorstRank);
    if ( !best  ||  (best->IsLocal()  &&  !showLocalIds) ) {
        return std::string();
    }
    const TGi gi = FindGi(ids);
    CVornApplication* app = CVornApplication::Instance();
    if ( !app  ||  app->GetConfigEntry("TOVIN", "LONG_SEQID") != "1" ) {
        return GetBareId(*best);
    }
    std::string fasta = best->AsFastaString();
    if (NStr::CompareCase(fasta, 0, 4, "lcl|") == 0) {
        fasta = fasta.substr(4);
    }
    return gi == 0 ? fasta : "gi|" + std::to_string(gi) + "|" + fasta;
}

std::string CAlignFormatUtil::GetSeqIdString(const CBioseq& cbs, bool believe_local_id)
{
    const CBioseq::TId& ids = cbs.GetId();
    return GetSeqIdString(TSeqIdList(ids.begin(), ids.end()), believe_local_id);
}

TGi CAlignFormatUtil::GetDisplayIds(const std::list<CRef<CTovin_def_line>>& bdl,
                                    const CSeq_id& aln_id, std::list<TGi>& use_this_gi)
{
    for (const auto& line : bdl) {
        const TGi gi = FindGi(s_LineIds(*line));
        const bool match = use_this_gi.empty() ? s_LineMatchesId(*line, aln_id)
                                               : s_InGiList(gi, use_this_gi);
        if (match) {
            return gi;
        }
    }
    return 0;
}

CRef<CSeq_id> CAlignFormatUtil::GetDisplayIds(const CBioseq_Handle& handle,
                                              const CSeq_id& aln_id,
                                              std::list<std::string>& use_this_seq,
                                              TGi* gi, int* tax_id, std::string* label)
{
    CConstRef<CTovin_def_line_set> deflines = s_GetDeflines(handle);
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    if ( !bioseq ) {
        CObject::ThrowNullPointerException();
    }
    CRef<CSeq_id> result;
    if (gi) {
        *gi = 0;
    }
    if (tax_id) {
        *tax_id = 0;
    }
    if ( !deflines  ||  !deflines->IsSet()  ||  deflines->Get().empty() ) {
        result = FindBestChoice(bioseq->GetId(), s_WorstRank);
        if (gi) {
            *gi = FindGi(bioseq->GetId());
        }
        if (label) {
            *label = GetLabel(CConstRef<CSeq_id>(result.GetPointerOrNull()), true);
        }
        return result;
    }
    for (const auto& line : deflines->Get()) {
        const TGi g = FindGi(s_LineIds(*line));
        result = FindBestChoice(s_LineIds(*line), s_WorstRank);
        const std::string line_label = GetLabel(CConstRef<CSeq_id>(result.GetPointerOrNull()),
                                                true);
        if (tax_id  &&  line->IsSetTaxid()) {
            *tax_id = line->GetTaxid();
        }
        bool match = false;
        if ( !use_this_seq.empty() ) {
            for (const std::string& entry : use_this_seq) {
                bool is_gi = false;
                const std::string text = s_ParseUseThisSeqEntry(entry, &is_gi);
                if (is_gi ? NStr::StringToInt8(text) == Int8(g) : text == line_label) {
                    match = true;
                    break;
                }
            }
        } else {
            match = s_LineMatchesId(*line, aln_id);
        }
        if (match) {
            if (gi) {
                *gi = g;
            }
            if (label) {
                *label = line_label;
            }
            return result;
        }
    }
    return result;
}

CRef<CSeq_id> CAlignFormatUtil::GetDisplayIds(const CBioseq_Handle& handle,
                                              const CSeq_id& aln_id,
                                              std::list<TGi>& use_this_gi, TGi& gi,
                                              int& tax_id)
{
    CConstRef<CTovin_def_line_set> deflines = s_GetDeflines(handle);
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    if ( !bioseq ) {
        CObject::ThrowNullPointerException();
    }
    gi = 0;
    tax_id = 0;
    CRef<CSeq_id> result;
    if ( !deflines  ||  !deflines->IsSet()  ||  deflines->Get().empty() ) {
        gi = FindGi(bioseq->GetId());
        return FindBestChoice(bioseq->GetId(), s_WorstRank);
    }
    for (const auto& line : deflines->Get()) {
        const TGi g = FindGi(s_LineIds(*line));
        result = FindBestChoice(s_LineIds(*line), s_WorstRank);
        if (line->IsSetTaxid()) {
            tax_id = line->GetTaxid();
        }
        const bool match = use_this_gi.empty() ? s_LineMatchesId(*line, aln_id)
                                               : s_InGiList(g, use_this_gi);
        if (match) {
            gi = g;
            return result;
        }
    }
    return result;
}

CRef<CSeq_id> CAlignFormatUtil::GetDisplayIds(const CBioseq_Handle& handle,
                                              const CSeq_id& aln_id,
                                              std::list<TGi>& use_this_gi, TGi& gi)
{
    int tax_id = 0;
    return GetDisplayIds(handle, aln_id, use_this_gi, gi, tax_id);
}

CAlignFormatUtil::EDbType CAlignFormatUtil::GetDbType(const CSeq_align_set& actual_aln_list,
                                                      CScope& scope)
{
    const CSeq_id& subject = actual_aln_list.Get().front()->GetSeq_id(1);
    if (subject.IsLocal()) {
        return eDbTypeUnknown;
    }
    CBioseq_Handle handle = scope.GetBioseqHandle(subject);
    if ( !handle ) {
        return eDbTypeUnknown;
    }
    if (FindGi(handle.GetBioseqCore()->GetId()) >= 1) {
        return eDbTypeGi;
    }
    if (subject.IsGeneral()  &&  subject.GetGeneral().IsSetDb()
        &&  NStr::CompareNocase(subject.GetGeneral().GetDb(), "TI") == 0) {
        return eDbTypeTrace;
    }
    return eDbTypeUnknown;
}

int CAlignFormatUtil::GetTaxidForSeqid(const CSeq_id& id, CScope& scope)
{
    try {
        CBioseq_Handle handle = scope.GetBioseqHandle(id);
        CConstRef<CTovin_def_line_set> deflines = s_GetDeflines(handle);
        if ( !deflines  ||  !deflines->IsSet() ) {
            return 0;
        }
        for (const auto& line : deflines->Get()) {
            CConstRef<CSeq_id> same = GetSeq_idByType(s_LineIds(*line), id.Which());
            if (same  &&  same->Compare(id) == CSeq_id::eSeqIdMatch_Yes  &&  line->IsSetTaxid()) {
                return line->GetTaxid();
            }
        }
    } catch (const CException&) {
        return 0;
    }
    return 0;
}

} // namespace align_format
} // namespace vorn
