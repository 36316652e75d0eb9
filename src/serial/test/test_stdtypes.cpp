// Descriptions of single values: value access and its conversions, the
// memory functions and the stream operation each type calls.

#include "serial_test_util.hpp"
#include <serial/serialobject.hpp>

#include <cfloat>
#include <cmath>
#include <limits>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// The cast is unchecked, so the caller must pass the description of a primitive type; with another
// kind the behaviour is undefined.
const CPrimitiveTypeInfo* P(TTypeInfo type)
{
    return static_cast<const CPrimitiveTypeInfo*>(type);
}

// Shorthand for the shared description of T, already in the primitive form that offers the value
// getters and setters.
template<class T>
const CPrimitiveTypeInfo* Std(void)
{
    return P(CStdTypeInfo<T>::GetTypeInfo());
}

} // namespace

TEST(StdTypes, SharedDescriptionsAndTheirTags)
{
    struct SCase { TTypeInfo type; int tag; EPrimitiveValueType kind; bool sign; size_t size; };
    // The char and char* rows expect tag -1 yet still report the universal class. Kinds without a
    // sign, such as bool and strings, count as signed. The null form has size 0 because it stores
    // nothing. The 8 for unsigned long holds where long has 64 bits.
    const SCase cases[] = {
        { CStdTypeInfo<bool>::GetTypeInfo(),           1, ePrimitiveValueBool,    true,  1 },
        { CStdTypeInfo<char>::GetTypeInfo(),          -1, ePrimitiveValueChar,    true,  1 },
        { CStdTypeInfo<signed char>::GetTypeInfo(),    2, ePrimitiveValueInteger, true,  1 },
        { CStdTypeInfo<unsigned short>::GetTypeInfo(), 2, ePrimitiveValueInteger, false, 2 },
        { CStdTypeInfo<unsigned long>::GetTypeInfo(),  2, ePrimitiveValueInteger, false, 8 },
        { CStdTypeInfo<bigint_type>::GetTypeInfo(),    2, ePrimitiveValueInteger, true,  8 },
        { CStdTypeInfo<float>::GetTypeInfo(),          9, ePrimitiveValueReal,    true,  4 },
        { CStdTypeInfo<long double>::GetTypeInfo(),    9, ePrimitiveValueReal,    true, sizeof(long double) },
        { CStdTypeInfo<std::string>::GetTypeInfo(),   26, ePrimitiveValueString,  true, sizeof(std::string) },
        { CStdTypeInfo<utf8_string_type>::GetTypeInfo(), 12, ePrimitiveValueString, true, sizeof(std::string) },
        { CStdTypeInfo<char*>::GetTypeInfo(),         -1, ePrimitiveValueString,  true, sizeof(char*) },
        { CStdTypeInfo<std::vector<unsigned char> >::GetTypeInfo(), 4,
          ePrimitiveValueOctetString, true, sizeof(std::vector<char>) },
        { CStdTypeInfo<bool>::GetTypeInfoNullBool(),   5, ePrimitiveValueSpecial, true,  0 },
    };
    for (const SCase& k : cases) {
        EXPECT_EQ(k.type->GetTag(), k.tag);
        EXPECT_EQ(k.type->GetTagClass(), CAsnBinaryDefs::eUniversal);
        EXPECT_EQ(P(k.type)->GetPrimitiveValueType(), k.kind);
        EXPECT_EQ(P(k.type)->IsSigned(), k.sign);
        EXPECT_EQ(k.type->GetSize(), k.size);
        EXPECT_EQ(k.type->GetTypeFamily(), eTypeFamilyPrimitive);
    }
    // The string store form is a description of its own with an application tag, so it cannot be
    // mistaken for the plain string with tag 26. A second request must return the same pointer.
    TTypeInfo store = CStdTypeInfo<std::string>::GetTypeInfoStringStore();
    EXPECT_EQ(store->GetTag(), 1);
    EXPECT_EQ(store->GetTagClass(), CAsnBinaryDefs::eApplication);
    EXPECT_EQ(store, CStdTypeInfo<std::string>::GetTypeInfoStringStore());
}

