/*
 * Defines the base class for sources of sequence data, the makers that build such loaders, and the
 * typed result of registering one. A maker carries the loader's name and a slot for the untyped
 * registration result, and SRegisterLoaderInfo::Set turns such a result into a pointer of the
 * concrete loader class. Queries about a sequence id come in a plain form, for some properties in
 * a form that also says whether the id was found, and for many in a bulk form over vectors. Blobs
 * are named by CBlobId objects and handed out as CTSE_Lock values.
 */
#ifndef OBJMGR___DATA_LOADER__HPP
#define OBJMGR___DATA_LOADER__HPP

/// @file data_loader.hpp
/// The contract between the object manager and the places sequence data
/// come from.

#include <objmgr/blob_id.hpp>
#include <objmgr/annot_name.hpp>
#include <objmgr/impl/tse_lock.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <corelib/range.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CDataSource;
class CObjectManager;
class CTSE_Chunk_Info;
class CBioseq_Info;
class IEditSaver;
struct SAnnotSelector;

// Declared ahead of its definition because the maker and the registration structures hold pointers
// to it.
class CDataLoader;

/// What makes a loader when it is first registered.
class CLoaderMaker_Base
{
public:
    virtual CDataLoader* CreateLoader(void) const = 0;
    virtual ~CLoaderMaker_Base(void) {}

    // The pointer has the base type because a maker's base knows no concrete loader; the two
    // members match the arguments of SRegisterLoaderInfo::Set.
    struct SLoaderRegistration {
        SLoaderRegistration(void) : m_Loader(0), m_Created(false) {}
        CDataLoader* m_Loader;
        bool         m_Created;
    };

    // This base leaves the name empty, so a derived maker has to fill it. It is known before any
    // loader exists, so a lookup by name need not build one.
    std::string       m_Name;
    SLoaderRegistration m_Registration;
};

/// The typed registration result a loader class returns.
template<class TLoader>
struct SRegisterLoaderInfo
{
    SRegisterLoaderInfo(void) : m_Loader(0), m_Created(false) {}
    void Set(CDataLoader* loader, bool created);
    TLoader* GetLoader(void) const { return m_Loader; }
    bool IsCreated(void) const { return m_Created; }

    // A plain pointer that keeps no reference, so this result does not hold the loader alive.
    TLoader* m_Loader;
    bool     m_Created;
};

/// The usual maker: the loader class's GetLoaderNameFromArgs names it,
/// its constructor over (name, parameter) makes it.
template<class TDataLoader, class TParam>
class CParamLoaderMaker : public CLoaderMaker_Base
{
public:
    explicit CParamLoaderMaker(TParam param) : m_Param(param)
    {
        // Called on the class, so GetLoaderNameFromArgs must be static. The name comes from the
        // parameter, so different parameters can give different names and thus separate loaders.
        m_Name = TDataLoader::GetLoaderNameFromArgs(param);
    }
    CDataLoader* CreateLoader(void) const override
    {
        // The loader gets the very name the maker holds, which keeps the two equal.
        return new TDataLoader(m_Name, m_Param);
    }
protected:
    // Kept because CreateLoader may run long after the constructor. If TParam is a pointer, what
    // it points to must live until then.
    TParam m_Param;
};

// No method is pure virtual, so a derived loader overrides just the queries it can answer.
class CDataLoader : public CObject
{
public:
    // These are consecutive numbers, not bits, so two choices cannot be combined; a mixed request
    // needs SRequestDetails.
    enum EChoice {
        eLoadBlob,
        eLoadBioseq,
        eLoadCore,
        eLoadBioseqCore,
        eLoadSequence,
        eLoadFeatures,
        eLoadGraphs,
        eLoadAligns,
        eLoadAnnots,
        eLoadExtFeatures,
        eLoadExtGraphs,
        eLoadExtAligns,
        eLoadExtAnnots,
        eLoadOrphanAnnots,
        eLoadAll
    };
    // Each state is a bit of its own, so a blob can be in several at once: temporarily suppressed
    // and dead is 1 | 4 = 5. Test with &, not with ==.
    enum EBlobState {
        fBlobState_SuppressedTemp = 1,
        fBlobState_SuppressedPerm = 2,
        fBlobState_Dead           = 4,
        fBlobState_NoData         = 32,
        fBlobState_Conflict       = 64,
        fBlobState_NotFound       = 128
    };
    typedef int TBlobState;
    typedef int TBlobVersion;
    typedef int TPriority;
    typedef std::set<CTSE_Lock> TTSE_LockSet;
    typedef CTSE_Lock TTSE_Lock;
    typedef CConstRef<CBlobId> TBlobId;
    typedef CRef<CTSE_Chunk_Info> TChunk;
    typedef std::vector<TChunk> TChunkSet;
    typedef std::vector<CSeq_id_Handle> TIds;
    // The elements of vector<bool> are packed bits, so threads writing different elements of one
    // vector still need a lock, and an element cannot be bound to a bool&.
    typedef std::vector<bool> TLoaded;
    typedef std::vector<CSeq_id_Handle> TSeq_id_Handles;
    typedef std::vector<TGi> TGis;
    typedef std::vector<std::string> TLabels;
    typedef std::vector<int> TTaxIds;
    typedef std::vector<TSeqPos> TSequenceLengths;
    typedef std::vector<CSeq_inst::TMol> TSequenceTypes;
    typedef std::vector<int> TSequenceStates;
    typedef std::vector<int> TSequenceHashes;
    typedef std::vector<bool> THashKnown;
    // The keys are the ids asked for. GetBlobs returns nothing and takes this map by reference, so
    // its answers go into the mapped lock sets.
    typedef std::map<CSeq_id_Handle, TTSE_LockSet> TTSE_LockSets;

