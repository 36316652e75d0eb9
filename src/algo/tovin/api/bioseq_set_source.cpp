/*
 * Presents Bioseqs held in memory as numbered search queries and decodes their residues without an
 * object manager. The constructors check each Bioseq against the expected molecule type and keep
 * references in the order found; the index passed to the getters is a place in that order. Most
 * getters read the Bioseq's own instance or descriptors at each call. For residues,
 * GetTovinSequence wraps the stored data in a vector class that holds one residue per byte and
 * tracks its current coding and strand, then leaves the final encoding to GetSequence_OMF.
 */
#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <serial/iterator.hpp>
#include <util/sequtil/sequtil_convert.hpp>
#include <util/sequtil/sequtil_manip.hpp>

#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

// The Bioseq is referenced, not copied, so changes made to it later show through the getters,
// although the checks ran only here.
CTovinQuerySourceBioseqSet::CTovinQuerySourceBioseqSet(const CBioseq& bioseq, bool is_prot)
    : m_IsProtein(is_prot)
{
    x_BioseqSanityCheck(bioseq);
    m_Bioseqs.push_back(CConstRef<CBioseq>(&bioseq));
}

CTovinQuerySourceBioseqSet::CTovinQuerySourceBioseqSet(const CBioseq_set& bss, bool is_prot)
    : m_IsProtein(is_prot)
{
    // The iterator also descends into nested sets, so their Bioseqs get consecutive indexes in
    // traversal order. One that fails the check throws and no source is built; a set without
    // Bioseqs gives Size() 0.
    for (CTypeConstIterator<CBioseq> it(CBeginInfo(&bss, bss.GetThisTypeInfo())); it; ++it) {
        x_BioseqSanityCheck(*it);
        m_Bioseqs.push_back(CConstRef<CBioseq>(&*it));
    }
}

// Relies on m_IsProtein, which both constructors set before calling this. Only raw data passes, as
// GetTovinSequence needs the residues in the Bioseq itself. A molecule type that is neither aa,
// dna, rna nor na is accepted for either kind of program.
void CTovinQuerySourceBioseqSet::x_BioseqSanityCheck(const CBioseq& bioseq)
{
    const CSeq_inst& inst = bioseq.GetInst();
    const CSeq_inst::TRepr repr = inst.GetRepr();
    if (repr != CSeq_inst::eRepr_raw) {
        const CEnumeratedTypeValues* names = CSeq_inst::GetTypeInfo_enum_ERepr();
        VORN_THROW(CTovinException, eNotSupported,
                   names->FindName(repr, true) +
                   " is not supported for TOVIN query sequence data - Use object manager "
                   "interface or provide " + names->FindName(CSeq_inst::eRepr_raw, true) +
                   " representation");
    }
    const CSeq_inst::TMol mol = inst.GetMol();
    if (mol == CSeq_inst::eMol_aa && !m_IsProtein) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Protein Bioseq specified in program which expects nucleotide query");
    }
    if ((mol == CSeq_inst::eMol_dna || mol == CSeq_inst::eMol_rna ||
         mol == CSeq_inst::eMol_na) && m_IsProtein) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Nucleotide Bioseq specified in program which expects protein query");
    }
}

// Nucleotide queries are searched on both strands; proteins have none, hence unknown. The index
// plays no part.
ENa_strand CTovinQuerySourceBioseqSet::GetStrand(int) const
{
    return m_IsProtein ? eNa_strand_unknown : eNa_strand_both;
}

TSeqPos CTovinQuerySourceBioseqSet::Size(void) const
{
    return TSeqPos(m_Bioseqs.size());
}

// This source carries no masking: the reference is null here, and GetMaskedRegions returns an
// empty list.
CConstRef<CSeq_loc> CTovinQuerySourceBioseqSet::GetMask(int)
{
    return CConstRef<CSeq_loc>();
}

TMaskedQueryRegions CTovinQuerySourceBioseqSet::GetMaskedRegions(int)
{
    return TMaskedQueryRegions();
}

// Builds a location over the whole sequence. It can name the Bioseq only by id, so a missing id
// throws here, while GetSeqId passes the null on to its caller. The index must lie between 0 and
// Size() - 1, as for the other getters.
CConstRef<CSeq_loc> CTovinQuerySourceBioseqSet::GetSeqLoc(int index) const
{
    const CSeq_id* id = m_Bioseqs[index]->GetFirstId();
    if (id == nullptr) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Bioseq " + std::to_string(index) + " has no id to locate it by");
    }
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetWhole().Assign(*id);
    return loc;
}

const CSeq_id* CTovinQuerySourceBioseqSet::GetSeqId(int index) const
{
    return m_Bioseqs[index]->GetFirstId();
}

// The first source descriptor decides. 0xFFFFFFFF stands for no code: it is returned for proteins
// and for nucleotides without a source. Only the Bioseq's own descriptors are read, so a source on
// an enclosing set does not count.
Uint4 CTovinQuerySourceBioseqSet::GetGeneticCodeId(int index) const
{
    const Uint4 kNoCode = 0xFFFFFFFF;
    if (m_IsProtein)
        return kNoCode;
    for (const CRef<CSeqdesc>& desc : m_Bioseqs[index]->GetDescr().Get()) {
        if (desc->IsSource())
            return Uint4(desc->GetSource().GetGenCode(1));
    }
    return kNoCode;
}

