/*
 * Registers the sequence data loaders a search needs with an object manager and attaches them to
 * scopes by name. SDataLoaderConfig settles which loaders are wanted and which database to open,
 * starting from option flags and the caller's arguments and then applying the application's
 * registry. The CTovinScopeSource constructors act on that: a database loader first, with the
 * remote service as the fallback for a local one, then the Velbrin loader. Each success leaves a
 * name in m_DbLoaderName or m_RemoteLoaderName, and an empty name means there is no such loader.
 * AddDataLoaders and NewScope work from those two names alone.
 */
#include <algo/tovin/tovininput/tovin_scope_src.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>
#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// Last resort for the database name, used when neither the caller nor the registry supplies one.
const char* SDataLoaderConfig::kDefaultProteinTovinDb = "nr";
const char* SDataLoaderConfig::kDefaultNucleotideTovinDb = "nt";

static const char* kSection = "TOVIN";

// The assignments come before the registry is read because the two load steps modify them. The
// loader switches are loaded first, since the database step clears the names once the database
// loader is off.
void SDataLoaderConfig::x_Init(EConfigOpts options, const std::string& dbname,
                               bool load_proteins)
{
    m_UseDatabaseLoader = (options & eUseTovinDbDataLoader) != 0;
    m_UseRemoteLoader = (options & eUseVelbrinDataLoader) != 0;
    m_FixedSizeSlices = true;
    if (!dbname.empty())
        m_DatabaseNames = dbname;
    m_LoadProteins = load_proteins;

    // Without an application there is no registry to read: the flags stay as the options set them,
    // and the built-in database names are not filled in either, because that happens in
    // x_LoadTovinDbDataLoaderConfig.
    CVornApplication* app = CVornApplication::Instance();
    if (app == nullptr)
        return;
    const CVornRegistry& registry = app->GetRegistry();
    x_LoadDataLoadersConfig(registry);
    x_LoadTovinDbDataLoaderConfig(registry);
}

// The setting can switch a loader off but never on: one that the options left out stays out even
// if it is listed here. Matching is by substring and ignores case, so "velbrin" alone disables the
// database loader and keeps the remote one. Without the entry the options stand.
void SDataLoaderConfig::x_LoadDataLoadersConfig(const CVornRegistry& registry)
{
    static const char* kKey = "DATA_LOADERS";
    if (!registry.HasEntry(kSection, kKey))
        return;
    const std::string& loaders = registry.Get(kSection, kKey);
    if (NStr::FindNoCase(loaders, "tovindb") == std::string::npos)
        m_UseDatabaseLoader = false;
    if (NStr::FindNoCase(loaders, "velbrin") == std::string::npos)
        m_UseRemoteLoader = false;
    // Wins over the other words in the value: "tovindb,none" passes the first test but still ends
    // with both loaders off.
    if (NStr::FindNoCase(loaders, "none") != std::string::npos) {
        m_UseDatabaseLoader = false;
        m_UseRemoteLoader = false;
    }
}

// A name from the caller beats the registry, and the registry beats the default. The registry key
// and the default both depend on m_LoadProteins, so that flag has to be set before this runs.
void SDataLoaderConfig::x_LoadTovinDbDataLoaderConfig(const CVornRegistry& registry)
{
    if (!m_UseDatabaseLoader) {
        // Keeps the rule that a disabled database loader has no database names, so configurations
        // with the loader off do not differ by an unused name.
        m_DatabaseNames.clear();
        return;
    }
    if (!m_DatabaseNames.empty())
        return;
    const char* key = m_LoadProteins ? "TOVINDB_PROT_DATA_LOADER" : "TOVINDB_NUCL_DATA_LOADER";
    if (registry.HasEntry(kSection, key))
        m_DatabaseNames = registry.Get(kSection, key);
    else
        m_DatabaseNames = m_LoadProteins ? kDefaultProteinTovinDb : kDefaultNucleotideTovinDb;
}

bool SDataLoaderConfig::operator==(const SDataLoaderConfig& rhs) const
{
    // Names are compared as plain text, so "a b" and "b a" count as different databases.
    return m_UseRemoteLoader == rhs.m_UseRemoteLoader &&
           m_UseDatabaseLoader == rhs.m_UseDatabaseLoader &&
           m_LoadProteins == rhs.m_LoadProteins && m_DatabaseNames == rhs.m_DatabaseNames;
}

