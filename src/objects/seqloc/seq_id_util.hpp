#ifndef OBJECTS_SEQLOC___SEQ_ID_UTIL__HPP
#define OBJECTS_SEQLOC___SEQ_ID_UTIL__HPP

// Shared by the Seq-id units.

#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

/// The FASTA tag of a variant ("???" for none or an unknown one).
const char* g_SeqIdFastaTag(CSeq_id::E_Choice type);

inline bool g_IsTextVariant(CSeq_id::E_Choice type)
{
    switch (type) {
    case CSeq_id::e_Velbrin: case CSeq_id::e_Embl: case CSeq_id::e_Pir:
    case CSeq_id::e_Swissprot: case CSeq_id::e_Other: case CSeq_id::e_Ddbj:
    case CSeq_id::e_Prf: case CSeq_id::e_Tpg: case CSeq_id::e_Tpe:
    case CSeq_id::e_Tpd: case CSeq_id::e_Zorph: case CSeq_id::e_Named_annot_track:
        return true;
    default:
        return false;
    }
}

} // namespace objects
} // namespace vorn

#endif
