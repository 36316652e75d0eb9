// The binary reader against byte vectors worked out by hand: values,
// lengths, tags, structures, skipping, and the faults of untrusted input.

#include "asnb_test_util.hpp"

#include <serial/objistrasnb.hpp>
#include <serial/objostrasnb.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/pack_string.hpp>

#include <cmath>
#include <functional>
#include <list>

using namespace vorn;
using namespace vorn_test;

namespace {

/// A stream over the bytes of the hex text; keeps the bytes alive.
struct SInput
{
    explicit SInput(const std::string& hex, EFixNonPrint fix = eFNP_Replace)
        : bytes(Bytes(hex)), in(bytes.data(), bytes.size(), fix) {}
    // Declared before the stream on purpose: members are initialized in declaration order, and the
    // stream is built over this string's own buffer. Swapping the two would hand the stream a
    // pointer into a string not yet constructed.
    std::string bytes;
    CObjectIStreamAsnBinary in;
    Int8 Pos(void) const { return in.GetStreamPos(); }
};

/// The message of the serial failure `body` raises, "" when none.
std::string ErrorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (CSerialException& e) {
        // Other exception types are not caught and end the test. A failure whose message is empty
        // would look the same as success, because callers take "" to mean that nothing was raised.
        return e.GetMsg();
    } catch (CException& e) {
        // The prefix keeps an error of another kind apart from a serial one, and makes the result
        // non-empty even if the message is empty.
        return "other: " + e.GetMsg();
    }
    return std::string();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(AsnbReader, Integers)
{
    // The sign of the width picks the signed or unsigned reader and its size picks four or eight
    // bytes. Expected values are held as Uint8, so a negative one is written through Int8, and the
    // signed results are widened the same way before the comparison.
    struct {
        const char* hex; int width;  // 4, 8 signed; -4, -8 unsigned
        Uint8 value; const char* error;
    } cases[] = {
        {"02 05 00 00 00 00 05", 4, 5, 0},
        {"02 05 FF FF FF FF FB", 4, Uint8(Int8(-5)), 0},
        {"02 05 01 00 00 00 00", 4, 0, "overflow error"},
        {"02 05 00 80 00 00 00", 4, 0, "overflow error"},
        {"02 05 00 80 00 00 00", -4, 0x80000000ULL, 0},
        {"02 04 80 00 00 00", -4, 0, "overflow error"},
        {"02 01 FF", -4, 255, 0},
        {"02 01 FF", 4, Uint8(Int8(-1)), 0},
        {"02 00", 4, 0, "zero length of number"},
        {"02 00", -8, 0, "zero length of number"},
        {"42 01 07", 8, 7, 0},
        {"02 09 00 FF FF FF FF FF FF FF FF", -8, ~Uint8(0), 0},
        {"02 81 01 05", 4, 0, "ShortLength expected"},
        {"0A 01 05", 4, 0, "unexpected tag: Enumerated (10), should be: Integer (2)"},
    };
    // Extra leading bytes are accepted as long as they only extend the value: five bytes ending in
    // 05 still give 5. The content 00 80 00 00 00 is 2147483648, one more than a signed four-byte
    // integer holds, so it overflows there but reads as 0x80000000 unsigned. A lone FF is -1 for
    // the signed reader and 255 for the unsigned one.
    for (const auto& c : cases) {
        SInput s(c.hex);
        Uint8 got = 0;
        std::string err = ErrorOf([&] {
            switch (c.width) {
            case 4:  got = Uint8(Int8(s.in.ReadInt4()));  break;
            case 8:  got = Uint8(s.in.ReadInt8());  break;
            case -4: got = s.in.ReadUint4();  break;
            default: got = s.in.ReadUint8();  break;
            }
        });
        if (c.error) {
            EXPECT_TRUE(Contains(err, c.error)) << c.hex << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.hex;
            EXPECT_EQ(got, c.value) << c.hex;
        }
    }
    // the big-integer identifier is remembered for a copier
    SInput big("42 01 07");
    // The value was already checked in the table, so it is dropped here; the call matters for the
    // state it leaves in the stream.
    big.in.ReadInt4();
    EXPECT_EQ(int(big.in.m_SpecialCaseUsed), 3);
}

TEST(AsnbReader, LengthsAndShortValues)
{
    // Each case breaks one length rule: a long form whose first length byte is zero, nine
    // announced length bytes, an indefinite length on a primitive string, and a boolean and a null
    // whose lengths are not 1 and 0.
    struct { const char* hex; const char* error; } cases[] = {
        {"1A 81 00", "illegal length start"},
        {"1A 89 01", "length overflow"},
        {"1A 80", "unexpected indefinite length"},
        {"01 02 01 01", "unexpected length: 2, should be: 1"},
        {"05 01 00", "unexpected length: 1, should be: 0"},
    };
    for (const auto& c : cases) {
        SInput s(c.hex);
        std::string err = ErrorOf([&] {
            // The tag byte selects the read call, so a new case with another tag needs its own
            // branch here or it will be read as a string.
            if (s.bytes[0] == 0x01) {
                s.in.ReadBool();
            } else if (s.bytes[0] == 0x05) {
                s.in.ReadNull();
            } else {
                std::string v;
                s.in.ReadString(v);
            }
        });
        EXPECT_TRUE(Contains(err, c.error)) << c.hex << ": " << err;
        // every message starts with the position
        EXPECT_EQ(err.compare(0, 5, "byte "), 0) << err;
    }
    // A boolean, a character under tag 1B and a null stand back to back. They take 3 + 3 + 2
    // bytes, so a final position of 8 shows that no call read too little or too much.
    SInput ok("01 01 FF 1B 01 41 05 00");
    EXPECT_TRUE(ok.in.ReadBool());
    EXPECT_EQ(ok.in.ReadChar(), 'A');
    ok.in.ReadNull();
    EXPECT_EQ(ok.Pos(), 8);
}

TEST(AsnbReader, Reals)
{
    // The first content byte tells the kind of real: 40 and 41 are the infinities, while 03 and
    // also 00 introduce decimal text such as "1.5". Empty content is zero. In the last case the
    // length 01 2C is 300, over the limit of 256, so it is refused for its length and not for the
    // data that is absent.
    struct { const char* hex; double value; const char* error; } cases[] = {
        {"09 00", 0.0, 0},
        {"09 01 40", HUGE_VAL, 0},
        {"09 01 41", -HUGE_VAL, 0},
        {"09 04 03 31 2E 35", 1.5, 0},
        {"09 04 00 31 2E 35", 1.5, 0},
        {"09 06 00 31 65 2B 32 30", 1e20, 0},
        {"09 01 44", 0, "Unrecognized REAL data"},
        {"09 02 80 31", 0, "Unsupported encoding of REAL data: encoding = 128"},
        {"09 05 00 31 2E 35 78", 0, "bad REAL data string"},
        {"09 82 01 2C 00", 0, "too long REAL data: length > 256"},
    };
    for (const auto& c : cases) {
        SInput s(c.hex);
        double got = 0;
        std::string err = ErrorOf([&] { got = s.in.ReadDouble(); });
        if (c.error) {
            EXPECT_TRUE(Contains(err, c.error)) << c.hex << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.hex;
            // Exact comparison works here because the decimal texts must convert to the same
            // double as the literals, and an infinity equals itself.
            EXPECT_EQ(got, c.value) << c.hex;
        }
    }
    // These two values cannot go in the table: a NaN is not equal even to itself, and minus zero
    // compares equal to plain zero, so only the sign bit tells them apart.
    SInput nan("09 01 42 09 01 43");
    EXPECT_TRUE(std::isnan(nan.in.ReadDouble()));
    double mz = nan.in.ReadDouble();
    EXPECT_TRUE(mz == 0  &&  std::signbit(mz));
}

TEST(AsnbReader, StringsAndFixing)
{
    std::string v;
    // The same bytes are read under both string kinds. With the stream's replace setting the
    // control character 07 becomes '#' in visible text, while UTF-8 text keeps it.
    SInput bell("1A 03 61 07 62 0C 03 61 07 62");
    bell.in.ReadString(v, eStringTypeVisible);
    EXPECT_EQ(v, "a#b");
    bell.in.ReadString(v, eStringTypeUTF8);
    // The literal is split because a hex escape takes in all the hex digits that follow, so
    // "\x07b" would be a single character.
    EXPECT_EQ(v, "a\x07" "b");

    // by default each string tag is accepted for the other kind
    SInput cross("0C 02 68 69 1A 02 C3 A9");
    cross.in.ReadString(v, eStringTypeVisible);
    EXPECT_EQ(v, "hi");
    cross.in.ReadString(v, eStringTypeUTF8);
    EXPECT_EQ(v, "\xC3\xA9");

    // Tag 41 marks a string store, whose content is kept byte for byte, with the 07 unchanged even
    // though the stream is set to replace. The octet string after it is there to be refused by the
    // plain string read.
    SInput store("41 03 61 07 62 04 00");
    store.in.ReadStringStore(v);
    EXPECT_EQ(v, "a\x07" "b");
    EXPECT_TRUE(Contains(ErrorOf([&] { store.in.ReadString(v); }),
                         "unexpected tag: OctetString (4), should be: VisibleString (26)"));

    SInput cstr("1A 02 68 69 05 00");
    char* p = cstr.in.ReadCString();
    EXPECT_STREQ(p, "hi");
    // The returned text belongs to the caller and is released with free, not delete.
    free(p);
    // the writer's null text reads back as null
    EXPECT_EQ(cstr.in.ReadCString(), nullptr);
    std::ostringstream out;
    {
        // A null pointer and an empty string must stay distinct in the output: 05 00 for the
        // first, 1A 00 for the second.
        CObjectOStreamAsnBinary os(out);
        os.WriteCString(0);
        os.WriteCString("");
        os.FlushBuffer();
    }
    EXPECT_EQ(Hex(out.str()), "05 00 1A 00");
    {
        // an empty character block is written as 05 00 and read back empty
        CObjectOStreamAsnBinary os(out);
        // This second writer appends to the same sink, so the four bytes from the first one stay
        // in front of the block's two.
        CObjectOStream::CharBlock block(os, 0);
        block.End();
        os.FlushBuffer();
    }
    EXPECT_EQ(Hex(out.str()), "05 00 1A 00 05 00");
    // Drops the four earlier bytes so that only the block's 05 00 is read. The result is kept in a
    // named string because the input stream reads straight from its buffer.
    std::string blockBytes = out.str().substr(4);
    CObjectIStreamAsnBinary blockIn(blockBytes.data(), blockBytes.size());
    CObjectIStream::CharBlock block(blockIn);
    char c;
    // A count of 0 reports the end of the block. End must still accept it, and the position
    // afterwards shows that just the two bytes of the null were used.
    EXPECT_EQ(block.Read(&c, 1), 0u);
    block.End();
    EXPECT_EQ(blockIn.GetStreamPos(), 2);

    // One pack serves both reads, so the second read meets a text that the pack has been given
    // before; both results must still be complete.
    CPackString pack(64, 100);
    std::string a, b;
    SInput packed("1A 02 68 69 1A 02 68 69");
    packed.in.ReadPackedString(a, pack, eStringTypeVisible);
    packed.in.ReadPackedString(b, pack, eStringTypeVisible);
    EXPECT_EQ(a, "hi");
    EXPECT_EQ(b, "hi");
}

TEST(AsnbReader, BitStrings)
{
    // The first content byte counts the unused bits at the end. For 06 C0 40 there are 16 data
    // bits less 6, which leaves the ten bits 1100000001. Content with no bytes at all, not even
    // that count, is an empty bit string.
    struct { const char* hex; const char* bits; } cases[] = {
        {"03 02 07 80", "1"},
        {"03 00", ""},
        {"03 03 06 C0 40", "1100000001"},
        {"03 02 00 80", "10000000"},
        {"03 02 09 FF", ""},  // more unused bits than data: nothing left
    };
    for (const auto& c : cases) {
        SInput s(c.hex);
        CBitString bits;
        s.in.ReadBitString(bits);
        std::string text;
        for (size_t i = 0;  i < bits.size();  ++i) {
            text += bits.get_bit(i) ? '1' : '0';
        }
        EXPECT_EQ(text, c.bits) << c.hex;
        // The whole encoding must be consumed even when no bits come out of it, or the next value
        // would be read from the wrong place.
        EXPECT_EQ(size_t(s.Pos()), s.bytes.size()) << c.hex;
    }
}

TEST(AsnbReader, Tags)
{
    // A long tag number comes in groups of seven bits, with the high bit set on all but the last
    // byte. Here 7 followed by four groups of 127 gives 2147483647, the largest that fits an int.
    SInput big("1F 87 FF FF FF 7F");
    EXPECT_EQ(big.in.PeekLongTag(), 2147483647);
    // With 8 as the first group the number would reach 2147483648. The message shows 16777216,
    // which is 8 shifted by the three groups before the last: the reader stops before the shift
    // that would overflow.
    SInput tooBig("1F 88 80 80 80 00");
    EXPECT_TRUE(Contains(ErrorOf([&] { tooBig.in.PeekLongTag(); }),
                         "tag number is too big: 16777216"));

    // Builds 1F and 1023 continuation bytes. A final 01 makes 1024 bytes after the first, the
    // longest tag accepted, and one more 81 goes over the limit. Only the first byte is returned,
    // so the number itself need not fit an int.
    std::string longest = "1F";
    for (int i = 0;  i < 1023;  ++i) {
        longest += " 81";
    }
    SInput ok1024(longest + " 01 00");
    EXPECT_EQ(ok1024.in.PeekAnyTagFirstByte(), 0x1F);
    SInput over1024(longest + " 81 01 00");
    EXPECT_TRUE(Contains(ErrorOf([&] { over1024.in.PeekAnyTagFirstByte(); }),
                         "tag number is too big (greater than 1024)"));

    // The class name is spelled in the tag, one letter to a byte: C1 is 'A' with the continuation
    // bit, and 42 is 'B' and the end. The indefinite length after it is closed by the end bytes,
    // which the matching end call has to consume.
    SInput name("7F C1 42 80 00 00");
    EXPECT_EQ(name.in.ReadOtherPointer(), "AB");
    name.in.ReadOtherPointerEnd();
    // The low five bits of 30 are 16, not the 31 that announces a long tag, so no class name can
    // follow.
    SInput notLong("30 80");
    EXPECT_TRUE(Contains(ErrorOf([&] { notLong.in.PeekClassTag(); }),
                         "LongTag expected"));

    // The second null has the right tag but the length 1, and must fail on that rather than pass
    // as a null pointer.
    SInput ptr("05 00 05 01");
    EXPECT_EQ(ptr.in.ReadPointerType(), CObjectIStream::eNullPointer);
    EXPECT_TRUE(Contains(ErrorOf([&] { ptr.in.ReadPointerType(); }),
                         "unexpected length: 1, should be: 0"));
}

TEST(AsnbReader, ClassesInEveryLengthForm)
{
    // The same point, x = 5 and y = 300 (01 2C), with the outer or inner lengths varied. The
    // definite length 0F is 15: 7 bytes for the first member and 8 for the second. The last entry
    // puts y before x and is expected to fail.
    const char* forms[] = {
        "30 80 A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00 00 00",
        "30 0F A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00",
        "30 81 0F A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00",
        "30 80 A0 03 02 01 05 A1 04 02 02 01 2C 00 00",
        // members in any order are taken in declaration order too
        "30 80 A1 80 02 02 01 2C 00 00 A0 80 02 01 05 00 00 00 00",
    };
    for (const char* hex : forms) {
        SInput s(hex);
        SPoint p;
        std::string err = ErrorOf([&] { s.in.Read(&p, GetPointTypeInfo()); });
        // Picks out the reversed entry by its text, where the tag of x directly follows the end of
        // y. Any new form containing this sequence would also be expected to fail.
        if (std::string(hex).find("A1 80 02 02 01 2C 00 00 A0") != std::string::npos) {
            // the sequential class refuses an earlier member after a later one
            EXPECT_NE(err, "") << hex;
            continue;
        }
        EXPECT_EQ(err, "") << hex;
        EXPECT_EQ(p.x, 5) << hex;
        EXPECT_EQ(p.y, 300) << hex;
        // The label is left out in these forms, and its flag must show that it was not set.
        EXPECT_FALSE(p.label_set) << hex;
    }
    // a definite end that falls inside a member
    SInput bad("30 0A A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00");
    SPoint p;
    EXPECT_TRUE(Contains(ErrorOf([&] { bad.in.Read(&p, GetPointTypeInfo()); }),
                         "EndOfContentsByte expected"));
}

TEST(AsnbReader, UnknownMembers)
{
    // Member 7 is not declared and holds a sequence of its own, so skipping it must match both
    // pairs of end bytes before y can be found.
    const char* hex = "30 80 A0 80 02 01 05 00 00 A7 80 30 80 02 01 01 00 00 00 00 "
        "A1 80 02 01 06 00 00 00 00";
    SPoint p;
    SInput strict(hex);
    std::string err = ErrorOf([&] { strict.in.Read(&p, GetPointTypeInfo()); });
    EXPECT_TRUE(Contains(err, "unexpected member: [7], should be one of: "
                         "x[0] y[1] label[2] ")) << err;

    SInput lenient(hex);
    lenient.in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    SPoint q;
    EXPECT_EQ(ErrorOf([&] { lenient.in.Read(&q, GetPointTypeInfo()); }), "");
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 6);
    // Skipping is not silent: the caller can still learn from the flags that something was passed
    // over.
    EXPECT_TRUE(lenient.in.GetFailFlags() & CObjectIStream::fUnknownValue);
}

