/*
 * Finds or creates the shared record of a Seq-id, with tree classes for the different kinds of
 * key. Unpacked ids have a record of their own, reached through maps of bare pointers, so a record
 * must leave those maps before it is destroyed. Packed kinds keep one record for a family of ids
 * and put the part that varies, a number, into the handle. The base class sets the calls, and the
 * derived trees supply the storage and the lookups. The mutex belongs to the tree, so work in
 * different trees does not contend for it.
 */
#ifndef OBJECTS_SEQ___SEQ_ID_TREE__HPP
#define OBJECTS_SEQ___SEQ_ID_TREE__HPP

/// @file seq_id_tree.hpp
/// The index trees of the Seq-id mapper, one kind per Seq-id variant, and
/// the packed record kinds.

#include <objects/seq/seq_id_mapper.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace objects {

/// Case-insensitive hash and equality of the string-keyed indexes.
struct SNocaseHash
{
    // Strings that differ in letter case alone must hash alike, or a map would miss entries that
    // SNocaseEqual calls equal: "Abc" and "ABC" need the same hash.
    size_t operator()(const std::string& s) const;
};
struct SNocaseEqual
{
    bool operator()(const std::string& a, const std::string& b) const
    { return NStr::EqualNocase(a, b); }
};

// Storage, lookup, matching by bare text and dumping are left to the derived trees. The other
// matching calls have defaults, which a tree overrides where its ids need more than that.
class CSeq_id_Which_Tree : public CObject
{
public:
    typedef TSeq_id_HandleSet TSeq_id_MatchList;
    typedef CSeq_id_Info::TPacked TPacked;

    explicit CSeq_id_Which_Tree(CSeq_id_Mapper* mapper);
    virtual ~CSeq_id_Which_Tree(void);

    /// The 21 trees of a mapper, by variant.
    static void Initialize(CSeq_id_Mapper* mapper,
                           std::vector<CRef<CSeq_id_Which_Tree>>& table);

    virtual bool Empty(void) const = 0;
    virtual CSeq_id_Handle FindInfo(const CSeq_id& id) const = 0;
    virtual CSeq_id_Handle FindOrCreate(const CSeq_id& id) = 0;
    virtual CSeq_id_Handle GetGiHandle(TGi gi);
    // The not-set and Gi trees override this with an empty body, as they have no index from which
    // a record could be removed.
    virtual void DropInfo(const CSeq_id_Info* info);
    virtual bool HaveMatch(const CSeq_id_Handle& h) const;
    virtual void FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const;
    virtual void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const = 0;
    virtual bool Match(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2) const;
    virtual bool IsBetterVersion(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2) const;
    virtual bool HaveReverseMatch(const CSeq_id_Handle& h) const;
    virtual void FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const;
    virtual size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const = 0;

    // Returns a bare pointer; a CSeq_id_Handle made from it adds the reference and the lock.
    CSeq_id_Info* CreateInfo(const CSeq_id& id);

protected:
    // Takes the record out of the maps of the concrete tree. An entry left behind would be a
    // dangling pointer once the record is freed.
    virtual void x_Unindex(const CSeq_id_Info* info) = 0;
    static void x_DumpHeader(std::ostream& out, CSeq_id::E_Choice type);

    mutable CFastMutex m_TreeMutex;
    // A bare pointer, because the mapper holds its trees by counted reference and a counted
    // pointer back would close a cycle.
    CSeq_id_Mapper*    m_Mapper;
};

// Serves ids with no variant chosen: it stores nothing, and its lookups give an empty handle.
class CSeq_id_not_set_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_not_set_Tree(CSeq_id_Mapper* mapper) : CSeq_id_Which_Tree(mapper) {}
    bool Empty(void) const override { return true; }
    CSeq_id_Handle FindInfo(const CSeq_id&) const override { return CSeq_id_Handle(); }
    CSeq_id_Handle FindOrCreate(const CSeq_id&) override { return CSeq_id_Handle(); }
    void DropInfo(const CSeq_id_Info*) override {}
    void FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    void FindMatchStr(const std::string&, TSeq_id_MatchList&) const override {}
    void FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;
protected:
    void x_Unindex(const CSeq_id_Info*) override {}
};

