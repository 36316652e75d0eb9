#ifndef SERIAL___OBJHOOK__HPP
#define SERIAL___OBJHOOK__HPP

/// @file objhook.hpp
/// Hook interfaces that replace the read, write, skip or copy of a type.

#include <corelib/vornobj.hpp>
#include <serial/objectinfo.hpp>

namespace vorn {

// Seam: the type-level hook interfaces only; member, variant and choice
// hooks and the hook guards come with the hook classes.
class CReadObjectHook : public CObject
{
public:
    virtual ~CReadObjectHook(void);
    virtual void ReadObject(CObjectIStream& in, const CObjectInfo& object) = 0;
    void DefaultRead(CObjectIStream& in, const CObjectInfo& object);
};

class CWriteObjectHook : public CObject
{
public:
    virtual ~CWriteObjectHook(void);
    virtual void WriteObject(CObjectOStream& out,
                             const CConstObjectInfo& object) = 0;
    void DefaultWrite(CObjectOStream& out, const CConstObjectInfo& object);
};

class CSkipObjectHook : public CObject
{
public:
    virtual ~CSkipObjectHook(void);
    virtual void SkipObject(CObjectIStream& in, const CObjectTypeInfo& type) = 0;
    void DefaultSkip(CObjectIStream& in, const CObjectTypeInfo& type);
};

class CCopyObjectHook : public CObject
{
public:
    virtual ~CCopyObjectHook(void);
    virtual void CopyObject(CObjectStreamCopier& copier,
                            const CObjectTypeInfo& type) = 0;
    void DefaultCopy(CObjectStreamCopier& copier, const CObjectTypeInfo& type);
};

} // namespace vorn

#endif
