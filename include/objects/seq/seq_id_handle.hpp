/*
 * Gives a Seq-id a small value that is cheap to copy and compare: a pointer to a shared record
 * plus a number that is 0 for an unpacked id. A handle's m_Info applies CSeq_id_InfoLocker, so it
 * holds both a reference, which keeps the record in memory, and a lock, which counts the record's
 * users. When the last lock goes, the locker calls x_RemoveLastLock while it still has its
 * reference. Equality compares the pointer and the number, so it relies on handles of the same id
 * sharing one record.
 */
#ifndef OBJECTS_SEQ___SEQ_ID_HANDLE__HPP
#define OBJECTS_SEQ___SEQ_ID_HANDLE__HPP

/// @file seq_id_handle.hpp
/// Interned Seq-ids: a locked reference to an info record and a number.

#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id_Mapper;
class CSeq_id_Which_Tree;

/// One interned Seq-id, or for packed records a family of them.
class CSeq_id_Info : public CObject
{
public:
    // Signed, because kinds whose ids include 0 pack it as a negative number; a packed 0 means
    // that the id is not packed.
    typedef Int4 TPacked;

    CSeq_id_Info(CSeq_id::E_Choice type, CSeq_id_Mapper* mapper);
    CSeq_id_Info(const CConstRef<CSeq_id>& seq_id, CSeq_id_Mapper* mapper);
    virtual ~CSeq_id_Info(void);

    CSeq_id::E_Choice GetType(void) const
    { return m_Seq_id_Type.load(std::memory_order_relaxed); }
    /// The canonical id of an unpacked record.
    CConstRef<CSeq_id> GetSeqId(void) const { return CConstRef<CSeq_id>(m_Seq_id.load()); }
    virtual CConstRef<CSeq_id> GetPackedSeqId(TPacked packed) const;

    CSeq_id_Which_Tree& GetTree(void) const;
    CSeq_id_Mapper& GetMapper(void) const;
    Int8 GetLockCounter(void) const { return m_LockCounter.load(std::memory_order_acquire); }

    void x_AddLock(void) const { m_LockCounter.fetch_add(1, std::memory_order_acq_rel); }
    /// True when that was the last lock.
    bool x_RemoveLock(void) const
    { return m_LockCounter.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // The caller must still hold a reference, as the locker does, because the lock counter is
    // already down to 0.
    void x_RemoveLastLock(void) const;

protected:
    friend class CSeq_id_Which_Tree;

    /// The one-object cache of packed records: a Seq-id no caller holds is
    /// reused, otherwise a new one is made.
    CRef<CSeq_id> x_GetCachedSeqId(void) const;

    mutable std::atomic<Int8>              m_LockCounter;
    std::atomic<CSeq_id::E_Choice>         m_Seq_id_Type;
    // counted by hand: the canonical id, or the packed record's cache
    mutable std::atomic<CSeq_id*>          m_Seq_id;
    // A record keeps its mapper alive, and through it the trees that the mapper holds.
    CRef<CSeq_id_Mapper>                   m_Mapper;
};

/// The locking policy of handles: a reference and a lock.
class CSeq_id_InfoLocker : public CObjectCounterLocker
{
public:
    static void Lock(const CSeq_id_Info* info)
    {
        // The reference comes first, so the record cannot be freed between the two steps.
        info->AddReference();
        info->x_AddLock();
    }
    static void Unlock(const CSeq_id_Info* info)
    {
        // The atomic decrement returns 1 to a single thread for one drop to zero, so two handles
        // released together cannot both run the last-lock step.
        if (info->x_RemoveLock()) {
            info->x_RemoveLastLock();
        }
        // Dropped last, because this may free the record and the calls above still use it.
        info->RemoveReference();
    }
    static void UnlockRelease(const CSeq_id_Info* info)
    {
        if (info->x_RemoveLock()) {
            info->x_RemoveLastLock();
        }
        info->ReleaseReference();
    }
};

class CSeq_id_Handle
{
public:
    typedef CSeq_id_Info::TPacked TPacked;
    enum EAllowWeakMatch {
        eNoWeakMatch    = 0,
        eAllowWeakMatch = 1
    };

