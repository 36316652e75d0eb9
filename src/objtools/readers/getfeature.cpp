/*
 * Finds the features of one sequence that overlap a range, reading two binary files of fixed-size
 * records. The index file is scanned for the id and gives a byte offset, from which the feature
 * file is read in sequence until the id changes or the range is passed. The object owns the
 * features it hands out, and they live until the next GetFeatInfo call or its destruction.
 */
#include <objtools/readers/getfeature.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// The sizes follow the layouts: an index record is the id and a 4-byte offset (24 + 4 = 28), a
// feature record the id, two 4-byte positions and the text (24 + 8 + 68 = 100).
const size_t kIdBytes = 24;
const size_t kIndexRecordBytes = 28;
const size_t kFeatRecordBytes = 100;
const size_t kFeatTextBytes = 68;

/// The id field up to its zero byte, or the whole field when it has none.
std::string s_IdText(const char* field)
{
    return std::string(field, strnlen(field, kIdBytes));
}

std::uint32_t s_Word(const char* at)
{
    // Copied bytewise, as the field need not be aligned; the host's byte order applies.
    std::uint32_t w;
    memcpy(&w, at, sizeof(w));
    return w;
}

bool s_Usable(const std::ifstream& in)
{
    return in.is_open() && in.good();
}

}  // namespace

CGetFeature::CGetFeature(const std::string& feat_file, const std::string& index_file)
    : m_FeatFile(feat_file, std::ios::in | std::ios::binary),
      m_IndexFile(index_file, std::ios::in | std::ios::binary)
{
}

CGetFeature::~CGetFeature(void)
{
    x_Clear();
}

void CGetFeature::x_Clear(void)
{
    for (SFeatInfo* feat : m_Features) {
        delete feat;
    }
    m_Features.clear();
    m_Before.reset();
    m_After.reset();
}

bool CGetFeature::x_FindOffset(const std::string& id, std::uint32_t& offset)
{
    const auto cached = m_OffsetCache.find(id);
    if (cached != m_OffsetCache.end()) {
        offset = cached->second;
        return true;
    }
    offset = 0;
    bool found = false;
    m_IndexFile.clear();
    m_IndexFile.seekg(0, std::ios::beg);
    char record[kIndexRecordBytes];
    while (m_IndexFile.read(record, sizeof(record))) {
        if (s_IdText(record) == id) {
            offset = s_Word(record + kIdBytes);
            m_OffsetCache[id] = offset;
            found = true;
            break;
        }
    }
    // Reading to the end leaves the stream failed, and s_Usable would then refuse later calls.
    m_IndexFile.clear();
    return found;
}

std::vector<SFeatInfo*>& CGetFeature::GetFeatInfo(const std::string& id,
                                                  const CRange<TSeqPos>& range,
                                                  SFeatInfo*& before, SFeatInfo*& after,
                                                  int max_count)
{
    x_Clear();
    if ( !s_Usable(m_FeatFile)  ||  !s_Usable(m_IndexFile) ) {
        return m_Features;
    }
    std::uint32_t offset = 0;
    // An unlisted id leaves offset 0, so reading starts at the first record.
    x_FindOffset(id, offset);

    m_FeatFile.seekg(std::streamoff(offset), std::ios::beg);
    char record[kFeatRecordBytes];
    while (int(m_Features.size()) < max_count  &&
           m_FeatFile.read(record, sizeof(record))) {
        if (s_IdText(record) != id) {
            break;
        }
        const TSeqPos from = s_Word(record + kIdBytes);
        const TSeqPos end = s_Word(record + kIdBytes + 4);
        const char* text = record + kIdBytes + 8;
        std::unique_ptr<SFeatInfo> feat(new SFeatInfo);
        feat->range.Set(from, end);
        feat->featureText.assign(text, strnlen(text, kFeatTextBytes));
        // Ends are exclusive: a feature 10 to 20 does not overlap a range starting at 20 and
        // becomes m_Before.
        if (std::max(from, range.GetFrom()) < std::min(end, range.GetToOpen())) {
            m_Features.push_back(feat.release());
        } else if (from >= range.GetToOpen()) {
            // Stopping here relies on records sorted by start.
            m_After = std::move(feat);
            break;
        } else if (end <= range.GetFrom()) {
            m_Before = std::move(feat);
        }
        // An empty record inside the range overlaps nothing and lies on
        // neither side; it is passed over.
    }
    m_FeatFile.clear();
    // Without a neighbour, the caller's pointer is left unchanged.
    if (m_Before) {
        before = m_Before.get();
    }
    if (m_After) {
        after = m_After.get();
    }
    return m_Features;
}

}  // namespace vorn
