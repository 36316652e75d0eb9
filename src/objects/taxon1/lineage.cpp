// Questions about one tax id answered from the local tree and the cached
// organism records: ancestors by rank, organism records, names, type
// material, children and the tax id of a sequence.

#include <objects/taxon1/taxon1.hpp>
#include "taxon1_tree.hpp"

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon2_data.hpp>

namespace vorn {
namespace objects {

// Answers questions about a tax id mainly from m_Cache: LookupAndAdd gives the tree node, whose
// parent links are climbed for ranks and names, and LookupAndInsert gives the full organism
// record. GetChildren and GetTaxId4GI send requests of their own, and GetChildren also adds the
// nodes it receives to the cached tree. The upward climbs end at the root without examining it.
// Failure values differ by method, and here 0 stands both for a failed lookup and for the root,
// which has no parent.
int CTaxon1::GetParent(int tax_id)
{
    TAXON1_CONNECT_OR(0);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node || node->IsRoot())
        return 0;
    return node->Parent()->GetTaxId();
}

// Rank ids grow from the root downward; a node without rank (-1) never
// stops the climb.
int CTaxon1::x_ClimbToRank(CTaxon1Node* node, short rank, bool stop_at_zero)
{
    for (; node && !node->IsRoot(); node = node->Parent()) {
        const short r = node->GetRank();
        if (r == rank)
            return node->GetTaxId();
        // A smaller rank than the wanted one means the climb has passed the place where a match
        // could be. Looking for 20, the ranks 30, -1, 20 give a match, while 30, 10 give 0. The
        // flag decides whether a rank of 0 also ends the climb.
        if ((stop_at_zero ? r >= 0 : r > 0) && r < rank)
            return 0;
    }
    return 0;
}

int CTaxon1::GetSpecies(int tax_id, ESpeciesMode mode)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1Node* node = nullptr;
    if (mode == eSpecies_ByRank) {
        // The ranks are initialised before the species rank is read from the cache. A result of 0
        // means no such ancestor, -1 a failure.
        if (!m_Cache->InitRanks() || !m_Cache->LookupAndAdd(tax_id, &node) || !node)
            return -1;
        return x_ClimbToRank(node, m_Cache->GetSpeciesRank(), false);
    }
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return -1;
    // The top of the unbroken chain of species-level nodes from the node.
    int species = 0;
    // If the node and its parent are flagged but the grandparent is not, the parent's id is
    // returned. If the node itself is not flagged, the result is 0.
    for (; !node->IsRoot(); node = node->Parent()) {
        CTaxon2_data* data = nullptr;
        if (!m_Cache->LookupAndInsert(node->GetTaxId(), &data) || !data)
            return -1;
        if (!(data->IsSetIs_species_level() && data->GetIs_species_level()))
            return species;
        species = node->GetTaxId();
    }
    // Getting here means that no unflagged node was met below the root, which is reported as a
    // failure.
    return -1;
}

int CTaxon1::GetGenus(int tax_id)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->InitRanks() || !m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return -1;
    return x_ClimbToRank(node, m_Cache->GetGenusRank(), false);
}

int CTaxon1::GetSuperkingdom(int tax_id)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->InitRanks() || !m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return -1;
    return x_ClimbToRank(node, m_Cache->GetSuperkingdomRank(), false);
}

int CTaxon1::GetAncestorByRank(int tax_id, short rank)
{
    TAXON1_CONNECT_OR(-3);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return -1;
    // Unlike the species and genus lookups, a node of rank 0 ends this climb when the wanted rank
    // is higher.
    return x_ClimbToRank(node, rank, true);
}

int CTaxon1::GetAncestorByRank(int tax_id, const char* rank_name)
{
    TAXON1_CONNECT_OR(-3);
    const short rank = rank_name ? m_Cache->FindRankByName(rank_name) : short(-1000);
    // A null name and an unknown one share the marker -1000, which differs from -1, the rank of a
    // node without one. The result -2 tells a bad rank name from an unknown tax id (-1) and from
    // no matching ancestor (0).
    if (rank == -1000) {
        SetLastError("rank not found");
        ERR_POST_XX(1302, 2, Error << m_LastError);
        return -2;
    }
    return GetAncestorByRank(tax_id, rank);
}

CConstRef<COrg_ref> CTaxon1::GetOrgRef(int tax_id, bool& is_species, bool& is_uncultured,
                                       std::string& tovin_name, bool* is_specified)
{
    CConstRef<COrg_ref> org;
    TAXON1_CONNECT_OR(org);
    if (tax_id < 1)
        return org;
    CTaxon2_data* data = nullptr;
    if (!m_Cache->LookupAndInsert(tax_id, &data) || !data)
        return org;
    is_species = data->GetIs_species_level();
    is_uncultured = data->GetIs_uncultured();
    // tovin_name is written only when the record has one, so the caller's earlier text survives
    // otherwise.
    if (data->IsSetTovin_name() && !data->GetTovin_name().empty())
        tovin_name = data->GetTovin_name().front();
    if (is_specified)
        *is_specified = data->GetOrg().GetOrgname().IsFormalName();
    // Hands out the organism reference inside the cached record, not a copy.
    org.Reset(&data->GetOrg());
    return org;
}

