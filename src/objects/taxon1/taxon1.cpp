// The taxonomy client: its connection and exchange, and the tree
// operations over its local tree.

#include <objects/taxon1/taxon1.hpp>
#include "taxon1_tree.hpp"

#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_connutil.hpp>
#include <objects/taxon1/Taxon1_error.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/util_exception.hpp>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace vorn {
namespace objects {

namespace {

// Runs the client's connection to the taxonomy service and answers tree questions from the nodes
// held in m_Cache. Init() opens the streams, greets the service and builds the cache; requests
// then go through SendRequest(), which reopens a lost connection a limited number of times. Tree
// operations first have the cache load the nodes they need and then walk the local tree with
// iterators. Fini() and Reset() end the session and free the caches, so iterators and nodes
// obtained earlier must not be used after them.
const char* const kDefaultService = "TOVIN_TAXONOMY";
const unsigned kStreamFailure = 0x02 | 0x40 | 0x80;  // I/O error, fail, not open

}  // namespace

CTaxon1::CTaxon1(void)
{
}

CTaxon1::~CTaxon1(void)
{
    Fini();
}

bool CTaxon1::Init(void)
{
    return Init(1000u);
}

bool CTaxon1::Init(unsigned cache_capacity)
{
    // Ten seconds; the five are the reconnect attempts allowed within one request.
    static const STimeout kTimeout = {10, 0};
    return Init(&kTimeout, 5, cache_capacity);
}

void CTaxon1::x_OpenStreams(void)
{
    // The object streams only borrow m_Server, which is why x_CloseStreams() deletes it itself.
    m_Out = CObjectOStream::Open(m_DataFormat, *m_Server, eNoOwnership);
    m_In = CObjectIStream::Open(m_DataFormat, *m_Server, eNoOwnership);
    m_Out->FixNonPrint(eFNP_Allow);
    m_In->FixNonPrint(eFNP_Allow);
}

// The object streams go first because they work on top of m_Server. The pointers are nulled, so a
// second call does nothing and a null m_Server marks a closed connection.
void CTaxon1::x_CloseStreams(void)
{
    delete m_In;
    m_In = nullptr;
    delete m_Out;
    m_Out = nullptr;
    delete m_Server;
    m_Server = nullptr;
}

// Succeeds only after the connection, the greeting and the cache are all in place. On failure the
// streams are closed again, so a later call can start afresh.
bool CTaxon1::Init(const STimeout* timeout, unsigned reconnect_attempts,
                   unsigned cache_capacity)
{
    SetLastError(nullptr);
    if (m_Server) {
        SetLastError("ERROR: Init(): Already initialized");
        return false;
    }
    if (timeout) {
        // A copy is kept because the timeout is used again when SendRequest() reconnects, when the
        // caller's structure may be gone.
        m_TimeoutValue.reset(new STimeout(*timeout));
        m_Timeout = m_TimeoutValue.get();
    } else {
        m_Timeout = nullptr;
    }
    m_ReconnectAttempts = reconnect_attempts;
    const char* name = std::getenv("NI_TAXONOMY_SERVICE_NAME");
    if (!name)
        name = std::getenv("NI_SERVICE_NAME_TAXONOMY");
    m_ServiceName = name ? name : kDefaultService;

    SConnNetInfo* net_info = nullptr;
    try {
        net_info = ConnNetInfo_Create(m_ServiceName.c_str());
        if (!net_info) {
            SetLastError("ERROR: Init(): Unable to create net info");
            return false;
        }
        // Counts the first try too: 5 reconnects allow 6 tries.
        net_info->max_try = static_cast<unsigned short>(reconnect_attempts + 1);
        ConnNetInfo_SetTimeout(net_info, timeout);
        m_Server = new CConn_ServiceStream(m_ServiceName.c_str(), kServTypesAny, net_info, nullptr,
                                           m_Timeout, 4096);
        ConnNetInfo_Destroy(net_info);
        // Nulled so that the cleanup at the end does not destroy it a second time.
        net_info = nullptr;
        m_DataFormat = eSerial_AsnBinary;
        x_OpenStreams();

        CTaxon1_req req;
        CTaxon1_resp resp;
        req.SetInit();
        if (SendRequest(req, resp)) {
            if (!resp.IsInit()) {
                SetLastError("INTERNAL: VinDrel response type is not Init");
            } else {
                // A cache left by a connection lost inside an exchange may
                // still hold the nodes of iterators handed out: kept.
                if (m_Cache)
                    m_OldCaches.push_back(m_Cache);
                m_Cache = new COrgRefCache(*this);
                // The new cache makes a request of its own here, so the streams must already be
                // open. If it fails, the cache is dropped so that no half-built one stays behind.
                if (m_Cache->Init(cache_capacity))
                    return true;
                delete m_Cache;
                m_Cache = nullptr;
            }
        }
    } catch (const std::exception& e) {
        SetLastError(e.what());
    }
    x_CloseStreams();
    ConnNetInfo_Destroy(net_info);
    return false;
}

// Drops everything without telling the service. Caches set aside by earlier reconnections are
// freed only here, which ends the life of the nodes that old iterators point to.
void CTaxon1::Reset(void)
{
    SetLastError(nullptr);
    x_CloseStreams();
    delete m_Cache;
    m_Cache = nullptr;
    for (COrgRefCache* old : m_OldCaches)
        delete old;
    m_OldCaches.clear();
}

void CTaxon1::Fini(void)
{
    SetLastError(nullptr);
    if (m_Server) {
        CTaxon1_req req;
        CTaxon1_resp resp;
        req.SetFini();
        // Sent without reconnecting: opening a new connection just to close it would be pointless.
        if (SendRequest(req, resp, false) && !resp.IsFini())
            SetLastError("INTERNAL: VinDrel response type is not Fini");
    }
    Reset();
}

// Looks only at the local state of the streams and sends nothing, so a peer that has gone away may
// not be noticed until the next request.
bool CTaxon1::IsAlive(void)
{
    SetLastError(nullptr);
    if (!m_Server) {
        SetLastError("Not connected to Taxonomy service");
        return false;
    }
    if (!m_Out || !m_Out->InGoodState()) {
        SetLastError("Output stream is not in good state");
        return false;
    }
    if (!m_In || !m_In->InGoodState()) {
        SetLastError("Input stream is not in good state");
        return false;
    }
    return true;
}

// Returns the former setting so that a caller can restore it. Organism records already in the
// cache are not fetched again.
bool CTaxon1::SetSynonyms(bool on)
{
    SetLastError(nullptr);
    bool old = m_WithSynonyms;
    m_WithSynonyms = on;
    return old;
}

void CTaxon1::SetLastError(const char* text)
{
    if (text)
        m_LastError = text;
    else
        m_LastError.clear();
}

// Performs one exchange and returns true only for a readable reply that is not an error. Callers
// still have to check the reply's kind. With 5 reconnect attempts, a request may be sent up to 6
// times.
bool CTaxon1::SendRequest(CTaxon1_req& request, CTaxon1_resp& reply, bool reconnect)
{
    if (!m_Server) {
        SetLastError("Service is not initialized");
        return false;
    }
    SetLastError(nullptr);
    unsigned attempt = 0;
    for (;;) {
        bool retry = false;
        if (m_Server) {
            try {
                m_Out->Write(&request, request.GetThisTypeInfo());
                // Both buffers are flushed, the object stream's and then the connection's;
                // otherwise the request could stay here while the read below waits for an answer.
                m_Out->FlushBuffer();
                m_Server->flush();
            } catch (const std::exception& e) {
                SetLastError(e.what());
                // A write is retried only if the stream itself failed. Another error, such as an
                // object that cannot be serialized, would only repeat on a new connection.
                if (!reconnect || !(m_Out->GetFailFlags() & kStreamFailure))
                    return false;
                retry = true;
            }
            if (!retry) {
                try {
                    m_In->Read(&reply, reply.GetThisTypeInfo());
                    if (m_In->InGoodState()) {
                        // An error reply came over a working connection, so it ends the call and
                        // is not a reason to reconnect.
                        if (reply.IsError()) {
                            std::string text;
                            reply.GetError().GetErrorText(text);
                            m_LastError = text;
                            return false;
                        }
                        return true;
                    }
                    if (!reconnect || !(m_In->GetFailFlags() & kStreamFailure))
                        return false;
                } catch (const CEofException&) {
                    // An end of file means that the other side closed the connection, so it leads
                    // to a reconnection if allowed.
                    if (!reconnect)
                        return false;
                } catch (const std::exception& e) {
                    SetLastError(e.what());
                    if (!reconnect)
                        return false;
                }
            }
        }
        // Reconnection: never write to a missing connection.
        if (attempt >= m_ReconnectAttempts)
            return false;
        x_CloseStreams();
        try {
            m_Server = new CConn_ServiceStream(m_ServiceName.c_str(), kServTypesAny, nullptr, nullptr,
                                               m_Timeout, 4096);
            x_OpenStreams();
        } catch (const std::exception& e) {
            // A failed reopening leaves m_Server null. The next round then skips the exchange and
            // comes straight back here, using up one more attempt.
            SetLastError(e.what());
            x_CloseStreams();
        }
        ++attempt;
    }
}

// Returns the id of a single match, 0 for none, -1 for several and -2 for a failure. The list, if
// given, is filled whenever a proper reply arrives, so after -1 it holds the candidates.
int CTaxon1::SearchTaxIdByName(const std::string& name, ESearch mode, TNameList* found)
{
    SetLastError(nullptr);
    if (name.empty())
        return 0;
    if (!m_Server && !Init())
        return -2;
    CTaxon1_req req;
    CTaxon1_resp resp;
    CTaxon1_info& info = req.SetSearchname();
    // Modes outside 1 to 3 are sent as 0.
    info.SetIval1(mode >= 1 && mode <= 3 ? int(mode) : 0);
    info.SetIval2(0);
    info.SetSval(name);
    // The service reports no match as an error, so this text is turned into the normal result 0.
    if (!SendRequest(req, resp))
        return m_LastError.find("Nothing found") != std::string::npos ? 0 : -2;
    if (!resp.IsSearchname()) {
        SetLastError("INTERNAL: VinDrel response type is not Searchname");
        return -2;
    }
    const TNameList& names = resp.GetSearchname();
    if (found)
        *found = names;
    if (names.empty())
        return 0;
    if (names.size() > 1)
        return -1;
    return names.front()->GetTaxid();
}

short CTaxon1::GetNameClassId(const std::string& class_name)
{
    TAXON1_CONNECT_OR(-1);
    if (!m_Cache->InitNameClasses())
        return -1;
    return m_Cache->FindNameClassByName(class_name.c_str());
}

// Loads the node, then its descendants if asked. Only the sign of levels matters: 0 stops at the
// node, a positive value asks for children and a negative one for the whole subtree. Root is set
// before the children are requested, so it may be non-null even when the result is false.
bool CTaxon1::LoadSubtreeEx(int tax_id, int levels, const ITaxon1Node** root)
{
    if (root)
        *root = nullptr;
    TAXON1_CONNECT_OR(false);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return false;
    if (root)
        *root = node;
    // A subtree marked as loaded needs no further request.
    if ((node->GetFlags() & CTaxon1Node::fSubtreeLoaded) || levels == 0)
        return true;

    CTaxon1_req req;
    CTaxon1_resp resp;
    // The sign carries the depth: for node 50, -50 asks for the whole subtree and 50 for the
    // children.
    req.SetTaxachildren(levels < 0 ? -tax_id : tax_id);
    if (!SendRequest(req, resp))
        return false;
    if (!resp.IsTaxachildren()) {
        SetLastError("INTERNAL: VinDrel response type is not Taxachildren");
        return false;
    }
    CTreeIterator it(&m_Cache->GetPartialTree());
    it.GoNode(node);
    for (const CRef<CTaxon1_name>& rec : resp.GetTaxachildren()) {
        CTaxon1Node* got = nullptr;
        // A non-zero value marks a record to add at the current position. A zero one names the
        // parent of the records that follow, so the iterator moves there.
        if (rec->GetCde() != 0) {
            got = x_AddChild(it, rec);
        } else {
            if (!m_Cache->LookupAndAdd(rec->GetTaxid(), &got) || !got) {
                SetLastError(("Invalid parent taxid " + std::to_string(rec->GetTaxid())).c_str());
                return false;
            }
            it.GoNode(got);
        }
        const unsigned flags = got->GetFlags();
        if (levels < 0 || (flags & CTaxon1Node::fSubtreeLoaded))
            got->SetFlags(flags | CTaxon1Node::fSubtreeLoaded);
        else
            got->SetFlags(flags & ~unsigned(CTaxon1Node::fSubtreeLoaded));
    }
    return true;
}

// The iterator walks the cache's own tree, so it sees only what has been loaded. Modes without a
// case get the full iterator; null means there is no connection.
CRef<ITreeIterator> CTaxon1::GetTreeIterator(EIteratorMode mode)
{
    SetLastError(nullptr);
    CRef<ITreeIterator> it;
    if (!m_Server && !Init())
        return it;
    CTreeConstIterator* raw = m_Cache->GetPartialTree().GetConstIterator();
    switch (mode) {
    case eTreeMode_LeavesBranches:
        it.Reset(new CTreeLeavesBranchesIterator(raw));
        break;
    case eTreeMode_Best:
        it.Reset(new CTreeBestIterator(raw));
        break;
    case eTreeMode_Tovin:
        it.Reset(new CTreeTovinIterator(raw));
        break;
    default:
        it.Reset(new CFullTreeConstIterator(raw));
        break;
    }
    return it;
}

CRef<ITreeIterator> CTaxon1::GetTreeIterator(int tax_id, EIteratorMode mode)
{
    SetLastError(nullptr);
    CRef<ITreeIterator> it;
    if (!m_Server && !Init())
        return it;
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return it;
    it = GetTreeIterator(mode);
    // Some modes do not show every node. If this one is hidden, the caller gets null and not an
    // iterator standing elsewhere.
    if (it && !it->GoNode(node)) {
        SetLastError("Iterator in this mode cannot point to the node with this tax id");
        it.Reset();
    }
    return it;
}

// Loads both lineages, then climbs from the first node to an ancestor shared with the second.
// Returns -1 without a connection and 0 if a node cannot be loaded.
int CTaxon1::Join(int tax_id1, int tax_id2)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1Node* first = nullptr;
    CTaxon1Node* second = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id1, &first) || !first ||
        !m_Cache->LookupAndAdd(tax_id2, &second) || !second)
        return 0;
    CTreeConstIterator it(&m_Cache->GetPartialTree());
    it.GoNode(first);
    if (!it.GoAncestor(second))
        return 0;
    return static_cast<const CTaxon1Node*>(it.GetNode())->GetTaxId();
}

