/*
 * Declares a masker that takes a sequence vector and hands back stretches of it, as bare position
 * pairs, as one packed seqint or as separate seq-locs. Level, window and linker have getters but
 * no setters, so other settings take a new object. The list of perfect intervals and the random
 * generator are members and the masking calls are not const, so threads that share one masker need
 * a lock around it.
 */
#ifndef ALGO_DUST___SYMDUST__HPP
#define ALGO_DUST___SYMDUST__HPP

/// @file symdust.hpp
/// Low-complexity stretches of a nucleotide sequence by symmetric DUST.

#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objmgr/seq_vector.hpp>
#include <util/random_gen.hpp>
#include <corelib/vornobj.hpp>

#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

class CSymDustMasker
{
public:
    typedef std::pair<TSeqPos, TSeqPos> TMaskedInterval;
    typedef std::vector<TMaskedInterval> TMaskList;
    // The elements are counted references to const locations, so copying the list shares the
    // locations instead of duplicating them.
    typedef std::vector<CConstRef<objects::CSeq_loc>> TLocs;

    /// Values out of range fall back to level 20, window 64 and linker 1.
    CSymDustMasker(Uint4 level = 20, Uint4 window = 64, Uint4 linker = 1);

    /// Masked intervals, inclusive, in the vector's coordinates.
    std::unique_ptr<TMaskList> operator()(const objects::CSeqVector& seq, Uint4 start,
                                          Uint4 stop);
    std::unique_ptr<TMaskList> operator()(const objects::CSeqVector& seq);

    CRef<objects::CPacked_seqint> GetMaskedInts(objects::CSeq_id& id,
                                                const objects::CSeqVector& seq);
    void GetMaskedLocs(objects::CSeq_id& id, const objects::CSeqVector& seq, TLocs& locs);

    Uint4 GetLevel(void) const { return m_Level; }
    Uint4 GetWindow(void) const { return m_Window; }
    Uint4 GetLinker(void) const { return m_Linker; }

private:
    struct perfect {
        std::pair<Uint4, Uint4> bounds;
        Uint4 score;
        Uint4 len;
        perfect(Uint4 first, Uint4 last, Uint4 s, Uint4 l)
            : bounds(first, last), score(s), len(l) {}
    };
    typedef std::list<perfect> TPerfectList;
    typedef std::vector<Uint4> TThresholds;

    // Only declared here, so its layout can change without touching the code that includes this
    // header.
    class triplets;

    Uint1 x_Code(const objects::CSeqVector& seq, TSeqPos pos);
    void x_Save(Uint4 window_start, TSeqPos origin, TMaskList& res);

    Uint4 m_Level;
    Uint4 m_Window;
    Uint4 m_Linker;
    Uint1 m_LowK;
    TPerfectList m_PerfectList;
    TThresholds m_Thresholds;
    CRandom m_Random;
};

}  // namespace vorn

#endif
