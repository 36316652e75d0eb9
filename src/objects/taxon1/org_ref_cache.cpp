// The client's memory of the tree: the nodes loaded so far, by tax id,
// the most recently used organism records and the code tables.

#include "taxon1_tree.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_data.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/orgref_prop.hpp>
#include <serial/serial.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Keeps one partial tree of the nodes met so far, an index from tax id to node, and a list of
// organism records ordered by last use. LookupAndAdd() fetches a missing node's lineage and hangs
// it in the tree; LookupAndInsert() builds on it and has Insert2() fetch the organism record.
// Nodes stay once loaded, while records are dropped from the back of the list when it is full. The
// name class, rank and division tables are fetched on first need. Init() has to succeed before the
// lookups can work, as it allocates the index and plants the root.
const std::string kEmpty;

}  // namespace

// The reference points into the node's name record or at the fallback string above, so it must not
// be kept longer than the record.
const std::string& CTaxon1Node::GetTovinName(void) const
{
    return m_Ref->IsSetUname() ? m_Ref->GetUname() : kEmpty;
}

bool CTaxon1Node::IsRoot(void) const
{
    return m_Parent == nullptr;
}

// The downcast holds because the nodes put into these trees here are CTaxon1Node objects. The root
// gives null, which ends upward walks.
CTaxon1Node* CTaxon1Node::Parent(void) const
{
    return static_cast<CTaxon1Node*>(m_Parent);
}

const ITaxon1Node* CTaxTreeConstIterator::GetNode(void) const
{
    return static_cast<const CTaxon1Node*>(m_It->GetNode());
}

// Goes through CTaxon1Node because the interface and the tree node are separate bases of it. The
// compiler can then adjust the pointer, which a direct reinterpretation would not do.
const CTreeContNodeBase* CTaxTreeConstIterator::x_Base(const ITaxon1Node* node)
{
    return static_cast<const CTaxon1Node*>(node);
}

// The list holds plain pointers and owns the entries, so they are freed by hand.
COrgRefCache::~COrgRefCache(void)
{
    for (SCacheEntry* entry : m_Lru)
        delete entry;
}

bool COrgRefCache::Init(unsigned capacity)
{
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetMaxtaxid();
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsMaxtaxid()) {
        m_Host.SetLastError("Response type is not Maxtaxid");
        return false;
    }
    // The index spans M + M/10 ids; a reply outside a sane range would
    // wrap that or size it absurdly.
    const int max_id = resp.GetMaxtaxid();
    if (max_id < 1 || max_id > (1 << 28)) {
        m_Host.SetLastError(("Invalid largest tax id " + std::to_string(max_id)).c_str());
        return false;
    }
    // Leaves a tenth of headroom for ids above the reported maximum: 1000 gives 1100 slots. With
    // the limit of 1 << 28 checked above, the sum cannot overflow.
    const unsigned size = unsigned(max_id) + unsigned(max_id) / 10;
    // The zero fill matters: a null slot is how Lookup() tells that an id is not loaded.
    m_Index.reset(static_cast<CTaxon1Node**>(std::calloc(size, sizeof(CTaxon1Node*))));
    if (!m_Index) {
        m_Host.SetLastError("Unable to allocate the tax id index");
        return false;
    }
    m_IndexSize = size;

    CRef<CTaxon1_name> name(new CTaxon1_name);
    name->SetTaxid(1);
    name->SetOname("root");
    name->SetCde(0x40000000);
    CTaxon1Node* root = new CTaxon1Node(name);
    m_PartialTree.SetRoot(root);
    SetIndexEntry(1, root);
    // Zero keeps the capacity the object already has.
    if (capacity != 0)
        m_Capacity = capacity;
    return true;
}

bool COrgRefCache::Lookup(int tax_id, CTaxon1Node** node)
{
    *node = nullptr;
    if (!x_InIndex(tax_id))
        return false;
    *node = m_Index[tax_id];
    return *node != nullptr;
}

void COrgRefCache::SetIndexEntry(int tax_id, CTaxon1Node* node)
{
    if (x_InIndex(tax_id))
        m_Index[tax_id] = node;
}

