// Translation of bases, vectors, locations and coding regions, the best
// frame of a coding region, and reverse-complementing of instances.

#include "loc_test_util.hpp"

#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_vector.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <string>

namespace vorn {
namespace objects {
namespace {

using namespace testing;

template <class T>
CRef<T> Read(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

CRef<CGenetic_code> Code(int id)
{
    CRef<CGenetic_code> code(new CGenetic_code);
    CRef<CGenetic_code::C_E> e(new CGenetic_code::C_E);
    e->SetId(id);
    code->Set().push_back(e);
    return code;
}

const int kOmit = CSeqTranslator::fOmitStop;
const int kTrim = CSeqTranslator::fTrimTrailingX;
const int kPartial = CSeqTranslator::fFivePrimePartial;

TEST(Translate, CodonsFlagsAndCodes)
{
    struct SCase {
        const char* bases;
        int flags;
        int code;  // 0: none given
        const char* protein;
    } cases[] = {
        {"ATGAAATAG", 0, 0, "MK*"},
        {"ATGAAATAG", kOmit, 0, "MK"},
        {"ATGAAATAG", kPartial, 0, "MK*"},
        {"atgaaauag", 0, 0, "MK*"},
        // A complete start that is no start codon, and an ordinary first codon.
        {"AAAAAA", 0, 0, "-K"},
        {"AAAAAA", kPartial, 0, "KK"},
        // Leftover bases: AAN is K or N, GGN is always G.
        {"ATGAA", 0, 0, "M"},
        {"ATGGG", 0, 0, "MG"},
        // The only codon is a padded one: its start mark, even X.
        {"AT", 0, 0, "X"},
        {"AT", kPartial, 0, ""},
        {"", 0, 0, ""},
        // Ambiguity: RAY is D or N (B); NNN is X.
        {"ATGRAYNNNAAANNNNNN", 0, 0, "MBXKXX"},
        {"ATGRAYNNNAAANNNNNN", kTrim, 0, "MBXK"},
        {"ATGAAATAGAAA", kOmit, 0, "MK"},
        // Vertebrate mitochondrial code: AGA stops, TGA is W.
        {"ATGTGAAGA", 0, 1, "M*R"},
        {"ATGTGAAGA", 0, 2, "MW*"},
        {"ATGTGAAGA", kOmit, 2, "MW"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.bases) + " flags " + std::to_string(c.flags));
        CRef<CGenetic_code> code = c.code ? Code(c.code) : CRef<CGenetic_code>();
        std::string prot = "junk";
        CSeqTranslator::Translate(std::string(c.bases), prot, c.flags, code.GetPointer());
        EXPECT_EQ(prot, c.protein);
    }
}

TEST(Translate, AlternativeStarts)
{
    struct SCase {
        const char* bases;
        bool five_prime_complete;
        int alt;  // -1: left untouched
        const char* protein;
    } cases[] = {
        {"TTGAAA", true, 1, "MK"},
        {"CTGAAA", true, 1, "MK"},
        {"ATGAAA", true, 0, "MK"},
        {"AAAAAA", true, 0, "-K"},
        {"", true, 0, ""},
        {"TTGAAA", false, -1, "LK"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.bases);
        bool alt = true;
        bool untouched = false;
        std::string prot;
        CSeqTranslator::Translate(std::string(c.bases), prot, nullptr, true, false,
                                  c.alt < 0 ? &untouched : &alt, c.five_prime_complete);
        EXPECT_EQ(prot, c.protein);
        if (c.alt >= 0) {
            EXPECT_EQ(alt, c.alt == 1);
        } else {
            EXPECT_FALSE(untouched);
        }
    }
}

// lcl|n1: CC ATG AAA TTT TAG CC; lcl|n2: C ATG AAA TAG GG; lcl|n3 stops in
// every frame.
struct STranslateScope {
    STranslateScope(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        for (const auto& seq : {std::make_pair("n1", "CCATGAAATTTTAGCC"),
                                std::make_pair("n2", "CATGAAATAGGG"),
                                std::make_pair("n3", "TAACTAACTAACCCC")}) {
            scope->AddTopLevelSeqEntry(*ReadEntry(
                std::string("Seq-entry ::= seq { id { local str \"") + seq.first +
                "\" }, inst { repr raw, mol dna, length " +
                std::to_string(strlen(seq.second)) + ", seq-data iupacna \"" + seq.second +
                "\" } }"));
        }
    }
    CRef<CScope> scope;
};

CRef<CSeq_feat> Cds(const std::string& loc, const std::string& cdregion = "")
{
    return Read<CSeq_feat>("Seq-feat ::= { data cdregion { " + cdregion + " }, location " +
                           loc + " }");
}

std::string Interval(const char* id, int from, int to, const char* extra = "")
{
    return std::string("int { from ") + std::to_string(from) + ", to " + std::to_string(to) +
           extra + ", id local str \"" + id + "\" }";
}

TEST(Translate, VectorsAndLocations)
{
    STranslateScope s;
    CBioseq_Handle n1 = s.scope->GetBioseqHandle(*SeqId("lcl|n1"));
    std::string prot;
    // The vector's own coding, letters or 4-bit codes, reads the same.
    for (auto coding : {CBioseq_Handle::eVectorCoding_Iupac, CBioseq_Handle::eVectorCoding_Vorn}) {
        CSeqVector vec(n1, coding);
        CSeqTranslator::Translate(vec, prot, kPartial);
        EXPECT_EQ(prot, "P*NFS") << int(coding);
    }
    struct SCase {
        std::string loc;
        const char* protein;
    } cases[] = {
        {Interval("n1", 2, 13), "MKF*"},
        {Interval("n1", 2, 13, ", strand minus"), "-KFH"},
        {Interval("n1", 5, 10), "-F"},
        {"int { from 5, to 10, id local str \"n1\", fuzz-from lim lt }", "KF"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.loc);
        CSeqTranslator::Translate(*Read<CSeq_loc>("Seq-loc ::= " + c.loc), *s.scope, prot);
        EXPECT_EQ(prot, c.protein);
    }
    CSeqTranslator::Translate(*Read<CSeq_loc>("Seq-loc ::= " + Interval("n1", 2, 13)), n1, prot,
                              nullptr, false);
    EXPECT_EQ(prot, "MKF");
}

TEST(Translate, CodingRegionsFramesAndCodeBreaks)
{
    STranslateScope s;
    const std::string selenocysteine = "code-break { { loc " + Interval("n1", 5, 7) +
                                       ", aa vorneaa 85 } }";
    struct SCase {
        std::string loc;
        std::string cdregion;
        bool with_stop;
        const char* protein;
    } cases[] = {
        {Interval("n1", 2, 13), "", true, "MKF*"},
        {Interval("n1", 2, 13), "", false, "MKF"},
        {Interval("n1", 1, 13), "frame two", true, "MKF*"},
        {Interval("n1", 0, 13), "frame three", true, "MKF*"},
        // Frame one of a location starting one base early: no start codon.
        {Interval("n1", 1, 13), "frame one", true, "-EIL"},
        {Interval("n1", 2, 13), selenocysteine, true, "MUF*"},
        {Interval("n1", 2, 13), selenocysteine, false, "MUF"},
        // A stop given by a code break just past a protein cut short.
        {Interval("n1", 2, 12), "code-break { { loc " + Interval("n1", 11, 12) +
                                    ", aa vorneaa 42 } }", true, "MKF*"},
        {Interval("n1", 2, 12), "code-break { { loc " + Interval("n1", 11, 12) +
                                    ", aa vorneaa 42 } }", false, "MKF"},
        // A break outside the location changes nothing.
        {Interval("n1", 2, 10), "code-break { { loc " + Interval("n1", 14, 15) +
                                    ", aa vorneaa 42 } }", true, "MKF"},
        // The code of the coding region.
        {Interval("n2", 1, 9), "code { id 2 }", true, "MK*"},
        // Fewer bases than the frame skips: nothing to translate.
        {Interval("n1", 0, 1), "frame three", true, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.loc + " " + c.cdregion);
        std::string prot;
        CSeqTranslator::Translate(*Cds(c.loc, c.cdregion), *s.scope, prot, c.with_stop);
        EXPECT_EQ(prot, c.protein);
        std::string older;
        CCdregion_translate::TranslateCdregion(older, *Cds(c.loc, c.cdregion), *s.scope,
                                               c.with_stop);
        EXPECT_EQ(older, c.protein);
    }
    // A location the scope cannot resolve leaves the protein empty.
    std::string prot = "junk";
    CCdregion_translate::TranslateCdregion(prot, *Cds(Interval("nowhere", 0, 5)), *s.scope);
    EXPECT_EQ(prot, "");
}

TEST(Translate, BestFrame)
{
    STranslateScope s;
    bool ambiguous = true;
    // Remainder 1 and a complete frame two.
    EXPECT_EQ(CSeqTranslator::FindBestFrame(*Cds(Interval("n2", 0, 9), "frame one"), *s.scope,
                                            ambiguous),
              CCdregion::eFrame_two);
    EXPECT_FALSE(ambiguous);
    // Stops in every frame and open at its stop: the given frame.
    ambiguous = true;
    EXPECT_EQ(CSeqTranslator::FindBestFrame(
                  *Cds("int { from 0, to 14, id local str \"n3\", fuzz-to lim gt }", "frame one"),
                  *s.scope, ambiguous),
              CCdregion::eFrame_one);
    EXPECT_FALSE(ambiguous);
    // Complete in its own frame.
    EXPECT_EQ(CSeqTranslator::FindBestFrame(*Cds(Interval("n1", 2, 13)), *s.scope),
              CCdregion::eFrame_one);
    // Not a coding region.
    CRef<CSeq_feat> gene = Read<CSeq_feat>("Seq-feat ::= { data gene { }, location " +
                                           Interval("n1", 2, 13) + " }");
    EXPECT_EQ(CSeqTranslator::FindBestFrame(*gene, *s.scope), CCdregion::eFrame_not_set);
}

TEST(Translate, ProteinBioseqs)
{
    STranslateScope s;
    // lcl|d1: ATGAAA, six bases of a gap without fixed length, TTTTAG.
    s.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"d1\" }, inst { repr delta, mol dna, length 18, "
        "ext delta { literal { length 6, seq-data iupacna \"ATGAAA\" }, literal { length 6, "
        "fuzz lim unk, seq-data gap { type unknown } }, literal { length 6, seq-data iupacna "
        "\"TTTTAG\" } } } }"));
    {
        // Raw, without the terminal stop.
        CRef<CBioseq> prot = CSeqTranslator::TranslateToProtein(*Cds(Interval("n1", 2, 13)),
                                                                *s.scope);
        ASSERT_TRUE(prot);
        EXPECT_EQ(prot->GetInst().GetRepr(), CSeq_inst::eRepr_raw);
        EXPECT_EQ(prot->GetInst().GetLength(), 3u);
        EXPECT_EQ(prot->GetInst().GetSeq_data().GetIupacaa().Get(), "MKF");
        // Already raw: nothing to change.
        EXPECT_FALSE(CSeqTranslator::ChangeDeltaProteinToRawProtein(prot));
    }
    {
        // A stop added by a code break past the protein does not stay.
        CRef<CBioseq> prot = CSeqTranslator::TranslateToProtein(
            *Cds(Interval("n1", 2, 12), "code-break { { loc " + Interval("n1", 11, 12) +
                                            ", aa vorneaa 42 } }"),
            *s.scope);
        ASSERT_TRUE(prot);
        EXPECT_EQ(prot->GetInst().GetSeq_data().GetIupacaa().Get(), "MKF");
    }
    {
        // Literal, one merged gap of a unit per gap codon with its fuzz, literal.
        CRef<CBioseq> prot = CSeqTranslator::TranslateToProtein(*Cds(Interval("d1", 0, 17)),
                                                                *s.scope);
        ASSERT_TRUE(prot);
        const CSeq_inst& inst = prot->GetInst();
        EXPECT_EQ(inst.GetRepr(), CSeq_inst::eRepr_delta);
        EXPECT_EQ(inst.GetLength(), 5u);
        const CDelta_ext::Tdata& parts = inst.GetExt().GetDelta().Get();
        ASSERT_EQ(parts.size(), 3u);
        auto it = parts.begin();
        EXPECT_EQ((*it)->GetLiteral().GetSeq_data().GetIupacaa().Get(), "MK");
        ++it;
        EXPECT_TRUE((*it)->GetLiteral().GetSeq_data().IsGap());
        EXPECT_EQ((*it)->GetLiteral().GetLength(), 2u);
        EXPECT_TRUE((*it)->GetLiteral().IsSetFuzz());
        ++it;
        EXPECT_EQ((*it)->GetLiteral().GetSeq_data().GetIupacaa().Get(), "F");
        EXPECT_EQ((*it)->GetLiteral().GetLength(), 1u);
        EXPECT_TRUE(CSeqTranslator::ChangeDeltaProteinToRawProtein(prot));
        EXPECT_EQ(prot->GetInst().GetRepr(), CSeq_inst::eRepr_raw);
    }
    // Nothing translated: no protein.
    EXPECT_FALSE(CSeqTranslator::TranslateToProtein(*Cds(Interval("n1", 2, 3)), *s.scope));
    EXPECT_FALSE(CSeqTranslator::ChangeDeltaProteinToRawProtein(CRef<CBioseq>()));
}

TEST(ReverseComplementInst, RawDeltaAndOthers)
{
    CRef<CSeq_inst> raw = Read<CSeq_inst>(
        "Seq-inst ::= { repr raw, mol dna, length 5, seq-data iupacna \"ACGTT\" }");
    ReverseComplement(*raw, nullptr);
    EXPECT_EQ(raw->GetSeq_data().GetIupacna().Get(), "AACGT");

    CRef<CSeq_inst> delta = Read<CSeq_inst>(
        "Seq-inst ::= { repr delta, mol dna, length 9, ext delta { literal { length 3, "
        "seq-data iupacna \"AAC\" }, literal { length 4, seq-data gap { type unknown } }, "
        "literal { length 2 } } }");
    ReverseComplement(*delta, nullptr);
    const CDelta_ext::Tdata& parts = delta->GetExt().GetDelta().Get();
    ASSERT_EQ(parts.size(), 3u);
    auto it = parts.begin();
    EXPECT_EQ((*it)->GetLiteral().GetLength(), 2u);
    EXPECT_FALSE((*it)->GetLiteral().IsSetSeq_data());
    ++it;
    EXPECT_TRUE((*it)->GetLiteral().GetSeq_data().IsGap());
    ++it;
    EXPECT_EQ((*it)->GetLiteral().GetSeq_data().GetIupacna().Get(), "GTT");

    CRef<CSeq_inst> virt = Read<CSeq_inst>("Seq-inst ::= { repr virtual, mol dna, length 9 }");
    try {
        ReverseComplement(*virt, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CObjmgrUtilException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjmgrUtilException::eBadSequenceType);
        EXPECT_EQ(e.GetMsg(), "Sequence of this type cannot be reverse-complemented.");
    }
}

}  // namespace
}  // namespace objects
}  // namespace vorn
