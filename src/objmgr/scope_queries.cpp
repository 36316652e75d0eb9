// The scope's id questions, one id or many.

#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/seq_id_sort.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/prefetch_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <util/checksum.hpp>

namespace vorn {
namespace objects {

namespace {

// The answer both state queries start from and return when the sequence isn't found.
// GetSequenceState tests only the NotFound bit of a source's reply, so a reply with NoData but
// without NotFound still counts as an answer.
const int kNotFoundState = CDataLoader::fBlobState_NotFound | CDataLoader::fBlobState_NoData;

// the id's own answers
bool s_OwnAccVer(const CSeq_id_Handle& idh)
{
    // GIs are turned away first, before the Seq-id object is fetched; they carry no text id.
    if (idh.IsGi()) {
        return false;
    }
    const CTextseq_id* text = idh.GetSeqId()->GetTextseq_Id();
    return text && text->IsSetAccession() && text->IsSetVersion();
}

// Reads the tax id out of a general id whose db is "TAXID" and whose tag is an integer: tag 9606
// sets taxid to 9606. A string tag is refused even if it holds digits. On false, taxid is left
// untouched.
bool s_OwnTaxId(const CSeq_id_Handle& idh, int& taxid)
{
    if (idh.Which() != CSeq_id::e_General) {
        return false;
    }
    const CDbtag& dbtag = idh.GetSeqId()->GetGeneral();
    if (dbtag.GetDb() != "TAXID" || !dbtag.GetTag().IsId()) {
        return false;
    }
    taxid = dbtag.GetTag().GetId();
    return true;
}

std::string s_Text(const CSeq_id_Handle& idh)
{
    return idh.AsString();
}

// Raises the find error with the query and the id in its text, for example "CScope::GetGi(<id>):
// sequence not found". It never returns, so callers need no return after it.
[[noreturn]] void s_NotFound(const char* query, const CSeq_id_Handle& idh)
{
    VORN_THROW(CObjMgrException, eFindFailed,
               std::string("CScope::") + query + "(" + s_Text(idh) + "): sequence not found");
}

// Raises eMissingData, which is kept apart from the eFindFailed of s_NotFound: here the sequence
// was found, but it has no value of the kind asked for.
[[noreturn]] void s_NoValue(const char* query, const CSeq_id_Handle& idh,
                            const char* what)
{
    VORN_THROW(CObjMgrException, eMissingData,
               std::string("CScope::") + query + "(" + s_Text(idh) + "): " + what);
}

void s_CheckId(const char* query, const CSeq_id_Handle& idh)
{
    if (!idh) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   std::string("CScope::") + query + "(): null Seq-id handle");
    }
}

// Hashes the residues as IUPAC letters. The single and bulk hash queries both compute through
// here, so a computed hash doesn't depend on which form was called. A change of coding or checksum
// method would make computed hashes disagree with those computed before.
int s_CalcSequenceHash(const CBioseq_Handle& bh)
{
    CChecksum sum(CChecksum::eCRC32ReflectedRaw);
    CSeqVector vec = bh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac,
                                     eNa_strand_unknown);
    std::string block;
    // The loop has no increment because GetSeqData moves the iterator past what it read. The last
    // block may be shorter than the cache size, which is why the block's own size is passed on. An
    // empty sequence adds no bytes.
    for (CSeqVector_CI it(vec, 0); it; ) {
        // whole cache windows at a time
        it.GetSeqData(block, CSeqVector_CI::kCacheSize);
        sum.AddBytes(block.data(), block.size());
    }
    // The checksum is returned as a signed int, so one with its top bit set comes out negative. A
    // negative hash is a normal value, not an error.
    return int(sum.GetChecksum());
}

} // namespace

