#ifndef UTIL_SEQUTIL___SEQUTIL_CONVERT_IMP__HPP
#define UTIL_SEQUTIL___SEQUTIL_CONVERT_IMP__HPP

// The raw-buffer conversions behind CSeqConvert.

#include <util/sequtil/sequtil.hpp>

namespace vorn {

class CSeqConvert_imp
{
public:
    typedef CSeqUtil::TCoding TCoding;

    static SIZE_TYPE Convert(const char* src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, char* dst, TCoding dst_coding);
    static SIZE_TYPE Subseq(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                            char* dst);
    static SIZE_TYPE Pack(const char* src, TSeqPos length, TCoding src_coding, char* dst,
                          TCoding& dst_coding);

private:
    static bool x_HasAmbig(const char* src, TCoding coding, TSeqPos length);
};

} // namespace vorn

#endif
