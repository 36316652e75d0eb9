#ifndef UTIL_SEQUTIL___SEQUTIL_CONVERT__HPP
#define UTIL_SEQUTIL___SEQUTIL_CONVERT__HPP

/// @file sequtil_convert.hpp
/// Conversion of residues between codings, copies of a stretch in one
/// coding, and packing of nucleotides into the smallest lossless coding.

#include <util/sequtil/sequtil.hpp>
#include <corelib/tempstr.hpp>

#include <string>
#include <vector>

namespace vorn {

class CSeqConvert
{
public:
    typedef CSeqUtil::TCoding TCoding;

    /// Receives the segments of a packing, in order.
    class IPackTarget
    {
    public:
        virtual ~IPackTarget(void) {}
        /// Bytes one segment of the coding costs beyond its residues;
        /// e_not_set asks for a gap.
        virtual SIZE_TYPE GetOverhead(TCoding coding) const = 0;
        virtual bool GapsOK(CSeqUtil::ECodingType type) const = 0;
        /// Appends a segment and returns the GetBytesNeeded(coding, length)
        /// bytes its residues go to; for a gap the pointer is not used.
        virtual char* NewSegment(TCoding coding, TSeqPos length) = 0;
    };

    /// Converts residues pos to pos + length - 1 of src into dst, which
    /// starts with the first of them; returns length.  The raw form trusts
    /// the caller for both buffers' sizes.
    static SIZE_TYPE Convert(const char* src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, char* dst, TCoding dst_coding);
    /// The container forms clip the length to the source and grow the
    /// destination; a start at or past the end converts nothing.
    static SIZE_TYPE Convert(const CTempString& src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, std::string& dst, TCoding dst_coding);
    static SIZE_TYPE Convert(const std::vector<char>& src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, std::string& dst, TCoding dst_coding);
    static SIZE_TYPE Convert(const std::string& src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, std::vector<char>& dst, TCoding dst_coding);
    static SIZE_TYPE Convert(const std::vector<char>& src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, std::vector<char>& dst, TCoding dst_coding);

    /// Copies residues pos to pos + length - 1 in the same coding, the
    /// first of them at the start of dst.
    static SIZE_TYPE Subseq(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                            char* dst);
    static SIZE_TYPE Subseq(const std::string& src, TCoding coding, TSeqPos pos,
                            TSeqPos length, std::string& dst);
    static SIZE_TYPE Subseq(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                            TSeqPos length, std::string& dst);
    static SIZE_TYPE Subseq(const std::string& src, TCoding coding, TSeqPos pos,
                            TSeqPos length, std::vector<char>& dst);
    static SIZE_TYPE Subseq(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                            TSeqPos length, std::vector<char>& dst);

    /// Packs into e_Vorn2na, or e_Vorn4na when some residue is ambiguous;
    /// the coding chosen is stored in dst_coding.
    static SIZE_TYPE Pack(const char* src, TSeqPos length, TCoding src_coding, char* dst,
                          TCoding& dst_coding);
    static SIZE_TYPE Pack(const std::string& src, TCoding src_coding, std::vector<char>& dst,
                          TCoding& dst_coding, TSeqPos length);
    static SIZE_TYPE Pack(const std::vector<char>& src, TCoding src_coding,
                          std::vector<char>& dst, TCoding& dst_coding, TSeqPos length);

    /// Hands the residues to the target as the chain of segments (2-bit,
    /// 4-bit, protein codings, gaps) of the smallest total cost.
    static SIZE_TYPE Pack(const char* src, TSeqPos length, TCoding src_coding,
                          IPackTarget& dst);
    static SIZE_TYPE Pack(const std::string& src, TCoding src_coding, IPackTarget& dst,
                          TSeqPos length);
    static SIZE_TYPE Pack(const std::vector<char>& src, TCoding src_coding, IPackTarget& dst,
                          TSeqPos length);
};

} // namespace vorn

#endif
