/*
 * Keeps one sequence annotation together with the records of its objects, and publishes those
 * objects in the annotation index of the enclosing entry (TSE). x_InitAnnotList builds the
 * records, and a record's slot number is the index callers use from then on. Keys are made late:
 * attaching to a TSE marks the index dirty, and x_InitAnnotKeys later turns locations into id and
 * range keys through x_AddKeys and x_Map, which write both the TSE map and m_ObjectStore. Once
 * indexed, Add, Replace, Remove and Update keep list, record and keys in step. Table annotations
 * use row numbers instead of list elements, and a sorted table is one record searched with
 * CSeq_annot_SortedIter.
 */
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/annot_selector.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <corelib/vorndiag.hpp>
#include <serial/serial.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annot_id.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seq/Textannot_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqres/Seq_graph.hpp>

#include <sstream>

namespace vorn {
namespace objects {

/// One build's binding of the entry, the set's name and its id map.
class CTSEAnnotObjectMapper
{
public:
    // Looks the map up by name once, so that mapping many objects does not repeat the lookup. The
    // members are references, so a mapper must not outlive the TSE or the name, nor be used after
    // x_RemoveAnnotObjs has dropped the map of that name.
    CTSEAnnotObjectMapper(CTSE_Info& tse, const CAnnotName& name)
        : m_TSE(tse), m_Name(name), m_AnnotObjs(tse.x_SetAnnotObjs(name)) {}

