/*
 * Answers a taxonomy client's binary ASN.1 requests from a list of nodes held in memory. Each
 * connection goes through x_Serve, which decodes the request, logs it, offers it to the hook,
 * falls back on x_Answer, then encodes, keeps and sends the reply. Tests may steer it between or
 * during requests: one mutex guards the hook, the merges, the drop count and the logs, while the
 * tree is fixed at construction. The environment variables leading to the server are set once its
 * port is known and put back before it goes, so a client must connect while the service object
 * lives.
 */
#ifndef OBJECTS_TAXON1_TEST___TAX_SERVICE__HPP
#define OBJECTS_TAXON1_TEST___TAX_SERVICE__HPP

// A taxonomy service on 127.0.0.1 for the tests: it serves a small tree of
// its own over HTTP, one request object and one reply object per
// connection, and names itself to the client through the environment.

#include "../../../connect/test/loopback_server.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_data.hpp>
#include <objects/taxon1/Taxon1_error.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/Taxon1_name.hpp>
#include <objects/taxon1/Taxon1_req.hpp>
#include <objects/taxon1/Taxon1_resp.hpp>
#include <objects/taxon1/taxon1.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn_test {

/// One node of the served tree; the root (1) is implied.
struct STaxNode {
    int taxid;
    // The chain of parents must end at 1, because x_Answer follows it upwards until it meets that
    // id.
    int parent;
    std::string name;
    std::string tovinName;  ///< empty: none
    int rank = 4;           ///< an id of TestRanks(), -1 for none
    // Sent twice in an organism record: as the record's own field and as a 0 or 1 tag in the
    // organism's db list.
    bool speciesLevel = false;
    /// Names besides the scientific and tovin ones: (class, name).
    std::vector<std::pair<int, std::string>> names = {};
    /// Set: the organism's name is a binomial of genus, species and this.
    std::string subspecies = {};
    // Setting either this or subspecies is enough to produce the binomial; its genus is the fixed
    // word "Genus".
    std::string species = {};
};

/// Sets a variable for the life of the object, restoring it afterwards.
class CEnvSetting {
public:
    // A null value removes the variable for the object's life, which differs from setting it to an
    // empty string.
    CEnvSetting(const char* name, const char* value) : m_Name(name)
    {
        // The old value is copied because the pointer from getenv may not survive the setenv or
        // unsetenv below. m_Old stays null when the variable was unset.
        if (const char* old = std::getenv(name))
            m_Old.reset(new std::string(old));
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for the same variable must end in the reverse order of their creation, or an earlier
    // value is restored too soon.
    ~CEnvSetting()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::unique_ptr<std::string> m_Old;
};

/// Name classes the service knows: (id, name).
inline const std::vector<std::pair<int, std::string>>& TestNameClasses()
{
    // Ids 1 and 4 are also written out in x_Answer for scientific and tovin names, so the two
    // places must change together.
    static const std::vector<std::pair<int, std::string>> classes = {
        {1, "scientific name"}, {2, "common name"}, {3, "velbrin common name"},
        {4, "tovin name"}, {5, "type material"}};
    return classes;
}

/// root 1 - 3 - {5 "fives" - {10, 11}, 20 "others"}.
inline const std::vector<STaxNode>& TestSmallTree()
{
    // Ranks are left at the default 4, so each of these nodes is sent with cde 0x105.
    static const std::vector<STaxNode> tree = {
        {3, 1, "Cellular", ""},
        {5, 3, "Genus five", "fives"},
        {10, 5, "Five ten", ""},
        {11, 5, "Five eleven", ""},
        {20, 3, "Other", "others"},
    };
    return tree;
}

/// The tax ids a traversal executes, each after a blank.
struct STaxIdLog : vorn::objects::ITreeIterator::I4Each {
    // Keeps its leading blank: visiting 5 and then 10 leaves " 5 10".
    std::string ids;
    // Returns continue for each node, so logging never cuts the traversal short.
    vorn::objects::ITreeIterator::EAction Execute(const vorn::objects::ITaxon1Node* n) override
    {
        ids += " " + std::to_string(n->GetTaxId());
        return vorn::objects::ITreeIterator::eAction_Continue;
    }
};

/// Ranks the service knows: (id, name); a node's cde holds its id plus 1.
inline const std::vector<std::pair<int, std::string>>& TestRanks()
{
    static const std::vector<std::pair<int, std::string>> ranks = {
        {0, "superkingdom"}, {1, "phylum"}, {2, "family"}, {3, "genus"},
        {4, "species"}, {5, "subspecies"}};
    return ranks;
}

class CTaxService {
public:
    typedef vorn::objects::CTaxon1_req TReq;
    typedef vorn::objects::CTaxon1_resp TResp;
    /// Answers a request in place of the tree; false leaves it to the tree.
    typedef std::function<bool(const TReq&, TResp&)> THook;