TEST(AsnbReader, ContainersOverwriteInPlace)
{
    TTypeInfo listType =
        CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
    struct { const char* hex; std::list<int> result; } cases[] = {
        {"30 80 02 01 07 02 01 08 00 00", {7, 8}},
        {"30 80 02 01 07 02 01 08 02 01 09 02 01 0A 00 00", {7, 8, 9, 10}},
        {"30 00", {}},
    };
    for (const auto& c : cases) {
        // The list starts with three elements, so the cases cover a shorter, a longer and an empty
        // input. Old elements must not survive past the end of the new data.
        std::list<int> values{1, 2, 3};
        SInput s(c.hex);
        s.in.Read(&values, listType);
        EXPECT_EQ(values, c.result) << c.hex;
    }
}

TEST(AsnbReader, RoundTripThroughTheWriter)
{
    SPoint p;
    // Negative and too large for two bytes, so both the sign and the length of the integer have to
    // survive.
    p.x = -70000;
    p.y = 1;
    p.label = "label text";
    p.label_set = true;
    std::ostringstream out;
    {
        // The inner scope ends the writer before its bytes are taken from the sink, as there is no
        // explicit flush here.
        CObjectOStreamAsnBinary os(out);
        os.Write(&p, GetPointTypeInfo());
    }
    std::string bytes = out.str();
    CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
    SPoint q;
    in.Read(&q, GetPointTypeInfo());
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
    EXPECT_EQ(q.label, p.label);
    EXPECT_TRUE(q.label_set);
}