TEST(StdTypes, ConcurrentFirstUseCreatesOneDescription)
{
    // The vector has its full size before a thread starts, and each thread writes its own slot, so
    // no lock is needed as long as it is not resized.
    std::vector<TTypeInfo> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0;  t < seen.size();  ++t) {
        // The index is captured by value; a reference would follow the loop variable. This is a
        // first use only if nothing in the process has asked for unsigned short before.
        threads.emplace_back([&, t] { seen[t] = CStdTypeInfo<unsigned short>::GetTypeInfo(); });
    }
    // All slots are read only after every join, which also makes the writes of the threads visible
    // here.
    for (auto& t : threads) t.join();
    for (TTypeInfo s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(StdTypes, IntegerConversionsCheckTheTargetRange)
{
    // The value -1 fits every signed target but no unsigned one, so reading it as Int4 works and
    // reading it as Uint4 overflows.
    signed char sc = -1;
    EXPECT_EQ(Std<signed char>()->GetValueInt4(&sc), -1);
    EXPECT_SERIAL_ERROR(Std<signed char>()->GetValueUint4(&sc), "integer overflow");
    // 4294967295 has the bits of a 32-bit -1. Cut to a signed char it gives -1, which turns back
    // into 4294967295 when converted, so a round trip alone would accept it; the sign must be
    // checked too. The short and int cases below set the same trap.
    EXPECT_SERIAL_ERROR(Std<signed char>()->SetValueUint4(&sc, 4294967295u), "integer overflow");
    short sh = 0;
    EXPECT_SERIAL_ERROR(Std<short>()->SetValueUint4(&sh, 4294967295u), "integer overflow");
    int i = 0;
    EXPECT_SERIAL_ERROR(Std<int>()->SetValueUint4(&i, 4294967295u), "integer overflow");
    EXPECT_SERIAL_ERROR(Std<int>()->SetValueUint8(&i, 18446744073709551615ull), "integer overflow");
    unsigned long ul = 18446744073709551615ul;
    EXPECT_SERIAL_ERROR(Std<unsigned long>()->GetValueInt4(&ul), "integer overflow");
    // This is 2 to the power 63, one more than the largest Int8, 9223372036854775807. It overflows
    // as Int8 and passes unchanged as Uint8.
    ul = 9223372036854775808ul;
    EXPECT_SERIAL_ERROR(Std<unsigned long>()->GetValueInt8(&ul), "integer overflow");
    EXPECT_EQ(Std<unsigned long>()->GetValueUint8(&ul), 9223372036854775808ull);

    unsigned char uc = 7;
    // 255 is the upper edge for an unsigned char. A plain cast would turn 256 into 0 and -1 into
    // 255, so both must be refused by the range check.
    Std<unsigned char>()->SetValueInt4(&uc, 255);
    EXPECT_EQ(uc, 255);
    EXPECT_SERIAL_ERROR(Std<unsigned char>()->SetValueInt4(&uc, 256), "integer overflow");
    EXPECT_SERIAL_ERROR(Std<unsigned char>()->SetValueInt4(&uc, -1), "integer overflow");
    EXPECT_EQ(uc, 255);

    long l = -5;
    EXPECT_EQ(Std<long>()->GetValueInt8(&l), -5);
    EXPECT_SERIAL_ERROR(Std<long>()->GetValueUint8(&l), "integer overflow");
    // The same 4294967295 that an int refused fits a 64-bit long and must stay positive.
    Std<long>()->SetValueUint4(&l, 4294967295u);
    EXPECT_EQ(l, 4294967295l);
    try {
        // 2 to the power 40 is 1099511627776, far beyond an int. The exception is caught by hand
        // here to look at its code as well.
        Std<int>()->SetValueInt8(&i, Int8(1) << 40);
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eOverflow);
    }
}

TEST(StdTypes, ValueKindsDoNotConvert)
{
    int i = 1;
    // C++ would convert an int to bool or to a real silently. The description refuses any value of
    // another kind, even one that would fit.
    EXPECT_SERIAL_ERROR(Std<int>()->GetValueBool(&i), "incompatible value");
    EXPECT_SERIAL_ERROR(Std<int>()->GetValueLDouble(&i), "incompatible value");
    double d = 1.5;
    EXPECT_SERIAL_ERROR(Std<double>()->GetValueInt4(&d), "incompatible value");
    bool b = false;
    Std<bool>()->SetValueBool(&b, true);
    EXPECT_TRUE(Std<bool>()->GetValueBool(&b));
}