    // The initializers run in the order the members are declared, not the order written here;
    // m_Port and m_Server0 rely on m_Server already having its port. Two services alive at once
    // would share these variables, and the later one's port would win.
    explicit CTaxService(std::vector<STaxNode> tree, int max_conns = 500)
        : m_Tree(std::move(tree)),
          m_Server([this](int fd, int) { x_Serve(fd); }, max_conns, 60),
          m_Name("NI_TAXONOMY_SERVICE_NAME", "TAXTEST"),
          m_Other("NI_SERVICE_NAME_TAXONOMY", nullptr),
          m_Host("TAXTEST_CONN_HOST", "127.0.0.1"),
          m_Port("TAXTEST_CONN_PORT", std::to_string(m_Server.Port()).c_str()),
          m_Scheme("TAXTEST_CONN_SCHEME", "http"),
          m_Path("TAXTEST_CONN_PATH", "/tax"),
          m_Local("TAXTEST_CONN_LOCAL_ENABLE", "1"),
          m_Server0("TAXTEST_CONN_LOCAL_SERVER_0",
                    ("HTTP_POST 127.0.0.1:" + std::to_string(m_Server.Port()) + " /tax").c_str()),
          m_NoDaemon("TAXTEST_CONN_YARMAPD_DISABLE", "1"),
          m_NoDispatcher("TAXTEST_CONN_VEXD_DISABLE", "1")
    {
    }

    // An empty function removes the hook, and requests go back to the tree. The hook is called
    // without m_Lock held, so it may itself call SetMerged, Requests and the like.
    void SetHook(THook hook)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Hook = std::move(hook);
    }

    /// The selections of the requests served, in order.
    std::vector<int> Requests() const
    {
        // Returns a copy, so the caller can read it while further requests are logged. Requests
        // cut off by DropConnections are included, as they are logged before the drop.
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Requests;
    }

    void ClearRequests()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Requests.clear();
    }

    /// The replies sent, in ASN.1 binary, in order: seeds for the fuzzing
    /// of the client's reading.
    std::vector<std::string> Replies() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Replies;
    }

    /// The service answers for old as for now, as after a merge.
    void SetMerged(int old, int now)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // One step only: with 7 merged into 8 and 8 into 9, a request for 7 is answered for 8.
        // Lineage, name and lookup requests use the map; children, search and gi requests do not.
        m_Merged[old] = now;
    }

    /// Closes that many connections without a reply, as a broken link.
    void DropConnections(int count)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Replaces the remaining count rather than adding to it, so 0 cancels drops still pending.
        // Only requests that decode properly use it up.
        m_Drop = count;
    }

