// Graphs: the reserve hook that prepares the values before they are read,
// its switch, counts that the values do not match, and the new object.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seqres/Int_graph.hpp>
#include <objects/seqres/Real_graph.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

typedef VORN_PARAM_TYPE(OBJECTS, SEQ_GRAPH_RESERVE) TReserveParam;
typedef objects_test::CParamEnvSwitch<TReserveParam> CReserveSwitch;

// Two hex digits make one byte, so count is the number of values. Each is 10, in line with the max
// and min that s_Bytes writes.
std::string s_Hex(size_t count)
{
    std::string hex;
    for (size_t i = 0;  i < count;  ++i) {
        hex += "0A";
    }
    return hex;
}

/// ASN.1 text of a graph; numval left out when negative.
std::string s_Text(long long numval, const std::string& graph)
{
    // Numval is written ahead of the graph. The reserve hook runs when the graph begins and can
    // use only what has been read by then.
    std::string text = "Seq-graph ::= { loc whole local id 1, ";
    if (numval >= 0) {
        text += "numval " + std::to_string(numval) + ", ";
    }
    return text + "graph " + graph + " }";
}

// The announced count and the real number of values are separate arguments, so that a test can
// make them disagree.
std::string s_Bytes(long long numval, size_t values)
{
    return s_Text(numval, "byte { max 10, min 10, axis 0, values '" + s_Hex(values) + "'H }");
}

} // namespace

TEST(SeqGraph, NewGraphHoldsAnEmptyLocationAndNoValues)
{
    CSeq_graph graph;
    EXPECT_EQ(graph.GetLoc().Which(), CSeq_loc::e_not_set);
    EXPECT_EQ(graph.GetGraph().Which(), CSeq_graph::C_Graph::e_not_set);
    EXPECT_FALSE(graph.IsSetNumval());
    // Asking for a variant that is not selected throws instead of returning an empty object.
    EXPECT_THROW(graph.GetGraph().GetByte(), CInvalidChoiceSelection);
    graph.SetGraph().SetInt().SetValues().push_back(4);
    // Selecting byte discards the int graph together with its value 4, so the new variant starts
    // without values and GetInt() throws.
    graph.SetGraph().SetByte();
    EXPECT_FALSE(graph.GetGraph().GetByte().IsSetValues());
    EXPECT_THROW(graph.GetGraph().GetInt(), CInvalidChoiceSelection);
}

TEST(SeqGraph, ReadingReservesWhatNumvalAnnounces)
{
    // fewer values than announced leave the spare room; more grow past it
    struct SCase { long long numval; size_t values; };
    // Numval is a hint and not a limit: with 10 announced, 3 values leave room for 7 more, and 12
    // are all kept.
    const SCase cases[] = { { 10, 3 }, { 10, 10 }, { 10, 12 } };
    for (const SCase& c : cases) {
        CSeq_graph graph;
        Read(s_Bytes(c.numval, c.values), graph);
        const CByte_graph::TValues& v = graph.GetGraph().GetByte().GetValues();
        EXPECT_EQ(v.size(), c.values);
        // At least, and not exactly, because the case with 12 values has to grow beyond the 10
        // reserved.
        EXPECT_GE(v.capacity(), size_t(c.numval));
        EXPECT_EQ(graph.GetNumval(), TSeqPos(c.numval));
    }
    // the same in binary, for every kind of value
    const char* const graphs[] = {
        "real { max 2.5, min 0, axis 0, values { 1, 2.5 } }",
        "int { max 7, min 1, axis 0, values { 1, 7, 3 } }",
        "byte { max 10, min 10, axis 0, values '0A'H }",
    };
    for (const char* g : graphs) {
        CSeq_graph text, binary;
        Read(s_Text(1000, g), text);
        // The text is read first and written out again as binary, so both formats carry the same
        // graph and the binary reader has to trigger the hook by itself.
        Read(Write(text, eSerial_AsnBinary), binary, eSerial_AsnBinary);
        EXPECT_TRUE(binary.Equals(text)) << g;
        const CSeq_graph::C_Graph& choice = binary.GetGraph();
        size_t capacity = choice.IsReal() ? choice.GetReal().GetValues().capacity()
                        : choice.IsInt()  ? choice.GetInt().GetValues().capacity()
                                          : choice.GetByte().GetValues().capacity();
        // With at most three values against 1000 announced, the container does not grow, so the
        // capacity is just what was reserved.
        EXPECT_EQ(capacity, 1000u) << g;
    }
}

