/*
 * Tunes how alignments are read from object streams. For a Dense-seg it reserves the long arrays
 * just before their values arrive, from the dim and numseg already read, which works because those
 * two precede the arrays. This can be done by one pre-read hook or by three separate read hooks,
 * and both routes end in s_ReserveArray. For a score, another hook takes over the reading of the
 * id.
 */
#include <objects/seqalign/seqalign_read_hooks.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <serial/objistr.hpp>
#include <serial/serialimpl.hpp>

#include <algorithm>
#include <new>

namespace vorn {
namespace objects {

// Consulted by CReserveHook only; the separate hooks for starts, lens and strands reserve whatever
// it says.
VORN_PARAM_DEF_EX(bool, OBJECTS, DENSE_SEG_RESERVE, true, fParam_NoThread,
                  OBJECTS_DENSE_SEG_RESERVE);

namespace {

/// Reserves what the counts announce. The counts come from the input, so
/// a count of 0 or less asks for nothing and a large one for no more than
/// the bound; the product is taken in 64 bits.
template <class TArray>
void s_Reserve(TArray& values, Int8 count1, Int8 count2 = 1)
{
    // Tested before multiplying, as two negative counts would give a positive product.
    if (count1 <= 0  ||  count2 <= 0) {
        return;
    }
    const Int8 wanted = std::min<Int8>(count1 * count2, Int8(CDense_seg::kMaxReserve));
    if (values.capacity() >= size_t(wanted)) {
        return;
    }
    // The reservation only saves regrowth, so running out of memory here must not fail the read.
    try {
        values.reserve(size_t(wanted));
    } catch (const std::bad_alloc&) {
        // read with ordinary growth
    }
}

enum EArray {
    eStarts,
    eLens,
    eStrands
};

// Starts and strands hold one value per row and segment, lens one per segment: dim 2 and numseg 3
// ask for 6, 3 and 6 places. Both counts must already be in the object.
void s_ReserveArray(CDense_seg& ds, EArray array)
{
    const Int8 numseg = ds.GetNumseg();
    const Int8 dim = ds.GetDim();
    switch (array) {
    case eStarts:
        s_Reserve(ds.SetStarts(), dim, numseg);
        break;
    case eLens:
        s_Reserve(ds.SetLens(), numseg);
        break;
    case eStrands:
        s_Reserve(ds.SetStrands(), dim, numseg);
        break;
    }
}

// The cast is unchecked, so the hooks using it may be registered only for members of CDense_seg.
CDense_seg& s_DenseSeg(const CObjectInfoMI& member)
{
    return *static_cast<CDense_seg*>(member.GetClassObject().GetObjectPtr());
}

CObjectTypeInfoMI s_Member(TTypeInfo type, const char* name)
{
    const CObjectTypeInfo info(type);
    return CObjectTypeInfoMI(info, info.FindMemberIndex(name));
}

} // namespace

void CDense_seg::CReserveHook::PreReadClassMember(CObjectIStream& /*in*/,
                                                  const CObjectInfoMI& member)
{
    // Static, so the setting is shared by all reads. When it is off only the reservation is
    // skipped; the member itself is still read after this hook.
    static CParam<SVornParamDesc_OBJECTS_DENSE_SEG_RESERVE> s_Param(eParamCache_Lazy);
    if ( !s_Param.Get() ) {
        return;
    }
    CDense_seg& ds = s_DenseSeg(member);
    // members counted from 1: dim, numseg, ids, starts, lens, strands
    switch (member.GetMemberIndex()) {
    case 4:
        s_ReserveArray(ds, eStarts);
        break;
    case 5:
        s_ReserveArray(ds, eLens);
        break;
    case 6:
        s_ReserveArray(ds, eStrands);
        break;
    default:
        break;
    }
}

// The names listed here and the index cases in PreReadClassMember must be kept in step: a member
// added to one alone gets no reservation.
void CDense_seg::InstallReadHooks(TTypeInfo type)
{
    SetGlobalReadMemberHook(type, "starts,lens,strands", new CReserveHook);
}

// Applies to this one stream, whereas SetGlobalReserveHooks registers the same hooks for all
// streams.
void CDense_seg::SetReserveHooks(CObjectIStream& in)
{
    CDenseSegReserveStartsHook::SetHook(in);
    CDenseSegReserveLensHook::SetHook(in);
    CDenseSegReserveStrandsHook::SetHook(in);
}

void CDense_seg::SetGlobalReserveHooks(void)
{
    CDenseSegReserveStartsHook::SetGlobalHook();
    CDenseSegReserveLensHook::SetGlobalHook();
    CDenseSegReserveStrandsHook::SetGlobalHook();
}

// Defines one read hook class per array. Such a hook replaces the normal reading of the member, so
// it must call DefaultRead itself, and after reserving, or the array would already have grown. The
// member is looked up by name, not by index as in CReserveHook.
#define DENSE_SEG_RESERVE_HOOK(Class, name, array)                                \
    void Class::ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member)  \
    {                                                                             \
        s_ReserveArray(s_DenseSeg(member), array);                                \
        DefaultRead(in, member);                                                  \
    }                                                                             \
    CObjectTypeInfoMI Class::x_GetMember(void)                                    \
    {                                                                             \
        return s_Member(CDense_seg::GetTypeInfo(), name);                         \
    }                                                                             \
    void Class::SetHook(CObjectIStream& in)                                       \
    {                                                                             \
        x_GetMember().SetLocalReadHook(in, new Class);                            \
    }                                                                             \
    void Class::SetGlobalHook(void)                                               \
    {                                                                             \
        x_GetMember().SetGlobalReadHook(new Class);                               \
    }

// Each name must be paired with its own array kind, or the hook would reserve a different array
// from the one being read.
DENSE_SEG_RESERVE_HOOK(CDenseSegReserveStartsHook, "starts", eStarts)
DENSE_SEG_RESERVE_HOOK(CDenseSegReserveLensHook, "lens", eLens)
DENSE_SEG_RESERVE_HOOK(CDenseSegReserveStrandsHook, "strands", eStrands)

#undef DENSE_SEG_RESERVE_HOOK

void CReadSharedScoreIdHook::ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member)
{
    // DefaultRead is not called here: ReadSharedObject_id does the reading, and its result becomes
    // the score's id.
    CScore& score = *static_cast<CScore*>(member.GetClassObject().GetObjectPtr());
    score.SetId(ReadSharedObject_id(in));
}

CObjectTypeInfoMI CReadSharedScoreIdHook::x_GetMember(void)
{
    return s_Member(CScore::GetTypeInfo(), "id");
}

void CReadSharedScoreIdHook::SetHook(CObjectIStream& in)
{
    x_GetMember().SetLocalReadHook(in, new CReadSharedScoreIdHook);
}

void CReadSharedScoreIdHook::SetGlobalHook(void)
{
    x_GetMember().SetGlobalReadHook(new CReadSharedScoreIdHook);
}

} // namespace objects
} // namespace vorn
