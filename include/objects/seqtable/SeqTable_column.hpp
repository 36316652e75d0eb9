#ifndef OBJECTS_SEQTABLE___SEQTABLE_COLUMN__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_COLUMN__HPP

/// @file SeqTable_column.hpp
/// One column of a table: a row's value through its sparse index, data,
/// default and the value of rows the index does not list.

#include <objects/seqtable/SeqTable_column_.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;
class CSeq_interval;
class CSeq_loc;

class CSeqTable_column : public CSeqTable_column_Base
{
    typedef CSeqTable_column_Base Tparent;
public:
    CSeqTable_column(void) {}
    ~CSeqTable_column(void) {}

    bool IsSet(size_t row) const;
    const std::string* GetStringPtr(size_t row) const;
    const std::vector<char>* GetBytesPtr(size_t row) const;
    CConstRef<CSeq_id> GetSeq_id(size_t row) const;
    CConstRef<CSeq_loc> GetSeq_loc(size_t row) const;
    CConstRef<CSeq_interval> GetSeq_int(size_t row) const;

private:
    CSeqTable_column(const CSeqTable_column&) = delete;
    CSeqTable_column& operator=(const CSeqTable_column&) = delete;

    /// The value index of the row, or null with the fallback value set.
    bool x_ValueIndex(size_t row, size_t& index, const CSeqTable_single_data*& fallback) const;
};

} // namespace objects
} // namespace vorn

#endif