// One id: its own answer, the scope's bioseq, then the data sources in
// priority order; the first that knows answers.
namespace {

// The settings in which the single queries differ, apart from their callbacks. Each caller fills
// it by position, so reordering the bool fields would silently change what the queries do.
struct SSingleQuery {
    const char* name;
    bool        ask_scope;     // the scope's own bioseqs answer first
    bool        prefetch;      // the prefetch manager is polled per source
    bool        id_in_error;   // the not-found error names the id
};

// Shared walk of the single-id queries. own and from_source report by their bool whether they
// answered and put the value in their second argument; from_scope is called only once a bioseq is
// found, and its result is final. The callbacks may throw for missing data, which ends the query
// at that point.
template<class TValue, class TOwn, class TFromScope, class TFromSource>
TValue s_Single(CScope_Impl& scope, CPriorityTree& tree, CRWLock& config_lock,
                const SSingleQuery& query, const CSeq_id_Handle& idh, int flags,
                TValue not_found, TOwn own, TFromScope from_scope,
                TFromSource from_source)
{
    // The null check comes first because the steps below, own included, read the id.
    s_CheckId(query.name, idh);
    TValue ret = not_found;
    // An id that answers for itself returns here, before the config lock is taken. fAskDataSources
    // skips this step and the scope step, leaving only the data sources.
    if (!(flags & CScope::fAskDataSources) && own(idh, ret)) {
        return ret;
    }
    // Held until return, so from_scope and from_source both run under the read lock. It keeps the
    // data source tree steady while it is walked.
    CReadLockGuard guard(config_lock);
    if (query.ask_scope && !(flags & CScope::fAskDataSources)) {
        SSeqMatch_Scope match;
        CRef<CBioseq_ScopeInfo> info =
            scope.x_FindBioseq_Info(idh, CScope::eGetBioseq_ResolvedOnly, match);
        // An info may exist without a bioseq, and then the walk goes on to the data sources. With
        // a bioseq the search ends even if the value is empty: GetGi returns 0 for a bioseq
        // without a GI and asks no source.
        if (info && info->HasBioseq()) {
            return from_scope(*info);
        }
    }
    for (CPriority_I it(tree); it; ++it) {
        if (query.prefetch) {
            CPrefetchManager::IsActive();
        }
        // The first source to return true ends the walk, so priority order decides between sources
        // that disagree. A source returning false may already have written to ret.
        if (from_source(it->GetDataSource(), ret)) {
            return ret;
        }
    }
    if (flags & CScope::fThrowIfNotFound) {
        if (query.id_in_error) {
            s_NotFound(query.name, idh);
        }
        VORN_THROW(CObjMgrException, eFindFailed,
                   std::string("CScope::") + query.name + "(): sequence not found");
    }
    // Returns not_found rather than ret, since own or a failed source may have overwritten ret.
    // GetSequenceType, for one, stores the source's type before it looks at the found flag.
    return not_found;
}

// For queries an id can't answer from its own text. It leaves the value alone, so ret still holds
// not_found when the walk goes on.
template<class TValue>
bool s_NoOwn(const CSeq_id_Handle&, TValue&)
{
    return false;
}

} // namespace

// A source counts as knowing the id when it yields at least one id. An empty result therefore
// means not found, and there is no separate missing-data error.
CScope_Impl::TIds CScope_Impl::GetIds(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetIds", true, true, true}, idh, flags, TIds(),
                    s_NoOwn<TIds>,
                    [](CBioseq_ScopeInfo& info) { return info.GetIds(); },
                    [&idh](CDataSource& ds, TIds& r) {
                        ds.GetIds(idh, r);
                        return !r.empty();
                    });
}

CSeq_id_Handle CScope_Impl::GetAccVer(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetAccVer", true, true, true}, idh, flags,
                    CSeq_id_Handle(),
                    [](const CSeq_id_Handle& id, CSeq_id_Handle& r) {
                        // An id with accession and version is its own answer; neither the scope
                        // nor a source is asked whether the sequence exists.
                        if (!s_OwnAccVer(id)) return false;
                        r = id;
                        return true;
                    },
                    [&idh, flags](CBioseq_ScopeInfo& info) {
                        CSeq_id_Handle ret = CScope::x_GetAccVer(info.GetIds());
                        // The bioseq is known but has no accession among its ids. Without
                        // fThrowIfNoData the caller gets a null handle, the same value as for a
                        // sequence that isn't found.
                        if (!ret && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetAccVer", idh, "no accession");
                        }
                        return ret;
                    },
                    [&idh, flags](CDataSource& ds, CSeq_id_Handle& r) {
                        CDataLoader::SAccVerFound data = ds.GetAccVer(idh);
                        // found and accession are separate facts. Not found passes the question to
                        // the next source; found without an accession is a final answer, either a
                        // null handle or the missing-data error.
                        if (!data.found) return false;
                        if (!data.accession && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetAccVer", idh, "no accession");
                        }
                        r = data.accession;
                        return true;
                    });
}

