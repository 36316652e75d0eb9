// Mask algorithms under database-wide ids, the masks of a sequence from
// the volumes' mask-data columns, and columns by database OID.

#include "seqdbimpl.hpp"
#include "seqdbgimask.hpp"

#include <objects/tovindl/Tovin_filter_program_.hpp>

#include <serial/enumvalues.hpp>

#include <corelib/vornstr.hpp>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace vorn {

namespace {

// Being noreturn lets callers dereference an iterator right after a failed check, and lets a
// non-void function end in this call without a return.
[[noreturn]] void s_ArgError(const std::string& msg)
{
    SeqDB_ThrowException(CSeqDBException::eArgErr, msg);
}

// Volumes that have this column keep algorithm descriptions in its metadata and the masked ranges
// in its per-OID blobs.
const char* const kMaskDataColumn = "TovinDb/MaskData";

std::vector<std::string> s_Fields(const std::string& desc)
{
    std::vector<std::string> fields;
    NStr::Split(desc, ":", fields);
    return fields;
}

// Colons inside a field are stored as the byte 1.
std::string s_RestoreColons(std::string s)
{
    for (char& c : s)
        if (c == '\x01')
            c = ':';
    return s;
}

// Four fields: the third is the key; otherwise the whole description.
std::string s_DescKey(const std::string& desc)
{
    // The key decides whether two volumes carry the same algorithm. "a:b:c:d" has the key "c", so
    // differing options or names do not split it, while "7:x" is its own key.
    const std::vector<std::string> fields = s_Fields(desc);
    return fields.size() == 4 ? fields[2] : desc;
}

// Two layouts are told apart by the field count. With two fields the first is a program number,
// whose name comes from the enum, and the second the options. With four, the options are field 1,
// the program field 2 and its name field 3; field 0 is not used. Any other count throws.
void s_GetDetails(const std::string& desc, std::string& program, std::string& program_name,
                  std::string& options)
{
    const std::vector<std::string> fields = s_Fields(desc);
    if (fields.size() == 2) {
        program = fields[0];
        const int number = NStr::StringToInt(fields[0]);
        program_name = objects::GetTypeInfo_enum_ETovin_filter_program()->FindName(number, true);
        options = s_RestoreColons(fields[1]);
    } else if (fields.size() == 4) {
        program = s_RestoreColons(fields[2]);
        program_name = s_RestoreColons(fields[3]);
        options = s_RestoreColons(fields[1]);
    } else {
        s_ArgError("Error in stored mask algorithm description data.");
    }
}

// The ranges of `vol_algo` in one OID's mask-data blob.
void s_ReadRanges(int vol_algo, CSeqDB::TSequenceRanges& ranges, CTovinDbBlob& blob)
{
    // The blob is a count, then for each algorithm its volume-level id, a range count n and n
    // ranges of 8 bytes. With entries (3, n=1) and (5, n=2), a request for 5 skips 8 bytes and
    // appends two ranges. If the id is absent, ranges is left as it came.
    const int count = blob.ReadInt4();
    for (int i = 0; i < count; ++i) {
        const int id = blob.ReadInt4();
        const int n = blob.ReadInt4();
        // The product is taken in 64 bits because n * 8 overflows a 32-bit int from n = 268435456
        // on. A negative n would otherwise turn into a negative read length.
        if (n < 0 || Int8(n) * 8 > blob.Size())
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "CTovinDbBlob::x_ReadRaw: hit end of data");
        if (id == vol_algo) {
            SeqDB_AppendRanges(ranges, blob.ReadRaw(n * 8), n);
            return;
        }
        // Ranges of other algorithms still have to be read, since that moves the blob on to the
        // next id.
        blob.ReadRaw(n * 8);
    }
}

}  // namespace

// ---- the id remapper ------------------------------------------------------------

void CSeqDB_IdRemapper::AddMapping(int vol_idx, int vol_id, const std::string& desc)
{
    // Volumes number their algorithms independently, so equal keys are folded into one
    // database-wide id. If volume 0 uses 10 for key A and volume 1 uses 10 for key B, A keeps 10,
    // B gets a free id from m_NextId on, and volume 1 records that id as its own 10.
    const std::string key = s_DescKey(desc);
    int real = 0;
    const auto known = m_KeyToId.find(key);
    if (known != m_KeyToId.end()) {
        real = known->second;
    } else {
        real = vol_id;
        if (m_IdToDesc.count(real)) {
            real = m_NextId;
            while (m_IdToDesc.count(real))
                ++real;
            // The id itself is kept, not the one after it: it is entered in m_IdToDesc just below,
            // so the next search steps over it.
            m_NextId = real;
        }
        // The description from the first volume with this key stands for the algorithm; later ones
        // add just their volume id.
        m_IdToDesc[real] = desc;
        m_KeyToId[key] = real;
    }
    m_VolIds[vol_idx][real] = vol_id;
}

