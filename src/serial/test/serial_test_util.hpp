/*
 * Supplies a pair of fake streams and a set of hand-described types on which the serialization
 * algorithms can be run and observed. CLogIStream takes its values from a queue of tokens and
 * CLogOStream turns writes into lines of text; both keep a log in call order that a test can
 * compare. The types are described by offsets into ordinary structs, and their getters build a
 * description on first use and share it afterwards. Where two types refer to each other, one side
 * is registered as a function so that building them can't recurse.
 */
#ifndef SERIAL_TEST___SERIAL_TEST_UTIL__HPP
#define SERIAL_TEST___SERIAL_TEST_UTIL__HPP

// Shared by the description tests: streams that read from a list of tokens
// and log every operation they are asked for, and small hand-described test
// types (a class, a choice-like class, an enumeration).

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/choice.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/stltypes.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace vorn_test {

using namespace vorn;

/// Reads values from a token list; logs each operation.
class CLogIStream : public CObjectIStream
{
public:
    explicit CLogIStream(ESerialDataFormat format = eSerial_AsnText)
        : CObjectIStream(format)
    {
        // Values come from m_Tokens, so the stream is opened on an empty buffer.
        OpenFromBuffer("", 0);
    }

    // Consumed from the front in the order Add queued them; m_Log grows by the name of each
    // operation.
    std::deque<std::string>  m_Tokens;
    std::vector<std::string> m_Log;

    void Add(const std::string& token) { m_Tokens.push_back(token); }

    std::string Next(const char* op)
    {
        // Logged before the queue is checked, so an operation that fails for want of data still
        // appears as the last entry.
        m_Log.push_back(op);
        if (m_Tokens.empty()) {
            ThrowError1(DIAG_COMPILE_INFO, fEOF, "end of data");
        }
        std::string t = m_Tokens.front();
        m_Tokens.pop_front();
        return t;
    }

    virtual bool ReadBool(void) { return Next("ReadBool") == "true"; }
    virtual char ReadChar(void) { return Next("ReadChar")[0]; }
    // The token is the number's text, not a character: "65" gives 65. In these numeric reads a
    // token that is no number leaves as a standard library exception from the conversion, not as a
    // serial exception.
    virtual Int1 ReadInt1(void) { return (Int1) std::stoi(Next("ReadInt1")); }
    virtual Int4 ReadInt4(void) { return std::stoi(Next("ReadInt4")); }
    virtual Uint4 ReadUint4(void) { return (Uint4) std::stoul(Next("ReadUint4")); }
    virtual Int8 ReadInt8(void) { return std::stoll(Next("ReadInt8")); }
    virtual Uint8 ReadUint8(void) { return std::stoull(Next("ReadUint8")); }
    virtual double ReadDouble(void) { return std::stod(Next("ReadDouble")); }
    // The log tells UTF-8 strings from the other kinds, so a test can see which string type was
    // asked for.
    virtual void ReadString(std::string& s, EStringType type)
    { s = Next(type == eStringTypeUTF8 ? "ReadString(utf8)" : "ReadString"); }
    virtual void ReadStringStore(std::string& s) { s = Next("ReadStringStore"); }
    virtual char* ReadCString(void)
    {
        std::string t = Next("ReadCString");
        // strdup allocates with malloc, so whoever takes the string must release it with free, not
        // delete.
        return strdup(t.c_str());
    }
    /// A bit string is one token of '0' and '1', bit 0 first.
    virtual void ReadBitString(CBitString& obj)
    {
        std::string t = Next("ReadBitString");
        // Starts from a fresh object so that no old bits survive. The token "101" gives three bits
        // with 0 and 2 set; any character other than '1' counts as 0.
        obj = CBitString();
        obj.resize(t.size());
        for (size_t i = 0;  i < t.size();  ++i) {
            obj.set_bit(i, t[i] == '1');
        }
    }
    virtual void ReadNull(void) { Next("ReadNull"); }
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values)
    { return values.FindValue(Next("ReadEnum")); }

    // Replaces the member-by-member protocol: tokens hold just the values, in the order the
    // members were declared, with no names between them.
    virtual void ReadClassSequential(const CClassTypeInfo* classType,
                                     TObjectPtr classPtr)
    {
        m_Log.push_back("ReadClassSequential");
        x_ReadMembers(classType, classPtr);
    }
    virtual void ReadClassRandom(const CClassTypeInfo* classType,
                                 TObjectPtr classPtr)
    {
        // Differs from the sequential read in the log entry alone; the tokens still follow the
        // declared order.
        m_Log.push_back("ReadClassRandom");
        x_ReadMembers(classType, classPtr);
    }
    /// The count, then the elements.
    virtual void ReadContainer(const CContainerTypeInfo* containerType,
                               TObjectPtr containerPtr)
    {
        // A vector of 5 and 6 takes the tokens "2", "5", "6". Each AddElement call reads its
        // element from this same stream, so nested containers bring their own counts.
        int count = std::stoi(Next("ReadContainer"));
        for (int i = 0;  i < count;  ++i) {
            containerType->AddElement(containerPtr, *this);
        }
    }
    /// A variant is announced by its name; an unknown name answers 0.
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
    {
        return choiceType->GetVariants().Find(Next("BeginChoiceVariant"));
    }
    virtual void SkipAnyContentVariant(void) { Next("SkipAnyContentVariant"); }
    virtual void ReadChoiceSimple(const CChoiceTypeInfo* choiceType, TObjectPtr choicePtr)
    {
        // Logs the route taken and leaves the work to the base class; SkipChoiceSimple does the
        // same.
        m_Log.push_back("ReadChoiceSimple");
        CObjectIStream::ReadChoiceSimple(choiceType, choicePtr);
    }
    virtual void SkipChoiceSimple(const CChoiceTypeInfo* choiceType)
    {
        m_Log.push_back("SkipChoiceSimple");
        CObjectIStream::SkipChoiceSimple(choiceType);
    }
    virtual void SkipClassSequential(const CClassTypeInfo* classType)
    {
        m_Log.push_back("SkipClassSequential");
        // Visits members in the order x_ReadMembers uses, so one list of tokens can serve both for
        // reading and for skipping a class.
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            classType->GetMemberInfo(*i)->GetTypeInfo()->SkipData(*this);
        }
    }
    virtual TObjectTypePair ReadPointer(TTypeInfo declaredType)
    {
        m_Log.push_back("ReadPointer");
        return CObjectIStream::ReadPointer(declaredType);
    }
    /// Every pointer holds an object of the declared type.
    virtual EPointerType ReadPointerType(void) { return eThisPointer; }
    virtual TObjectIndex ReadObjectPointer(void) { return std::stoul(Next("ReadObjectPointer")); }
    virtual std::string ReadOtherPointer(void) { return Next("ReadOtherPointer"); }
    virtual std::string ReadFileHeader(void) { return std::string(); }

    // Skips read the value and drop it
    virtual void SkipBool(void) { ReadBool(); }
    virtual void SkipChar(void) { ReadChar(); }
    // Integers are skipped through the widest read, so the log shows ReadInt8 or ReadUint8
    // whatever the size of the member.
    virtual void SkipSNumber(void) { ReadInt8(); }
    virtual void SkipUNumber(void) { ReadUint8(); }
    virtual void SkipFNumber(void) { ReadDouble(); }
    virtual void SkipString(EStringType type) { std::string s; ReadString(s, type); }
    virtual void SkipNull(void) { ReadNull(); }
    virtual void SkipBitString(void) { CBitString b; ReadBitString(b); }
    virtual void SkipAnyContentObject(void) { Next("SkipAnyContentObject"); }
    virtual void ReadAnyContentObject(CAnyContentObject&) { Next("ReadAnyContentObject"); }
    virtual void SkipByteBlock(void)
    {
        // Draining the block goes through BeginBytes and ReadBytes, so a skipped byte string still
        // costs its token and is recorded in m_ByteReads.
        ByteBlock block(*this);
        char buffer[64];
        while (block.Read(buffer, sizeof(buffer)) != 0) {
        }
        block.End();
    }
    virtual void BeginContainer(const CContainerTypeInfo*) { m_Log.push_back("BeginContainer"); }
    virtual void EndContainer(void) { m_Log.push_back("EndContainer"); }
    // Each step costs a token: "more" announces another element and any other word ends the
    // container. ReadContainer above doesn't use this; it works from a count.
    virtual bool BeginContainerElement(TTypeInfo) { return Next("BeginContainerElement") == "more"; }
    virtual void BeginClass(const CClassTypeInfo*) { m_Log.push_back("BeginClass"); }
    /// A member is announced by its name; "end" closes the class.
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType)
    {
        std::string name = Next("BeginClassMember");
        // "end" is tested before the lookup, so a member of that name can't be announced.
        return name == "end" ? kNoItemIndex : classType->GetMembers().Find(name);
    }
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType, TMemberIndex)
    {
        // The position is ignored, and the lookup covers all members.
        return BeginClassMember(classType);
    }
    virtual void BeginChars(CharBlock&) { Next("BeginChars"); }
    virtual size_t ReadChars(CharBlock&, char*, size_t) { return 0; }

    /// A byte string is one token.
    std::string m_Bytes;
    size_t      m_BytesPos = 0;
    // Set to false before a read to have the block start without a length; ReadBytes then marks
    // its end.
    bool        m_AnnounceLength = true;
    // The size of every piece ReadBytes handed out. It is not cleared between blocks, so sizes
    // from several byte strings follow one another.
    std::vector<size_t> m_ByteReads;
    virtual void BeginBytes(ByteBlock& block)
    {
        m_Bytes = Next("BeginBytes");
        m_BytesPos = 0;
        if (m_AnnounceLength) {
            block.SetLength(m_Bytes.size());
        }
    }
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length)
    {
        // Gives no more than what is left of the token. With 10 bytes stored and a request for 8,
        // the first call gives 8 and the second 2.
        size_t n = std::min(length, m_Bytes.size() - m_BytesPos);
        memcpy(dst, m_Bytes.data() + m_BytesPos, n);
        m_BytesPos += n;
        m_ByteReads.push_back(n);
        // Just a block without an announced length is told where it ends; for an empty token that
        // happens at the first read, which returns 0.
        if ( !block.KnownLength()  &&  m_BytesPos == m_Bytes.size() ) {
            block.EndOfBlock();
        }
        return n;
    }

