// The remote database loader made by driver name, against a stub of the
// remote search service on the loopback interface.
#include <objtools/data_loaders/tovindb/tovindb_loader_factories.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_database_info.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_residue_type_.hpp>
#include "../../../../objects/tovin/test/tovin4_stub.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef TPluginManagerParamTree TTree;

// Answers the question a loader asks about its database when it is created. The test needs one
// such answer per loader.
std::string s_DbInfo(const std::string& name)
{
    CTovin4_reply reply;
    CRef<CTovin4_database_info> info(new CTovin4_database_info);
    info->SetDatabase().SetName(name);
    info->SetDatabase().SetType(eTovin4_residue_type_protein);
    info->SetDescription(name);
    info->SetLast_updated("01/01/2020 00:00:00");
    info->SetTotal_length(10);
    info->SetNum_sequences(1);
    info->SetSeqtech(0);
    info->SetTaxid(0);
    reply.SetBody().SetGet_databases_ex().Set().push_back(info);
    return vorn_test::s_Http(vorn_test::s_Encode(reply));
}

TEST(RemoteLoaderFactory, LoaderFromTheTree)
{
    // Makes the driver name known to the object manager; the registrations by that name below
    // depend on it.
    DataLoaders_Register_RmtTovinDb();
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    // The answers are used up in order, so the loader without parameters has to be created first
    // to receive "nr" and the one built from the tree second to receive "rdb".
    vorn_test::SStub stub({s_DbInfo("nr"), s_DbInfo("rdb")});
    vorn_test::CServiceSettings settings(stub.server.Port());
    // A null tree leaves the parameters at their defaults, which the loader's name makes visible:
    // database "nr" and type "Unknown".
    CDataLoader* plain = om->RegisterDataLoader(0, kDataLoader_RmtTovinDb_DriverName);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ("REMOTE_TOVINDB_nrUnknown", plain->GetName());
    EXPECT_NE(nullptr, dynamic_cast<CRemoteTovinDbDataLoader*>(plain));

    // The parameters are direct children of the root node, whose own name and value play no part
    // in the checks.
    TTree tree(TTree::TValueType("root", ""));
    tree.AddNode(TTree::TValueType("DbName", "rdb"));
    tree.AddNode(TTree::TValueType("DbType", "PROTEIN"));
    tree.AddNode(TTree::TValueType("DataLoader_Priority", "7"));
    CDataLoader* named = om->RegisterDataLoader(&tree, kDataLoader_RmtTovinDb_DriverName);
    ASSERT_NE(nullptr, named);
    EXPECT_EQ("REMOTE_TOVINDB_rdbProtein", named->GetName());
    // The priority travels through the tree as the text "7" and has to arrive as the number 7.
    EXPECT_EQ(7, named->GetDataSource()->GetDefaultPriority());
    // The object manager is shared by the process, so loaders left registered would still be there
    // for later tests.
    om->RevokeDataLoader(plain->GetName());
    om->RevokeDataLoader(named->GetName());
}

} // namespace
