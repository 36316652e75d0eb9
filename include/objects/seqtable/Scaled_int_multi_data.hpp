#ifndef OBJECTS_SEQTABLE___SCALED_INT_MULTI_DATA__HPP
#define OBJECTS_SEQTABLE___SCALED_INT_MULTI_DATA__HPP

/// @file Scaled_int_multi_data.hpp
/// Integers stored as value × mul + add.

#include <objects/seqtable/Scaled_int_multi_data_.hpp>

namespace vorn {
namespace objects {

class CScaled_int_multi_data : public CScaled_int_multi_data_Base
{
    typedef CScaled_int_multi_data_Base Tparent;
public:
    CScaled_int_multi_data(void) {}
    ~CScaled_int_multi_data(void) {}

    /// 8 when "min" or "max" lies outside Int4, else 4.
    size_t GetIntSize(void) const;
    bool TryGetInt4(size_t index, int& v) const;
    bool TryGetInt8(size_t index, Int8& v) const;

private:
    CScaled_int_multi_data(const CScaled_int_multi_data&) = delete;
    CScaled_int_multi_data& operator=(const CScaled_int_multi_data&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
