// Descriptions of strings, zero-terminated texts and byte strings.

#include <serial/impl/stdtypes.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

/// What every description of a copyable value does in memory.
template<class T>
struct SValueFunctions
{
    // The cast is unchecked: p must point to a live T, the type this description was made for.
    static const T& Get(TConstObjectPtr p) { return *static_cast<const T*>(p); }
    static T& Get(TObjectPtr p) { return *static_cast<T*>(p); }
    // The memory pool is ignored, so the object comes from plain new and must be released by a
    // delete of the same type T.
    static TObjectPtr Create(TTypeInfo, CObjectMemoryPool*) { return new T(); }
    static bool IsDefault(TConstObjectPtr p) { return Get(p).empty(); }
    static void SetDefault(TObjectPtr p) { Get(p).clear(); }
    // Compares contents. The recursion mode has no effect, as these values hold no references to
    // follow.
    static bool Equals(TConstObjectPtr a, TConstObjectPtr b, ESerialRecursionMode)
    { return Get(a) == Get(b); }
    static void Assign(TObjectPtr dst, TConstObjectPtr src, ESerialRecursionMode)
    {
        if (dst != src) Get(dst) = Get(src);
    }
};

/// A string of one string type: its memory and stream functions.
template<EStringType Type>
struct CStringFunctions : SValueFunctions<string>
{
    // The string type is a template argument, so each function can be stored as a plain pointer
    // with no extra state.
    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { in.ReadString(Get(p), Type); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { out.WriteString(Get(p), Type); }
    // Passes the value from stream to stream without an object in memory; the output side drives
    // and receives the input as its argument.
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    { copier.Out().CopyString(copier.In(), Type); }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipString(Type); }
};

// Uses the same memory layout as an ordinary string and differs only in the stream calls. The
// address of Read also serves as the mark that IsStringStore looks for.
struct CStringStoreFunctions
{
    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { in.ReadStringStore(SValueFunctions<string>::Get(p)); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { out.WriteStringStore(SValueFunctions<string>::Get(p)); }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    { copier.Out().CopyStringStore(copier.In()); }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipStringStore(); }
};

// Copies length bytes and adds the terminator itself, so the source needs none: one character with
// length 1 gives a two-byte block. The result comes from malloc because its owners release it with
// free.
char* s_DupText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(malloc(length + 1));
    // SetValueChar and SetValueString make their copy before touching the field, so a failure here
    // leaves the old text in place.
    if ( !copy ) {
        throw CCoreException(DIAG_COMPILE_INFO, 0, CCoreException::eNullPtr,
                             CVornEmptyString::Get());
    }
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/// A zero-terminated text field owns its text (malloc and free).
template<typename T>
struct CCharPtrFunctions
{
    static const T& Get(TConstObjectPtr p) { return *static_cast<const T*>(p); }
    static T& Get(TObjectPtr p) { return *static_cast<T*>(p); }
    // Freeing a null text does nothing. The pointer is cleared afterwards so that a second Release
    // cannot free the same block again.
    static void Release(TObjectPtr p)
    {
        free(const_cast<char*>(Get(p)));
        Get(p) = 0;
    }
    // Takes ownership of text, which must be null or come from malloc, and must not point into the
    // text being replaced, because that is freed first.
    static void SetText(TObjectPtr p, char* text)
    {
        free(const_cast<char*>(Get(p)));
        Get(p) = text;
    }

    // Only a null pointer is the default. An empty text is a value that has been set.
    static bool IsDefault(TConstObjectPtr p) { return Get(p) == 0; }
    static void SetDefault(TObjectPtr p) { Release(p); }
    static bool Equals(TConstObjectPtr a, TConstObjectPtr b, ESerialRecursionMode)
    { return strcmp(Get(a), Get(b)) == 0; }
    static void Assign(TObjectPtr dst, TConstObjectPtr src, ESerialRecursionMode)
    {
        // Needed for correctness: without it Release would free the very text that is about to be
        // copied.
        if (dst == src) {
            return;
        }
        // Leaves dst null, which is already the right result for a null source, and also the state
        // left behind if the copy below cannot be allocated.
        Release(dst);
        const char* text = Get(src);
        if (text) {
            Get(dst) = s_DupText(text, strlen(text));
        }
    }

