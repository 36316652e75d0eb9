#ifndef OBJTOOLS_TOVIN_SEQDB_READER___COLUMN_READER__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___COLUMN_READER__HPP

// A column opened by itself, outside any database.

#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>

#include <corelib/vornobj.hpp>

#include <map>
#include <string>

namespace vorn {

class CSeqDBColumn;

class CSeqDB_ColumnReader : public CObject
{
public:
    /// The files `basename`.x<file_id>a and `basename`.x<file_id>b.
    CSeqDB_ColumnReader(const std::string& basename, char file_id);
    ~CSeqDB_ColumnReader(void) override;

    const std::string& GetTitle(void) const;
    int GetNumOIDs(void) const;
    const std::map<std::string, std::string>& GetMetaData(void) const;
    /// The metadata value of `key`; empty when it has none.
    const std::string& GetValue(const std::string& key) const;
    void GetBlob(int oid, CTovinDbBlob& blob);

private:
    CRef<CSeqDBColumn> m_Impl;
};

}  // namespace vorn

#endif