TEST(StdTypes, RealRanges)
{
    float f = 0;
    // Zero and negative values must pass. The smallest positive float is no lower bound for the
    // range, since a check against it would turn both away.
    Std<float>()->SetValueDouble(&f, 0.0);
    Std<float>()->SetValueDouble(&f, -1.5);
    EXPECT_EQ(f, -1.5f);
    // The largest float is about 3.4e38, so 1e39 is out of range, and infinity is refused too. The
    // check comes before the store, so f keeps -1.5.
    EXPECT_SERIAL_ERROR(Std<float>()->SetValueDouble(&f, 1e39), "incompatible value");
    EXPECT_SERIAL_ERROR(Std<float>()->SetValueDouble(&f, INFINITY), "incompatible value");
    EXPECT_EQ(f, -1.5f);
    // Unlike infinity, NaN is let through. It needs isnan here because it does not compare equal
    // to itself.
    Std<float>()->SetValueDouble(&f, NAN);
    EXPECT_TRUE(std::isnan(f));
    f = 2.5f;
    EXPECT_EQ(Std<float>()->GetValueLDouble(&f), 2.5L);

    double d = 0;
    // Fails where long double has a wider range than double, as with the 80-bit format; the value
    // 3.0 then shows that it is the range that counts, not the type.
    EXPECT_SERIAL_ERROR(Std<double>()->SetValueLDouble(&d, LDBL_MAX), "incompatible value");
    Std<double>()->SetValueLDouble(&d, 3.0L);
    EXPECT_EQ(d, 3.0);
    long double ld = 0;
    // Source and target have the same type, so even the largest value must be stored unchanged.
    Std<long double>()->SetValueLDouble(&ld, LDBL_MAX);
    EXPECT_EQ(ld, LDBL_MAX);
}

TEST(StdTypes, RealEqualityIsRelative)
{
    const CPrimitiveTypeInfo* dt = Std<double>();
    struct SCase { double a, b; bool equal; };
    // The distance from 1.0 to the next double, used as the unit for the tolerance cases.
    const double e = std::ldexp(1.0, -52);
    // Around 1.0 a gap of one unit is equal and a gap of three is not. The tolerance shrinks with
    // the values: 1e-300 and -1e-300 are very close but unequal. Infinity minus infinity is NaN,
    // so equal infinities cannot be recognised by their difference.
    const SCase cases[] = {
        { 1.0, 1.0 + e,      true  },
        { 1.0, 1.0 + 3 * e,  false },
        { 1.0, 1.0000001,    false },
        { 0.0, -0.0,         true  },
        { 1e-300, -1e-300,   false },
        { NAN, NAN,          false },
        { INFINITY, INFINITY, true },
    };
    for (const SCase& k : cases) {
        EXPECT_EQ(dt->Equals(&k.a, &k.b), k.equal) << k.a << " " << k.b;
    }
    // The tolerance follows the type. One unit for float is 2 to the power -23, about 1.2e-7, a
    // gap of the size the double table rejects in its third row.
    const float fe = std::ldexp(1.0f, -23);
    float f1 = 1.0f, f2 = 1.0f + fe, f3 = 1.0f + 3 * fe;
    EXPECT_TRUE(Std<float>()->Equals(&f1, &f2));
    EXPECT_FALSE(Std<float>()->Equals(&f1, &f3));

    double z = -0.0, n = NAN;
    // Default means equal to zero, so negative zero counts although its sign bit is set; NaN does
    // not.
    EXPECT_TRUE(dt->IsDefault(&z));
    EXPECT_FALSE(dt->IsDefault(&n));
}

TEST(StdTypes, StreamOperationsOfEachType)
{
    CLogIStream in;
    CLogOStream out;
    // The copier works on the same two streams as the direct calls, so one log collects the reads
    // of both.
    CObjectStreamCopier copier(in, out);
    signed char sc = 0;
    in.Add("-3");
    CStdTypeInfo<signed char>::GetTypeInfo()->ReadData(in, &sc);
    EXPECT_EQ(sc, -3);
    in.Add("12");
    CStdTypeInfo<signed char>::GetTypeInfo()->CopyData(copier);
    // The read uses the one-byte operation, but the write goes through WriteInt4: the stream
    // operations for reading and writing need not have the same width.
    EXPECT_EQ(in.m_Log, (std::vector<std::string>{ "ReadInt1", "ReadInt1" }));
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteInt4 12" });

    // the special case of a read travels to its write only
    class CDefaultStream : public CLogIStream
    {
    public:
        // Acts as a stream that met a default value: it marks the special case and returns 8
        // without taking a queued token.
        virtual Int4 ReadInt4(void) { m_SpecialCaseUsed = eReadAsDefault; return 8; }
    } def;
    CObjectStreamCopier copier2(def, out);
    CStdTypeInfo<int>::GetTypeInfo()->CopyData(copier2);
    // The mark reaches the write of the same value, and afterwards both streams are back to
    // normal. If either kept it, the next value copied would be marked as well.
    EXPECT_EQ(out.m_Log.back(), "WriteInt4 8 special=1");
    EXPECT_EQ(def.m_SpecialCaseUsed, CObjectIStream::eReadAsNormal);
    EXPECT_EQ(out.GetSpecialCaseWrite(), CObjectOStream::eSpecialCase_None);

    Int8 big = 77;
    // The same variable is written through two descriptions. The special mark 3 appears for
    // bigint_type and not for long, so the description decides it, not the width of the value.
    CStdTypeInfo<bigint_type>::GetTypeInfo()->WriteData(out, &big);
    EXPECT_EQ(out.m_Log.back(), "WriteInt8 77 special=3");
    CStdTypeInfo<long>::GetTypeInfo()->WriteData(out, &big);
    EXPECT_EQ(out.m_Log.back(), "WriteInt8 77");
}

