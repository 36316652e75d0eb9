// The bit-string value type and its description: comparison by content,
// the memory functions and the stream operations.

#include "serial_test_util.hpp"

using namespace vorn;
using namespace vorn_test;

namespace {

/// '0' and '1', bit 0 first; the vector's size is the text's length.
CBitString Bits(const std::string& text)
{
    // The resize supplies clear bits, so only the '1' characters need setting, and trailing zeros
    // still count in the size.
    CBitString b;
    b.resize(text.size());
    for (size_t i = 0;  i < text.size();  ++i) {
        if (text[i] == '1') {
            b.set_bit(i);
        }
    }
    return b;
}

// Reverses Bits and keeps the size, so comparing texts notices trailing clear bits that compare()
// ignores.
std::string Text(const CBitString& b)
{
    std::string text;
    for (size_t i = 0;  i < b.size();  ++i) {
        text += b.get_bit(i) ? '1' : '0';
    }
    return text;
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its
// magnitude.
int Sign(int v) { return (v > 0) - (v < 0); }

const CPrimitiveTypeInfo* BitType(void)
{
    // The cast gives the tests the typed value getters and setters, which need the primitive
    // description.
    return static_cast<const CPrimitiveTypeInfo*>(CStdTypeInfo<CBitString>::GetTypeInfo());
}

} // namespace

TEST(BitString, CompareByContent)
{
    const std::string word(64, '0');
    struct SCase { std::string a, b; int sign; };
    // Bits are compared from index 0 upwards. "0110" and "0101" first differ at bit 2, which is
    // set on the left, so the left is greater even though the right has the higher set bit.
    const SCase cases[] = {
        { "",        "",          0 },
        { "",        "0000",      0 },   // clear bits only: equal to empty
        { "101",     "10100000",  0 },   // trailing clear bits do not count
        { "1",       "",          1 },
        { "0",       "1",        -1 },
        { "0110",    "0101",      1 },   // first difference decides
        { word + "1", word,       1 },   // past one storage word
        { word + "01", word + "1", -1 },
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.a + " vs " + k.b);
        EXPECT_EQ(Sign(Bits(k.a).compare(Bits(k.b))), k.sign);
        // Swapping the operands must flip the sign, and equal contents must stay equal both ways.
        EXPECT_EQ(Sign(Bits(k.b).compare(Bits(k.a))), -k.sign);
    }
}

TEST(BitString, ResizeAndBitAccess)
{
    CBitString b = Bits("1111");
    b.resize(2);
    EXPECT_EQ(Text(b), "11");
    // Reading beyond the size gives false rather than an error.
    EXPECT_FALSE(b.get_bit(3));
    b.resize(70);
    // bits dropped by the shrink come back clear
    EXPECT_EQ(Text(b), "11" + std::string(68, '0'));
    // Setting a bit past the end grows the string just far enough: index 130 turns size 70 into
    // 131.
    b.set_bit(130);
    EXPECT_EQ(b.size(), 131u);
    EXPECT_TRUE(b.get_bit(130));
    b.set_bit(0, false);
    EXPECT_EQ(Text(b).substr(0, 3), "010");
    b.resize(0);
    EXPECT_EQ(b.compare(CBitString()), 0);
}

TEST(BitStringType, Description)
{
    const CPrimitiveTypeInfo* t = BitType();
    // Asking again must give the same object, as descriptions are compared by address here.
    EXPECT_EQ(t, CStdTypeInfo<CBitString>::GetTypeInfo());
    EXPECT_EQ(t->GetTag(), 3);
    EXPECT_EQ(t->GetTagClass(), CAsnBinaryDefs::eUniversal);
    EXPECT_EQ(t->GetPrimitiveValueType(), ePrimitiveValueBitString);
    EXPECT_EQ(t->GetSize(), sizeof(CBitString));
    EXPECT_EQ(t->GetTypeFamily(), eTypeFamilyPrimitive);

    // other kinds of value do not convert, either way
    CBitString b;
    std::string s;
    EXPECT_THROW(t->GetValueString(&b, s), CSerialException);
    EXPECT_THROW(t->GetValueInt4(&b), CSerialException);
    EXPECT_THROW(static_cast<const CPrimitiveTypeInfo*>(
                     CStdTypeInfo<std::string>::GetTypeInfo())->SetValueBitString(&s, b),
                 CSerialException);
}