    void Map(const SAnnotObject_Key& key, const SAnnotObject_Index& index) const
    {
        m_TSE.x_MapAnnotObject(m_AnnotObjs, m_Name, key, index);
    }

private:
    CTSE_Info&              m_TSE;
    const CAnnotName&       m_Name;
    CTSE_Info::TAnnotObjs&  m_AnnotObjs;
};

namespace {

const char kZoomSeparator[] = "@@";

// Serves the log messages built by x_ObjectText; the text is rendered in memory, so call it only
// when a message is really going out.
template<class TObject>
std::string s_AsnText(const TObject& obj)
{
    std::ostringstream out;
    out << MSerial_Format_AsnText() << obj;
    return out.str();
}

} // namespace

// Holds a reference to the given object instead of a copy, so later edits such as Add and Remove
// change the caller's CSeq_annot as well. The records are ready at once, but no name is worked out
// and no keys are made until there is a TSE.
CSeq_annot_Info::CSeq_annot_Info(CSeq_annot& annot, int chunk_id)
    : m_SeqAnnot(&annot), m_ChunkNumber(chunk_id)
{
    x_InitAnnotList();
}

// Gives the copy its own CSeq_annot and its own SNP table, so that editing either side leaves the
// other alone. The records are not copied from the source: x_InitAnnotList builds new ones,
// because a record points to an element of the list it was made from.
CSeq_annot_Info::CSeq_annot_Info(const CSeq_annot_Info& info,
                                 TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_AnnotSetName(info.m_AnnotSetName),
      m_ChunkNumber(info.m_ChunkNumber)
{
    // Without a copy map the source is first brought up to date in full, and the copy then counts
    // as complete under chunk number 0. With a copy map the chunk number is kept.
    if (!copy_map) {
        info.x_UpdateComplete();
        m_ChunkNumber = 0;
    }
    m_SeqAnnot.Reset(new CSeq_annot);
    m_SeqAnnot->Assign(*info.m_SeqAnnot);
    if (info.m_SnpTable) {
        m_SnpTable.Reset(new CSeq_annot_SNP_Info(*info.m_SnpTable));
        m_SnpTable->x_ParentAttach(*this);
        x_AttachObject(*m_SnpTable);
    }
    // Has to follow the Assign above, since it walks the lists of m_SeqAnnot to make the records.
    x_InitAnnotList();
    x_SetDirtyAnnotIndex();
}

CSeq_annot_Info::~CSeq_annot_Info(void)
{
}

const CBioseq_Base_Info& CSeq_annot_Info::GetParentBioseq_Base_Info(void) const
{
    // The cast is unchecked. It holds because x_ParentAttach takes a CBioseq_Base_Info, so no
    // other kind of parent comes in that way.
    return static_cast<const CBioseq_Base_Info&>(GetBaseParent_Info());
}

CBioseq_Base_Info& CSeq_annot_Info::GetParentBioseq_Base_Info(void)
{
    return static_cast<CBioseq_Base_Info&>(GetBaseParent_Info());
}

const CSeq_entry_Info& CSeq_annot_Info::GetParentSeq_entry_Info(void) const
{
    return GetParentBioseq_Base_Info().GetParentSeq_entry_Info();
}

CSeq_entry_Info& CSeq_annot_Info::GetParentSeq_entry_Info(void)
{
    return const_cast<CSeq_entry_Info&>(GetParentBioseq_Base_Info().GetParentSeq_entry_Info());
}

// Runs the pending core update first and then returns a reference to the live object, not a
// snapshot, so later edits through this node show up in it.
CConstRef<CSeq_annot> CSeq_annot_Info::GetSeq_annotCore(void) const
{
    x_UpdateCore();
    return CConstRef<CSeq_annot>(m_SeqAnnot);
}

CConstRef<CSeq_annot> CSeq_annot_Info::GetCompleteSeq_annot(void) const
{
    x_UpdateComplete();
    return CConstRef<CSeq_annot>(m_SeqAnnot);
}

// Joins the set name and the TSE description with a bar. A set named "abc" in a TSE described as
// "xyz" gives "abc|xyz"; an unnamed set gives "xyz", and an unnamed set without a TSE gives an
// empty string.
std::string CSeq_annot_Info::GetDescription(void) const
{
    std::string ret;
    if (m_AnnotSetName.IsNamed()) {
        ret = m_AnnotSetName.GetName();
    }
    if (HasTSE_Info()) {
        if (!ret.empty()) {
            ret += '|';
        }
        ret += GetTSE_Info().GetDescription();
    }
    return ret;
}

void CSeq_annot_Info::x_ParentAttach(CBioseq_Base_Info& parent)
{
    x_BaseParentAttach(parent);
}

void CSeq_annot_Info::x_ParentDetach(CBioseq_Base_Info& parent)
{
    x_BaseParentDetach(parent);
}

void CSeq_annot_Info::x_DSMapObject(CConstRef<CSeq_annot> obj, CDataSource& ds)
{
    ds.x_Map(obj.GetPointer(), this);
}

void CSeq_annot_Info::x_DSUnmapObject(CConstRef<CSeq_annot> obj, CDataSource& ds)
{
    ds.x_Unmap(obj.GetPointer(), this);
}

// Goes from the outside in: the base part, then the annotation object, then the SNP table.
// x_DSDetachContents undoes the same steps in reverse, so a step added here needs its counterpart
// there.
void CSeq_annot_Info::x_DSAttachContents(CDataSource& ds)
{
    TParent::x_DSAttachContents(ds);
    x_DSMapObject(CConstRef<CSeq_annot>(m_SeqAnnot), ds);
    if (m_SnpTable) {
        m_SnpTable->x_DSAttach(ds);
    }
}

void CSeq_annot_Info::x_DSDetachContents(CDataSource& ds)
{
    if (m_SnpTable) {
        m_SnpTable->x_DSDetach(ds);
    }
    x_DSUnmapObject(CConstRef<CSeq_annot>(m_SeqAnnot), ds);
    TParent::x_DSDetachContents(ds);
}

void CSeq_annot_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    // The TSE may hold an SNP table for this very annotation object. It has to be adopted as a
    // child before the steps below, which attach m_SnpTable to the TSE when it is set.
    CRef<CSeq_annot_SNP_Info> snp = tse.x_GetSNP_Info(CConstRef<CSeq_annot>(m_SeqAnnot));
    if (snp) {
        m_SnpTable = snp;
        m_SnpTable->x_ParentAttach(*this);
        x_AttachObject(*m_SnpTable);
    }
    TParent::x_TSEAttachContents(tse);
    SetBioObjectId(tse.x_RegisterBioObject(*this));
    // The name can depend on the TSE, whose own name overrides the one found in the annotation, so
    // it is worked out again here. The index is marked dirty right after, so that keys get built
    // under the new name.
    x_UpdateName();
    x_SetDirtyAnnotIndex();
    if (m_SnpTable) {
        m_SnpTable->x_TSEAttach(tse);
    }
}

void CSeq_annot_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    if (m_SnpTable) {
        m_SnpTable->x_TSEDetach(tse);
    }
    // Keys and feature ids are taken out before the base part detaches, because x_FeatIds returns
    // without doing anything once HasTSE_Info is false, which would leave the ids in the TSE.
    // Marking the index dirty makes a later attach build the keys again.
    if (!x_DirtyAnnotIndex()) {
        x_UnmapAnnotObjects(tse);
        m_ObjectStore.Clear();
        x_SetDirtyAnnotIndex();
    }
    TParent::x_TSEDetachContents(tse);
    tse.x_UnregisterBioObject(*this);
    SetBioObjectId(CBioObjectId());
}

// Throws whatever the flags are, so no update may be requested on this node itself.
void CSeq_annot_Info::x_DoUpdate(TNeedUpdateFlags)
{
    VORN_THROW(CObjMgrException, eNotImplemented,
               "CSeq_annot_Info::x_DoUpdate: unimplemented");
}

// Does nothing when the keys are current. Without a TSE there is no index to fill, so the node
// just stays dirty until it is attached and asked again. The work goes through the TSE instead of
// calling x_InitAnnotKeys directly.
void CSeq_annot_Info::UpdateAnnotIndex(void) const
{
    if (x_DirtyAnnotIndex() && HasTSE_Info()) {
        GetTSE_Info().UpdateAnnotIndex(*this);
    }
}

// mirroring

void CSeq_annot_Info::x_InitAnnotList(void)
{
    if (HasDataSource()) {
        x_DSMapObject(CConstRef<CSeq_annot>(m_SeqAnnot), GetDataSource());
    }
    if (m_SeqAnnot->IsSetData()) {
        CSeq_annot::TData& data = m_SeqAnnot->SetData();
        SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
        // Counts along with push_back, so the index stored in a record equals its position in
        // infos. x_GetInfo relies on this when it uses the index as a subscript.
        TAnnotIndex index = 0;
        switch (data.Which()) {
        case CSeq_annot::TData::e_Ftable:
            for (auto it = data.SetFtable().begin(); it != data.SetFtable().end(); ++it) {
                infos.push_back(CAnnotObject_Info(*this, index++, it));
            }
            break;
        case CSeq_annot::TData::e_Align:
            for (auto it = data.SetAlign().begin(); it != data.SetAlign().end(); ++it) {
                infos.push_back(CAnnotObject_Info(*this, index++, it));
            }
            break;
        case CSeq_annot::TData::e_Graph:
            for (auto it = data.SetGraph().begin(); it != data.SetGraph().end(); ++it) {
                infos.push_back(CAnnotObject_Info(*this, index++, it));
            }
            break;
        case CSeq_annot::TData::e_Locs:
            for (auto it = data.SetLocs().begin(); it != data.SetLocs().end(); ++it) {
                infos.push_back(CAnnotObject_Info(*this, index++, it));
            }
            break;
        case CSeq_annot::TData::e_Seq_table:
        {
            const CSeq_table& table = data.GetSeq_table();
            m_FeatTableInfo.Reset(new CSeqTableInfo(table));
            if (m_FeatTableInfo->IsFeatTable()) {
                SAnnotTypeSelector type = m_FeatTableInfo->GetType();
                // A sorted table needs one record for all its rows, because StartSortedIterator
                // can find rows by bisection. An unsorted feature table with 3 rows gets three
                // records with indexes 0, 1 and 2, each with keys of its own.
                if (IsSortedTable()) {
                    infos.push_back(CAnnotObject_Info(
                        *this, CAnnotObject_Info::kWholeTableIndex, type));
                }
                else {
                    int rows = table.GetNum_rows();
                    for (int row = 0; row < rows; ++row) {
                        infos.push_back(CAnnotObject_Info(*this, row, type));
                    }
                }
            }
            else {
                // A table that holds no features is represented by a single record of type
                // e_Seq_table; x_InitFeatTableKeys maps it by the location of the whole table.
                infos.push_back(CAnnotObject_Info(
                    *this, 0, SAnnotTypeSelector(CSeq_annot::TData::e_Seq_table)));
            }
            break;
        }
        default:
            break;
        }
    }
    // Needed when the list is built on a node that already has a TSE. Otherwise
    // x_TSEAttachContents does both steps later.
    if (HasTSE_Info()) {
        x_UpdateName();
        x_SetDirtyAnnotIndex();
    }
}

// Picks the name by rank: the TSE name if there is one, else the first id with an accession, else
// the first name descriptor. A zoom level is then added to whatever name won. Accession "NA0001"
// with version 2 and zoom level 10 gives "NA0001.2@@10". A set that ends up with no name stays
// unnamed and its zoom level is dropped.
void CSeq_annot_Info::x_UpdateName(void)
{
    CAnnotName name;
    const CSeq_annot& annot = *m_SeqAnnot;
    if (annot.IsSetId()) {
        for (const auto& id : annot.GetId()) {
            if (id->IsOther() && id->GetOther().IsSetAccession()) {
                const CTextannot_id& text_id = id->GetOther();
                std::string text = text_id.GetAccession();
                if (text_id.IsSetVersion()) {
                    text += '.';
                    text += std::to_string(text_id.GetVersion());
                }
                name.SetNamed(text);
                // The first id with an accession decides; later ones are not looked at.
                break;
            }
        }
    }
    int zoom_level = -1;
    if (annot.IsSetDesc()) {
        for (const auto& desc : annot.GetDesc().Get()) {
            if (desc->IsName()) {
                // Skipped when an accession or an earlier name descriptor has already given the
                // name, so the first one counts.
                if (!name.IsNamed()) {
                    name.SetNamed(desc->GetName());
                }
            }
            else if (desc->IsUser() && zoom_level < 0) {
                // The level starts at -1, meaning none found. Track descriptors are read until one
                // gives a level of 0 or more, so a missing, non-integer or negative field lets a
                // later descriptor supply it. Level 0 is a valid value and is appended like the
                // others.
                const CUser_object& user = desc->GetUser();
                if (user.GetType().IsStr() && user.GetType().GetStr() == "AnnotationTrack") {
                    CConstRef<CUser_field> field = user.GetFieldRef("ZoomLevel");
                    if (field && field->GetData().IsInt()) {
                        zoom_level = field->GetData().GetInt();
                    }
                }
            }
        }
    }
    // Comes after the annotation's own names and before the zoom suffix, so the TSE name replaces
    // the base name but the level found in this annotation is still appended.
    if (HasTSE_Info() && GetTSE_Info().GetName().IsNamed()) {
        name = GetTSE_Info().GetName();
    }
    if (zoom_level >= 0 && name.IsNamed()) {
        name.SetNamed(name.GetName() + kZoomSeparator + std::to_string(zoom_level));
    }
    m_AnnotSetName = name;
}

// objects

const CAnnotObject_Info& CSeq_annot_Info::GetInfo(TAnnotIndex index) const
{
    // Shares the range check of the non-const version; nothing is modified on the way.
    return const_cast<CSeq_annot_Info&>(*this).x_GetInfo(index);
}

CAnnotObject_Info& CSeq_annot_Info::x_GetInfo(TAnnotIndex index)
{
    // indexes come from callers: one that this node never gave must not
    // read beyond the store
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    if (index < 0 || size_t(index) >= infos.size()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_annot_Info: annotation object index " +
                   std::to_string(index) + " out of range");
    }
    return infos[size_t(index)];
}

size_t CSeq_annot_Info::x_GetSNPFeatCount(void) const
{
    return m_SnpTable.GetObject().size();
}

