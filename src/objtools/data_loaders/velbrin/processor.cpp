/*
 * Supplies what the blob processors share: opening streams, read hooks that pack repeated strings,
 * magic numbers, statistics and the shifting of gis by a configured offset. ProcessStream wraps
 * raw input in an object stream and passes it to ProcessObjStream, which derived processors
 * override. Hooks are attached to a single stream and so must be set before objects are read from
 * it. The gi offset is read once per process and applied in place to whole object trees, with the
 * sign depending on whether data goes to or comes from the object manager.
 */
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id1/ID1blob_info.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/id1/ID1server_maxcomplex.hpp>
#include <objects/id1/ID1server_request.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Bioseq_Ids.hpp>
#include <objects/seqsplit/ID2S_Chunk_Data.hpp>
#include <objects/seqsplit/ID2S_Gi_Interval.hpp>
#include <objects/seqsplit/ID2S_Gi_Ints.hpp>
#include <objects/seqsplit/ID2S_Gi_Range.hpp>
#include <objects/seqsplit/ID2S_Seq_loc.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/pack_string.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include <climits>

namespace vorn {
namespace objects {

// TryStringPack also writes this parameter, so a false value can mean that packing turned out to
// be unavailable and not that it was configured off.
VORN_PARAM_DECL(bool, VELBRIN, SNP_PACK_STRINGS);
VORN_PARAM_DEF_EX(bool, VELBRIN, SNP_PACK_STRINGS, true, fParam_NoThread,
                  VELBRIN_SNP_PACK_STRINGS);
VORN_PARAM_DECL(bool, VELBRIN, USE_MEMORY_POOL);
VORN_PARAM_DEF_EX(bool, VELBRIN, USE_MEMORY_POOL, true, fParam_NoThread,
                  VELBRIN_USE_MEMORY_POOL);
VORN_PARAM_DECL(Int8, VELBRIN, GI_OFFSET);
VORN_PARAM_DEF_EX(Int8, VELBRIN, GI_OFFSET, 0, fParam_NoThread, VELBRIN_GI_OFFSET);
VORN_PARAM_DECL(bool, VELBRIN, SNP_SPLIT);
VORN_PARAM_DEF_EX(bool, VELBRIN, SNP_SPLIT, true, fParam_NoThread, VELBRIN_SNP_SPLIT);
VORN_PARAM_DECL(bool, VELBRIN, SNP_TABLE);
VORN_PARAM_DEF_EX(bool, VELBRIN, SNP_TABLE, true, fParam_NoThread, VELBRIN_SNP_TABLE);

namespace {

// A gi of 0 means "none" and never moves; a sum outside the gi range
// would turn one sequence into another, so such a gi stays as it is.
bool s_OffsetGi(TGi& gi, int delta)
{
    if (gi == 0 || delta == 0) {
        return false;
    }
    // The sum is formed in 64 bits, so it cannot overflow before the range test. Gi 5 with offset
    // -5 gives 0, which would read as "none", so the gi stays 5.
    Int8 sum = Int8(gi) + delta;
    if (sum < INT_MIN || sum > INT_MAX || sum == 0) {
        ERR_POST_XX(1412, 1, Warning << "CProcessor: gi " << gi << " + offset " << delta
                    << " is out of range; left unchanged");
        return false;
    }
    gi = TGi(sum);
    return true;
}

// Serves classes whose gi is read and written through separate accessors. The setter runs only
// when s_OffsetGi changed the value, so an object with gi 0 or an out-of-range sum is not written
// to.
template<class TObject, class TGetter, class TSetter>
void s_OffsetMember(TObject& obj, int delta, TGetter get, TSetter set)
{
    TGi gi = (obj.*get)();
    if (s_OffsetGi(gi, delta)) {
        (obj.*set)(gi);
    }
}

// The hook is local to the given stream, so other streams reading the same type are unaffected.
// The member is looked up by its name in the serialized type.
void s_AddMemberHook(CObjectIStream& in, TTypeInfo type, const char* member,
                     CPackStringClassHook* hook)
{
    CObjectTypeInfo info(type);
    CObjectTypeInfoMI(info, info.FindMemberIndex(member)).SetLocalReadHook(in, hook);
}

void s_AddVariantHook(CObjectIStream& in, TTypeInfo type, const char* variant,
                      CPackStringChoiceHook* hook)
{
    CObjectTypeInfo info(type);
    CObjectTypeInfoCV(info.GetChoiceTypeInfo(), info.FindVariantIndex(variant))
        .SetLocalReadHook(in, hook);
}

} // namespace


// Handles input in binary ASN.1 form. The caller keeps ownership of the stream, as eNoOwnership
// says. A processor that overrides neither this method nor ProcessObjStream ends in the exception
// thrown below.
void CProcessor::ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                               TChunkId chunk_id, std::istream& stream) const
{
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnBinary, stream,
                                                            eNoOwnership));
    ProcessObjStream(result, blob_id, chunk_id, *in);
    in->Close();
}