TEST(SeqGraph, CountsNoInputBacksAreBounded)
{
    // a count far beyond memory (or beyond any sound bound) reserves at
    // most the bound, and the few values read all the same
    CSeq_graph graph;
    // 4294967295 is the largest count that 32 bits can hold. The capacity must stop at
    // kMaxReserve, and the size must still follow the two values present.
    Read(s_Text(4294967295LL, "real { max 1, min 0, axis 0, values { 1, 0 } }"), graph);
    const CReal_graph::TValues& v = graph.GetGraph().GetReal().GetValues();
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.capacity(), size_t(CSeq_graph::kMaxReserve));

    // no count, nothing reserved
    CSeq_graph zero;
    Read(s_Bytes(0, 3), zero);
    EXPECT_EQ(zero.GetGraph().GetByte().GetValues().size(), 3u);
    // Three values read without a reservation leave a capacity below 10, which is how the tests
    // tell a plain read from one that reserved 10.
    EXPECT_LT(zero.GetGraph().GetByte().GetValues().capacity(), 10u);
}

TEST(SeqGraph, SwitchedOffReadsTheSameWithoutReserving)
{
    // A million values make the container grow many times when nothing is reserved, so equality
    // here shows that the switch changes the allocation and not the data.
    const std::string big = s_Bytes(1000000, 1000000);
    CSeq_graph with;
    Read(big, with);
    for (const char* off : { "false", "0" }) {
        // Declared inside the loop, so each text for "off" gets a switch object of its own, which
        // is gone before the next one is made.
        CReserveSwitch sw("OBJECTS_SEQ_GRAPH_RESERVE", off);
        CSeq_graph without;
        Read(big, without);
        EXPECT_TRUE(without.Equals(with)) << off;
        CSeq_graph few;
        Read(s_Bytes(10, 3), few);
        EXPECT_LT(few.GetGraph().GetByte().GetValues().capacity(), 10u) << off;
    }
    CReserveSwitch on("OBJECTS_SEQ_GRAPH_RESERVE", "1");
    CSeq_graph few;
    Read(s_Bytes(10, 3), few);
    // The counterpart to the loop above: the same input with 3 values out of 10 now has a capacity
    // of exactly 10.
    EXPECT_EQ(few.GetGraph().GetByte().GetValues().capacity(), 10u);
}

TEST(SeqGraph, MissingNumvalFailsOnlyUnderVerification)
{
    // A negative count makes s_Text leave numval out, which gives a graph without a mandatory
    // field.
    const std::string text = s_Bytes(-1, 3);
    CSeq_graph graph;
    EXPECT_THROW(Read(text, graph), CSerialException);

    // Verification is set separately for objects and for input streams. Both settings last for the
    // thread, so they are put back to the default below; otherwise later tests would accept
    // incomplete data.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_No);
    CObjectIStream::SetVerifyDataThread(eSerialVerifyData_No);
    CSeq_graph lenient;
    EXPECT_NO_THROW(Read(text, lenient));
    EXPECT_EQ(lenient.GetGraph().GetByte().GetValues().size(), 3u);
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_Default);
    CObjectIStream::SetVerifyDataThread(eSerialVerifyData_Default);

    // a switch text that is no boolean fails the read
    setenv("OBJECTS_SEQ_GRAPH_RESERVE", "maybe", 1);
    // ResetDefault() reads the environment again and meets the bad text. The read that follows
    // fails as well, because the hook asks for the same parameter.
    EXPECT_ANY_THROW(TReserveParam::ResetDefault());
    CSeq_graph again;
    EXPECT_ANY_THROW(Read(s_Bytes(10, 3), again));
    // The variable has to go before the reset, or the reset would meet the bad text once more and
    // throw outside any check.
    unsetenv("OBJECTS_SEQ_GRAPH_RESERVE");
    TReserveParam::ResetDefault();
}
