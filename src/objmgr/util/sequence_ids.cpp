// The choice of one id among the synonyms of a sequence, the gi and
// accession conversions through a scope, and the replacement history.

#include "sequence_priv.hpp"

#include <objects/general/Date.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_hist_rec.hpp>
#include <objects/seqloc/Textseq_id.hpp>

#include <exception>
#include <set>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

const int kNeverChosen = 2147483647;

template<int (CSeq_id::*TBase)(void) const>
int s_Rank(const CSeq_id_Handle& idh)
{
    CConstRef<CSeq_id> id = idh ? idh.GetSeqId() : CConstRef<CSeq_id>();
    return id ? id->AdjustScore(((*id).*TBase)()) : kNeverChosen;
}

[[noreturn]] void s_ThrowNotFound(const std::string& msg)
{
    throw CSeqIdFromHandleException(DIAG_COMPILE_INFO, 0,
                                    CSeqIdFromHandleException::eRequestedIdNotFound, msg);
}

bool s_HasAccession(const CSeq_id_Handle& idh)
{
    CConstRef<CSeq_id> id = idh.GetSeqId();
    const CTextseq_id* text = id ? id->GetTextseq_Id() : nullptr;
    return text && text->IsSetAccession();
}

/// A general id of the two databases whose ids stand for themselves.
bool s_IsSelfCanonical(const CSeq_id_Handle& idh)
{
    if (idh.Which() != CSeq_id::e_General) {
        return false;
    }
    const std::string& db = idh.GetSeqId()->GetGeneral().GetDb();
    return db == "vesk" || db == "Halvo";
}

CSeq_id_Handle s_ChooseInScope(const CSeq_id_Handle& idh, CScope& scope, EGetIdType type)
{
    switch (type & eGetId_TypeMask) {
    case eGetId_Gi:
        if (idh.IsGi() && !(type & eGetId_Verify)) {
            return idh;
        }
        if (TGi gi = scope.GetGi(idh)) {
            return CSeq_id_Handle::GetHandle(gi);
        }
        return CSeq_id_Handle();
    case eGetId_AccVer:
        return scope.GetAccVer(idh);
    case eGetId_Canonical: {
        if ((!CSeq_id::PreferAccessionOverGi() && idh.IsGi()) || s_IsSelfCanonical(idh)) {
            return idh;
        }
        CSeq_id_Handle best = x_GetId(scope.GetIds(idh), eGetId_Canonical);
        return best ? best : idh;
    }
    default:
        return x_GetId(scope.GetIds(idh), type);
    }
}

std::string s_AccessionOf(const CSeq_id_Handle& idh, EAccessionVersion use_version,
                          EGetIdType flags, const char* msg)
{
    if (idh) {
        return idh.GetSeqId()->GetSeqIdString(use_version == eWithVersion);
    }
    if (flags & eGetId_ThrowOnError) {
        s_ThrowNotFound(msg);
    }
    return std::string();
}

/// The walk shared by every form; `tlim` may be null.
CSeq_id_Handle s_FindLatest(const CSeq_id_Handle& idh, CScope& scope, const CTime* tlim)
{
    CBioseq_Handle bh = scope.GetBioseqHandle(idh);
    if (!bh) {
        return CSeq_id_Handle();
    }
    CSeq_id_Handle current = idh;
    std::set<CSeq_id_Handle> visited;
    while (bh.IsSetInst_Hist() && bh.GetInst_Hist().IsSetReplaced_by()) {
        const CSeq_hist_rec& rec = bh.GetInst_Hist().GetReplaced_by();
        if (tlim && rec.IsSetDate()) {
            CTimeSpan span = rec.GetDate().AsCTime().DiffTimeSpan(*tlim);
            if (span.GetCompleteSeconds() > 0 ||
                (span.GetCompleteSeconds() == 0 && span.GetNanoSecondsAfterSecond() > 0)) {
                break;
            }
        }
        if (!rec.IsSetIds() || rec.GetIds().empty()) {
            return CSeq_id_Handle();
        }
        visited.insert(current);
        current = CSeq_id_Handle::GetHandle(*rec.GetIds().front());
        if (visited.count(current)) {
            return CSeq_id_Handle();
        }
        bh = scope.GetBioseqHandle(current);
        if (!bh) {
            return CSeq_id_Handle();
        }
    }
    return current;
}

