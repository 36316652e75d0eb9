#ifndef SERIAL___IMPL___MEMBERFUNC__HPP
#define SERIAL___IMPL___MEMBERFUNC__HPP

/// @file memberfunc.hpp
/// The functions that fill the slots of member descriptions.

#include <serial/impl/member.hpp>

namespace vorn {

class CMemberInfoFunctions
{
public:
    static TConstObjectPtr GetConstSimpleMember(const CMemberInfo* m, TConstObjectPtr c);
    static TObjectPtr GetSimpleMember(const CMemberInfo* m, TObjectPtr c);
    static TObjectPtr GetWithSetFlagMember(const CMemberInfo* m, TObjectPtr c);
    static TConstObjectPtr GetConstDelayedMember(const CMemberInfo* m, TConstObjectPtr c);
    static TObjectPtr GetDelayedMember(const CMemberInfo* m, TObjectPtr c);

    static void ReadSimpleMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadWithSetFlagMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadWithDefaultMemberX(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadLongMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadParentClass(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadHookedMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadMissingSimpleMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadMissingOptionalMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadMissingWithSetFlagMember(CObjectIStream& in, const CMemberInfo* m,
                                             TObjectPtr c);
    static void ReadMissingParentClass(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);
    static void ReadMissingHookedMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c);

    static void WriteSimpleMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c);
    static void WriteOptionalMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c);
    static void WriteWithDefaultMember(CObjectOStream& out, const CMemberInfo* m,
                                       TConstObjectPtr c);
    static void WriteWithDefaultMemberX(CObjectOStream& out, const CMemberInfo* m,
                                        TConstObjectPtr c);
    static void WriteWithSetFlagMember(CObjectOStream& out, const CMemberInfo* m,
                                       TConstObjectPtr c);
    static void WriteLongMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c);
    static void WriteParentClass(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c);
    static void WriteHookedMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c);

    static void SkipSimpleMember(CObjectIStream& in, const CMemberInfo* m);
    static void SkipWithDefaultMemberX(CObjectIStream& in, const CMemberInfo* m);
    static void SkipParentClass(CObjectIStream& in, const CMemberInfo* m);
    static void SkipHookedMember(CObjectIStream& in, const CMemberInfo* m);
    static void SkipMissingSimpleMember(CObjectIStream& in, const CMemberInfo* m);
    static void SkipMissingOptionalMember(CObjectIStream& in, const CMemberInfo* m);
    static void SkipMissingParentClass(CObjectIStream& in, const CMemberInfo* m);
    static void SkipMissingHookedMember(CObjectIStream& in, const CMemberInfo* m);

    static void CopySimpleMember(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyWithDefaultMemberX(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyParentClass(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyHookedMember(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyMissingSimpleMember(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyMissingOptionalMember(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyMissingParentClass(CObjectStreamCopier& copier, const CMemberInfo* m);
    static void CopyMissingHookedMember(CObjectStreamCopier& copier, const CMemberInfo* m);

    /// The default value to offer to the format reader, or null.
    static TConstObjectPtr x_GetMemberDefault(const CMemberInfo* m);
};

} // namespace vorn

#endif