STovinSequence CTovinQuerySourceBioseqSet::GetTovinSequence(int index, ETovinEncoding encoding,
                                                            ENa_strand strand,
                                                            ESentinelType sentinel,
                                                            std::string* warnings) const
{
    const CSeq_inst& inst = m_Bioseqs[index]->GetInst();
    if (!inst.IsSetLength())
        VORN_THROW(CTovinException, eInvalidArgument, "Cannot get sequence length");
    if (!inst.IsSetSeq_data())
        VORN_THROW(CTovinException, eInvalidArgument, "Cannot get sequence data");
    // Built anew for each call, so the residues are converted each time and the stored Bioseq
    // stays unchanged.
    CTovinSeqVectorFromCSeq_data sv(inst.GetSeq_data(), inst.GetLength());
    return GetSequence_OMF(sv, encoding, strand, sentinel, warnings);
}

TSeqPos CTovinQuerySourceBioseqSet::GetLength(int index) const
{
    const CSeq_inst& inst = m_Bioseqs[index]->GetInst();
    if (!inst.IsSetLength()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Bioseq " + std::to_string(index) + " does not have its length field set");
    }
    return inst.GetLength();
}

// Returns the first title without its trailing dots and spaces: "abc. ." becomes "abc". The result
// is empty if there is no title or if a molinfo descriptor is present.
std::string CTovinQuerySourceBioseqSet::GetTitle(int index) const
{
    const CBioseq& bioseq = *m_Bioseqs[index];
    if (!bioseq.IsSetDescr())
        return std::string();
    const std::string* title = nullptr;
    bool has_molinfo = false;
    // The loop cannot stop at the title, because a molinfo descriptor after it still suppresses
    // the result.
    for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (desc->IsTitle() && title == nullptr)
            title = &desc->GetTitle();
        else if (desc->IsMolinfo())
            has_molinfo = true;
    }
    if (title == nullptr || title->empty() || has_molinfo)
        return std::string();
    std::string out = *title;
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool CTovinQuerySourceBioseqSet::IsFirstOfAPair(int index) const
{
    return GetSegmentInfo(index) == 1;
}

// Reads the integer has_pair from user descriptors of type "Mapping"; 0 means none was found. With
// several such descriptors the last one wins, but one whose field is missing or not an integer
// ends the search with the value found so far. IsFirstOfAPair tests for the value 1.
int CTovinQuerySourceBioseqSet::GetSegmentInfo(int index) const
{
    int result = 0;
    const CBioseq& bioseq = *m_Bioseqs[index];
    if (!bioseq.IsSetDescr())
        return result;
    for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (!desc->IsUser())
            continue;
        const CUser_object& user = desc->GetUser();
        if (!user.IsSetType() || !user.GetType().IsStr() || user.GetType().GetStr() != "Mapping")
            continue;
        if (!user.HasField("has_pair"))
            return result;
        const CUser_field& field = user.GetField("has_pair");
        if (!field.GetData().IsInt())
            return result;
        result = field.GetData().GetInt();
    }
    return result;
}

// Brings the input to one residue per byte, which operator[] and the memcpy in
// GetCompressedPlusStrand depend on. Each case must set m_Encoding to the coding it wrote, since
// SetCoding and x_ComplementData read the buffer by it.
CTovinSeqVectorFromCSeq_data::CTovinSeqVectorFromCSeq_data(const CSeq_data& seq_data,
                                                           TSeqPos length)
    : m_Encoding(CSeqUtil::e_not_set)
{
    m_SequenceData.reserve(length);
    m_Strand = eNa_strand_plus;
    switch (seq_data.Which()) {
    case CSeq_data::e_Iupacna:
        CSeqConvert::Convert(seq_data.GetIupacna().Get(), CSeqUtil::e_Iupacna, 0, length,
                             m_SequenceData, CSeqUtil::e_Vorn4na_expand);
        m_Encoding = CSeqUtil::e_Vorn4na_expand;
        break;
    case CSeq_data::e_Vorn4na:
        CSeqConvert::Convert(seq_data.GetVorn4na().Get(), CSeqUtil::e_Vorn4na, 0, length,
                             m_SequenceData, CSeqUtil::e_Vorn4na_expand);
        m_Encoding = CSeqUtil::e_Vorn4na_expand;
        break;
    case CSeq_data::e_Vorn2na:
        CSeqConvert::Convert(seq_data.GetVorn2na().Get(), CSeqUtil::e_Vorn2na, 0, length,
                             m_SequenceData, CSeqUtil::e_Vorn2na_expand);
        m_Encoding = CSeqUtil::e_Vorn2na_expand;
        break;
    case CSeq_data::e_Iupacaa:
        CSeqConvert::Convert(seq_data.GetIupacaa().Get(), CSeqUtil::e_Iupacaa, 0, length,
                             m_SequenceData, CSeqUtil::e_Vornstdaa);
        m_Encoding = CSeqUtil::e_Vornstdaa;
        break;
    case CSeq_data::e_Vorneaa:
        CSeqConvert::Convert(seq_data.GetVorneaa().Get(), CSeqUtil::e_Vorneaa, 0, length,
                             m_SequenceData, CSeqUtil::e_Vornstdaa);
        m_Encoding = CSeqUtil::e_Vornstdaa;
        break;
    case CSeq_data::e_Vornstdaa: {
        const std::vector<char>& v = seq_data.GetVornstdaa().Get();
        // This data is already in the target coding, so it is copied. The min stops at the end of
        // the data when length is larger, and the vector is then shorter than length.
        m_SequenceData.assign(v.begin(), v.begin() + std::min<size_t>(length, v.size()));
        m_Encoding = CSeqUtil::e_Vornstdaa;
        break;
    }
    default:
        VORN_THROW(CTovinException, eNotSupported,
                   "Encoding not handled in "
                   "vorn::tovin::CTovinSeqVectorFromCSeq_data::CTovinSeqVectorFromCSeq_data("
                   "const vorn::objects::CSeq_data&, vorn::TSeqPos) " +
                   std::to_string(int(seq_data.Which())));
    }
}