TEST(StdTypes, NullBool)
{
    TTypeInfo type = CStdTypeInfo<bool>::GetTypeInfoNullBool();
    // The type has no storage, so there is no object to create.
    EXPECT_SERIAL_ERROR(type->Create(), "Cannot create NULL object");
    bool a = true, b = false;
    // True and false compare as equal because the bytes behind the pointers have no meaning for
    // this type; for the same reason nothing counts as the default.
    EXPECT_TRUE(type->Equals(&a, &b));
    EXPECT_FALSE(type->IsDefault(&a));
    CLogIStream in;
    CLogOStream out;
    in.Add("");
    type->ReadData(in, &a);
    type->WriteData(out, &a);
    EXPECT_EQ(in.m_Log, std::vector<std::string>{ "ReadNull" });
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteNull" });
    // ReadNull consumes the null from the stream, but the variable that was passed in keeps its
    // old value.
    EXPECT_TRUE(a);
}

TEST(StdTypes, IntegerDescriptionsBySize)
{
    // The lookup takes a size in bytes and a sign and returns the shared description itself, so
    // comparing pointers is enough.
    EXPECT_EQ(CPrimitiveTypeInfo::GetIntegerTypeInfo(4, false),
              CStdTypeInfo<unsigned int>::GetTypeInfo());
    EXPECT_EQ(CPrimitiveTypeInfo::GetIntegerTypeInfo(1, true),
              CStdTypeInfo<signed char>::GetTypeInfo());
    // No integer type has three bytes, and the lookup fails instead of choosing the next larger
    // one.
    EXPECT_SERIAL_ERROR(CPrimitiveTypeInfo::GetIntegerTypeInfo(3, true),
                        "Illegal enum size: 3");
}


/////////////////////////////////////////////////////////////////////////////
// Strings, texts and byte strings

TEST(StringTypes, CharAndStringAccess)
{
    char c = 'x';
    std::string s;
    Std<char>()->GetValueString(&c, s);
    EXPECT_EQ(s, "x");
    // A char can take a string of exactly one character; "ab" is refused rather than cut.
    EXPECT_SERIAL_ERROR(Std<char>()->SetValueString(&c, "ab"), "incompatible value");
    const CPrimitiveTypeInfo* st = Std<std::string>();
    std::string value;
    // The same rule the other way round: a string gives a char only at length one, so the empty
    // one fails here and "ab" fails below.
    EXPECT_SERIAL_ERROR(st->GetValueChar(&value), "incompatible value");
    value = "ab";
    EXPECT_SERIAL_ERROR(st->GetValueChar(&value), "incompatible value");
    // Replaces the whole string, so "ab" becomes "q" and not "abq" or "qb".
    st->SetValueChar(&value, 'q');
    EXPECT_EQ(value, "q");
}

TEST(StringTypes, UtfAndStoreFormsCountAsTheString)
{
    TTypeInfo plain = CStdTypeInfo<std::string>::GetTypeInfo();
    TTypeInfo utf8 = CStdTypeInfo<utf8_string_type>::GetTypeInfo();
    TTypeInfo store = CStdTypeInfo<std::string>::GetTypeInfoStringStore();
    // The relation runs one way: the UTF-8 form counts as a string, but a plain string does not
    // count as UTF-8.
    EXPECT_TRUE(utf8->IsType(plain));
    EXPECT_FALSE(plain->IsType(utf8));
    EXPECT_TRUE(store->IsType(plain));
    EXPECT_TRUE(static_cast<const CPrimitiveTypeInfoString*>(store)->IsStringStore());
    EXPECT_FALSE(static_cast<const CPrimitiveTypeInfoString*>(plain)->IsStringStore());

    CLogOStream out;
    std::string s = "t";
    // All forms keep their text in the same std::string, and only the write operation that the
    // description calls differs.
    utf8->WriteData(out, &s);
    store->WriteData(out, &s);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteString(utf8) t",
                                                    "WriteStringStore t" }));
}

