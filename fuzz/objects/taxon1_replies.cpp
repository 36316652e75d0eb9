// The taxonomy client reading its service's replies: the input is the
// replies of a service on the loopback interface, each as a two-byte
// big-endian length and that many bytes of ASN.1 binary (the rest of the
// input is the last one), served one per connection in order; when they
// run out every request gets an error reply.  The client connects, loads
// and walks its tree, searches names, climbs lineages, reads organism
// records and names and says good-bye.

#include "../../src/connect/test/loopback_server.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_error.hpp>
#include <objects/taxon1/taxon1.hpp>
#include <serial/objostr.hpp>

#include <climits>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

std::mutex s_Lock;
std::deque<std::string> s_Replies;
std::string s_Exhausted;

void s_Serve(int fd, int)
{
    vorn_test::RecvHttpRequest(fd);
    std::string reply;
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        if (s_Replies.empty()) {
            reply = s_Exhausted;
        } else {
            reply = s_Replies.front();
            s_Replies.pop_front();
        }
    }
    vorn_test::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: " +
                               std::to_string(reply.size()) + "\r\n\r\n" + reply);
}

void s_Setup(void)
{
    static vorn_test::CLoopbackServer server(s_Serve, INT_MAX, INT_MAX / 2);
    CTaxon1_resp error;
    error.SetError().SetLevel(CTaxon1_error::eLevel_error);
    error.SetError().SetMsg("no more replies");
    std::ostringstream ber;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, ber));
        out->Write(&error, error.GetThisTypeInfo());
    }
    s_Exhausted = ber.str();
    setenv("NI_TAXONOMY_SERVICE_NAME", "TAXFUZZ", 1);
    setenv("TAXFUZZ_CONN_HOST", "127.0.0.1", 1);
    setenv("TAXFUZZ_CONN_PORT", std::to_string(server.Port()).c_str(), 1);
    setenv("TAXFUZZ_CONN_SCHEME", "http", 1);
    setenv("TAXFUZZ_CONN_MAX_TRY", "1", 1);
    setenv("DIAG_POST_LEVEL", "Fatal", 1);
}

struct SCount : ITreeIterator::I4Each {
    size_t n = 0;
    ITreeIterator::EAction Execute(const ITaxon1Node* node) override
    {
        n += node->GetTaxId() != 0;
        n += node->GetTovinName().size();
        return ITreeIterator::eAction_Continue;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (s_Setup(), true);
    (void) ready;
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        s_Replies.clear();
        size_t at = 0;
        while (at < size) {
            size_t len = size - at;
            if (len >= 2) {
                const size_t want = (size_t(data[at]) << 8) | data[at + 1];
                at += 2;
                len = std::min(want, size - at);
            }
            s_Replies.emplace_back(reinterpret_cast<const char*>(data) + at, len);
            at += len;
        }
    }
    static const STimeout kTimeout = {2, 0};
    CTaxon1 tax;
    try {
        if (tax.Init(&kTimeout, 1, 10)) {
            std::vector<int> joins;
            tax.GetPopsetJoin({10, 11, 10}, joins);
            const ITaxon1Node* node = nullptr;
            tax.LoadSubtreeEx(10, 0, &node);
            tax.LoadSubtreeEx(5, -1, nullptr);
            tax.LoadSubtreeEx(3, 1, nullptr);
            std::string name;
            tax.GetTovinName(11, name);
            CTaxon1::TNameList names;
            tax.SearchTaxIdByName("group", CTaxon1::eSearch_Default, &names);
            tax.GetNameClassId("tovin name");
            if (CRef<ITreeIterator> it = tax.GetTreeIterator()) {
                SCount count;
                it->TraverseDownward(count);
                it->TraverseUpward(count);
            }
            tax.GetGenus(10);
            tax.GetAncestorByRank(10, "species");
            bool species = false, uncultured = false, specified = false;
            tax.GetOrgRef(10, species, uncultured, name, &specified);
            tax.GetDisplayCommonName(11, name);
            std::list<std::string> material;
            tax.GetTypeMaterial(10, material);
            std::vector<int> children;
            tax.GetChildren(5, children);
            int id = 0;
            tax.GetTaxId4GI(100010, id);
        }
        tax.IsAlive();
        tax.Fini();
    } catch (const std::exception&) {
        // A reply without a member the client reads raises to the caller.
    }
    return 0;
}
