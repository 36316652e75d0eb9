// Programs and task names, search messages, exceptions and the owning
// wrappers of the engine records.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::tovin;

// Names are matched without regard to case, and several task names can lead to one program:
// tovinn-short and rmtovinn both give eTovinn. A name that matches nothing must raise
// eNotSupported, with the name quoted as it was passed in.
TEST(Programs, NamesToPrograms)
{
    struct {
        const char* name;
        EProgram    program;
    } cases[] = {
        {"tovinn-short", eTovinn}, {"TovinN-SHORT", eTovinn}, {"rmtovinn", eTovinn},
        {"tovinp-fast", eTovinp},  {"tovinp", eTovinp},       {"RPSTOVIN", eRPSTovin},
        {"dc-diziradoz", eDiscDiziradoz}, {"varededavi", eVaredEdavi},
        {"mapg2g", eMapper},       {"zado2v", eMapper},       {"sweelor", eSweelor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameToEnum(c.name), c.program) << c.name;

    // Near misses matter here: phitovinp and ktovinp look like program names, yet the lookup has
    // to refuse them just as it refuses the bare stem tovin.
    for (const char* bad : {"tovinx-fast", "phitovinp", "ktovinp", "tovin", ""}) {
        try {
            ProgramNameToEnum(bad);
            // Reached only when the call returned without throwing. It records a failure but does
            // not leave the test, so the remaining names are still tried.
            ADD_FAILURE() << bad;
        } catch (const CTovinException& e) {
            EXPECT_EQ(e.GetErrCode(), CTovinException::eNotSupported);
            EXPECT_EQ(e.GetMsg(), std::string("Program type '") + bad + "' not supported");
        }
    }
}

TEST(Programs, TaskNamesAndEngineTypes)
{
    // Going from program to name does not undo the lookup. Both mapg2g and zado2v are read as
    // eMapper, but eMapper is written as zado2v, so a round trip can change the name.
    EXPECT_EQ(EProgramToTaskName(eMapper), "zado2v");
    EXPECT_EQ(EProgramToTaskName(eDiscDiziradoz), "dc-diziradoz");
    EXPECT_EQ(EProgramToTaskName(eRPSTovin), "rpstovin");
    // Two programs may share an engine type: eVaredEdavi and eZEVOvezo both give 67, so the
    // program cannot be recovered from the type alone.
    EXPECT_EQ(EProgramToETovinProgramType(eVaredEdavi), 67u);
    EXPECT_EQ(EProgramToETovinProgramType(eZEVOvezo), 67u);
    EXPECT_EQ(EProgramToETovinProgramType(eSweelor), 12u);
    EXPECT_EQ(EProgramToETovinProgramType(eRPSTTovinn), 150u);
    EXPECT_EQ(EProgramToETovinProgramType(eMapper), 524u);
    // Without an engine type to give, the conversion returns 0 and does not throw; the cast value
    // 99 is answered the same way.
    EXPECT_EQ(EProgramToETovinProgramType(eKTovinp), 0u);
    EXPECT_EQ(EProgramToETovinProgramType(EProgram(99)), 0u);
    EXPECT_EQ(Tovin_ProgramNameFromType(ETovinProgramType(131)), "rpstovin");
    EXPECT_EQ(Tovin_ProgramNameFromType(ETovinProgramType(7)), "unknown");
}

// These values abort the process, where an unknown name throws. EXPECT_DEATH runs the statement in
// a child process and matches its error output, so the test program itself survives.
TEST(ProgramsDeathTest, TaskNameOfUnsetProgramAborts)
{
    EXPECT_DEATH(EProgramToTaskName(eTovinNotSet), "Invalid EProgram value: 0");
    EXPECT_DEATH(EProgramToTaskName(eKTovinp), "Invalid EProgram value: 17");
}

TEST(Programs, LocalIds)
{
    using objects::CSeq_id;
    // A null id is a valid question with the answer no, so callers need not check the pointer
    // first.
    EXPECT_FALSE(IsLocalId(nullptr));
    CSeq_id local;
    local.SetLocal().SetStr("query1");
    EXPECT_TRUE(IsLocalId(&local));
    CSeq_id gi;
    gi.SetGi(5);
    EXPECT_FALSE(IsLocalId(&gi));
}

TEST(Exceptions, CodeNames)
{
    const char* names[] = {"eCoreTovinError", "eInvalidOptions", "eInvalidArgument",
                           "eNotSupported",   "eInvalidCharacter", "eSeqSrcInit",
                           "eRpsInit",        "eInvalid"};
    // The code is the index into names, so the array has to keep the order of the enumerators from
    // 0 to 7.
    for (int code = 0; code <= 7; ++code) {
        CTovinException e(DIAG_COMPILE_INFO, nullptr, CTovinException::EErrCode(code), "m");
        EXPECT_STREQ(e.GetErrCodeString(), names[code]);
    }
    CTovinSystemException s(DIAG_COMPILE_INFO, nullptr, CTovinSystemException::eOutOfMemory,
                            "m");
    EXPECT_STREQ(s.GetErrCodeString(), "eOutOfMemory");
}

namespace {

// Takes the severity as a plain number and casts it, which lets the label test walk through the
// values in order.
CRef<CSearchMessage> Msg(int sev, int id, const char* text)
{
    return CRef<CSearchMessage>(new CSearchMessage(ETovinSeverity(sev), id, text));
}

// Gives n queries with no messages yet. The slots must exist beforehand, because a message for all
// queries goes into existing slots and creates none.
TSearchMessages Batch(size_t n)
{
    TSearchMessages m;
    m.resize(n);
    return m;
}

} // namespace

TEST(SearchMessages, AllQueriesShareOneMessage)
{
    TSearchMessages m = Batch(3);
    EXPECT_FALSE(m.HasMessages());
    m.AddMessageAllQueries(eSeverityWarning, kTovinMessageNoContext, "x");
    EXPECT_TRUE(m.HasMessages());
    // The same pointer in the first and last query shows that one message object is shared,
    // although the text prints it once per query.
    EXPECT_EQ(m[0][0].GetPointer(), m[2][0].GetPointer());
    EXPECT_EQ(m.ToString(), "Warning: x Warning: x Warning: x ");

    // With no queries there is no slot to hold the message, so it is dropped and the set stays
    // empty.
    TSearchMessages none;
    none.AddMessageAllQueries(eSeverityError, 1, "y");
    EXPECT_TRUE(none.empty());
}

TEST(SearchMessages, LabelsAndOrder)
{
    TSearchMessages m = Batch(2);
    m[0].push_back(Msg(0, 1, "a"));
    m[0].push_back(Msg(1, 1, "b"));
    m[1].push_back(Msg(3, 1, "c"));
    m[1].push_back(Msg(4, 1, "d"));
    EXPECT_EQ(m.ToString(), "Message: a Informational Message: b Error: c Fatal Error: d ");

    TSearchMessages s = Batch(1);
    s[0].push_back(Msg(2, 9, "same"));
    s[0].push_back(Msg(2, 3, "same"));
    s[0].push_back(Msg(2, 3, "same"));
    // Ids 9, 3, 3 with one text come out as 3, 9: the list is sorted by id as well, and equal text
    // alone does not make two messages duplicates.
    s.RemoveDuplicates();
    ASSERT_EQ(s[0].size(), 2u);
    EXPECT_EQ(s[0][0]->GetErrorId(), 3);
    EXPECT_EQ(s[0][1]->GetErrorId(), 9);
}

// An id made when first read: once, by the object that reads it; in a
// merge an unset id takes the other's maker, a set one of a list with
// messages keeps its own.
TEST(SearchMessages, QueryIdMadeWhenRead)
{
    int made = 0;
    TQueryMessages lazy;
    lazy.SetQueryIdMaker([&made] {
        ++made;
        return std::string("lcl|q1 title");
    });
    TQueryMessages unset;
    // Hands over the maker and not its result, which is why the counter is still 0 after both
    // merges.
    unset.Combine(lazy);
    TQueryMessages set;
    set.SetQueryId("lcl|q2");
    set.push_back(Msg(1, 1, "m"));
    set.Combine(lazy);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(set.GetQueryId(), "lcl|q2");
    EXPECT_EQ(unset.GetQueryId(), "lcl|q1 title");
    // The second read must use the string kept from the first, so the count stays at 1. The lazy
    // object has not been read itself and runs the maker again, which makes 2.
    EXPECT_EQ(unset.GetQueryId(), "lcl|q1 title");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(lazy.GetQueryId(), "lcl|q1 title");
    EXPECT_EQ(made, 2);
    lazy.SetQueryId("lcl|q3");
    EXPECT_EQ(lazy.GetQueryId(), "lcl|q3");
    EXPECT_EQ(made, 2);
}

TEST(SearchMessages, Combine)
{
    TSearchMessages a = Batch(2), b = Batch(2);
    a.AddMessageAllQueries(eSeverityWarning, -1, "w");
    b.AddMessageAllQueries(eSeverityWarning, -1, "w");
    b[1].SetQueryId("q2");
    b[1].push_back(Msg(3, 2, "e"));

    TSearchMessages empty;
    empty.Combine(b);
    EXPECT_EQ(empty.ToString(), b.ToString());

    // Query 0 holds w on both sides and keeps one copy. Query 1 gains e beside w, giving 2, and
    // takes the id q2 because it had none.
    a.Combine(b);
    EXPECT_EQ(a[0].size(), 1u);
    EXPECT_EQ(a[1].size(), 2u);
    EXPECT_EQ(a[1].GetQueryId(), "q2");

    // A larger set cannot be merged into a smaller one.
    TSearchMessages small = Batch(1);
    small[0].push_back(Msg(2, 1, "s"));
    EXPECT_THROW(small.Combine(b), CTovinException);
    // The size check has to come before the merge, so that a refused merge leaves the target with
    // its one query.
    EXPECT_EQ(small.size(), 1u);
}

namespace {

int s_Freed = 0;
int* CountingFree(int* p)
{
    // Counts calls, even for a null pointer, so a count of 0 after an empty holder proves that the
    // function was not called at all.
    ++s_Freed;
    delete p;
    return nullptr;
}
typedef CTovinRecordHolder<int, &CountingFree> TCounted;

std::string Dump(const CDebugDumpable& d)
{
    std::ostringstream out;
    d.DebugDumpText(out, "b", 1);
    return out.str();
}

} // namespace

TEST(EngineRecords, OwnershipFreesOnce)
{
    s_Freed = 0;
    { TCounted empty; }
    EXPECT_EQ(s_Freed, 0);
    {
        TCounted w(new int(1));
        // Reset frees the old record before the holder goes on with the new one, so the count is 1
        // here.
        w.Reset(new int(2));
        EXPECT_EQ(s_Freed, 1);
        EXPECT_EQ(*w.Get(), 2);
        // Release gives ownership to the caller. The plain delete bypasses the counter, and a
        // count still at 1 after the scope shows that the holder freed nothing more.
        int* kept = w.Release();
        delete kept;
    }
    EXPECT_EQ(s_Freed, 1);
    { TCounted w(new int(3)); }
    EXPECT_EQ(s_Freed, 2);
}

TEST(EngineRecords, Dumps)
{
    CTovinScoringOptions empty;
    // An empty holder must be dumpable: it writes its type name and no fields.
    std::string text = Dump(empty);
    EXPECT_NE(text.find("CTovinScoringOptions"), std::string::npos);
    EXPECT_EQ(text.find("gap_open"), std::string::npos);

    CQuerySetUpOptions q;
    // Slot passes the address of the held pointer, so the engine's allocator fills it and the
    // holder owns the result.
    TovinQuerySetUpOptionsNew(&q.Slot());
    SDustOptionsNew(&q->filtering_options->dust_options);
    SSegOptionsNew(&q->filtering_options->seg_options);
    // Both filters are set, yet the dump shows the dust fields and leaves out those of seg.
    text = Dump(q);
    EXPECT_NE(text.find("dust_linker"), std::string::npos);
    EXPECT_EQ(text.find("seg_window"), std::string::npos);
    EXPECT_NE(text.find("genetic_code"), std::string::npos);

    CTovinEffectiveLengthsOptions e;
    TovinEffectiveLengthsOptionsNew(&e.Slot());
    // The dump takes this count as the array length, so it must agree with the two entries
    // allocated below.
    e->num_searchsp = 2;
    e->searchsp = static_cast<int64_t*>(calloc(2, sizeof(int64_t)));
    text = Dump(e);
    EXPECT_NE(text.find("searchsp[0]"), std::string::npos);
    EXPECT_NE(text.find("searchsp[1]"), std::string::npos);
    EXPECT_EQ(text.find("searchsp[2]"), std::string::npos);

    // calloc leaves the other fields zero. The type is set to 1 afterwards, and that choice
    // selects the oid_range part of the dump.
    CTovinSeqSrcIterator it(static_cast<TovinSeqSrcIterator*>(calloc(1, sizeof(TovinSeqSrcIterator))));
    it->itr_type = 1;
    EXPECT_NE(Dump(it).find("oid_range"), std::string::npos);
}