TEST(StringTypes, ZeroTerminatedTextsOwnTheirText)
{
    // The value described here is the pointer variable, so every call below passes the address of
    // a char* and not the text.
    const CPrimitiveTypeInfo* t = Std<char*>();
    char* a = 0;
    // The description releases the text it replaces, so b must point to a heap copy; a literal
    // could not be released.
    char* b = strdup("");
    // Null is the default value. An empty text is a value of its own and does not count as one.
    EXPECT_TRUE(t->IsDefault(&a));
    EXPECT_FALSE(t->IsDefault(&b));
    // a null source releases the target's text
    t->Assign(&b, &a);
    EXPECT_EQ(b, nullptr);
    t->SetValueString(&a, "hello");
    // The target gets its own copy, equal in content but at another address. A shared text would
    // be released twice by the two SetDefault calls at the end.
    t->Assign(&b, &a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(t->Equals(&a, &b));
    EXPECT_SERIAL_ERROR(t->GetValueChar(&a), "incompatible value");
    // "hello" has five characters and gives no char; after this call the text is the single "z"
    // and the char can be read.
    t->SetValueChar(&a, 'z');
    EXPECT_EQ(t->GetValueChar(&a), 'z');
    EXPECT_SERIAL_ERROR(t->Create(), "CVoidTypeFunctions::Create cannot create");

    CLogIStream in;
    CLogOStream out;
    in.Add("read");
    // Reading releases the "z" held so far and leaves a new text that a owns.
    t->ReadData(in, &a);
    EXPECT_STREQ(a, "read");
    t->WriteData(out, &a);
    CObjectStreamCopier copier(in, out);
    in.Add("copied");
    t->CopyData(copier);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteCString read",
                                                    "WriteCString copied" }));
    // Both pointers still own heap text here. Setting them to the default releases it and leaves
    // null.
    t->SetDefault(&a);
    t->SetDefault(&b);
    EXPECT_EQ(a, nullptr);
}

TEST(StringTypes, ByteVectorsReadInPiecesIntoTheirExactCapacity)
{
    TTypeInfo t = CStdTypeInfo<std::vector<char> >::GetTypeInfo();
    CLogIStream in;
    in.Add(std::string(5000, 'b'));
    std::vector<char> v;
    // A capacity of 100 is too small for the data and differs from the final one, so the exact
    // 5000 below must come from the read itself.
    v.reserve(100);
    t->ReadData(in, &v);
    EXPECT_EQ(v.size(), 5000u);
    EXPECT_EQ(v.capacity(), 5000u);
    // With the length known in advance the data still arrives in pieces: 2048 + 2048 + 904 = 5000.
    EXPECT_EQ(in.m_ByteReads, (std::vector<size_t>{ 2048, 2048, 904 }));

    // Now the stream does not tell the length, and the pieces are 4096 + 904 = 5000. The recorded
    // sizes are cleared first so that they describe this read alone.
    in.m_AnnounceLength = false;
    in.m_ByteReads.clear();
    in.Add(std::string(5000, 'c'));
    t->ReadData(in, &v);
    // The vector still held 5000 times 'b', so this also shows that a read replaces the old
    // content and does not append.
    EXPECT_EQ(v, std::vector<char>(5000, 'c'));
    EXPECT_EQ(in.m_ByteReads, (std::vector<size_t>{ 4096, 904 }));

    std::string s = "keep";
    std::vector<char> empty;
    // An empty vector is a valid value: the old text "keep" must be overwritten with an empty
    // string.
    static_cast<const CPrimitiveTypeInfo*>(t)->GetValueString(&empty, s);
    EXPECT_EQ(s, "");
}

TEST(StringTypes, ByteVectorWritesOneBlock)
{
    TTypeInfo t = CStdTypeInfo<std::vector<unsigned char> >::GetTypeInfo();
    CLogOStream out;
    std::vector<unsigned char> empty, data{ 'a', 'b' };
    t->WriteData(out, &empty);
    t->WriteData(out, &data);
    // The length goes out ahead of the bytes. An empty vector still writes its begin and end, but
    // has no WriteBytes call between them.
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "BeginBytes 0", "EndBytes",
                                                    "BeginBytes 2", "WriteBytes ab",
                                                    "EndBytes" }));
    std::vector<unsigned char> copy;
    t->Assign(&copy, &data);
    EXPECT_TRUE(t->Equals(&copy, &data));
    // Assigning a vector to itself must not clear it before the bytes are copied.
    t->Assign(&copy, &copy);
    EXPECT_EQ(copy.size(), 2u);
}