TEST(AsnbReader, SkippingAnyContent)
{
    // A trailing FF shows that skipping stops at the end of one value. The first case nests an
    // empty string inside indefinite lengths, so its zero length byte must not be taken for part
    // of the end bytes. Skipping also accepts the length form 81 01 that reading an integer
    // refuses.
    struct { const char* hex; size_t passed; } cases[] = {
        {"30 80 02 01 05 A1 80 1A 00 00 00 00 00", 13},
        {"30 03 02 01 05 FF", 5},
        {"00 00 FF", 2},
        {"02 81 01 05 FF", 4},
    };
    for (const auto& c : cases) {
        SInput s(c.hex);
        s.in.SkipAnyContent();
        EXPECT_EQ(size_t(s.Pos()), c.passed) << c.hex;
    }
    // Skipping is more lenient than reading here too: a long-form length and a number without
    // content are both passed, 4 + 2 bytes in all.
    SInput num("02 81 01 05 02 00 FF");
    num.in.SkipSNumber();
    num.in.SkipSNumber();
    EXPECT_EQ(num.Pos(), 6);
    SInput real("09 00 09 82 01 2C");
    real.in.SkipFNumber();
    EXPECT_EQ(real.Pos(), 2);
    // The limit on the length of a real also holds when the value is only skipped.
    EXPECT_TRUE(Contains(ErrorOf([&] { real.in.SkipFNumber(); }),
                         "too long REAL data: length > 256"));
}