CConstRef<CTaxon2_data> CTaxon1::GetById(int tax_id)
{
    CConstRef<CTaxon2_data> copy;
    TAXON1_CONNECT_OR(copy);
    if (tax_id < 1) {
        SetLastError("Invalid tax id specified");
        return copy;
    }
    CTaxon2_data* data = nullptr;
    if (!m_Cache->LookupAndInsert(tax_id, &data) || !data)
        return copy;
    CRef<CTaxon2_data> made(new CTaxon2_data);
    made->Assign(*data);
    // SetProperty replaces by name, so setting the properties again after Assign adds no
    // duplicates. Entries without a value, or with one that is neither number nor string, are
    // passed over.
    for (const CRef<CDbtag>& prop : data->GetProperties()) {
        if (!prop->IsSetTag())
            continue;
        if (prop->GetTag().IsId())
            made->SetProperty(prop->GetDb(), static_cast<int>(prop->GetTag().GetId()));
        else if (prop->GetTag().IsStr())
            made->SetProperty(prop->GetDb(), prop->GetTag().GetStr());
    }
    copy.Reset(made.GetPointer());
    return copy;
}

bool CTaxon1::GetScientificName(int tax_id, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return false;
    if (node->GetName().empty()) {
        SetLastError("ERROR: No scientific name at the node");
        return false;
    }
    name = node->GetName();
    return true;
}

bool CTaxon1::GetTovinName(int tax_id, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return false;
    // Takes the node's own name or that of the nearest ancestor that has one. Finding none is
    // still a success with an empty name, so callers need to check the text as well.
    for (; !node->IsRoot(); node = node->Parent()) {
        if (!node->GetTovinName().empty()) {
            name = node->GetTovinName();
            return true;
        }
    }
    name.clear();
    return true;
}

// found: the preferred common name, else the only "common name".
bool CTaxon1::x_CommonName(int tax_id, std::string& name, bool& found)
{
    found = false;
    TNameList names;
    if (!GetAllNamesEx(tax_id, names))
        return false;
    const CRef<CTaxon1_name>* common = nullptr;
    int commons = 0;
    for (const CRef<CTaxon1_name>& n : names) {
        // A preferred common name wins at once, wherever it stands in the list and however many
        // ordinary ones came before it.
        if (n->GetCde() == m_Cache->GetPrefCommonNameClass()) {
            name = n->GetOname();
            found = true;
            return true;
        }
        if (n->GetCde() == m_Cache->GetCommonNameClass()) {
            common = &n;
            ++commons;
        }
    }
    // Two or more ordinary common names leave found false, since nothing decides between them. The
    // return value only tells whether the names could be read.
    if (commons == 1) {
        name = (*common)->GetOname();
        found = true;
    }
    return true;
}

bool CTaxon1::GetDisplayCommonName(int tax_id, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    // x_CommonName compares against the cache's name classes, so they have to be loaded first.
    if (!m_Cache->InitNameClasses())
        return false;
    bool found = false;
    if (!x_CommonName(tax_id, name, found))
        return false;
    if (found)
        return true;
    const int species = GetSpecies(tax_id, eSpecies_ByFlag);
    if (species < 0)
        return false;
    // The species is the second choice after the tax id's own names, and GetTovinName the last. A
    // species of 0 means there is none, and one equal to tax_id would only repeat the first
    // search.
    if (species > 0 && species != tax_id) {
        if (!x_CommonName(species, name, found))
            return false;
        if (found)
            return true;
    }
    return GetTovinName(tax_id, name);
}

