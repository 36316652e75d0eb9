// Column values by position in every storage form, the changes between
// forms, sparse indexes in their four forms, columns and single values,
// and tables through the four formats with room reserved while reading.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqtable/BVector_data.hpp>
#include <objects/seqtable/CommonBytes_table.hpp>
#include <objects/seqtable/CommonString_table.hpp>
#include <objects/seqtable/Scaled_int_multi_data.hpp>
#include <objects/seqtable/Scaled_real_multi_data.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/SeqTable_sparse_index.hpp>
#include <objects/seqtable/seqtable_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

typedef CSeqTable_multi_data M;
typedef CSeqTable_sparse_index S;

/// The message of the table error a call raises, or "" when none.
template<class TCall>
std::string s_Error(TCall call)
{
    // Only CSeqTableException becomes text; an exception of another type leaves the helper and
    // fails the test. Where a test compares with the empty string, it checks just that a table
    // error was raised, not its wording.
    try {
        call();
    } catch (const CSeqTableException& e) {
        return e.GetMsg();
    }
    return "";
}

// Reads from position 0 until TryGetInt8 returns false, so the data's own end decides the length.
// A value that cannot be converted raises its error through this helper.
std::vector<Int8> s_Ints(const M& data)
{
    std::vector<Int8> out;
    Int8 v;
    for (size_t i = 0; data.TryGetInt8(i, v); ++i) {
        out.push_back(v);
    }
    return out;
}

// Puts the type name before the value, so that callers write only the variant and its contents.
CRef<M> s_Data(const char* asn)
{
    CRef<M> data(new M);
    Read(std::string("SeqTable-multi-data ::= ") + asn, *data);
    return data;
}

// The entries carry no type name, so the same text can be parsed alone by s_Data or placed after
// "data" in a column of a larger table.
const char* const kMultiDataFixtures[] = {
    "int { 1, -2, 3 }",
    "real { { 25, 10, -1 }, { -25, 10, -1 } }",
    "string { \"a\", \"b\" }",
    "bytes { '0A'H, '0B0C'H }",
    "common-string { strings { \"x\" }, indexes { 0, -1, 0 } }",
    "common-bytes { bytes { 'FF'H }, indexes { 0, 0 } }",
    "bit 'A0'H",
    "loc { whole local str \"a\" }",
    "id { local id 3 }",
    "interval { { from 1, to 2, id local id 1 } }",
    "int-delta int { 5, 3, 0, 2 }",
    "int-scaled { mul 10, add 5, data int1 '00017D'H }",
    "real-scaled { mul { 2, 10, 0 }, add { 5, 10, -1 }, data real { { 5, 10, -1 } } }",
    "int1 '7F80'H",
    "int2 { 32767, -32768 }",
    "int8 { 5000000000, -1 }",
};

} // namespace