// Makes sure the node and its ancestors are in the tree. Ids outside the index are refused before
// anything is sent, and a known id costs no request.
bool COrgRefCache::LookupAndAdd(int tax_id, CTaxon1Node** node)
{
    *node = nullptr;
    if (!x_InIndex(tax_id))
        return false;
    if (Lookup(tax_id, node))
        return true;

    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetTaxalineage(tax_id);
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsTaxalineage()) {
        m_Host.SetLastError("Unable to get node lineage: Response type is not Taxalineage");
        return false;
    }
    const CTaxon1_resp::TTaxalineage& lineage = resp.GetTaxalineage();
    if (lineage.empty()) {
        m_Host.SetLastError("Unable to get node lineage: the lineage is empty");
        return false;
    }
    const CTaxon1_name& first = *lineage.front();
    CTaxon1Node* cached = nullptr;
    // The lineage starts with the node itself, so another id there means the requested one was
    // merged into it. If that node is loaded, the old id becomes a second index entry for it and
    // no node is made.
    if (first.GetTaxid() != tax_id && Lookup(first.GetTaxid(), &cached)) {
        SetIndexEntry(tax_id, cached);
        *node = cached;
        return true;
    }
    // From the top down: the deepest node already known is where the new
    // chain hangs.
    auto rec = lineage.rbegin();
    CTaxon1Node* attach = nullptr;
    // For a reply of 30, 20, 10, 1 with 1 and 10 loaded, this stops at 20 with 10 as the attach
    // point. The second loop then makes 20 below 10 and 30 below 20.
    for (; rec != lineage.rend(); ++rec) {
        CTaxon1Node* known = nullptr;
        if (!Lookup((*rec)->GetTaxid(), &known))
            break;
        attach = known;
    }
    CTreeIterator it(&m_PartialTree);
    if (attach)
        it.GoNode(attach);
    // If the whole lineage was known, the loop below does not run and the attach node is the
    // answer.
    CTaxon1Node* made = attach;
    for (; rec != lineage.rend(); ++rec) {
        // Read before the node exists: a record without an id throws.
        const int id = (*rec)->GetTaxid();
        made = new CTaxon1Node(*rec);
        SetIndexEntry(id, made);
        it.AddChild(made);
        // Stepping down makes the next record a child of this one.
        it.GoNode(made);
    }
    *node = made;
    return true;
}

// The entry must be in the list, as the result of the search is not checked. The search is linear,
// but the splice only relinks the element, so nothing is copied.
void COrgRefCache::x_MoveToFront(SCacheEntry* entry)
{
    auto it = std::find(m_Lru.begin(), m_Lru.end(), entry);
    if (it != m_Lru.begin())
        m_Lru.splice(m_Lru.begin(), m_Lru, it);
}

// Answers from memory only and counts as a use, which moves the record to the front. The pointer
// handed out is plain: a later insert may evict the entry, so a caller that keeps the data needs
// its own reference.
bool COrgRefCache::Lookup(int tax_id, CTaxon2_data** data)
{
    *data = nullptr;
    CTaxon1Node* node = nullptr;
    if (!Lookup(tax_id, &node) || !node->GetEntry())
        return false;
    x_MoveToFront(node->GetEntry());
    *data = node->GetEntry()->m_Data.GetPointer();
    return true;
}

bool COrgRefCache::LookupAndInsert(int tax_id, CTaxon2_data** data)
{
    *data = nullptr;
    CTaxon1Node* node = nullptr;
    if (!LookupAndAdd(tax_id, &node) || !node)
        return false;
    // Either branch leaves the node with an entry, which the line after them relies on.
    if (node->GetEntry())
        x_MoveToFront(node->GetEntry());
    else if (!Insert2(*node))
        return false;
    *data = node->GetEntry()->m_Data.GetPointer();
    return true;
}

// Fetches the organism record and links node and entry to each other. The reply is checked and
// converted before the list is touched, so a failed request evicts nothing.
bool COrgRefCache::Insert2(CTaxon1Node& node)
{
    CTaxon1_req req;
    CTaxon1_resp resp;
    COrg_ref& org = req.SetLookup();
    // The node's own id is sent, which for a merged id differs from the one the caller asked for.
    org.SetTaxId(node.GetTaxId());
    COrgrefProp::SetOrgrefProp(org, "version", 2);
    if (m_Host.m_WithSynonyms)
        COrgrefProp::SetOrgrefProp(org, "syn", true);
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsLookup()) {
        m_Host.SetLastError("Response type is not Lookup");
        return false;
    }
    CRef<CTaxon2_data> data(new CTaxon2_data);
    SerialAssign(data->SetOrg(), resp.GetLookup().GetOrg());
    m_Host.x_ConvertOrgrefProps(*data);

    // Makes room before adding, so the list does not grow past the capacity. With capacity 3 and
    // three entries, the last one goes and the new one becomes the first of three.
    if (!m_Lru.empty() && m_Lru.size() >= m_Capacity) {
        SCacheEntry* last = m_Lru.back();
        // The evicted entry's node stays in the tree, so its pointer must be cleared or it would
        // lead to freed memory.
        last->m_Node->SetEntry(nullptr);
        m_Lru.pop_back();
        delete last;
    }
    SCacheEntry* entry = new SCacheEntry{data, &node};
    node.SetEntry(entry);
    m_Lru.push_front(entry);
    return true;
}

