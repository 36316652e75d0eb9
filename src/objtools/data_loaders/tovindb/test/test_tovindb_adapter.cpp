// The local database adapter's residues and taxonomy answers, and how a
// cached sequence becomes an entry: representation, chunks, slices and the
// ids it registers.

#include <objtools/data_loaders/tovindb/cached_sequence.hpp>
#include <objtools/data_loaders/tovindb/tovindb_adapter.hpp>

#include "seqdb_writer.hpp"

#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Turns a residue vector into a string, so that it can be compared with a literal in one step.
std::string s_Bytes(const std::vector<char>& v)
{
    return std::string(v.begin(), v.end());
}

// Members are initialized in declaration order: `tmp` has to come first because `root` is computed
// from its path, and the constructor body then writes the databases below `root`.
struct SAdapterDbs {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);

    SAdapterDbs()
    {
        // bases 1 2 4 8 15; and ACGTTGCA twice
        const SNucleotideSeq acgtn = {std::string("\x1B\x01", 2), {1, 0xF0000004u}};
        // The explicit length keeps the final zero byte; built from the literal alone, the string
        // would end in front of it.
        const SNucleotideSeq sixteen = {std::string("\x1B\xE4\x1B\xE4\x00", 5), {}};
        WriteNucleotideVolume(root + "/na", {acgtn, sixteen});
        WriteProteinVolume(root + "/aa", {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, "aa");
        // This database gets a header with two ids, so lookups by accession and by gi have
        // something to find. No taxonomy id is given.
        WriteProteinVolume(root + "/ids", {{1, 2, 3}}, "ids", DefaultDate(),
                           {{"three ids", {"qrb|WP_000042.1|", "gi|42"}}});
    }
};

SAdapterDbs& s_Dbs(void)
{
    // Built on first use and then shared, so the databases are written once for the tests in this
    // file.
    static SAdapterDbs dbs;
    return dbs;
}

// Opens the database anew for each call, so adapters made by different tests share the files but
// not a CSeqDB object.
CLocalTovinDbAdapter s_Adapter(const std::string& name, CSeqDB::ESeqType type)
{
    return CLocalTovinDbAdapter(CRef<CSeqDB>(new CSeqDB(s_Dbs().root + "/" + name, type)));
}

}  // namespace

