/*
 * Declares a family of configuration stores that share one public interface. Public calls on
 * IRegistry and IRWRegistry are non-virtual, and most have a protected virtual counterpart
 * prefixed x_, which is what a concrete registry overrides. CMemoryRegistry holds the data in
 * nested maps, while the two-layer and compound classes hold other registries by counted reference
 * and so form a tree whose leaves store the values. CVornRegistry sits on top and fixes the
 * ranking of the application's sources. An int of flag bits travels with nearly all of these calls
 * to pick layers and options. Every registry object carries its own read-write lock, and a
 * container can pass a lock action on to its children.
 */
#ifndef CORELIB___VORNREG__HPP
#define CORELIB___VORNREG__HPP

/// @file vornreg.hpp
/// Configuration registries: values addressed by section and entry name,
/// with comments, read from and written to the INI form; in-memory,
/// two-layer, compound and application registries.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <climits>
#include <iosfwd>
#include <list>
#include <map>
#include <set>
#include <string>

namespace vorn {

// Besides the message, the exception is declared with an extra std::string::size_type argument,
// supplied through the parsing base class.
class CRegistryException : public CParseTemplException<CCoreException>
{
public:
    enum EErrCode : int {
        eSection          = 0,
        eEntry            = 1,
        eValue            = 2,
        eUnencrypted      = 3,
        eDecryptionFailed = 4,
        eErr              = 5
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT2(CRegistryException,
                            CParseTemplException<CCoreException>,
                            std::string::size_type);
};


/// Read interface of every registry.
class IRegistry : public CObject
{
public:
    // Single bits to be combined with |, except the last two names, which are masks made of
    // earlier bits. Bit 0x400 is not assigned here, so the sequence jumps from 0x200 to 0x800.
    enum EFlags {
        fLayerTransient        = 0x1,
        fMayOverride           = 0x2,
        fTrimValue             = 0x4,
        fCoreOnly              = 0x8,
        fSkipBadLines          = 0x10,
        fSpacesInNames         = 0x20,
        fWithSystemFile        = 0x40,
        fKeepCleared           = 0x80,
        fLayerPersistent       = 0x100,
        fKeepExisting          = 0x200,
        fWithAuxiliary         = 0x800,
        fSectionNameCase       = 0x1000,
        fEntryNameCase         = 0x2000,
        fEmptySectionName      = 0x4000,
        fListSections          = 0x8000,
        fPlainValueAllowed     = 0x10000,
        fListInSectionComments = 0x20000,
        fCheckedAndLocked      = 0x40000,
        // Equals 0x1000 | 0x2000 = 0x3000. The two bits are independent, so section names can be
        // case-sensitive while entry names are not.
        fCaseFlags             = fSectionNameCase | fEntryNameCase,
        // Equals 0x1 | 0x100 = 0x101, so testing flags & fAllLayers gives zero when the caller
        // named no layer at all.
        fAllLayers             = fLayerTransient | fLayerPersistent
    };
    // A plain int and not EFlags, because combining enumerators with | yields an int that would
    // need a cast to become EFlags again.
    typedef int TFlags;

    // Chosen per call in GetInt, GetBool and GetDouble; a caller that passes nothing gets
    // eErrThrow.
    enum EErrAction {
        eErrThrow  = 0,
        eErrPost   = 1,
        eErrReturn = 2
    };

    /// The entry name that addresses a section's in-section comment.
    static const char* sm_InSectionCommentName;

    IRegistry(void) {}
    virtual ~IRegistry(void);

    bool Empty(TFlags flags = 0) const;
    bool Modified(TFlags flags = 0) const;
    void SetModifiedFlag(bool modified, TFlags flags = 0);