// The key must have the form s_DescKey produces: the third field of a four-field description,
// otherwise the full description.
int CSeqDB_IdRemapper::GetAlgoId(const std::string& key)
{
    const auto it = m_KeyToId.find(key);
    if (it == m_KeyToId.end())
        s_ArgError("Cannot find string algorithm id in algorithm map.");
    return it->second;
}

// An unknown id is reported by the return value, with desc untouched, so that the caller can word
// its own error.
bool CSeqDB_IdRemapper::GetDesc(int id, std::string& desc)
{
    const auto it = m_IdToDesc.find(id);
    if (it == m_IdToDesc.end())
        return false;
    desc = it->second;
    return true;
}

// Ids are appended, so a caller that wants just this list clears the vector first.
void CSeqDB_IdRemapper::GetIdList(std::vector<int>& ids)
{
    for (const auto& p : m_IdToDesc)
        ids.push_back(p.first);
}

// Two failures are kept apart: a volume that has no mapped algorithms at all, and one that has
// some but not this one.
int CSeqDB_IdRemapper::RealToVol(int vol_idx, int id)
{
    const auto vol = m_VolIds.find(vol_idx);
    if (vol == m_VolIds.end())
        s_ArgError("Cannot find volume in algorithm map.");
    const auto it = vol->second.find(id);
    if (it == vol->second.end())
        s_ArgError("Cannot find volume algorithm in algorithm map.");
    return it->second;
}

// A one-entry cache spares both map lookups when successive sequences come from the same volume
// with the same algorithm. It is filled after RealToVol returns, so a failed lookup leaves the
// previous entry intact.
int CSeqDB_IdRemapper::GetVolAlgo(int vol_idx, int id)
{
    if (vol_idx == m_CacheVolIdx && id == m_CacheRealId)
        return m_CacheVolId;
    const int vol_id = RealToVol(vol_idx, id);
    m_CacheVolIdx = vol_idx;
    m_CacheRealId = id;
    m_CacheVolId = vol_id;
    return vol_id;
}

// ---- columns of the database ----------------------------------------------------

int CSeqDBImpl::x_GetColumnId(const std::string& title, CSeqDBLockHold& locked)
{
    // m_ColumnIds remembers answers by title. A stored -1 counts as not yet looked up, while -2
    // means that no volume has the column and is returned without asking the volumes again.
    m_Atlas.Lock(locked);
    const auto known = m_ColumnIds.find(title);
    if (known != m_ColumnIds.end() && known->second != -1)
        return known->second;
    std::vector<int> indices;
    bool found = false;
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i) {
        // One index is stored per volume, negative ones included, so that the position in the
        // vector equals the volume number used with GetVolumeIndex.
        indices.push_back(m_VolSet.GetVol(i)->GetColumnId(title, locked));
        found = found || indices.back() >= 0;
    }
    int id = -2;
    if (found) {
        // The id is the entry's position in m_ColumnEntries, so it has to be taken before the
        // push_back.
        id = static_cast<int>(m_ColumnEntries.size());
        m_ColumnEntries.push_back(CRef<CSeqDB_ColumnEntry>(new CSeqDB_ColumnEntry(indices)));
    }
    m_ColumnIds[title] = id;
    return id;
}

int CSeqDBImpl::GetColumnId(const std::string& title)
{
    CSeqDBLockHold locked(m_Atlas);
    return x_GetColumnId(title, locked);
}

void CSeqDBImpl::ListColumns(std::vector<std::string>& titles)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    // The set merges titles that several volumes share and gives the result in sorted order.
    std::set<std::string> all;
    for (int i = 0; i < m_VolSet.GetNumVols(); ++i)
        m_VolSet.GetVol(i)->ListColumns(all, locked);
    titles.assign(all.begin(), all.end());
}