bool CTaxon1::GetTypeMaterial(int tax_id, std::list<std::string>& names)
{
    names.clear();
    TAXON1_CONNECT_OR(false);
    CTaxon1Node* node = nullptr;
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node || !m_Cache->InitRanks()) {
        SetLastError("No organisms found for tax id");
        ERR_POST_XX(1302, 18, Error << m_LastError);
        return false;
    }
    TNameList collected;
    for (; !node->IsRoot(); node = node->Parent()) {
        // The climb ends at the first subspecies or species, whose names are collected.
        const short r = node->GetRank();
        if (r == m_Cache->GetSubspeciesRank()) {
            bool is_species = false, is_uncultured = false;
            std::string tovin;
            CConstRef<COrg_ref> org = GetOrgRef(node->GetTaxId(), is_species, is_uncultured, tovin);
            // A subspecies that repeats its species epithet shares the
            // species' type material.
            if (org && org->IsSetOrgname() && org->GetOrgname().IsSetName() &&
                org->GetOrgname().GetName().IsBinomial()) {
                // For species "alba", the subspecies "alba", "ssp. alba" and "subsp. alba" all
                // send the climb on to the species, whatever their case. A subspecies "minor" is
                // used itself.
                const CBinomialOrgName& bin = org->GetOrgname().GetName().GetBinomial();
                if (bin.IsSetSpecies() && bin.IsSetSubspecies()) {
                    const std::string& sp = bin.GetSpecies();
                    const std::string& ssp = bin.GetSubspecies();
                    if (NStr::EqualNocase(ssp, sp) || NStr::EqualNocase(ssp, "ssp. " + sp) ||
                        NStr::EqualNocase(ssp, "subsp. " + sp))
                        continue;
                }
            }
            if (!GetAllNamesEx(node->GetTaxId(), collected))
                return false;
            break;
        }
        if (r == m_Cache->GetSpeciesRank()) {
            if (!GetAllNamesEx(node->GetTaxId(), collected))
                return false;
            break;
        }
        // A positive rank above species means the climb began above species level or passed it
        // without a match. Nodes with rank 0 or -1 do not end it.
        if (r > 0 && r < m_Cache->GetSpeciesRank()) {
            SetLastError("No species or subspecies found in lineage");
            ERR_POST_XX(1302, 19, Error << m_LastError);
            return false;
        }
    }
    const short type_class = GetNameClassId("type material");
    if (type_class < 0) {
        SetLastError("Name class for type material not found");
        ERR_POST_XX(1302, 19, Error << m_LastError);
        return false;
    }
    // The collected names are of every class, so they are filtered here. The list may end up empty
    // and the call still succeeds.
    for (const CRef<CTaxon1_name>& n : collected)
        if (n->GetCde() == type_class)
            names.push_back(n->GetOname());
    return true;
}

CTaxon1Node* CTaxon1::x_AddChild(CTreeIterator& it, const CRef<CTaxon1_name>& record)
{
    const int id = record->GetTaxid();
    CTaxon1Node* node = nullptr;
    // A child already in the index is reused, so asking for the same children again does not
    // double the nodes.
    if (m_Cache->Lookup(id, &node))
        return node;
    if (unsigned(id) >= m_Cache->GetMaxTaxId()) {
        // No index slot: a node of the same id below this parent is the
        // one an earlier load made.
        CTreeIterator probe(it);
        // The copied cursor does the searching, which leaves the caller's cursor on the parent for
        // the next record.
        for (bool more = probe.GoChild(); more; more = probe.GoSibling()) {
            CTaxon1Node* child = static_cast<CTaxon1Node*>(probe.GetNode());
            if (child->GetTaxId() == id)
                return child;
        }
    }
    node = new CTaxon1Node(record);
    // The index entry lets later lookups find the node. The tree link puts it first among the
    // children and leaves the cursor on the parent.
    m_Cache->SetIndexEntry(id, node);
    it.AddChild(node);
    return node;
}

int CTaxon1::GetChildren(int tax_id, std::vector<int>& children)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1Node* node = nullptr;
    // An unknown id, a failed request and an empty child list all give 0.
    if (!m_Cache->LookupAndAdd(tax_id, &node) || !node)
        return 0;
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetTaxachildren(tax_id);
    if (!SendRequest(req, resp))
        return 0;
    if (!resp.IsTaxachildren()) {
        SetLastError("INTERNAL: VinDrel response type is not Taxachildren");
        return 0;
    }
    CTreeIterator it(&m_Cache->GetPartialTree());
    it.GoNode(node);
    int count = 0;
    for (const CRef<CTaxon1_name>& rec : resp.GetTaxachildren()) {
        // Ids are added after whatever the caller's vector already holds. The count is of the
        // records received, including children that were in the tree before.
        children.push_back(rec->GetTaxid());
        x_AddChild(it, rec);
        ++count;
    }
    return count;
}

bool CTaxon1::GetTaxId4GI(int gi, int& tax_id)
{
    TAXON1_CONNECT_OR(false);
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetId4gi(gi);
    if (!SendRequest(req, resp))
        return false;
    // The reply is checked for its kind before the value is read, and tax_id is written only on
    // success.
    if (!resp.IsId4gi()) {
        SetLastError("INTERNAL: VinDrel response type is not Id4gi");
        return false;
    }
    tax_id = resp.GetId4gi();
    return true;
}

int CTaxon1::GetMaxTaxId(void)
{
    TAXON1_CONNECT_OR(-1);
    // x_AddChild treats ids from this value upward as having no index slot.
    return int(m_Cache->GetMaxTaxId());
}

}  // namespace objects
}  // namespace vorn