TEST(BitStringType, MemoryFunctions)
{
    const CPrimitiveTypeInfo* t = BitType();
    // A value is default when no bit is set, whatever its size, so "000" is default and equals the
    // empty string.
    struct SCase { std::string value; bool isDefault; std::string equalTo, unequalTo; };
    const SCase cases[] = {
        { "",      true,  "000",     "1" },
        { "000",   true,  "",        "001" },
        { "0101",  false, "010100",  "0110" },
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.value);
        CBitString v = Bits(k.value), eq = Bits(k.equalTo), ne = Bits(k.unequalTo);
        EXPECT_EQ(t->IsDefault(&v), k.isDefault);
        EXPECT_TRUE(t->Equals(&v, &eq));
        EXPECT_FALSE(t->Equals(&v, &ne));

        // Nine set bits are there beforehand, so an Assign that kept old bits or the old size
        // would show up in the text.
        CBitString copy = Bits("111111111");
        t->Assign(&copy, &v);
        EXPECT_EQ(Text(copy), k.value);
        t->SetDefault(&copy);
        EXPECT_TRUE(t->IsDefault(&copy));
        // SetDefault must also drop the size, which IsDefault alone would not reveal.
        EXPECT_EQ(copy.size(), 0u);

        t->SetValueBitString(&copy, v);
        CBitString got = Bits("1");
        t->GetValueBitString(&copy, got);
        EXPECT_EQ(Text(got), k.value);
    }
    TObjectPtr created = t->Create();
    EXPECT_TRUE(t->IsDefault(created));
    // Create returns an untyped pointer that the test owns; the cast is needed for the right
    // destructor to run.
    delete static_cast<CBitString*>(created);
}

TEST(BitStringType, StreamOperations)
{
    TTypeInfo t = CStdTypeInfo<CBitString>::GetTypeInfo();
    const std::string cases[] = { "", "0", "1011", std::string(64, '0') + "11" };
    for (const std::string& k : cases) {
        SCOPED_TRACE(k);
        CLogIStream in;
        CLogOStream out;
        // The target starts with a set bit, so the read has to replace the content, even with an
        // empty value.
        CBitString b = Bits("1");
        in.Add(k);
        t->ReadData(in, &b);
        EXPECT_EQ(Text(b), k);
        t->WriteData(out, &b);

        CObjectStreamCopier copier(in, out);
        in.Add(k);
        t->CopyData(copier);
        in.Add(k);
        out.CopyBitString(in);
        in.Add("skipped");
        t->SkipData(in);
        EXPECT_TRUE(in.m_Tokens.empty());
        // ReadData, CopyData, CopyBitString and SkipData each read one bit string, which makes
        // four entries. The skip writes nothing, so the output log has three.
        EXPECT_EQ(in.m_Log, std::vector<std::string>(4, "ReadBitString"));
        EXPECT_EQ(out.m_Log, std::vector<std::string>(3, "WriteBitString " + k));
    }

    // the special case of the read travels to its write only
    class CDefaultStream : public CLogIStream
    {
    public:
        virtual void ReadBitString(CBitString& obj)
        {
            CLogIStream::ReadBitString(obj);
            // The mark is set after the base class has read the value, as a stream would do on
            // finding a special case.
            m_SpecialCaseUsed = eReadAsDefault;
        }
    } def;
    CLogOStream out;
    CObjectStreamCopier copier(def, out);
    def.Add("01");
    t->CopyData(copier);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteBitString 01 special=1" });
    // After the copy both streams are back to normal, so the next value does not inherit the
    // special case.
    EXPECT_EQ(def.m_SpecialCaseUsed, CObjectIStream::eReadAsNormal);
    EXPECT_EQ(out.GetSpecialCaseWrite(), CObjectOStream::eSpecialCase_None);
}
