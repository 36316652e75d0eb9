// The genetic code tables and the residue coding service used first from
// many threads at once, and a table loaded while others translate; meant
// for the ThreadSanitizer build as much as for the others.  The test runner
// starts each test in a process of its own, so each begins with nothing built.

#include <objects/seqfeat/Gen_code_table.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seq/seqport_util.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const int kThreads = 8;

/// Starts all threads together, so their first calls meet.
template <class TFunc>
void s_Run(TFunc f)
{
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < kThreads;  ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            f(t);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

int s_Translate(const CTrans_table& tt, const char* codon)
{
    int state = 0;
    for (const char* p = codon;  *p;  ++p) {
        state = CTrans_table::AdvanceState(state, Uint1(*p));
    }
    return tt.ResidueOfState(state);
}

} // namespace

TEST(CodeThreads, FirstUseFromManyThreads)
{
    static const int kIds[] = { 1, 2, 4, 11, 31 };
    std::atomic<int> wrong(0);
    s_Run([&](int t) {
        for (int round = 0;  round < 50;  ++round) {
            int id = kIds[(t + round) % 5];
            if (CGen_code_table::GetVorneaa(1).size() != 64 ||
                s_Translate(CGen_code_table::GetTransTable(id), "ATG") != 'M' ||
                CGen_code_table::GetCodeTable().Get().size() != 25) {
                ++wrong;
            }
            CSeq_data na, packed, aa, std;
            na.SetIupacna().Set("ACGTACGTNN");
            packed.Assign(na);
            aa.SetIupacaa().Set("MKV");
            if (CSeqportUtil::Pack(&packed) != 10 || !packed.IsVorn4na() ||
                CSeqportUtil::Convert(aa, &std, CSeq_data::e_Vornstdaa) != 3 ||
                CSeqportUtil::GetIupacaa3(25) != "Ter" ||
                !CSeqportUtil::FastValidate(na)) {
                ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CodeThreads, LoadingWhileOthersTranslate)
{
    std::ostringstream saved;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, saved));
        out->Write(&CGen_code_table::GetCodeTable(),
                   CGen_code_table::GetCodeTable().GetThisTypeInfo());
    }
    const std::string text = saved.str();
    std::atomic<int> wrong(0);
    s_Run([&](int t) {
        for (int round = 0;  round < 20;  ++round) {
            if (t == 0) {
                std::unique_ptr<CObjectIStream> in(
                    CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
                CGen_code_table::LoadTransTable(*in);
                continue;
            }
            // what was taken before a load stays usable after it
            const CTrans_table& tt = CGen_code_table::GetTransTable(1 + round % 6);
            const std::string& aa = CGen_code_table::GetVorneaa(1);
            std::this_thread::yield();
            if (s_Translate(tt, "TGG") != 'W' || aa[35] != 'M') {
                ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}