TEST(AsnbReader, TagPattern)
{
    SInput s("30 80 A0 80 1A 01 41 00 00 A1 80 02 01 05 00 00 00 00");
    std::vector<int> pattern;
    s.in.GetTagPattern(pattern, 100);
    // The numbers come in threes. Each group ends in the tag of a value: 16 for the sequence, 26
    // for the visible string and 2 for the integer. The pairs 2, 0 and 2, 1 before the last two
    // match the class and number of the member tags A0 and A1.
    EXPECT_EQ(pattern, (std::vector<int>{0, 0, 16, 2, 0, 26, 2, 1, 2}));

    TTypeInfo listType =
        CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
    SInput point("30 80 A0 80 02 01 05 00 00 A1 80 02 01 06 00 00 00 00");
    CObjectIStream::TTypeInfoSet found =
        point.in.GuessDataType({GetPointTypeInfo(), listType}, 16, 1024);
    EXPECT_EQ(found, CObjectIStream::TTypeInfoSet{GetPointTypeInfo()});
    // Guessing must leave the stream where it was, because the caller then reads the object from
    // the same position, as the next read does.
    EXPECT_EQ(point.Pos(), 0);
    SPoint p;
    point.in.Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.y, 6);
    SInput ints("30 80 02 01 05 02 01 06 00 00");
    EXPECT_EQ(ints.in.GuessDataType({GetPointTypeInfo(), listType}, 16, 1024),
              CObjectIStream::TTypeInfoSet{listType});

    // A bare integer fits no candidate: the result is an empty set, not an error, and the position
    // is again unchanged.
    SInput prim("02 01 05");
    Int8 before = prim.Pos();
    EXPECT_TRUE(prim.in.GuessDataType({GetPointTypeInfo()}, 16, 1024).empty());
    EXPECT_EQ(prim.Pos(), before);
}