// Collects the nodes that tie the given ids together: those in the subtree of their join that are
// not inputs themselves. For 20 and 30, both children of 10, the result is 10. Ids that cannot be
// loaded are skipped, and results are appended to joins.
bool CTaxon1::GetPopsetJoin(const std::vector<int>& ids, std::vector<int>& joins)
{
    TAXON1_CONNECT_OR(false);
    if (ids.empty())
        return true;
    // Works on copies in a private tree, so the input flags never touch cached nodes and the tree
    // holds only the lineages asked for.
    CTreeCont tree;
    std::map<int, CTaxon1Node*> copies;
    std::vector<CTaxon1Node*> lineage;
    lineage.reserve(256);
    CTaxon1Node* root = nullptr;
    for (int id : ids) {
        auto seen = copies.find(id);
        if (seen != copies.end()) {
            // The id may have entered as an ancestor of an earlier one, so it still has to be
            // marked as an input.
            seen->second->SetFlags(seen->second->GetFlags() | CTaxon1Node::fJoinInput);
            continue;
        }
        CTaxon1Node* node = nullptr;
        if (!m_Cache->LookupAndAdd(id, &node))
            continue;
        if (!root) {
            const CTaxon1Node* top =
                static_cast<const CTaxon1Node*>(m_Cache->GetPartialTree().GetRoot());
            root = new CTaxon1Node(top->GetNameRecord());
            tree.SetRoot(root);
            copies[root->GetTaxId()] = root;
        }
        if (!node)
            continue;
        // A merged id is known again through its node's own id.
        auto again = copies.find(node->GetTaxId());
        if (again != copies.end()) {
            again->second->SetFlags(again->second->GetFlags() | CTaxon1Node::fJoinInput);
            continue;
        }
        lineage.clear();
        CTaxon1Node* copy = new CTaxon1Node(node->GetNameRecord());
        copy->SetFlags(CTaxon1Node::fJoinInput);
        lineage.push_back(copy);
        CTaxon1Node* attach = root;
        // Climbs until it meets a node already copied. The root's copy is there from the start, so
        // that is the latest stop.
        for (CTaxon1Node* up = node->Parent(); up; up = up->Parent()) {
            auto known = copies.find(up->GetTaxId());
            if (known != copies.end()) {
                attach = known->second;
                break;
            }
            lineage.push_back(new CTaxon1Node(up->GetNameRecord()));
        }
        // The lineage was gathered from the bottom up, so it is attached in reverse: each parent
        // must be in the tree before its child.
        for (auto c = lineage.rbegin(); c != lineage.rend(); ++c) {
            copies[(*c)->GetTaxId()] = *c;
            tree.AddNode(attach, *c);
            attach = *c;
        }
    }
    CTreeConstIterator it(&tree);
    // With no usable id, or the root alone, there is nothing to join, and that still counts as
    // success.
    if (!root || !it.GoChild())
        return true;
    // The join: the root when it branches, else the first node down the
    // single chain that is an input, a leaf or a branch.
    if (!it.IsLastChild()) {
        it.GoRoot();
    } else {
        for (;;) {
            auto n = static_cast<const CTaxon1Node*>(it.GetNode());
            if (n->GetFlags() & CTaxon1Node::fJoinInput || it.IsTerminal())
                break;
            it.GoChild();
            // The child has siblings, so its parent is the branching point: step back and stop
            // there.
            if (!it.IsLastChild()) {
                it.GoParent();
                break;
            }
        }
    }
    // Pre-order over the join's subtree, without recursion.
    const CTreeContNodeBase* top = it.GetNode();
    for (;;) {
        auto n = static_cast<const CTaxon1Node*>(it.GetNode());
        if (!(n->GetFlags() & CTaxon1Node::fJoinInput))
            joins.push_back(n->GetTaxId());
        if (it.GoChild())
            continue;
        // Climbs until a sibling is found. The test against top comes first, so the walk never
        // moves on to siblings of the join itself.
        while (it.GetNode() != top && !it.GoSibling())
            it.GoParent();
        if (it.GetNode() == top)
            break;
    }
    return true;
}