// One record serves many gis: the gi is the packed number in the handle, and GetPackedSeqId gets
// it back to build the Seq-id.
class CSeq_id_Gi_Info : public CSeq_id_Info
{
public:
    explicit CSeq_id_Gi_Info(CSeq_id_Mapper* mapper) : CSeq_id_Info(CSeq_id::e_Gi, mapper) {}
    CConstRef<CSeq_id> GetPackedSeqId(TPacked gi) const override;
};

class CSeq_id_Gi_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_Gi_Tree(CSeq_id_Mapper* mapper);
    ~CSeq_id_Gi_Tree(void);
    // Constant, because gis are not indexed one by one; it tells nothing about the handles in use.
    bool Empty(void) const override { return true; }
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    CSeq_id_Handle GetGiHandle(TGi gi) override;
    void DropInfo(const CSeq_id_Info*) override {}
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;
protected:
    void x_Unindex(const CSeq_id_Info*) override {}
private:
    // Shared by packed gi handles. The tree holds a reference of its own, so the record outlives
    // the last handle.
    CRef<CSeq_id_Info> m_SharedInfo;
    // A packed number of 0 means unpacked, so gi 0 cannot use the shared record and has this one.
    CRef<CSeq_id_Info> m_ZeroInfo;
};

// Index for variants whose whole key is one int. The lookups live here; a derived tree supplies
// x_Check, to accept the variant, and x_Get, to read the number.
class CSeq_id_int_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_int_Tree(CSeq_id_Mapper* mapper) : CSeq_id_Which_Tree(mapper) {}
    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;
protected:
    virtual bool x_Check(const CSeq_id& id) const = 0;
    // Reads the chosen variant, so x_Check has to have accepted the id first.
    virtual int x_Get(const CSeq_id& id) const = 0;
    void x_Unindex(const CSeq_id_Info* info) override;
private:
    // These pointers hold no reference, so x_Unindex must erase the entry before the record goes.
    std::map<int, CSeq_id_Info*> m_IntMap;
};

class CSeq_id_Gibbsq_Tree : public CSeq_id_int_Tree
{
public:
    using CSeq_id_int_Tree::CSeq_id_int_Tree;
protected:
    bool x_Check(const CSeq_id& id) const override { return id.IsGibbsq(); }
    int x_Get(const CSeq_id& id) const override { return id.GetGibbsq(); }
};

class CSeq_id_Gibbmt_Tree : public CSeq_id_int_Tree
{
public:
    using CSeq_id_int_Tree::CSeq_id_int_Tree;
protected:
    bool x_Check(const CSeq_id& id) const override { return id.IsGibbmt(); }
    int x_Get(const CSeq_id& id) const override { return id.GetGibbmt(); }
};

// A local id is a text or a number, and the two are indexed apart, so the text "12" and the number
// 12 are different keys.
class CSeq_id_Local_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_Local_Tree(CSeq_id_Mapper* mapper);
    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;
protected:
    void x_Unindex(const CSeq_id_Info* info) override;
private:
    std::unordered_map<std::string, CSeq_id_Info*, SNocaseHash, SNocaseEqual> m_ByStr;
    std::map<int, CSeq_id_Info*> m_ById;
};

// The number alone does not identify a record, so x_FindInfo has to pick the right one from those
// filed under that number.
class CSeq_id_Giim_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_Giim_Tree(CSeq_id_Mapper* mapper) : CSeq_id_Which_Tree(mapper) {}
    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;
protected:
    void x_Unindex(const CSeq_id_Info* info) override;
private:
    CSeq_id_Info* x_FindInfo(const CSeq_id& id) const;
    std::map<int, std::vector<CSeq_id_Info*>> m_IdMap;
};

/////////////////////////////////////////////////////////////////////////////
// Text ids

class CSeq_id_Textseq_Info : public CSeq_id_Info
{
public:
    // Describes the shape that a family of packed accessions shares: prefix, count of digits,
    // version and variant. The value of the digits is in the handle instead. Bit 0 of m_Key is the
    // version flag and bits 1 to 7 are the digit count: six digits with a version make the low
    // byte 6 * 2 + 1 = 13.
    struct TKey
    {
        // Key 0 marks an accession that does not pack, which is what IsSet tests.
        TKey(void) : m_Key(0), m_Version(0), m_Type(CSeq_id::e_not_set) {}
        bool IsSet(void) const { return m_Key != 0; }
        bool HasVersion(void) const { return (m_Key & 1) != 0; }
        /// The number of digits of the numeric part.
        size_t GetAccDigits(void) const { return (m_Key >> 1) & 0x7f; }
        /// The key without its version.
        bool SameHashNoVer(const TKey& k) const { return (m_Key | 1) == (k.m_Key | 1); }
        // The integers are compared first, as the cheaper test. Low bytes 12 and 13 both become 13
        // there, so a key with a version can equal one without.
        bool EqualAcc(const TKey& k) const
        { return SameHashNoVer(k) && NStr::EqualNocase(m_Prefix, k.m_Prefix); }
        // Orders TPackedMap: two keys of which neither is less share one packed record, so a field
        // that must keep records apart has to take part.
        bool operator<(const TKey& k) const;
        /// The same accession shape and version, of any variant.
        bool SameFamily(const TKey& k) const
        { return m_Key == k.m_Key && m_Version == k.m_Version && EqualAcc(k); }