// Ids come from GetColumnId; anything else is refused, not read past.
static CSeqDB_ColumnEntry& s_Entry(std::vector<CRef<CSeqDB_ColumnEntry>>& entries, int id)
{
    if (id < 0 || id >= static_cast<int>(entries.size()))
        s_ArgError("This column ID was not found.");
    return *entries[static_cast<size_t>(id)];
}

// The volumes' metadata is merged into the column entry on the first request and returned by
// reference from there afterwards.
const std::map<std::string, std::string>& CSeqDBImpl::GetColumnMetaData(int column_id)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    CSeqDB_ColumnEntry& entry = s_Entry(m_ColumnEntries, column_id);
    if (!entry.HaveMap()) {
        for (int v = 0; v < m_VolSet.GetNumVols(); ++v) {
            const int index = entry.GetVolumeIndex(v);
            if (index < 0)
                continue;
            for (const auto& kv : m_VolSet.GetVol(v)->GetColumnMetaData(index, locked))
                entry.SetMapValue(kv.first, kv.second);
        }
        // Set after the loop, so a merge broken off by an exception is not taken for a complete
        // one.
        entry.SetHaveMap();
    }
    return entry.GetMap();
}

// Here the named volume's own metadata is returned unmerged. A name that matches no volume and a
// volume without the column end in the same error.
const std::map<std::string, std::string>& CSeqDBImpl::GetColumnMetaData(
    int column_id, const std::string& volname)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    CSeqDB_ColumnEntry& entry = s_Entry(m_ColumnEntries, column_id);
    for (int v = 0; v < m_VolSet.GetNumVols(); ++v) {
        CSeqDBVol* vol = m_VolSet.GetVol(v);
        if (vol->GetVolName() == volname && entry.GetVolumeIndex(v) >= 0)
            return vol->GetColumnMetaData(entry.GetVolumeIndex(v), locked);
    }
    s_ArgError("This column ID was not found.");
}

void CSeqDBImpl::GetColumnBlob(int column_id, int oid, bool keep, CTovinDbBlob& blob)
{
    // Clearing first means that an OID outside the volumes, or in a volume without the column,
    // yields an empty blob and no error. A bad column id still throws.
    blob.Clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    CSeqDB_ColumnEntry& entry = s_Entry(m_ColumnEntries, column_id);
    int vol_oid = 0, vol_idx = -1;
    CSeqDBVol* vol = m_VolSet.FindVol(oid, vol_oid, vol_idx);
    if (vol && entry.GetVolumeIndex(vol_idx) >= 0)
        vol->GetColumnBlob(entry.GetVolumeIndex(vol_idx), vol_oid, blob, keep, locked);
}

// ---- mask algorithms ------------------------------------------------------------

int CSeqDBImpl::x_GetMaskDataColumn(CSeqDBLockHold& locked)
{
    m_Atlas.Lock(locked);
    // -1 means not asked yet. A missing column is stored as -2, so the title is looked up once.
    if (m_MaskColumnId == -1)
        m_MaskColumnId = x_GetColumnId(kMaskDataColumn, locked);
    return m_MaskColumnId;
}

void CSeqDBImpl::x_BuildMaskAlgorithmList(CSeqDBLockHold& locked)
{
    m_Atlas.Lock(locked);
    // Each mask query calls this method first; once the remapper is filled, it returns here.
    if (!m_AlgoRemapper.Empty() || m_AlgoRemapper.HasIds())
        return;
    const int column = x_GetMaskDataColumn(locked);
    if (column < 0)
        return;
    CSeqDB_ColumnEntry& entry = s_Entry(m_ColumnEntries, column);
    for (int v = 0; v < m_VolSet.GetNumVols(); ++v) {
        const int index = entry.GetVolumeIndex(v);
        if (index < 0)
            continue;
        CSeqDBVol* vol = m_VolSet.GetVol(v);
        const std::map<std::string, std::string>& meta = vol->GetColumnMetaData(index, locked);
        // Keys must be unique within a volume: two ids with one key would share a database-wide
        // id, and the second would overwrite the first in the volume's map. The check runs over
        // the full metadata before any id of this volume is mapped.
        std::set<std::string> keys;
        for (const auto& kv : meta)
            if (!keys.insert(s_DescKey(kv.second)).second)
                s_ArgError("Error: volume (" + vol->GetVolName()
                           + ") mask data has duplicates value (" + kv.second + ")");
        // The metadata key is the volume's algorithm id in decimal, and the value is its
        // description.
        for (const auto& kv : meta)
            m_AlgoRemapper.AddMapping(v, NStr::StringToInt(kv.first), kv.second);
    }
    m_AlgoRemapper.SetNotEmpty();
}

