// Handles made and released from many threads while their records leave
// the trees, and one location read from several threads at once; meant
// for the ThreadSanitizer build as much as for the others.

#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/seq_id_tree.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const int kThreads = 8;

template <class TFunc>
void s_Run(TFunc f)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(f, t);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace

TEST(SeqIdThreads, HandlesComeAndGo)
{
    // a few ids of every kind of tree, packed and unpacked, each made and
    // dropped over and over, so records keep leaving their trees while
    // other threads find them again
    const char* const texts[] = {
        "lcl|a", "lcl|7", "bbs|3", "gi|9", "vb|QR123456", "vb|QR123456.2",
        "emb|QR123457.1", "vb|AB1|NAME", "sp|P12345|X", "gnl|DB|17", "gnl|DB|QZ000123",
        "gnl|DB|q1", "pat|US|123|1", "pdb|1ABC|A", "qrb|NC_000001.3",
    };
    std::vector<CRef<CSeq_id>> ids;
    for (const char* t : texts) {
        ids.emplace_back(new CSeq_id(t, 0x06));
    }
    ids.emplace_back(new CSeq_id);
    ids.back()->SetGi(0);
    const size_t count = ids.size();
    std::atomic<int> wrong(0);
    s_Run([&](int t) {
        std::vector<CSeq_id_Handle> held;
        for (int i = 0; i < 3000; ++i) {
            const CSeq_id& id = *ids[(i + t) % count];
            CSeq_id_Handle h = CSeq_id_Handle::GetHandle(id);
            CSeq_id_Handle copy = h;
            if (!(copy == h) || !(h == id)) {
                ++wrong;
            }
            if (i % 7 == 0) {
                if (h.GetSeqId()->Compare(id) != CSeq_id::eSeqIdMatch_Yes) {
                    ++wrong;
                }
                TSeq_id_HandleSet matches;
                h.GetMatchingHandles(matches);
            }
            // some are kept a while, so last locks go at random moments
            if (i % 5 == 0) {
                held.push_back(h);
            }
            if (held.size() > 16) {
                held.erase(held.begin(), held.begin() + 8);
            }
        }
    });
    EXPECT_EQ(0, wrong.load());
    // every record left its tree with its last handle
    CRef<CSeq_id_Mapper> mapper = CSeq_id_Mapper::GetInstance();
    for (CSeq_id::E_Choice type : { CSeq_id::e_Local, CSeq_id::e_Gibbsq, CSeq_id::e_Velbrin,
                                    CSeq_id::e_Swissprot, CSeq_id::e_General,
                                    CSeq_id::e_Patent, CSeq_id::e_Pdb, CSeq_id::e_Other }) {
        EXPECT_TRUE(mapper->x_GetTree(type).Empty()) << CSeq_id::SelectionName(type);
    }
}

TEST(SeqIdThreads, OneLocationReadByMany)
{
    CRef<CSeq_id> id(new CSeq_id("gi|5", 0x06));
    for (int round = 0; round < 50; ++round) {
        CSeq_loc loc;
        for (TSeqPos p = 0; p < 40; ++p) {
            loc.SetMix().Set().push_back(CRef<CSeq_loc>(new CSeq_loc(*id, p * 10, p * 10 + 5)));
        }
        std::atomic<int> wrong(0);
        s_Run([&](int) {
            for (int i = 0; i < 20; ++i) {
                CSeq_loc::TRange r = loc.GetTotalRange();
                const CSeq_id* single = loc.GetId();
                if (r.GetFrom() != 0 || r.GetToOpen() != 396 || single == nullptr ||
                    single->GetGi() != 5) {
                    ++wrong;
                }
                size_t parts = 0;
                for (CSeq_loc_CI it(loc); it; ++it) {
                    ++parts;
                }
                if (parts != 40) {
                    ++wrong;
                }
            }
        });
        EXPECT_EQ(0, wrong.load());
    }
}