namespace {

// Returns the object list of the wanted kind. An annotation with no data yet is switched to that
// kind, and one that holds another kind makes it throw before the caller has changed anything.
// TList must be the list type that belongs to kind: the casts are there only because each branch
// has to compile for each TList, and a mismatched pair would not be caught.
template<class TList>
TList& s_SetList(CSeq_annot& annot, CSeq_annot::TData::E_Choice kind,
                 const char* message)
{
    CSeq_annot::TData& data = annot.SetData();
    if (data.Which() == CSeq_annot::TData::e_not_set) {
        data.Select(kind);
    }
    else if (data.Which() != kind) {
        VORN_THROW(CObjMgrException, eInvalidHandle, message);
    }
    switch (kind) {
    case CSeq_annot::TData::e_Ftable:
        return reinterpret_cast<TList&>(data.SetFtable());
    case CSeq_annot::TData::e_Align:
        return reinterpret_cast<TList&>(data.SetAlign());
    // Stands for graphs, so a further kind needs its own case here.
    default:
        return reinterpret_cast<TList&>(data.SetGraph());
    }
}

} // namespace

// The current count becomes the new index: with three records in the store the new one gets index
// 3. The count must be read before AddInfo grows the store. While the index is dirty,
// x_MapAnnotObject does nothing, and the keys come with the next full build instead.
CSeq_annot_Info::TAnnotIndex CSeq_annot_Info::Add(const CSeq_feat& new_obj)
{
    CSeq_annot::TData::TFtable& cont = s_SetList<CSeq_annot::TData::TFtable>(
        *m_SeqAnnot, CSeq_annot::TData::e_Ftable,
        "Cannot add Seq-feat: Seq-annot is not ftable");
    TAnnotIndex index = TAnnotIndex(x_GetAnnotCount());
    CAnnotObject_Info& info = m_ObjectStore.AddInfo(CAnnotObject_Info(*this, index, cont, new_obj));
    x_MapAnnotObject(info);
    return index;
}

// Takes the same steps as for a feature, with the data having to be align or not yet set.
CSeq_annot_Info::TAnnotIndex CSeq_annot_Info::Add(const CSeq_align& new_obj)
{
    CSeq_annot::TData::TAlign& cont = s_SetList<CSeq_annot::TData::TAlign>(
        *m_SeqAnnot, CSeq_annot::TData::e_Align,
        "Cannot add Seq-align: Seq-annot is not align");
    TAnnotIndex index = TAnnotIndex(x_GetAnnotCount());
    CAnnotObject_Info& info = m_ObjectStore.AddInfo(CAnnotObject_Info(*this, index, cont, new_obj));
    x_MapAnnotObject(info);
    return index;
}

CSeq_annot_Info::TAnnotIndex CSeq_annot_Info::Add(const CSeq_graph& new_obj)
{
    CSeq_annot::TData::TGraph& cont = s_SetList<CSeq_annot::TData::TGraph>(
        *m_SeqAnnot, CSeq_annot::TData::e_Graph,
        "Cannot add Seq-graph: Seq-annot is not graph");
    TAnnotIndex index = TAnnotIndex(x_GetAnnotCount());
    CAnnotObject_Info& info = m_ObjectStore.AddInfo(CAnnotObject_Info(*this, index, cont, new_obj));
    x_MapAnnotObject(info);
    return index;
}

// Fills a slot that Remove emptied, keeping its index. The new object goes into the list before
// the element of the next live record, or at the end if none follows. With records 0 to 3 of which
// 1 and 2 are removed, replacing 1 finds record 3 and inserts before it, so the list order matches
// the record order again.
template<class TList, class TObject>
void CSeq_annot_Info::x_ReplaceRemoved(TAnnotIndex index, TList& cont, const TObject& new_obj)
{
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    typename TList::iterator pos = cont.end();
    for (size_t i = size_t(index) + 1; i < infos.size(); ++i) {
        CAnnotObject_Info& next = infos[i];
        if (!next.IsRemoved() && next.m_ObjectPos) {
            void* next_pos = next.m_ObjectPos;
            for (auto it = cont.begin(); it != cont.end(); ++it) {
                // Elements are matched by their address in the list, not by content, so two equal
                // objects are not confused.
                if (static_cast<void*>(&*it) == next_pos) {
                    pos = it;
                    break;
                }
            }
            break;
        }
    }
    // The list takes a reference to the caller's object itself, not to a copy; the cast only
    // removes const for the list's element type.
    typename TList::iterator it =
        cont.insert(pos, typename TList::value_type(const_cast<TObject*>(&new_obj)));
    infos[size_t(index)] = CAnnotObject_Info(*this, index, it);
    x_MapAnnotObject(infos[size_t(index)]);
}

// Has three ways to finish. A removed slot is filled again, a feature that agrees with the old one
// in the fields compared below only has its object swapped, and otherwise the old keys are taken
// out and new ones made. The index stays the same in each case.
void CSeq_annot_Info::Replace(TAnnotIndex index, const CSeq_feat& new_obj)
{
    CSeq_annot::TData::TFtable& cont = s_SetList<CSeq_annot::TData::TFtable>(
        *m_SeqAnnot, CSeq_annot::TData::e_Ftable,
        "Cannot replace Seq-feat: Seq-annot is not ftable");
    CAnnotObject_Info& info = x_GetInfo(index);
    if (info.IsRemoved()) {
        x_ReplaceRemoved(index, cont, new_obj);
        return;
    }
    const CSeq_feat& old_obj = info.GetFeat();
    bool same = false;
    {{
        // the index entries stay when nothing the index reads changed
        same = CAnnotObject_Info::x_FeatSubtype(new_obj) == info.GetFeatSubtype() &&
            old_obj.GetLocation().Equals(new_obj.GetLocation()) &&
            old_obj.IsSetProduct() == new_obj.IsSetProduct() &&
            (!old_obj.IsSetProduct() || old_obj.GetProduct().Equals(new_obj.GetProduct())) &&
            old_obj.IsSetId() == new_obj.IsSetId() &&
            (!old_obj.IsSetId() || old_obj.GetId().Equals(new_obj.GetId())) &&
            old_obj.IsSetIds() == new_obj.IsSetIds() &&
            (!old_obj.IsSetIds() || old_obj.GetIds().size() == new_obj.GetIds().size()) &&
            old_obj.IsSetXref() == new_obj.IsSetXref() &&
            (!old_obj.IsSetXref() || old_obj.GetXref().size() == new_obj.GetXref().size());
        // The sizes were compared above, so stepping both iterators on the end of the new list
        // cannot run past the end of the old one. Order matters: the same ids in another order
        // count as a change and only cost a remap.
        if (same && old_obj.IsSetIds()) {
            auto a = old_obj.GetIds().begin();
            for (auto b = new_obj.GetIds().begin(); same && b != new_obj.GetIds().end(); ++a, ++b) {
                same = (*a)->Equals(**b);
            }
        }
        if (same && old_obj.IsSetXref()) {
            for (size_t i = 0; same && i < old_obj.GetXref().size(); ++i) {
                same = old_obj.GetXref()[i]->Equals(*new_obj.GetXref()[i]);
            }
        }
        // Genes are also indexed by locus, description and locus tag in x_MapFeatByGene, so a
        // changed gene reference needs a remap even at an unchanged location.
        if (same && old_obj.GetData().IsGene()) {
            same = new_obj.GetData().IsGene() &&
                old_obj.GetData().GetGene().Equals(new_obj.GetData().GetGene());
        }
    }}
    if (same) {
        info.x_SetObject(new_obj);
        return;
    }
    // The order is essential. Unmapping reads the ids and gene names from the object the record
    // still holds, so it must run before x_SetObject; mapping reads the new object, so it must run
    // after.
    x_UnmapAnnotObject(info);
    info.x_SetObject(new_obj);
    x_MapAnnotObject(info);
}