TEST(AnyContentType, DescriptionAndMemoryFunctions)
{
    TTypeInfo type = CStdTypeInfo<CAnyContentObject>::GetTypeInfo();
    // The template and the class lead to one shared description, so either may be used where
    // pointers are compared.
    EXPECT_EQ(type, CAnyContentObject::GetTypeInfo());
    EXPECT_EQ(P(type)->GetPrimitiveValueType(), ePrimitiveValueAny);
    EXPECT_FALSE(type->HasTag());
    EXPECT_TRUE(type->IsCObject());
    EXPECT_EQ(type->GetSize(), sizeof(CAnyContentObject));

    // a created object is a counted heap object: the last reference frees it
    CRef<CAnyContentObject> fresh(static_cast<CAnyContentObject*>(type->Create()));
    EXPECT_TRUE(fresh->CanBeDeleted());
    // The description's way to the counted base must give the address of this very object, since
    // counting goes through that base.
    EXPECT_EQ(type->GetCObjectPtr(fresh.GetPointer()), fresh.GetPointer());
    EXPECT_TRUE(type->IsDefault(fresh.GetPointer()));

    CAnyContentObject a, b;
    a.SetName("x");
    a.AddAttribute("id", "", "1");
    EXPECT_FALSE(type->IsDefault(&a));
    b.SetName("x");
    EXPECT_TRUE(type->Equals(&a, &b)) << "attributes are not compared";
    b.SetValue("v");
    EXPECT_FALSE(type->Equals(&a, &b));

    // Assignment takes over everything from a: the attribute that equality ignores arrives, and
    // the value "v" is replaced by the empty one.
    type->Assign(&b, &a);
    EXPECT_EQ(b.GetAttributes().size(), 1u);
    EXPECT_TRUE(b.GetValue().empty());
    type->SetDefault(&b);
    EXPECT_TRUE(b.GetName().empty()  &&  b.GetAttributes().empty());

    CAnyContentObject got;
    // The getter fills a separate object, and the prefix set on it reaches b only through the
    // setter below.
    P(type)->GetValueAnyContent(&a, got);
    EXPECT_EQ(got.GetAttributes().size(), 1u);
    got.SetNamespacePrefix("p");
    P(type)->SetValueAnyContent(&b, got);
    EXPECT_EQ(b.GetNamespacePrefix(), "p");
    std::string s;
    // Any content does not convert to a string, nor does an int description yield any content; in
    // the second check s merely supplies an address.
    EXPECT_SERIAL_ERROR(P(type)->GetValueString(&a, s), "incompatible value");
    EXPECT_SERIAL_ERROR(P(CStdTypeInfo<int>::GetTypeInfo())->GetValueAnyContent(&s, got),
                        "incompatible value");
}

TEST(AnyContentType, StreamOperationsAndReadingThroughAReference)
{
    TTypeInfo type = CAnyContentObject::GetTypeInfo();
    CLogIStream in;
    CLogOStream out;
    CObjectStreamCopier copier(in, out);
    CAnyContentObject a;
    in.Add("1");
    in.Add("2");
    type->ReadData(in, &a);
    type->SkipData(in);
    type->WriteData(out, &a);
    type->CopyData(copier);
    // Copying is one operation of the output stream and not a read followed by a write, so the
    // input log shows only the direct read and the skip.
    EXPECT_EQ(in.m_Log, (std::vector<std::string>{ "ReadAnyContentObject",
                                                     "SkipAnyContentObject" }));
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteAnyContentObject",
                                                      "CopyAnyContentObject" }));

    // a new object read through a counted pointer is held while it is read
    // and then owned by the pointer alone
    TTypeInfo ref = CRefTypeInfo<CAnyContentObject>::GetTypeInfo(type);
    // Starts out null, so the read has to create the object before it can fill it.
    CRef<CAnyContentObject> held;
    in.Add("3");
    ref->ReadData(in, &held);
    ASSERT_TRUE(held);
    // A reference left over from the time of reading would keep the object alive after this
    // pointer is gone.
    EXPECT_TRUE(held->ReferencedOnlyOnce());
}