TEST(AsnbReader, HostileInput)
{
    // a length far beyond the data ends in an error, not an allocation
    SInput huge("1A 85 10 00 00 00 00 61 62");
    std::string v;
    EXPECT_NE(ErrorOf([&] { huge.in.ReadString(v); }), "");
    SInput hugeBits("03 85 10 00 00 00 00 00 FF");
    CBitString bits;
    EXPECT_NE(ErrorOf([&] { hugeBits.in.ReadBitString(bits); }), "");

    // nesting deeper than the reader allows
    std::string deep;
    // The loop opens more levels than the limit allows and the text closes just one, so the depth
    // check has to act before the missing end bytes are noticed.
    for (size_t i = 0;  i < CObjectIStreamAsnBinary::kMaxNesting + 10;  ++i) {
        deep += "30 80 ";
    }
    SInput nested(deep + "00 00");
    EXPECT_TRUE(Contains(ErrorOf([&] { nested.in.SkipAnyContent(); }),
                         "nesting too deep"));

    // truncated values and structures
    const char* truncated[] = {"02 04 00 00", "30 80 A0 80 02 01", "1A 05 61", "30"};
    for (const char* hex : truncated) {
        SInput t(hex);
        SPoint p;
        // Any failure will do, since input that breaks off may be reported in different ways;
        // ErrorOf gives a non-empty text for each CException.
        EXPECT_NE(ErrorOf([&] { t.in.Read(&p, GetPointTypeInfo()); }), "") << hex;
    }
}

