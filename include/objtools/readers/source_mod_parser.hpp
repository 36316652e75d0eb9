#ifndef OBJTOOLS_READERS___SOURCE_MOD_PARSER__HPP
#define OBJTOOLS_READERS___SOURCE_MOD_PARSER__HPP

/// @file source_mod_parser.hpp
/// Bracketed "[key=value]" modifiers of FASTA titles.

#include <corelib/tempstr.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/auto_add_desc.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorn {
namespace objects {

class CBioSource;
class CSeq_hist;
class CUser_object;
class CVB_block;
class CBioseq;
class CBioseq_set;
class CMolInfo;
class CSeq_loc;

/// The object inside the first descriptor of one kind of a sequence or set,
/// located or added (with the list) only on first access; or an object the
/// caller gives, bound directly.  Made for CBioSource, CMolInfo, CVB_block.
template<class T>
class CAutoInitDesc : protected CAutoAddDesc
{
public:
    CAutoInitDesc(CBioseq& seq, CSeqdesc::E_Choice which);
    CAutoInitDesc(CBioseq_set& set, CSeqdesc::E_Choice which);
    explicit CAutoInitDesc(T& object);
    ~CAutoInitDesc(void);

    T* operator->(void) { return x_Get(); }
    T& operator*(void)  { return *x_Get(); }

private:
    CAutoInitDesc(const CAutoInitDesc&) = delete;
    CAutoInitDesc& operator=(const CAutoInitDesc&) = delete;

    T* x_Get(void);

    T*                m_Object;
    CRef<CBioseq>     m_Seq;
    CRef<CBioseq_set> m_Set;
};

/// Keys compare with case folded and blank, underscore and hyphen alike.
extern const unsigned char kKeyCanonicalizationTable[257];

/// Decides which modifier keys may be used.
class CModFilter : public CObject
{
public:
    virtual bool operator()(const CTempString& key) = 0;
};

class CSourceModParser
{
public:
    enum EBadModAction {
        eBadModAction_Ignore     = 1,
        eBadModAction_Throw      = 2,
        eBadModAction_PrintToCerr = 3
    };
    enum EModSelection {
        eModSel_Used   = 1,
        eModSel_Unused = 2,
        eModSel_All    = 3
    };

    static int CompareKeys(const CTempString& lhs, const CTempString& rhs);

    struct PKeyCompare {
        bool operator()(const CTempString& lhs, const CTempString& rhs) const
        { return CompareKeys(lhs, rhs) < 0; }
    };

    struct SMod {
        SMod(void) : pos(0), used(false) {}
        explicit SMod(const CTempString& the_key)
            : key(the_key), pos(0), used(false) {}

        bool operator<(const SMod& rhs) const;

        CConstRef<CSeq_id> seqid;
        std::string        key;
        std::string        value;
        size_t             pos;
        mutable bool       used;
    };
    typedef std::set<SMod> TMods;
    typedef TMods::const_iterator TModsCI;
    typedef std::pair<TModsCI, TModsCI> TModsRange;

    /// A value an applier refused.
    class CBadModError : public std::runtime_error
    {
    public:
        CBadModError(const SMod& bad_mod, const std::string& accepted_values);
        ~CBadModError(void) noexcept override {}

        const SMod& GetBadMod(void) const { return m_BadMod; }
        const std::string& GetAcceptedValues(void) const { return m_AcceptedValues; }

    private:
        static std::string x_CalculateErrorString(const SMod& bad_mod,
                                                  const std::string& accepted_values);
        SMod        m_BadMod;
        std::string m_AcceptedValues;
    };

    explicit CSourceModParser(EBadModAction action = eBadModAction_Throw)
        : m_BadModAction(action) {}

    /// The title without its modifiers, which replace those held.
    std::string ParseTitle(const CTempString& title, CConstRef<CSeq_id> seqid,
                           size_t max_mods = size_t(-1));
    void AddMods(const CTempString& key, const CTempString& value);

    /// The first modifier of the key (or else of the alternative), marked used.
    const SMod* FindMod(const SMod& key_mod);
    const SMod* FindMod(const SMod& key_mod, const SMod& alt_mod);
    TModsRange FindAllMods(const SMod& key_mod, const SMod& alt_mod);
    TModsRange FindAllMods(const CTempString& key);

    TMods GetMods(EModSelection which = eModSel_All) const;
    void GetLabel(std::string* out, EModSelection which) const;
    void SetAllUnused(void);
    const TMods& GetBadMods(void) const { return m_BadMods; }

    void SetModFilter(CRef<CModFilter> filter) { m_ModFilter = filter; }

    typedef std::set<std::string> TModAllowedValues;
    static const TModAllowedValues& GetModAllowedValues(const std::string& key);
    static const std::string& GetModAllowedValuesAsOneString(const std::string& key);

    /// Writes the recognised modifiers into the sequence.
    void ApplyAllMods(CBioseq& seq, const CTempString& organism = CTempString(),
                      const CSeq_loc* location = nullptr);
    /// The sequence-instance and comment modifiers.
    void ApplyMods(CBioseq& seq);
    /// The molecule-information modifiers, into the caller's object.
    void ApplyMods(CMolInfo& molinfo);
    /// The biological-source modifiers, into the caller's object; a
    /// non-empty `organism` names the organism instead of the modifiers.
    void ApplyMods(CBioSource& bsrc, const CTempString& organism);

    /// The database-block modifiers, into the caller's object.
    void ApplyMods(CVB_block& block);
    /// A publication descriptor per literature-id modifier.
    void ApplyPubMods(CBioseq& seq);

    /// Every value an applier refuses passes through here.
    void x_HandleBadModValue(const SMod& mod);

private:
    void x_ApplyMods(CAutoInitDesc<CBioSource>& bsrc, const CTempString& organism);
    void x_ApplyMods(CAutoInitDesc<CMolInfo>& molinfo);
    void x_ApplyMods(CAutoInitDesc<CVB_block>& block);
    void x_ApplyMods(CAutoInitRef<CSeq_hist>& hist);
    void x_ApplyTPAMods(CAutoInitRef<CUser_object>& user);
    void x_ApplyDrovexMods(CAutoInitRef<CUser_object>& user);

    EBadModAction    m_BadModAction;
    TMods            m_Mods;
    TMods            m_BadMods;
    CRef<CModFilter> m_ModFilter;
};

/// The modifier with an empty key: a lookup without an alternative.
extern const CSourceModParser::SMod kEmptyMod;

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___SOURCE_MOD_PARSER__HPP