        Uint4       m_Key;
        // Version 0 is not the same as no version; HasVersion tells which of the two it is.
        int         m_Version;
        std::string m_Prefix;
        // The variant keeps the text variants that share a tree apart, so a
        // handle gives back the variant it was made of.
        CSeq_id::E_Choice m_Type;
    };

    CSeq_id_Textseq_Info(CSeq_id::E_Choice type, CSeq_id_Mapper* mapper, const TKey& key);

    const TKey& GetKey(void) const { return m_Key; }
    /// The packing key of an accession; invalid when it does not pack.
    static TKey ParseAcc(const std::string& acc, const int* version);
    /// The numeric part of an accession under a valid key.
    static TPacked ParseAccNumber(const std::string& acc, const TKey& key);
    // The number has lost its leading zeros, 000123 and 123 both being 123, so the digit count in
    // the key is needed to write the accession back.
    void RestoreAccession(std::string& acc, TPacked number) const;
    void Restore(CTextseq_id& id, TPacked number) const;
    CConstRef<CSeq_id> GetPackedSeqId(TPacked number) const override;

private:
    TKey m_Key;
};

// Keeps text ids in two ways: those that pack share a record in m_PackedMap, and the rest have
// their own record in the accession and name indexes. Lookups and matches therefore have to cover
// both stores.
class CSeq_id_Textseq_Tree : public CSeq_id_Which_Tree
{
public:
    CSeq_id_Textseq_Tree(CSeq_id_Mapper* mapper, CSeq_id::E_Choice type);
    ~CSeq_id_Textseq_Tree(void);

    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    // Says yes without a search; a caller learns from FindMatch what really matches.
    bool HaveMatch(const CSeq_id_Handle&) const override { return true; }
    void FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    bool IsBetterVersion(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2) const override;
    bool HaveReverseMatch(const CSeq_id_Handle&) const override { return true; }
    void FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;

    // The id form below calls this one, so a tree for several variants needs to override this one
    // alone.
    virtual bool x_Check(const CSeq_id::E_Choice& type) const { return type == m_Type; }
    virtual bool x_Check(const CSeq_id& id) const { return x_Check(id.Which()); }

protected:
    // A multimap, as ids with the same text can differ in version or variant.
    typedef std::multimap<std::string, CSeq_id_Info*, PNocase> TStringMap;
    // Counted references, unlike the bare pointers of the string maps. They take no lock, so the
    // map does not add to a record's lock counter.
    typedef std::map<CSeq_id_Textseq_Info::TKey, CConstRef<CSeq_id_Textseq_Info>> TPackedMap;

    void x_Unindex(const CSeq_id_Info* info) override;

private:
    bool x_Packable(const CTextseq_id& tid) const;
    CSeq_id_Info* x_FindStrInfo(const TStringMap& index, const std::string& text,
                                CSeq_id::E_Choice type, const CTextseq_id& tid) const;
    /// The unpacked record by accession, or else by name.
    CSeq_id_Info* x_FindUnpacked(CSeq_id::E_Choice type, const CTextseq_id& tid) const;
    static bool x_Equals(const CTextseq_id& a, const CTextseq_id& b);
    // Takes the record as well as the text, because erasing by text alone would drop other records
    // filed under it.
    static void x_Erase(TStringMap& index, const std::string& text, const CSeq_id_Info* info);
    // The version is a pointer, so that null can mean "none given" as distinct from version 0.
    void x_FindMatchByAcc(TSeq_id_MatchList& list, const std::string& acc,
                          const int* version) const;
    void x_FindMatchByName(TSeq_id_MatchList& list, const std::string& name,
                           const CTextseq_id* tid) const;
    void x_FindRevMatchByAccPacked(TSeq_id_MatchList& list, const std::string& acc,
                                   const int* version) const;
    void x_FindRevMatchByAccNonPacked(TSeq_id_MatchList& list, const std::string& acc,
                                      const int* version) const;
    void x_FindRevMatchByName(TSeq_id_MatchList& list, const std::string& name,
                              const int* version) const;
    // SameFamily ignores the variant, so in a tree shared by several variants one accession can
    // have handles under more than one packed record.
    void x_AddPackedFamily(TSeq_id_MatchList& list, const CSeq_id_Textseq_Info::TKey& key,
                           TPacked number) const;