    // Returns a reference, not a copy. A caller that needs the value after the registry may have
    // changed should copy it, or use GetString, which returns a string of its own.
    const std::string& Get(const std::string& section, const std::string& name,
                           TFlags flags = 0) const;
    // Returns by value because default_value is often a temporary built for the call; a reference
    // to it would dangle once the full expression ends.
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& default_value,
                          TFlags flags = 0) const;
    /// The value decrypted (with the password, or the process keys when it
    /// is empty); a plain non-empty value only with fPlainValueAllowed.
    std::string GetEncryptedString(const std::string& section,
                                   const std::string& name, TFlags flags = 0,
                                   const std::string& password = std::string()) const;
    int    GetInt(const std::string& section, const std::string& name,
                  int default_value, TFlags flags = 0,
                  EErrAction err_action = eErrThrow) const;
    bool   GetBool(const std::string& section, const std::string& name,
                   bool default_value, TFlags flags = 0,
                   EErrAction err_action = eErrThrow) const;
    double GetDouble(const std::string& section, const std::string& name,
                     double default_value, TFlags flags = 0,
                     EErrAction err_action = eErrThrow) const;
    bool   HasEntry(const std::string& section,
                    const std::string& name = std::string(),
                    TFlags flags = 0) const;
    // Both names may be left out, from the right. No names, a section alone, or a section with an
    // entry correspond to the three levels at which CMemoryRegistry has a comment field: the
    // registry, SSection and SEntry. The in-section comment is a fourth, reached through the
    // special name sm_InSectionCommentName.
    const std::string& GetComment(const std::string& section = std::string(),
                                  const std::string& name = std::string(),
                                  TFlags flags = 0) const;
    void EnumerateSections(std::list<std::string>* sections,
                           TFlags flags = 0) const;
    void EnumerateEntries(const std::string& section,
                          std::list<std::string>* entries,
                          TFlags flags = 0) const;
    void EnumerateInSectionComments(const std::string& section,
                                    std::list<std::string>* comments,
                                    TFlags flags = 0) const;

    /// The INI form of the registry; false when the stream failed.
    bool Write(std::ostream& os, TFlags flags = 0) const;

    // The three lock calls have the same signature, void(void), so that a pointer to any of them
    // fits FLockAction.
    void ReadLock(void);
    void WriteLock(void);
    void Unlock(void);

    static bool IsNameSection(const std::string& name, TFlags flags);
    static bool IsNameEntry(const std::string& name, TFlags flags);

protected:
    // The flags come in by non-const reference, so the caller's own variable may differ
    // afterwards. Code that passes flags on has to do so after this call, not before.
    static void x_CheckFlags(const std::string& func, TFlags& flags,
                             TFlags allowed);

    virtual bool x_Empty(TFlags flags) const = 0;
    // This and x_SetModifiedFlag have base versions, unlike the pure virtual lookups around them,
    // so a registry class without a notion of modification need not override them. All the storing
    // and containing classes below do.
    virtual bool x_Modified(TFlags flags) const;
    virtual void x_SetModifiedFlag(bool modified, TFlags flags);
    // An implementation must return a string that outlives the call, such as a stored value or a
    // static empty string, and never a local one.
    virtual const std::string& x_Get(const std::string& section,
                                     const std::string& name,
                                     TFlags flags) const = 0;
    // Needed beside x_Get because a returned reference cannot be null: an entry that is absent and
    // one whose value is empty could otherwise look alike.
    virtual bool x_HasEntry(const std::string& section,
                            const std::string& name, TFlags flags) const = 0;
    virtual const std::string& x_GetComment(const std::string& section,
                                            const std::string& name,
                                            TFlags flags) const = 0;
    // The one virtual that produces lists. EnumerateSections, EnumerateEntries and
    // EnumerateInSectionComments have no hooks of their own, so a subclass has to tell the cases
    // apart from section and flags.
    virtual void x_Enumerate(const std::string& section,
                             std::list<std::string>& out,
                             TFlags flags) const = 0;
    // Pointer to ReadLock, WriteLock or Unlock, applied to a child as (child.*action)(). A
    // container can therefore handle all three with one override instead of three.
    typedef void (IRegistry::*FLockAction)(void);
    // Not pure, so a registry without children, such as CMemoryRegistry, can ignore it. The
    // compound and two-layer classes override it because locking the container's own m_Lock does
    // not by itself lock the registries it holds.
    virtual void x_ChildLockAction(FLockAction action);

    // Friendship is needed even for derived classes: C++ lets a class use protected members
    // through its own type, but not through an IRegistry reference to a child. Without it the
    // containers could not call x_Get and the like on the registries they hold.
    friend class CCompoundRegistry;
    friend class CTwoLayerRegistry;
    friend class CCompoundRWRegistry;

private:
    // Mutable so that const lookups can take the lock too.
    mutable CRWLock m_Lock;
};


/// Writable registry.
class IRWRegistry : public IRegistry
{
public:
    enum EOperation {
        eRead = 1,
        eSet  = 2
    };

