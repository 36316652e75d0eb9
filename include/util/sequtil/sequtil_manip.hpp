#ifndef UTIL_SEQUTIL___SEQUTIL_MANIP__HPP
#define UTIL_SEQUTIL___SEQUTIL_MANIP__HPP

/// @file sequtil_manip.hpp
/// Reverse, complement and reverse complement of residues in any coding.

#include <util/sequtil/sequtil.hpp>

#include <string>
#include <vector>

namespace vorn {

class CSeqManip
{
public:
    typedef CSeqUtil::TCoding TCoding;

    /// Residues pos to pos + length - 1 in reverse order, from the first
    /// byte of dst; never throws.
    static SIZE_TYPE Reverse(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                             char* dst);
    static SIZE_TYPE Reverse(const std::string& src, TCoding coding, TSeqPos pos,
                             TSeqPos length, std::string& dst);
    static SIZE_TYPE Reverse(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                             TSeqPos length, std::vector<char>& dst);

    /// The residues in order, each complemented; a coding without a
    /// complement throws CSeqUtilException eInvalidCoding.
    static SIZE_TYPE Complement(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                                char* dst);
    static SIZE_TYPE Complement(const std::string& src, TCoding coding, TSeqPos pos,
                                TSeqPos length, std::string& dst);
    static SIZE_TYPE Complement(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                                TSeqPos length, std::vector<char>& dst);

    static SIZE_TYPE ReverseComplement(const char* src, TCoding coding, TSeqPos pos,
                                       TSeqPos length, char* dst);
    static SIZE_TYPE ReverseComplement(const std::string& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length, std::string& dst);
    static SIZE_TYPE ReverseComplement(const std::vector<char>& src, TCoding coding,
                                       TSeqPos pos, TSeqPos length, std::vector<char>& dst);

    /// In place: the result is left in the first length residues.
    static SIZE_TYPE ReverseComplement(char* src, TCoding coding, TSeqPos pos, TSeqPos length);
    static SIZE_TYPE ReverseComplement(std::string& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length);
    static SIZE_TYPE ReverseComplement(std::vector<char>& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length);
};

} // namespace vorn

#endif
