#ifndef SERIAL___SERIALDEF__HPP
#define SERIAL___SERIALDEF__HPP

/// @file serialdef.hpp
/// Basic types shared by the type descriptions and the object streams.

#include <corelib/vornstr.hpp>
#include <cstddef>
#include <cstdint>

namespace vorn {

class CTypeInfo;
class CClassTypeInfoBase;
class CClassTypeInfo;
class CPointerTypeInfo;
class CContainerTypeInfo;
class CObjectIStream;
class CObjectOStream;
class CObjectStreamCopier;
class CObjectMemoryPool;

/// Handle of a type description.
typedef const CTypeInfo* TTypeInfo;
/// Untyped object pointers; the type travels beside them as a TTypeInfo.
typedef void*       TObjectPtr;
typedef const void* TConstObjectPtr;

typedef TTypeInfo (*TTypeInfoGetter)(void);
typedef TTypeInfo (*TTypeInfoGetter1)(TTypeInfo);
typedef TTypeInfo (*TTypeInfoGetter2)(TTypeInfo, TTypeInfo);

/// Index of a member or variant, counted from 1; 0 is "none".
/// Byte offset of an item inside its owner.
typedef Int8 TPointerOffsetType;

typedef Uint8 TMemberIndex;
static constexpr TMemberIndex kNoItemIndex    = 0;
static constexpr TMemberIndex kFirstItemIndex = 1;

enum ESerialDataFormat {
    eSerial_None      = 0,
    eSerial_AsnText   = 1,
    eSerial_AsnBinary = 2,
    eSerial_Xml       = 3,
    eSerial_Json      = 4
};

enum ESerialRecursionMode {
    eRecursionDeep              = 0,
    eRecursionShallow           = 1,
    eRecursionShallowNoChildren = 2
};

enum ESerialVerifyData {
    eSerialVerifyData_Default         = 0,
    eSerialVerifyData_No              = 1,
    eSerialVerifyData_Never           = 2,
    eSerialVerifyData_Yes             = 3,
    eSerialVerifyData_Always          = 4,
    eSerialVerifyData_DefValue        = 5,
    eSerialVerifyData_DefValueAlways  = 6
};

enum ESerialSkipUnknown {
    eSerialSkipUnknown_Default = 0,
    eSerialSkipUnknown_No      = 1,
    eSerialSkipUnknown_Never   = 2,
    eSerialSkipUnknown_Yes     = 3,
    eSerialSkipUnknown_Always  = 4
};

typedef ESerialSkipUnknown ESerialSkipUnknownMembers;

/// What a stream does with a character its format does not accept in a
/// visible string.
enum EFixNonPrint {
    eFNP_Allow           = 0,
    eFNP_Replace         = 1,
    eFNP_ReplaceAndWarn  = 2,
    eFNP_Throw           = 3,
    eFNP_Abort           = 4,
    eFNP_Default         = 5   ///< the configured method
};

/// Kinds of string values handed to the streams.
enum EStringType {
    eStringTypeVisible = 0,
    eStringTypeUTF8    = 1
};

typedef int TEnumValueType;

/// How a stream opened by file name treats the names of the standard streams.
enum ESerialOpenFlags {
    eSerial_StdWhenEmpty     = 1 << 0,   ///< empty name: standard input or output
    eSerial_StdWhenDash      = 1 << 1,   ///< the name "-"
    eSerial_StdWhenStd       = 1 << 2,   ///< the name "stdin" or "stdout"
    eSerial_StdWhenMask      = 0x0f,
    eSerial_UseFileForReread = 1 << 4    ///< input only: a source that can be read again
};
typedef int TSerialOpenFlags;

} // namespace vorn

#endif