    IRWRegistry(void) {}

    /// The layers an operation with these flags affects.
    static TFlags AssessImpact(TFlags flags, EOperation op);

    void Clear(TFlags flags = 0);
    /// Parse the INI form into the registry.  The result is null, or the
    /// override layer an application registry created for the stream.
    IRWRegistry* Read(std::istream& is, TFlags flags = 0,
                      const std::string& path = std::string());
    bool Set(const std::string& section, const std::string& name,
             const std::string& value, TFlags flags = 0,
             const std::string& comment = std::string());
    bool Unset(const std::string& section, const std::string& name,
               TFlags flags = 0);
    // The comment comes first here, but last in Set, so that the names can be omitted. All these
    // parameters are strings, so the compiler will not notice arguments in the wrong order.
    bool SetComment(const std::string& comment,
                    const std::string& section = std::string(),
                    const std::string& name = std::string(),
                    TFlags flags = 0);

protected:
    static bool MaybeSet(std::string& target, const std::string& value,
                         TFlags flags);

    virtual void x_Clear(TFlags flags) = 0;
    virtual bool x_Set(const std::string& section, const std::string& name,
                       const std::string& value, TFlags flags,
                       const std::string& comment) = 0;
    virtual bool x_Unset(const std::string& section, const std::string& name,
                         TFlags flags) = 0;
    virtual bool x_SetComment(const std::string& comment,
                              const std::string& section,
                              const std::string& name, TFlags flags) = 0;
    // Has a base version that CMemoryRegistry and CTwoLayerRegistry inherit; CCompoundRWRegistry
    // and CVornRegistry replace it.
    virtual IRWRegistry* x_Read(std::istream& is, TFlags flags,
                                const std::string& path);

    // The classes that hold children as IRWRegistry need this for the protected writing methods,
    // for the same reason as the friends of IRegistry. CCompoundRegistry is absent because it
    // offers no writing interface.
    friend class CTwoLayerRegistry;
    friend class CCompoundRWRegistry;
    friend class CVornRegistry;
};


/// Read guard of a registry.
class CRegistryReadGuard
{
public:
    // Accepts a const registry although ReadLock and Unlock are non-const, so the constructor has
    // to cast constness away to bind m_Reg.
    explicit CRegistryReadGuard(const IRegistry& reg);
    ~CRegistryReadGuard(void);
private:
    // A plain reference that adds no count: the registry must outlive the guard.
    IRegistry& m_Reg;
};

/// Write guard of a registry.
class CRegistryWriteGuard
{
public:
    // Takes a non-const registry, so code that was given a const one can obtain a read guard but
    // not a write guard.
    explicit CRegistryWriteGuard(IRegistry& reg);
    ~CRegistryWriteGuard(void);
private:
    IRegistry& m_Reg;
};


/// The registry that stores sections, entries and comments.
class CMemoryRegistry : public IRWRegistry
{
public:
    explicit CMemoryRegistry(TFlags flags = 0);

protected:
    bool x_Empty(TFlags flags) const override;
    bool x_Modified(TFlags flags) const override;
    void x_SetModifiedFlag(bool modified, TFlags flags) override;
    const std::string& x_Get(const std::string& section,
                             const std::string& name,
                             TFlags flags) const override;
    bool x_HasEntry(const std::string& section, const std::string& name,
                    TFlags flags) const override;
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Enumerate(const std::string& section, std::list<std::string>& out,
                     TFlags flags) const override;
    void x_Clear(TFlags flags) override;
    bool x_Set(const std::string& section, const std::string& name,
               const std::string& value, TFlags flags,
               const std::string& comment) override;
    bool x_Unset(const std::string& section, const std::string& name,
                 TFlags flags) override;
    bool x_SetComment(const std::string& comment, const std::string& section,
                      const std::string& name, TFlags flags) override;

private:
    struct SEntry {
        std::string value;
        std::string comment;
    };
    // Builds the name comparison for one kind of name. With flags 0x1000 and case_flag
    // fSectionNameCase the test gives 0x1000, hence eCaseExact, and "Main" and "main" are two
    // sections. With the same flags and fEntryNameCase (0x2000) it gives 0, hence eCaseIgnore, and
    // "Path" and "path" are one entry.
    static PNocase_Conditional s_NameOrder(TFlags flags, TFlags case_flag)
    {
        return PNocase_Conditional((flags & case_flag) ? NStr::eCaseExact
                                                       : NStr::eCaseIgnore);
    }
    typedef std::map<std::string, SEntry, PNocase_Conditional> TEntries;
    struct SSection {
        // There is no default constructor, because the entry map needs its comparison from the
        // flags. As a result m_Sections[name] does not compile, and a new section must be inserted
        // with an SSection built explicitly.
        explicit SSection(TFlags flags)
            : entries(s_NameOrder(flags, fEntryNameCase)),
              cleared(false) {}
        std::string comment;
        std::string in_section_comment;
        TEntries    entries;
        bool        cleared;
    };
    typedef std::map<std::string, SSection, PNocase_Conditional> TSections;