// Zero stands both for an unknown sequence and for a known one without a GI. A caller that must
// tell them apart needs the flags: fThrowIfNotFound covers the first case, fThrowIfNoData the
// second.
TGi CScope_Impl::GetGi(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetGi", true, true, true}, idh, flags, TGi(0),
                    s_NoOwn<TGi>,
                    [&idh, flags](CBioseq_ScopeInfo& info) {
                        TGi ret = CScope::x_GetGi(info.GetIds());
                        if (!ret && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetGi", idh, "no GI");
                        }
                        return ret;
                    },
                    [&idh, flags](CDataSource& ds, TGi& r) {
                        CDataLoader::SGiFound data = ds.GetGi(idh);
                        if (!data.found) return false;
                        if (!data.gi && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetGi", idh, "no GI");
                        }
                        r = data.gi;
                        return true;
                    });
}

// An empty label means "no answer" from the id and from a source, so the search goes on. The label
// made from a scope bioseq's ids is returned even if empty. The free function is called as
// objects::GetLabel because the plain name would find this member instead.
std::string CScope_Impl::GetLabel(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetLabel", true, false, false}, idh, flags,
                    std::string(),
                    [](const CSeq_id_Handle& id, std::string& r) {
                        r = GetDirectLabel(id);
                        return !r.empty();
                    },
                    [](CBioseq_ScopeInfo& info) { return objects::GetLabel(info.GetIds()); },
                    [&idh](CDataSource& ds, std::string& r) {
                        r = ds.GetLabel(idh);
                        return !r.empty();
                    });
}

// Two values have special meaning: -1 is an unknown sequence, 0 a known sequence without a tax id.
// Only 0 raises the missing-data error under fThrowIfNoData.
int CScope_Impl::GetTaxId(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetTaxId", true, false, true}, idh, flags, -1,
                    [](const CSeq_id_Handle& id, int& r) { return s_OwnTaxId(id, r); },
                    [&idh, flags](CBioseq_ScopeInfo& info) {
                        // The lock must stay in scope while the object info is read, so it is a
                        // named local and not a temporary in the call below.
                        CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                            info.GetLock(CConstRef<CBioseq_Info>());
                        int ret = lock->GetObjectInfo().GetTaxId();
                        if (!ret && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetTaxId", idh, "no TaxID");
                        }
                        return ret;
                    },
                    [&idh, flags](CDataSource& ds, int& r) {
                        r = ds.GetTaxId(idh);
                        // -1 sends the question to the next source, while 0 falls through and ends
                        // the walk as an answer.
                        if (r == -1) return false;
                        if (!r && (flags & CScope::fThrowIfNoData)) {
                            s_NoValue("GetTaxId", idh, "no TaxID");
                        }
                        return true;
                    });
}

// kInvalidSeqPos marks an unknown length, so a length of 0 is a valid answer and stops the search.
TSeqPos CScope_Impl::GetSequenceLength(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetSequenceLength", true, true, true}, idh, flags,
                    kInvalidSeqPos, s_NoOwn<TSeqPos>,
                    [](CBioseq_ScopeInfo& info) {
                        CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                            info.GetLock(CConstRef<CBioseq_Info>());
                        return lock->GetObjectInfo().GetBioseqLength();
                    },
                    [&idh](CDataSource& ds, TSeqPos& r) {
                        r = ds.GetSequenceLength(idh);
                        return r != kInvalidSeqPos;
                    });
}

