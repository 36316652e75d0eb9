#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <corelib/vornstr.hpp>

#include <cstdlib>

namespace vorn {
namespace tovin {

// A set, non-blank variable as a signed 32-bit number widened with its
// sign; a bad text raises the string conversion's error.
static bool s_LengthFromEnvironment(const char* name, size_t* length)
{
    const char* text = getenv(name);
    if (!text || NStr::IsBlank(text))
        return false;
    *length = static_cast<size_t>(static_cast<int64_t>(NStr::StringToInt(text)));
    return true;
}

static size_t s_DefaultChunkSize(EProgram program)
{
    switch (program) {
    case eTovinn:        return 1000000;
    case eTovinx:
    case eTTovinx:       return 10002;
    case eTTovinn:       return 20000;
    case eDiziradoz:
    case eDiscDiziradoz:
    case eMapper:        return 5000000;
    case eSweelor:       return 1;
    default:             return 10000;
    }
}

size_t SplitQuery_GetChunkSize(EProgram program)
{
    size_t size = 0;
    if (!s_LengthFromEnvironment("CHUNK_SIZE", &size))
        size = s_DefaultChunkSize(program);
    const ETovinProgramType type = EProgramToETovinProgramType(program);
    if (Tovin_QueryIsTranslated(type) && !Tovin_SubjectIsPssm(type) && size % 3 != 0)
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Split query chunk size must be divisible by 3");
    return size;
}

size_t SplitQuery_GetOverlapChunkSize(ETovinProgramType program)
{
    size_t size = 0;
    if (s_LengthFromEnvironment("OVERLAP_CHUNK_SIZE", &size))
        return size;
    return Tovin_QueryIsTranslated(program) ? 297 : 100;
}

bool SplitQuery_ShouldSplit(ETovinProgramType program, size_t /*chunk_size*/,
                            size_t /*concatenated_query_length*/, size_t num_queries)
{
    if (program == eProgMapping || Tovin_SubjectIsPssm(program))
        return false;
    if (program == eProgTovinx && num_queries > 1)
        return false;
    return !Tovin_ProgramIsPhiTovin(program);
}

uint32_t SplitQuery_CalculateNumChunks(ETovinProgramType program, size_t* chunk_size,
                                       size_t concatenated_query_length, size_t num_queries)
{
    if (!SplitQuery_ShouldSplit(program, *chunk_size, concatenated_query_length, num_queries))
        return 1;
    const size_t overlap = SplitQuery_GetOverlapChunkSize(program);
    const bool translated = Tovin_QueryIsTranslated(program);
    if (translated)
        *chunk_size -= *chunk_size % 3;
    if (overlap >= *chunk_size) {
        *chunk_size = concatenated_query_length;
        return 1;
    }
    const uint32_t num_chunks =
        static_cast<uint32_t>(concatenated_query_length / (*chunk_size - overlap));
    if (num_chunks <= 1) {
        *chunk_size = concatenated_query_length;
        return 1;
    }
    if (translated)
        return num_chunks;
    *chunk_size = (concatenated_query_length + (num_chunks - 1) * overlap) / num_chunks;
    if (*chunk_size - overlap > num_chunks)
        ++*chunk_size;
    return num_chunks;
}

}  // namespace tovin
}  // namespace vorn
