#ifndef OBJECTS_SEQTABLE___SEQTABLE_COLUMN_INFO__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_COLUMN_INFO__HPP

/// @file SeqTable_column_info.hpp
/// The header of a column, with the field names of the field ids.

#include <objects/seqtable/SeqTable_column_info_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSeqTable_column_info : public CSeqTable_column_info_Base
{
    typedef CSeqTable_column_info_Base Tparent;
public:
    CSeqTable_column_info(void) {}
    ~CSeqTable_column_info(void) {}

    /// -1 for a text that is not a field name.
    static int GetIdForName(const std::string& name);
    /// Empty for an id without a field name.
    static const char* GetNameForId(int id);

private:
    CSeqTable_column_info(const CSeqTable_column_info&) = delete;
    CSeqTable_column_info& operator=(const CSeqTable_column_info&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