void CSeq_annot_Info::Replace(TAnnotIndex index, const CSeq_align& new_obj)
{
    CSeq_annot::TData::TAlign& cont = s_SetList<CSeq_annot::TData::TAlign>(
        *m_SeqAnnot, CSeq_annot::TData::e_Align,
        "Cannot replace Seq-align: Seq-annot is not align");
    CAnnotObject_Info& info = x_GetInfo(index);
    if (info.IsRemoved()) {
        x_ReplaceRemoved(index, cont, new_obj);
        return;
    }
    // Alignments are compared as a whole, because the keys come from their segments; an equal one
    // just takes the place of the old object.
    if (info.GetAlign().Equals(new_obj)) {
        info.x_SetObject(new_obj);
        return;
    }
    x_UnmapAnnotObject(info);
    info.x_SetObject(new_obj);
    x_MapAnnotObject(info);
}

void CSeq_annot_Info::Replace(TAnnotIndex index, const CSeq_graph& new_obj)
{
    CSeq_annot::TData::TGraph& cont = s_SetList<CSeq_annot::TData::TGraph>(
        *m_SeqAnnot, CSeq_annot::TData::e_Graph,
        "Cannot replace Seq-graph: Seq-annot is not graph");
    CAnnotObject_Info& info = x_GetInfo(index);
    if (info.IsRemoved()) {
        x_ReplaceRemoved(index, cont, new_obj);
        return;
    }
    // Only the location is compared, so a graph with new values at the same place keeps its keys
    // and skips the remap.
    if (info.GetGraph().GetLoc().Equals(new_obj.GetLoc())) {
        info.x_SetObject(new_obj);
        return;
    }
    x_UnmapAnnotObject(info);
    info.x_SetObject(new_obj);
    x_MapAnnotObject(info);
}

namespace {

// Finds the element by its address, the one kept in m_ObjectPos, and leaves the list alone if it
// is not there. The search is linear in the length of the list.
template<class TList>
void s_EraseEntry(TList& cont, void* pos)
{
    for (auto it = cont.begin(); it != cont.end(); ++it) {
        if (static_cast<void*>(&*it) == pos) {
            cont.erase(it);
            return;
        }
    }
}

} // namespace

// Moves the listed features to the end of the table one after another, so they end up in the given
// order behind those not listed. Table A B C D with the list C, A becomes B D C A. Only the list
// is reordered: records, their indexes and their keys stay as they are, so existing handles go on
// working.
void CSeq_annot_Info::ReorderFtable(const std::vector<CSeq_feat_Handle>& feats)
{
    if (!m_SeqAnnot->IsSetData() || !m_SeqAnnot->GetData().IsFtable()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "ReorderFtable: Seq-annot annot is not ftable");
    }
    CSeq_annot::TData::TFtable& table = m_SeqAnnot->SetData().SetFtable();
    for (const auto& feat : feats) {
        // Features of other annotations, and those that are not plain features, are passed over
        // without an error.
        if (&feat.GetAnnot().x_GetInfo() != this || !feat.IsPlainFeat()) {
            continue;
        }
        void* pos = x_GetInfo(feat.x_GetFeatSlot()).m_ObjectPos;
        // a splice keeps the element, which the record points to
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (static_cast<void*>(&*it) == pos) {
                table.splice(table.end(), table, it);
                break;
            }
        }
    }
}

// Empties the slot but does not take it out of the store, so the indexes of the other records stay
// valid. A second call for the same index does nothing, and Replace can fill the slot again
// through x_ReplaceRemoved.
void CSeq_annot_Info::Remove(TAnnotIndex index)
{
    CAnnotObject_Info& info = x_GetInfo(index);
    if (info.IsRemoved()) {
        return;
    }
    // Must come before the list element is erased and the record reset, since it reads the keys
    // from the record and the ids from the feature.
    x_UnmapAnnotObject(info);
    if (info.m_ObjectPos && m_SeqAnnot->IsSetData()) {
        CSeq_annot::TData& data = m_SeqAnnot->SetData();
        switch (data.Which()) {
        case CSeq_annot::TData::e_Ftable:
            s_EraseEntry(data.SetFtable(), info.m_ObjectPos);
            break;
        case CSeq_annot::TData::e_Align:
            s_EraseEntry(data.SetAlign(), info.m_ObjectPos);
            break;
        case CSeq_annot::TData::e_Graph:
            s_EraseEntry(data.SetGraph(), info.m_ObjectPos);
            break;
        case CSeq_annot::TData::e_Locs:
            s_EraseEntry(data.SetLocs(), info.m_ObjectPos);
            break;
        // Table records have no list element to erase.
        default:
            break;
        }
    }
    info.Reset();
}

// For an object that was edited in place: its keys are worked out again from its present content.
// Before the first index build there is nothing to renew, as the build will read the edited object
// anyway.
void CSeq_annot_Info::Update(TAnnotIndex index)
{
    CAnnotObject_Info& info = x_GetInfo(index);
    if (m_ObjectStore.IsIndexed()) {
        x_RemapAnnotObject(info);
    }
}

// the annotation index

void CSeq_annot_Info::x_UpdateAnnotIndexContents(CTSE_Info& tse)
{
    x_InitAnnotKeys(tse);
    if (m_SnpTable) {
        m_SnpTable->x_UpdateAnnotIndex(tse);
    }
    TParent::x_UpdateAnnotIndexContents(tse);
}

// Builds the keys of the whole annotation once; the indexed flag makes repeated calls return at
// once. Each kind of data has its own builder, and an annotation without data simply ends up
// indexed with no keys.
void CSeq_annot_Info::x_InitAnnotKeys(CTSE_Info& tse)
{
    if (m_ObjectStore.IsIndexed()) {
        return;
    }
    // The store is what x_UnmapAnnotObjects later passes to the TSE, so it has to carry the name
    // the keys are mapped under.
    m_ObjectStore.SetName(GetName());
    if (m_SeqAnnot->IsSetData()) {
        switch (m_SeqAnnot->GetData().Which()) {
        case CSeq_annot::TData::e_Ftable:
            x_InitFeatKeys(tse);
            break;
        case CSeq_annot::TData::e_Align:
            x_InitAlignKeys(tse);
            break;
        case CSeq_annot::TData::e_Graph:
            x_InitGraphKeys(tse);
            break;
        case CSeq_annot::TData::e_Locs:
            x_InitLocsKeys(tse);
            break;
        case CSeq_annot::TData::e_Seq_table:
            x_InitFeatTableKeys(tse);
            break;
        default:
            break;
        }
    }
    // Packing waits until the last key is in. The flag is set at the very end, because
    // x_MapAnnotObject and x_UnmapAnnotObject take it as the sign that single objects can be
    // changed one at a time.
    m_ObjectStore.PackKeys();
    m_ObjectStore.SetIndexed(true);
}

// Describes an object for a log message. The subcode is that of the calling builder: 7 prints the
// table location, 8 the row number, 6 a graph's location instead of the full graph, and 5 changes
// the fallback wording. The table cases come before the m_ObjectPos test because their records are
// made from a row number, not from a list element.
std::string CSeq_annot_Info::x_ObjectText(const CAnnotObject_Info& info, int subcode) const
{
    if (subcode == 7 && m_FeatTableInfo && m_FeatTableInfo->GetTableLocation()) {
        return "Seq-table location " + s_AsnText(*m_FeatTableInfo->GetTableLocation());
    }
    if (subcode == 8) {
        return "Seq-table row " + std::to_string(info.GetAnnotIndex());
    }
    if (info.IsRemoved() || !info.m_ObjectPos) {
        return subcode == 5 ? "unknown annotation" : "unknown object";
    }
    switch (info.Which()) {
    case CSeq_annot::TData::e_Ftable:
        return s_AsnText(info.GetFeat());
    case CSeq_annot::TData::e_Align:
        return s_AsnText(info.GetAlign());
    case CSeq_annot::TData::e_Graph:
        return subcode == 6 ? "graph " + s_AsnText(info.GetGraph().GetLoc())
                            : s_AsnText(info.GetGraph());
    case CSeq_annot::TData::e_Locs:
        return s_AsnText(info.GetLocs());
    default:
        return subcode == 5 ? "unknown annotation" : "unknown object";
    }
}

