// The reports' description of remote databases, from a stub of the remote
// search service on the loopback interface.

#include <objtools/align_format/align_format_util.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_database_info.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_residue_type_.hpp>

#include "../../../objects/tovin/test/tovin4_stub.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::align_format;
// Checks that database records can be filled from a remote service's answer as well as from local
// files. s_ExReply encodes a prepared reply as an HTTP message, SStub serves it, and
// CServiceSettings is given the stub's port before GetTovinDbInfo is called with its remote flag
// set. One test reads the fields back; the other asks for names the reply lacks and examines the
// exception.
typedef CAlignFormatUtil U;

namespace {

using vorn_test::CServiceSettings;
using vorn_test::SStub;

std::string s_ExReply(const std::vector<std::pair<std::string, Int8>>& dbs)
{
    objects::CTovin4_reply reply;
    reply.SetBody().SetGet_databases_ex();
    for (const auto& db : dbs) {
        CRef<objects::CTovin4_database_info> info(new objects::CTovin4_database_info);
        info->SetDatabase().SetName(db.first);
        info->SetDatabase().SetType(objects::eTovin4_residue_type_protein);
        // The name "plain" gets an empty description, so its record has to fall back on the
        // database name as title.
        info->SetDescription(db.first == "plain" ? "" : "Title of " + db.first);
        info->SetLast_updated("03/04/2021 13:05:00");
        info->SetTotal_length(db.second);
        info->SetNum_sequences(7);
        info->SetSeqtech(0);
        info->SetTaxid(0);
        reply.SetBody().SetGet_databases_ex().Set().push_back(info);
    }
    return vorn_test::s_Http(vorn_test::s_Encode(reply));
}

// Shorthand for tests that do not look at lengths: each name gets 1000 letters.
std::string s_ExReply(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, Int8>> dbs;
    for (const std::string& n : names)
        dbs.emplace_back(n, 1000);
    return s_ExReply(dbs);
}

}  // namespace

TEST(DbReport, RemoteDatabases)
{
    // The vector type is spelled out so that the overload taking names with lengths is chosen.
    SStub stub({ s_ExReply(std::vector<std::pair<std::string, Int8>>{ { "families", 1234 },
                                                                       { "plain", 5 } }) });
    // Needs the port of the running stub, so it is created after it; being destroyed in reverse
    // order, it also goes before the stub does.
    CServiceSettings settings(stub.server.Port());
    std::vector<U::SDbInfo> dbs;
    // The call passes false for protein, yet the record is expected to be protein: the molecule
    // type comes from the reply.
    U::GetTovinDbInfo(dbs, "families plain", false, -1, true);
    ASSERT_EQ(2u, dbs.size());
    EXPECT_EQ("families", dbs[0].db_names);
    EXPECT_EQ("Title of families", dbs[0].title);
    EXPECT_EQ("plain", dbs[1].title);
    EXPECT_TRUE(dbs[0].is_protein);
    EXPECT_EQ(1234, dbs[0].total_letters);
    EXPECT_EQ(7, dbs[0].sequence_count);
    // The service's "03/04/2021 13:05:00" is read as month, day, year, and the hour 13 is written
    // on a twelve-hour clock.
    EXPECT_EQ("Mar 4, 2021 01:05 PM", dbs[0].date);
}

TEST(DbReport, RemoteNameNotFound)
{
    std::vector<U::SDbInfo> dbs;
    // Names the service does not know: a clear failure naming them, split at
    // blanks and joined with nothing between.
    {
        // The reply knows just "dom", so the rest of the request stays unmatched.
        SStub stub({ s_ExReply({ "dom" }) });
        CServiceSettings settings(stub.server.Port());
        try {
            // The quotes do not hold the second name together: it splits into "with and blank",
            // neither is found, and the two pieces run together in the message. The next line is
            // reached only if nothing was thrown.
            U::GetTovinDbInfo(dbs, "dom \"with blank\"", true, -1, true);
            ADD_FAILURE() << "remote database information was read";
        } catch (const CSeqDBException& e) {
            EXPECT_EQ(e.GetErrCode(), CSeqDBException::eFileErr);
            EXPECT_NE(std::string(e.what()).find("'\"withblank\"' not found on VORN servers.\n"),
                      std::string::npos) << e.what();
        }
        dbs.clear();
    }
    EXPECT_TRUE(dbs.empty());
}