// The source's found flag decides, not the type: a source may know the sequence and still report
// eMol_not_set, which is then the answer.
CSeq_inst::TMol CScope_Impl::GetSequenceType(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetSequenceType", true, true, true}, idh, flags,
                    CSeq_inst::TMol(CSeq_inst::eMol_not_set), s_NoOwn<CSeq_inst::TMol>,
                    [](CBioseq_ScopeInfo& info) {
                        CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                            info.GetLock(CConstRef<CBioseq_Info>());
                        return lock->GetObjectInfo().GetInst_Mol();
                    },
                    [&idh](CDataSource& ds, CSeq_inst::TMol& r) {
                        CDataLoader::STypeFound data = ds.GetSequenceType(idh);
                        r = data.mol_type;
                        return data.found;
                    });
}

int CScope_Impl::GetSequenceState(const CSeq_id_Handle& idh, TGetFlags flags)
{
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetSequenceState", true, true, true}, idh, flags,
                    kNotFoundState, s_NoOwn<int>,
                    [](CBioseq_ScopeInfo& info) { return info.GetBlobState(); },
                    [&idh](CDataSource& ds, int& r) {
                        r = ds.GetSequenceState(idh);
                        // Only the NotFound bit sends the walk on. Other state bits are part of
                        // the answer and are returned to the caller unchanged.
                        return !(r & CDataLoader::fBlobState_NotFound);
                    });
}

int CScope_Impl::GetSequenceHash(const CSeq_id_Handle& idh, TGetFlags flags)
{
    // The data sources only: a source that knows the sequence but not its
    // hash has it computed here unless asked not to.
    return s_Single(*this, m_DataSourceTree, m_ConfigLock,
                    SSingleQuery{"GetSequenceHash", false, true, true}, idh, flags, 0,
                    s_NoOwn<int>,
                    [](CBioseq_ScopeInfo&) { return 0; },
                    [this, &idh, flags](CDataSource& ds, int& r) {
                        // The outcome for a found sequence depends on hash_known and the flags: a
                        // known hash is returned, fNoRecompute gives 0 or the missing-data error,
                        // and otherwise the sequence is loaded and hashed. These cases return true
                        // or throw, so later sources are not asked for a hash this one lacks.
                        CDataLoader::SHashFound data = ds.GetSequenceHash(idh);
                        if (!data.found) return false;
                        // Set before the branches so that those without a hash return 0.
                        r = 0;
                        if (data.hash_known) {
                            r = data.hash;
                        } else if (flags & CScope::fNoRecompute) {
                            if (flags & CScope::fThrowIfNoData) {
                                s_NoValue("GetSequenceHash", idh, "no hash");
                            }
                        } else if (CBioseq_Handle bh =
                                   GetBioseqHandle(idh, CScope::eGetBioseq_LoadIfNeeded)) {
                            // Loading and hashing happen inside the source walk, with the config
                            // read lock still held by s_Single. For a long sequence this is by far
                            // the slowest path of the query.
                            r = s_CalcSequenceHash(bh);
                        } else if (flags & CScope::fThrowIfNotFound) {
                            s_NotFound("GetSequenceHash", idh);
                        }
                        return true;
                    });
}

/////////////////////////////////////////////////////////////////////////////
// bulk forms: sorted ids, own answers, the scope's answers, then each data
// source once with every id still open

namespace {

// A null id among many is refused as the single form refuses it: the
// name is the bulk name without its plural ending.
void s_CheckIds(const char* query, const CScope_Impl::TIds& ids)
{
    std::string single(query);
    // Picks the plural ending to cut: "GetSequenceHashes" ends in "hes" and loses two letters to
    // give "GetSequenceHash", while "GetGis" loses one to give "GetGi". A new bulk name with
    // another kind of plural would need its own case here.
    size_t cut = single.size() > 3 && single.compare(single.size() - 3, 3, "hes") == 0
        ? 2 : 1;
    single.erase(single.size() - cut);
    for (const auto& id : ids) {
        s_CheckId(single.c_str(), id);
    }
}

// Counts the ids not yet answered. The bulk queries call it after each source because sources mark
// loaded in place and don't report how many they answered.
size_t s_CountOpen(const std::vector<bool>& loaded)
{
    size_t n = 0;
    for (bool done : loaded) {
        n += !done;
    }
    return n;
}

}