namespace {

enum ELoaderKind {
    eLocalDbLoader,     // over a local sequence database
    eRemoteDbLoader,    // over the remote database service
    eVelbrinLoader      // the remote sequence loader
};

// The remote sequence loader over an ID2 reader of its own, which connects
// on first use rather than while the loader is set up.
std::string s_RegisterVelbrinLoader(CObjectManager& objmgr)
{
    CRef<CId2Reader> reader(new CId2Reader(0));
    reader->SetPreopenConnection(false);
    CVBDataLoader::TRegisterLoaderInfo info = CVBDataLoader::RegisterInObjectManager(
        objmgr, reader.GetPointer(), CObjectManager::eNonDefault,
        CObjectManager::kPriority_Default);
    return info.GetLoader()->GetName();
}

// The loader over a database of the remote search service; a database the
// service does not hold throws CSeqDBException.
std::string s_RegisterRemoteLoader(CObjectManager& objmgr, ELoaderKind kind,
                                   const std::string& dbname, bool is_protein,
                                   bool fixed_size_slices)
{
    // Second step of the dispatch begun in s_RegisterLoader: a kind that is neither local nor
    // remote database ends at the Velbrin loader, where the name, molecule type and slice
    // arguments are not used.
    if (kind != eRemoteDbLoader)
        return s_RegisterVelbrinLoader(objmgr);
    CRemoteTovinDbDataLoader::TRegisterLoaderInfo info =
        CRemoteTovinDbDataLoader::RegisterInObjectManager(
            objmgr, dbname,
            is_protein ? CTovinDbDataLoader::eProtein : CTovinDbDataLoader::eNucleotide,
            fixed_size_slices, CObjectManager::eNonDefault, CObjectManager::kPriority_Default);
    return info.GetLoader()->GetName();
}

// The loader over a local database, by name or over an open one; a database
// that cannot be opened throws CSeqDBException.
std::string s_RegisterLoader(CObjectManager& objmgr, ELoaderKind kind, const std::string& dbname,
                             bool is_protein, bool fixed_size_slices, CSeqDB* db)
{
    // Entry point for all three kinds; the others are passed down with the db handle dropped, as
    // only the local loader can use an open database.
    if (kind != eLocalDbLoader)
        return s_RegisterRemoteLoader(objmgr, kind, dbname, is_protein, fixed_size_slices);
    // A non-null db takes precedence, and dbname and is_protein are then ignored. Wrapping the raw
    // pointer in a new CRef works because the reference count lives in the object itself, shared
    // with the caller's CRef.
    CTovinDbDataLoader::TRegisterLoaderInfo info =
        db != nullptr
            ? CTovinDbDataLoader::RegisterInObjectManager(objmgr, CRef<CSeqDB>(db),
                                                          fixed_size_slices,
                                                          CObjectManager::eNonDefault,
                                                          CObjectManager::kPriority_Default)
            : CTovinDbDataLoader::RegisterInObjectManager(
                  objmgr, dbname,
                  is_protein ? CTovinDbDataLoader::eProtein : CTovinDbDataLoader::eNucleotide,
                  fixed_size_slices, CObjectManager::eNonDefault,
                  CObjectManager::kPriority_Default);
    return info.GetLoader()->GetName();
}

void s_RemoteDbFailed(const CSeqDBException& e)
{
    ERR_POST(Warning << "Error initializing remote TOVIN database "
                     << "data loader: " << e.GetMsg());
}

} // namespace

// A null objmgr selects the shared instance. m_ObjMgr and m_Config must both be set before the
// body runs, as the two init calls read them.
CTovinScopeSource::CTovinScopeSource(const SDataLoaderConfig& config, CObjectManager* objmgr)
    : m_ObjMgr(objmgr ? CRef<CObjectManager>(objmgr) : CObjectManager::GetInstance()),
      m_Config(config)
{
    x_InitTovinDatabaseDataLoader(m_Config.m_DatabaseNames, m_Config.m_LoadProteins);
    x_InitVelbrinDataLoader();
}

CTovinScopeSource::CTovinScopeSource(bool load_proteins, CObjectManager* objmgr)
    : CTovinScopeSource(SDataLoaderConfig(load_proteins), objmgr)
{
}

// NotEmpty is tested first so that a null handle is not dereferenced; it yields a nucleotide
// configuration, an error in the log and no database loader, while the Velbrin loader is still
// tried.
CTovinScopeSource::CTovinScopeSource(CRef<CSeqDB> db, CObjectManager* objmgr)
    : m_ObjMgr(objmgr ? CRef<CObjectManager>(objmgr) : CObjectManager::GetInstance()),
      m_Config(db.NotEmpty() && db->GetSequenceType() == CSeqDB::eProtein)
{
    x_InitTovinDatabaseDataLoader(db);
    x_InitVelbrinDataLoader();
}