TEST(AsnbReader, ChoicesEnumsAndAnyOrder)
{
    // Built once and kept for the whole run. Assigning the tags numbers the variants from zero, so
    // i, s and pt are read under A0, A1 and A2, while the index in the object counts from 1.
    static const CChoiceTypeInfo* numberType = [] {
        CChoiceTypeInfo* c = s_NewNumberType("Tagged-number");
        c->AssignItemsTags();
        return c;
    }();
    struct { const char* hex; TMemberIndex which; int i; const char* s; } choices[] = {
        {"A0 80 02 01 05 00 00", 1, 5, ""},
        {"A1 80 1A 02 68 69 00 00", 2, 0, "hi"},
        {"A1 04 1A 02 68 69", 2, 0, "hi"},
    };
    for (const auto& c : choices) {
        SNumber n;
        SInput s(c.hex);
        s.in.Read(&n, numberType);
        EXPECT_EQ(n.which, c.which) << c.hex;
        EXPECT_EQ(n.i, c.i) << c.hex;
        EXPECT_EQ(n.s, c.s) << c.hex;
        // the writer gives the same bytes back for the indefinite forms
        if (std::string(c.hex).find(" 80 ") != std::string::npos) {
            std::ostringstream out;
            {
                CObjectOStreamAsnBinary os(out);
                os.Write(&n, numberType);
            }
            EXPECT_EQ(Hex(out.str()), c.hex);
        }
    }
    // a variant held through a pointer: the object's own encoding follows
    const char* pointed = "A2 80 30 80 A0 80 02 01 01 00 00 A1 80 02 01 02 00 00 00 00 00 00";
    SNumber withPoint;
    SInput ps(pointed);
    ps.in.Read(&withPoint, numberType);
    ASSERT_EQ(withPoint.which, 3u);
    ASSERT_TRUE(withPoint.pt != nullptr);
    EXPECT_EQ(withPoint.pt->y, 2);
    std::ostringstream back;
    {
        CObjectOStreamAsnBinary os(back);
        os.Write(&withPoint, numberType);
    }
    EXPECT_EQ(Hex(back.str()), pointed);

    SNumber n;
    SInput unknown("A5 80 02 01 05 00 00");
    EXPECT_TRUE(Contains(ErrorOf([&] { unknown.in.Read(&n, numberType); }),
                         "unexpected member: [5], should be one of: i[0] s[1] pt[2] "));
    // An integer without the variant's tag around it is refused. The 160 in the message is A0, the
    // tag of the first variant.
    SInput notWrapped("02 01 05");
    EXPECT_TRUE(Contains(ErrorOf([&] { notWrapped.in.Read(&n, numberType); }),
                         "unexpected tag: Integer (2), should be contextspecific/"
                         "constructed/0 (160)"));

    SInput colors("0A 01 02 0A 01 03");
    EXPECT_EQ(colors.in.ReadEnum(*GetColorValues()), 2);
    EXPECT_TRUE(Contains(ErrorOf([&] { colors.in.ReadEnum(*GetColorValues()); }),
                         "invalid value of enumerated type"));

    SPoint p;
    // Tag 31 is a set, whose members may come in any order, unlike the sequence type that refuses
    // y before x. Freedom of order does not allow a repeat, as the next input shows.
    SInput reversed("31 80 A1 80 02 01 06 00 00 A0 80 02 01 05 00 00 00 00");
    reversed.in.Read(&p, GetAnyOrderPointTypeInfo());
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    SInput twice("31 80 A1 80 02 01 06 00 00 A1 80 02 01 05 00 00 00 00");
    EXPECT_TRUE(Contains(ErrorOf([&] { twice.in.Read(&p, GetAnyOrderPointTypeInfo()); }),
                         "duplicate member"));
}