namespace {
// no value check after the walk
struct SNoCheck {
    template<class TValues>
    void operator()(const std::vector<bool>&, const TValues&) const {}
};
}

// Shared walk of the bulk queries, except the one for hashes. ids, loaded and ret run in parallel
// in sorted order, and index i means the same id in each until ret is put back in the caller's
// order at the end. own and from_scope work on one id, from_source on the whole list.
template<class TValue, class TOwn, class TFromScope, class TFromSource,
         class TCheck = SNoCheck>
static void s_Bulk(CScope_Impl& scope, CPriorityTree& tree, CRWLock& config_lock,
                   const char* name, std::vector<TValue>& ret,
                   const CScope_Impl::TIds& unsorted_ids, int flags,
                   TValue not_found, bool lock_always, bool either_throw_flag,
                   TOwn own, TFromScope from_scope, TFromSource from_source,
                   TCheck check = TCheck())
{
    // Runs before ret is touched, so a null id throws with the caller's old contents intact.
    // Errors raised later leave ret partly filled and still in sorted order.
    s_CheckIds(name, unsorted_ids);
    CSortedSeq_ids sorted(unsorted_ids);
    CScope_Impl::TIds ids;
    sorted.GetSortedIds(ids);
    size_t n = ids.size();
    // Ids that stay unanswered keep this value, which is how they appear in the result when no
    // throw flag is set.
    ret.assign(n, not_found);
    std::vector<bool> loaded(n, false);
    size_t remaining = n;
    if (!(flags & CScope::fAskDataSources)) {
        for (size_t i = 0; i < n; ++i) {
            if (own(ids[i], ret[i])) {
                loaded[i] = true;
                --remaining;
            }
        }
    }
    // When the ids have answered everything, the lock is normally skipped. With lock_always it is
    // taken regardless, even for an empty list, and the loops inside then find nothing to do.
    if (remaining || lock_always) {
        CReadLockGuard guard(config_lock);
        if (!(flags & CScope::fAskDataSources)) {
            for (size_t i = 0; i < n; ++i) {
                if (loaded[i]) {
                    continue;
                }
                SSeqMatch_Scope match;
                CRef<CBioseq_ScopeInfo> info = scope.x_FindBioseq_Info(
                    ids[i], CScope::eGetBioseq_ResolvedOnly, match);
                // As in the single form, a bioseq in the scope closes the id even if its value is
                // empty, so no source is asked about it.
                if (info && info->HasBioseq()) {
                    ret[i] = from_scope(*info);
                    loaded[i] = true;
                    --remaining;
                }
            }
        }
        // Each source gets the full list, with loaded telling it which ids are done, and the walk
        // stops once nothing is open. With 5 ids, 2 answered by themselves and 1 by the scope,
        // remaining goes 5, 3, 2; if the first source marks both, the second is never asked.
        for (CPriority_I it(tree); it && remaining; ++it) {
            CPrefetchManager::IsActive();
            from_source(it->GetDataSource(), ids, loaded, ret);
            remaining = s_CountOpen(loaded);
        }
    }
    // The test below fires on any bit shared between flags and the chosen mask. GetAccVers and
    // GetGis use fThrowIfNotFound alone; the other callers use fThrowIfMissing.
    int throw_flags = either_throw_flag ? CScope::fThrowIfMissing
        : CScope::fThrowIfNotFound;
    if (remaining && (flags & throw_flags)) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   std::string("CScope::") + name + "(): some sequences not found");
    }
    // Must come before the order is restored: loaded stays in sorted order, so afterwards
    // loaded[i] and ret[i] would speak of different ids.
    check(loaded, ret);
    sorted.RestoreOrder(ret);
}

