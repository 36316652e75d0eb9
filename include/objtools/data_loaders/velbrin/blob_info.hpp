/*
 * Carries answers about a sequence, its ids or its blobs, in lists that are cheap to copy: copies
 * share one item vector, and each has its own state. Items are fixed at construction and
 * afterwards reachable only as const, so no copy can alter what another sees. A list built from an
 * empty vector is marked not found at once, which sets it apart from a default-constructed list,
 * whose state is still unset. Blob list entries pair a blob id with a mask of contents bits and
 * optional annotation details, against which a selector can be matched.
 */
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

// Forward declared only, so code that looks inside one of these must include its header itself.
class CID2S_Seq_annot_Info;
struct SAnnotSelector;

/// What a blob holds.
enum EBlobContents {
    fContents_core          = 0x0001,
    fContents_other         = 0x0002,
    // Covers two bits, 0x0004 and 0x0008, unlike the other basic kinds, which have one each.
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

    // The values from here on are unions of the bits above and must be kept in step with them. For
    // example, core, other, seq and the three int kinds give 0x000F | 0x0010 | 0x0080 | 0x0400 =
    // 0x049F.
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
    // Separate bits that are combined with OR, so one state can be both dead and withdrawn: 0x0004
    // | 0x0010 = 0x0014.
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


/// An immutable list shared by its copies, with the state of the answer
/// that gave it; an empty list is an answer that found nothing.
template<class TItem>
class CFixedList
{
public:
    typedef std::vector<TItem> TList;
    typedef typename TList::const_iterator const_iterator;

    CFixedList(void) : m_State(kBlobStateUnset), m_Ref(new SList) {}
    // The result is an empty list that is not found whatever the state passed: 0x0002 becomes
    // 0x0002 | 0x00A0 = 0x00A2.
    explicit CFixedList(int state) : m_State(state), m_Ref(new SList) { SetNotFound(); }
    CFixedList(const TList& items, int state = kBlobStateUnset)
        : m_State(state)
    {
        CRef<SList> list(new SList);
        list->m_Data = items;
        x_Init(list);
    }
    CFixedList(EVornOwnership ownership, TList& items, int state = kBlobStateUnset)
        : m_State(state)
    {
        CRef<SList> list(new SList);
        // Swapping with the new, empty vector avoids copying the items and leaves the caller's
        // vector empty.
        if (ownership == eTakeOwnership) {
            list->m_Data.swap(items);
        } else {
            list->m_Data = items;
        }
        x_Init(list);
    }

    int GetState(void) const { return m_State; }
    // Changes this copy's state only; other copies of the list keep theirs.
    void SetState(int state) { m_State = state; }
    void SetNotFound(void)
    {
        const int not_found = fBlobState_not_found | fBlobState_no_data;
        // The unset value is replaced, not combined, because -256 has all its high bits set and OR
        // would carry them into the result. The items are left alone.
        m_State = m_State == kBlobStateUnset ? not_found : (m_State | not_found);
    }
    // True for an unset state as well, since bit 0x0080 is clear in -256; it does not prove that
    // an answer has arrived.
    bool IsFound(void) const { return !(m_State & fBlobState_not_found); }

    const TList& Get(void) const { return m_Ref->m_Data; }
    bool empty(void) const { return Get().empty(); }
    size_t size(void) const { return Get().size(); }
    const_iterator begin(void) const { return Get().begin(); }
    const_iterator end(void) const { return Get().end(); }
    const TItem& operator[](size_t i) const { return Get()[i]; }

private:
    struct SList : public CObject {
        TList m_Data;
    };
    void x_Init(const CRef<SList>& list)
    {
        // Must come before the empty() test, which reads through m_Ref; until this assignment the
        // reference is null.
        m_Ref = list;
        if (empty()) {
            SetNotFound();
        }
    }

    int              m_State;
    CConstRef<SList> m_Ref;
};


class CFixedSeq_ids : public CFixedList<CSeq_id_Handle>
{
public:
    using CFixedList<CSeq_id_Handle>::CFixedList;
    CFixedSeq_ids(void) {}

    CDataLoader::SGiFound FindGi(void) const;
    CDataLoader::SAccVerFound FindAccVer(void) const;
    std::string FindLabel(void) const;
};

std::ostream& operator<<(std::ostream& out, const CFixedSeq_ids& ids);


class CBlob_Annot_Info : public CObject
{
public:
    // A set, so a name added twice is kept once, and iteration is in sorted order.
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

    // Tells only whether a blob id is present; the mask and annotation details play no part.
    explicit operator bool(void) const { return m_Blob_id.NotNull(); }
    const CConstRef<CBlob_id>& GetBlob_id(void) const { return m_Blob_id; }
    TContentsMask GetContentsMask(void) const { return m_Contents; }
    const CConstRef<CBlob_Annot_Info>& GetAnnotInfo(void) const { return m_AnnotInfo; }
    // Once stored, the details can be reached through this class only as const. The parameter is a
    // non-const reference, so a temporary cannot be passed.
    void SetAnnotInfo(CRef<CBlob_Annot_Info>& info);

    bool Matches(TContentsMask mask, const SAnnotSelector* sel) const;

private:
    // Copying a CBlob_Info copies this reference and m_AnnotInfo, so copies share the same id and
    // annotation objects.
    CConstRef<CBlob_id>         m_Blob_id;
    TContentsMask               m_Contents;
    CConstRef<CBlob_Annot_Info> m_AnnotInfo;
};


class CFixedBlob_ids : public CFixedList<CBlob_Info>
{
public:
    using CFixedList<CBlob_Info>::CFixedList;
    CFixedBlob_ids(void) {}
};

std::ostream& operator<<(std::ostream& out, const CFixedBlob_ids& ids);

} // namespace objects
} // namespace vorn

#endif
