// The public conversion entry points and their container forms.

#include <util/sequtil/sequtil_convert.hpp>

#include "sequtil_bits.hpp"
#include "sequtil_convert_imp.hpp"

namespace vorn {

namespace {

// Container form of Convert(): clips the range, sizes dst for the clipped length, then runs the
// raw conversion. src and dst must be different objects, because dst is resized before src is
// read. A pair of codings that cannot be converted throws only after that resize.
template <class Src, class Dst>
SIZE_TYPE s_Convert(const Src& src, CSeqUtil::TCoding src_coding, TSeqPos pos,
                    TSeqPos length, Dst& dst, CSeqUtil::TCoding dst_coding)
{
    // ClipLength() lowers length in place, so the lines below see the clipped value. With 3 source
    // bytes of four residues each, pos 10 and length 5 leave 2 residues. When nothing is left, dst
    // keeps its old content.
    if (!sequtil::ClipLength(src, src_coding, pos, length)) {
        return 0;
    }
    ResizeDst(dst, dst_coding, length);
    return CSeqConvert_imp::Convert(src.data(), src_coding, pos, length, dst.data(), dst_coding);
}

template <class Src, class Dst>
SIZE_TYPE s_Subseq(const Src& src, CSeqUtil::TCoding coding, TSeqPos pos, TSeqPos length,
                   Dst& dst)
{
    if (!sequtil::ClipLength(src, coding, pos, length)) {
        return 0;
    }
    // The coding stays the same, so dst is sized by the source's own coding. The result starts at
    // the first byte of dst even when pos falls inside a packed source byte.
    ResizeDst(dst, coding, length);
    return CSeqConvert_imp::Subseq(src.data(), coding, pos, length, dst.data());
}

// Packs from residue 0 into the denser coding that can hold the data; dst_coding is an output and
// stays unset by this function when 0 is returned.
template <class Src>
SIZE_TYPE s_Pack(const Src& src, CSeqUtil::TCoding src_coding, std::vector<char>& dst,
                 CSeqUtil::TCoding& dst_coding, TSeqPos length)
{
    if (!sequtil::ClipLength(src, src_coding, 0, length)) {
        return 0;
    }
    // The coding is not known until Pack() has looked at the residues, so dst gets room for the
    // larger outcome, two residues a byte.
    ResizeDst(dst, CSeqUtil::e_Vorn4na, length);
    SIZE_TYPE n = CSeqConvert_imp::Pack(src.data(), length, src_coding, dst.data(), dst_coding);
    if (dst_coding == CSeqUtil::e_Vorn2na) {
        // Four residues a byte need fewer bytes, rounded up: 5 residues took 3 bytes above and
        // keep 2 here.
        dst.resize((n + 3) / 4);
    }
    return n;
}

template <class Src>
SIZE_TYPE s_PackTarget(const Src& src, CSeqUtil::TCoding src_coding,
                       CSeqConvert::IPackTarget& dst, TSeqPos length)
{
    // Checked ahead of ClipLength(), which would answer e_not_set with a plain 0. Empty input
    // skips the check and returns 0 for whatever coding is passed.
    if (src.size() != 0 && length != 0) {
        CSeqUtil::GetCodingType(src_coding);   // throws outside the codings
    }
    if (!sequtil::ClipLength(src, src_coding, 0, length)) {
        return 0;
    }
    return CSeqConvert_imp::Pack(src.data(), length, src_coding, dst);
}

} // namespace

// The raw form does not know the size of either buffer: src must hold residues up to pos + length,
// and dst must have room for length residues in dst_coding.
SIZE_TYPE CSeqConvert::Convert(const char* src, TCoding src_coding, TSeqPos pos,
                               TSeqPos length, char* dst, TCoding dst_coding)
{
    return CSeqConvert_imp::Convert(src, src_coding, pos, length, dst, dst_coding);
}

// src is passed on as a view, so it must not refer to the storage of dst, which s_Convert()
// resizes first.
SIZE_TYPE CSeqConvert::Convert(const CTempString& src, TCoding src_coding, TSeqPos pos,
                               TSeqPos length, std::string& dst, TCoding dst_coding)
{
    return s_Convert(src, src_coding, pos, length, dst, dst_coding);
}

SIZE_TYPE CSeqConvert::Convert(const std::vector<char>& src, TCoding src_coding, TSeqPos pos,
                               TSeqPos length, std::string& dst, TCoding dst_coding)
{
    return s_Convert(src, src_coding, pos, length, dst, dst_coding);
}

SIZE_TYPE CSeqConvert::Convert(const std::string& src, TCoding src_coding, TSeqPos pos,
                               TSeqPos length, std::vector<char>& dst, TCoding dst_coding)
{
    return s_Convert(src, src_coding, pos, length, dst, dst_coding);
}

SIZE_TYPE CSeqConvert::Convert(const std::vector<char>& src, TCoding src_coding, TSeqPos pos,
                               TSeqPos length, std::vector<char>& dst, TCoding dst_coding)
{
    return s_Convert(src, src_coding, pos, length, dst, dst_coding);
}

// As with the raw Convert(), nothing is clipped here; pos counts residues, not bytes.
SIZE_TYPE CSeqConvert::Subseq(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                              char* dst)
{
    return CSeqConvert_imp::Subseq(src, coding, pos, length, dst);
}

SIZE_TYPE CSeqConvert::Subseq(const std::string& src, TCoding coding, TSeqPos pos,
                              TSeqPos length, std::string& dst)
{
    return s_Subseq(src, coding, pos, length, dst);
}

SIZE_TYPE CSeqConvert::Subseq(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                              TSeqPos length, std::string& dst)
{
    return s_Subseq(src, coding, pos, length, dst);
}

SIZE_TYPE CSeqConvert::Subseq(const std::string& src, TCoding coding, TSeqPos pos,
                              TSeqPos length, std::vector<char>& dst)
{
    return s_Subseq(src, coding, pos, length, dst);
}

SIZE_TYPE CSeqConvert::Subseq(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                              TSeqPos length, std::vector<char>& dst)
{
    return s_Subseq(src, coding, pos, length, dst);
}

// dst needs room for the two-residues-a-byte result, (length + 1) / 2 bytes, since the caller
// learns the coding used only from dst_coding afterwards.
SIZE_TYPE CSeqConvert::Pack(const char* src, TSeqPos length, TCoding src_coding, char* dst,
                            TCoding& dst_coding)
{
    return CSeqConvert_imp::Pack(src, length, src_coding, dst, dst_coding);
}

SIZE_TYPE CSeqConvert::Pack(const std::string& src, TCoding src_coding,
                            std::vector<char>& dst, TCoding& dst_coding, TSeqPos length)
{
    return s_Pack(src, src_coding, dst, dst_coding, length);
}

SIZE_TYPE CSeqConvert::Pack(const std::vector<char>& src, TCoding src_coding,
                            std::vector<char>& dst, TCoding& dst_coding, TSeqPos length)
{
    return s_Pack(src, src_coding, dst, dst_coding, length);
}

SIZE_TYPE CSeqConvert::Pack(const char* src, TSeqPos length, TCoding src_coding,
                            IPackTarget& dst)
{
    return CSeqConvert_imp::Pack(src, length, src_coding, dst);
}

// Clipped like the other container forms, but dst is not sized here; it is handed to the
// implementation as it is.
SIZE_TYPE CSeqConvert::Pack(const std::string& src, TCoding src_coding, IPackTarget& dst,
                            TSeqPos length)
{
    return s_PackTarget(src, src_coding, dst, length);
}

SIZE_TYPE CSeqConvert::Pack(const std::vector<char>& src, TCoding src_coding,
                            IPackTarget& dst, TSeqPos length)
{
    return s_PackTarget(src, src_coding, dst, length);
}

} // namespace vorn