// Pre-order walk: Execute() for a node, then its children between LevelBegin() and LevelEnd().
// Levels counts the node itself, so 1 visits only it. Unless stopped, the iterator ends where it
// began.
ITreeIterator::EAction ITreeIterator::TraverseDownward(I4Each& cb, unsigned levels)
{
    if (levels == 0)
        return eAction_Continue;
    switch (cb.Execute(GetNode())) {
    case eAction_Stop:
        return eAction_Stop;
    // Skip leaves out this node's children only, so the caller is told to go on with the siblings.
    case eAction_Skip:
        return eAction_Continue;
    default:
        break;
    }
    if (IsTerminal())
        return eAction_Continue;
    EAction begin = cb.LevelBegin(GetNode());
    if (begin == eAction_Stop)
        return eAction_Stop;
    if (begin != eAction_Skip && GoChild()) {
        do {
            // A stop returns at once through all levels and leaves the iterator on the node where
            // it happened.
            if (TraverseDownward(cb, levels - 1) == eAction_Stop)
                return eAction_Stop;
        } while (GoSibling());
        GoParent();
    }
    return cb.LevelEnd(GetNode()) == eAction_Stop ? eAction_Stop : eAction_Continue;
}

// Post-order counterpart: the children come first and Execute() for the node last. LevelBegin()
// can still skip the children, and a leaf gets neither level call.
ITreeIterator::EAction ITreeIterator::TraverseUpward(I4Each& cb, unsigned levels)
{
    if (levels == 0)
        return eAction_Continue;
    if (!IsTerminal()) {
        EAction begin = cb.LevelBegin(GetNode());
        if (begin == eAction_Stop)
            return eAction_Stop;
        if (begin != eAction_Skip && GoChild()) {
            do {
                if (TraverseUpward(cb, levels - 1) == eAction_Stop)
                    return eAction_Stop;
            } while (GoSibling());
            GoParent();
        }
        if (cb.LevelEnd(GetNode()) == eAction_Stop)
            return eAction_Stop;
    }
    // A skip from here has no effect on the walk above, which compares the result with stop only:
    // the children have already been visited.
    return cb.Execute(GetNode());
}

}  // namespace objects
}  // namespace vorn