    // Not const, so the const lookups cannot use it and have to search m_Sections in another way.
    SSection& x_Section(const std::string& section);

    bool        m_IsModified;
    std::string m_RegistryComment;
    // Declared before m_Flags and therefore initialised before it, so the constructor must take
    // the section order from its flags argument and not from m_Flags. Changing m_Flags later does
    // not change the order the map was built with.
    TSections   m_Sections;
    TFlags      m_Flags;
};


/// Read-only registry made of sub-registries ranked by priority.
class CCompoundRegistry : public IRegistry
{
public:
    typedef int TPriority;
    // The user range ends at 0x7ffeffff and the reserved one starts at the very next value,
    // 0x7fff0000, leaving the top 65536 int values for built-in layers.
    enum {
        ePriority_MinUser  = INT_MIN,
        ePriority_Default  = 0,
        ePriority_MaxUser  = 0x7ffeffff,
        ePriority_Reserved = 0x7fff0000
    };

    // The cutoff starts at 0, the same value as ePriority_Default, so sub-registries added with a
    // negative priority begin below it.
    CCompoundRegistry(void) : m_CoreCutoff(0) {}

    // The maps hold counted references, so a sub-registry made with new stays alive while it is
    // added. One on the stack is counted but not kept alive, and has to be removed before its
    // scope ends. Those references are to non-const registries, so the const of the parameter does
    // not protect reg from later lock calls or changes of its modified flag.
    void Add(const IRegistry& reg, TPriority prio = ePriority_Default,
             const std::string& name = std::string());
    void Remove(const IRegistry& reg);
    // Test the result before using it, because dereferencing an empty CConstRef throws.
    CConstRef<IRegistry> FindByName(const std::string& name) const;
    CConstRef<IRegistry> FindByContents(const std::string& section,
                                        const std::string& entry,
                                        TFlags flags = 0) const;
    int  GetCoreCutoff(void) const { return m_CoreCutoff; }
    void SetCoreCutoff(int cutoff) { m_CoreCutoff = cutoff; }

protected:
    bool x_Empty(TFlags flags) const override;
    bool x_Modified(TFlags flags) const override;
    void x_SetModifiedFlag(bool modified, TFlags flags) override;
    const std::string& x_Get(const std::string& section,
                             const std::string& name,
                             TFlags flags) const override;
    bool x_HasEntry(const std::string& section, const std::string& name,
                    TFlags flags) const override;
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Enumerate(const std::string& section, std::list<std::string>& out,
                     TFlags flags) const override;
    void x_ChildLockAction(FLockAction action) override;

private:
    // A multimap, since several registries may share a priority; all those added with the default
    // sit under key 0. Keys ascend, so the highest priority is at the end, and equal keys stay in
    // the order of insertion.
    typedef std::multimap<TPriority, CRef<IRegistry> > TPriorityMap;
    // Holds a count separate from the one in m_PriorityMap, so a named sub-registry is released by
    // this object only when it has left both maps.
    typedef std::map<std::string, CRef<IRegistry> >    TNameMap;