private:
    // Fills each member through its type, directly at its place in the object, and then raises its
    // presence flag. Optional members are not left out, so each one needs a token: "3", "4",
    // "home" fill x, y and label of a Point and set label_set.
    void x_ReadMembers(const CClassTypeInfo* classType, TObjectPtr classPtr)
    {
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            const CMemberInfo* m = classType->GetMemberInfo(*i);
            m->GetTypeInfo()->ReadData(*this, m->GetItemPtr(classPtr));
            m->UpdateSetFlagYes(classPtr);
        }
    }
};

/// The text a log stream's buffer writes to, built before the stream.
struct SLogOStreamSink
{
    // Held in a base class because bases are constructed before members. CLogOStream lists it
    // ahead of CObjectOStream, whose constructor is given this stream; as a member of CLogOStream
    // it would not exist yet at that point.
    std::ostringstream m_Sink;
};

/// Logs every write as text.
class CLogOStream : private SLogOStreamSink, public CObjectOStream
{
public:
    explicit CLogOStream(ESerialDataFormat format = eSerial_AsnText)
        : CObjectOStream(format, m_Sink) {}

    std::vector<std::string> m_Log;

    // Adds one line to the log. While a special-case write is in force, its number is appended, so
    // the same value written normally and as a special case gives different lines.
    void Put(const std::string& text)
    {
        if (GetSpecialCaseWrite() != eSpecialCase_None) {
            m_Log.push_back(text + " special=" +
                            std::to_string(int(GetSpecialCaseWrite())));
        } else {
            m_Log.push_back(text);
        }
    }