    struct SRequestDetails {
        typedef CRange<TSeqPos> TRange;
        typedef std::set<SAnnotTypeSelector> TAnnotTypesSet;
        typedef std::map<CAnnotName, TAnnotTypesSet> TAnnotSet;
        // Bits again: main and external together are 1 | 2 = 3, and fBlobAnnots_All is 1 | 2 | 4 =
        // 7. A new bit must be added to the All value too.
        enum EBlobAnnots {
            fBlobAnnots_Main     = 1,
            fBlobAnnots_External = 2,
            fBlobAnnots_Orphan   = 4,
            fBlobAnnots_All      = 7
        };
        typedef int TAnnotBlobTypes;

        // The int has to be cleared by hand; with 0 no kind of annotation blob is requested until
        // a bit is set.
        SRequestDetails(void) : m_AnnotBlobTypes(0) {}

        TRange          m_SeqMapRange;
        TRange          m_SeqDataRange;
        TAnnotSet       m_AnnotTypes;
        TAnnotBlobTypes m_AnnotBlobTypes;
    };

    struct SAccVerFound {
        SAccVerFound(void) : found(false) {}
        bool           found;
        CSeq_id_Handle accession;
    };
    // The flag separates an unknown id (found false) from a known sequence without a gi (found
    // true, gi 0). GetGi returns a bare number and cannot tell these apart.
    struct SGiFound {
        SGiFound(void) : found(false), gi(0) {}
        bool found;
        TGi  gi;
    };
    struct STypeFound {
        STypeFound(void) : found(false), mol_type(CSeq_inst::eMol_not_set) {}
        bool            found;
        CSeq_inst::TMol mol_type;
    };
    // Three outcomes are possible: not found; found with hash_known false; and found with a known
    // hash, which may itself be 0.
    struct SHashFound {
        SHashFound(void) : found(false), hash_known(false), hash(0) {}
        bool found;
        bool hash_known;
        int  hash;
    };

    CDataLoader(void);
    explicit CDataLoader(const std::string& loader_name);
    virtual ~CDataLoader(void);