    /// Sub-registries from the highest priority down, cut at the core
    /// cutoff when `flags` holds fCoreOnly.
    template <class F> void x_FromTop(TFlags flags, F func) const;

    TPriorityMap m_PriorityMap;
    TNameMap     m_NameMap;
    int          m_CoreCutoff;

    // CCompoundRWRegistry wraps a CCompoundRegistry and reaches its private maps and protected
    // lookups through this.
    friend class CCompoundRWRegistry;
};


/// A transient and a persistent layer.
class CTwoLayerRegistry : public IRWRegistry
{
public:
    // A registry passed as persistent is shared through a counted reference and not copied, so
    // changes made to it elsewhere show up here.
    explicit CTwoLayerRegistry(IRWRegistry* persistent = 0, TFlags flags = 0);

protected:
    bool x_Empty(TFlags flags) const override;
    bool x_Modified(TFlags flags) const override;
    void x_SetModifiedFlag(bool modified, TFlags flags) override;
    const std::string& x_Get(const std::string& section,
                             const std::string& name,
                             TFlags flags) const override;
    bool x_HasEntry(const std::string& section, const std::string& name,
                    TFlags flags) const override;
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Enumerate(const std::string& section, std::list<std::string>& out,
                     TFlags flags) const override;
    void x_ChildLockAction(FLockAction action) override;
    void x_Clear(TFlags flags) override;
    bool x_Set(const std::string& section, const std::string& name,
               const std::string& value, TFlags flags,
               const std::string& comment) override;
    bool x_Unset(const std::string& section, const std::string& name,
                 TFlags flags) override;
    bool x_SetComment(const std::string& comment, const std::string& section,
                      const std::string& name, TFlags flags) override;

private:
    // Both layers are typed as the writable interface, so either may itself be any IRWRegistry and
    // not just a CMemoryRegistry.
    CRef<IRWRegistry> m_Transient;
    CRef<IRWRegistry> m_Persistent;
};


/// Writable compound registry: writes go to its main two-layer registry,
/// lookups consult every sub-registry by priority.
class CCompoundRWRegistry : public IRWRegistry
{
public:
    typedef CCompoundRegistry::TPriority TPriority;
    enum {
        ePriority_MinUser  = CCompoundRegistry::ePriority_MinUser,
        ePriority_Default  = CCompoundRegistry::ePriority_Default,
        ePriority_MaxUser  = CCompoundRegistry::ePriority_MaxUser,
        ePriority_Reserved = CCompoundRegistry::ePriority_Reserved,
        // One below INT_MAX and above every layer CVornRegistry defines, the highest of which is
        // 0x7fff0003. The registry that receives writes thus ranks before the files and the
        // environment, and a value set at run time hides theirs.
        ePriority_Main     = 0x7ffffffe
    };
    static const char* sm_MainRegName;
    static const char* sm_BaseRegNamePrefix;

    explicit CCompoundRWRegistry(TFlags flags = 0);
    ~CCompoundRWRegistry(void);

    // The calls from here to SetCoreCutoff mirror CCompoundRegistry, but by containment: this
    // class must be an IRWRegistry, so it cannot be passed where a CCompoundRegistry is expected.
    void Add(const IRegistry& reg, TPriority prio = ePriority_Default,
             const std::string& name = std::string());
    void Remove(const IRegistry& reg);
    CConstRef<IRegistry> FindByName(const std::string& name) const;
    CConstRef<IRegistry> FindByContents(const std::string& section,
                                        const std::string& entry,
                                        TFlags flags = 0) const;
    int  GetCoreCutoff(void) const;
    void SetCoreCutoff(int cutoff);

    /// Load the base registries named by [VORN] .Inherits; true when one
    /// was added.
    bool LoadBaseRegistries(TFlags flags = 0, int metareg_flags = 0,
                            const std::string& path = std::string());

protected:
    bool x_Empty(TFlags flags) const override;
    bool x_Modified(TFlags flags) const override;
    void x_SetModifiedFlag(bool modified, TFlags flags) override;
    const std::string& x_Get(const std::string& section,
                             const std::string& name,
                             TFlags flags) const override;
    bool x_HasEntry(const std::string& section, const std::string& name,
                    TFlags flags) const override;
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Enumerate(const std::string& section, std::list<std::string>& out,
                     TFlags flags) const override;
    void x_ChildLockAction(FLockAction action) override;
    void x_Clear(TFlags flags) override;
    bool x_Set(const std::string& section, const std::string& name,
               const std::string& value, TFlags flags,
               const std::string& comment) override;
    bool x_Unset(const std::string& section, const std::string& name,
                 TFlags flags) override;
    bool x_SetComment(const std::string& comment, const std::string& section,
                      const std::string& name, TFlags flags) override;
    IRWRegistry* x_Read(std::istream& is, TFlags flags,
                        const std::string& path) override;

