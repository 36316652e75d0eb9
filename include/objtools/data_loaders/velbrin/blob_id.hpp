#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_ID__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_ID__HPP

/// @file blob_id.hpp
/// The name of a blob of the retrieval services: sat, sub-sat and sat-key.

#include <objmgr/blob_id.hpp>

#include <iosfwd>
#include <string>
#include <utility>

namespace vorn {
namespace objects {

class CBlob_id : public CBlobId
{
public:
    CBlob_id(void) : m_Sat(-1), m_SubSat(0), m_SatKey(0) {}
    CBlob_id(int sat, int sat_key, int sub_sat = 0)
        : m_Sat(sat), m_SubSat(sub_sat), m_SatKey(sat_key) {}

    int GetSat(void) const { return m_Sat; }
    int GetSubSat(void) const { return m_SubSat; }
    int GetSatKey(void) const { return m_SatKey; }
    void SetSat(int v) { m_Sat = v; }
    void SetSubSat(int v) { m_SubSat = v; }
    void SetSatKey(int v) { m_SatKey = v; }

    std::string ToString(void) const override;
    /// Sub-sat is compared before sat-key, unlike the text form's order.
    bool operator<(const CBlobId& other) const override;
    bool operator==(const CBlobId& other) const override;
    bool operator<(const CBlob_id& other) const
    {
        if (m_Sat != other.m_Sat) return m_Sat < other.m_Sat;
        if (m_SubSat != other.m_SubSat) return m_SubSat < other.m_SubSat;
        return m_SatKey < other.m_SatKey;
    }
    bool operator==(const CBlob_id& other) const
    {
        return m_Sat == other.m_Sat && m_SubSat == other.m_SubSat && m_SatKey == other.m_SatKey;
    }

    std::ostream& Dump(std::ostream& out) const;

    /// Throws CLoaderException eOtherError for a text that is no blob id;
    /// the caller owns the result.
    static CBlob_id* CreateFromString(const std::string& text);

private:
    int m_Sat;
    int m_SubSat;
    int m_SatKey;
};

/// The plain record of a blob's numbers with a gi and a contents mask.
class CSeqref : public CObject
{
public:
    CSeqref(void);
    CSeqref(int gi, int sat, int sat_key);
    CSeqref(int gi, int sat, int sat_key, int sub_sat, int flags);

    int GetFlags(void) const { return m_Flags; }
    int GetGi(void) const { return m_Gi; }
    int GetSat(void) const { return m_Sat; }
    int GetSubSat(void) const { return m_SubSat; }
    int GetSatKey(void) const { return m_SatKey; }

    std::string print(void) const;
    std::string printTSE(void) const;
    static std::string printTSE(const std::pair<std::pair<int, int>, int>& key);

private:
    int m_Flags;
    int m_Gi;
    int m_Sat;
    int m_SubSat;
    int m_SatKey;
    // Kept in the record's layout; no accessor reads it.
    [[maybe_unused]] int m_Version;
};

} // namespace objects
} // namespace vorn

#endif
