#ifndef OBJECTS_SEQTABLE___SEQTABLE_SINGLE_DATA__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_SINGLE_DATA__HPP

/// @file SeqTable_single_data.hpp
/// One value of a column (its default, or that of rows without one), read
/// as a typed value.

#include <objects/seqtable/SeqTable_single_data_.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeqTable_single_data : public CSeqTable_single_data_Base
{
    typedef CSeqTable_single_data_Base Tparent;
public:
    CSeqTable_single_data(void) {}
    ~CSeqTable_single_data(void) {}

    void GetValue(bool& v) const;
    void GetValue(Int1& v) const;
    void GetValue(Int2& v) const;
    void GetValue(int& v) const;
    void GetValue(Int8& v) const;
    void GetValue(double& v) const;
    void GetValue(std::string& v) const;
    void GetValue(std::vector<char>& v) const;

    [[noreturn]] static void ThrowOverflowError(Int8 value, const char* type_name);
    [[noreturn]] void ThrowConversionError(const char* type_name) const;

private:
    CSeqTable_single_data(const CSeqTable_single_data&) = delete;
    CSeqTable_single_data& operator=(const CSeqTable_single_data&) = delete;

    bool x_GetInt8(Int8& v) const;
};

} // namespace objects
} // namespace vorn

#endif
