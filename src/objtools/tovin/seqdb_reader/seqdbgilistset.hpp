#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBGILISTSET__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBGILISTSET__HPP

// The identifier lists that restrict a database while its OID list is
// built: the caller's, translated through every volume, and those named by
// alias files, read once and translated per volume.

#include "seqdbvolset.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <map>
#include <string>

namespace vorn {

/// A volume by its index and its number of OIDs; the larger volume sorts
/// first.
struct SSeqDB_IndexCountPair {
    int m_Index;
    int m_Count;
    bool operator<(const SSeqDB_IndexCountPair& rhs) const { return m_Count > rhs.m_Count; }
};

class CSeqDBGiListSet
{
public:
    enum EGiListType {
        eGiIds        = 0,
        eTiIds        = 1,
        eSeqIdStrings = 2
    };

    /// Translates the caller's positive list through every volume, largest
    /// first, or else walks the negative list through every volume.
    CSeqDBGiListSet(CSeqDBAtlas& atlas, const CSeqDBVolSet& volset, CRef<CSeqDBGiList> user_list,
                    CRef<CSeqDBNegativeList> neg_list, CSeqDBLockHold& locked);

    /// The list of `fname` with the OIDs `volume` gives it, attached to the
    /// volume's header filter.
    CRef<CSeqDBGiList> GetNodeIdList(const CSeqDB_Path& fname, CSeqDBVol* volume,
                                     EGiListType list_type, CSeqDBLockHold& locked);

private:
    typedef std::map<std::string, CRef<CSeqDBGiList>> TListMap;

    void x_TranslateFromUserList(CSeqDBGiList& node_list);
    void x_TranslateGisFromUserList(CSeqDBGiList& node_list);
    void x_TranslateTisFromUserList(CSeqDBGiList& node_list);

    CSeqDBAtlas&             m_Atlas;
    CRef<CSeqDBGiList>       m_PositiveList;
    CRef<CSeqDBNegativeList> m_NegativeList;
    TListMap                 m_GiCache;
    TListMap                 m_TiCache;
    TListMap                 m_SiCache;
};

/// A list read from a file named by an alias node; its memory is
/// accounted with the atlas while it lives.
class CSeqDBNodeFileIdList : public CSeqDBGiList
{
public:
    CSeqDBNodeFileIdList(CSeqDBAtlas& atlas, const CSeqDB_Path& fname, CSeqDBGiListSet::EGiListType list_type,
                         CSeqDBLockHold& locked);
    ~CSeqDBNodeFileIdList(void) override;

private:
    CSeqDBAtlas& m_Atlas;
    CSeqDBMemReg m_MemReg;
};

}  // namespace vorn

#endif