    // An empty handle converts to false. Which() must not be called on it, as that reads the
    // record.
    CSeq_id_Handle(void) : m_Packed(0) {}
    explicit CSeq_id_Handle(const CSeq_id_Info* info, TPacked packed = 0)
        : m_Info(info), m_Packed(packed) {}

    static CSeq_id_Handle GetHandle(const CSeq_id& id);
    static CSeq_id_Handle GetHandle(TGi gi);
    static CSeq_id_Handle GetHandle(const std::string& text);

    explicit operator bool(void) const { return m_Info.NotNull(); }
    CConstRef<CSeq_id> GetSeqId(void) const;
    CSeq_id::E_Choice Which(void) const { return m_Info->GetType(); }
    // The number is tested first, so an empty handle gives false without a look at the record. A
    // gi handle whose number is 0 gives false as well.
    bool IsGi(void) const { return m_Packed != 0 && Which() == CSeq_id::e_Gi; }
    bool IsPacked(void) const { return m_Packed != 0; }
    TPacked GetPacked(void) const { return m_Packed; }
    const CSeq_id_Info* x_GetInfo(void) const { return m_Info.GetPointerOrNull(); }

    bool operator==(const CSeq_id_Handle& h) const
    { return m_Packed == h.m_Packed && m_Info == h.m_Info; }
    bool operator!=(const CSeq_id_Handle& h) const { return !(*this == h); }
    /// Fast, not meaningful: packed before unpacked, then by record.
    bool operator<(const CSeq_id_Handle& h) const
    {
        // As an unsigned value 0 - 1 becomes 0xFFFFFFFF, so unpacked handles sort last: number 5
        // gives 4, and -1 gives 0xFFFFFFFE.
        Uint4 a = Uint4(m_Packed - 1), b = Uint4(h.m_Packed - 1);
        if (a != b) {
            return a < b;
        }
        // Addresses differ between runs, and so does this order; CompareOrdered is the one to use
        // where the order must mean something.
        return reinterpret_cast<uintptr_t>(m_Info.GetPointerOrNull()) <
            reinterpret_cast<uintptr_t>(h.m_Info.GetPointerOrNull());
    }
    bool operator==(const CSeq_id& id) const;
    /// The meaningful order of the Seq-ids.
    int CompareOrdered(const CSeq_id_Handle& h) const;
    Uint4 GetHash(void) const
    {
        // Packed handles of different records share a hash when their numbers agree, gi 7 and
        // general tag 7 for example, and operator== tells them apart. The shift drops low address
        // bits that alignment leaves alike.
        return m_Packed != 0 ? Uint4(m_Packed)
            : Uint4(reinterpret_cast<uintptr_t>(m_Info.GetPointerOrNull()) >> 3);
    }

    bool HaveMatchingHandles(void) const;
    bool HaveMatchingHandles(EAllowWeakMatch weak) const;
    bool HaveReverseMatch(void) const;
    bool HaveReverseMatch(EAllowWeakMatch weak) const;
    void GetMatchingHandles(TSeq_id_HandleSet& matches) const;
    void GetMatchingHandles(TSeq_id_HandleSet& matches, EAllowWeakMatch weak) const;
    void GetReverseMatchingHandles(TSeq_id_HandleSet& matches) const;
    void GetReverseMatchingHandles(TSeq_id_HandleSet& matches, EAllowWeakMatch weak) const;
    bool MatchesTo(const CSeq_id_Handle& h) const;
    bool IsBetter(const CSeq_id_Handle& h) const;

    std::string AsString(void) const;

private:
    CConstRef<CSeq_id_Info, CSeq_id_InfoLocker> m_Info;
    TPacked                                      m_Packed;
};

std::ostream& operator<<(std::ostream& out, const CSeq_id_Handle& h);

std::string GetDirectLabel(const CSeq_id& id);
std::string GetLabel(const CSeq_id& id);
std::string GetLabel(const std::vector<CRef<CSeq_id>>& ids);
std::string GetDirectLabel(const CSeq_id_Handle& id);
std::string GetLabel(const CSeq_id_Handle& id);
std::string GetLabel(const std::vector<CSeq_id_Handle>& ids);

} // namespace objects
} // namespace vorn

#endif