    /// Add without the name and priority checks, for reserved layers.
    void x_Add(const IRegistry& reg, TPriority prio, const std::string& name);

    // Protected, so CVornRegistry can use it directly. The full set in m_AllRegistries is private,
    // which leaves x_Add as the way for a derived class to insert a reserved layer.
    CRef<CTwoLayerRegistry> m_MainRegistry;

private:
    // Keys compare exactly, unlike names in CMemoryRegistry, whose order may ignore case. Two
    // spellings of one entry are two keys unless they are brought to one form first.
    typedef std::map<std::string, TFlags> TClearedEntries;

    TClearedEntries         m_ClearedEntries;
    CRef<CCompoundRegistry> m_AllRegistries;
    // A set, so a base registry named more than once is recorded once.
    std::set<std::string>   m_BaseRegNames;
    TFlags                  m_Flags;
};


/// The application registry: run-time values, later files, environment,
/// overrides file, main file with its bases, system-wide file.
class CVornRegistry : public CCompoundRWRegistry
{
public:
    static const char* sm_EnvRegName;
    static const char* sm_FileRegName;
    static const char* sm_OverrideRegName;
    static const char* sm_SysRegName;
    // A larger number ranks first. For an entry found both in the environment (0x7fff0002) and in
    // the main file (0x7fff0000), the environment comes first. ePriority_File equals
    // ePriority_Reserved, so user registries cannot outrank the file. ePriority_System is -1,
    // outside the reserved range and just below ePriority_Default: a registry added with the
    // default priority precedes the system-wide file, one added at -2 follows it.
    enum {
        ePriority_File            = 0x7fff0000,
        ePriority_Overrides       = 0x7fff0001,
        ePriority_Environment     = 0x7fff0002,
        ePriority_RuntimeOverrides = 0x7fff0003,
        ePriority_System          = -1
    };

    explicit CVornRegistry(TFlags flags = 0);
    /// Read `is` as the main configuration file; `path` is the directory in
    /// which the files it inherits are looked for first.
    CVornRegistry(std::istream& is, TFlags flags = 0,
                  const std::string& path = std::string());
    ~CVornRegistry(void);

    /// Load the system-wide file when allowed; true when it holds something.
    bool IncludeVornrcIfAllowed(TFlags flags = fWithSystemFile);

protected:
    // Only comments, clearing and reading are specialised here; value lookup, enumeration, setting
    // and locking come from CCompoundRWRegistry.
    const std::string& x_GetComment(const std::string& section,
                                    const std::string& name,
                                    TFlags flags) const override;
    void x_Clear(TFlags flags) override;
    IRWRegistry* x_Read(std::istream& is, TFlags flags,
                        const std::string& path) override;

private:
    void x_Init(void);

    // Direct references to the built-in layers. A search by name in the compound registry yields a
    // const IRegistry, which could not be written to without a cast, whereas these keep the
    // writable type.
    CRef<IRWRegistry>       m_EnvRegistry;
    CRef<CTwoLayerRegistry> m_FileRegistry;
    CRef<IRWRegistry>       m_OverrideRegistry;
    CRef<IRWRegistry>       m_SysRegistry;
    unsigned int            m_RuntimeOverrideCount;
    // Separate from the private m_Flags of CCompoundRWRegistry; changing one leaves the other as
    // it was.
    TFlags                  m_Flags;

    // Grants access downwards: the base class may use the private layer references above once it
    // holds a CVornRegistry pointer. Renaming or retyping them can therefore affect code in the
    // base.
    friend class CCompoundRWRegistry;
};

} // namespace vorn

#endif // CORELIB___VORNREG__HPP