void CProcessor::ProcessObjStream(CReaderRequestResult& /*result*/,
                                  const TBlobId& /*blob_id*/, TChunkId /*chunk_id*/,
                                  CObjectIStream& /*obj_stream*/) const
{
    VORN_THROW(CLoaderException, eLoaderFailed,
               "CProcessor::ProcessObjStream() is not implemented");
}

void CProcessor::RegisterAllProcessors(CReadDispatcher& dispatcher)
{
    // The annotation-info kind is never made: its one operation is static.
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ID1(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ID1_SNP(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_SE(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_SE_SNP(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_St_SE(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_St_SE_SNPT(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ID2(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ID2_Split(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ID2AndSkel(dispatcher)));
    dispatcher.InsertProcessor(CRef<CProcessor>(new CProcessor_ExtAnnot(dispatcher)));
}

// Packs four characters into a number, first character highest: "ID2s" becomes 0x49443273. A
// shorter tag is repeated to fill the four bytes, so "AB" gives 0x41424142, and characters after
// the fourth are ignored.
Uint4 CProcessor::MakeMagic(const char* tag)
{
    Uint4 magic = 0;
    const char* p = tag;
    for (int i = 0; i < 4; ++i) {
        if (!*p) {
            p = tag;
        }
        magic = (magic << 8) | Uint4(static_cast<unsigned char>(*p));
        // With an empty tag p already points at the terminator after the wrap; stepping on would
        // read past the string.
        if (*p) {
            ++p;
        }
    }
    return magic;
}

bool CProcessor::TryStringPack(void)
{
    typedef VORN_PARAM_TYPE(VELBRIN, SNP_PACK_STRINGS) TParam;
    if (!TParam::GetDefault()) {
        return false;
    }
    // A failed attempt is stored in the parameter, so later calls return at the first test and do
    // not try again.
    if (!CPackString::TryStringPack()) {
        TParam::SetDefault(false);
        return false;
    }
    return true;
}

// This switch is only read, so one static parameter object is enough. TryStringPack works on the
// parameter's default because it may have to change it.
bool CProcessor::TrySNPSplit(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, SNP_SPLIT)> s_Value;
    return s_Value->Get();
}

bool CProcessor::TrySNPTable(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, SNP_TABLE)> s_Value;
    return s_Value->Get();
}

void CProcessor::SetSeqEntryReadHooks(CObjectIStream& in)
{
    if (TryStringPack()) {
        s_AddVariantHook(in, CObject_id::GetTypeInfo(), "str", new CPackStringChoiceHook);
        s_AddMemberHook(in, CImp_feat::GetTypeInfo(), "key", new CPackStringClassHook(32, 128));
        s_AddMemberHook(in, CDbtag::GetTypeInfo(), "db", new CPackStringClassHook);
        s_AddMemberHook(in, CVb_qual::GetTypeInfo(), "qual", new CPackStringClassHook);
    }
    // The memory pool does not depend on string packing and is switched on even when no hooks were
    // set.
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, USE_MEMORY_POOL)> s_UsePool;
    if (s_UsePool->Get()) {
        in.UseMemoryPool();
    }
}

void CProcessor::SetSNPReadHooks(CObjectIStream& in)
{
    // Without packing there is nothing to set up, as the memory pool is left to
    // SetSeqEntryReadHooks. Compared with that method, this one also packs qualifier values and
    // feature comments.
    if (!TryStringPack()) {
        return;
    }
    s_AddMemberHook(in, CVb_qual::GetTypeInfo(), "qual", new CPackStringClassHook);
    s_AddMemberHook(in, CVb_qual::GetTypeInfo(), "val", new CPackStringClassHook(4, 128));
    s_AddMemberHook(in, CImp_feat::GetTypeInfo(), "key", new CPackStringClassHook(32, 128));
    s_AddVariantHook(in, CObject_id::GetTypeInfo(), "str", new CPackStringChoiceHook);
    s_AddMemberHook(in, CDbtag::GetTypeInfo(), "db", new CPackStringClassHook);
    s_AddMemberHook(in, CSeq_feat::GetTypeInfo(), "comment", new CPackStringClassHook);
}

int CProcessor::GetGiOffset(void)
{
    // The lambda runs once, on the first call, and concurrent first calls wait for it. Changing
    // the parameter after that has no effect, so all objects in a process are shifted by the same
    // amount.
    static const int s_Offset = [] {
        Int8 value;
        {
            typedef VORN_PARAM_TYPE(VELBRIN, GI_OFFSET) TParam;
            value = TParam::GetDefault();
        }
        // Cutting a wider offset to a gi would shift by some other amount.
        if (value < INT_MIN || value > INT_MAX) {
            ERR_POST_XX(1412, 2, Error << "CProcessor: GI_OFFSET " << value
                        << " does not fit a gi; no offset is applied");
            return 0;
        }
        return int(value);
    }();
    return s_Offset;
}

// Returns true only if the id was changed. Besides plain gis it knows two kinds of general ids
// that carry a number to shift, recognized by their database name without regard to case; others
// stay as they are.
bool CProcessor::OffsetId(CSeq_id& id, int delta)
{
    if (delta == 0) {
        return false;
    }
    if (id.IsGi()) {
        TGi gi = id.GetGi();
        if (!s_OffsetGi(gi, delta)) {
            return false;
        }
        id.SetGi(gi);
        return true;
    }
    if (!id.IsGeneral()) {
        return false;
    }
    CDbtag& dbtag = id.SetGeneral();
    if (!dbtag.IsSetTag() || !dbtag.IsSetDb()) {
        return false;
    }
    CObject_id& tag = dbtag.SetTag();
    const std::string& db = dbtag.GetDb();
    if (tag.IsStr() && NStr::EqualNocase(db, "NAnnot")) {
        const std::string& str = tag.GetStr();
        size_t colon = str.find(':');
        if (colon == std::string::npos) {
            return false;
        }
        // Only the digits before the colon are the gi: with offset 5, "100:abc" becomes "105:abc".
        // A parsed value of 0 counts as no gi, so the id is left alone.
        TGi gi = NStr::StringToInt(CTempString(str.data(), colon),
                                   NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly);
        if (!s_OffsetGi(gi, delta)) {
            return false;
        }
        // str refers to the string inside tag, so the new text is built completely before SetStr
        // replaces it.
        tag.SetStr(NStr::IntToString(gi) + str.substr(colon));
        return true;
    }
    // The length test ensures that six characters exist before they are compared. What follows the
    // colon does not matter, so this is a prefix match, unlike the full match on "NAnnot" above.
    if (db.size() > 5 && NStr::EqualNocase(CTempString(db.data(), 6), "ANNOT:")) {
        CObject_id::TId8 value = 0;
        if (tag.GetIdType(value) != CObject_id::e_Id || value == 0) {
            return false;
        }
        Int8 sum = value + delta;
        if ((delta > 0 && sum < value) || (delta < 0 && sum > value) || sum == 0) {
            return false;
        }
        tag.SetId8(sum);
        return true;
    }
    return false;
}

bool CProcessor::OffsetId(CSeq_id_Handle& handle, int delta)
{
    if (delta == 0 || !handle) {
        return false;
    }
    if (handle.IsGi()) {
        TGi gi = handle.GetSeqId()->GetGi();
        if (!s_OffsetGi(gi, delta)) {
            return false;
        }
        handle = CSeq_id_Handle::GetHandle(gi);
        return true;
    }
    if (handle.Which() != CSeq_id::e_General) {
        return false;
    }
    // An id behind a handle is not modified in place, since other handles may refer to it. The
    // copy is shifted and a new handle made from it; the type test above saves the copy for ids
    // that can never change.
    CSeq_id copy;
    copy.Assign(*handle.GetSeqId());
    if (!OffsetId(copy, delta)) {
        return false;
    }
    handle = CSeq_id_Handle::GetHandle(copy);
    return true;
}

// Shifts the gis in the whole tree below the object, in place. Sequence ids are covered by the
// first pass, but many request, reply and split-info types keep a gi as a plain number, so each of
// those types needs its own pass. A type left out here would keep its old numbers. Calling this
// twice shifts twice.
void CProcessor::OffsetAllGis(CBeginInfo<CObjectInfo> object, int delta)
{
    if (delta == 0) {
        return;
    }
    for (CTypeIterator<CSeq_id> it(object); it; ++it) {
        OffsetId(*it, delta);
    }
    for (CTypeIterator<CID1server_request> it(object); it; ++it) {
        CID1server_request& req = *it;
        // The current variant is tested before its mutable accessor is used, so a request of
        // another kind is neither shifted nor turned into a gi request.
        switch (req.Which()) {
        case CID1server_request::e_Getseqidsfromgi:
            s_OffsetGi(req.SetGetseqidsfromgi(), delta);
            break;
        case CID1server_request::e_Getgihist:
            s_OffsetGi(req.SetGetgihist(), delta);
            break;
        case CID1server_request::e_Getgirev:
            s_OffsetGi(req.SetGetgirev(), delta);
            break;
        case CID1server_request::e_Getgistate:
            s_OffsetGi(req.SetGetgistate(), delta);
            break;
        default:
            break;
        }
    }
    for (CTypeIterator<CID1server_maxcomplex> it(object); it; ++it) {
        // The cast picks the setter that takes a gi from among the overloads; without it the
        // member pointer would be ambiguous for the template.
        s_OffsetMember(*it, delta, &CID1server_maxcomplex::GetGi,
                       static_cast<void (CID1server_maxcomplex::*)(TGi)>(
                           &CID1server_maxcomplex::SetGi));
    }
    for (CTypeIterator<CID1server_back> it(object); it; ++it) {
        if (it->IsGotgi()) {
            s_OffsetGi(it->SetGotgi(), delta);
        }
    }
    for (CTypeIterator<CID1blob_info> it(object); it; ++it) {
        s_OffsetMember(*it, delta, &CID1blob_info::GetGi,
                       static_cast<void (CID1blob_info::*)(TGi)>(&CID1blob_info::SetGi));
    }
    for (CTypeIterator<CID2S_Seq_loc> it(object); it; ++it) {
        if (it->IsWhole_gi()) {
            s_OffsetGi(it->SetWhole_gi(), delta);
        }
    }
    for (CTypeIterator<CID2S_Gi_Range> it(object); it; ++it) {
        // Only the start moves, and the rest of the range is left as it is.
        s_OffsetMember(*it, delta, &CID2S_Gi_Range::GetStart,
                       static_cast<void (CID2S_Gi_Range::*)(TGi)>(&CID2S_Gi_Range::SetStart));
    }
    for (CTypeIterator<CID2S_Gi_Interval> it(object); it; ++it) {
        s_OffsetMember(*it, delta, &CID2S_Gi_Interval::GetGi,
                       static_cast<void (CID2S_Gi_Interval::*)(TGi)>(
                           &CID2S_Gi_Interval::SetGi));
    }
    for (CTypeIterator<CID2S_Gi_Ints> it(object); it; ++it) {
        s_OffsetMember(*it, delta, &CID2S_Gi_Ints::GetGi,
                       static_cast<void (CID2S_Gi_Ints::*)(TGi)>(&CID2S_Gi_Ints::SetGi));
    }
    for (CTypeIterator<CID2S_Bioseq_Ids> it(object); it; ++it) {
        for (auto& elem : it->Set()) {
            if (elem->IsGi()) {
                s_OffsetGi(elem->SetGi(), delta);
            }
        }
    }
    for (CTypeIterator<CID2S_Chunk_Data> it(object); it; ++it) {
        // The presence test comes first, because GetId is meaningful only on a chunk that has an
        // id.
        if (it->IsSetId() && it->GetId().IsGi()) {
            s_OffsetGi(it->SetId().SetGi(), delta);
        }
    }
}

void CProcessor::OffsetAllGis(CTSE_SetObjectInfo& set_info, int delta)
{
    if (delta == 0) {
        return;
    }
    // SNP tables sit beside the object tree and are not reached by the type iterators above, so
    // they have to be shifted separately. Annotations without such a table are skipped.
    for (auto& annot : set_info.m_Seq_annot_InfoMap) {
        if (annot.second.m_SNP_annot_Info) {
            annot.second.m_SNP_annot_Info->OffsetGi(delta);
        }
    }
}

// The object and its SNP tables get the same offset in one call, because shifting only one of them
// would leave the tables pointing at other sequences. A null set_info means there are no tables to
// shift.
void CProcessor::OffsetAllGisToOM(CBeginInfo<CObjectInfo> object, CTSE_SetObjectInfo* set_info)
{
    int offset = GetGiOffset();
    if (offset != 0) {
        OffsetAllGis(object, offset);
        if (set_info) {
            OffsetAllGis(*set_info, offset);
        }
    }
}

void CProcessor::OffsetAllGisFromOM(CBeginInfo<CObjectInfo> object)
{
    OffsetAllGis(object, -GetGiOffset());
}

void CProcessor::LogStat(CReaderRequestResultRecursion& recursion, const TBlobId& blob_id,
                         CVBRequestStatistics::EStatType stat_type, const char* descr,
                         double size)
{
    // The command object exists only for this call: it carries the description and blob id that
    // CReadDispatcher::LogStat needs. The overload below adds the chunk id.
    CCommandParseBlob command(recursion.GetResult(), stat_type, descr, blob_id);
    CReadDispatcher::LogStat(command, recursion, size);
}

void CProcessor::LogStat(CReaderRequestResultRecursion& recursion, const TBlobId& blob_id,
                         TChunkId chunk_id, CVBRequestStatistics::EStatType stat_type,
                         const char* descr, double size)
{
    CCommandParseBlob command(recursion.GetResult(), stat_type, descr, blob_id, chunk_id);
    CReadDispatcher::LogStat(command, recursion, size);
}


std::string CCommandParseBlob::GetStatDescription(void) const
{
    std::string text = std::string(m_Descr) + " " + m_BlobId->ToString();
    // The chunk is appended only for a real chunk number: chunk 12 gives the description, a space,
    // the blob id and ".12". Negative ids and INT_MAX leave just the blob id.
    if (m_ChunkId >= 0 && m_ChunkId != INT_MAX) {
        text += "." + NStr::IntToString(m_ChunkId);
    }
    return text;
}


CProcessor::EType CProcessor_ID2::GetType(void) const
{
    return eType_ID2;
}

Uint4 CProcessor_ID2::GetMagic(void) const
{
    // Computed on the first call and kept, as the value depends only on the tag. Letter case
    // counts, because the raw character codes are packed.
    static const Uint4 s_Magic = MakeMagic("ID2s");
    return s_Magic;
}

CProcessor::EType CProcessor_ID2_Split::GetType(void) const
{
    return eType_ID2_Split;
}

Uint4 CProcessor_ID2_Split::GetMagic(void) const
{
    // Gives 0x49327370, which differs from the magic of CProcessor_ID2AndSkel only in its last
    // byte, so a comparison has to use all four bytes.
    static const Uint4 s_Magic = MakeMagic("I2sp");
    return s_Magic;
}

CProcessor::EType CProcessor_ID2AndSkel::GetType(void) const
{
    return eType_ID2AndSkel;
}

Uint4 CProcessor_ID2AndSkel::GetMagic(void) const
{
    // Gives 0x49327373. Changing any of these tags changes the number, and data marked with the
    // old one would no longer match.
    static const Uint4 s_Magic = MakeMagic("I2ss");
    return s_Magic;
}

} // namespace objects
} // namespace vorn
