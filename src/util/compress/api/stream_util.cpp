/*
 * Builds ready-made compressing and decompressing streams for a chosen method. x_Init() turns
 * method, flags and level into a new stream processor, and each constructor hands it to Create()
 * as the reader of an input stream or the writer of an output stream. The new stream owns its
 * processor, and owns the underlying stream too where the caller passes eTakeOwnership. When
 * x_Init() gives no processor, Create() is not called and the stream is marked bad.
 */
#include <util/compress/stream_util.hpp>

namespace vorn {

CCompressionStreamProcessor*
CCompressStream::x_Init(EInitType type, EMethod method, ICompression::TFlags flags,
                        ICompression::ELevel level)
{
    // The cast turns negative values into large ones, so one comparison covers both ends of the
    // range.
    if (unsigned(method) > unsigned(eGZipConcatenated)) {
        VORN_THROW(CCompressionException, eCompression,
                   "Unknown compression/decompression method");
    }
    bool gzip = method == eGZipFile  ||  method == eGZipConcatenated;
    // fMethodDefault is a placeholder and must not reach a processor as real flags. Other flags
    // from the caller are kept, with the gzip ones added for the gzip methods.
    if (flags == ICompression::TFlags(fMethodDefault)) {
        flags = gzip ? ICompression::TFlags(ICompression::fGZipAll) : 0;
    } else if (gzip) {
        flags |= ICompression::fGZipAll;
    }
    switch (method) {
    case eNone:
        return new CTransparentStreamProcessor;
    case eBZip2:
        if (type == eCompress) return new CBZip2StreamCompressor(level, flags);
        return new CBZip2StreamDecompressor(flags);
    case eUnsupported:
        // No exception here: the constructors turn the null result into badbit.
        return 0;
    // Both gzip methods land here along with the remaining ones and differ from them only through
    // the flags set above.
    default:
        if (type == eCompress) return new CZipStreamCompressor(level, flags);
        return new CZipStreamDecompressor(flags);
    }
}

CCompressIStream::CCompressIStream(std::istream& stream, EMethod method,
                                   ICompression::TFlags flags, ICompression::ELevel level)
{
    CCompressionStreamProcessor* sp = x_Init(eCompress, method, flags, level);
    if (sp) {
        Create(stream, sp, 0, fOwnProcessor);
    } else {
        setstate(std::ios::badbit);
    }
}

CCompressOStream::CCompressOStream(std::ostream& stream, EMethod method,
                                   ICompression::TFlags flags, ICompression::ELevel level,
                                   EVornOwnership own)
{
    CCompressionStreamProcessor* sp = x_Init(eCompress, method, flags, level);
    if (sp) {
        // With fOwnAll the destructor also deletes the underlying stream, which must then have
        // been created with new.
        Create(stream, 0, sp, own == eTakeOwnership ? fOwnAll : fOwnProcessor);
    } else {
        setstate(std::ios::badbit);
    }
}

CDecompressIStream::CDecompressIStream(std::istream& stream, EMethod method,
                                       ICompression::TFlags flags, EVornOwnership own)
{
    // The level is only a filler, as x_Init() uses it just for compressors.
    CCompressionStreamProcessor* sp = x_Init(eDecompress, method, flags,
                                             ICompression::eLevelDefault);
    if (sp) {
        Create(stream, sp, 0, own == eTakeOwnership ? fOwnAll : fOwnProcessor);
    } else {
        setstate(std::ios::badbit);
    }
}

CDecompressOStream::CDecompressOStream(std::ostream& stream, EMethod method,
                                       ICompression::TFlags flags)
{
    CCompressionStreamProcessor* sp = x_Init(eDecompress, method, flags,
                                             ICompression::eLevelDefault);
    if (sp) {
        // Compressed bytes written to this stream reach the underlying one unpacked, so the
        // processor sits on the writing side.
        Create(stream, 0, sp, fOwnProcessor);
    } else {
        setstate(std::ios::badbit);
    }
}

} // namespace vorn
