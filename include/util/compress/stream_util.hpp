/*
 * Lets a caller name a compression method instead of building processors by hand. The small
 * processor classes each wrap a newly created compressor, decompressor or plain copier, and
 * CCompressStream::x_Init returns the one for a method and a conversion. The four stream classes
 * combine that choice with an input or output stream, so the direction of the data and the kind of
 * conversion are independent.
 */
#ifndef UTIL_COMPRESS___STREAM_UTIL__HPP
#define UTIL_COMPRESS___STREAM_UTIL__HPP

/// @file stream_util.hpp
/// Compression streams that build their own processor from a method code.

#include <util/compress/stream.hpp>
#include <util/compress/zlib.hpp>
#include <util/compress/bzip2.hpp>
#include <util/ownership.hpp>

namespace vorn {

class CTransparentStreamProcessor : public CCompressionStreamProcessor
{
public:
    // eDelete hands the new processor to the base class. It has to be passed explicitly because
    // the base defaults to eNoDelete, and nobody else keeps the pointer.
    CTransparentStreamProcessor(void)
        : CCompressionStreamProcessor(new CTransparentProcessor, eDelete) {}
};

class CZipStreamCompressor : public CCompressionStreamProcessor
{
public:
    // The three -1 values select the default window bits, memory level and strategy (15, 8 and
    // zlib's own); they are spelled out only to reach the flags argument.
    CZipStreamCompressor(ICompression::ELevel level, ICompression::TFlags flags)
        : CCompressionStreamProcessor(
              new CZipCompressor(level, -1, -1, -1, flags), eDelete) {}
};

class CZipStreamDecompressor : public CCompressionStreamProcessor
{
public:
    explicit CZipStreamDecompressor(ICompression::TFlags flags)
        : CCompressionStreamProcessor(new CZipDecompressor(-1, flags), eDelete) {}
};

class CBZip2StreamCompressor : public CCompressionStreamProcessor
{
public:
    CBZip2StreamCompressor(ICompression::ELevel level, ICompression::TFlags flags)
        : CCompressionStreamProcessor(new CBZip2Compressor(level, 0, 0, flags), eDelete) {}
};

class CBZip2StreamDecompressor : public CCompressionStreamProcessor
{
public:
    explicit CBZip2StreamDecompressor(ICompression::TFlags flags)
        : CCompressionStreamProcessor(new CBZip2Decompressor(0, 0, flags), eDelete) {}
};


class CCompressStream
{
public:
    enum EMethod {
        eNone              = 0,
        eBZip2             = 1,
        eUnsupported       = 2,
        eZip               = 3,
        eGZipFile          = 4,
        eGZipConcatenated  = 5
    };
    // The value is 32768, not 0, so a caller who leaves the flags out can be told from one who
    // passes 0 to ask for no flags.
    enum { fMethodDefault = 1 << 15 };
    enum EInitType { eCompress, eDecompress };

    /// The stream processor for a method; null for eUnsupported.
    static CCompressionStreamProcessor*
    x_Init(EInitType type, EMethod method, ICompression::TFlags flags,
           ICompression::ELevel level);
};

// Compresses while being read: the underlying stream supplies plain data and the caller receives
// compressed bytes.
class CCompressIStream : public CCompressStream, public CCompressionIStream
{
public:
    CCompressIStream(std::istream& stream, EMethod method,
                     ICompression::TFlags flags = fMethodDefault,
                     ICompression::ELevel level = ICompression::eLevelDefault);
};

class CCompressOStream : public CCompressStream, public CCompressionOStream
{
public:
    // Ownership comes last, so handing over the stream means giving the flags and level as well.
    CCompressOStream(std::ostream& stream, EMethod method,
                     ICompression::TFlags flags = fMethodDefault,
                     ICompression::ELevel level = ICompression::eLevelDefault,
                     EVornOwnership own = eNoOwnership);
};

class CDecompressIStream : public CCompressStream, public CCompressionIStream
{
public:
    CDecompressIStream(std::istream& stream, EMethod method,
                       ICompression::TFlags flags = fMethodDefault,
                       EVornOwnership own = eNoOwnership);
};

// Decompresses while being written: the caller writes compressed bytes and the underlying stream
// receives plain data.
class CDecompressOStream : public CCompressStream, public CCompressionOStream
{
public:
    CDecompressOStream(std::ostream& stream, EMethod method,
                       ICompression::TFlags flags = fMethodDefault);
};

} // namespace vorn

#endif // UTIL_COMPRESS___STREAM_UTIL__HPP