    // The field takes over the block returned by the stream, with no further copy.
    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { SetText(p, in.ReadCString()); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { out.WriteCString(Get(p)); }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    {
        // The text belongs to this function until it is freed, on the normal path and in the
        // handler alike. A failure of the read itself happens before the try block, with nothing
        // to free.
        char* text = copier.In().ReadCString();
        CObjectOStream& out = copier.Out();
        try {
            // Carries the special case recorded by the input over to the output, so the mark is
            // passed on along with the text. It has to be set before WriteCString.
            out.SetSpecialCaseWrite(
                (CObjectOStream::ESpecialCaseWrite) copier.In().m_SpecialCaseUsed);
            // Cleared once handed over, so that it is not applied again to a later value.
            copier.In().m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
            out.WriteCString(text);
            out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_None);
        } catch (...) {
            // The output setting is for this one text only, so it is reset on failure as well as
            // on success.
            out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_None);
            free(text);
            throw;
        }
        free(text);
    }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipCString(); }
};

template<typename Char>
struct CCharVectorFunctions : SValueFunctions<std::vector<Char> >
{
    typedef std::vector<Char> TVector;
    typedef SValueFunctions<TVector> TBase;

    // Clearing a vector keeps its capacity, which a later Read can use again.
    static void SetDefault(TObjectPtr p) { TBase::Get(p).clear(); }

    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    {
        // The announced length comes from the data and may lie: storage
        // beyond the first piece doubles as the bytes arrive, ending at
        // exactly that length, so it never exceeds twice what came.
        const size_t kFirstPiece = 64 * 1024;
        TVector& v = TBase::Get(p);
        CObjectIStream::ByteBlock block(in);
        v.clear();
        char buffer[4096];
        size_t piece = sizeof(buffer);
        size_t length = 0;
        // With no announced length, length stays 0, the reserve step in the loop never applies,
        // and the vector grows through insert alone.
        if (block.KnownLength()) {
            length = block.GetExpectedLength();
            // Storage that is already large enough is kept. Otherwise the vector swaps with a
            // fresh one, and the old block is released at the end of this scope instead of being
            // held while the new one grows.
            if (v.capacity() < length) {
                TVector fresh;
                fresh.reserve(std::min(length, kFirstPiece));
                v.swap(fresh);
            }
            piece = 2048;
        }
        size_t count;
        // A count of 0 marks the end of the block. A block may return fewer bytes than asked for,
        // so count is used throughout, not piece.
        while ((count = block.Read(buffer, piece)) != 0) {
            // With 200000 bytes announced and full pieces, capacity starts at 65536, becomes
            // 131072 when that is full, and then 200000, because doubling to 262144 is cut to the
            // announced length.
            if (v.size() + count > v.capacity()  &&  v.capacity() < length) {
                v.reserve(std::min(length, std::max(v.size() + count, 2 * v.capacity())));
            }
            v.insert(v.end(), reinterpret_cast<const Char*>(buffer),
                     reinterpret_cast<const Char*>(buffer) + count);
        }
        block.End();
    }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    {
        const TVector& v = TBase::Get(p);
        // The size is announced when the block opens, so exactly that many bytes must follow
        // before End. An empty vector still opens and closes a block but skips Write, since its
        // data pointer may be null.
        CObjectOStream::ByteBlock block(out, v.size());
        if ( !v.empty() ) {
            block.Write(v.data(), v.size());
        }
        block.End();
    }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    { copier.CopyByteBlock(); }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipByteBlock(); }
};

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Strings

CPrimitiveTypeInfoString::CPrimitiveTypeInfoString(EType type)
    : CPrimitiveTypeInfo(sizeof(string), ePrimitiveValueString), m_Type(type)
{
    // The memory functions do not depend on the string type, so one instantiation serves both
    // kinds.
    typedef CStringFunctions<::vorn::eStringTypeVisible> TF;
    SetMemFunctions(&TF::Create, &TF::IsDefault, &TF::SetDefault, &TF::Equals,
                    &TF::Assign);
    // The tag and the stream functions must be chosen together, so that the tag matches the way
    // the text is read and written. Any type other than UTF8 is handled as a visible string.
    if (type == eStringTypeUTF8) {
        SetTag(12, CAsnBinaryDefs::eUniversal);
        typedef CStringFunctions<::vorn::eStringTypeUTF8> TIO;
        SetIOFunctions(&TIO::Read, &TIO::Write, &TIO::Copy, &TIO::Skip);
    } else {
        SetTag(26, CAsnBinaryDefs::eUniversal);
        typedef CStringFunctions<::vorn::eStringTypeVisible> TIO;
        SetIOFunctions(&TIO::Read, &TIO::Write, &TIO::Copy, &TIO::Skip);
    }
}

bool CPrimitiveTypeInfoString::IsStringStore(void) const
{
    // Recognizes the variant by its installed read function, so replacing that function on a
    // string store description would change this answer.
    return GetReadFunction() == &CStringStoreFunctions::Read;
}

bool CPrimitiveTypeInfoString::IsType(TTypeInfo type) const
{
    // The UTF8 and string store descriptions also accept the plain string description, as all
    // three describe a string in memory. The reverse does not hold: the plain description refuses
    // the UTF8 one.
    return type == this  ||  type == CStdTypeInfo<string>::GetTypeInfo();
}

