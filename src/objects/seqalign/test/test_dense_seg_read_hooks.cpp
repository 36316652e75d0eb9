// Reading Dense-segs with the reserve hooks, on and off, with counts that
// the arrays do not back; and scores sharing their ids.

#include "../../general/test/objects_test_util.hpp"

#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/seqalign_read_hooks.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

// The parameter that turns the reserve hooks on or off. A CReserveSwitch on it must be in place
// before a Dense-seg is read and must stay alive while it is.
typedef VORN_PARAM_TYPE(OBJECTS, DENSE_SEG_RESERVE) TReserveParam;
typedef objects_test::CParamEnvSwitch<TReserveParam> CReserveSwitch;

/// ASN.1 text of a two-row, one-segment Dense-seg announcing numseg and,
/// when given, dim.
std::string s_Text(const std::string& numseg, const std::string& dim = "")
{
    // Whatever numseg and dim say, the arrays hold one segment of two rows. The counts go in as
    // text, so negative and huge ones can be written. An empty dim leaves the field out.
    return "Dense-seg ::= { " + (dim.empty() ? std::string() : "dim " + dim + ", ") +
        "numseg " + numseg + ", ids { local id 1, local id 2 }, starts { 0, 10 }, "
        "lens { 5 }, strands { plus, minus } }";
}

} // namespace

TEST(DenseSegReadHooks, ReserveOnAndOff)
{
    // "0" is a second spelling of off, so only "true" is expected to reserve.
    for (const char* value : {"true", "false", "0"}) {
        CReserveSwitch reserve("OBJECTS_DENSE_SEG_RESERVE", value);
        CDense_seg ds;
        Read(s_Text("5"), ds);
        const bool on = std::string(value) == "true";
        EXPECT_EQ(ds.GetStarts(), (CDense_seg::TStarts{0, 10})) << value;
        // With numseg 5 and the default dim of 2, reserving asks for 10 starts, 5 lens and 10
        // strands. The data has just 2, 1 and 2, so capacities this large show that the announced
        // counts were used.
        EXPECT_EQ(ds.GetStarts().capacity() >= 10, on) << value;
        EXPECT_EQ(ds.GetLens().capacity() >= 5, on) << value;
        EXPECT_EQ(ds.GetStrands().capacity() >= 10, on) << value;

        // The binary copy still announces 5 segments and is read while the same switch value
        // holds.
        CDense_seg binary;
        Read(Write(ds, eSerial_AsnBinary), binary, eSerial_AsnBinary);
        EXPECT_TRUE(binary.Equals(ds)) << value;
    }
}

TEST(DenseSegReadHooks, UntrustedCountsAreBounded)
{
    // counts whose product overflows 32 bits, and ones of 0 or less
    const struct {
        // As 32-bit products, 2147483647 * 2147483647 wraps to 1, 65536 * 65537 to 65536 and
        // -2147483648 squared to 0, so a wrapped product can look like a small, valid count.
        const char* numseg;
        const char* dim;
    } cases[] = {
        {"2147483647", "2147483647"}, {"65536", "65537"}, {"0", ""},
        {"-5", ""}, {"5", "-3"}, {"-2147483648", "-2147483648"},
    };
    for (const auto& c : cases) {
        CDense_seg ds;
        Read(s_Text(c.numseg, c.dim), ds);
        EXPECT_EQ(ds.GetLens().size(), 1u);
        EXPECT_LE(ds.GetStarts().capacity(), CDense_seg::kMaxReserve) << c.numseg;
        EXPECT_LE(ds.GetStrands().capacity(), CDense_seg::kMaxReserve) << c.numseg;

        // the hooks installed on request bound them as well
        const std::string text = s_Text(c.numseg, c.dim);
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
        // Hooks belong to a stream, so they are set on it before its Read.
        CDense_seg::SetReserveHooks(*in);
        CDense_seg hooked;
        in->Read(&hooked, hooked.GetThisTypeInfo());
        EXPECT_TRUE(hooked.Equals(ds)) << c.numseg;
        EXPECT_LE(hooked.GetStarts().capacity(), CDense_seg::kMaxReserve) << c.numseg;
    }
}

TEST(DenseSegReadHooks, SharedScoreIds)
{
    // The nested Dense-seg is a value inside a choice and takes no type name, so the "Dense-seg
    // ::= " in front of it is cut off. The header in s_Text must keep this exact form.
    const std::string text =
        "Seq-align ::= { type partial, score { { id str \"e_value\", value real { 1, 10, -3 } }, "
        "{ id str \"e_value\", value int 4 }, { id id 7, value int 1 }, "
        "{ id str \"7\", value int 2 } }, segs denseg " + s_Text("1").substr(std::string("Dense-seg ::= ").size()) + " }";
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
        CReadSharedScoreIdHook::SetHook(*in);
        CSeq_align align;
        in->Read(&align, align.GetThisTypeInfo());
        const CSeq_align::TScore& scores = align.GetScore();
        ASSERT_EQ(scores.size(), 4u);
        // Addresses are compared, not contents: both "e_value" scores must point at one Object-id.
        EXPECT_EQ(&scores[0]->GetId(), &scores[1]->GetId());
        // The integer 7 and the string "7" are different ids, though they print alike.
        EXPECT_NE(&scores[2]->GetId(), &scores[3]->GetId());
    }
    CSeq_align plain;
    Read(text, plain);
    // Without the hook the ids are equal in content but are separate objects.
    EXPECT_NE(&plain.GetScore()[0]->GetId(), &plain.GetScore()[1]->GetId());
    EXPECT_TRUE(plain.GetScore()[0]->GetId().Equals(plain.GetScore()[1]->GetId()));
}
