#include <objmgr/impl/snp_annot_info.hpp>

namespace vorn {
namespace objects {

size_t CIndexedStrings::GetIndex(const std::string& s, size_t max_index)
{
    if (!m_Indices) {
        m_Indices.reset(new std::map<std::string, size_t>);
        for (size_t i = 0; i < m_Strings.size(); ++i) {
            // for duplicates the first index wins
            m_Indices->insert(std::make_pair(m_Strings[i], i));
        }
    }
    std::map<std::string, size_t>::const_iterator it = m_Indices->find(s);
    if (it != m_Indices->end()) {
        return it->second;
    }
    size_t index = m_Strings.size();
    if (index <= max_index) {
        m_Strings.push_back(s);
        m_Indices->insert(std::make_pair(s, index));
    }
    return index;
}

CIndexedOctetStrings::CIndexedOctetStrings(const CIndexedOctetStrings& other)
    : m_ElementSize(other.m_ElementSize), m_Strings(other.m_Strings)
{
}

void CIndexedOctetStrings::ClearIndices(void)
{
    m_Indices.reset();
    if (m_Strings.capacity() > m_Strings.size() + 32) {
        TOctetString(m_Strings).swap(m_Strings);
    }
}

size_t CIndexedOctetStrings::GetIndex(const TOctetString& s, size_t max_index)
{
    if (s.empty()) {
        return max_index + 1;
    }
    if (m_ElementSize == 0) {
        m_ElementSize = s.size();
    }
    else if (s.size() != m_ElementSize) {
        return max_index + 1;
    }
    size_t count = m_Strings.size() / m_ElementSize;
    if (!m_Indices) {
        // keys are copies, so the byte vector may grow freely
        m_Indices.reset(new TIndices);
        for (size_t i = 0; i < count; ++i) {
            m_Indices->insert(std::make_pair(
                std::string(&m_Strings[i * m_ElementSize], m_ElementSize), i));
        }
    }
    std::string key(s.data(), s.size());
    TIndices::const_iterator it = m_Indices->find(key);
    if (it != m_Indices->end()) {
        return it->second;
    }
    if (count > max_index) {
        return max_index + 1;
    }
    m_Strings.insert(m_Strings.end(), s.begin(), s.end());
    m_Indices->insert(std::make_pair(key, count));
    return count;
}

void CIndexedOctetStrings::GetString(size_t index, TOctetString& s) const
{
    TOctetString::const_iterator start = m_Strings.begin() + index * m_ElementSize;
    s.assign(start, start + m_ElementSize);
}

void CIndexedOctetStrings::SetTotalString(size_t element_size, TOctetString& s)
{
    m_Indices.reset();
    m_ElementSize = element_size;
    m_Strings.swap(s);
}

} // namespace objects
} // namespace vorn
