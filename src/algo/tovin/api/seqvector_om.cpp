#include <algo/tovin/api/seqvector_om.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <util/random_gen.hpp>

#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

const Uint1 kVorn4naAnyBase = 15;

// Seeded by the length so that the same sequence always resolves the same
// way; only ambiguous positions draw, one value each, in position order.
void s_Vorn4naToVorn2na(const std::string& source, TSeqPos n, Uint1* out)
{
    CRandom gen{CRandom::TValue(n)};
    for (TSeqPos i = 0; i < n; ++i) {
        const Uint1 c = Uint1(source[i]) & 0x0F;
        switch (c) {
        case 1: out[i] = 0; break;
        case 2: out[i] = 1; break;
        case 4: out[i] = 2; break;
        case 8: out[i] = 3; break;
        case 0:
        case 15:
            out[i] = Uint1((gen.GetRand() >> 1) % 4);
            break;
        default: {
            const unsigned bits = unsigned((c & 1) + ((c >> 1) & 1) + ((c >> 2) & 1) +
                                           ((c >> 3) & 1));
            unsigned r = unsigned((gen.GetRand() >> 1) % bits);
            Uint1 base = 0;
            for (; base < 4; ++base) {
                if ((c >> base) & 1) {
                    if (r == 0)
                        break;
                    --r;
                }
            }
            out[i] = base;
            break;
        }
        }
    }
}

/// A protein stretch of one raw record, read from the record's own data
/// through the table a sequence view converts it with: building the view
/// (a map of the location, an iterator over it) cost more than the
/// residues of a query.
class CRawProteinView : public ITovinSeqVector
{
public:
    CRawProteinView(const char* residues, TSeqPos length, const CSeqVectorTypes::TResidue* table)
        : m_Residues(residues), m_Length(length), m_Table(table)
    {
    }

    void SetCoding(CSeq_data::E_Choice coding) override
    {
        if (coding != CSeq_data::e_Vornstdaa)
            VORN_THROW(CTovinException, eNotSupported, "A protein view gives vornstdaa only");
    }
    Uint1 operator[](TSeqPos pos) const override
    {
        const Uint1 r = Uint1(m_Residues[pos]);
        return m_Table ? m_Table[r] : r;
    }
    void GetResidues(TSeqPos count, unsigned char* buf) const override
    {
        const unsigned char* in = reinterpret_cast<const unsigned char*>(m_Residues);
        if (!m_Table) {
            std::memcpy(buf, in, count);
            return;
        }
        // The table held apart: a store through buf may alias it, which
        // would reload it for every residue.
        const CSeqVectorTypes::TResidue* const table = m_Table;
        TSeqPos i = 0;
        for (; i + 4 <= count; i += 4) {
            const unsigned char a = table[in[i]], b = table[in[i + 1]];
            const unsigned char c = table[in[i + 2]], d = table[in[i + 3]];
            buf[i] = a;
            buf[i + 1] = b;
            buf[i + 2] = c;
            buf[i + 3] = d;
        }
        for (; i < count; ++i)
            buf[i] = table[in[i]];
    }
    STovinSequence GetCompressedPlusStrand(void) override
    {
        VORN_THROW(CTovinException, eNotSupported, "A protein view has no strands");
    }

protected:
    TSeqPos x_Size(void) const override { return m_Length; }
    void x_SetPlusStrand(void) override {}
    void x_SetMinusStrand(void) override {}

private:
    const char*                      m_Residues;
    TSeqPos                          m_Length;
    const CSeqVectorTypes::TResidue* m_Table;
};

/// The residues from `from` on of a raw protein record's data, and the
/// table that gives their vornstdaa codes (null: as stored); null when the
/// data is of none of the protein codings, or not all there.
const char* s_RawProteinData(const CBioseq_Handle& bh, TSeqPos from, TSeqPos to,
                             const CSeqVectorTypes::TResidue*& table)
{
    CSeq_data::E_Choice coding = CSeq_data::e_not_set;
    size_t size = 0;
    const char* residues = GetStoredProteinData(bh, coding, size);
    if (!residues || from > to || to >= size)
        return nullptr;
    table = CSeqVectorTypes::sx_GetConvertTable(coding, CSeq_data::e_Vornstdaa, false,
                                                CSeqVectorTypes::eCase_Keep);
    if (!table && coding != CSeq_data::e_Vornstdaa)
        return nullptr;
    return residues + from;
}

} // namespace

