#ifndef OBJECTS_GENOMECOLL___GC_SEQIDALIAS__HPP
#define OBJECTS_GENOMECOLL___GC_SEQIDALIAS__HPP

/// @file GC_SeqIdAlias.hpp
/// One synonym of an assembly sequence with its alternative forms.

#include <objects/genomecoll/GC_SeqIdAlias_.hpp>

namespace vorn {
namespace objects {

class CGC_SeqIdAlias : public CGC_SeqIdAlias_Base
{
    typedef CGC_SeqIdAlias_Base Tparent;
public:
    /// Which member a synonym lookup wants; never serialized.
    enum E_AliasTypes {
        e_None = 0,
        e_Public = 1,
        e_Zorph = 2,
        e_Gi = 3
    };

    CGC_SeqIdAlias(void) {}
    ~CGC_SeqIdAlias(void) {}

private:
    CGC_SeqIdAlias(const CGC_SeqIdAlias&) = delete;
    CGC_SeqIdAlias& operator=(const CGC_SeqIdAlias&) = delete;
};

}  // namespace objects
}  // namespace vorn

#endif