CTovinSeqVectorFromCSeq_data::~CTovinSeqVectorFromCSeq_data(void)
{
}

CSeqUtil::ECoding CTovinSeqVectorFromCSeq_data::x_Encoding_CSeq_data2CSeqUtil(
    CSeq_data::E_Choice c)
{
    switch (c) {
    case CSeq_data::e_Vorn4na:   return CSeqUtil::e_Vorn4na_expand;
    case CSeq_data::e_Vornstdaa: return CSeqUtil::e_Vornstdaa;
    case CSeq_data::e_Vorn2na:   return CSeqUtil::e_Vorn2na_expand;
    default:
        VORN_THROW(CTovinException, eNotSupported,
                   "Encoding not handled in vorn::CSeqUtil::ECoding "
                   "vorn::tovin::CTovinSeqVectorFromCSeq_data::x_Encoding_CSeq_data2CSeqUtil("
                   "vorn::objects::CSeq_data_Base::E_Choice)");
    }
}

// Recodes the buffer in place for later reads. Going to Vorn2na loses ambiguous bases, as two bits
// can tell only four apart, so a later change back does not restore them.
void CTovinSeqVectorFromCSeq_data::SetCoding(CSeq_data::E_Choice coding)
{
    if (coding != CSeq_data::e_Vornstdaa && coding != CSeq_data::e_Vorn4na &&
        coding != CSeq_data::e_Vorn2na) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Requesting invalid encoding, only Vornstdaa, Vorn4na, and Vorn2na "
                   "are supported");
    }
    const CSeqUtil::ECoding wanted = x_Encoding_CSeq_data2CSeqUtil(coding);
    if (wanted == m_Encoding)
        return;
    const TSeqPos n = size();
    std::vector<char> converted;
    converted.reserve(n);
    // Conversion goes into a second buffer, and the members change only afterwards, so an
    // exception here leaves data and coding matching.
    CSeqConvert::Convert(m_SequenceData, m_Encoding, 0, n, converted, wanted);
    m_Encoding = wanted;
    m_SequenceData.swap(converted);
}

// The value is a code in the current m_Encoding, so the same position can read differently after
// SetCoding.
Uint1 CTovinSeqVectorFromCSeq_data::operator[](TSeqPos pos) const
{
    if (pos >= x_Size()) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "CTovinSeqVectorFromCSeq_data: position out of range");
    }
    return Uint1(m_SequenceData[pos]);
}

// The result has n bytes for n bases. The recoding persists, so later reads through operator[]
// return Vorn2na values.
STovinSequence CTovinSeqVectorFromCSeq_data::GetCompressedPlusStrand(void)
{
    SetCoding(CSeq_data::e_Vorn2na);
    const TSeqPos n = size();
    STovinSequence out(n);
    std::memcpy(out.data.get(), m_SequenceData.data(), n);
    return out;
}

TSeqPos CTovinSeqVectorFromCSeq_data::x_Size(void) const
{
    return TSeqPos(m_SequenceData.size());
}

// The strand test is needed because x_ComplementData is its own inverse: a second call would turn
// the data back.
void CTovinSeqVectorFromCSeq_data::x_SetPlusStrand(void)
{
    if (m_Strand != eNa_strand_plus) {
        x_ComplementData();
        m_Strand = eNa_strand_plus;
    }
}

void CTovinSeqVectorFromCSeq_data::x_SetMinusStrand(void)
{
    if (m_Strand != eNa_strand_minus) {
        x_ComplementData();
        m_Strand = eNa_strand_minus;
    }
}

// Reverses and complements in place, so AAC becomes GTT. m_Strand is left to the two callers,
// which must update it to match.
void CTovinSeqVectorFromCSeq_data::x_ComplementData(void)
{
    const TSeqPos n = size();
    CSeqManip::ReverseComplement(m_SequenceData, m_Encoding, 0, n);
}

} // namespace tovin
} // namespace vorn