// Enters a key in the TSE map and in m_ObjectStore. The two must stay in step, since the store's
// keys are what unmapping goes by later. An empty range is logged and dropped, which matters most
// for callers that do not go through x_AddKeys and its own check.
void CSeq_annot_Info::x_Map(const CTSEAnnotObjectMapper& mapper,
                            const SAnnotObject_Key& key,
                            const SAnnotObject_Index& index)
{
    if (key.m_SeqRange.Empty()) {
        ERR_POST_EX(1204, 6, "Failed to parse location of "
                    << x_ObjectText(*index.m_ObjectInfo, 6)
                    << " in " << GetDescription());
        return;
    }
    mapper.Map(key, index);
    m_ObjectStore.AddMap(key, index);
}

// Tells the record which keys are its own, namely those added since keys_begin. With keys_begin 4
// and 5 keys in the store, the one key moves into the record and leaves the store, which saves
// space in the common case. With 7 keys the record keeps the range 4 to 7, end excluded. With none
// added the range is empty.
void CSeq_annot_Info::x_UpdateObjectKeys(CAnnotObject_Info& info, size_t keys_begin)
{
    size_t keys_end = m_ObjectStore.GetObjectKeys().size();
    if (keys_begin + 1 == keys_end && m_ObjectStore.GetObjectKeys().back().m_IdHandle) {
        info.SetKey(m_ObjectStore.GetObjectKeys().back());
        m_ObjectStore.RemoveLastMap();
    }
    else {
        info.SetKeys(keys_begin, keys_end);
    }
}

// Turns the range maps of one object into keys, one for each map and sequence id, or two for a
// split circular location. The flags tell what the caller's kind of object needs: strand_flags
// records the real strands, and partial has an effect only together with it. With count_maps
// false, the location index set by the caller is kept.
void CSeq_annot_Info::x_AddKeys(const CTSEAnnotObjectMapper& mapper, CAnnotObject_Info& info,
                                const CAnnotObject_Info::TMaps& hrmaps,
                                SAnnotObject_Index& index, bool strand_flags, bool partial,
                                bool split_circular, bool count_maps, int subcode)
{
    SAnnotObject_Key key;
    for (size_t m = 0; m < hrmaps.size(); ++m) {
        if (count_maps) {
            index.m_LocationIndex = Uint2(m);
        }
        const CHandleRangeMap& hrmap = hrmaps[m];
        // A location on several sequences gets one key for each of them, and the multi-id flag
        // marks that each key covers just a part.
        bool multi_id = hrmap.GetMap().size() > 1;
        for (const auto& entry : hrmap) {
            const CHandleRange& hr = entry.second;
            key.m_SeqRange = hr.GetOverlappingRange(SAnnotObject_Index::fIndex_StrandBoth);
            if (key.m_SeqRange.Empty()) {
                ERR_POST_EX(1204, subcode, "Empty region in " << GetDescription()
                            << " " << x_ObjectText(info, subcode));
                continue;
            }
            key.m_IdHandle = entry.first;
            Uint1 flags = SAnnotObject_Index::fIndex_StrandBoth;
            if (strand_flags) {
                flags = Uint1(hr.GetStrandsFlag());
                if (multi_id) {
                    flags |= SAnnotObject_Index::fIndex_MultiId;
                }
                if (partial) {
                    flags |= SAnnotObject_Index::fIndex_Partial;
                }
            }
            index.m_IndexFlags = flags;
            // The key holds only the overall range. Pieces 100-200 and 500-600 give the key
            // 100-600, which a search in 300-400 would hit, so the pieces are kept along with it.
            // Without gaps the pointer must be cleared, because index is reused and would still
            // carry the ranges of the entry before.
            bool gaps = hr.HasGaps();
            if (gaps) {
                index.m_DetailRanges.Reset(new SAnnotObject_Index::THandleRange(hr));
            }
            else {
                index.m_DetailRanges.Reset();
            }
            // A location that crosses the origin of a circular sequence, such as 900-999 plus 0-99
            // on a length of 1000, gets a key for each side. A single key would have to span both
            // parts and everything between them. The second key is mapped by the common call
            // below.
            if (split_circular && gaps && hr.IsCircular()) {
                key.m_SeqRange = hr.GetCircularRangeStart();
                x_Map(mapper, key, index);
                key.m_SeqRange = hr.GetCircularRangeEnd();
            }
            x_Map(mapper, key, index);
        }
    }
}

void CSeq_annot_Info::x_InitFeatKeys(CTSE_Info& tse)
{
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    // Leaves a tenth more room than there are features, since some give more than one key: 200
    // features reserve 220 places. This is only a size hint.
    m_ObjectStore.ReserveMapSize(size_t(infos.size() * 1.1));
    CTSEAnnotObjectMapper mapper(tse, GetName());
    // The reference is held in a local variable so that the raw pointer taken from it stays valid
    // through the whole loop.
    CConstRef<CMasterSeqSegments> master_ref = tse.GetMasterSeqSegments();
    const CMasterSeqSegments* master = master_ref.GetPointer();
    CAnnotObject_Info::TMaps hrmaps;
    SAnnotObject_Index index;
    for (auto& info : infos) {
        if (info.IsRemoved()) {
            continue;
        }
        size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
        info.GetMaps(hrmaps, master);
        // The index carries the address of the record, not a copy, so a mapped record must stay
        // where it is in the store.
        index.m_ObjectInfo = &info;
        index.m_LocationIndex = 0;
        const CSeq_feat& feat = info.GetFeat();
        bool partial = feat.IsSetPartial() && feat.GetPartial();
        x_AddKeys(mapper, info, hrmaps, index, true, partial, true, true, 1);
        x_UpdateObjectKeys(info, keys_begin);
        // Besides its location, a feature can be found by its ids and gene names, which are
        // registered in the TSE separately from the range keys.
        x_MapFeatIds(info);
    }
}

// Works like x_InitFeatKeys, but graphs are entered for both strands, circular locations are not
// split, and there are no ids to register.
void CSeq_annot_Info::x_InitGraphKeys(CTSE_Info& tse)
{
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    m_ObjectStore.ReserveMapSize(infos.size());
    CTSEAnnotObjectMapper mapper(tse, GetName());
    CConstRef<CMasterSeqSegments> master_ref = tse.GetMasterSeqSegments();
    const CMasterSeqSegments* master = master_ref.GetPointer();
    CAnnotObject_Info::TMaps hrmaps;
    SAnnotObject_Index index;
    for (auto& info : infos) {
        if (info.IsRemoved()) {
            continue;
        }
        size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
        info.GetMaps(hrmaps, master);
        index.m_ObjectInfo = &info;
        index.m_LocationIndex = 0;
        x_AddKeys(mapper, info, hrmaps, index, false, false, false, true, 2);
        x_UpdateObjectKeys(info, keys_begin);
    }
}

void CSeq_annot_Info::x_InitAlignKeys(CTSE_Info& tse)
{
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    m_ObjectStore.ReserveMapSize(infos.size());
    CTSEAnnotObjectMapper mapper(tse, GetName());
    CConstRef<CMasterSeqSegments> master_ref = tse.GetMasterSeqSegments();
    const CMasterSeqSegments* master = master_ref.GetPointer();
    for (auto& info : infos) {
        if (info.IsRemoved()) {
            continue;
        }
        size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
        x_AddAlignKeys(info, info.GetAlign(), master, mapper);
        // Called once after the recursion, so all keys from the parts of a discontinuous alignment
        // go to the one record that stands for the whole alignment.
        x_UpdateObjectKeys(info, keys_begin);
    }
}

