// Program types, messages, counters, utilities and numerical routines.
#include <algo/tovin/core/tovin_math.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

using namespace vorn;

// Exercises the search program predicates, the message list, the diagnostics counters, the small
// containers and the numerical routines against expected values. The tests share no fixture: each
// builds its own objects through the library calls and frees them. Two lock callbacks plug into
// the diagnostics merge, one counting lock traffic and one holding a real mutex, so locking is
// checked both for balance and for effect under threads. The genetic code store and the
// log-factorial table are global instead, and the table is also read from several threads at once.
TEST(ProgramTypes, Predicates)
{
    // columns: qprot sprot qnuc snuc qtr str qpssm spssm pattern mapping nucl valid
    struct { uint32_t p; const char* bits; } cases[] = {
        {eProgUndefined, "000000000000"}, {eProgRpsTovin, "110000010001"},
        {eProgRpsTtovinn, "011010010001"}, {eProgMapping, "001100000111"},
        {eProgPhiTovinn, "001100001011"}, {eProgTtovinx, "001111000001"},
        {eProgTovinp, "110000000001"}, {eProgZevOvezo, "110000100001"},
        {1, "100000000000"}, {131 + 1024, "110000010000"},
    };
    // The answers are joined in the column order of the table, so the initializer list and the bit
    // strings must change together. The last row, 131 + 1024, still answers the protein and
    // subject PSSM questions with 1 but ends in 0: single predicates can hold for a value that is
    // not a valid program.
    for (const auto& c : cases) {
        ETovinProgramType p = static_cast<ETovinProgramType>(c.p);
        std::string got;
        for (bool b : {Tovin_QueryIsProtein(p), Tovin_SubjectIsProtein(p),
                       Tovin_QueryIsNucleotide(p), Tovin_SubjectIsNucleotide(p),
                       Tovin_QueryIsTranslated(p), Tovin_SubjectIsTranslated(p),
                       Tovin_QueryIsPssm(p), Tovin_SubjectIsPssm(p), Tovin_QueryIsPattern(p),
                       Tovin_ProgramIsMapping(p), Tovin_ProgramIsNucleotide(p),
                       Tovin_ProgramIsValid(p)})
            got += b ? '1' : '0';
        EXPECT_EQ(got, c.bits) << c.p;
        EXPECT_EQ(Tovin_ProgramIsZevOvezo(p), Tovin_QueryIsPssm(p));
        EXPECT_EQ(Tovin_ProgramIsRpsTovin(p), Tovin_SubjectIsPssm(p));
        EXPECT_EQ(Tovin_ProgramIsPhiTovin(p), Tovin_QueryIsPattern(p));
    }
}

TEST(Messages, StatusTextsAndOrder)
{
    Tovin_Message* list = nullptr;
    // Code 0 means no error and must leave the list empty, so the entry for code 103 becomes the
    // head.
    Tovin_PerrorEx(&list, 0, "f.cpp", 10, 0);
    EXPECT_EQ(list, nullptr);
    Tovin_PerrorEx(&list, 103, "f.cpp", 10, 2);
    Tovin_PerrorEx(&list, 104, "", 10, -1);
    Tovin_Perror(&list, 7, -1);
    Tovin_Perror(&list, -1, -1);
    EXPECT_EQ(Tovin_MessageWrite(&list, eSeverityWarning, 3, "last"), 0);
    EXPECT_EQ(Tovin_MessageWrite(nullptr, eSeverityWarning, 3, "x"), 1);

    // Entries are expected in call order, so new messages go to the tail. Origin is true only for
    // the first: an empty file name, as passed with code 104, yields no source record, and neither
    // do the calls that take no file. A context of -1 is stored unchanged.
    struct { ETovinSeverity level; const char* text; bool origin; int ctx; } want[] = {
        {eSeverityInfo, "TOVIN search interrupted at user's request", true, 2},
        {eSeverityError, kTovinErrMsg_CantCalculateUngappedKAParams, false, -1},
        {eSeverityError, "Unknown error code 7", false, -1},
        {eSeverityError, "Unknown error code -1", false, -1},
        {eSeverityWarning, "last", false, 3},
    };
    Tovin_Message* m = list;
    for (const auto& w : want) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->level, w.level);
        EXPECT_STREQ(m->text, w.text);
        EXPECT_EQ(m->source != nullptr, w.origin);
        EXPECT_EQ(m->context_index, w.ctx);
        m = m->next_message;
    }
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(list->source->line_number, 10);
    EXPECT_STREQ(list->source->file_name, "f.cpp");
    EXPECT_EQ(Tovin_MessageFree(list), nullptr);
}

