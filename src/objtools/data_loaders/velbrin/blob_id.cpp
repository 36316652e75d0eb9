/*
 * Gives blob references their text forms and lets a CBlob_id be compared with any CBlobId. Dump
 * and CreateFromString write and read the same format, so a change to one needs the same change in
 * the other. CSeqref has its own printed forms, which are not parsed here.
 */
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <cstdio>
#include <sstream>

namespace vorn {
namespace objects {

std::ostream& CBlob_id::Dump(std::ostream& out) const
{
    // Gives "Blob(4,17)", or "Blob(4,17,sub=2)" when m_SubSat is 2.
    out << "Blob(" << m_Sat << ',' << m_SatKey;
    if (m_SubSat != 0) {
        out << ",sub=" << m_SubSat;
    }
    return out << ')';
}

std::string CBlob_id::ToString(void) const
{
    std::ostringstream out;
    Dump(out);
    return out.str();
}

bool CBlob_id::operator<(const CBlobId& other) const
{
    const CBlob_id* id = dynamic_cast<const CBlob_id*>(&other);
    if (id == nullptr) {
        // Ids of another class are ordered by type, so mixed ids can still be sorted; operator==
        // treats them as unequal.
        return LessByTypeId(other);
    }
    return *this < *id;
}

bool CBlob_id::operator==(const CBlobId& other) const
{
    const CBlob_id* id = dynamic_cast<const CBlob_id*>(&other);
    return id != nullptr && *this == *id;
}

CBlob_id* CBlob_id::CreateFromString(const std::string& text)
{
    int sat = -1, sat_key = 0, sub_sat = 0;
    bool ok;
    // The longer form is detected first because the short pattern would also accept it and
    // silently lose the sub value. In the short form sub_sat stays 0.
    if (text.find(",sub=") != std::string::npos) {
        ok = std::sscanf(text.c_str(), "Blob(%d,%d,sub=%d)", &sat, &sat_key, &sub_sat) == 3;
    } else {
        ok = std::sscanf(text.c_str(), "Blob(%d,%d)", &sat, &sat_key) == 2;
    }
    if (!ok) {
        VORN_THROW(CLoaderException, eOtherError,
                   "\"" + text + "\" is not a valid Velbrin BlobId");
    }
    // The caller receives a newly allocated object and has to take ownership of it.
    return new CBlob_id(sat, sat_key, sub_sat);
}


CSeqref::CSeqref(void)
    : m_Flags(fContents_main), m_Gi(0), m_Sat(0), m_SubSat(0), m_SatKey(0), m_Version(0)
{
}

CSeqref::CSeqref(int gi, int sat, int sat_key)
    : m_Flags(fContents_main), m_Gi(gi), m_Sat(sat), m_SubSat(0), m_SatKey(sat_key),
      m_Version(0)
{
}

CSeqref::CSeqref(int gi, int sat, int sat_key, int sub_sat, int flags)
    : m_Flags(flags), m_Gi(gi), m_Sat(sat), m_SubSat(sub_sat), m_SatKey(sat_key), m_Version(0)
{
}

// Values 4, 2, 17 and gi 99 print as "SeqRef(4.2,17,99)"; a zero m_SubSat drops the ".2". Flags
// and version are not shown.
std::string CSeqref::print(void) const
{
    std::ostringstream out;
    out << "SeqRef(" << m_Sat;
    if (m_SubSat != 0) {
        out << '.' << m_SubSat;
    }
    out << ',' << m_SatKey << ',' << m_Gi << ')';
    return out.str();
}

std::string CSeqref::printTSE(void) const
{
    return printTSE(std::make_pair(std::make_pair(m_Sat, m_SubSat), m_SatKey));
}

// The key is nested as ((sat, subsat), satkey), so ((4, 2), 17) prints as "TSE(4.2,17)".
std::string CSeqref::printTSE(const std::pair<std::pair<int, int>, int>& key)
{
    std::ostringstream out;
    out << "TSE(" << key.first.first;
    if (key.first.second != 0) {
        out << '.' << key.first.second;
    }
    out << ',' << key.second << ')';
    return out.str();
}

} // namespace objects
} // namespace vorn
