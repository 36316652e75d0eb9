// Feature handles of packed variation records: kinds, types, ranges,
// allele counts and quality-code forms, the string accessors at the
// indexes that mean none, and the records through the feature iterator.

#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include "loc_text.hpp"
#include "test_data_loader.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace loc_text;

namespace {

/// Serves one entry whose Seq-annot keeps its variation features packed.
class CSnpLoader : public CDataLoader
{
public:
    // Keeps a copy of the records as templates; their string indexes are filled in when the blob
    // is loaded.
    CSnpLoader(const std::string& name, const std::vector<SSNP_Info>& snps)
        : CDataLoader(name), m_Snps(snps) {}

    // Serves gi 5 and returns an empty set for any other id. The load lock tells whether the blob
    // is already there: if not, the entry is read with an empty feature table, the records are
    // packed into a separate table for that annotation, and both are handed over together. Either
    // way the caller receives an ordinary lock made from the load lock.
    TTSE_LockSet GetRecords(const CSeq_id_Handle& idh, EChoice) override
    {
        TTSE_LockSet ret;
        if (idh != CSeq_id_Handle::GetHandle(CSeq_id("gi|5"))) {
            return ret;
        }
        CTSE_LoadLock load = GetDataSource()->GetTSE_LoadLock(CBlobIdKey(new CBlobIdInt(1)));
        if (!load.IsLoaded()) {
            CRef<CSeq_entry> entry = ReadEntry(
                "Seq-entry ::= seq { id { gi 5 }, inst { repr raw, mol dna, length 500 }, "
                "annot { { data ftable { } } } }");
            CSeq_annot& annot = *entry->SetSeq().SetAnnot().front();
            CRef<CSeq_annot_SNP_Info> table(new CSeq_annot_SNP_Info(annot));
            table->SetGi(5);
            // A copy, so m_Snps keeps the caller's values when the indexes below are replaced.
            for (SSNP_Info snp : m_Snps) {
                // Any index but kNo_CommentIndex merely says that there is a comment; the real
                // index comes from the table's own strings.
                snp.m_CommentIndex = snp.m_CommentIndex == SSNP_Info::kNo_CommentIndex
                    ? snp.m_CommentIndex : Uint1(table->x_GetCommentIndex("a comment"));
                // The given indexes only set the count: a record with two alleles gets A and C
                // whatever its values were.
                for (size_t i = 0; i < snp.GetAllelesCount(); ++i) {
                    snp.m_AllelesIndices[i] =
                        Uint2(table->x_GetAlleleIndex(std::string(1, "ACGT"[i])));
                }
                if (snp.m_Flags & SSNP_Info::fSnpQualityText) {
                    snp.m_QualityCodesIndex = Uint2(table->x_GetQualityCodesIndex(
                        std::string("qc")));
                }
                table->x_AddSNP(snp);
            }
            table->x_FinishParsing();
            CRef<CTSE_SetObjectInfo> set_info(new CTSE_SetObjectInfo);
            // The map is keyed by the annotation object itself, so the key must be the very one
            // inside the entry passed to SetSeq_entry.
            set_info->m_Seq_annot_InfoMap[CConstRef<CSeq_annot>(&annot)].m_SNP_annot_Info =
                table;
            load->SetSeq_entry(*entry, set_info.GetPointer());
            // Set last, once the entry and its table are in place, as IsLoaded is what makes later
            // calls skip this block.
            load.SetLoaded();
        }
        CTSE_Lock lock;
        lock.x_Assign(load);
        ret.insert(lock);
        return ret;
    }

private:
    std::vector<SSNP_Info> m_Snps;
};

// Builds a record from its last position and the distance back to its first, so to 200 with delta
// 2 covers 198 to 200. The comment flag and the allele values are only markers for the loader,
// which puts in the table's indexes.
SSNP_Info Snp(TSeqPos to, Uint1 delta, std::vector<Uint2> alleles, Uint1 flags = 0,
              bool comment = false)
{
    SSNP_Info snp;
    snp.m_ToPosition = to;
    snp.m_FeatId = 0;
    snp.m_Flags = flags;
    snp.m_PositionDelta = delta;
    snp.m_CommentIndex = comment ? 0 : SSNP_Info::kNo_CommentIndex;
    snp.m_Weight = 0;
    snp.m_ExtraIndex = SSNP_Info::kNo_ExtraIndex;
    snp.m_QualityCodesIndex = 0;
    for (size_t i = 0; i < SSNP_Info::kMax_AllelesCount; ++i) {
        // Unused places get kNo_AlleleIndex; alleles beyond kMax_AllelesCount are dropped.
        snp.m_AllelesIndices[i] = i < alleles.size() ? alleles[i] : Uint2(SSNP_Info::kNo_AlleleIndex);
    }
    return snp;
}

// Registers a loader under a fresh name and gives a scope that uses it.
struct SSnpFixture
{
    CRef<CObjectManager> om;
    CRef<CSnpLoader> loader;
    CRef<CScope> scope;
    std::string name;