void CTovinScopeSource::x_InitTovinDatabaseDataLoader(const std::string& dbname,
                                                      bool is_protein)
{
    if (!m_Config.m_UseDatabaseLoader)
        return;
    // Only CSeqDBException leads to the remote service; other exceptions leave the constructor. If
    // both attempts fail with it, m_DbLoaderName stays empty and the object is still usable
    // without a database.
    try {
        m_DbLoaderName = s_RegisterLoader(*m_ObjMgr, eLocalDbLoader, dbname, is_protein,
                                          m_Config.m_FixedSizeSlices, nullptr);
    } catch (const CSeqDBException& local) {
        // The fallback sends queries over the network: say so.
        ERR_POST(Warning << "TOVIN database '" << dbname << "' not found locally ("
                         << local.GetMsg() << "); using the remote TOVIN database");
        try {
            m_DbLoaderName = s_RegisterLoader(*m_ObjMgr, eRemoteDbLoader, dbname, is_protein,
                                              m_Config.m_FixedSizeSlices, nullptr);
        } catch (const CSeqDBException& remote) {
            s_RemoteDbFailed(remote);
        }
    }
}

void CTovinScopeSource::x_InitTovinDatabaseDataLoader(CRef<CSeqDB> db)
{
    if (!m_Config.m_UseDatabaseLoader)
        return;
    if (db.Empty()) {
        ERR_POST(Error << "No TOVIN database handle provided");
        return;
    }
    const bool is_protein = db->GetSequenceType() == CSeqDB::eProtein;
    // The name is passed empty because the open handle decides. The catch is wider than in the
    // overload by name: any standard exception leads to the remote attempt.
    try {
        m_DbLoaderName = s_RegisterLoader(*m_ObjMgr, eLocalDbLoader, std::string(), is_protein,
                                          m_Config.m_FixedSizeSlices, db.GetPointer());
    } catch (const std::exception& e) {
        ERR_POST(Warning << "Error initializing local TOVIN database data "
                         << "loader: '" << e.what() << "'");
        try {
            // The remote service cannot take an open local handle, so the database is asked for
            // again by the names the handle reports.
            m_DbLoaderName = s_RegisterLoader(*m_ObjMgr, eRemoteDbLoader, db->GetDBNameList(),
                                              is_protein, m_Config.m_FixedSizeSlices, nullptr);
        } catch (const CSeqDBException& remote) {
            s_RemoteDbFailed(remote);
        }
    }
}

void CTovinScopeSource::x_InitVelbrinDataLoader(void)
{
    if (!m_Config.m_UseRemoteLoader)
        return;
    // Failure costs only this loader: the name is cleared so that AddDataLoaders skips it, and a
    // database loader registered earlier keeps working.
    try {
        m_RemoteLoaderName = s_RegisterLoader(*m_ObjMgr, eVelbrinLoader, std::string(),
                                              m_Config.m_LoadProteins, false, nullptr);
    } catch (const CException& e) {
        m_RemoteLoaderName.clear();
        ERR_POST(Warning << "Error initializing Velbrin data loader: " << e.GetMsg());
    }
}

void CTovinScopeSource::AddDataLoaders(CRef<CScope> scope)
{
    CObjectManager::TRegisteredNames names;
    CObjectManager::GetInstance()->GetRegisteredNames(names);
    // Starts one below 80 and goes up by one for each registered name containing "TOVINDB": one
    // such name gives 80, three give 82. The result stays below the remote loader's fixed 99 while
    // fewer than 20 names match. It is worked out on each call, so scopes made at different times
    // can get different values.
    int db_priority = 79;
    for (const std::string& name : names) {
        if (name.find("TOVINDB") != std::string::npos)
            ++db_priority;
    }
    if (!m_DbLoaderName.empty())
        scope->AddDataLoader(m_DbLoaderName, db_priority);
    if (!m_RemoteLoaderName.empty())
        scope->AddDataLoader(m_RemoteLoaderName, 99);
}

CRef<CScope> CTovinScopeSource::NewScope(void)
{
    CRef<CScope> scope(new CScope(*m_ObjMgr));
    AddDataLoaders(scope);
    return scope;
}

// Clearing the name makes a second call do nothing and keeps later scopes from asking for a
// revoked loader. The Velbrin loader is left registered.
void CTovinScopeSource::RevokeTovinDbDataLoader(void)
{
    if (m_DbLoaderName.empty())
        return;
    CObjectManager::GetInstance()->RevokeDataLoader(m_DbLoaderName);
    m_DbLoaderName.clear();
}

} // namespace tovin
} // namespace vorn