private:
    // Reported to the client whatever the tree holds; nothing here checks the nodes against it.
    static const int kMaxTaxId = 1000;
    static const int kGiBase = 100000;  ///< gi kGiBase + id is a sequence of id

    // Null for an unknown id and also for the root, which is not in m_Tree, so callers that accept
    // 1 must test for it themselves. The pointer stays good for the service's life, since m_Tree
    // is not changed after construction; that is also why no lock is needed.
    const STaxNode* x_Find(int taxid) const
    {
        for (const STaxNode& n : m_Tree)
            if (n.taxid == taxid)
                return &n;
        return nullptr;
    }

    // The low byte is the rank id plus 1, leaving 0 for no rank, and 0x100 puts 1 in the division
    // bits that CTaxon1Node::GetDivision reads. Rank 3 gives 0x104, from which GetRank gets 3
    // back; rank -1 gives 0x100.
    static int x_Cde(const STaxNode& n) { return 0x100 | ((n.rank + 1) & 0xff); }

    // The meaning of cde depends on the reply: packed rank and division in lineages and child
    // lists, a name class in searches and name lists. An id that is neither 1 nor in the tree
    // yields a record without a name.
    vorn::CRef<vorn::objects::CTaxon1_name> x_Name(int taxid, int cde) const
    {
        vorn::CRef<vorn::objects::CTaxon1_name> name(new vorn::objects::CTaxon1_name);
        name->SetTaxid(taxid);
        name->SetCde(cde);
        if (taxid == 1) {
            name->SetOname("root");
        } else if (const STaxNode* n = x_Find(taxid)) {
            name->SetOname(n->name);
            if (!n->tovinName.empty())
                name->SetUname(n->tovinName);
        }
        return name;
    }

    static void x_Error(TResp& resp, const std::string& msg)
    {
        // The reply is a choice, so selecting the error discards a list begun earlier in the same
        // answer.
        resp.SetError().SetLevel(vorn::objects::CTaxon1_error::eLevel_error);
        resp.SetError().SetMsg(msg);
    }

    // Name classes and ranks both travel this way, with the id in ival1 and the text in sval.
    static vorn::CRef<vorn::objects::CTaxon1_info> x_Info(int a, int b, const std::string& s)
    {
        vorn::CRef<vorn::objects::CTaxon1_info> info(new vorn::objects::CTaxon1_info);
        info->SetIval1(a);
        info->SetIval2(b);
        info->SetSval(s);
        return info;
    }

    /// The organism record of a node: its name, its binomial and the
    /// species-level flag as the service's property tag.
    static void x_Organism(const STaxNode& n, vorn::objects::CTaxon1_data& data)
    {
        using namespace vorn::objects;
        data.SetDiv("TST");
        data.SetIs_species_level(n.speciesLevel);
        COrg_ref& org = data.SetOrg();
        org.SetTaxname(n.name);
        org.SetTaxId(n.taxid);
        COrgName& on = org.SetOrgname();
        if (!n.subspecies.empty() || !n.species.empty()) {
            CBinomialOrgName& bin = on.SetName().SetBinomial();
            bin.SetGenus("Genus");
            bin.SetSpecies(n.species);
            if (!n.subspecies.empty())
                bin.SetSubspecies(n.subspecies);
        }
        vorn::CRef<CDbtag> flag(new CDbtag);
        flag->SetDb("taxlookup?is_species_level");
        flag->SetTag().SetId(n.speciesLevel ? 1 : 0);
        org.SetDb().push_back(flag);
    }

    // Takes m_Lock, which is not recursive, so neither this nor x_Answer may be called with the
    // lock held.
    int x_Current(int taxid) const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto merged = m_Merged.find(taxid);
        return merged == m_Merged.end() ? taxid : merged->second;
    }

    void x_Answer(const TReq& req, TResp& resp) const
    {
        using namespace vorn::objects;
        switch (req.Which()) {
        case TReq::e_Init:
            resp.SetInit();
            break;
        case TReq::e_Fini:
            resp.SetFini();
            break;
        case TReq::e_Maxtaxid:
            resp.SetMaxtaxid(kMaxTaxId);
            break;
        case TReq::e_Taxalineage: {
            int id = x_Current(req.GetTaxalineage());
            // The root passes without being in m_Tree; its lineage is the root record alone.
            if (id != 1 && !x_Find(id)) {
                x_Error(resp, "Taxid not found");
                break;
            }
            auto& list = resp.SetTaxalineage();
            // Runs from the node up to the root: for 10 in TestSmallTree the list is 10, 5, 3, 1.
            while (id != 1) {
                const STaxNode* n = x_Find(id);
                list.push_back(x_Name(id, x_Cde(*n)));
                id = n->parent;
            }
            // Bit 30 is the one CTaxon1Node::IsVelbrinHidden tests; the zero low byte gives the
            // root no rank.
            list.push_back(x_Name(1, 0x40000000));
            break;
        }
        case TReq::e_Taxachildren: {
            // The sign selects the depth: a positive id gets its direct children, a negative one
            // the whole subtree below its absolute value. An unknown positive id gets an empty
            // list, not an error.
            const int id = req.GetTaxachildren() < 0 ? -req.GetTaxachildren()
                                                      : req.GetTaxachildren();
            auto& list = resp.SetTaxachildren();
            // The whole subtree: each parent (cde 0) before its children.
            std::vector<int> parents = {id};
            // parents grows during the loop as a breadth-first queue, hence the index instead of
            // iterators, which push_back could invalidate. For -3 on TestSmallTree the list is 3
            // (cde 0), 5, 20, 5 (cde 0), 10, 11, then 20, 10 and 11, each with cde 0.
            for (size_t i = 0; i < parents.size(); ++i) {
                if (req.GetTaxachildren() < 0)
                    list.push_back(x_Name(parents[i], 0));
                for (const STaxNode& n : m_Tree) {
                    if (n.parent != parents[i])
                        continue;
                    list.push_back(x_Name(n.taxid, x_Cde(n)));
                    if (req.GetTaxachildren() < 0)
                        parents.push_back(n.taxid);
                }
            }
            break;
        }
        case TReq::e_Searchname: {
            const std::string& text = req.GetSearchname().GetSval();
            auto& list = resp.SetSearchname();
            // Whole names are compared, case included. A node whose two names both equal the text
            // is listed twice, once with class 1 and once with class 4.
            for (const STaxNode& n : m_Tree) {
                if (n.name == text)
                    list.push_back(x_Name(n.taxid, 1));
                if (n.tovinName == text)
                    list.push_back(x_Name(n.taxid, 4));
            }
            if (list.empty())
                x_Error(resp, "Nothing found");
            break;
        }
        case TReq::e_Getcde:
            for (const auto& c : TestNameClasses())
                resp.SetGetcde().push_back(x_Info(c.first, 0, c.second));
            break;
        case TReq::e_Getranks:
            for (const auto& r : TestRanks())
                resp.SetGetranks().push_back(x_Info(r.first, 0, r.second));
            break;
        case TReq::e_Getorgnames: {
            // The root has no entry in m_Tree, so asking for its names gives the error.
            const STaxNode* n = x_Find(x_Current(req.GetGetorgnames()));
            if (!n) {
                x_Error(resp, "Taxid not found");
                break;
            }
            auto& list = resp.SetGetorgnames();
            list.push_back(x_Name(n->taxid, 1));
            if (!n->tovinName.empty())
                list.push_back(x_Name(n->taxid, 4));
            for (const auto& extra : n->names) {
                // x_Name fills in the node's own names, so the extra name must overwrite the first
                // and the tovin name must be cleared.
                list.push_back(x_Name(n->taxid, extra.first));
                list.back()->SetOname(extra.second);
                list.back()->ResetUname();
            }
            break;
        }
        case TReq::e_Lookup: {
            const STaxNode* n = x_Find(x_Current(req.GetLookup().GetTaxId()));
            if (!n) {
                x_Error(resp, "Organism not found");
                break;
            }
            x_Organism(*n, resp.SetLookup());
            break;
        }
        case TReq::e_Id4gi: {
            // With the base of 100000, gi 100010 belongs to tax id 10. A gi that maps to the root
            // or to an id outside the tree is an error.
            const int id = req.GetId4gi() - kGiBase;
            if (!x_Find(id)) {
                x_Error(resp, "No tax id for the gi");
                break;
            }
            resp.SetId4gi(id);
            break;
        }
        default:
            x_Error(resp, "Not supported");
            break;
        }
    }

    void x_Serve(int fd)
    {
        using namespace vorn;
        const std::string request = RecvHttpRequest(fd);
        const size_t body = request.find("\r\n\r\n");
        // Without the blank line that ends the headers there is no body to decode; the connection
        // gets no reply and leaves no log entry.
        if (body == std::string::npos)
            return;
        TReq req;
        TResp resp;
        try {
            std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
                eSerial_AsnBinary, request.data() + body + 4, request.size() - body - 4));
            in->Read(&req, req.GetThisTypeInfo());
        } catch (const std::exception&) {
            // A body that does not decode is dropped silently too, before anything is logged or
            // counted.
            return;
        }
        THook hook;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Requests.push_back(req.Which());
            // Copied under the lock and called after its release: SetHook can then replace the
            // original meanwhile, and x_Answer can take the lock in x_Current.
            hook = m_Hook;
            if (m_Drop > 0) {
                --m_Drop;
                return;
            }
        }
        if (!hook || !hook(req, resp))
            x_Answer(req, resp);
        std::ostringstream ber;
        {
            // This scope destroys the object stream before ber is read for the complete reply.
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, ber));
            out->Write(&resp, resp.GetThisTypeInfo());
        }
        const std::string bytes = ber.str();
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            // Stored before sending, so a test whose client has received a reply will find it in
            // Replies().
            m_Replies.push_back(bytes);
        }
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
    }

    std::vector<STaxNode> m_Tree;
    // Guards the five members that follow. It is mutable because const methods such as Requests
    // and x_Answer's helper x_Current lock it.
    mutable std::mutex m_Lock;
    THook m_Hook;
    std::vector<int> m_Requests;
    std::vector<std::string> m_Replies;
    std::map<int, int> m_Merged;
    int m_Drop = 0;
    // Declared after all the state x_Serve uses, so that state exists before the first connection
    // and outlives the server; declared before the settings because they need its port.
    CLoopbackServer m_Server;
    CEnvSetting m_Name, m_Other, m_Host, m_Port, m_Scheme, m_Path;
    // The one server, found through the registry-defined services.
    CEnvSetting m_Local, m_Server0, m_NoDaemon, m_NoDispatcher;
};

}  // namespace vorn_test

#endif