void CScope_Impl::GetAccVers(TIds& ret, const TIds& idhs, TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetAccVers", ret, idhs, flags,
           CSeq_id_Handle(), false, false,
           [](const CSeq_id_Handle& id, CSeq_id_Handle& r) {
               if (!s_OwnAccVer(id)) return false;
               r = id;
               return true;
           },
           [](CBioseq_ScopeInfo& info) { return CScope::x_GetAccVer(info.GetIds()); },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded, TIds& r) {
               ds.GetAccVers(ids, loaded, r);
           },
           [flags](const std::vector<bool>& loaded, const TIds& r) {
               for (size_t i = 0; i < r.size(); ++i) {
                   // Looks only at loaded ids, so a null handle left by an unknown sequence isn't
                   // reported as missing data. One found sequence without an accession fails the
                   // whole call.
                   if ((flags & CScope::fThrowIfNoData) && loaded[i] && !r[i]) {
                       VORN_THROW(CObjMgrException, eMissingData,
                                  "CScope::GetAccVers(): some sequences have no acc");
                   }
               }
           });
}

void CScope_Impl::GetGis(TGIs& ret, const TIds& idhs, TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetGis", ret, idhs, flags,
           TGi(0), false, false,
           [](const CSeq_id_Handle& id, TGi& r) {
               // A GI id is its own answer; its packed value is the GI, so nothing is looked up
               // for it.
               if (!id.IsGi()) return false;
               r = TGi(id.GetPacked());
               return true;
           },
           [](CBioseq_ScopeInfo& info) { return CScope::x_GetGi(info.GetIds()); },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded, TGIs& r) {
               ds.GetGis(ids, loaded, r);
           },
           [flags](const std::vector<bool>& loaded, const TGIs& r) {
               for (size_t i = 0; i < r.size(); ++i) {
                   // Zero in a loaded slot means a found sequence without a GI. Zero in an open
                   // slot is an unknown sequence and is passed over.
                   if ((flags & CScope::fThrowIfNoData) && loaded[i] && !r[i]) {
                       VORN_THROW(CObjMgrException, eMissingData,
                                  "CScope::GetGis(): some sequences have no GI");
                   }
               }
           });
}

// An id whose direct label is empty stays open and goes on to the scope and the sources. No check
// is passed, so a loaded id may come back with an empty label.
void CScope_Impl::GetLabels(TLabels& ret, const TIds& idhs, TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetLabels", ret, idhs, flags,
           std::string(), false, true,
           [](const CSeq_id_Handle& id, std::string& r) {
               r = GetDirectLabel(id);
               return !r.empty();
           },
           [](CBioseq_ScopeInfo& info) { return objects::GetLabel(info.GetIds()); },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded, TLabels& r) {
               ds.GetLabels(ids, loaded, r);
           });
}

// Open ids stay at -1. A loaded id may hold 0 for a sequence without a tax id, and that 0 is
// returned without an error.
void CScope_Impl::GetTaxIds(TTaxIds& ret, const TIds& idhs, TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetTaxIds", ret, idhs, flags,
           -1, false, true,
           [](const CSeq_id_Handle& id, int& r) { return s_OwnTaxId(id, r); },
           [](CBioseq_ScopeInfo& info) {
               CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                   info.GetLock(CConstRef<CBioseq_Info>());
               return lock->GetObjectInfo().GetTaxId();
           },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded, TTaxIds& r) {
               ds.GetTaxIds(ids, loaded, r);
           });
}

// An id can't tell its length, so own refuses each one and the answers come from the scope or the
// sources. Ids still open keep kInvalidSeqPos.
void CScope_Impl::GetSequenceLengths(TSequenceLengths& ret, const TIds& idhs,
                                     TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetSequenceLengths", ret, idhs,
           flags, kInvalidSeqPos, true, true,
           [](const CSeq_id_Handle&, TSeqPos&) { return false; },
           [](CBioseq_ScopeInfo& info) {
               CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                   info.GetLock(CConstRef<CBioseq_Info>());
               return lock->GetObjectInfo().GetBioseqLength();
           },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded,
              TSequenceLengths& r) { ds.GetSequenceLengths(ids, loaded, r); });
}