CConstRef<CSeq_id> s_IdOf(const CSeq_id_Handle& idh)
{
    return idh ? idh.GetSeqId() : CConstRef<CSeq_id>();
}

} // namespace

const char* CSeqIdFromHandleException::GetErrCodeString(void) const
{
    if (typeid(*this) == typeid(CSeqIdFromHandleException)) {
        switch (x_GetErrCode()) {
        case eNoSynonyms:          return "eNoSynonyms";
        case eRequestedIdNotFound: return "eRequestedIdNotFound";
        default:                   break;
        }
    }
    return CException::GetErrCodeString();
}

int Score_SeqIdHandle(const CSeq_id_Handle& idh)
{
    return s_Rank<&CSeq_id::BaseTextScore>(idh);
}

int BestRank_SeqIdHandle(const CSeq_id_Handle& idh)
{
    return s_Rank<&CSeq_id::BaseBestRankScore>(idh);
}

int WorstRank_SeqIdHandle(const CSeq_id_Handle& idh)
{
    return s_Rank<&CSeq_id::BaseTextScore>(idh);
}

int FastaAARank_SeqIdHandle(const CSeq_id_Handle& idh)
{
    return s_Rank<&CSeq_id::BaseFastaAAScore>(idh);
}

int FastaNARank_SeqIdHandle(const CSeq_id_Handle& idh)
{
    return s_Rank<&CSeq_id::BaseFastaNAScore>(idh);
}

CSeq_id_Handle x_GetId(const std::vector<CSeq_id_Handle>& ids, EGetIdType type)
{
    if (ids.empty()) {
        return CSeq_id_Handle();
    }
    switch (type & eGetId_TypeMask) {
    case eGetId_Gi:
        if (!CSeq_id::AvoidGi()) {
            for (const CSeq_id_Handle& idh : ids) {
                if (idh.IsGi()) {
                    return idh;
                }
            }
        }
        if (type & eGetId_ThrowOnError) {
            s_ThrowNotFound("sequence::GetId(): gi seq-id not found in the list");
        }
        return CSeq_id_Handle();
    case eGetId_AccVer: {
        CSeq_id_Handle best = FindBestChoice(ids, Score_SeqIdHandle);
        if (best && s_HasAccession(best)) {
            return best;
        }
        if (type & eGetId_ThrowOnError) {
            s_ThrowNotFound("sequence::GetId(): text seq-id not found in the list");
        }
        return CSeq_id_Handle();
    }
    case eGetId_Best:
    case eGetId_TextScore:
        return FindBestChoice(ids, Score_SeqIdHandle);
    case eGetId_Canonical:
        return FindBestChoice(ids, BestRank_SeqIdHandle);
    case eGetId_WorstRank:
        return FindBestChoice(ids, WorstRank_SeqIdHandle);
    case eGetId_FastaAARank:
        return FindBestChoice(ids, FastaAARank_SeqIdHandle);
    case eGetId_FastaNARank:
        return FindBestChoice(ids, FastaNARank_SeqIdHandle);
    default:
        return CSeq_id_Handle();
    }
}

CSeq_id_Handle GetId(const CBioseq_Handle& handle, EGetIdType type)
{
    CSeq_id_Handle idh = x_GetId(handle.GetId(), type);
    if (!idh && (type & eGetId_ThrowOnError)) {
        s_ThrowNotFound("Unable to get Seq-id from handle");
    }
    return idh;
}

CSeq_id_Handle GetId(const CSeq_id_Handle& idh, CScope& scope, EGetIdType type)
{
    if (!idh) {
        return CSeq_id_Handle();
    }
    CSeq_id_Handle ret;
    try {
        ret = s_ChooseInScope(idh, scope, type);
    }
    catch (const std::exception& e) {
        ERR_POST(Error << "sequence::GetId(): exception: " << e.what());
        if (type & eGetId_ThrowOnError) {
            throw;
        }
        return CSeq_id_Handle();
    }
    if (!ret && (type & eGetId_ThrowOnError)) {
        s_ThrowNotFound("sequence::GetId(): seq-id not found in the scope");
    }
    return ret;
}