    virtual void WriteBool(bool v) { Put(std::string("WriteBool ") + (v ? "true" : "false")); }
    virtual void WriteChar(char v) { Put(std::string("WriteChar ") + v); }
    virtual void WriteInt4(Int4 v) { Put("WriteInt4 " + std::to_string(v)); }
    virtual void WriteUint4(Uint4 v) { Put("WriteUint4 " + std::to_string(v)); }
    virtual void WriteInt8(Int8 v) { Put("WriteInt8 " + std::to_string(v)); }
    virtual void WriteUint8(Uint8 v) { Put("WriteUint8 " + std::to_string(v)); }
    // std::to_string prints six decimals: 0.1 is logged as "0.100000", and smaller differences
    // don't show.
    virtual void WriteDouble(double v) { Put("WriteDouble " + std::to_string(v)); }
    virtual void WriteString(const std::string& s, EStringType type)
    { Put((type == eStringTypeUTF8 ? "WriteString(utf8) " : "WriteString ") + s); }
    virtual void WriteStringStore(const std::string& s) { Put("WriteStringStore " + s); }
    // A null pointer gets a text of its own, since building a std::string from null is undefined.
    virtual void WriteCString(const char* s) { Put(std::string("WriteCString ") + (s ? s : "(null)")); }
    virtual void WriteBitString(const CBitString& obj)
    {
        std::string bits;
        // Bit 0 comes first, the same order in which CLogIStream reads a token, so the text can be
        // fed back.
        for (size_t i = 0;  i < obj.size();  ++i) {
            bits += obj.get_bit(i) ? '1' : '0';
        }
        Put("WriteBitString " + bits);
    }
    virtual void WriteNull(void) { Put("WriteNull"); }
    virtual void WriteEnum(const CEnumeratedTypeValues& values, TEnumValueType value)
    { Put("WriteEnum " + values.FindName(value, false)); }
    virtual void WriteClass(const CClassTypeInfo* classType, TConstObjectPtr classPtr)
    {
        Put("WriteClass " + classType->GetName());
        // Writes every member without looking at presence flags, so an unset optional member also
        // appears in the log with its current value.
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            const CMemberInfo* m = classType->GetMemberInfo(*i);
            m->GetTypeInfo()->WriteData(*this, m->GetItemPtr(classPtr));
        }
    }
    virtual void WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                TConstObjectPtr object)
    {
        Put("WriteNamedType " + namedTypeInfo->GetName());
        // The base class carries on with the write, so the lines for the object itself follow this
        // one.
        CObjectOStream::WriteNamedType(namedTypeInfo, typeInfo, object);
    }
    virtual void WriteClassMemberSpecialCase(const CMemberId& id, TTypeInfo,
                                             TConstObjectPtr, ESpecialCaseWrite how)
    {
        // Logs the member's name and the kind of special case; the value is not looked at.
        Put("WriteClassMemberSpecialCase " + id.GetName() + " " +
            std::to_string(int(how)));
    }
    virtual void WriteContainer(const CContainerTypeInfo* containerType,
                                TConstObjectPtr containerPtr)
    {
        Put("WriteContainer");
        // InitIterator answers false for an empty container, which then leaves just the
        // "WriteContainer" line. No element count is logged.
        CContainerTypeInfo::CConstIterator i;
        for (bool more = containerType->InitIterator(i, containerPtr);  more;
             more = containerType->NextElement(i)) {
            containerType->GetElementType()->WriteData(*this,
                                                       containerType->GetElementPtr(i));
        }
    }
    virtual void BeginChoiceVariant(const CChoiceTypeInfo*, const CMemberId& id)
    { Put("BeginChoiceVariant " + id.GetName()); }
    virtual void CopyClassSequential(const CClassTypeInfo* classType,
                                     CObjectStreamCopier& copier)
    {
        // Logged under a shorter name than the method's. Each member is then copied through its
        // type, in declared order, from the copier's input to its output.
        Put("CopyClass " + classType->GetName());
        for (CItemsInfo::CIterator i(classType->GetMembers());  i.Valid();  ++i) {
            classType->GetMemberInfo(*i)->GetTypeInfo()->CopyData(copier);
        }
    }
    virtual void CopyString(CObjectIStream& in, EStringType type)
    {
        // The copy methods read the whole value and then call the matching write, so the input's
        // log shows the read and this log shows the same line as an ordinary write.
        std::string s;
        in.ReadString(s, type);
        WriteString(s, type);
    }
    virtual void CopyStringStore(CObjectIStream& in)
    {
        std::string s;
        in.ReadStringStore(s);
        WriteStringStore(s);
    }
    virtual void CopyBitString(CObjectIStream& in)
    {
        CBitString b;
        in.ReadBitString(b);
        WriteBitString(b);
    }
    virtual void CopyEnum(const CEnumeratedTypeValues& values, CObjectIStream& in)
    { WriteEnum(values, in.ReadEnum(values)); }
    virtual void WriteAnyContentObject(const CAnyContentObject&)
    { Put("WriteAnyContentObject"); }
    virtual void CopyAnyContentObject(CObjectIStream&) { Put("CopyAnyContentObject"); }
    // Structure begins are silent: the logs show values and names.
    virtual void BeginContainer(const CContainerTypeInfo*) {}
    virtual void BeginClass(const CClassTypeInfo*) {}
    virtual void BeginClassMember(const CMemberId&) {}
    // Logs the same text as WriteNull, so the two can't be told apart in the log.
    virtual void WriteNullPointer(void) { Put("WriteNull"); }
    virtual void WriteObjectReference(TObjectIndex index)
    { Put("WriteObjectReference " + std::to_string(index)); }
    virtual void WriteOtherBegin(TTypeInfo type) { Put("WriteOtherBegin " + type->GetName()); }
    // The characters come with a length and need no terminator, so the string is built from both.
    virtual void WriteChars(const CharBlock&, const char* chars, size_t length)
    { Put("WriteChars " + std::string(chars, length)); }
    virtual void BeginBytes(const ByteBlock& block)
    { Put("BeginBytes " + std::to_string(block.GetLength())); }
    // Each piece gets a line of its own; a byte string written in several pieces shows as several
    // lines between BeginBytes and EndBytes.
    virtual void WriteBytes(const ByteBlock&, const char* bytes, size_t length)
    { Put("WriteBytes " + std::string(bytes, length)); }
    virtual void EndBytes(const ByteBlock&) { Put("EndBytes"); }
};