namespace {

/// Node ::= SEQUENCE { v INTEGER OPTIONAL, kids SEQUENCE OF Node }
struct SNode
{
    int               v = 0;
    std::list<SNode>  kids;
};

TObjectPtr s_CreateNode(TTypeInfo, CObjectMemoryPool*) { return new SNode; }

TTypeInfo GetNodeType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SNode), "Node", static_cast<const void*>(0),
            &s_CreateNode, typeid(SNode), 0);
        c->AddMember("v", MemberOffsetOf(&SNode::v),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetOptional();
        // The element type is passed as a function, not as the result of a call. Calling
        // GetNodeType here would enter the initialization of its own static variable again before
        // it has finished.
        c->AddMember("kids", MemberOffsetOf(&SNode::kids),
                     CTypeRef(&CStlClassInfo_list<SNode>::GetTypeInfo,
                              CTypeRef(&GetNodeType)));
        // Has to come after both members are added: v then gets the tag A0 and kids A1, which the
        // byte strings below rely on.
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

} // namespace

TEST(AsnbReader, RecursiveTypeNestingIsBounded)
{
    // a node with one child holding one leaf reads back
    SInput shallow("30 80 A1 80 30 80 30 80 A0 80 02 01 07 00 00 A1 80 30 80 00 00 "
                   "00 00 00 00 00 00 00 00 00 00");
    SNode root;
    shallow.in.Read(&root, GetNodeType());
    ASSERT_EQ(root.kids.size(), 1u);
    EXPECT_EQ(root.kids.front().v, 7);

    // nodes nested far deeper than any real data end in an error, not in
    // a stack overflow
    std::string deep;
    for (int i = 0;  i < 20000;  ++i) {
        // Each round opens a node, its kids member and the list, three levels in six bytes. No
        // byte is zero, so appending the literal as a C string loses nothing.
        deep += "\x30\x80\xA1\x80\x30\x80";
    }
    CObjectIStreamAsnBinary in(deep.data(), deep.size());
    SNode top;
    EXPECT_TRUE(Contains(ErrorOf([&] { in.Read(&top, GetNodeType()); }),
                         "nesting too deep"));
}
