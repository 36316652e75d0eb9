#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___READER_SNP__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___READER_SNP__HPP

/// @file reader_snp.hpp
/// The compact binary form of SNP tables: one table with its Seq-annot,
/// or an object followed by every table of its Seq-annots.

#include <corelib/vornstre.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>

#include <cstddef>

namespace vorn {
namespace objects {

class CSeq_entry;

class CSeq_annot_SNP_Info_Reader
{
public:
    /// Reads the object, turning the simple SNP features of every feature
    /// table into a table in the holder as they are read.
    static void Parse(CObjectIStream& in, const CObjectInfo& object, CTSE_SetObjectInfo& set_info);
    static void Parse(CObjectIStream& in, CSeq_entry& tse, CTSE_SetObjectInfo& set_info);
    /// One Seq-annot; its table, or an empty one when nothing packed.
    static CRef<CSeq_annot_SNP_Info> ParseAnnot(CObjectIStream& in);

    // single table followed by its Seq-annot
    static void Write(CVornOstream& stream, const CSeq_annot_SNP_Info& snp_info);
    static void Read(CVornIstream& stream, CSeq_annot_SNP_Info& snp_info);

    // an object, then the tables of the Seq-annots inside it
    static void Write(CVornOstream& stream, const CConstObjectInfo& object,
                      const CTSE_SetObjectInfo& set_info);
    static void Read(CVornIstream& stream, const CObjectInfo& object,
                     CTSE_SetObjectInfo& set_info);

    static void x_Write(CVornOstream& stream, const CSeq_annot_SNP_Info& snp_info);
    static void x_Read(CVornIstream& stream, CSeq_annot_SNP_Info& snp_info);
};

void StoreIndexedStringsTo(CVornOstream& stream, const CIndexedStrings& strings);
void LoadIndexedStringsFrom(CVornIstream& stream, CIndexedStrings& strings,
                            size_t max_index, size_t max_length);
void StoreIndexedOctetStringsTo(CVornOstream& stream, const CIndexedOctetStrings& strings);
void LoadIndexedOctetStringsFrom(CVornIstream& stream, CIndexedOctetStrings& strings,
                                 size_t max_index, size_t max_length);

} // namespace objects
} // namespace vorn

#endif