/////////////////////////////////////////////////////////////////////////////
// Hand-described test types

/// Point ::= SEQUENCE { x INTEGER, y INTEGER, label VisibleString OPTIONAL }
struct SPoint
{
    int         x = 0;
    int         y = 0;
    std::string label;
    // Presence flag of label, the one optional member; x and y are mandatory and have none.
    bool        label_set = false;
};

inline TObjectPtr s_CreatePoint(TTypeInfo, CObjectMemoryPool*)
{
    return new SPoint;
}

// Carries a byte offset in pointer form, as AddMember expects it. The result is a number in
// disguise and must not be dereferenced: with a four-byte int, y of SPoint sits at offset 4 and
// gives the pointer value 4.
inline const void* MemberOffset(size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

/// An offset inside the object in the pointer form the setters take.
template<class T>
const T* OffsetAs(size_t offset)
{
    return reinterpret_cast<const T*>(offset);
}

/// The offset of a member measured on a real object, for classes where
/// offsetof is not defined.
template<class T, class M>
const void* MemberOffsetOf(M T::*member)
{
    // Needs a default constructor. The probe is gone on return, but the distance between member
    // and object start is the same for every T.
    T probe;
    return MemberOffset(size_t(reinterpret_cast<const char*>(&(probe.*member)) -
                               reinterpret_cast<const char*>(&probe)));
}

// The lambda runs once, on the first call, and the description it allocates is kept for the rest
// of the program. The mutex is held while the type is being put together.
inline TTypeInfo GetPointTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SPoint), "Point", static_cast<const void*>(0),
            &s_CreatePoint, typeid(SPoint), 0);
        c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("y", MemberOffset(offsetof(SPoint, y)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        // AddMember returns the new member, so the calls chained to it apply to label alone.
        // SetSetFlag takes the offset of label_set inside the object, not the address of a real
        // flag.
        c->AddMember("label", MemberOffset(offsetof(SPoint, label)),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))
            ->SetOptional()
            ->SetSetFlag(OffsetAs<bool>(offsetof(SPoint, label_set)));
        c->SetModuleName("Test-Geometry");
        // Comes after the last AddMember so that every member gets its tag.
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// The point with its members in any order.
inline TTypeInfo GetAnyOrderPointTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SPoint), "Any-order-point", static_cast<const void*>(0),
            &s_CreatePoint, typeid(SPoint), 0);
        // Describes the same struct and shares its creator, but leaves label out, so reading
        // through this type doesn't touch it.
        c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("y", MemberOffset(offsetof(SPoint, y)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->SetRandomOrder();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

inline TTypeInfo GetIntVectorTypeInfo(void)
{
    return CStlClassInfo_vector<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
}

/// A counted point, and a class derived from it for dynamic types.
struct SShapeObject : public CObject
{
    int size = 0;
};
struct SSquareObject : public SShapeObject
{
};

// Declared ahead because s_SquareInfo calls it and is defined first.
inline TTypeInfo s_ShapeInfo(void);

inline const std::type_info* s_ShapeId(TConstObjectPtr object)
{
    // The untyped pointer holds the address of the CObject base, so it is cast to that first and
    // then down. typeid on the dereferenced object gives its real class: for an SSquareObject seen
    // as a shape it is SSquareObject. The pointer must not be null.
    return &typeid(*static_cast<const SShapeObject*>(static_cast<const CObject*>(object)));
}

// Describes a class with the single member size, for both shape types. It takes no lock itself;
// both callers hold the type info mutex.
template<class T>
inline CClassTypeInfo* s_NewShapeClass(const char* name)
{
    CClassTypeInfo* c = new CClassTypeInfo(
        sizeof(T), name, static_cast<const CObject*>(0),
        [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr {
            // The conversion to CObject* has to come before the one to an untyped pointer, because
            // s_ShapeId and the member offset below both count on the base's address.
            return static_cast<CObject*>(new T);
        },
        typeid(T), &s_ShapeId);
    // The offset is measured from the CObject base on a real object, since the class has a base
    // and offsetof is not guaranteed for it.
    T probe;
    c->AddMember("size",
                 MemberOffset(size_t(reinterpret_cast<char*>(&probe.size) -
                                     reinterpret_cast<char*>(static_cast<CObject*>(&probe)))),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    return c;
}

inline TTypeInfo s_SquareInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = s_NewShapeClass<SSquareObject>("Square");
        // Calls s_ShapeInfo while this function's own static is being initialized. That ends
        // because s_ShapeInfo registers the address of s_SquareInfo without calling it. The mutex
        // may be locked twice by one thread here.
        c->SetParentClass(s_ShapeInfo());
        return c;
    }();
    return info;
}

inline TTypeInfo s_ShapeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = s_NewShapeClass<SShapeObject>("Shape");
        // Passes the function and not its result: calling it here would come back to s_ShapeInfo
        // before its static is ready.
        c->AddSubClass("square", &s_SquareInfo);
        return c;
    }();
    return info;
}

