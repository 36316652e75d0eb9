/*
 * Opens and measures files for gene data and converts gene records to and from tab-separated text
 * lines. The open functions share one helper that reuses the caller's stream, and the input
 * variants first require a regular file. Records are located by offset: writing a record advances
 * a running offset, and reading seeks to such an offset and parses a single line. Failed opens are
 * reported by a false return, while unusable offsets and malformed lines throw CGeneInfoException.
 */
#include <objtools/tovin/gene_info_reader/file_utils.hpp>
#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {

namespace {

// Bounds of one data line, its line feed not counted.
const std::string::size_type kMinLineLength = 10;
const std::string::size_type kMaxLineLength = 14999;

const int kFieldCount = 5;

template <class TStream>
bool s_Open(const std::string& path, TStream& stream, std::ios_base::openmode mode)
{
    // Opening a file stream that is already open fails, so the previous file is closed first.
    if (stream.is_open()) {
        stream.close();
    }
    stream.open(path.c_str(), mode);
    if (stream.is_open()) {
        stream.clear();
    } else {
        stream.setstate(std::ios_base::failbit);
    }
    return stream.is_open();
}

}  // namespace

bool CGeneFileUtils::CheckExistence(const std::string& path)
{
    // Links are followed, so a link to a regular file counts as existing, while a directory does
    // not.
    return CDirEntry(path).GetType(eLinks_Follow) == CDirEntry::eEntry_File;
}

bool CGeneFileUtils::CheckDirExistence(const std::string& path)
{
    return CDirEntry(path).GetType(eLinks_Follow) == CDirEntry::eEntry_Dir;
}

std::int64_t CGeneFileUtils::GetLength(const std::string& path)
{
    // The -1 keeps a path that is not a regular file distinct from an empty file.
    return CheckExistence(path) ? CFile(path).GetLength() : -1;
}

bool CGeneFileUtils::OpenTextInputFile(const std::string& path, std::ifstream& in)
{
    // If the check fails, s_Open is not called and the stream keeps its earlier file and state.
    return CheckExistence(path)  &&  s_Open(path, in, std::ios_base::in);
}

bool CGeneFileUtils::OpenBinaryInputFile(const std::string& path, std::ifstream& in)
{
    return CheckExistence(path)  &&
        s_Open(path, in, std::ios_base::in | std::ios_base::binary);
}

bool CGeneFileUtils::OpenTextOutputFile(const std::string& path, std::ofstream& out)
{
    // Existing content is discarded on opening.
    return s_Open(path, out, std::ios_base::out | std::ios_base::trunc);
}

bool CGeneFileUtils::OpenBinaryOutputFile(const std::string& path, std::ofstream& out)
{
    return s_Open(path, out,
                  std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
}

void CGeneFileUtils::ReadGeneInfo(std::istream& in, int offset, CRef<CGeneInfo>& info)
{
    // The reader keeps one stream for every read: a failed seek or a read
    // that ran into the end must not fail all the reads after it.
    in.clear();
    in.seekg(offset, std::ios_base::beg);
    if (offset < 0  ||  in.fail()  ||  in.bad()) {
        VORN_THROW(CGeneInfoException, eDataFormatError,
                   "Cannot read gene data at the offset: " + NStr::IntToString(offset));
    }

    // Read up to the line feed without trusting the file to hold one: a
    // line over the limit is refused rather than cut or read whole.
    std::string line;
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        // Taking characters straight from the buffer leaves the stream's state flags alone, so a
        // last line without a line feed ends normally at end of file.
        const std::streambuf::int_type c = buf->sbumpc();
        if (c == std::streambuf::traits_type::eof()  ||  c == '\n') {
            break;
        }
        // The test precedes the append: 14999 characters followed by a line feed pass, a 15000th
        // character throws.
        if (line.size() == kMaxLineLength) {
            VORN_THROW(CGeneInfoException, eDataFormatError,
                       "Gene data line is longer than " + NStr::SizetToString(kMaxLineLength) +
                       " characters at the offset: " + NStr::IntToString(offset));
        }
        line += std::streambuf::traits_type::to_char_type(c);
    }

    // Five fields alone are not enough: one-character fields with four tabs make 9 characters and
    // are refused here.
    if (line.size() < kMinLineLength) {
        VORN_THROW(CGeneInfoException, eDataFormatError,
                   "Gene data line appears to be too short: " + line);
    }

    std::vector<std::string> fields;
    NStr::Split(line, "\t", fields, 0);
    if (fields.size() != kFieldCount) {
        VORN_THROW(CGeneInfoException, eDataFormatError,
                   "Unexpected number of entries on a gene data line: " + line);
    }

    const int gene_id = NStr::StringToInt(fields[0]);
    const int links = NStr::StringToInt(fields[4]);
    // Replacing the reference comes last, so the throws above leave the caller's info unchanged.
    info.Reset(new CGeneInfo(gene_id, fields[1], fields[2], fields[3], links));
}

void CGeneFileUtils::WriteGeneInfo(std::ostream& out, const CRef<CGeneInfo>& info, int& offset)
{
    const std::string line = NStr::IntToString(info->GetGeneId()) + "\t" + info->GetSymbol() +
        "\t" + info->GetDescription() + "\t" + info->GetOrganismName() + "\t" +
        NStr::IntToString(info->GetNumLexmoraLinks()) + "\n";
    out << line;
    // The line feed is counted, so offset lands on the next record: a line of 10 characters moves
    // it from 0 to 11.
    offset += static_cast<int>(line.size());
}

} // namespace vorn
