// The sequence view over a location in a scope: strands, gaps, and the
// reproducible resolution of ambiguous bases to 2-bit codes.

#include <algo/tovin/api/seqvector_om.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Seq_ext.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;

// Builds a fresh view on each call, so two calls share no state and equal results mean that the
// ambiguous bases were resolved reproducibly.
std::vector<int> s_Plain2na(test::SScopeFixture& f, const std::string& id)
{
    CRef<CSeq_loc> loc = f.Whole(id);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    sv.SetCoding(CSeq_data::e_Vorn4na);
    STovinSequence s = sv.GetCompressedPlusStrand();
    // The result holds one 2-bit code per byte, so its length is the number of bases.
    return std::vector<int>(s.data.get(), s.data.get() + s.length);
}

TEST(SeqVectorOM, UnambiguousBasesMapDirectlyAndAmbiguousOnesRepeat)
{
    test::SScopeFixture f;
    f.Add(test::MakeNucleotide("plain", "ACGTTGCA"));
    // The long run of ambiguous bases makes it very unlikely that two independent random choices
    // would agree by chance.
    f.Add(test::MakeNucleotide("amb", "NNRRRRRRRRNNNNRRRRRRRRRRNN"));
    EXPECT_EQ(s_Plain2na(f, "plain"), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));

    const std::vector<int> first = s_Plain2na(f, "amb");
    EXPECT_EQ(first, s_Plain2na(f, "amb"));
    const std::string bases = "NNRRRRRRRRNNNNRRRRRRRRRRNN";
    ASSERT_EQ(first.size(), bases.size());
    for (size_t i = 0; i < bases.size(); ++i) {
        // N may become any of the four codes, so 0 to 3 is the whole rule for it; R stands for A
        // or G and is held to 0 or 2.
        EXPECT_LE(first[i], 3) << i;
        if (bases[i] == 'R') {
            EXPECT_TRUE(first[i] == 0 || first[i] == 2) << i;
        }
    }
}

TEST(SeqVectorOM, MinusOnAMinusLocationReadsTheViewInItsOwnOrder)
{
    test::SScopeFixture f;
    f.Add(test::MakeNucleotide("na", "AACGTT"));
    // Positions 1 to 4, ends included, pick ACGT out of AACGTT.
    CRef<CSeq_loc> loc = f.Interval("na", 1, 4, eNa_strand_minus);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    sv.SetCoding(CSeq_data::e_Vorn4na);
    ASSERT_EQ(sv.size(), 4u);
    // ACGT on the minus strand reads ACGT again: 1, 2, 4, 8.
    std::vector<Uint1> view;
    for (TSeqPos i = 0; i < sv.size(); ++i)
        view.push_back(sv[i]);
    EXPECT_EQ(view, (std::vector<Uint1>{1, 2, 4, 8}));
    std::vector<Uint1> buf(4);
    // The strand is relative to the location, and the buffer must have room for size() codes.
    // Reversing or complementing alone would give 8, 4, 2, 1 and fail the comparison.
    sv.GetStrandData(eNa_strand_minus, buf.data());
    EXPECT_EQ(buf, view);
}

TEST(SeqVectorOM, GapPositionsAreAnyBase)
{
    test::SScopeFixture f;
    // The declared length 9 has to match the delta pieces added below: 2 bases, a gap of 3 and 4
    // bases.
    CRef<CBioseq> seq = test::MakeRawBioseq("gapped", CSeq_inst::eMol_dna, 9);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    // The residues of a delta sequence live in its extension, so the plain data field is cleared.
    seq->SetInst().ResetSeq_data();
    CDelta_ext& delta = seq->SetInst().SetExt().SetDelta();
    delta.AddLiteral("AC", CSeq_inst::eMol_dna);
    // A literal with a length and no residues is a gap.
    delta.AddLiteral(3);
    delta.AddLiteral("GTTA", CSeq_inst::eMol_dna);
    f.Add(seq);

    CRef<CSeq_loc> loc = f.Whole("gapped");
    STovinSequence s = GetSequence(*loc, eTovinEncodingVorn4na, f.scope.GetPointer(),
                                   eNa_strand_plus, eWithSentinels);
    // Gap positions and sentinels both read 15, so only the place tells them apart: the first and
    // last of the 11 bytes are sentinels, and the gap lies at 3 to 5.
    EXPECT_EQ(std::vector<int>(s.data.get(), s.data.get() + s.length),
              (std::vector<int>{15, 1, 2, 15, 15, 15, 4, 8, 8, 1, 15}));
}

