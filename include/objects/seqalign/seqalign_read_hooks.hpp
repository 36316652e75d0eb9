#ifndef OBJECTS_SEQALIGN___SEQALIGN_READ_HOOKS__HPP
#define OBJECTS_SEQALIGN___SEQALIGN_READ_HOOKS__HPP

/// @file seqalign_read_hooks.hpp
/// Read hooks installed on request: reservation of a Dense-seg's arrays,
/// and one shared Object-id per distinct score name.

#include <objects/general/read_shared_object_id_hook.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objhook.hpp>

namespace vorn {
class CObjectIStream;

namespace objects {

/// Reserves dim x numseg starts, then reads them.
class CDenseSegReserveStartsHook : public CReadClassMemberHook
{
public:
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override;
    static void SetHook(CObjectIStream& in);
    static void SetGlobalHook(void);
private:
    static CObjectTypeInfoMI x_GetMember(void);
};

/// Reserves numseg lens, then reads them.
class CDenseSegReserveLensHook : public CReadClassMemberHook
{
public:
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override;
    static void SetHook(CObjectIStream& in);
    static void SetGlobalHook(void);
private:
    static CObjectTypeInfoMI x_GetMember(void);
};

/// Reserves dim x numseg strands, then reads them.
class CDenseSegReserveStrandsHook : public CReadClassMemberHook
{
public:
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override;
    static void SetHook(CObjectIStream& in);
    static void SetGlobalHook(void);
private:
    static CObjectTypeInfoMI x_GetMember(void);
};

/// Gives every Score whose id has the same value one shared Object-id.
class CReadSharedScoreIdHook : public CReadSharedObjectIdHookBase
{
public:
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override;
    static void SetHook(CObjectIStream& in);
    static void SetGlobalHook(void);
private:
    static CObjectTypeInfoMI x_GetMember(void);
};

} // namespace objects
} // namespace vorn

#endif
