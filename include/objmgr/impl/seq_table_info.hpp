/*
 * Lets a feature table stored by columns be read row by row. CSeqTableInfo hands the columns to
 * two CSeqTableLocColumns, one for the location and one for the product, and pairs each remaining
 * feature column with a setter for the field it fills. A location is built in order: its columns
 * are added, ParseDefaults checks the combination, and only then are its flags and row getters
 * used. After that, callers read ranges, ids and strands for a row directly, or have
 * UpdateSeq_feat write the row into a feature object.
 */
#ifndef OBJMGR_IMPL___SEQ_TABLE_INFO__HPP
#define OBJMGR_IMPL___SEQ_TABLE_INFO__HPP

/// @file seq_table_info.hpp
/// A feature table stored as a Seq-table, classified once: which columns
/// make each row's location and product and which field of the feature
/// every other column fills.

#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objmgr/annot_name.hpp>
#include <objmgr/impl/seq_table_setters.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;
class CSeq_interval;
class CSeq_point;
class CSeq_table;
class CSeqTable_multi_data;
class CSeqTable_single_data;
struct SAnnotObject_Index;
struct SAnnotObject_Key;
struct SAnnotSelector;

/// Reads one column under the row value rule: a row the sparse index does
/// not list has only the sparse-other value; otherwise the data at the
/// row's position, else the default.
class CSeqTableColumnInfo
{
public:
    // Leaves the column null, which stands for a column the table does not have.
    CSeqTableColumnInfo(void) {}
    explicit CSeqTableColumnInfo(const CSeqTable_column& column) : m_Column(&column) {}

    explicit operator bool(void) const { return m_Column.NotNull(); }
    const CSeqTable_column& operator*(void) const { return *m_Column; }
    const CSeqTable_column* operator->(void) const { return m_Column.GetPointer(); }
    const CSeqTable_column* Get(void) const { return m_Column.GetPointerOrNull(); }

    // Dereferences m_Column without a test, so check operator bool first when the column is
    // optional.
    bool IsSet(size_t row) const { return m_Column->IsSet(row); }
    /// One value in every row: a default, without data or sparse index.
    bool IsSingular(void) const;

    bool GetValue(size_t row, int& value) const;
    bool GetValue(size_t row, bool& value) const;

    // The string is not the caller's to free. It must not be used after the column is gone.
    const string* GetStringPtr(size_t row, bool force = true) const;
    const std::vector<char>* GetBytesPtr(size_t row, bool force = true) const;
    CConstRef<CSeq_id> GetSeq_id(size_t row, bool force = true) const;
    CConstRef<CSeq_loc> GetSeq_loc(size_t row, bool force = true) const;

    void UpdateSeq_feat(CSeq_feat& feat, size_t row,
                        const CSeqTableSetFeatField& setter) const;
    void UpdateSeq_loc(CSeq_loc& loc, size_t row,
                       const CSeqTableSetLocField& setter) const;

    // One value that does not depend on a row, such as a default or a sparse-other value.
    void UpdateSeq_feat(CSeq_feat& feat, const CSeqTable_single_data& data,
                        const CSeqTableSetFeatField& setter) const;
    void UpdateSeq_loc(CSeq_loc& loc, const CSeqTable_single_data& data,
                       const CSeqTableSetLocField& setter) const;
    // `index` is a position in the data, not a row number. If the sparse index lists rows 2, 5 and
    // 9, row 5 reads position 1, while row 4 has no position at all.
    bool UpdateSeq_feat(CSeq_feat& feat, const CSeqTable_multi_data& data, size_t index,
                        const CSeqTableSetFeatField& setter) const;
    bool UpdateSeq_loc(CSeq_loc& loc, const CSeqTable_multi_data& data, size_t index,
                       const CSeqTableSetLocField& setter) const;

private:
    [[noreturn]] static void x_ThrowUnsetValue(void);

    /// The data position of the row; false for a row the sparse index skips.
    bool x_GetIndex(size_t row, size_t& index) const;
    template<class TValue>
    bool x_GetValue(size_t row, TValue& value) const;

    CConstRef<CSeqTable_column> m_Column;
};

/// The columns that together make one location per row.
class CSeqTableLocColumns
{
public:
    typedef CRange<TSeqPos> TRange;

    // The same class serves location and product; these two arguments tell them apart.
    CSeqTableLocColumns(const char* field_name, CSeqTable_column_info::EField_id base_value);

    // Call this for the table's columns before ParseDefaults, which judges the finished
    // combination.
    bool AddColumn(const CSeqTable_column& column);
    void SetColumn(CSeqTableColumnInfo& field, const CSeqTable_column& column);
    void AddExtraColumn(const CSeqTable_column& column, const CSeqTableSetLocField* setter);
    /// Checks the combination of the claimed columns; throws when it
    /// describes no location.
    void ParseDefaults(void);

    // This and the flags below are plain stored values, so they mean nothing until ParseDefaults
    // has run.
    bool IsSet(void) const { return m_IsSet; }
    bool IsRealLoc(void) const { return m_IsRealLoc; }
    bool IsSimple(void) const { return m_IsSimple; }
    bool IsSimplePoint(void) const { return m_IsSimplePoint; }
    bool IsSimpleInterval(void) const { return m_IsSimpleInterval; }
    bool IsSimpleWhole(void) const { return m_IsSimpleWhole; }
    const CSeqTableColumnInfo& GetIdColumn(void) const { return m_Id; }