void CSeqDBImpl::GetAvailableMaskAlgorithms(std::vector<int>& algorithms)
{
    if (m_UseGiMask) {
        // With GI masks the ids are simply 0 to n-1, and the remapper is not consulted.
        algorithms.clear();
        for (int i = 0; i < m_GiMask->GetNumAlgorithms(); ++i)
            algorithms.push_back(i);
        return;
    }
    CSeqDBLockHold locked(m_Atlas);
    x_BuildMaskAlgorithmList(locked);
    algorithms.clear();
    m_AlgoRemapper.GetIdList(algorithms);
}

int CSeqDBImpl::GetMaskAlgorithmId(const std::string& name)
{
    if (m_UseGiMask)
        return m_GiMask->GetAlgorithmId(name);
    CSeqDBLockHold locked(m_Atlas);
    x_BuildMaskAlgorithmList(locked);
    return m_AlgoRemapper.GetAlgoId(name);
}

void CSeqDBImpl::GetMaskAlgorithmDetails(int id, std::string& program,
                                         std::string& program_name, std::string& options)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    std::string desc;
    if (m_UseGiMask) {
        desc = m_GiMask->GetDesc(id, locked);
    } else {
        x_BuildMaskAlgorithmList(locked);
        // The error text lists the available algorithms, which calls this method again for each of
        // them. Those ids come from the remapper itself, so the nested calls find their
        // descriptions.
        if (!m_AlgoRemapper.GetDesc(id, desc))
        s_ArgError("Filtering algorithm ID " + std::to_string(id) + " is not supported.\n"
                       + GetAvailableMaskAlgorithmDescriptions());
    }
    s_GetDetails(desc, program, program_name, options);
}

std::string CSeqDBImpl::GetAvailableMaskAlgorithmDescriptions(void)
{
    std::vector<int> ids;
    GetAvailableMaskAlgorithms(ids);
    if (ids.empty())
        return std::string();
    std::ostringstream out;
    out << "\nAvailable filtering algorithms applied to database sequences:\n\n" << std::left
        << std::setw(13) << "Algorithm ID" << std::setw(40) << "Algorithm name"
        << std::setw(40) << "Algorithm options" << "\n";
    for (int id : ids) {
        std::string program, program_name, options;
        GetMaskAlgorithmDetails(id, program, program_name, options);
        if (options.empty())
            options = "default options used";
        // A numeric program comes from the two-field layout, where the readable text is in
        // program_name. In the four-field layout the program is normally text already and is
        // printed as it is.
        bool numeric = true;
        try {
            NStr::StringToInt(program);
        } catch (const CStringException&) {
            numeric = false;
        }
        out << std::left << std::setw(13) << id << std::setw(40)
            << (numeric ? program_name : program) << std::setw(40) << options << "\n";
    }
    return out.str();
}

void CSeqDBImpl::GetMaskData(int oid, int algo_id, CSeqDB::TSequenceRanges& ranges)
{
    ranges.clear();
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (m_UseGiMask) {
        // GI masks are stored by GI, so the OID is translated before the lookup.
        m_GiMask->GetMaskData(algo_id, GetSeqGI(oid), ranges, locked);
        return;
    }
    // The list has to be built before GetVolAlgo below can translate algo_id into the volume's own
    // number.
    x_BuildMaskAlgorithmList(locked);
    int vol_oid = 0, vol_idx = -1;
    CSeqDBVol* vol = m_VolSet.FindVol(oid, vol_oid, vol_idx);
    // An OID outside the volumes is an error, whereas a missing mask column, in the database or in
    // this volume, just leaves ranges empty.
    if (!vol)
        s_ArgError("OID not found");
    const int column = x_GetMaskDataColumn(locked);
    if (column < 0)
        return;
    const int index = s_Entry(m_ColumnEntries, column).GetVolumeIndex(vol_idx);
    if (index < 0)
        return;
    CTovinDbBlob blob;
    vol->GetColumnBlob(index, vol_oid, blob, false, locked);
    // An empty blob means no masks for this sequence. The algorithm id is then not looked up, so
    // an unknown id raises no error here.
    if (blob.Size())
        s_ReadRanges(m_AlgoRemapper.GetVolAlgo(vol_idx, algo_id), ranges, blob);
}

}  // namespace vorn
