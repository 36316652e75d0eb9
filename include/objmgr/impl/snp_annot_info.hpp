#ifndef OBJMGR_IMPL___SNP_ANNOT_INFO__HPP
#define OBJMGR_IMPL___SNP_ANNOT_INFO__HPP

/// @file snp_annot_info.hpp
/// String pools of packed variation features: every string is kept once
/// and named by its index.

#include <cstddef>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CIndexedStrings
{
public:
    CIndexedStrings(void) {}
    /// Strings only: the lookup map lives while strings are added.
    CIndexedStrings(const CIndexedStrings& other) : m_Strings(other.m_Strings) {}

    void Clear(void)
    {
        ClearIndices();
        m_Strings.clear();
    }
    void ClearIndices(void) { m_Indices.reset(); }
    void Resize(size_t new_size)
    {
        ClearIndices();
        m_Strings.resize(new_size);
    }

    /// The index of s, appended when new and the index is not above
    /// max_index; a result above max_index means s was not stored.
    size_t GetIndex(const std::string& s, size_t max_index);

    bool IsEmpty(void) const { return m_Strings.empty(); }
    size_t GetSize(void) const { return m_Strings.size(); }
    const std::string& GetString(size_t index) const { return m_Strings[index]; }

private:
    CIndexedStrings& operator=(const CIndexedStrings&) = delete;

    std::vector<std::string>                        m_Strings;
    std::unique_ptr<std::map<std::string, size_t>>  m_Indices;
};

/// Octet strings of one fixed size, back to back in one byte vector.
class CIndexedOctetStrings
{
public:
    typedef std::vector<char> TOctetString;

    CIndexedOctetStrings(void) : m_ElementSize(0) {}
    /// Element size and bytes, no lookup map.
    CIndexedOctetStrings(const CIndexedOctetStrings& other);
    ~CIndexedOctetStrings(void) {}

    void Clear(void)
    {
        ClearIndices();
        m_Strings.clear();
    }
    /// Drops the map and trims the byte vector once parsing is over.
    void ClearIndices(void);

    /// As CIndexedStrings::GetIndex; an empty input or one of another
    /// size than the stored elements gives max_index + 1.
    size_t GetIndex(const TOctetString& s, size_t max_index);
    void GetString(size_t index, TOctetString& s) const;
    void SetTotalString(size_t element_size, TOctetString& s);

    bool IsEmpty(void) const { return m_Strings.empty(); }
    size_t GetElementSize(void) const { return m_ElementSize; }
    size_t GetSize(void) const { return m_ElementSize ? m_Strings.size() / m_ElementSize : 0; }
    const TOctetString& GetTotalString(void) const { return m_Strings; }

private:
    CIndexedOctetStrings& operator=(const CIndexedOctetStrings&) = delete;

    typedef std::map<std::string, size_t> TIndices;

    size_t                      m_ElementSize;
    TOctetString                m_Strings;
    std::unique_ptr<TIndices>   m_Indices;
};

} // namespace objects
} // namespace vorn

#endif
