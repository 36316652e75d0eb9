#ifndef OBJECTS_SEQTABLE___SEQ_TABLE__HPP
#define OBJECTS_SEQTABLE___SEQ_TABLE__HPP

/// @file Seq_table.hpp
/// A table of features, one column per field.

#include <objects/seqtable/Seq_table_.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <corelib/tempstr.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSeq_table : public CSeq_table_Base
{
    typedef CSeq_table_Base Tparent;
public:
    typedef CSeqTable_column_info::EField_id EField_id;

    CSeq_table(void) {}
    ~CSeq_table(void) {}

    /// The first column of that name, id, or either; throws when none is.
    const CSeqTable_column& GetColumn(CTempString field_name) const;
    const CSeqTable_column& GetColumn(EField_id field_id) const;
    const CSeqTable_column& GetColumn(EField_id field_id, CTempString field_name) const;

    /// The enumeration name of the id; empty for a number without one.
    static std::string GetIdName(EField_id field_id);

private:
    CSeq_table(const CSeq_table&) = delete;
    CSeq_table& operator=(const CSeq_table&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