    CConstRef<CSeq_id> GetId(size_t row) const;
    CSeq_id_Handle GetIdHandle(size_t row) const;
    TSeqPos GetFrom(size_t row) const;
    TRange GetRange(size_t row) const;
    ENa_strand GetStrand(size_t row) const;
    CConstRef<CSeq_loc> GetLoc(size_t row) const;

    void SetTableKeyAndIndex(size_t row, SAnnotObject_Key& key,
                             SAnnotObject_Index& index) const;
    // The three references are passed in and out, so objects may be created here and used again
    // for the next row. A caller that keeps one row's location should not pass the same references
    // for another row.
    void UpdateSeq_loc(size_t row, CRef<CSeq_loc>& seq_loc,
                       CRef<CSeq_point>& seq_pnt, CRef<CSeq_interval>& seq_int) const;

private:
    typedef std::pair<CSeqTableColumnInfo, CConstRef<CSeqTableSetLocField>> TExtraColumn;

    [[noreturn]] void x_Throw(const string& message) const;

    // A bare pointer, so the text must outlive this object; a string literal does.
    const char* m_FieldName;
    int         m_BaseFieldId;
    bool m_IsSet;
    bool m_IsRealLoc;
    bool m_IsSimple;
    bool m_IsProbablySimple;
    bool m_IsSimplePoint;
    bool m_IsSimpleInterval;
    bool m_IsSimpleWhole;
    CSeqTableColumnInfo m_Loc;
    CSeqTableColumnInfo m_Id;
    CSeqTableColumnInfo m_Gi;
    CSeqTableColumnInfo m_From;
    CSeqTableColumnInfo m_To;
    CSeqTableColumnInfo m_Strand;
    std::vector<TExtraColumn> m_ExtraColumns;
    CSeq_id_Handle m_DefaultIdHandle;
};

/// The compiled view of a Seq-table; immutable once built.
class CSeqTableInfo : public CObject
{
public:
    explicit CSeqTableInfo(const CSeq_table& table);
    // Here the caller states whether this is a feature table.
    CSeqTableInfo(const CSeq_table& table, bool is_feat_table);
    virtual ~CSeqTableInfo(void);

    /// Whether the table's feature type and subtype name a feature.
    static bool IsGoodFeatTable(const CSeq_table& table);

    SAnnotTypeSelector GetType(void) const;
    const CSeq_table& GetTable(void) const { return *m_Table; }
    CConstRef<CSeq_loc> GetTableLocation(void) const { return m_TableLocation; }
    int GetSortedMaxLength(void) const { return m_SortedMaxLength; }

    bool IsFeatTable(void) const { return m_IsFeatTable; }
    bool IsSorted(void) const { return m_IsSorted; }
    const CSeqTableLocColumns& GetLocation(void) const { return m_Location; }
    const CSeqTableLocColumns& GetProduct(void) const { return m_Product; }
    bool IsPartial(size_t row) const;
    bool IsDisabled(size_t row) const;

    // The pointer result can express a missing column as null, whereas GetColumn returns a
    // reference and cannot. Use this form for columns that are optional.
    const CSeqTableColumnInfo* FindColumn(int field_id) const;
    const CSeqTableColumnInfo* FindColumn(const string& field_name) const;
    const CSeqTableColumnInfo& GetColumn(int field_id) const;
    const CSeqTableColumnInfo& GetColumn(const string& field_name) const;

    bool HasLabel(size_t row) const;
    string GetLabel(size_t row) const;
    bool MatchBitFilter(const SAnnotSelector& sel, size_t row) const;

    void UpdateSeq_feat(size_t row, CRef<CSeq_feat>& seq_feat,
                        CRef<CSeq_point>& seq_pnt, CRef<CSeq_interval>& seq_int) const;

private:
    typedef std::pair<CSeqTableColumnInfo, CConstRef<CSeqTableSetFeatField>> TExtraColumn;

    void x_Initialize(const CSeq_table& table);
    bool x_IsSorted(void) const;

    // Holds a counted reference, so the table stays alive as long as this view of it.
    CConstRef<CSeq_table>     m_Table;
    bool                      m_IsFeatTable;
    bool                      m_IsSorted;
    CSeqTableColumnInfo       m_Disabled;
    // CSeqTableLocColumns has no default constructor, so each constructor must initialize both
    // members with a field name and a base field id.
    CSeqTableLocColumns       m_Location;
    CSeqTableLocColumns       m_Product;
    CSeqTableColumnInfo       m_Partial;
    std::vector<TExtraColumn> m_ExtraColumns;
    CConstRef<CSeq_loc>       m_TableLocation;
    int                       m_SortedMaxLength;
    // Each map keeps one column per key, so two columns with the same id or the same name cannot
    // both be found through it.
    std::map<int, CSeqTableColumnInfo>    m_ColumnsById;
    std::map<string, CSeqTableColumnInfo> m_ColumnsByName;
};

} // namespace objects
} // namespace vorn

#endif
