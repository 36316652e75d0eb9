/*
 * Describes which data loaders are wanted and keeps that choice beside the object manager that
 * scopes come from. Both configuration constructors go through one initialiser, so a configuration
 * with a database name and one without follow the same path. The scope source then holds the
 * configuration and the loader names for its lifetime, for use by the methods that create or equip
 * scopes.
 */
#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_SCOPE_SRC__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_SCOPE_SRC__HPP

/// @file tovin_scope_src.hpp
/// Which data loaders resolve queries, and scopes that use them.

// Counted scope references need the parts a scope holds complete.
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <corelib/vornobj.hpp>
#include <string>

namespace vorn {
// Declarations are enough here, because these types appear just in references and in parameters of
// functions that are defined elsewhere.
class CVornRegistry;
class CSeqDB;

namespace tovin {

struct SDataLoaderConfig
{
    /// Bits of the loaders asked for.
    enum EConfigOpts {
        // The values are single bits so that they combine: 1 | 2 gives 3, which is eDefault. A new
        // loader needs the next free bit, 4.
        eUseTovinDbDataLoader = 1,
        eUseVelbrinDataLoader = 2,
        eDefault = eUseTovinDbDataLoader | eUseVelbrinDataLoader
    };

    static const char* kDefaultProteinTovinDb;
    static const char* kDefaultNucleotideTovinDb;

    // An empty name stands for no database named by the caller. A lone string literal would
    // convert to bool and land here, so a database name must be passed together with
    // load_proteins.
    explicit SDataLoaderConfig(bool load_proteins, EConfigOpts options = eDefault)
    {
        x_Init(options, std::string(), load_proteins);
    }
    SDataLoaderConfig(const std::string& dbname, bool load_proteins,
                      EConfigOpts options = eDefault)
    {
        x_Init(options, dbname, load_proteins);
    }

    bool operator==(const SDataLoaderConfig& rhs) const;
    // Defined through operator== so that the two cannot disagree; a new field needs attention in
    // operator== alone.
    bool operator!=(const SDataLoaderConfig& rhs) const { return !(*this == rhs); }

    // These initialisers run before the constructor body, so x_Init starts from known values and
    // needs to set just what differs.
    bool        m_UseDatabaseLoader = false;
    std::string m_DatabaseNames;
    bool        m_LoadProteins = true;
    bool        m_UseRemoteLoader = false;
    bool        m_FixedSizeSlices = true;

    void x_Init(EConfigOpts options, const std::string& dbname, bool load_proteins);
    void x_LoadDataLoadersConfig(const CVornRegistry& registry);
    void x_LoadTovinDbDataLoaderConfig(const CVornRegistry& registry);
};

class CTovinScopeSource : public CObject
{
public:
    explicit CTovinScopeSource(const SDataLoaderConfig& config,
                               objects::CObjectManager* objmgr = nullptr);
    explicit CTovinScopeSource(bool load_proteins, objects::CObjectManager* objmgr = nullptr);
    explicit CTovinScopeSource(CRef<CSeqDB> db, objects::CObjectManager* objmgr = nullptr);

    CRef<objects::CScope> NewScope(void);
    void AddDataLoaders(CRef<objects::CScope> scope);
    void RevokeTovinDbDataLoader(void);

private:
    // The counted reference keeps the object manager alive for as long as this source exists.
    CRef<objects::CObjectManager> m_ObjMgr;
    SDataLoaderConfig             m_Config;
    std::string                   m_DbLoaderName;
    std::string                   m_RemoteLoaderName;

    void x_InitTovinDatabaseDataLoader(const std::string& dbname, bool is_protein);
    void x_InitTovinDatabaseDataLoader(CRef<CSeqDB> db);
    void x_InitVelbrinDataLoader(void);
};

} // namespace tovin
} // namespace vorn

#endif