    // In CSeq_id_VB_Tree this is just one of three accepted variants, so the variant of a record
    // must be taken from the record.
    CSeq_id::E_Choice m_Type;
    bool              m_Pack;
    TStringMap        m_ByAcc;
    TStringMap        m_ByName;
    TPackedMap        m_PackedMap;
};

// Makes a tree that differs from the base in its variant alone. The closing semicolon is left to
// the place of use.
#define VORN_TEXTSEQ_TREE(Name, type)                                   \
class Name : public CSeq_id_Textseq_Tree                                \
{                                                                       \
public:                                                                 \
    explicit Name(CSeq_id_Mapper* mapper)                               \
        : CSeq_id_Textseq_Tree(mapper, CSeq_id::type) {}                \
}

/// One tree for the three text variants that share accessions.
class CSeq_id_VB_Tree : public CSeq_id_Textseq_Tree
{
public:
    explicit CSeq_id_VB_Tree(CSeq_id_Mapper* mapper)
        : CSeq_id_Textseq_Tree(mapper, CSeq_id::e_Velbrin) {}
    bool x_Check(const CSeq_id::E_Choice& type) const override
    { return type == CSeq_id::e_Velbrin || type == CSeq_id::e_Embl || type == CSeq_id::e_Ddbj; }
};

// These trees accept a single variant through the inherited x_Check, so the same accession under
// two of these variants gets separate records.
VORN_TEXTSEQ_TREE(CSeq_id_Pir_Tree, e_Pir);
VORN_TEXTSEQ_TREE(CSeq_id_Swissprot_Tree, e_Swissprot);
VORN_TEXTSEQ_TREE(CSeq_id_Other_Tree, e_Other);
VORN_TEXTSEQ_TREE(CSeq_id_Prf_Tree, e_Prf);
VORN_TEXTSEQ_TREE(CSeq_id_Tpg_Tree, e_Tpg);
VORN_TEXTSEQ_TREE(CSeq_id_Tpe_Tree, e_Tpe);
VORN_TEXTSEQ_TREE(CSeq_id_Tpd_Tree, e_Tpd);
VORN_TEXTSEQ_TREE(CSeq_id_Zorph_Tree, e_Zorph);
VORN_TEXTSEQ_TREE(CSeq_id_Named_annot_track_Tree, e_Named_annot_track);

#undef VORN_TEXTSEQ_TREE

/////////////////////////////////////////////////////////////////////////////
// General ids

class CSeq_id_General_Id_Info : public CSeq_id_Info
{
public:
    // One record stands for a database name; the tag number is in the handle.
    CSeq_id_General_Id_Info(CSeq_id_Mapper* mapper, const std::string& db);
    const std::string& GetDbtag(void) const { return m_Db; }
    // Moves 0 and the negative tags down by one, because a packed 0 would mean unpacked: 5 stays
    // 5, 0 becomes -1 and -3 becomes -4.
    static TPacked Pack(int tag) { return tag >= 1 ? tag : tag - 1; }
    // Undoes Pack: -1 gives 0, -4 gives -3, and positive numbers stay as they are.
    static int Unpack(TPacked number) { return number < 0 ? number + 1 : number; }
    void Restore(CDbtag& dbtag, TPacked number) const;
    CConstRef<CSeq_id> GetPackedSeqId(TPacked number) const override;
private:
    std::string m_Db;
};

// Packs text tags that contain a number: the database and the text before and after the digits are
// in the shared key, the number is in the handle.
class CSeq_id_General_Str_Info : public CSeq_id_Info
{
public:
    struct TKey
    {
        TKey(void) : m_Key(0) {}
        // The low byte of the key. The count is needed to restore leading zeros: with 4 digits the
        // number 12 stands for 0012.
        size_t GetStrDigits(void) const { return size_t(m_Key & 0xff); }
        Int4        m_Key;
        std::string m_Db;
        std::string m_StrPrefix;
        std::string m_StrSuffix;
    };
    struct PKeyLess
    {
        bool operator()(const TKey& a, const TKey& b) const;
    };