TEST(SeqVectorOM, ProteinBufferAndFailures)
{
    test::SScopeFixture f;
    f.Add(test::MakeProtein("prot", "MOX"));
    CRef<CSeq_loc> loc = f.Whole("prot");
    std::string warnings;
    STovinSequence s = GetSequence(*loc, eTovinEncodingProtein, f.scope.GetPointer(),
                                   eNa_strand_unknown, eWithSentinels, &warnings);
    // O has no place in the search alphabet used here and is replaced by 21, the code of X, with a
    // warning that gives its position counted from 0. The zeros at both ends are sentinels.
    EXPECT_EQ(std::vector<int>(s.data.get(), s.data.get() + s.length),
              (std::vector<int>{0, 12, 21, 21, 0}));
    EXPECT_NE(warnings.find("positions 1"), std::string::npos);

    // A location cannot be resolved without a scope, so a null one must throw and not be followed.
    EXPECT_THROW(GetSequence(*loc, eTovinEncodingProtein, nullptr, eNa_strand_unknown,
                             eWithSentinels),
                 CCoreException);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    // The view has three residues, so index 3 is the first one outside and has to be refused.
    EXPECT_THROW(sv[3], CException);
}

// The residues copied at once are those read one by one: across the
// pieces and gap of a delta protein, over the whole and over a part.
TEST(SeqVectorOM, ResiduesAtOnceAsOneByOne)
{
    test::SScopeFixture f;
    CRef<CBioseq> seq = test::MakeRawBioseq("pieces", CSeq_inst::eMol_aa, 12);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    seq->SetInst().ResetSeq_data();
    CDelta_ext& delta = seq->SetInst().SetExt().SetDelta();
    delta.AddLiteral("MKTA", CSeq_inst::eMol_aa);
    delta.AddLiteral(3);
    delta.AddLiteral("WCOXY", CSeq_inst::eMol_aa);
    f.Add(seq);
    f.Add(test::MakeProtein("plain", "MKTAYIAKQRQISFVKSHFSRQ"));
    // The part from 2 to 9 starts in the first piece, crosses the gap and ends in the last piece.
    // The interval 5 to 5 is the smallest case, a single residue.
    const CRef<CSeq_loc> locs[] = {f.Whole("pieces"), f.Interval("pieces", 2, 9, eNa_strand_unknown),
                                   f.Whole("plain"), f.Interval("plain", 5, 5, eNa_strand_unknown)};
    for (const CRef<CSeq_loc>& loc : locs) {
        CTovinSeqVectorOM sv(*loc, *f.scope);
        sv.SetCoding(CSeq_data::e_Vornstdaa);
        const TSeqPos n = sv.size();
        // The buffer gets its full size before the call, because GetResidues writes through a bare
        // pointer and cannot make it grow.
        std::vector<Uint1> one_by_one, at_once(n);
        for (TSeqPos i = 0; i < n; ++i)
            one_by_one.push_back(sv[i]);
        sv.GetResidues(n, at_once.data());
        EXPECT_EQ(at_once, one_by_one) << loc->GetStart(eExtreme_Positional);
    }
}


/// The buffer, warnings and failure of a protein location, through the
/// search's extraction and through a sequence view.
struct SExtracted {
    std::vector<int> residues;
    std::string      warnings;
    // Empty after success, so comparing it also tells a success from a failure.
    std::string      failure;
    bool operator==(const SExtracted& o) const
    {
        return residues == o.residues && warnings == o.warnings && failure == o.failure;
    }
};

template <class TGet>
SExtracted s_Extracted(TGet get)
{
    // Warnings go straight into the result, so those written before a throw are kept, while the
    // residues stay empty because they are assigned after the call.
    SExtracted out;
    try {
        STovinSequence s = get(&out.warnings);
        out.residues.assign(s.data.get(), s.data.get() + s.length);
    } catch (const CException& e) {
        out.failure = e.GetMsg();
    }
    return out;
}

