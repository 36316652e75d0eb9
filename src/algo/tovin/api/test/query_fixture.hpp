/*
 * Builds Bioseqs in memory and wraps a set of them in a query source whose answers can be
 * overridden per query index. The builders share one base that sets id, molecule and length, and
 * each adds its own residue data. The source looks in its public maps on each call and falls back
 * to the wrapped Bioseq-set source for an index not listed there, except for masked regions, which
 * are then empty. Overrides may therefore be changed between calls.
 */
#ifndef ALGO_TOVIN_API_TEST___QUERY_FIXTURE__HPP
#define ALGO_TOVIN_API_TEST___QUERY_FIXTURE__HPP

// Small raw Bioseqs and a query source whose strands, masks, locations and
// lengths a test can bend, for the setup tests.

#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace test {

using namespace objects;

// The length is stored as given and no residues are added, so a caller must pass the size of the
// data it sets afterwards.
inline CRef<CBioseq> MakeRawBioseq(const std::string& id, CSeq_inst::EMol mol, TSeqPos length)
{
    CRef<CBioseq> seq(new CBioseq);
    CRef<CSeq_id> sid(new CSeq_id);
    sid->SetLocal().SetStr(id);
    seq->SetId().push_back(sid);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    seq->SetInst().SetMol(mol);
    seq->SetInst().SetLength(length);
    return seq;
}

/// A protein in amino-acid letters.
inline CRef<CBioseq> MakeProtein(const std::string& id, const std::string& letters)
{
    CRef<CBioseq> seq = MakeRawBioseq(id, CSeq_inst::eMol_aa, TSeqPos(letters.size()));
    seq->SetInst().SetSeq_data().SetIupacaa().Set(letters);
    return seq;
}

/// A protein given as vornstdaa codes, invalid ones included.
inline CRef<CBioseq> MakeProteinCodes(const std::string& id, const std::vector<char>& codes)
{
    CRef<CBioseq> seq = MakeRawBioseq(id, CSeq_inst::eMol_aa, TSeqPos(codes.size()));
    // The codes go in unchecked, which is what lets a test feed in invalid ones.
    seq->SetInst().SetSeq_data().SetVornstdaa().Set() = codes;
    return seq;
}

/// A nucleotide in iupacna letters; with a genetic code, a source
/// descriptor that carries it.
inline CRef<CBioseq> MakeNucleotide(const std::string& id, const std::string& bases,
                                    int genetic_code = 0)
{
    CRef<CBioseq> seq = MakeRawBioseq(id, CSeq_inst::eMol_dna, TSeqPos(bases.size()));
    seq->SetInst().SetSeq_data().SetIupacna().Set(bases);
    // Called even without a genetic code, so that the Bioseq has a descriptor set in either case,
    // an empty one when genetic_code is 0.
    seq->SetDescr();
    if (genetic_code != 0) {
        CRef<CSeqdesc> desc(new CSeqdesc);
        desc->SetSource().SetOrg().SetOrgname().SetGcode(genetic_code);
        seq->SetDescr().Set().push_back(desc);
    }
    return seq;
}

// Entries keep the order of the vector, and an empty vector gives a set without entries.
inline CRef<CBioseq_set> MakeSet(const std::vector<CRef<CBioseq>>& seqs)
{
    CRef<CBioseq_set> set(new CBioseq_set);
    for (const CRef<CBioseq>& s : seqs) {
        CRef<CSeq_entry> e(new CSeq_entry);
        e->SetSeq(*s);
        set->SetSeq_set().push_back(e);
    }
    return set;
}

// Both ends are inclusive, so 10 to 19 covers ten residues. The strand is left unset.
inline CRef<CSeq_interval> MakeInterval(const CSeq_id& id, TSeqPos from, TSeqPos to)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    // Assign copies the id, so the interval does not change if the caller later edits its own.
    itv->SetId().Assign(id);
    itv->SetFrom(from);
    itv->SetTo(to);
    return itv;
}

/// The Bioseq-set source with what a test wants changed per query.
class CBentQuerySource : public ITovinQuerySource
{
public:
    CBentQuerySource(const CBioseq_set& set, bool is_prot) : m_Base(set, is_prot) {}

    // Keys are query indexes counted from 0. An entry wins even if its value is zero or a null
    // reference, so a null in mask_locations means no mask, while a missing entry asks the wrapped
    // source.
    std::map<int, ENa_strand>          strands;
    std::map<int, TMaskedQueryRegions> masks;
    std::map<int, CConstRef<CSeq_loc>> locations;
    std::map<int, CConstRef<CSeq_loc>> mask_locations;
    std::map<int, TSeqPos>             lengths;
    std::set<int>                      no_length;

    ENa_strand GetStrand(int i) const override
    {
        // The lookup uses find, as operator[] would insert a default entry and cannot be called in
        // a const method.
        auto it = strands.find(i);
        return it == strands.end() ? m_Base.GetStrand(i) : it->second;
    }
    TSeqPos Size(void) const override { return m_Base.Size(); }
    CConstRef<CSeq_loc> GetMask(int i) override
    {
        auto it = mask_locations.find(i);
        return it == mask_locations.end() ? m_Base.GetMask(i) : it->second;
    }
    // Reads masks, not mask_locations: the two maps are independent, and a test of
    // SetupSubjects_OMF needs mask_locations, since that function calls GetMask.
    TMaskedQueryRegions GetMaskedRegions(int i) override
    {
        auto it = masks.find(i);
        return it == masks.end() ? TMaskedQueryRegions() : it->second;
    }
    CConstRef<CSeq_loc> GetSeqLoc(int i) const override
    {
        auto it = locations.find(i);
        return it == locations.end() ? m_Base.GetSeqLoc(i) : it->second;
    }
    const CSeq_id* GetSeqId(int i) const override { return m_Base.GetSeqId(i); }
    Uint4 GetGeneticCodeId(int i) const override { return m_Base.GetGeneticCodeId(i); }
    // The residues come straight from the wrapped source, so overridden locations, lengths and
    // strands do not alter them. A test can thus make the reported length disagree with the data:
    // lengths[0] = 500 on a 60-residue protein still yields 60 residues.
    STovinSequence GetTovinSequence(int i, ETovinEncoding e, ENa_strand s, ESentinelType t,
                                    std::string* w = nullptr) const override
    {
        return m_Base.GetTovinSequence(i, e, s, t, w);
    }
    TSeqPos GetLength(int i) const override
    {
        // Checked before lengths, so an index in both still throws. In SetupSubjects_OMF this
        // exception is not taken for an empty subject, because GetLength is called outside the try
        // block around the residues.
        if (no_length.count(i))
            VORN_THROW(CTovinException, eInvalidArgument, "no length");
        auto it = lengths.find(i);
        return it == lengths.end() ? m_Base.GetLength(i) : it->second;
    }
    std::string GetTitle(int i) const override { return m_Base.GetTitle(i); }
    bool IsFirstOfAPair(int i) const override { return m_Base.IsFirstOfAPair(i); }
    int GetSegmentInfo(int i) const override { return m_Base.GetSegmentInfo(i); }

private:
    CTovinQuerySourceBioseqSet m_Base;
};

} // namespace test
} // namespace tovin
} // namespace vorn

#endif