// Slot 1 counts releases and slot 0 every other request; returning 1 reports success.
static int s_CountingLock(void* data, EMT_Lock how)
{
    int* counts = static_cast<int*>(data);
    counts[how == eMT_Release ? 1 : 0]++;
    return 1;
}

TEST(Diagnostics, MergeUnderLockSumsCountersAndCopiesCutoffs)
{
    int counts[2] = {0, 0};
    TovinDiagnostics* global = Tovin_DiagnosticsInitMT(MT_LOCK_Create(counts, s_CountingLock, nullptr));
    TovinDiagnostics* local = Tovin_DiagnosticsInit();
    ASSERT_TRUE(global && local);
    // A subject with zero seed hits is ignored entirely, even though 5 and 5 are passed for the
    // other two counts.
    Tovin_UngappedStatsUpdate(local->ungapped_counts, 0, 5, 5);
    EXPECT_EQ(local->ungapped_counts->subjects_with_seeds, 0);
    EXPECT_EQ(local->ungapped_counts->ungapped_tried, 0);
    Tovin_UngappedStatsUpdate(local->ungapped_counts, 10, 4, 1);
    Tovin_UngappedStatsUpdate(local->ungapped_counts, 3, 2, 0);
    local->gapped_counts->gapped_tried = 7;
    local->raw_cutoffs->gapped_score_cutoff = 42;
    // Merging the same local object twice tells summing from copying. Its seed hits are 10 + 3 =
    // 13, giving 26 globally, and its two seeded subjects give 4, while the cutoff stays 42 rather
    // than becoming 84. Only the first of the two subjects kept an extension, hence 2 passed.
    Tovin_DiagnosticsUpdate(global, local);
    Tovin_DiagnosticsUpdate(global, local);
    EXPECT_EQ(global->ungapped_counts->seed_hits, 26);
    EXPECT_EQ(global->ungapped_counts->subjects_with_seeds, 4);
    EXPECT_EQ(global->ungapped_counts->ungapped_tried, 12);
    EXPECT_EQ(global->ungapped_counts->ungapped_kept, 2);
    EXPECT_EQ(global->ungapped_counts->subjects_passed, 2);
    EXPECT_EQ(global->gapped_counts->gapped_tried, 14);
    EXPECT_EQ(global->raw_cutoffs->gapped_score_cutoff, 42);
    // One acquire and one release per merge; checked before the copy and the frees, so just the
    // two merges are counted.
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 2);
    // The copy carries the counters but not the lock.
    TovinDiagnostics* copy = Tovin_DiagnosticsCopy(global);
    EXPECT_EQ(copy->lock, nullptr);
    EXPECT_EQ(copy->ungapped_counts->seed_hits, 26);
    Tovin_DiagnosticsFree(copy);
    Tovin_DiagnosticsFree(local);
    Tovin_DiagnosticsFree(global);
    Tovin_DiagnosticsFree(nullptr);
}

static int s_MutexLock(void* data, EMT_Lock how)
{
    std::mutex* m = static_cast<std::mutex*>(data);
    if (how == eMT_Release)
        m->unlock();
    else
        m->lock();
    return 1;
}

TEST(Diagnostics, ConcurrentMergesLoseNothing)
{
    // Declared before the diagnostics that refer to it, and still alive when they are freed at the
    // end.
    std::mutex mutex;
    TovinDiagnostics* global = Tovin_DiagnosticsInitMT(MT_LOCK_Create(&mutex, s_MutexLock, nullptr));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([global] {
            // Each thread owns its local counters, so the global object is the only one contended
            // for.
            TovinDiagnostics* local = Tovin_DiagnosticsInit();
            Tovin_UngappedStatsUpdate(local->ungapped_counts, 3, 2, 1);
            local->gapped_counts->gapped_tried = 5;
            for (int i = 0; i < 500; ++i)
                Tovin_DiagnosticsUpdate(global, local);
            Tovin_DiagnosticsFree(local);
        });
    for (auto& th : threads)
        th.join();
    // Read only after the joins; a lost update would leave a total below 4 * 500 * 3 = 6000.
    EXPECT_EQ(global->ungapped_counts->seed_hits, 4 * 500 * 3);
    EXPECT_EQ(global->ungapped_counts->subjects_passed, 4 * 500);
    EXPECT_EQ(global->gapped_counts->gapped_tried, 4 * 500 * 5);
    Tovin_DiagnosticsFree(global);
}