// A protein interval is read from its record's data without a sequence
// view; what comes out is what the view gives, for every stored coding,
// invalid and special residues included, and records whose data do not
// match their length.
TEST(SeqVectorOM, ProteinIntervalsAsThroughTheView)
{
    struct SCase {
        const char*         id;
        CSeq_data::E_Choice coding;
        std::string         stored;
        // Added to the declared length only. With 3, the record short_data claims 12 residues and
        // stores 9.
        TSeqPos             length_delta;
    };
    const std::string letters = "MKTAYIAKQRQ*-UOBZXJISFVKSHFSRQ";
    std::string all_codes;
    // Stores the codes 0 to 27 one after the other; the record std_bad then adds 28 and 40, which
    // lie beyond them.
    for (int c = 0; c < 28; ++c)
        all_codes.push_back(char(c));
    const SCase cases[] = {
        {"eaa", CSeq_data::e_Vorneaa, letters, 0},
        {"iupac", CSeq_data::e_Iupacaa, letters, 0},
        {"std", CSeq_data::e_Vornstdaa, all_codes, 0},
        {"eaa_lower", CSeq_data::e_Vorneaa, "MKTAyiakQRQ", 0},
        {"eaa_bytes", CSeq_data::e_Vorneaa, std::string("MKT#A\xc8Q", 7), 0},
        {"std_bad", CSeq_data::e_Vornstdaa, std::string("\x01\x1c\x05\x28\x07", 5), 0},
        {"short_data", CSeq_data::e_Vorneaa, "MKTAYIAKQ", 3},
    };
    test::SScopeFixture f;
    for (const SCase& c : cases) {
        CRef<CBioseq> seq = test::MakeRawBioseq(c.id, CSeq_inst::eMol_aa,
                                                TSeqPos(c.stored.size()) + c.length_delta);
        if (c.coding == CSeq_data::e_Vorneaa)
            seq->SetInst().SetSeq_data().SetVorneaa().Set(c.stored);
        else if (c.coding == CSeq_data::e_Iupacaa)
            seq->SetInst().SetSeq_data().SetIupacaa().Set(c.stored);
        else
            seq->SetInst().SetSeq_data().SetVornstdaa().Set().assign(c.stored.begin(),
                                                                    c.stored.end());
        f.Add(seq);
    }
    for (const SCase& c : cases) {
        // Counted from the stored data and not from the declared length, so the intervals on
        // short_data lie within its 9 stored residues even though the record claims more.
        const TSeqPos n = TSeqPos(c.stored.size());
        // Takes the whole sequence and then the part without its first and last residue, so a
        // mistake in the start offset or the length shows up.
        for (const auto& range :
             {std::make_pair(TSeqPos(0), n - 1), std::make_pair(TSeqPos(1), n - 2)}) {
            CRef<CSeq_loc> loc = f.Interval(c.id, range.first, range.second, eNa_strand_unknown);
            // Goes through the extraction the search uses, which picks its own way of reading the
            // interval.
            const SExtracted fast = s_Extracted([&](std::string* w) {
                return GetSequence(*loc, eTovinEncodingProtein, f.scope.GetPointer(),
                                   eNa_strand_unknown, eWithSentinels, w);
            });
            // Builds the view by hand, so this side is certain to go through it and serves as the
            // reference.
            const SExtracted viewed = s_Extracted([&](std::string* w) {
                CTovinSeqVectorOM sv(*loc, *f.scope);
                return GetSequence_OMF(sv, eTovinEncodingProtein, eNa_strand_unknown,
                                       eWithSentinels, w);
            });
            // Residues, warnings and failure text must all agree, so for a bad record both ways
            // have to fail with the same message.
            EXPECT_TRUE(fast == viewed) << c.id << " from " << range.first << ": "
                                        << fast.failure << " / " << viewed.failure;
            // Not two failures alike: the plain records give their residues.
            if (std::string(c.id) == "eaa" || std::string(c.id) == "std") {
                EXPECT_TRUE(fast.failure.empty()) << c.id << ": " << fast.failure;
            }
        }
    }
}

} // namespace
} // namespace tovin
} // namespace vorn