// A discontinuous alignment is taken apart down to its simple parts, and each part adds its own
// keys for the same record. An empty set of parts adds none. The location index starts again from
// 0 in each part.
void CSeq_annot_Info::x_AddAlignKeys(CAnnotObject_Info& info, const CSeq_align& align,
                                     const CMasterSeqSegments* master,
                                     CTSEAnnotObjectMapper& mapper)
{
    if (align.GetSegs().IsDisc()) {
        for (const auto& sub : align.GetSegs().GetDisc().Get()) {
            x_AddAlignKeys(info, *sub, master, mapper);
        }
        return;
    }
    CAnnotObject_Info::TMaps hrmaps;
    CAnnotObject_Info::x_ProcessAlign(hrmaps, align, master);
    SAnnotObject_Index index;
    index.m_ObjectInfo = &info;
    x_AddKeys(mapper, info, hrmaps, index, false, false, false, true, 3);
}

void CSeq_annot_Info::x_InitLocsKeys(CTSE_Info& tse)
{
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    // several locations of one set get no keys at all
    if (infos.size() != 1 || infos.front().IsRemoved()) {
        return;
    }
    CAnnotObject_Info& info = infos.front();
    CTSEAnnotObjectMapper mapper(tse, GetName());
    CAnnotObject_Info::TMaps hrmaps;
    info.GetMaps(hrmaps, tse.GetMasterSeqSegments().GetPointer());
    SAnnotObject_Index index;
    index.m_ObjectInfo = &info;
    size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
    x_AddKeys(mapper, info, hrmaps, index, false, false, false, false, 4);
    x_UpdateObjectKeys(info, keys_begin);
}

void CSeq_annot_Info::x_InitFeatTableKeys(CTSE_Info& tse)
{
    const CSeqTableInfo& table = *m_FeatTableInfo;
    SAnnotObjectsIndex::TObjectInfos& infos = m_ObjectStore.GetObjectInfos();
    CTSEAnnotObjectMapper mapper(tse, GetName());
    CConstRef<CMasterSeqSegments> master_ref = tse.GetMasterSeqSegments();
    const CMasterSeqSegments* master = master_ref.GetPointer();
    CAnnotObject_Info::TMaps hrmaps;
    SAnnotObject_Index index;
    // Such a table has no indexed rows; its one record is found by the location of the whole
    // table. Without a table location it gets no keys.
    if (!table.IsFeatTable()) {
        m_ObjectStore.ReserveMapSize(1);
        CConstRef<CSeq_loc> loc = table.GetTableLocation();
        if (infos.empty() || !loc) {
            return;
        }
        CAnnotObject_Info& info = infos.front();
        size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
        hrmaps.resize(1);
        hrmaps[0].clear();
        hrmaps[0].SetMasterSeq(CRef<CMasterSeqSegments>(const_cast<CMasterSeqSegments*>(master)));
        hrmaps[0].AddLocation(*loc);
        index.m_ObjectInfo = &info;
        index.m_LocationIndex = 0;
        x_AddKeys(mapper, info, hrmaps, index, true, false, true, false, 7);
        x_UpdateObjectKeys(info, keys_begin);
        return;
    }
    m_ObjectStore.ReserveMapSize(infos.size());
    for (auto& info : infos) {
        size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
        index.m_ObjectInfo = &info;
        index.m_LocationIndex = 0;
        // Cleared by hand because the whole-table branch maps its key directly, without x_AddKeys,
        // and would otherwise pass on the ranges of an earlier row.
        index.m_DetailRanges.Reset();
        // One key covers all rows of a sorted table. The table location has to be an interval, as
        // its id is read through GetInt. Which rows really match is found out later by
        // StartSortedIterator.
        if (info.GetAnnotIndex() == CAnnotObject_Info::kWholeTableIndex) {
            const CSeq_loc& loc = *table.GetTableLocation();
            SAnnotObject_Key key;
            key.m_IdHandle = CSeq_id_Handle::GetHandle(loc.GetInt().GetId());
            key.m_SeqRange = loc.GetTotalRange();
            index.m_IndexFlags = SAnnotObject_Index::fIndex_StrandBoth;
            x_Map(mapper, key, index);
            x_UpdateObjectKeys(info, keys_begin);
            continue;
        }
        size_t row = size_t(info.GetAnnotIndex());
        // A disabled row keeps its record, so the row numbers still fit, but gets no keys and is
        // not found by a search.
        if (info.IsRemoved() || table.IsDisabled(row)) {
            continue;
        }
        bool partial = table.IsPartial(row);
        // The position in this array becomes the location index in the key: 0 for the location, 1
        // for the product. A column group that is not set is skipped.
        const CSeqTableLocColumns* groups[2] = { &table.GetLocation(), &table.GetProduct() };
        for (Uint2 g = 0; g < 2; ++g) {
            const CSeqTableLocColumns& group = *groups[g];
            if (!group.IsSet()) {
                continue;
            }
            index.m_LocationIndex = g;
            // Rows with full location objects take the general way through x_AddKeys, which may
            // produce several keys. Simple columns give exactly one range, so the key is filled
            // straight from them without building a location.
            if (group.IsRealLoc()) {
                hrmaps.resize(1);
                hrmaps[0].clear();
                hrmaps[0].SetMasterSeq(CRef<CMasterSeqSegments>(const_cast<CMasterSeqSegments*>(master)));
                hrmaps[0].AddLocation(*group.GetLoc(row));
                x_AddKeys(mapper, info, hrmaps, index, true, partial, true, false, 8);
            }
            else {
                SAnnotObject_Key key;
                group.SetTableKeyAndIndex(row, key, index);
                index.m_DetailRanges.Reset();
                // Added after SetTableKeyAndIndex, which is given the index to fill, so that the
                // flag joins what was set there.
                if (partial) {
                    index.m_IndexFlags |= SAnnotObject_Index::fIndex_Partial;
                }
                x_Map(mapper, key, index);
            }
        }
        x_UpdateObjectKeys(info, keys_begin);
    }
}

// ---- feature tables

CSeq_annot_SortedIter::CSeq_annot_SortedIter(void)
    : m_SearchRange(TRange::GetEmpty()), m_Row(0), m_RowEnd(0),
      m_RowRange(TRange::GetEmpty())
{
}

// Moves on to the next enabled row that overlaps the search range, starting with the current one.
// Ends are exclusive: for a search from 100 up to 200, a row covering 80-99 is skipped and one
// starting at 199 is taken. A row starting at 200 ends the search, as rows are in start order and
// no later one can fit; m_RowEnd is then pulled back to m_Row, which marks the end.
void CSeq_annot_SortedIter::x_Settle(void)
{
    while (m_Row < m_RowEnd) {
        if (m_TableInfo->IsDisabled(m_Row)) {
            ++m_Row;
            continue;
        }
        m_RowRange = m_TableInfo->GetLocation().GetRange(m_Row);
        if (m_RowRange.GetFrom() >= m_SearchRange.GetToOpen()) {
            m_RowEnd = m_Row;
            return;
        }
        if (m_RowRange.GetToOpen() > m_SearchRange.GetFrom()) {
            return;
        }
        ++m_Row;
    }
}

bool CSeq_annot_Info::IsSortedTable(void) const
{
    return m_FeatTableInfo && m_FeatTableInfo->IsSorted();
}

// Finds the first row that can reach the range. No row is longer than the table's maximum length,
// so rows starting more than that before the range are left out. For a range from 1000 and a
// maximum of 50, bisection looks for the first start of 950 or more. That bound lets in a few rows
// that end too early, and x_Settle skips them. Call it only for a sorted table.
CSeq_annot_SortedIter CSeq_annot_Info::StartSortedIterator(CRange<TSeqPos> range) const
{
    const CSeqTableInfo& table = *m_FeatTableInfo;
    TSeqPos max_length = TSeqPos(table.GetSortedMaxLength());
    // Positions are unsigned, so the subtraction is made only when it cannot go below 0.
    TSeqPos min_start = range.GetFrom() > max_length ? range.GetFrom() - max_length : 0;
    size_t rows = size_t(table.GetTable().GetNum_rows());
    // Rows are in start order: bisect for the first one that may reach the range.
    size_t lo = 0, hi = rows;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (table.GetLocation().GetFrom(mid) < min_start) {
            lo = mid + 1;
        }
        else {
            hi = mid;
        }
    }
    CSeq_annot_SortedIter iter;
    iter.m_SearchRange = range;
    iter.m_TableInfo.Reset(&table);
    iter.m_Row = lo;
    iter.m_RowEnd = rows;
    iter.x_Settle();
    return iter;
}