    explicit SSnpFixture(const std::vector<SSNP_Info>& snps)
        : om(CObjectManager::GetInstance())
    {
        // Shared by all fixtures of the program, so names run snp_loader_1, snp_loader_2 and do
        // not collide.
        static int count = 0;
        name = "snp_loader_" + std::to_string(++count);
        loader.Reset(new CSnpLoader(name, snps));
        om->AcquireDataLoader(*loader);
        scope.Reset(new CScope(*om));
        scope->AddDataLoader(name);
    }
    ~SSnpFixture(void)
    {
        // The scope goes before the loader reference, and the loader is then revoked by name.
        scope.Reset();
        loader.Reset();
        om->RevokeDataLoader(name);
    }
    CBioseq_Handle Seq(void) { return scope->GetBioseqHandle(CSeq_id("gi|5")); }
};

} // namespace

// Walks three packed records in step with a table of expected answers, then again with an explicit
// sort, and last for the comments. The cases have to stay in order of position, because the
// iterator, not the case, picks the record.
TEST(SNPFeatHandle, RecordAnswers)
{
    SSnpFixture f({ Snp(100, 0, { 0, 1 }), Snp(200, 2, { 0, 1, 2, 3 }, 0x20 | 0x40, true),
                    Snp(300, 0, {}) });
    CBioseq_Handle bh = f.Seq();
    ASSERT_TRUE(bh);
    CFeat_CI it(bh);
    ASSERT_EQ(3u, it.GetSize());

    struct SCase {
        CRange<TSeqPos> range;
        size_t alleles;
        int quality_which;
    };
    // The upper bound is one past the last position: 200 with delta 2 gives 198 and 201.
    const SCase cases[] = {
        { CRange<TSeqPos>(100, 101), 2, 0 },
        { CRange<TSeqPos>(198, 201), 4, 1 },
        { CRange<TSeqPos>(300, 301), 0, 0 },
    };
    for (const SCase& c : cases) {
        ASSERT_TRUE(it);
        const CMappedFeat& feat = *it;
        EXPECT_TRUE(feat.IsTableSNP());
        EXPECT_FALSE(feat.IsPlainFeat());
        EXPECT_EQ(feat.IsSortedTableFeat(), feat.IsTableFeat());
        EXPECT_NE(0u, Uint4(feat.x_GetFeatSlot()) & 0x80000000u);
        EXPECT_EQ(8, feat.GetFeatType());
        EXPECT_EQ(71, feat.GetFeatSubtype());
        EXPECT_FALSE(feat.IsSetPartial());
        EXPECT_FALSE(feat.IsSetPseudo());
        EXPECT_FALSE(feat.IsSetExcept_text());
        EXPECT_TRUE(feat.IsSetData());
        EXPECT_FALSE(CSeq_feat_Handle(feat).GetProductId());
        EXPECT_EQ(CRange<TSeqPos>::GetEmpty(), CSeq_feat_Handle(feat).GetProductTotalRange());
        EXPECT_EQ(c.range, CSeq_feat_Handle(feat).GetRange());
        EXPECT_EQ(c.range, feat.GetRange());
        EXPECT_EQ(c.alleles, feat.GetSNPAllelesCount());
        EXPECT_EQ(c.quality_which, feat.GetSNPQualityCodeWhich());
        EXPECT_EQ(5, feat.GetSNPGi());
        // the indexes that mean none give empty strings, not a read
        // beyond the string pools
        EXPECT_EQ("", feat.GetSNPExtra());
        EXPECT_EQ("", feat.GetSNPAllele(c.alleles));
        EXPECT_EQ("", feat.GetSNPAllele(7));
        EXPECT_EQ(c.quality_which == 1 ? "qc" : "", feat.GetSNPQualityCodeStr());
        // Filled beforehand, so an empty vector afterwards shows that the call clears it.
        std::vector<char> os(3, 'x');
        feat.GetSNPQualityCodeOs(os);
        EXPECT_TRUE(os.empty());
        // the built feature comes through the collector's shared cache
        EXPECT_EQ("variation", feat.GetOriginalFeature().GetData().GetImp().GetKey());
        ++it;
    }
    // with a sorting sequence the records, which have no feature location
    // of their own, are measured by their total ranges
    SAnnotSelector near;
    near.SetSortingSequence(bh).SetSortOrder(SAnnotSelector::eSort_Ascending);
    std::vector<TSeqPos> starts;
    for (CFeat_CI n(bh, near); n; ++n) {
        starts.push_back(n->GetRange().GetFrom());
    }
    EXPECT_EQ((std::vector<TSeqPos>{ 100, 198, 300 }), starts);

    // A new iterator, since the loop has moved the first past its last record.
    CFeat_CI first(bh);
    EXPECT_EQ("", first->GetSNPComment());
    ++first;
    EXPECT_EQ("a comment", first->GetSNPComment());
}

// An ordinary feature has no packed record behind it, so asking for one throws eInvalidHandle.
TEST(SNPFeatHandle, NotSnpFails)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"p\" }, inst { repr raw, mol aa, length 50 }, "
        "annot { { data ftable { { data region \"r\", location int { from 1, to 5, "
        "id local str \"p\" } } } } } }"));
    CFeat_CI it(scope->GetBioseqHandle(CSeq_id("lcl|p")));
    ASSERT_TRUE(it);
    try {
        it->x_GetSNP_Info();
        FAIL();
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eInvalidHandle, e.GetErrCode());
        EXPECT_EQ("CSeq_feat_Handle::GetSNP_Info: not SNP info", e.GetMsg());
    }
}