TEST(SeqTableValues, DoneWhenCases)
{
    CRef<M> data = s_Data("string { \"x\", \"y\", \"x\", \"\" }");
    const std::string omitted;
    // Repeated strings share one table entry, and a row equal to the omitted string gets index -1
    // and no entry. The rows x, y, x and the omitted one become 0, 1, 0, -1.
    data->ChangeToCommon_string(&omitted);
    EXPECT_EQ(data->GetCommon_string().GetStrings(), (std::vector<std::string>{ "x", "y" }));
    EXPECT_EQ(data->GetCommon_string().GetIndexes(), (std::vector<Int4>{ 0, 1, 0, -1 }));
    // The copy keeps the table with its -1 row for the failing call, since without a string to put
    // in such rows the change back is refused.
    CRef<M> copy(new M);
    copy->Assign(*data);
    EXPECT_EQ(s_Error([&] { copy->ChangeToString(); }),
              "CSeqTable_multi_data::ChangeToString(): common string table is sparse");
    data->ChangeToString(&omitted);
    EXPECT_EQ(data->GetString(), (std::vector<std::string>{ "x", "y", "x", "" }));

    // The three numbers are 2.5, -2.5 and 0.49. Halves round away from zero, giving 3 and -3, and
    // 0.49 gives 0.
    CRef<M> reals = s_Data("real { { 25, 10, -1 }, { -25, 10, -1 }, { 49, 10, -2 } }");
    int v = 7;
    EXPECT_TRUE(reals->TryGetInt4WithRounding(0, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(reals->TryGetInt4WithRounding(1, v));
    EXPECT_EQ(v, -3);
    EXPECT_TRUE(reals->TryGetInt4WithRounding(2, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(reals->TryGetInt4WithRounding(3, v));

    // 40000 is above 32767, the largest Int2, so the read raises an error instead of returning
    // false. False is kept for positions past the end.
    CRef<M> big = s_Data("int { 40000 }");
    Int2 narrow;
    std::string text = s_Error([&] { big->TryGetInt2(0, narrow); });
    EXPECT_EQ(text, "CSeqTable_multi_data::TryGetInt2(): value is too big for requested type: 40000");
}

TEST(SeqTableValues, PositionalReads)
{
    // Each value is the sum of all deltas up to its position: 5, 5+3=8, 8+0=8, 8+2=10.
    CRef<M> delta = s_Data("int-delta int { 5, 3, 0, 2 }");
    EXPECT_EQ(s_Ints(*delta), (std::vector<Int8>{ 5, 8, 8, 10 }));
    EXPECT_EQ(delta->GetValueType(), M::e_Int);

    M ones;
    // With 300 ones the value at position i is i + 1. The last position is read first and earlier
    // ones after it, so a result must not depend on the order of the reads.
    ones.SetInt_delta().SetInt().assign(300, 1);
    int v;
    for (auto pos_sum : std::vector<std::pair<size_t, int>>{ { 299, 300 }, { 0, 1 },
                                                             { 128, 129 }, { 200, 201 } }) {
        ASSERT_TRUE(ones.TryGetInt4(pos_sum.first, v));
        EXPECT_EQ(v, pos_sum.second) << pos_sum.first;
    }

    // The sum is built in 64 bits: 3000000000 twice gives 6000000000, which TryGetInt8 returns and
    // TryGetInt4 refuses.
    CRef<M> wide = s_Data("int-delta int8 { 3000000000, 3000000000 }");
    Int8 w;
    ASSERT_TRUE(wide->TryGetInt8(1, w));
    EXPECT_EQ(w, 6000000000);
    EXPECT_EQ(s_Error([&] { wide->TryGetInt4(1, v); }),
              "CSeqTable_multi_data::TryGetInt4(): value is too big for requested type: 6000000000");

    CRef<M> bits = s_Data("bit 'A0'H");
    // Bits count from the high end of each byte: A0 is 1010 0000. The size is in whole bytes, so
    // the zeros at the end are values too.
    EXPECT_EQ(s_Ints(*bits), (std::vector<Int8>{ 1, 0, 1, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(bits->GetSize(), 8u);
    bool b;
    EXPECT_FALSE(bits->TryGetBool(8, b));
    // Only 0 and 1 can be read as a bool; 2 is an error and does not count as true.
    EXPECT_EQ(s_Error([&] { s_Data("int { 2 }")->TryGetBool(0, b); }),
              "CSeqTable_multi_data::TryGetBool(): value is too big for requested type: 2");

    // The last two numbers are 127.25 and 127.5. The range is checked on the rounded value, so the
    // first gives 127 and fits, while the second would give 128 and is refused.
    CRef<M> reals = s_Data("real { { 25, 10, -1 }, { -25, 10, -1 }, { 12725, 10, -2 }, "
                           "{ 1275, 10, -1 } }");
    Int1 small;
    const std::vector<Int1> rounded = { 3, -3, 127 };
    for (size_t i = 0; i < rounded.size(); ++i) {
        ASSERT_TRUE(reals->TryGetInt1WithRounding(i, small));
        EXPECT_EQ(small, rounded[i]);
    }
    EXPECT_EQ(s_Error([&] { reals->TryGetInt1WithRounding(3, small); }),
              "CSeqTable_multi_data::TryGetInt1WithRounding(): real value doesn't fit in Int1");
    // Without rounding asked for by name, a real is not converted to an integer at all.
    EXPECT_EQ(s_Error([&] { reals->TryGetInt1(0, small); }),
              "CSeqTable_multi_data::TryGetInt1(): value cannot be converted to requested type");

    // the limits of Int8, and a value that is no number at all
    M edge;
    // Two to the 63rd is one above the largest Int8, while its negative is exactly the smallest.
    // Both are exact as doubles, so the first must fail and the second must pass.
    edge.SetReal() = { std::ldexp(1.0, 63), -std::ldexp(1.0, 63),
                       std::numeric_limits<double>::quiet_NaN() };
    EXPECT_NE(s_Error([&] { edge.TryGetInt8WithRounding(0, w); }), "");
    ASSERT_TRUE(edge.TryGetInt8WithRounding(1, w));
    EXPECT_EQ(w, std::numeric_limits<Int8>::min());
    EXPECT_EQ(s_Error([&] { edge.TryGetInt4WithRounding(2, v); }),
              "CSeqTable_multi_data::TryGetInt4WithRounding(): real value doesn't fit in Int4");

    // The bytes are signed: 00, 01 and FD are 0, 1 and -3. Times 10 plus 5 they give 5, 15 and
    // -25.
    CRef<M> scaled = s_Data("int-scaled { mul 10, add 5, data int1 '0001FD'H }");
    EXPECT_EQ(s_Ints(*scaled), (std::vector<Int8>{ 5, 15, -25 }));
    EXPECT_EQ(scaled->GetValueType(), M::e_Int);
    // The value type follows the declared maximum: 3000000000 does not fit Int4, so the column now
    // reports Int8 although its stored bytes are unchanged.
    scaled->SetInt_scaled().SetMax(3000000000LL);
    EXPECT_EQ(scaled->GetValueType(), M::e_Int8);
    // a scaled value outside Int4 is refused, not wrapped
    CRef<M> overflow = s_Data("int-scaled { mul 1000000, add 0, data int { 5000 } }");
    EXPECT_NE(s_Error([&] { overflow->GetInt_scaled().TryGetInt4(0, v); }), "");

    CRef<M> rscaled = s_Data("real-scaled { mul { 2, 10, 0 }, add { 5, 10, -1 }, "
                             "data real { { 5, 10, -1 } } }");
    // Scaled reals report their own type and answer false to CanGetReal, yet TryGetReal still
    // works: 0.5 times 2 plus 0.5 is 1.5.
    EXPECT_EQ(rscaled->GetValueType(), M::e_Real_scaled);
    EXPECT_FALSE(rscaled->CanGetReal());
    double d;
    ASSERT_TRUE(rscaled->TryGetReal(0, d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_EQ(s_Error([&] { rscaled->TryGetInt4WithRounding(0, v); }),
              "CSeqTable_multi_data::TryGetInt4(): value cannot be converted to requested type");

    // Index 2 lies past the two strings, -1 marks a row without a value, and position 4 lies past
    // the rows. All three give a null pointer, not an error.
    CRef<M> common = s_Data("common-string { strings { \"a\", \"b\" }, indexes { 1, 0, 2, -1 } }");
    EXPECT_EQ(common->GetSize(), 4u);
    EXPECT_EQ(*common->GetStringPtr(0), "b");
    EXPECT_EQ(*common->GetStringPtr(1), "a");
    EXPECT_EQ(common->GetStringPtr(2), nullptr);
    EXPECT_EQ(common->GetStringPtr(3), nullptr);
    EXPECT_EQ(common->GetStringPtr(4), nullptr);
    // Asking for the wrong kind of value is an error, unlike a row that merely has none.
    EXPECT_EQ(s_Error([&] { s_Data("string { \"a\" }")->GetBytesPtr(0); }),
              "CSeqTable_multi_data::GetBytesPtr() data cannot be converted to OCTET STRING");

    // every form reports a size, and reads without stray errors past its end
    for (const char* asn : kMultiDataFixtures) {
        CRef<M> data = s_Data(asn);
        size_t n = data->GetSize();
        // Forms that cannot be read as integers are left out, because this check expects a plain
        // false and not a conversion error.
        if (data->CanGetInt()) {
            Int8 x;
            EXPECT_FALSE(data->TryGetInt8(n + 8, x)) << asn;
        }
    }
}

TEST(SeqTableValues, BitVectorData)
{
    CBitVector* bv = new CBitVector(1000);
    bv->set_bit(3);
    bv->set_bit(999);
    CBVector_data data;
    data.SetBitVector(bv);
    EXPECT_EQ(data.GetSize(), 1000u);
    // Resetting the vector object must not lose the bits: the next GetBitVector has to give the
    // same size and the same two bits. The old pointer is not used after this.
    data.ResetBitVector();
    const CBitVector& back = data.GetBitVector();
    EXPECT_EQ(back.size(), 1000u);
    EXPECT_EQ(back.count(), 2u);
    EXPECT_TRUE(back.get_bit(3) && back.get_bit(999));

    // stored bytes that are no bit vector are refused when unpacked
    CBVector_data bad;
    bad.SetSize(10);
    bad.SetData().assign(3, 'x');
    // The check is for the wider CException, not through s_Error, which catches table errors only.
    EXPECT_THROW(bad.GetBitVector(), CException);
}

TEST(SeqTableValues, EveryRepresentationChange)
{
    // Each case is parsed, changed, and compared by form and by values read as integers. Rounding
    // turns 1.5, -1.5 and 2.4 into 2, -2 and 2. Five values stored as bits come back as eight,
    // since a byte is filled up with zeros, whereas two values changed straight to a bit vector
    // stay two.
    const struct {
        const char* from;
        M::E_Choice to;
        std::vector<Int8> values;
    } cases[] = {
        { "int { 10, 12, 12, 15 }", M::e_Int_delta, { 10, 12, 12, 15 } },
        { "int-delta int { 10, 2, 0, 3 }", M::e_Int, { 10, 12, 12, 15 } },
        { "real { { 15, 10, -1 }, { -15, 10, -1 }, { 24, 10, -1 } }", M::e_Int1, { 2, -2, 2 } },
        { "int { 300, -300 }", M::e_Int2, { 300, -300 } },
        { "int2 { 7 }", M::e_Int8, { 7 } },
        { "int8 { 5, 6 }", M::e_Int, { 5, 6 } },
        { "int { 0, 1, 1, 0, 1 }", M::e_Bit, { 0, 1, 1, 0, 1, 0, 0, 0 } },
        { "bit '68'H", M::e_Bit_bvector, { 0, 1, 1, 0, 1, 0, 0, 0 } },
        { "bit-bvector { size 8, data 'B5010201020101'H }", M::e_Bit, { 0, 1, 1, 0, 1, 0, 0, 0 } },
        { "int { 1, 0 }", M::e_Bit_bvector, { 1, 0 } },
        { "int { }", M::e_Int1, {} },
    };
    for (const auto& c : cases) {
        CRef<M> data = s_Data(c.from);
        data->ChangeTo(c.to);
        EXPECT_EQ(data->Which(), c.to) << c.from;
        EXPECT_EQ(s_Ints(*data), c.values) << c.from;
    }
    CRef<M> delta = s_Data("int { 10, 12, 12, 15 }");
    delta->ChangeToInt_delta();
    // The first value is kept and each later one becomes its difference from the one before: 10,
    // 12-10=2, 12-12=0, 15-12=3.
    EXPECT_EQ(delta->GetInt_delta().GetInt(), (std::vector<Int4>{ 10, 2, 0, 3 }));

    CRef<M> bit = s_Data("int { 0, 1, 1, 0, 1 }");
    bit->ChangeToBit();
    // The values 0, 1, 1, 0, 1 fill a byte from the high end, 0110 1000, which is 68 in hex.
    EXPECT_EQ(bit->GetBit(), std::vector<char>(1, 0x68));
    bit->ChangeToBit_bvector();
    // The original count of five was lost on the way into whole bytes, so the bit vector made from
    // them has eight.
    EXPECT_EQ(bit->GetSize(), 8u);
    bit->ChangeToBit();
    EXPECT_EQ(bit->GetBit(), std::vector<char>(1, 0x68));

    // 200 is above 127. A change that fails must leave the data in its old form, so the column is
    // still real afterwards.
    CRef<M> reals = s_Data("real { { 200, 10, 0 } }");
    EXPECT_NE(s_Error([&] { reals->ChangeToInt1(); }), "");
    EXPECT_TRUE(reals->IsReal());
    EXPECT_EQ(s_Error([&] { s_Data("int8 { 5000000000 }")->ChangeToInt4(); }),
              "CSeqTable_multi_data::TryGetInt4(): value is too big for requested type: 5000000000");
    EXPECT_EQ(s_Error([&] { s_Data("int { 0, 2 }")->ChangeToBit(); }),
              "CSeqTable_multi_data::ChangeToBit(): multi-data value is not 0 or 1");
    EXPECT_EQ(s_Error([&] { s_Data("int { 1 }")->ChangeTo(M::e_Loc); }),
              "CSeqTable_multi_data::ChangeTo(): requested multi-data type is invalid");
    // ChangeTo takes no factor and offset, so scaling is refused here and goes through
    // ChangeToInt_scaled.
    EXPECT_NE(s_Error([&] { s_Data("int { 1 }")->ChangeTo(M::e_Int_scaled); }), "");

    CRef<M> scaled = s_Data("int { 105, 125, 5 }");
    // Stored values are (value - add) / mul: 100/10=10, 120/10=12 and 0/10=0. The smallest form
    // that holds them is chosen, here Int1.
    scaled->ChangeToInt_scaled(10, 5);
    EXPECT_TRUE(scaled->GetInt_scaled().GetData().IsInt1());
    EXPECT_EQ(s_Ints(*scaled), (std::vector<Int8>{ 105, 125, 5 }));
    CRef<M> unround = s_Data("int { 105, 125, 5 }");
    // With nothing to subtract, 105 is not a multiple of 10. The error comes before the data is
    // touched, so the original values are still there.
    EXPECT_EQ(s_Error([&] { unround->ChangeToInt_scaled(10, 0); }),
              "CSeqTable_multi_data::ChangeToInt_scaled(): value is not round for scaling");
    EXPECT_EQ(unround->GetInt(), (std::vector<Int4>{ 105, 125, 5 }));
    CRef<M> two = s_Data("int { 5, 15 }");
    // (5-5)/10 is 0 and (15-5)/10 is 1, so bits are enough.
    two->ChangeToInt_scaled(10, 5);
    EXPECT_TRUE(two->GetInt_scaled().GetData().IsBit());
    // no division by zero, and -1 on the smallest int does not overflow
    CRef<M> zero = s_Data("int { 5 }");
    EXPECT_NE(s_Error([&] { zero->ChangeToInt_scaled(0, 0); }), "");
    EXPECT_TRUE(zero->IsInt());
    // Dividing -2147483648 by -1 would give 2147483648, one more than Int4 can hold, so the change
    // must be refused and the value kept.
    CRef<M> lowest = s_Data("int { -2147483648 }");
    EXPECT_NE(s_Error([&] { lowest->ChangeToInt_scaled(-1, 0); }), "");
    EXPECT_EQ(lowest->GetInt(), (std::vector<Int4>{ std::numeric_limits<Int4>::min() }));

    CRef<M> rs = s_Data("real { { 15, 10, -1 }, { 35, 10, -1 } }");
    // (1.5-0.5)/2 is 0.5 and (3.5-0.5)/2 is 1.5. These are exact in binary, so the vectors can be
    // compared for equality.
    rs->ChangeToReal_scaled(2.0, 0.5);
    EXPECT_EQ(rs->GetReal_scaled().GetData().GetReal(), (std::vector<double>{ 0.5, 1.5 }));
    double d;
    ASSERT_TRUE(rs->TryGetReal(1, d));
    EXPECT_DOUBLE_EQ(d, 3.5);

    CRef<M> bytes = s_Data("bytes { '01'H, '02'H, '01'H, ''H }");
    const std::vector<char> none;
    // Works as for strings: equal byte strings share an entry, and the empty one, being the
    // omitted value, is marked -1.
    bytes->ChangeToCommon_bytes(&none);
    EXPECT_EQ(bytes->GetCommon_bytes().GetBytes().size(), 2u);
    EXPECT_EQ(bytes->GetCommon_bytes().GetIndexes(), (std::vector<Int4>{ 0, 1, 0, -1 }));
    bytes->ChangeToBytes(&none);
    ASSERT_EQ(bytes->GetBytes().size(), 4u);
    EXPECT_EQ(*bytes->GetBytes()[2], std::vector<char>(1, 1));
    // The row marked -1 is filled again from the omitted value passed to ChangeToBytes.
    EXPECT_TRUE(bytes->GetBytes()[3]->empty());
}

TEST(SeqTableValues, SparseIndexes)
{
    auto index = [](const char* asn) {
        CRef<S> s(new S);
        Read(std::string("SeqTable-sparse-index ::= ") + asn, *s);
        return s;
    };
    CRef<S> list = index("indexes { 2, 5, 9 }");
    // The size is the last row plus one, 9 + 1. GetIndexAt turns a row into the position of its
    // value: row 5 is second in the list, hence 1.
    EXPECT_EQ(list->GetSize(), 10u);
    EXPECT_EQ(list->GetIndexAt(5), 1u);
    EXPECT_EQ(list->GetIndexAt(4), S::kSkipped);
    EXPECT_TRUE(list->HasValueAt(9));
    EXPECT_FALSE(list->HasValueAt(10));

    // 8041 is 1000 0000 0100 0001, so rows 0, 9 and 15 are set and own the values 0, 1 and 2.
    CRef<S> bits = index("bit-set '8041'H");
    EXPECT_EQ(bits->GetSize(), 16u);
    EXPECT_EQ(bits->GetIndexAt(0), 0u);
    EXPECT_EQ(bits->GetIndexAt(9), 1u);
    EXPECT_EQ(bits->GetIndexAt(15), 2u);
    EXPECT_EQ(bits->GetIndexAt(16), S::kSkipped);

    S full;
    // 600 bytes make 4800 rows, and as all are set, the number of set bits before a row equals the
    // row itself.
    full.SetBit_set().assign(600, char(0xFF));
    EXPECT_EQ(full.GetIndexAt(4799), 4799u);
    EXPECT_EQ(full.GetIndexAt(2048), 2048u);

    // The running sums are rows 3, 7, 7 and 8. Row 7 occurs twice and the first occurrence answers
    // with index 1; row 8 is then index 3, and the size is 8 + 1.
    CRef<S> delta = index("indexes-delta { 3, 4, 0, 1 }");
    EXPECT_EQ(delta->GetIndexAt(7), 1u);
    EXPECT_EQ(delta->GetIndexAt(8), 3u);
    EXPECT_EQ(delta->GetIndexAt(5), S::kSkipped);
    EXPECT_EQ(delta->GetSize(), 9u);
    S twos;
    // The rows are 2, 4 and so on up to 2000, so an even row r has index r/2 - 1, such as 999 for
    // 2000, and odd rows are skipped.
    twos.SetIndexes_delta().assign(1000, 2);
    EXPECT_EQ(twos.GetIndexAt(2000), 999u);
    EXPECT_EQ(twos.GetIndexAt(1999), S::kSkipped);
    EXPECT_EQ(twos.GetIndexAt(2), 0u);

    CRef<S> one = index("bit-set-bvector { size 1, data 'B501010001'H }");
    EXPECT_EQ(one->GetIndexAt(0), 0u);
    size_t walked = 0;
    // The iterator itself tests false at the end, so the count shows that it stops after the only
    // row.
    for (S::const_iterator it = one->begin(); it; ++it) {
        EXPECT_EQ(it.GetRow(), 0u);
        ++walked;
    }
    EXPECT_EQ(walked, 1u);

    // every form through every other keeps the rows
    const std::vector<size_t> rows = { 1, 17, 18, 300 };
    for (S::E_Choice from : { S::e_Indexes, S::e_Bit_set, S::e_Indexes_delta, S::e_Bit_set_bvector }) {
        // Sixteen pairs are tried, including a form changed to itself. The iterator and GetIndexAt
        // must also agree on the value index of each row.
        for (S::E_Choice to : { S::e_Indexes, S::e_Bit_set, S::e_Indexes_delta,
                                S::e_Bit_set_bvector }) {
            CRef<S> s = index("indexes { 1, 17, 18, 300 }");
            s->ChangeTo(from);
            s->ChangeTo(to);
            std::vector<size_t> seen;
            for (S::const_iterator it = s->begin(); it; ++it) {
                EXPECT_EQ(s->GetIndexAt(it.GetRow()), it.GetValueIndex());
                seen.push_back(it.GetRow());
            }
            EXPECT_EQ(seen, rows) << from << " " << to;
        }
    }
    CRef<S> s = index("indexes { 1, 17 }");
    s->ChangeToBit_set();
    // Row 1 is bit 40 of the first byte. Row 17 is row 1 of the third byte, which starts at row
    // 16, so the byte between is zero.
    EXPECT_EQ(s->GetBit_set(), (std::vector<char>{ 0x40, 0x00, 0x40 }));
    CRef<S> empty = index("indexes { }");
    empty->ChangeToBit_set_bvector();
    EXPECT_FALSE(empty->begin());
    empty->ChangeToIndexes();
    EXPECT_TRUE(empty->GetIndexes().empty());
    EXPECT_EQ(s_Error([&] { s->ChangeTo(S::e_not_set); }),
              "CSeqTable_sparse_index::ChangeTo(): requested sparse index type is invalid");
    // rows that do not climb are not turned into other rows
    CRef<S> unsorted = index("indexes { 5, 3 }");
    // Going from 5 to 3 would need a negative delta. The change is refused and the list stays as
    // it was.
    EXPECT_NE(s_Error([&] { unsorted->ChangeToIndexes_delta(); }), "");
    EXPECT_EQ(unsorted->GetIndexes(), (std::vector<Uint4>{ 5, 3 }));
}

TEST(SeqTableValues, ColumnsAndSingleValues)
{
    CSeq_table table;
    Read("Seq-table ::= { feat-type 1, num-rows 6, columns {"
         " { header { field-id location-id }, data id { local id 1 } },"
         " { header { field-name \"comment\" }, data string { \"a\", \"b\" },"
         "   sparse indexes { 2, 5 }, sparse-other string \"n/a\" },"
         " { header { field-id partial }, data int { 1, 0, 1 }, default int 7 } } }", table);
    EXPECT_EQ(&table.GetColumn(CSeq_table::EField_id(1)), table.GetColumns()[0].GetPointer());
    EXPECT_EQ(&table.GetColumn("comment"), table.GetColumns()[1].GetPointer());
    // That column has a field name but no id, so the search by id does not find it. The message
    // shows the name belonging to the id, and id 8 below has none, so nothing follows the colon.
    EXPECT_EQ(s_Error([&] { table.GetColumn(CSeq_table::EField_id(23)); }),
              "Column not found: comment");
    EXPECT_EQ(s_Error([&] { table.GetColumn(CSeq_table::EField_id(8)); }), "Column not found: ");
    EXPECT_EQ(s_Error([&] { table.GetColumn(CSeq_table::EField_id(2), "x"); }),
              "Column not found: x/location-gi");

    const CSeqTable_column& comment = table.GetColumn("comment");
    // Rows 2 and 5 own the first and second string. Row 3 is not in the sparse index and takes the
    // sparse-other value, which also makes it count as set.
    EXPECT_EQ(*comment.GetStringPtr(2), "a");
    EXPECT_EQ(*comment.GetStringPtr(5), "b");
    EXPECT_EQ(*comment.GetStringPtr(3), "n/a");
    EXPECT_TRUE(comment.IsSet(3));
    const CSeqTable_column& partial = table.GetColumn(CSeq_table::EField_id(22));
    // The data has three values, so row 3 is past its end and is set only through the default.
    EXPECT_TRUE(partial.IsSet(3));
    EXPECT_TRUE(partial.IsSet(2));
    EXPECT_NE(s_Error([&] { partial.GetStringPtr(0); }), "");
    EXPECT_TRUE(table.GetColumn(CSeq_table::EField_id(1)).GetSeq_id(0));
    // This column has one id and no default, so a later row gives an empty reference and not an
    // error.
    EXPECT_FALSE(table.GetColumn(CSeq_table::EField_id(1)).GetSeq_id(1));

    // Names use a dot where the text form of the enumeration uses a hyphen, so the hyphenated
    // spelling is unknown and gives -1.
    EXPECT_EQ(CSeqTable_column_info::GetIdForName("location.id"), 1);
    EXPECT_EQ(CSeqTable_column_info::GetIdForName("location-id"), -1);
    EXPECT_EQ(CSeqTable_column_info::GetIdForName("ext"), -1);
    EXPECT_STREQ(CSeqTable_column_info::GetNameForId(25), "");
    EXPECT_STREQ(CSeqTable_column_info::GetNameForId(45), "");
    // Ids without a name, even negative ones, give an empty string and not a null pointer, so the
    // result can be used as text directly.
    EXPECT_STREQ(CSeqTable_column_info::GetNameForId(-1), "");
    EXPECT_STREQ(CSeqTable_column_info::GetNameForId(44), "dbxref.tag");

    CSeqTable_single_data single;
    single.SetInt8(300);
    Int8 w;
    single.GetValue(w);
    EXPECT_EQ(w, 300);
    Int1 small = 0;
    EXPECT_EQ(s_Error([&] { single.GetValue(small); }),
              "CSeqTable_single_data::GetValue(Int1&): value is too big for requested type: 300");
    // The narrowed value is already stored when the error is raised: 300 - 256 is 44. A caller
    // must not expect its variable to be unchanged after a failed read.
    EXPECT_EQ(small, 44);
    double d;
    single.GetValue(d);
    EXPECT_EQ(d, 300.0);
    single.SetBit(true);
    int i;
    single.GetValue(i);
    EXPECT_EQ(i, 1);
    std::string s;
    EXPECT_EQ(s_Error([&] { single.GetValue(s); }),
              "CSeqTable_single_data::GetValue(string&): bit value cannot be converted to "
              "requested type");
}

// Every form in every format; the reserve hook changes nothing read.
TEST(SeqTableValues, TablesInEveryFormat)
{
    // Builds one table with a column for each fixture, and a last column that has only a sparse
    // index and no data.
    std::string asn = "Seq-table ::= { feat-type 1, num-rows 10, columns {";
    bool first = true;
    for (const char* data : kMultiDataFixtures) {
        asn += first ? "" : ",";
        asn += std::string(" { header { title \"t\" }, data ") + data +
            ", sparse indexes { 1, 4 } }";
        first = false;
    }
    asn += ", { header { title \"b\" }, sparse bit-set-bvector { size 9, data 'B501010801'H } }";
    asn += " } }";
    CSeq_table table;
    Read(asn, table);
    for (ESerialDataFormat format :
         { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        CSeq_table back;
        Read(Write(table, format), back, format);
        // Writing the copy again and comparing text finds differences in any column without
        // looking at each form.
        EXPECT_EQ(Write(back, format), Write(table, format)) << format;
        EXPECT_EQ(back.GetColumns().back()->GetSparse().GetIndexAt(8), 0u);
    }
    // more values than rows all arrive; a huge row count reserves no more
    // than the bound
    CSeq_table more;
    Read("Seq-table ::= { feat-type 1, num-rows 2000000000, columns { { header { },"
         " data int { 1, 2, 3 } } } }", more);
    EXPECT_EQ(more.GetColumns()[0]->GetData().GetInt().size(), 3u);
    EXPECT_EQ(more.GetColumns()[0]->GetData().GetInt().capacity(), M::kMaxReserve);
    CSeq_table reserved;
    Read("Seq-table ::= { feat-type 1, num-rows 1000, columns { { header { },"
         " data int-delta int { 1 } }, { header { }, data bit '00'H } } }", reserved);
    EXPECT_EQ(reserved.GetColumns()[0]->GetData().GetInt_delta().GetInt().capacity(), 1000u);
    // The room follows the form: 1000 rows need 1000 integers in the delta column, but as bits
    // only 1000 / 8 = 125 bytes.
    EXPECT_EQ(reserved.GetColumns()[1]->GetData().GetBit().capacity(), 125u);
    // the setting is read once; switched off, the same objects are read
    setenv("OBJECTS_SEQ_TABLE_RESERVE", "0", 1);
    CSeq_table plain;
    Read(asn, plain);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // can see it.
    unsetenv("OBJECTS_SEQ_TABLE_RESERVE");
    EXPECT_TRUE(plain.Equals(table));

}

// Caches made by threads reading one shared column at once agree.
TEST(SeqTableValues, ConcurrentFirstReads)
{
    CRef<M> delta(new M);
    // Value i of the deltas is i + 1, and row 2 * (i + 1) of the sparse index has value index i,
    // so the expected sums follow from i alone.
    delta->SetInt_delta().SetInt().assign(5000, 1);
    CRef<S> sparse(new S);
    sparse->SetIndexes_delta().assign(5000, 2);
    CRef<M> bits(new M);
    bits->SetInt().assign(4000, 1);
    bits->ChangeToBit_bvector();
    // The vector is reset before the threads start, so that the first reads after it happen inside
    // them.
    bits->SetBit_bvector().ResetBitVector();
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts, and each thread writes only its own
    // slot, so no lock is needed. The joins come before the sums are read.
    std::vector<Int8> sums(6);
    for (size_t t = 0; t < sums.size(); ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([&, t] {
            Int8 sum = 0, v;
            for (size_t i = t; i < 5000; i += 97) {
                delta->TryGetInt8(i, v);
                sum += v;
                sum += sparse->GetIndexAt(2 * (i + 1));
                if (bits->TryGetInt8(i % 4000, v)) sum += v;
            }
            sums[t] = sum;
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (size_t t = 0; t < sums.size(); ++t) {
        Int8 expected = 0;
        for (size_t i = t; i < 5000; i += 97) {
            // The three terms are the delta value, the sparse index and the bit. For i = 97 they
            // are 98 + 97 + 1 = 196.
            expected += Int8(i + 1) + Int8(i) + 1;
        }
        EXPECT_EQ(sums[t], expected) << t;
    }
}