bool CSeq_annot_Info::MatchBitFilter(const SAnnotSelector& sel,
                                     const CSeq_annot_SortedIter& iter) const
{
    return m_FeatTableInfo->MatchBitFilter(sel, iter.GetRow());
}

// For records of table rows, where the annotation index is the row number.
bool CSeq_annot_Info::IsTableFeatPartial(const CAnnotObject_Info& info) const
{
    return m_FeatTableInfo->IsPartial(size_t(info.GetAnnotIndex()));
}

void CSeq_annot_Info::UpdateTableFeat(CRef<CSeq_feat>& seq_feat, CRef<CSeq_point>& seq_pnt,
                                      CRef<CSeq_interval>& seq_int,
                                      const CAnnotObject_Info& info) const
{
    m_FeatTableInfo->UpdateSeq_feat(size_t(info.GetAnnotIndex()), seq_feat, seq_pnt, seq_int);
}

void CSeq_annot_Info::UpdateTableFeatLocation(CRef<CSeq_loc>& seq_loc,
                                              CRef<CSeq_point>& seq_pnt,
                                              CRef<CSeq_interval>& seq_int,
                                              const CAnnotObject_Info& info) const
{
    m_FeatTableInfo->GetLocation().UpdateSeq_loc(size_t(info.GetAnnotIndex()),
                                                 seq_loc, seq_pnt, seq_int);
}

void CSeq_annot_Info::UpdateTableFeatProduct(CRef<CSeq_loc>& seq_loc,
                                             CRef<CSeq_point>& seq_pnt,
                                             CRef<CSeq_interval>& seq_int,
                                             const CAnnotObject_Info& info) const
{
    m_FeatTableInfo->GetProduct().UpdateSeq_loc(size_t(info.GetAnnotIndex()),
                                                seq_loc, seq_pnt, seq_int);
}

// The index has two meanings: a position in the SNP table when there is one, else a row of the
// feature table. For an SNP, the first allele index tells whether there is a label.
// TableFeat_GetLabel makes the same choice, so the two must be changed together.
bool CSeq_annot_Info::TableFeat_HasLabel(TAnnotIndex index) const
{
    if (m_SnpTable) {
        const SSNP_Info& snp = *(m_SnpTable->begin() + index);
        return snp.m_AllelesIndices[0] != SSNP_Info::kNo_AlleleIndex;
    }
    return m_FeatTableInfo->HasLabel(size_t(index));
}

std::string CSeq_annot_Info::TableFeat_GetLabel(TAnnotIndex index) const
{
    if (m_SnpTable) {
        return (m_SnpTable->begin() + index)->GetLabel(*m_SnpTable);
    }
    return m_FeatTableInfo->GetLabel(size_t(index));
}

// Adds the keys of one object to an index that is already built. It returns without effect when
// the index is dirty, not yet built or there is no TSE, because the full build will then cover the
// object. New keys go at the end of the store, so the key ranges held by other records do not
// move.
void CSeq_annot_Info::x_MapAnnotObject(CAnnotObject_Info& info)
{
    if (x_DirtyAnnotIndex() || !m_ObjectStore.IsIndexed() || !HasTSE_Info()) {
        return;
    }
    CTSE_Info& tse = GetTSE_Info();
    // The guard starts unlocked because a TSE need not have a data source. Where there is one, its
    // lock is taken before the annotation lock of the TSE. x_UnmapAnnotObject uses the same order,
    // and code that took the two the other way round could deadlock with it.
    CDSAnnotLockWriteGuard ds_guard(CDSAnnotLockWriteGuard::eNotLocked);
    if (HasDataSource()) {
        ds_guard.Guard(GetDataSource());
    }
    CMutexGuard guard(tse.GetAnnotLock());
    CTSEAnnotObjectMapper mapper(tse, GetName());
    size_t keys_begin = m_ObjectStore.GetObjectKeys().size();
    CAnnotObject_Info::TMaps hrmaps;
    info.GetMaps(hrmaps, tse.GetMasterSeqSegments().GetPointer());
    SAnnotObject_Index index;
    index.m_ObjectInfo = &info;
    x_AddKeys(mapper, info, hrmaps, index, true, false, true, true, 5);
    x_UpdateObjectKeys(info, keys_begin);
    if (info.IsFeat()) {
        x_MapFeatIds(info);
    }
}

// Reverses x_MapAnnotObject for one object, under the same conditions and locks. The keys of a
// range stay in the store unused, because other records refer to their own keys by position.
void CSeq_annot_Info::x_UnmapAnnotObject(CAnnotObject_Info& info)
{
    if (x_DirtyAnnotIndex() || !m_ObjectStore.IsIndexed() || !HasTSE_Info()) {
        return;
    }
    CTSE_Info& tse = GetTSE_Info();
    CDSAnnotLockWriteGuard ds_guard(CDSAnnotLockWriteGuard::eNotLocked);
    if (HasDataSource()) {
        ds_guard.Guard(GetDataSource());
    }
    CMutexGuard guard(tse.GetAnnotLock());
    const CAnnotName& name = GetName();
    CTSE_Info::TAnnotObjs& objs = tse.x_SetAnnotObjs(name);
    if (info.HasSingleKey()) {
        if (tse.x_UnmapAnnotObject(objs, name, info, info.GetKey())) {
            tse.x_RemoveAnnotObjs(name);
        }
    }
    else {
        for (size_t i = info.GetKeysBegin(); i < info.GetKeysEnd(); ++i) {
            if (tse.x_UnmapAnnotObject(objs, name, info, m_ObjectStore.GetKey(i))) {
                tse.x_RemoveAnnotObjs(name);
                // Once the map of the name is removed, objs no longer refers to a valid map, so
                // the loop has to stop here.
                break;
            }
        }
    }
    // an object without keys leaves no empty map of the name behind
    const CTSE_Info::TAnnotObjs* left = tse.x_GetAnnotObjs(name);
    if (left && left->empty()) {
        tse.x_RemoveAnnotObjs(name);
    }
    // Clears the record's link to its keys, so that they cannot be taken out a second time.
    info.ResetKey();
    if (info.IsFeat()) {
        x_UnmapFeatIds(info);
    }
}

void CSeq_annot_Info::x_RemapAnnotObject(CAnnotObject_Info& info)
{
    // Has to come first: mapping overwrites the keys kept in the record, which are needed to find
    // the old entries.
    x_UnmapAnnotObject(info);
    x_MapAnnotObject(info);
}

// Takes the whole annotation out of the TSE. Feature ids are removed record by record, while the
// range keys go in one call that reads them from the store, so the store may be cleared only after
// that.
void CSeq_annot_Info::x_UnmapAnnotObjects(CTSE_Info& tse)
{
    if (m_SnpTable) {
        m_SnpTable->x_UnmapAnnotObjects(tse);
    }
    if (m_ObjectStore.IsEmpty()) {
        return;
    }
    if (m_SeqAnnot->IsSetData() && m_SeqAnnot->GetData().IsFtable()) {
        for (auto& info : m_ObjectStore.GetObjectInfos()) {
            x_UnmapFeatIds(info);
        }
    }
    tse.x_UnmapAnnotObjects(m_ObjectStore);
    m_ObjectStore.Clear();
}

// feature ids