/// Color ::= ENUMERATED { red (1), green (2), blue (4) }
inline const CEnumeratedTypeValues* GetColorValues(void)
{
    static const CEnumeratedTypeValues* values = [] {
        CEnumeratedTypeValues* v = new CEnumeratedTypeValues("Color", false);
        // The values have a gap: 3 has no name, and blue is the third entry with value 4, so
        // position and value are different things.
        v->AddValue("red", 1);
        v->AddValue("green", 2);
        v->AddValue("blue", 4);
        v->SetModuleName("Test-Geometry");
        return v;
    }();
    return values;
}

/// Number ::= CHOICE { i INTEGER, s VisibleString, pt Point }
/// with `pt` held through a pointer.
struct SNumber
{
    // Index of the selected variant: 0 for none, then 1 for i, 2 for s and 3 for pt. Each variant
    // has a field of its own, so the object is not a union and this index alone says which field
    // counts.
    TMemberIndex which = 0;
    int          i = 0;
    std::string  s;
    SPoint*      pt = nullptr;
    // The object owns pt; deleting null when another variant is selected does nothing.
    ~SNumber() { delete pt; }
};

inline TMemberIndex s_NumberWhich(const CChoiceTypeInfo*, TConstObjectPtr c)
{
    return static_cast<const SNumber*>(c)->which;
}