TEST(LocalTovinDbAdapter, ResiduesOfWholeSequencesAndRanges)
{
    CLocalTovinDbAdapter na = s_Adapter("na", CSeqDB::eNucleotide);
    CLocalTovinDbAdapter aa = s_Adapter("aa", CSeqDB::eProtein);
    // Begin and end both 0 ask for the whole sequence; otherwise the range is half-open.
    // Nucleotides come back two to a byte. Sequence 1 reads 1 2 4 8 8 4 2 1 twice, so [10, 13)
    // takes 4 8 8 and packs them as 48 80, with the unused low half zero.
    struct {
        ITovinDbAdapter* adapter;
        int              oid, begin, end;
        CSeq_data::E_Choice coding;
        std::string      bytes;
    } cases[] = {
        // odd count: the last residue in the high half, 0 below it
        {&na, 0, 0, 0, CSeq_data::e_Vorn4na, "\x12\x48\xF0"},
        {&na, 1, 0, 0, CSeq_data::e_Vorn4na, "\x12\x48\x84\x21\x12\x48\x84\x21"},
        {&na, 1, 10, 13, CSeq_data::e_Vorn4na, "\x48\x80"},
        {&aa, 0, 0, 0, CSeq_data::e_Vornstdaa, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A"},
        {&aa, 0, 3, 7, CSeq_data::e_Vornstdaa, "\x04\x05\x06\x07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.oid) + " [" + std::to_string(c.begin) + ", "
                     + std::to_string(c.end) + ")");
        CRef<CSeq_data> data = c.adapter->GetSequence(c.oid, c.begin, c.end);
        // Stops before the getters below are reached, since they have to match the coding that was
        // really returned.
        ASSERT_EQ(c.coding, data->Which());
        EXPECT_EQ(c.bytes, c.coding == CSeq_data::e_Vorn4na ? s_Bytes(data->GetVorn4na().Get())
                                                            : s_Bytes(data->GetVornstdaa().Get()));
    }
    // a partial fetch leaves no declared ranges behind: the whole sequence
    // still decodes in full
    EXPECT_EQ("\x12\x48\x84\x21\x12\x48\x84\x21", s_Bytes(na.GetSequence(1)->GetVorn4na().Get()));
}

TEST(LocalTovinDbAdapter, ProteinRangePastTheResiduesIsRefused)
{
    CLocalTovinDbAdapter aa = s_Adapter("aa", CSeqDB::eProtein);
    // The sequence has ten residues: [8, 11) runs one past the end and [5, 4) is reversed, so both
    // throw, while [9, 10) is the last residue and still valid.
    EXPECT_THROW(aa.GetSequence(0, 8, 11), CSeqDBException);
    EXPECT_THROW(aa.GetSequence(0, 5, 4), CSeqDBException);
    EXPECT_EQ(1u, aa.GetSequence(0, 9, 10)->GetVornstdaa().Get().size());
}

TEST(LocalTovinDbAdapter, TaxIdOfAnAbsentIdIsUnknown)
{
    CLocalTovinDbAdapter ids = s_Adapter("ids", CSeqDB::eProtein);
    // -1 stands for an id the database does not hold, whether accession or gi. The id that is
    // present, with no taxonomy id stored, answers 0, so callers can tell the two cases apart.
    EXPECT_EQ(-1, ids.GetTaxId(CSeq_id_Handle::GetHandle("qrb|NOPE_1.1|")));
    EXPECT_EQ(-1, ids.GetTaxId(CSeq_id_Handle::GetHandle(TGi(77))));
    EXPECT_EQ(0, ids.GetTaxId(CSeq_id_Handle::GetHandle("qrb|WP_000042.1|")));
}

namespace {

// An in-memory database of one sequence of `length` protein residues,
// residue i being i % 25 + 1; it counts residue fetches.
class CFakeAdapter : public ITovinDbAdapter
{
public:
    // The length is answered for whatever OID is asked. The type defaults to protein, and changing
    // it affects the reported type but not the residues, which stay protein codes.
    CFakeAdapter(TSeqPos length, CSeqDB::ESeqType type = CSeqDB::eProtein)
        : m_Length(length), m_Type(type) {}

    CSeqDB::ESeqType GetSequenceType(void) override { return m_Type; }
    int GetSeqLength(int) override { return int(m_Length); }
    std::list<CRef<CSeq_id>> GetSeqIDs(int) override
    {
        // Neither id is lcl|asked, the one the tests pass in, so a check can tell whether an id
        // came from the adapter or from the question.
        return {CRef<CSeq_id>(new CSeq_id("lcl|first")), CRef<CSeq_id>(new CSeq_id("lcl|second"))};
    }
    // Leaves length and molecule type unset and says raw even for long sequences. What the tests
    // find in those fields was therefore filled in by CCachedSequence.
    CRef<CBioseq> GetBioseqNoData(int oid, int, const CSeq_id*) override
    {
        CRef<CBioseq> bioseq(new CBioseq);
        for (const auto& id : GetSeqIDs(oid))
            bioseq->SetId().push_back(id);
        bioseq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
        return bioseq;
    }
    CRef<CSeq_data> GetSequence(int, int begin, int end) override
    {
        // Counted before the null answer below, so an unsuccessful fetch counts too.
        ++m_Fetches;
        if (m_NoData)
            return CRef<CSeq_data>();
        CRef<CSeq_data> data(new CSeq_data);
        // Uses the range literally: unlike the local adapter, 0 and 0 give no residues here, so
        // callers have to pass the real end.
        for (int i = begin; i < end; ++i)
            data->SetVornstdaa().Set().push_back(char(i % 25 + 1));
        return data;
    }
    // Resolves whatever id it is given to OID 0 and does not check it against GetSeqIDs.
    bool SeqidToOid(const CSeq_id&, int& oid) override
    {
        oid = 0;
        return true;
    }

    int  m_Fetches = 0;
    // When set, GetSequence returns a null reference, which models a database that fails to
    // deliver residues.
    bool m_NoData = false;

private:
    TSeqPos          m_Length;
    CSeqDB::ESeqType m_Type;
};

// Half-open ranges: the first position, then the one past the last.
typedef std::vector<std::pair<TSeqPos, TSeqPos>> TRanges;

}  // namespace

TEST(CachedSequence, RepresentationAndSlices)
{
    // Doubling cuts 200000 at 65536 and, after a slice of 131072, at 196608, leaving 3392. One
    // residue beyond a slice turns raw into delta, as 65536 and 65537 show. With slices of 65536,
    // 1024 residues come inside the entry and 1025 do not; with slices of 131072 even 500 stay in
    // a chunk.
    struct {
        TSeqPos  length;
        unsigned slice;
        bool     fixed;
        CSeq_inst::ERepr repr;
        TRanges  chunks;             // also the delta literals when delta
        bool     residues_included;
    } cases[] = {
        {200000, 65536, true, CSeq_inst::eRepr_delta,
         {{0, 65536}, {65536, 131072}, {131072, 196608}, {196608, 200000}}, false},
        {200000, 65536, false, CSeq_inst::eRepr_delta,
         {{0, 65536}, {65536, 196608}, {196608, 200000}}, false},
        {65536, 65536, true, CSeq_inst::eRepr_raw, {{0, 65536}}, false},
        {65537, 65536, true, CSeq_inst::eRepr_delta, {{0, 65536}, {65536, 65537}}, false},
        {1024, 65536, true, CSeq_inst::eRepr_raw, {}, true},
        {1025, 65536, true, CSeq_inst::eRepr_raw, {{0, 1025}}, false},
        {500, 131072, true, CSeq_inst::eRepr_raw, {{0, 500}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " by " + std::to_string(c.slice)
                     + (c.fixed ? " fixed" : " doubling"));
        CFakeAdapter adapter(c.length);
        CCachedSequence seq(adapter, CSeq_id_Handle::GetHandle("lcl|asked"), 0, c.fixed, c.slice);
        std::vector<CRef<CTSE_Chunk_Info>> chunks;
        // The instance is examined after this call because the split changes it: a short sequence
        // gets its residues here.
        seq.SplitSeqData(chunks);
        const CSeq_inst& inst = seq.GetTSE()->GetSeq().GetInst();
        EXPECT_EQ(c.repr, inst.GetRepr());
        EXPECT_EQ(c.length, inst.GetLength());
        EXPECT_EQ(CSeq_inst::eMol_aa, inst.GetMol());
        EXPECT_EQ(c.residues_included, inst.IsSetSeq_data());
        // One fetch when the residues are included and none otherwise: splitting a long sequence
        // describes its chunks without reading them.
        EXPECT_EQ(c.residues_included ? 1 : 0, adapter.m_Fetches);
        TRanges got;
        for (const auto& chunk : chunks) {
            ASSERT_EQ(1u, chunk->GetSeqDataLocations().size());
            const auto& loc = chunk->GetSeqDataLocations().front();
            // the bioseq's first id, not the one asked for
            EXPECT_EQ(CSeq_id_Handle::GetHandle("lcl|first"), loc.first);
            // A chunk's id is the position where it starts, so the chunk covering [65536, 131072)
            // has id 65536. The loader tests look chunks up by that number.
            EXPECT_EQ(int(loc.second.GetFrom()), chunk->GetChunkId());
            got.emplace_back(loc.second.GetFrom(), loc.second.GetToOpen());
        }
        EXPECT_EQ(c.chunks, got);
        // A delta sequence has one literal per chunk, with the same length and no data yet; the
        // chunk supplies the residues later.
        if (c.repr == CSeq_inst::eRepr_delta) {
            std::vector<TSeqPos> lengths, expected;
            for (const auto& part : inst.GetExt().GetDelta().Get()) {
                EXPECT_FALSE(part->GetLiteral().IsSetSeq_data());
                lengths.push_back(part->GetLiteral().GetLength());
            }
            for (const auto& r : c.chunks)
                expected.push_back(r.second - r.first);
            EXPECT_EQ(expected, lengths);
        }
    }
}

TEST(CachedSequence, NucleotideDatabaseGivesNucleicAcid)
{
    CFakeAdapter adapter(10, CSeqDB::eNucleotide);
    CCachedSequence seq(adapter, CSeq_id_Handle::GetHandle("lcl|asked"), 0, true, 65536);
    // The molecule type follows the adapter's sequence type and is already set before any split.
    EXPECT_EQ(CSeq_inst::eMol_na, seq.GetTSE()->GetSeq().GetInst().GetMol());
}

TEST(CachedSequence, SliceLiteralCarriesTheRangeResidues)
{
    CFakeAdapter adapter(200000);
    CRef<CSeq_literal> lit = CreateSeqDataChunk(adapter, 0, 65536, 65539);
    // The literal's length is the size of the range, 65539 - 65536 = 3, not the length of the
    // sequence. Its first residue is 11 + 1 = 12, written 0C below.
    EXPECT_EQ(3u, lit->GetLength());
    // 65536 % 25 = 11
    EXPECT_EQ("\x0C\x0D\x0E", s_Bytes(lit->GetSeq_data().GetVornstdaa().Get()));
}

TEST(CachedSequence, RegistersDeflineIdsOrElseBioseqIds)
{
    // definition lines: the ordinal id and the two listed ids
    CLocalTovinDbAdapter db = s_Adapter("ids", CSeqDB::eProtein);
    // Made from the gi alone, yet registration below also covers the accession and the ordinal id
    // of the same sequence.
    CCachedSequence with_lines(db, CSeq_id_Handle::GetHandle("gi|42"), 0, true, 65536);
    std::map<CSeq_id_Handle, int> idmap;
    // A stale OID that registration has to overwrite with 0, not keep.
    idmap[CSeq_id_Handle::GetHandle("gi|42")] = 5;  // replaced
    with_lines.RegisterIds(idmap);
    std::map<CSeq_id_Handle, int> expected = {
        {CSeq_id_Handle::GetHandle(*OrdinalId(0)), 0},
        {CSeq_id_Handle::GetHandle("qrb|WP_000042.1|"), 0},
        {CSeq_id_Handle::GetHandle("gi|42"), 0},
    };
    EXPECT_EQ(expected, idmap);

    CFakeAdapter fake(10);
    // The OID passed in, 3, is the one recorded for both ids. The asked id lcl|asked is not
    // registered, because the bioseq does not list it.
    CCachedSequence without_lines(fake, CSeq_id_Handle::GetHandle("lcl|asked"), 3, true, 65536);
    idmap.clear();
    without_lines.RegisterIds(idmap);
    expected = {{CSeq_id_Handle::GetHandle("lcl|first"), 3},
                {CSeq_id_Handle::GetHandle("lcl|second"), 3}};
    EXPECT_EQ(expected, idmap);
}

TEST(CachedSequence, NoResiduesFromTheAdapterIsANullReferenceError)
{
    // At 1000 residues the sequence is within the size that is included in the entry, so
    // SplitSeqData below has to fetch and meets the null answer.
    CFakeAdapter adapter(1000);
    adapter.m_NoData = true;
    EXPECT_THROW(CreateSeqDataChunk(adapter, 0, 0, 10), CCoreException);
    // a short sequence fetches its residues with the entry
    CCachedSequence seq(adapter, CSeq_id_Handle::GetHandle("lcl|asked"), 0, true, 65536);
    std::vector<CRef<CTSE_Chunk_Info>> chunks;
    // The constructor succeeds without residues; the error appears when the split tries to include
    // them.
    EXPECT_THROW(seq.SplitSeqData(chunks), CCoreException);
}
