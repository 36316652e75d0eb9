/*
 * Adds to the scaled-real storage form a read by position that hands back the unscaled double.
 */
#ifndef OBJECTS_SEQTABLE___SCALED_REAL_MULTI_DATA__HPP
#define OBJECTS_SEQTABLE___SCALED_REAL_MULTI_DATA__HPP

/// @file Scaled_real_multi_data.hpp
/// Reals stored as value × mul + add.

#include <objects/seqtable/Scaled_real_multi_data_.hpp>

namespace vorn {
namespace objects {

class CScaled_real_multi_data : public CScaled_real_multi_data_Base
{
    typedef CScaled_real_multi_data_Base Tparent;
public:
    CScaled_real_multi_data(void) {}
    ~CScaled_real_multi_data(void) {}

    // Check the result before using v; with mul 0.5 and add 10, a stored 4 stands for 12.
    bool TryGetReal(size_t index, double& v) const;

private:
    CScaled_real_multi_data(const CScaled_real_multi_data&) = delete;
    CScaled_real_multi_data& operator=(const CScaled_real_multi_data&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