// eMol_not_set can mean an unknown sequence or a known one with no type set; the result vector
// alone doesn't tell which.
void CScope_Impl::GetSequenceTypes(TSequenceTypes& ret, const TIds& idhs,
                                   TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetSequenceTypes", ret, idhs,
           flags, CSeq_inst::TMol(CSeq_inst::eMol_not_set), true, true,
           [](const CSeq_id_Handle&, CSeq_inst::TMol&) { return false; },
           [](CBioseq_ScopeInfo& info) {
               CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                   info.GetLock(CConstRef<CBioseq_Info>());
               return lock->GetObjectInfo().GetInst_Mol();
           },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded,
              TSequenceTypes& r) { ds.GetSequenceTypes(ids, loaded, r); });
}

// Ids that no source marks keep kNotFoundState, the same value GetSequenceState returns for an
// unknown sequence.
void CScope_Impl::GetSequenceStates(TSequenceStates& ret, const TIds& idhs,
                                    TGetFlags flags)
{
    s_Bulk(*this, m_DataSourceTree, m_ConfigLock, "GetSequenceStates", ret, idhs,
           flags, kNotFoundState, true, true,
           [](const CSeq_id_Handle&, int&) { return false; },
           [](CBioseq_ScopeInfo& info) {
               CScopeInfo_Ref<CBioseq_ScopeInfo> lock =
                   info.GetLock(CConstRef<CBioseq_Info>());
               return lock->GetBlobState();
           },
           [](CDataSource& ds, const TIds& ids, std::vector<bool>& loaded,
              TSequenceStates& r) { ds.GetSequenceStates(ids, loaded, r); });
}

// Walks the sources itself instead of using s_Bulk, because a hash needs a second mark per id:
// loaded says the sequence was found, known says its hash came with it. Neither the ids nor the
// scope's bioseqs are asked first.
void CScope_Impl::GetSequenceHashes(TSequenceStates& ret, const TIds& idhs,
                                    TGetFlags flags)
{
    s_CheckIds("GetSequenceHashes", idhs);
    CSortedSeq_ids sorted(idhs);
    TIds ids;
    sorted.GetSortedIds(ids);
    size_t n = ids.size();
    ret.assign(n, 0);
    std::vector<bool> loaded(n, false), known(n, false);
    // Taken at function level, so it covers the source walk and also the loading and hashing after
    // it.
    CReadLockGuard guard(m_ConfigLock);
    size_t remaining = n;
    for (CPriority_I it(m_DataSourceTree); it && remaining; ++it) {
        CPrefetchManager::IsActive();
        it->GetDataSource().GetSequenceHashes(ids, loaded, ret, known);
        remaining = s_CountOpen(loaded);
    }
    if (!(flags & CScope::fNoRecompute)) {
        for (size_t i = 0; i < n; ++i) {
            // Only found sequences without a hash are computed. Ids not found keep 0 and are left
            // to the check at the end; known hashes are kept as they are, even if 0.
            if (!loaded[i] || known[i]) {
                continue;
            }
            CBioseq_Handle bh = GetBioseqHandle(ids[i], CScope::eGetBioseq_LoadIfNeeded);
            if (bh) {
                ret[i] = s_CalcSequenceHash(bh);
            }
            else if (flags & CScope::fThrowIfNoData) {
                // Names the single query and the one id that failed, not the whole list. With
                // fNoRecompute this loop is skipped, so unknown hashes then stay 0 without an
                // error.
                s_NoValue("GetSequenceHash", ids[i], "no hash");
            }
        }
    }
    // remaining dates from the source walk; hashing doesn't change it. This test comes after the
    // computing, so a call that ends in this error has already paid for the hashes of the
    // sequences it did find.
    if (remaining && (flags & CScope::fThrowIfMissing)) {
        VORN_THROW(CObjMgrException, eFindFailed,
                   "CScope::GetSequenceHashes(): some sequences not found");
    }
    // Only ret is put back in the caller's order; loaded and known stay sorted, so code that reads
    // them together with ret belongs above this line.
    sorted.RestoreOrder(ret);
}

} // namespace objects
} // namespace vorn