// Returns the object to its initial state. pt is set to null after the delete because both a later
// reset and the destructor delete it again.
inline void s_NumberReset(const CChoiceTypeInfo*, TObjectPtr c)
{
    SNumber* n = static_cast<SNumber*>(c);
    delete n->pt;
    n->pt = nullptr;
    n->i = 0;
    n->s.clear();
    n->which = 0;
}

inline void s_NumberSelect(const CChoiceTypeInfo* type, TObjectPtr c, TMemberIndex index,
              CObjectMemoryPool*)
{
    SNumber* n = static_cast<SNumber*>(c);
    // Selecting the current variant again keeps its value. Any other index clears everything
    // first: going from 3 to 1 frees the point and leaves i at 0 with which at 1.
    if (n->which == index) return;
    s_NumberReset(type, c);
    // pt is reached through a pointer, so an object must exist before its members can be read; 3
    // is its place in the order of s_NewNumberType.
    if (index == 3) n->pt = new SPoint;
    n->which = index;
}

inline TObjectPtr s_CreateNumber(TTypeInfo, CObjectMemoryPool*) { return new SNumber; }

// Builds a separate type on each call, so a change made to one result doesn't reach another or the
// shared one from GetNumberType.
inline CChoiceTypeInfo* s_NewNumberType(const char* name)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CChoiceTypeInfo* c = new CChoiceTypeInfo(
        sizeof(SNumber), name, static_cast<const void*>(0), &s_CreateNumber,
        typeid(SNumber), &s_NumberWhich, &s_NumberSelect, &s_NumberReset);
    // The order of these calls fixes the indices 1, 2 and 3 on which s_NumberSelect relies. Moving
    // pt would leave it without an allocated point.
    c->AddVariant("i", MemberOffset(offsetof(SNumber, i)),
                  CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->AddVariant("s", MemberOffset(offsetof(SNumber, s)),
                  CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
    // SetPointer says that the offset leads to an SPoint* and not to the point itself; without it
    // the pointer's own bytes would be taken for an SPoint.
    c->AddVariant("pt", MemberOffset(offsetof(SNumber, pt)),
                  CTypeRef(GetPointTypeInfo()))->SetPointer();
    return c;
}

inline const CChoiceTypeInfo* GetNumberType(void)
{
    // The lock is taken inside s_NewNumberType, which runs here on the first call only.
    static const CChoiceTypeInfo* info = s_NewNumberType("Number");
    return info;
}

/// Tree ::= SEQUENCE { kids SEQUENCE OF Tree }, which data can nest
/// without end.
struct SNestedTree
{
    // An empty vector ends a branch; nothing in the type limits the depth.
    std::vector<SNestedTree> kids;
};

inline TTypeInfo GetNestedTreeType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SNestedTree), "Tree", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SNestedTree; },
            typeid(SNestedTree), 0);
        // Both the vector type and its element type are given as functions. GetNestedTreeType
        // can't be called here, since its static is still being initialized; the reference keeps
        // the function for later use.
        c->AddMember("kids", MemberOffsetOf(&SNestedTree::kids),
                     CTypeRef(&CStlClassInfo_vector<SNestedTree>::GetTypeInfo,
                              CTypeRef(&GetNestedTreeType)));
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// Counts its calls and skips as usual.
class CCountingSkipHook : public CSkipObjectHook
{
public:
    int m_Calls = 0;
    virtual void SkipObject(CObjectIStream& in, const CObjectTypeInfo& type)
    {
        // Counted before the skip, so a skip that throws is included. If DefaultSkip meets nested
        // objects under the same hook, those add to the count as well.
        ++m_Calls;
        DefaultSkip(in, type);
    }
};

/// Expects the call to throw a serial exception whose message contains
/// `text`.
#define EXPECT_SERIAL_ERROR(statement, text)                            \
    do {                                                                \
        try {                                                           \
            statement;                                                  \
            ADD_FAILURE() << "no exception from " #statement;           \
        } catch (const ::vorn::CSerialException& e_) {                  \
            EXPECT_NE(e_.GetMsg().find(text), std::string::npos)        \
                << e_.GetMsg();                                         \
        }                                                               \
    } while (0)

} // namespace vorn_test

#endif
