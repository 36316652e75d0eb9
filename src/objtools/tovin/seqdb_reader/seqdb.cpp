// The range list shared with the engine; headers read back out of a Bioseq.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <serial/objistr.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vorn {

using objects::CTovin_def_line_set;

namespace {

// One octet string is decoded in place; several are joined first.
CRef<CTovin_def_line_set> s_DecodeDeflineOctets(const objects::CUser_field::TData::TOss& octets)
{
    std::string joined;
    const char* data = nullptr;
    size_t size = 0;
    if (octets.size() == 1) {
        data = octets.front()->data();
        size = octets.front()->size();
    } else {
        for (const std::vector<char>* os : octets)
            joined.append(os->begin(), os->end());
        data = joined.data();
        size = joined.size();
    }
    CRef<CTovin_def_line_set> set(new CTovin_def_line_set);
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, data, size));
    in->Read(set.GetPointer(), set->GetThisTypeInfo());
    return set;
}

}  // namespace

CRef<CTovin_def_line_set> CSeqDB::ExtractTovinDefline(const objects::CBioseq& bioseq)
{
    if (!bioseq.IsSetDescr())
        return CRef<CTovin_def_line_set>();
    for (const CRef<objects::CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (!desc->IsUser())
            continue;
        const objects::CUser_object& user = desc->GetUser();
        if (!user.IsSetType() || !user.GetType().IsStr()
            || user.GetType().GetStr() != "ASN1_TovinDefLine")
            continue;
        if (!user.IsSetData() || user.GetData().empty())
            continue;
        const objects::CUser_field& field = *user.GetData().front();
        if (!field.IsSetData() || !field.GetData().IsOss())
            continue;
        return s_DecodeDeflineOctets(field.GetData().GetOss());
    }
    return CRef<CTovin_def_line_set>();
}

CSeqDB::TSequenceRanges::TSequenceRanges(void) : m_NumUsed(0), m_NumAllocated(0), m_Buffer(nullptr)
{
    reserve(7);
}

CSeqDB::TSequenceRanges::~TSequenceRanges(void)
{
    free(m_Buffer);
}

void CSeqDB::TSequenceRanges::reserve(size_t n)
{
    if (n <= m_NumAllocated && m_Buffer)
        return;
    // One spare slot: the ranges start 4 bytes into the buffer.
    void* grown = realloc(m_Buffer, (n + 1) * sizeof(value_type));
    if (!grown)
        SeqDB_ThrowException(CSeqDBException::eAllocErr,
                             "Failed to allocate " + std::to_string(n + 1) + " elements");
    m_Buffer = grown;
    m_NumAllocated = n;
}

void CSeqDB::TSequenceRanges::push_back(const value_type& r)
{
    if (m_NumUsed == m_NumAllocated)
        reserve(m_NumAllocated * 2);
    x_Elements()[m_NumUsed++] = r;
}

}  // namespace vorn
