// The client's name operations and the texts of its code tables.

#include <objects/taxon1/taxon1.hpp>
#include "taxon1_tree.hpp"

#include <objects/taxon1/Taxon1_info.hpp>

namespace vorn {
namespace objects {

// Answers name questions by sending one request through SendRequest() and checking that the reply
// is of the matching kind before reading it. Lookups from a name are layered: FindTaxIdByName()
// tries GetTaxIdByName(), which in turn rests on SearchTaxIdByName(). Rank, division and name
// class texts come from m_Cache, while genetic code names are kept in m_GCNames. Failures in an
// exchange leave their reason in the last error; a return value of 0 may mean either a failure or
// an empty answer.
int CTaxon1::GetAllNames(int tax_id, std::list<std::string>& names, bool unique)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetorgnames(tax_id);
    if (!SendRequest(req, resp))
        return 0;
    if (!resp.IsGetorgnames()) {
        SetLastError("INTERNAL: VinDrel response type is not Getorgnames");
        return 0;
    }
    int count = 0;
    for (const CRef<CTaxon1_name>& rec : resp.GetGetorgnames()) {
        // A record's unique name is taken only when asked for, set and non-empty; otherwise its
        // plain name is used. So each record adds one string, appended to whatever the list
        // already held.
        if (unique && rec->IsSetUname() && !rec->GetUname().empty())
            names.push_back(rec->GetUname());
        else
            names.push_back(rec->GetOname());
        ++count;
    }
    return count;
}

// A failed exchange is a failure here too, not an empty answer.
bool CTaxon1::GetAllNamesEx(int tax_id, TNameList& names)
{
    // Cleared before connecting, so a failed call leaves an empty list; GetAllNames() appends
    // instead.
    names.clear();
    TAXON1_CONNECT_OR(false);
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetorgnames(tax_id);
    if (!SendRequest(req, resp))
        return false;
    if (!resp.IsGetorgnames()) {
        SetLastError("INTERNAL: VinDrel response type is not Getorgnames");
        return false;
    }
    names.assign(resp.GetGetorgnames().begin(), resp.GetGetorgnames().end());
    return true;
}

// The caller's list is replaced only after a reply of the right kind, so on false it is unchanged.
bool CTaxon1::DumpNames(short name_class, TNameList& names)
{
    TAXON1_CONNECT_OR(false);
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetDumpnames4class(name_class);
    if (!SendRequest(req, resp))
        return false;
    if (!resp.IsDumpnames4class()) {
        SetLastError("INTERNAL: VinDrel response type is not Dumpnames4class");
        return false;
    }
    names.assign(resp.GetDumpnames4class().begin(), resp.GetDumpnames4class().end());
    return true;
}

// Folds the codes of SearchTaxIdByName() into one number: the id of a single match, 0 for no
// match, -1 for a failed search, or the negated id of the first of several. With matches 50 and 70
// the search gives -1 and this returns -50.
int CTaxon1::GetTaxIdByName(const std::string& name)
{
    SetLastError(nullptr);
    if (name.empty())
        return 0;
    TNameList found;
    const int id = SearchTaxIdByName(name, eSearch_Default, &found);
    if (id == -2)
        return -1;
    // The search returns -1 only after filling the list with more than one record, so front() is
    // valid.
    if (id == -1)
        return -found.front()->GetTaxid();
    return id;
}

// Makes a second request, Getunique, when the plain search gives no single id. If that brings no
// positive id either, the first result stands, so the -50 of an ambiguous name still reaches the
// caller.
int CTaxon1::FindTaxIdByName(const std::string& name)
{
    SetLastError(nullptr);
    if (name.empty())
        return 0;
    const int id = GetTaxIdByName(name);
    if (id > 0)
        return id;
    if (!m_Server)
        return -1;
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetGetunique(name);
    if (SendRequest(req, resp)) {
        if (!resp.IsGetunique())
            SetLastError("INTERNAL: VinDrel response type is not Getunique");
        else if (resp.GetGetunique() > 0)
            return resp.GetGetunique();
    }
    return id;
}

// Ids are appended to the vector and the result counts only those added by this call. No
// connection gives -2, a failed exchange 0.
int CTaxon1::GetAllTaxIdByName(const std::string& name, std::vector<int>& ids)
{
    SetLastError(nullptr);
    if (name.empty())
        return 0;
    TAXON1_CONNECT_OR(-2);
    CTaxon1_req req;
    CTaxon1_resp resp;
    req.SetFindname(name);
    if (!SendRequest(req, resp))
        return 0;
    if (!resp.IsFindname()) {
        SetLastError("INTERNAL: VinDrel response type is not Findname");
        return 0;
    }
    int count = 0;
    for (const CRef<CTaxon1_name>& rec : resp.GetFindname()) {
        ids.push_back(rec->GetTaxid());
        ++count;
    }
    return count;
}

bool CTaxon1::GetRankName(short rank, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    const char* text = m_Cache->GetRankName(rank);
    if (!text) {
        SetLastError("ERROR: GetRankName(): Rank not found");
        return false;
    }
    name = text;
    return true;
}

bool CTaxon1::GetDivisionName(short division, std::string& name, std::string* code)
{
    TAXON1_CONNECT_OR(false);
    const char* text = m_Cache->GetDivisionName(division);
    if (!text) {
        SetLastError("ERROR: GetDivisionName(): Division not found");
        return false;
    }
    name = text;
    // The code is optional on both sides: the caller may pass null, and its string stays untouched
    // when there is no code.
    const char* div_code = m_Cache->GetDivisionCode(division);
    if (code && div_code)
        *code = div_code;
    return true;
}

bool CTaxon1::GetNameClass(short name_class, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    const char* text = m_Cache->GetNameClassName(name_class);
    if (!text) {
        SetLastError("ERROR: GetNameClass(): Name class not found");
        return false;
    }
    name = text;
    return true;
}

bool CTaxon1::GetGCName(short genetic_code, std::string& name)
{
    TAXON1_CONNECT_OR(false);
    // The table is fetched on first use and reused afterwards. It stays empty after a failed
    // exchange, so the next call asks again.
    if (m_GCNames.empty()) {
        CTaxon1_req req;
        CTaxon1_resp resp;
        req.SetGetgcs();
        if (SendRequest(req, resp)) {
            if (!resp.IsGetgcs()) {
                SetLastError("INTERNAL: VinDrel response type is not Getgcs");
                return false;
            }
            for (const CRef<CTaxon1_info>& info : resp.GetGetgcs())
                m_GCNames.emplace(short(info->GetIval1()), info->GetSval());
        }
    }
    auto it = m_GCNames.find(genetic_code);
    if (it == m_GCNames.end()) {
        SetLastError("ERROR: GetGCName(): Unknown genetic code");
        return false;
    }
    name = it->second;
    return true;
}

}  // namespace objects
}  // namespace vorn