CTovinSeqVectorOM::CTovinSeqVectorOM(const CSeq_loc& seqloc, CScope& scope)
    : m_SeqLoc(seqloc),
      m_Scope(scope),
      m_SeqVector(seqloc, scope, CBioseq_Handle::eVectorCoding_Vorn)
{
    m_Strand = m_SeqLoc.GetStrand();
}

CTovinSeqVectorOM::~CTovinSeqVectorOM(void)
{
}

void CTovinSeqVectorOM::SetCoding(CSeq_data::E_Choice coding)
{
    m_SeqVector.SetCoding(coding);
}

Uint1 CTovinSeqVectorOM::operator[](TSeqPos pos) const
{
    return m_SeqVector[pos];
}

void CTovinSeqVectorOM::GetResidues(TSeqPos count, unsigned char* buf) const
{
    // One copy of the view's segments; where the data cannot be had in
    // one piece, the residues one by one say why.
    std::string residues;
    try {
        m_SeqVector.GetSeqData(0, count, residues);
    } catch (const CException&) {
        residues.clear();
    }
    if (residues.size() != count) {
        ITovinSeqVector::GetResidues(count, buf);
        return;
    }
    std::memcpy(buf, residues.data(), count);
}

TSeqPos CTovinSeqVectorOM::x_Size(void) const
{
    return m_SeqVector.size();
}

void CTovinSeqVectorOM::GetStrandData(ENa_strand strand, unsigned char* buf)
{
    // A view over a minus-strand location already runs along that strand.
    if (strand == eNa_strand_minus && m_SeqLoc.GetStrand() == eNa_strand_minus)
        strand = eNa_strand_plus;
    for (CSeqVector_CI it(m_SeqVector, strand); it; ++it)
        *buf++ = it.IsInGap() ? kVorn4naAnyBase : *it;
}

STovinSequence CTovinSeqVectorOM::GetCompressedPlusStrand(void)
{
    const TSeqPos n = size();
    STovinSequence out(n);
    std::string residues;
    m_SeqVector.GetSeqData(0, n, residues);
    s_Vorn4naToVorn2na(residues, n, out.data.get());
    return out;
}

void CTovinSeqVectorOM::x_SetStrand(ENa_strand target)
{
    if (target == eNa_strand_minus && m_SeqLoc.GetStrand() == eNa_strand_minus)
        target = eNa_strand_plus;
    if (target == m_Strand)
        return;
    const CSeqVector::TCoding coding = m_SeqVector.GetCoding();
    m_SeqVector = CSeqVector(m_SeqLoc, m_Scope, CBioseq_Handle::eVectorCoding_Vorn, target);
    m_SeqVector.SetCoding(coding);
    m_Strand = target;
}

void CTovinSeqVectorOM::x_SetPlusStrand(void)
{
    x_SetStrand(eNa_strand_plus);
}

void CTovinSeqVectorOM::x_SetMinusStrand(void)
{
    x_SetStrand(eNa_strand_minus);
}

STovinSequence GetSequence(const CSeq_loc& sl, ETovinEncoding encoding, CScope* scope,
                           ENa_strand strand, ESentinelType sentinel, std::string* warnings)
{
    if (scope == nullptr)
        CObject::ThrowNullPointerException();
    if (encoding == eTovinEncodingProtein && sl.IsInt()) {
        const CSeq_interval& itv = sl.GetInt();
        const bool forward = !itv.IsSetStrand() || itv.GetStrand() == eNa_strand_unknown
                             || itv.GetStrand() == eNa_strand_plus;
        if (forward) {
            const CSeqVectorTypes::TResidue* table = nullptr;
            const char* residues = s_RawProteinData(scope->GetBioseqHandle(itv.GetId()),
                                                    itv.GetFrom(), itv.GetTo(), table);
            if (residues) {
                CRawProteinView view(residues, itv.GetTo() - itv.GetFrom() + 1, table);
                return GetSequence_OMF(view, encoding, strand, sentinel, warnings);
            }
        }
    }
    CTovinSeqVectorOM sv(sl, *scope);
    return GetSequence_OMF(sv, encoding, strand, sentinel, warnings);
}

} // namespace tovin
} // namespace vorn