    virtual TTSE_LockSet GetRecords(const CSeq_id_Handle& idh, EChoice choice);
    virtual TTSE_LockSet GetDetailedRecords(const CSeq_id_Handle& idh,
                                            const SRequestDetails& details);
    virtual TTSE_LockSet GetExternalRecords(const CBioseq_Info& bioseq);
    virtual TTSE_LockSet GetOrphanAnnotRecords(const CSeq_id_Handle& idh,
                                               const SAnnotSelector* sel);
    virtual TTSE_LockSet GetExternalAnnotRecords(const CSeq_id_Handle& idh,
                                                 const SAnnotSelector* sel);
    virtual TTSE_LockSet GetExternalAnnotRecords(const CBioseq_Info& bioseq,
                                                 const SAnnotSelector* sel);
    virtual void GetIds(const CSeq_id_Handle& idh, TIds& ids);
    virtual CSeq_id_Handle GetAccVer(const CSeq_id_Handle& idh);
    virtual SAccVerFound GetAccVerFound(const CSeq_id_Handle& idh);
    virtual TGi GetGi(const CSeq_id_Handle& idh);
    virtual SGiFound GetGiFound(const CSeq_id_Handle& idh);
    virtual std::string GetLabel(const CSeq_id_Handle& idh);
    virtual int GetTaxId(const CSeq_id_Handle& idh);
    virtual TSeqPos GetSequenceLength(const CSeq_id_Handle& idh);
    virtual CSeq_inst::TMol GetSequenceType(const CSeq_id_Handle& idh);
    virtual STypeFound GetSequenceTypeFound(const CSeq_id_Handle& idh);
    virtual int GetSequenceState(const CSeq_id_Handle& idh);
    virtual int GetSequenceHash(const CSeq_id_Handle& idh);
    virtual SHashFound GetSequenceHashFound(const CSeq_id_Handle& idh);
    virtual void GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret);
    virtual void GetGis(const TIds& ids, TLoaded& loaded, TGis& ret);
    virtual void GetLabels(const TIds& ids, TLoaded& loaded, TLabels& ret);
    virtual void GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret);
    virtual void GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                                    TSequenceLengths& ret);
    virtual void GetSequenceTypes(const TIds& ids, TLoaded& loaded,
                                  TSequenceTypes& ret);
    virtual void GetSequenceStates(const TIds& ids, TLoaded& loaded,
                                   TSequenceStates& ret);
    // The extra vector plays the part of SHashFound::hash_known, since no int value is set aside
    // to mean an unknown hash.
    virtual void GetSequenceHashes(const TIds& ids, TLoaded& loaded,
                                   TSequenceHashes& ret, THashKnown& known);
    virtual void GetBlobs(TTSE_LockSets& tse_sets);
    virtual TBlobId GetBlobId(const CSeq_id_Handle& idh);
    // The text does not show the class of an id: an int id 5 and a string id "5" both print as
    // "5". The loader therefore has to decide which class to build.
    virtual TBlobId GetBlobIdFromString(const std::string& str) const;
    virtual TBlobVersion GetBlobVersion(const CBlobIdKey& id);
    virtual bool CanGetBlobById(void) const;
    virtual TTSE_Lock GetBlobById(const CBlobIdKey& blob_id);
    virtual SRequestDetails ChoiceToDetails(EChoice choice) const;
    // Goes the other way from ChoiceToDetails but loses detail, as one EChoice has no room for
    // ranges or annotation names.
    virtual EChoice DetailsToChoice(const SRequestDetails::TAnnotSet& annots) const;
    virtual EChoice DetailsToChoice(const SRequestDetails& details) const;
    // The CRef is passed by value, so the chunk stays alive for the whole call even if the
    // caller's reference goes away.
    virtual void GetChunk(TChunk chunk_info);
    virtual void GetChunks(const TChunkSet& chunks);
    virtual void DropTSE(CRef<CTSE_Info> tse_info);
    virtual TTSE_Lock ResolveConflict(const CSeq_id_Handle& id,
                                      const TTSE_LockSet& tse_set);
    virtual void GC(void);
    // IEditSaver is declared only later in the include chain of a user: code that calls or
    // overrides this needs edit_saver.hpp.
    virtual CRef<IEditSaver> GetEditSaver(void) const;
    virtual TPriority GetDefaultPriority(void) const;
    virtual Uint4 EstimateLoadBytes(const CTSE_Chunk_Info& chunk) const;
    virtual double EstimateLoadSeconds(const CTSE_Chunk_Info& chunk, Uint4 bytes) const;
    virtual unsigned GetDefaultBlobCacheSizeLimit(void) const;

    // Changes this string alone; a maker or a registry holding the old name is not told.
    void SetName(const std::string& loader_name) { m_Name = loader_name; }
    std::string GetName(void) const { return m_Name; }
    // Keeps the bare address and no reference, so the data source must outlive its use through
    // this loader.
    void SetTargetDataSource(CDataSource& data_source) { m_DataSource = &data_source; }
    CDataSource* GetDataSource(void) const { return m_DataSource; }

    bool SequenceExists(const CSeq_id_Handle& idh);
    TTSE_LockSet GetRecordsNoBlobState(const CSeq_id_Handle& idh, EChoice choice);

    // Returns nothing; the maker is taken by non-const reference and has m_Registration for the
    // outcome. The default flag is an int because an enum nested in CObjectManager cannot be named
    // while that class is only declared.
    static void RegisterInObjectManager(CObjectManager& om,
                                        CLoaderMaker_Base& loader_maker,
                                        int is_default, TPriority priority);

private:
    CDataLoader(const CDataLoader&) = delete;
    CDataLoader& operator=(const CDataLoader&) = delete;

    // the first Bioseq of the id in the blobs the loader gives for it
    CConstRef<CBioseq_Info> x_FindMatchingBioseq(const CSeq_id_Handle& idh,
                                                 CTSE_Lock* tse = 0);

    std::string  m_Name;
    CDataSource* m_DataSource;
};

} // namespace objects
} // namespace vorn

#include <objmgr/objmgr_exception.hpp>

namespace vorn {
namespace objects {

// Defined after CDataLoader because dynamic_cast needs the complete class, and in the header
// because it is a template.
template<class TLoader>
void SRegisterLoaderInfo<TLoader>::Set(CDataLoader* loader, bool created)
{
    // Null has its own branch: a cast of null gives null, which the check below would take for a
    // loader of the wrong type.
    if (!loader) {
        m_Loader = 0;
    }
    else {
        m_Loader = dynamic_cast<TLoader*>(loader);
        // Reached when the name belongs to a loader of another class. The throw leaves m_Loader
        // null and m_Created at its former value.
        if (!m_Loader) {
            VORN_THROW(CLoaderException, eOtherError,
                       "Loader name already registered for another loader type");
        }
    }
    m_Created = created;
}

} // namespace objects
} // namespace vorn

#endif
