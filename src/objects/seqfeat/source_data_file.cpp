/*
 * Feeds the lines of a source table one by one to a callback, from the data file if one is found
 * and opens, otherwise from the built-in lines; a reader left null by a failed search or a
 * reported open failure is what leads to the fallback.
 */
#include "source_data_file.hpp"

#include <corelib/vorndiag.hpp>
#include <util/line_reader.hpp>
#include <util/util_misc.hpp>

namespace vorn {
namespace objects {

void ReadSourceDataLines(const std::string& file_name, const std::string& file_what,
                         const std::string& builtin_what,
                         const char* const* builtin, size_t count,
                         const std::string& where,
                         const std::function<void(const CTempString&)>& add)
{
    const std::string path = g_FindDataFile(file_name);
    CRef<ILineReader> reader;
    if ( !path.empty() ) {
        try {
            reader = ILineReader::New(path);
        } catch (const CException& e) {
            CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, where, e);
        } catch (const std::exception& e) {
            ERR_POST(Error << "[" << where << "] Exception: " << e.what());
        }
    }
    // An opened file counts as the source even when it has no lines: nothing is added then, and
    // the built-in lines stay unused.
    if (reader) {
        LOG_POST("Reading from " + path + " for " + file_what);
        while ( !reader->AtEOF() ) {
            ++*reader;
            add(**reader);
        }
    } else if (builtin) {
        LOG_POST("Falling back on built-in data for " + builtin_what);
        for (size_t i = 0; i < count; ++i) {
            add(builtin[i]);
        }
    } else {
        LOG_POST("No data for " + builtin_what);
    }
}

} // namespace objects
} // namespace vorn