bool COrgRefCache::InitNameClasses(void)
{
    if (!m_NameClasses.empty())
        return true;
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetcde();
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsGetcde()) {
        m_Host.SetLastError("Response type is not Getcde");
        return false;
    }
    // If an id occurs twice in the reply, emplace keeps the first text.
    for (const CRef<CTaxon1_info>& info : resp.GetGetcde())
        m_NameClasses.emplace(short(info->GetIval1()), info->GetSval());
    m_PrefCommonNameClass = FindNameClassByName("velbrin common name");
    if (m_PrefCommonNameClass < 0) {
        m_Host.SetLastError("Velbrin common name class was not found");
        return false;
    }
    m_CommonNameClass = FindNameClassByName("common name");
    if (m_CommonNameClass < 0) {
        m_Host.SetLastError("Common name class was not found");
        return false;
    }
    return true;
}

// Searches only what is loaded, so InitNameClasses() has to come first, as GetNameClassId() does.
// The match is exact, and -1 means no such class.
short COrgRefCache::FindNameClassByName(const char* name)
{
    for (const auto& entry : m_NameClasses)
        if (entry.second == name)
            return entry.first;
    return -1;
}

// The text belongs to the table; callers that need it longer copy it, as GetNameClass() does.
const char* COrgRefCache::GetNameClassName(short name_class)
{
    if (!InitNameClasses())
        return nullptr;
    auto it = m_NameClasses.find(name_class);
    return it == m_NameClasses.end() ? nullptr : it->second.c_str();
}

bool COrgRefCache::InitRanks(void)
{
    if (!m_Ranks.empty())
        return true;
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetranks();
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsGetranks()) {
        m_Host.SetLastError("Response type is not Getranks");
        return false;
    }
    for (const CRef<CTaxon1_info>& info : resp.GetGetranks())
        m_Ranks.emplace(short(info->GetIval1()), info->GetSval());
    // Pairs each rank the client needs with the member that receives its id and the error to
    // report if it is absent.
    struct {
        const char* name;
        short* id;
        const char* missing;
    } const wanted[] = {
        {"superkingdom", &m_SuperkingdomRank, "Superkingdom rank was not found"},
        {"genus", &m_GenusRank, "Genus rank was not found"},
        {"species", &m_SpeciesRank, "Species rank was not found"},
        {"subspecies", &m_SubspeciesRank, "Subspecies rank was not found"},
    };
    for (const auto& w : wanted) {
        *w.id = -1000;
        for (const auto& entry : m_Ranks) {
            if (entry.second == w.name) {
                *w.id = entry.first;
                break;
            }
        }
        // The not-found mark is -1000 and the test is for below -10, so small negative rank ids
        // still count as found.
        if (*w.id < -10) {
            m_Host.SetLastError(w.missing);
            return false;
        }
    }
    return true;
}

// Loads the table if needed. Failure and an unknown name both give -1000, because -1 could be
// taken for a real rank id.
short COrgRefCache::FindRankByName(const char* name)
{
    if (m_Ranks.empty() && !InitRanks())
        return -1000;
    for (const auto& entry : m_Ranks)
        if (entry.second == name)
            return entry.first;
    return -1000;
}

const char* COrgRefCache::GetRankName(int rank)
{
    if (m_Ranks.empty() && !InitRanks())
        return nullptr;
    auto it = m_Ranks.find(short(rank));
    return it == m_Ranks.end() ? nullptr : it->second.c_str();
}

bool COrgRefCache::InitDivisions(void)
{
    if (!m_Divisions.empty())
        return true;
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetdivs();
    if (!m_Host.SendRequest(req, resp))
        return false;
    if (!resp.IsGetdivs()) {
        m_Host.SetLastError("Response type is not Getdivs");
        return false;
    }
    for (const CRef<CTaxon1_info>& info : resp.GetGetdivs()) {
        SDivision& div = m_Divisions[short(info->GetIval1())];
        div.m_Name = info->GetSval();
        // The code is packed into one integer: 0x42435400 gives 'B', 'C', 'T' and then a zero
        // byte, so the code is "BCT". Shifting an unsigned value keeps a set top bit from
        // spreading.
        const unsigned packed = unsigned(info->GetIval2());
        div.m_Code.clear();
        // four characters, most significant first, up to the first zero
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = char((packed >> shift) & 0xff);
            if (c == 0)
                break;
            div.m_Code += c;
        }
    }
    return true;
}

// Needs an exact match of the whole code. A failed load and an unknown code both give -1.
short COrgRefCache::FindDivisionByCode(const char* code)
{
    if (!InitDivisions())
        return -1;
    for (const auto& entry : m_Divisions)
        if (entry.second.m_Code == code)
            return entry.first;
    return -1;
}

const char* COrgRefCache::GetDivisionCode(short division)
{
    if (!InitDivisions())
        return nullptr;
    auto it = m_Divisions.find(division);
    return it == m_Divisions.end() ? nullptr : it->second.m_Code.c_str();
}

// Null means either an unknown division or a failed load; the text belongs to the table.
const char* COrgRefCache::GetDivisionName(short division)
{
    if (!InitDivisions())
        return nullptr;
    auto it = m_Divisions.find(division);
    return it == m_Divisions.end() ? nullptr : it->second.m_Name.c_str();
}

}  // namespace objects
}  // namespace vorn