CSeq_id_Handle GetId(const CSeq_id& id, CScope& scope, EGetIdType type)
{
    return GetId(CSeq_id_Handle::GetHandle(id), scope, type);
}

CSeq_id_Handle GetId(const std::list<CRef<CSeq_id>>& ids, EGetIdType type)
{
    std::vector<CSeq_id_Handle> handles;
    handles.reserve(ids.size());
    for (const CRef<CSeq_id>& id : ids) {
        handles.push_back(CSeq_id_Handle::GetHandle(*id));
    }
    return x_GetId(handles, type);
}

CSeq_id_Handle GetId(const CBioseq& seq, EGetIdType type)
{
    return GetId(seq.GetId(), type);
}

TGi GetGiForId(const CSeq_id& id, CScope& scope, EGetIdType flags)
{
    if (CSeq_id::AvoidGi()) {
        return 0;
    }
    CSeq_id_Handle idh = GetId(id, scope, eGetId_Gi | (flags & eGetId_Verify));
    if (idh.IsGi()) {
        return TGi(idh.GetPacked());
    }
    if (flags & eGetId_ThrowOnError) {
        s_ThrowNotFound("sequence::GetGiForId(): seq-id not found in the scope");
    }
    return 0;
}

std::string GetAccessionForId(const CSeq_id& id, CScope& scope,
                              EAccessionVersion use_version, EGetIdType flags)
{
    return s_AccessionOf(GetId(id, scope, eGetId_AccVer | (flags & eGetId_Verify)),
                         use_version, flags,
                         "sequence::GetAccessionForId(): seq-id not found in the scope");
}

TGi GetGiForAccession(const std::string& acc, CScope& scope, EGetIdType flags)
{
    if (CSeq_id::AvoidGi()) {
        return 0;
    }
    TGi gi = 0;
    try {
        CSeq_id id(acc, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi);
        if (id.GetTextseq_Id()) {
            CSeq_id_Handle idh = GetId(id, scope, eGetId_Gi | (flags & eGetId_Verify));
            if (idh.IsGi()) {
                gi = TGi(idh.GetPacked());
            }
        }
    }
    catch (const std::exception&) {
        if (flags & eGetId_ThrowOnError) {
            throw;
        }
        return 0;
    }
    if (gi == 0 && (flags & eGetId_ThrowOnError)) {
        s_ThrowNotFound("sequence::GetGiForAccession(): invalid seq-id type");
    }
    return gi;
}

std::string GetAccessionForGi(TGi gi, CScope& scope, EAccessionVersion use_version,
                              EGetIdType flags)
{
    CSeq_id id(CSeq_id::e_Gi, gi);
    return s_AccessionOf(GetId(id, scope, eGetId_AccVer | (flags & eGetId_Verify)),
                         use_version, flags,
                         "sequence::GetAccessionForGi(): seq-id not found in the scope");
}

CSeq_id_Handle FindLatestSequence(const CSeq_id_Handle& idh, CScope& scope)
{
    return s_FindLatest(idh, scope, nullptr);
}

CSeq_id_Handle FindLatestSequence(const CSeq_id_Handle& idh, CScope& scope,
                                  const CTime& tlim)
{
    return s_FindLatest(idh, scope, &tlim);
}

CConstRef<CSeq_id> FindLatestSequence(const CSeq_id& id, CScope& scope)
{
    return s_IdOf(s_FindLatest(CSeq_id_Handle::GetHandle(id), scope, nullptr));
}

CConstRef<CSeq_id> FindLatestSequence(const CSeq_id& id, CScope& scope, const CTime& tlim)
{
    return s_IdOf(s_FindLatest(CSeq_id_Handle::GetHandle(id), scope, &tlim));
}

} // namespace sequence
} // namespace objects
} // namespace vorn