char CPrimitiveTypeInfoString::GetValueChar(TConstObjectPtr p) const
{
    const string& s = SValueFunctions<string>::Get(p);
    // Only a string of exactly one character converts; both an empty string and "ab" are refused.
    if (s.size() != 1) {
        ThrowIncompatibleValue();
    }
    return s[0];
}

void CPrimitiveTypeInfoString::SetValueChar(TObjectPtr p, char value) const
{
    SValueFunctions<string>::Get(p).assign(1, value);
}

void CPrimitiveTypeInfoString::GetValueString(TConstObjectPtr p,
                                              string& value) const
{
    value = SValueFunctions<string>::Get(p);
}

void CPrimitiveTypeInfoString::SetValueString(TObjectPtr p,
                                              const string& value) const
{
    SValueFunctions<string>::Get(p) = value;
}

TTypeInfo CStdTypeInfo<string>::GetTypeInfo(void)
{
    // Created on the first call; the language makes other threads wait until it is ready. The
    // description is never deleted, and callers may compare it by address, as IsType does.
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<string>::CreateTypeInfo(void)
{
    return new CPrimitiveTypeInfoString(CPrimitiveTypeInfoString::eStringTypeVisible);
}

TTypeInfo CStdTypeInfo<string>::GetTypeInfoStringStore(void)
{
    // Kept apart from the ordinary string description, so the two have different addresses, tags
    // and stream functions.
    static TTypeInfo info = CreateTypeInfoStringStore();
    return info;
}

CTypeInfo* CStdTypeInfo<string>::CreateTypeInfoStringStore(void)
{
    CPrimitiveTypeInfoString* info =
        new CPrimitiveTypeInfoString(CPrimitiveTypeInfoString::eStringTypeVisible);
    // Overrides the tag and stream functions that the constructor installed for a visible string.
    // The memory functions stay as they were.
    info->SetTag(1, CAsnBinaryDefs::eApplication);
    info->SetIOFunctions(&CStringStoreFunctions::Read, &CStringStoreFunctions::Write,
                         &CStringStoreFunctions::Copy, &CStringStoreFunctions::Skip);
    return info;
}

TTypeInfo CStdTypeInfo<utf8_string_type>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<utf8_string_type>::CreateTypeInfo(void)
{
    // Gives a description separate from the plain string one, although the value in memory is a
    // string in both cases.
    return new CPrimitiveTypeInfoString(CPrimitiveTypeInfoString::eStringTypeUTF8);
}


/////////////////////////////////////////////////////////////////////////////
// Zero-terminated texts

template<typename T>
CPrimitiveTypeInfoCharPtr<T>::CPrimitiveTypeInfoCharPtr(void)
    : CPrimitiveTypeInfo(sizeof(T), ePrimitiveValueString)
{
    typedef CCharPtrFunctions<T> TF;
    // Texts are created by reading or assigning, never on their own.
    SetMemFunctions(&CVoidTypeFunctions::Create, &TF::IsDefault,
                    &TF::SetDefault, &TF::Equals, &TF::Assign);
    SetIOFunctions(&TF::Read, &TF::Write, &TF::Copy, &TF::Skip);
}

template<typename T>
char CPrimitiveTypeInfoCharPtr<T>::GetValueChar(TConstObjectPtr p) const
{
    const char* text = CCharPtrFunctions<T>::Get(p);
    // The order of the tests matters: text[1] may be read only once text[0] is known not to be the
    // terminator. "a" passes, while null, "" and "ab" are refused.
    if ( !text  ||  text[0] == '\0'  ||  text[1] != '\0' ) {
        ThrowIncompatibleValue();
    }
    return text[0];
}

template<typename T>
void CPrimitiveTypeInfoCharPtr<T>::SetValueChar(TObjectPtr p, char value) const
{
    // The address of a single character is not a terminated text, hence the explicit length of 1.
    // A zero character is stored as an empty text, which GetValueChar refuses.
    CCharPtrFunctions<T>::SetText(p, s_DupText(&value, 1));
}

template<typename T>
void CPrimitiveTypeInfoCharPtr<T>::GetValueString(TConstObjectPtr p,
                                                  string& value) const
{
    const char* text = CCharPtrFunctions<T>::Get(p);
    // Null and empty texts both come out as an empty string, so the caller cannot tell them apart
    // here.
    if (text) {
        value = text;
    } else {
        value.clear();
    }
}

template<typename T>
void CPrimitiveTypeInfoCharPtr<T>::SetValueString(TObjectPtr p,
                                                  const string& value) const
{
    // The length is measured up to the first zero character, because the field can hold no more
    // than that. A five-character string with a zero in third place is stored as its first two
    // characters.
    CCharPtrFunctions<T>::SetText(p, s_DupText(value.c_str(), strlen(value.c_str())));
}

// The member definitions are in this source file, so the class is instantiated here for the two
// pointer types in use. Another type would need its own line.
template class CPrimitiveTypeInfoCharPtr<char*>;
template class CPrimitiveTypeInfoCharPtr<const char*>;

TTypeInfo CStdTypeInfo<char*>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<char*>::CreateTypeInfo(void)
{
    // The const and non-const pointer types each have their own description object, built from the
    // same template.
    return new CPrimitiveTypeInfoCharPtr<char*>;
}

TTypeInfo CStdTypeInfo<const char*>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<const char*>::CreateTypeInfo(void)
{
    return new CPrimitiveTypeInfoCharPtr<const char*>;
}


/////////////////////////////////////////////////////////////////////////////
// Byte strings

template<typename Char>
CCharVectorTypeInfo<Char>::CCharVectorTypeInfo(void)
    : CPrimitiveTypeInfo(sizeof(std::vector<Char>), ePrimitiveValueOctetString)
{
    // Create, IsDefault, Equals and Assign come from the shared value functions; SetDefault and
    // the stream functions are the vector's own.
    typedef CCharVectorFunctions<Char> TF;
    SetTag(4, CAsnBinaryDefs::eUniversal);
    SetMemFunctions(&TF::Create, &TF::IsDefault, &TF::SetDefault,
                    &TF::Equals, &TF::Assign);
    SetIOFunctions(&TF::Read, &TF::Write, &TF::Copy, &TF::Skip);
}

template<typename Char>
void CCharVectorTypeInfo<Char>::Delete(TObjectPtr p) const
{
    // Matches the plain new in Create. The cast back to the real vector type is needed so that its
    // destructor runs and frees the bytes.
    delete static_cast<std::vector<Char>*>(p);
}

template<typename Char>
void CCharVectorTypeInfo<Char>::GetValueString(TConstObjectPtr p,
                                               string& value) const
{
    const std::vector<Char>& v = CCharVectorFunctions<Char>::Get(p);
    // Copies by length, so zero bytes inside the data are kept, unlike in zero-terminated texts.
    value.assign(reinterpret_cast<const char*>(v.data()), v.size());
}

template<typename Char>
void CCharVectorTypeInfo<Char>::SetValueString(TObjectPtr p,
                                               const string& value) const
{
    std::vector<Char>& v = CCharVectorFunctions<Char>::Get(p);
    // The bytes are taken over unchanged; the cast only switches between character types of the
    // same size.
    v.assign(reinterpret_cast<const Char*>(value.data()),
             reinterpret_cast<const Char*>(value.data()) + value.size());
}

template<typename Char>
void CCharVectorTypeInfo<Char>::GetValueOctetString(TConstObjectPtr p,
                                                    std::vector<char>& value) const
{
    const std::vector<Char>& v = CCharVectorFunctions<Char>::Get(p);
    // The caller always receives plain char, whichever character type the described vector holds.
    value.assign(reinterpret_cast<const char*>(v.data()),
                 reinterpret_cast<const char*>(v.data()) + v.size());
}

template<typename Char>
void CCharVectorTypeInfo<Char>::SetValueOctetString(TObjectPtr p,
                                                    const std::vector<char>& value) const
{
    std::vector<Char>& v = CCharVectorFunctions<Char>::Get(p);
    // The value must not be the very vector that p points to, because assign does not allow a
    // source range inside its own target.
    v.assign(reinterpret_cast<const Char*>(value.data()),
             reinterpret_cast<const Char*>(value.data()) + value.size());
}

// These three character types match the three uses of the macro below; a further type needs a line
// in both places.
template class CCharVectorTypeInfo<char>;
template class CCharVectorTypeInfo<signed char>;
template class CCharVectorTypeInfo<unsigned char>;

// Defines the accessor and the creator for one character type. The static inside belongs to that
// specialization, so each vector type has one shared description of its own.
#define VORN_SERIAL_VECTOR_TYPE(Char)                                   \
TTypeInfo CStdTypeInfo<std::vector<Char> >::GetTypeInfo(void)           \
{                                                                       \
    static TTypeInfo info = CreateTypeInfo();                           \
    return info;                                                        \
}                                                                       \
CTypeInfo* CStdTypeInfo<std::vector<Char> >::CreateTypeInfo(void)       \
{                                                                       \
    return new CCharVectorTypeInfo<Char>;                               \
}

VORN_SERIAL_VECTOR_TYPE(char)
VORN_SERIAL_VECTOR_TYPE(signed char)
VORN_SERIAL_VECTOR_TYPE(unsigned char)
#undef VORN_SERIAL_VECTOR_TYPE

} // namespace vorn