void CSeq_annot_Info::x_FeatIds(CAnnotObject_Info& info, bool map)
{
    if (info.IsRemoved() || !info.m_ObjectPos || !HasTSE_Info()) {
        return;
    }
    const CSeq_feat& feat = info.GetFeat();
    // One walk serves both directions, so mapping and unmapping visit the same ids in the same
    // way. An id kind added for one is thereby handled for the other too.
    auto by_id = [&](const CFeat_id& id, EFeatIdType type) {
        if (map) x_MapFeatById(id, info, type);
        else x_UnmapFeatById(id, info, type);
    };
    if (feat.IsSetId()) {
        by_id(feat.GetId(), eFeatIdType_Id);
    }
    if (feat.IsSetIds()) {
        for (const auto& id : feat.GetIds()) {
            by_id(*id, eFeatIdType_Id);
        }
    }
    if (feat.GetData().IsGene()) {
        if (map) x_MapFeatByGene(feat.GetData().GetGene(), info);
        else x_UnmapFeatByGene(feat.GetData().GetGene(), info);
    }
    if (feat.IsSetXref()) {
        for (const auto& xref : feat.GetXref()) {
            // Cross-references that carry only data and no id have nothing to index.
            if (xref->IsSetId()) {
                by_id(xref->GetId(), eFeatIdType_Xref);
            }
        }
    }
}

void CSeq_annot_Info::x_MapFeatIds(CAnnotObject_Info& info)
{
    x_FeatIds(info, true);
}

void CSeq_annot_Info::x_UnmapFeatIds(CAnnotObject_Info& info)
{
    x_FeatIds(info, false);
}

void CSeq_annot_Info::x_MapFeatById(const CFeat_id& id, CAnnotObject_Info& info,
                                    EFeatIdType id_type)
{
    // only local ids are indexed
    if (id.IsLocal()) {
        GetTSE_Info().x_MapFeatById(id.GetLocal(), info, id_type);
    }
}

void CSeq_annot_Info::x_UnmapFeatById(const CFeat_id& id, CAnnotObject_Info& info,
                                      EFeatIdType id_type)
{
    if (id.IsLocal()) {
        GetTSE_Info().x_UnmapFeatById(id.GetLocal(), info, id_type);
    }
}

// The locus is used if set, and the description only in its place; the locus tag is entered in
// addition, told apart by the true flag. A gene with locus "abcA", a description and tag "T_01"
// gives two entries, "abcA" and "T_01". x_UnmapFeatByGene must follow the same choices, or entries
// would be left behind.
void CSeq_annot_Info::x_MapFeatByGene(const CGene_ref& gene, CAnnotObject_Info& info)
{
    if (gene.IsSetLocus()) {
        GetTSE_Info().x_MapFeatByLocus(gene.GetLocus(), false, info);
    }
    else if (gene.IsSetDesc()) {
        GetTSE_Info().x_MapFeatByLocus(gene.GetDesc(), false, info);
    }
    if (gene.IsSetLocus_tag()) {
        GetTSE_Info().x_MapFeatByLocus(gene.GetLocus_tag(), true, info);
    }
}

void CSeq_annot_Info::x_UnmapFeatByGene(const CGene_ref& gene, CAnnotObject_Info& info)
{
    if (gene.IsSetLocus()) {
        GetTSE_Info().x_UnmapFeatByLocus(gene.GetLocus(), false, info);
    }
    else if (gene.IsSetDesc()) {
        GetTSE_Info().x_UnmapFeatByLocus(gene.GetDesc(), false, info);
    }
    if (gene.IsSetLocus_tag()) {
        GetTSE_Info().x_UnmapFeatByLocus(gene.GetLocus_tag(), true, info);
    }
}

namespace {

bool s_IsLocal(const CFeat_id& fid, const CObject_id& id)
{
    return fid.IsLocal() && fid.GetLocal().Equals(id);
}

} // namespace

// Changes the feature and the id index together, without touching the range keys. The id is
// copied, so the caller's object is not shared. The record must be that of a feature.
void CSeq_annot_Info::AddFeatId(TAnnotIndex index, const CObject_id& id,
                                EFeatIdType id_type)
{
    CAnnotObject_Info& info = x_GetInfo(index);
    CRef<CFeat_id> fid(new CFeat_id);
    fid->SetLocal().Assign(id);
    if (HasTSE_Info()) {
        x_MapFeatById(*fid, info, id_type);
    }
    CSeq_feat& feat = *info.x_GetRef<CSeq_feat>();
    if (id_type == eFeatIdType_Xref) {
        CRef<CSeqFeatXref> xref(new CSeqFeatXref);
        xref->SetId(*fid);
        feat.SetXref().push_back(xref);
    }
    else if (feat.IsSetId()) {
        feat.SetIds().push_back(fid);
    }
    else {
        feat.SetId(*fid);
    }
}

// Removes one matching local id for each call, so an id that occurs twice needs two calls. The
// single id field is tried before the ids list. If nothing matches, it throws before the index is
// touched.
void CSeq_annot_Info::RemoveFeatId(TAnnotIndex index, const CObject_id& id,
                                   EFeatIdType id_type)
{
    CAnnotObject_Info& info = x_GetInfo(index);
    CSeq_feat& feat = *info.x_GetRef<CSeq_feat>();
    bool removed = false;
    if (id_type == eFeatIdType_Xref) {
        if (feat.IsSetXref()) {
            CSeq_feat::TXref& xrefs = feat.SetXref();
            for (auto it = xrefs.begin(); it != xrefs.end(); ++it) {
                if ((*it)->IsSetId() && s_IsLocal((*it)->GetId(), id)) {
                    xrefs.erase(it);
                    removed = true;
                    break;
                }
            }
            // A list that became empty is reset, so that the field reads as not set instead of set
            // with no entries.
            if (removed && xrefs.empty()) {
                feat.ResetXref();
            }
        }
    }
    else if (feat.IsSetId() && s_IsLocal(feat.GetId(), id)) {
        feat.ResetId();
        removed = true;
    }
    else if (feat.IsSetIds()) {
        CSeq_feat::TIds& ids = feat.SetIds();
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            if (s_IsLocal(**it, id)) {
                ids.erase(it);
                removed = true;
                break;
            }
        }
        if (removed && ids.empty()) {
            feat.ResetIds();
        }
    }
    if (!removed) {
        VORN_THROW(CAnnotException, eFindFailed,
                   "CSeq_feat_EditHandle::RemoveFeatId: Feat-id not found");
    }
    if (HasTSE_Info()) {
        // A new Feat-id is made for the index call because the one in the feature has already been
        // removed.
        CFeat_id fid;
        fid.SetLocal().Assign(id);
        x_UnmapFeatById(fid, info, id_type);
    }
}

void CSeq_annot_Info::ClearFeatIds(TAnnotIndex index, EFeatIdType id_type)
{
    CAnnotObject_Info& info = x_GetInfo(index);
    CSeq_feat& feat = *info.x_GetRef<CSeq_feat>();
    bool indexed = HasTSE_Info();
    if (id_type == eFeatIdType_Xref) {
        if (feat.IsSetXref()) {
            // The index entries have to go first, since the ids to take out are read from the
            // feature itself. Only local ids were ever indexed, so others are dropped from the
            // feature without a call to the index.
            for (const auto& xref : feat.GetXref()) {
                if (indexed && xref->IsSetId() && xref->GetId().IsLocal()) {
                    x_UnmapFeatById(xref->GetId(), info, id_type);
                }
            }
            // entries without an id go too
            feat.ResetXref();
        }
    }
    else if (feat.IsSetId() && feat.GetId().IsLocal()) {
        if (indexed) {
            x_UnmapFeatById(feat.GetId(), info, id_type);
        }
        feat.ResetId();
    }
    else if (feat.IsSetIds()) {
        for (const auto& fid : feat.GetIds()) {
            if (indexed && fid->IsLocal()) {
                x_UnmapFeatById(*fid, info, id_type);
            }
        }
        feat.ResetIds();
    }
}

} // namespace objects
} // namespace vorn