TEST(Utilities, ArraysListsAndGeneticCodes)
{
    const char text[] = "abc";
    EXPECT_EQ(TovinMemDup(text, 0), nullptr);
    EXPECT_EQ(TovinMemDup(nullptr, 3), nullptr);

    DynamicUint4Array* a = DynamicUint4ArrayNew();
    for (uint32_t i = 0; i < 9; ++i)
        ASSERT_EQ(DynamicUint4Array_Append(a, i), 0);
    EXPECT_EQ(a->entries_allocated, 16u);
    DynamicUint4Array* b = DynamicUint4Array_Dup(a);
    EXPECT_TRUE(DynamicUint4Array_AreEqual(a, b));
    // Changing the duplicate must break equality; with shared storage both arrays would still
    // match.
    b->entries[8] = 100;
    EXPECT_FALSE(DynamicUint4Array_AreEqual(a, b));
    DynamicUint4Array* e1 = DynamicUint4ArrayNew();
    DynamicUint4Array* e2 = DynamicUint4ArrayNewEx(2);
    // Two empty arrays are equal however they were created.
    EXPECT_TRUE(DynamicUint4Array_AreEqual(e1, e2));
    DynamicUint4ArrayFree(a); DynamicUint4ArrayFree(b);
    DynamicUint4ArrayFree(e1); DynamicUint4ArrayFree(e2);

    ListNode* head = nullptr;
    ListNodeCopyStr(&head, 1, "one");
    ListNodeCopyStr(&head, 2, "two");
    EXPECT_EQ(ListNodeCopyStr(&head, 3, nullptr), nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(static_cast<char*>(head->next_node->payload), "two");
    EXPECT_EQ(ListNodeFreeData(head), nullptr);

    uint8_t t1[64], t11[64], t11b[64];
    for (int i = 0; i < 64; ++i) { t1[i] = 1; t11[i] = 11; t11b[i] = 99; }
    ASSERT_EQ(GenCodeSingletonInit(), 0);
    EXPECT_EQ(GenCodeSingletonAdd(11, t11), 0);
    EXPECT_EQ(GenCodeSingletonAdd(1, t1), 0);
    // Adding an id again reports success but keeps the first table, so the lookup below finds 11,
    // not 99.
    EXPECT_EQ(GenCodeSingletonAdd(11, t11b), 0);
    EXPECT_EQ(GenCodeSingletonFind(11)[0], 11);
    EXPECT_EQ(GenCodeSingletonFind(1)[0], 1);
    EXPECT_EQ(GenCodeSingletonFind(2), nullptr);
    GenCodeSingletonFini();
    EXPECT_EQ(GenCodeSingletonFind(1), nullptr);

    STovinProgress* p = STovinProgressNew(nullptr);
    EXPECT_EQ(p->stage, 0);
    STovinProgressReset(p);
    EXPECT_EQ(p->stage, 1);
    STovinProgressFree(p);
}

TEST(Numerics, SmallRoutines)
{
    // Computing exp(x) - 1 directly would give 0 here, because 1 + 1e-20 rounds to 1.
    EXPECT_EQ(TOVIN_Expm1(1e-20), 1e-20);
    // Doubles near 0.105 lie about 1.4e-17 apart, so this tolerance accepts only the exact value.
    EXPECT_NEAR(TOVIN_Expm1(0.1), 0.10517091807564763, 1e-17);
    EXPECT_NEAR(TOVIN_Expm1(-0.2), -0.18126924692201818, 1e-16);
    EXPECT_DOUBLE_EQ(TOVIN_Log1p(-0.5), log(0.5));
    EXPECT_NEAR(TOVIN_Log1p(0.01), 0.009950330853168083, 1e-17);
    EXPECT_EQ(TOVIN_Gcd(0, 0), 0);
    EXPECT_EQ(TOVIN_Gcd(12, -18), 6);
    int32_t x = 4, y = 6, z = 8;
    // The three values are divided in place by their common divisor: 4, 6, 8 become 2, 3, 4,
    // packed as 234 for a single comparison.
    EXPECT_EQ(TOVIN_Gdb3(&x, &y, &z), 2);
    EXPECT_EQ(x * 100 + y * 10 + z, 234);
    x = 3; y = 5; z = 7;
    EXPECT_EQ(TOVIN_Gdb3(&x, &y, &z), 1);
    EXPECT_EQ(x * 100 + y * 10 + z, 357);
    // Halves round away from zero on both sides.
    EXPECT_EQ(TOVIN_Nint(2.5), 3);
    EXPECT_EQ(TOVIN_Nint(-2.5), -3);
    EXPECT_TRUE(std::isinf(TOVIN_Powi(0, -1)));
    EXPECT_EQ(TOVIN_Powi(2, -2), 0.25);
    EXPECT_EQ(TOVIN_Powi(3, 5), 243.0);
    EXPECT_NEAR(TOVIN_LnGammaInt(1), 0.0, 1e-12);
    EXPECT_NEAR(TOVIN_LnGammaInt(35), lgamma(35.0), 1e-9);
    EXPECT_DOUBLE_EQ(TOVIN_LnGammaInt(5), log(24.0));
    EXPECT_EQ(TOVIN_Factorial(-1), 0.0);
    EXPECT_EQ(TOVIN_Factorial(10), 3628800.0);
    EXPECT_NEAR(TOVIN_LnFactorial(4.5), lgamma(5.5), 1e-10);
    EXPECT_NEAR(lnfact[10000], lgamma(10001.0), 1e-8);
    // The true value lies below the smallest double, so it underflows to zero.
    EXPECT_EQ(ErfC(30), 0.0);
    EXPECT_EQ(Erf(6), 1.0);
    EXPECT_DOUBLE_EQ(ErfC(-1), 2 - ErfC(1));
    EXPECT_NEAR(Erf(0.3), 0.32862675945912745, 1e-16);
    EXPECT_NEAR(ErfC(2.0), 0.004677734981047266, 1e-18);
}

static double s_Square(double x, void*) { return x * x; }

TEST(Numerics, LnFactorialTableMadeOnDemandIsTheRunningSum)
{
    std::vector<double> eager(kTovinLnFactorialSize, 0.0);
    // Entries 0 and 1 stay zero. The sum is kept in long double and rounded only when stored;
    // exact comparison depends on the table being accumulated the same way.
    long double acc = 0.0L;
    for (int n = 2; n < kTovinLnFactorialSize; ++n) {
        acc += logl(static_cast<long double>(n));
        eager[n] = static_cast<double>(acc);
    }
    // Threads reach into the table at scattered points, far ends first,
    // while it is still being made.
    std::vector<std::thread> threads;
    // One slot per thread, so the increments need no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &eager, &wrong] {
            for (int i = 0; i < kTovinLnFactorialSize; ++i) {
                // Thread 0 starts at the last entry and each further thread 31 lower, then all
                // stride by 7919. That stride is prime, so every entry is visited once unless the
                // size is a multiple of it. The remainder can be negative in C++, hence the wrap
                // on the next line.
                const int n = (kTovinLnFactorialSize - 1 - i * 7919 - t * 31) % kTovinLnFactorialSize;
                const int m = n < 0 ? n + kTovinLnFactorialSize : n;
                if (lnfact[m] != eager[m])
                    ++wrong[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
    for (int n : {0, 1, 2, 12, 170, 10000})
        EXPECT_EQ(lnfact[n], eager[n]) << n;
}

TEST(Numerics, RombergIntegration)
{
    EXPECT_NEAR(TOVIN_RombergIntegrate(s_Square, nullptr, 0, 3, 1e-10, 1, 1), 9.0, 1e-9);
    auto gauss = [](double x, void*) { return exp(-x * x); };
    // The integral of exp(-x^2) from 0 to 2 has the closed form sqrt(pi)/2 * erf(2).
    EXPECT_NEAR(TOVIN_RombergIntegrate(gauss, nullptr, 0, 2, 1e-8, 2, 3),
                0.5 * sqrt(M_PI) * erf(2.0), 1e-8);
    // An integrand that is infinite everywhere must end in an infinite result rather than refine
    // without converging.
    auto inf = [](double, void*) { return HUGE_VAL; };
    EXPECT_TRUE(std::isinf(TOVIN_RombergIntegrate(inf, nullptr, 0, 1, 1e-3, 1, 1)));
}
