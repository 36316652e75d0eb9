#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_INFO__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_INFO__HPP

/// @file blob_info.hpp
/// Immutable, shared lists of a sequence's ids and blobs, what a blob holds,
/// and the contents-mask and blob-state bits.

#include <corelib/vornobj.hpp>
#include <corelib/vorn_ownership.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CID2S_Seq_annot_Info;
struct SAnnotSelector;

/// What a blob holds.
enum EBlobContents {
    fContents_core          = 0x0001,
    fContents_other         = 0x0002,
    fContents_seq           = 0x000C,
    fContents_int_feat      = 0x0010,
    fContents_ext_feat      = 0x0020,
    fContents_orphan_feat   = 0x0040,
    fContents_int_align     = 0x0080,
    fContents_ext_align     = 0x0100,
    fContents_orphan_align  = 0x0200,
    fContents_int_graph     = 0x0400,
    fContents_ext_graph     = 0x0800,
    fContents_orphan_graph  = 0x1000,
    fContents_named_feat    = 0x2000,
    fContents_named_align   = 0x4000,
    fContents_named_graph   = 0x8000,

    fContents_main          = 0x049F,
    fContents_annot         = 0x0490,
    fContents_external      = 0x0920,
    fContents_named         = 0xE000,
    fContents_ext_or_named  = 0xE920,
    fContents_orphan_annot  = 0x1240,
    fContents_all           = 0xFFFF
};

/// The state of a sequence or blob as the services report it.
enum EBlobStateBits {
    fBlobState_suppressed_temp = 0x0001,
    fBlobState_suppressed      = 0x0002,
    fBlobState_dead            = 0x0004,
    fBlobState_protected       = 0x0008,
    fBlobState_withdrawn       = 0x0010,
    fBlobState_no_data         = 0x0020,
    fBlobState_not_found       = 0x0080,
    fBlobState_other_error     = 0x0100
};

/// The state of a list nobody has given one yet.
const int kBlobStateUnset = -256;


class CFixedSeq_ids
{
public:
    typedef std::vector<CSeq_id_Handle> TList;
    typedef TList::const_iterator const_iterator;

    CFixedSeq_ids(void);
    explicit CFixedSeq_ids(int state);
    CFixedSeq_ids(const TList& ids, int state = kBlobStateUnset);
    CFixedSeq_ids(EVornOwnership ownership, TList& ids, int state = kBlobStateUnset);

    int GetState(void) const { return m_State; }
    void SetState(int state) { m_State = state; }
    void SetNotFound(void);
    bool IsFound(void) const { return !(m_State & fBlobState_not_found); }

    const TList& Get(void) const { return m_Ref->m_Data; }
    bool empty(void) const { return Get().empty(); }
    size_t size(void) const { return Get().size(); }
    const_iterator begin(void) const { return Get().begin(); }
    const_iterator end(void) const { return Get().end(); }
    const CSeq_id_Handle& operator[](size_t i) const { return Get()[i]; }

    CDataLoader::SGiFound FindGi(void) const;
    CDataLoader::SAccVerFound FindAccVer(void) const;
    std::string FindLabel(void) const;

private:
    struct SList : public CObject {
        TList m_Data;
    };
    int              m_State;
    CConstRef<SList> m_Ref;
};

std::ostream& operator<<(std::ostream& out, const CFixedSeq_ids& ids);


class CBlob_Annot_Info : public CObject
{
public:
    typedef std::set<std::string> TNamedAnnotNames;
    typedef std::vector<CConstRef<CID2S_Seq_annot_Info> > TAnnotInfo;

    CBlob_Annot_Info(void);
    ~CBlob_Annot_Info(void) override;

    const TNamedAnnotNames& GetNamedAnnotNames(void) const { return m_NamedAnnotNames; }
    void AddNamedAnnotName(const std::string& name);
    const TAnnotInfo& GetAnnotInfo(void) const { return m_AnnotInfo; }
    void AddAnnotInfo(const CID2S_Seq_annot_Info& info);

    bool Matches(const SAnnotSelector* sel) const;

private:
    TNamedAnnotNames m_NamedAnnotNames;
    TAnnotInfo       m_AnnotInfo;
};


class CBlob_Info
{
public:
    typedef int TContentsMask;

    CBlob_Info(void);
    CBlob_Info(CConstRef<CBlob_id> blob_id, TContentsMask contents);

    explicit operator bool(void) const { return m_Blob_id.NotNull(); }
    const CConstRef<CBlob_id>& GetBlob_id(void) const { return m_Blob_id; }
    TContentsMask GetContentsMask(void) const { return m_Contents; }
    const CConstRef<CBlob_Annot_Info>& GetAnnotInfo(void) const { return m_AnnotInfo; }
    void SetAnnotInfo(CRef<CBlob_Annot_Info>& info);

    bool Matches(TContentsMask mask, const SAnnotSelector* sel) const;

private:
    CConstRef<CBlob_id>         m_Blob_id;
    TContentsMask               m_Contents;
    CConstRef<CBlob_Annot_Info> m_AnnotInfo;
};


class CFixedBlob_ids
{
public:
    typedef std::vector<CBlob_Info> TList;
    typedef TList::const_iterator const_iterator;

    CFixedBlob_ids(void);
    explicit CFixedBlob_ids(int state);
    CFixedBlob_ids(const TList& infos, int state = kBlobStateUnset);
    CFixedBlob_ids(EVornOwnership ownership, TList& infos, int state = kBlobStateUnset);

    int GetState(void) const { return m_State; }
    void SetState(int state) { m_State = state; }
    void SetNotFound(void);
    bool IsFound(void) const { return !(m_State & fBlobState_not_found); }

    const TList& Get(void) const { return m_Ref->m_Data; }
    bool empty(void) const { return Get().empty(); }
    size_t size(void) const { return Get().size(); }
    const_iterator begin(void) const { return Get().begin(); }
    const_iterator end(void) const { return Get().end(); }
    const CBlob_Info& operator[](size_t i) const { return Get()[i]; }

private:
    struct SList : public CObject {
        TList m_Data;
    };
    int              m_State;
    CConstRef<SList> m_Ref;
};

std::ostream& operator<<(std::ostream& out, const CFixedBlob_ids& ids);

} // namespace objects
} // namespace vorn

#endif