    CSeq_id_General_Str_Info(CSeq_id_Mapper* mapper, const TKey& key);
    const TKey& GetKey(void) const { return m_Key; }
    static TKey Parse(const CDbtag& dbtag);
    // A run of digits has no sign, so 0 is the one value to move: it becomes -1, and Unpack gives
    // 0 back. The value must not be negative, since -1 is the result for those too.
    static TPacked Pack(int value) { return value >= 1 ? value : -1; }
    static int Unpack(TPacked number) { return number < 0 ? number + 1 : number; }
    void Restore(CDbtag& dbtag, TPacked number) const;
    CConstRef<CSeq_id> GetPackedSeqId(TPacked number) const override;
private:
    TKey m_Key;
};

// Has three stores: m_DbMap for ids with a record of their own, m_PackedIdMap for packed number
// tags and m_PackedStrMap for packed text tags.
class CSeq_id_General_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_General_Tree(CSeq_id_Mapper* mapper);
    ~CSeq_id_General_Tree(void);

    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    bool HaveMatch(const CSeq_id_Handle& h) const override;
    void FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;

    struct STagMap
    {
        std::unordered_map<std::string, CSeq_id_Info*, SNocaseHash, SNocaseEqual> m_ByStr;
        std::map<int, CSeq_id_Info*> m_ById;
    };

protected:
    void x_Unindex(const CSeq_id_Info* info) override;

private:
    CSeq_id_Info* x_FindInfo(const CDbtag& dbtag) const;
    bool x_IsPackedStrNoMatch(const CSeq_id_Handle& h) const;

    bool m_Pack;
    std::map<std::string, STagMap, PNocase> m_DbMap;
    // The database name alone selects the record here, whatever the tag number is.
    std::map<std::string, CConstRef<CSeq_id_General_Id_Info>, PNocase> m_PackedIdMap;
    std::map<CSeq_id_General_Str_Info::TKey, CConstRef<CSeq_id_General_Str_Info>,
             CSeq_id_General_Str_Info::PKeyLess> m_PackedStrMap;
};

/////////////////////////////////////////////////////////////////////////////
// Patent and PDB ids

class CSeq_id_Patent_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_Patent_Tree(CSeq_id_Mapper* mapper) : CSeq_id_Which_Tree(mapper) {}
    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;

    // The patents of one country. The path to a record is country, then patent number or
    // application number, then the sequence number, and that last step gives a single record.
    struct SPat_idMap
    {
        typedef std::map<int, CSeq_id_Info*> TBySeqid;
        typedef std::map<std::string, TBySeqid, PNocase> TByNumber;
        TByNumber m_ByNumber;
        TByNumber m_ByApp_number;
    };

protected:
    void x_Unindex(const CSeq_id_Info* info) override;

private:
    CSeq_id_Info* x_FindInfo(const CSeq_id& id) const;
    std::map<std::string, SPat_idMap, PNocase> m_CountryMap;
};

class CSeq_id_PDB_Tree : public CSeq_id_Which_Tree
{
public:
    explicit CSeq_id_PDB_Tree(CSeq_id_Mapper* mapper) : CSeq_id_Which_Tree(mapper) {}
    bool Empty(void) const override;
    CSeq_id_Handle FindInfo(const CSeq_id& id) const override;
    CSeq_id_Handle FindOrCreate(const CSeq_id& id) override;
    bool HaveMatch(const CSeq_id_Handle&) const override { return true; }
    void FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    void FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const override;
    bool HaveReverseMatch(const CSeq_id_Handle&) const override { return true; }
    void FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const override;
    size_t Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const override;

    // Filing, lookup and removal have to agree on the key, or a record could not be found or
    // unindexed again.
    static std::string x_IdToStrKey(const CPDB_seq_id& id);

protected:
    void x_Unindex(const CSeq_id_Info* info) override;

private:
    CSeq_id_Info* x_FindInfo(const CPDB_seq_id& pid) const;
    // Keys ignore letter case, so ids whose keys differ in case alone meet in one vector.
    // x_FindInfo gets the full id to tell them apart.
    std::map<std::string, std::vector<CSeq_id_Info*>, PNocase> m_MolMap;
};

} // namespace objects
} // namespace vorn

#endif
