// Organism lookups by a whole organism reference, and single named
// properties of a node.

#include <objects/taxon1/taxon1.hpp>
#include "taxon1_tree.hpp"

#include <corelib/vorndiag.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon1_data.hpp>
#include <objects/taxon1/Taxon1_error.hpp>
#include <objects/taxon1/Taxon1_info.hpp>
#include <objects/taxon1/Taxon2_data.hpp>
#include <objects/taxon1/orgref_prop.hpp>
#include <serial/serial.hpp>
#include <serial/serialbase.hpp>

#include <exception>

namespace vorn {
namespace objects {

// Sends an organism reference, or a node id with a property name, to the service and hands back
// the checked reply. Lookup(), LookupMerge() and CheckOrgRef() share x_Lookup(), whose kind
// argument decides which properties travel with the request. The three GetNodeProperty() overloads
// share x_GetNodeProperty() and differ in the kind number, the base of their log subcodes and the
// function that stores the value. In x_Lookup() a null result means failure, with the reason in
// the last error.
CRef<CTaxon2_data> CTaxon1::x_Lookup(const COrg_ref& org, ELookupKind kind, bool log,
                                     unsigned* status)
{
    CRef<CTaxon2_data> result;
    CTaxon1_req req;
    CTaxon1_resp resp;
    COrg_ref& sent = req.SetLookup();
    // The request gets its own copy, because the properties added below must not show up in the
    // caller's reference.
    SerialAssign(sent, org);
    COrgrefProp::SetOrgrefProp(sent, "version", 2);
    if (kind != eLookup_Plain)
        COrgrefProp::SetOrgrefProp(sent, "merge", true);
    // A merge states the synonym setting even when it is false, a plain lookup mentions it only
    // when true, and a check leaves it out.
    if (kind == eLookup_Merge)
        COrgrefProp::SetOrgrefProp(sent, "syn", m_WithSynonyms);
    else if (kind == eLookup_Plain && m_WithSynonyms)
        COrgrefProp::SetOrgrefProp(sent, "syn", true);
    if (log && kind != eLookup_Check)
        COrgrefProp::SetOrgrefProp(sent, "log", true);
    if (!SendRequest(req, resp))
        return result;
    if (!resp.IsLookup()) {
        SetLastError("INTERNAL: VinDrel response type is not Lookup");
        return result;
    }
    result.Reset(new CTaxon2_data);
    SerialAssign(result->SetOrg(), resp.GetLookup().GetOrg());
    // Runs after the organism is copied in, since it works on the properties that came with it.
    // Its result is what CheckOrgRef() reports as status.
    const unsigned changes = x_ConvertOrgrefProps(*result);
    if (status)
        *status = changes;
    return result;
}

CConstRef<CTaxon2_data> CTaxon1::Lookup(const COrg_ref& org, std::string* log)
{
    TAXON1_CONNECT_OR(CConstRef<CTaxon2_data>());
    CRef<CTaxon2_data> data = x_Lookup(org, eLookup_Plain, log != nullptr, nullptr);
    if (data && log)
        data->GetProperty("log", *log);
    return CConstRef<CTaxon2_data>(data.GetPointer());
}

// On success the caller's reference is overwritten with the one from the reply; on failure it
// keeps its contents and the result is null.
CConstRef<CTaxon2_data> CTaxon1::LookupMerge(COrg_ref& org, std::string* log)
{
    TAXON1_CONNECT_OR(CConstRef<CTaxon2_data>());
    CRef<CTaxon2_data> data = x_Lookup(org, eLookup_Merge, log != nullptr, nullptr);
    if (data) {
        if (log)
            data->GetProperty("log", *log);
        SerialAssign(org, data->GetOrg());
    }
    return CConstRef<CTaxon2_data>(data.GetPointer());
}

// The return value tells whether the lookup worked, and status what it found. Status is zeroed
// first, so it reads 0 after a failed lookup too; only true makes that 0 meaningful.
bool CTaxon1::CheckOrgRef(const COrg_ref& org, unsigned& status)
{
    TAXON1_CONNECT_OR(false);
    status = 0;
    return bool(x_Lookup(org, eLookup_Check, false, &status));
}

// Returns -1 without a connection and 0 when the exchange fails; otherwise the number in the reply
// is passed on unchanged.
int CTaxon1::GetTaxIdByOrgRef(const COrg_ref& org)
{
    TAXON1_CONNECT_OR(-1);
    CTaxon1_req req;
    CTaxon1_resp resp;
    SerialAssign(req.SetGetidbyorg(), org);
    if (!SendRequest(req, resp))
        return 0;
    if (!resp.IsGetidbyorg()) {
        SetLastError("INTERNAL: VinDrel response type is not Getidbyorg");
        return 0;
    }
    return resp.GetGetidbyorg();
}

// Logs under four subcodes counted from the given base: +0 for a wrong reply type, +1 for an error
// reply, +2 for an exception and +3 for an empty name. The callers' bases 4, 8 and 12 thus cover
// 4-7, 8-11 and 12-15 without overlap; a new caller needs a base at least four away from these.
bool CTaxon1::x_GetNodeProperty(int tax_id, const std::string& name, int kind, int subcode,
                                const std::function<void(const CTaxon1_info&)>& take)
{
    if (name.empty()) {
        SetLastError("Empty property name is not accepted");
        ERR_POST_XX(1302, subcode + 3, Error << m_LastError);
        return false;
    }
    try {
        CTaxon1_req req;
        CTaxon1_resp resp;
        CTaxon1_info& info = req.SetGetorgprop();
        info.SetIval1(tax_id);
        info.SetIval2(kind);
        info.SetSval(name);
        if (!SendRequest(req, resp)) {
            // Only an error reply with a real level is logged here; other failed exchanges just
            // return false with the last error set.
            if (resp.IsError() && resp.GetError().GetLevel() != CTaxon1_error::eLevel_none)
                ERR_POST_XX(1302, subcode + 1, Error << m_LastError);
            return false;
        }
        if (!resp.IsGetorgprop()) {
            ERR_POST_XX(1302, subcode, Error << "Response type is not Getorgprop");
            SetLastError("INTERNAL: VinDrel response type is not Getorgprop");
            return false;
        }
        // No record means the property was not found: false, but with no error text set here.
        if (resp.GetGetorgprop().empty())
            return false;
        // inside the try: a record without the value fails the call
        take(*resp.GetGetorgprop().front());
        return true;
    } catch (const std::exception& e) {
        ERR_POST_XX(1302, subcode + 2, Error << e.what());
        SetLastError(e.what());
        return false;
    }
}

bool CTaxon1::GetNodeProperty(int tax_id, const std::string& name, std::string& value)
{
    TAXON1_CONNECT_OR(false);
    return x_GetNodeProperty(tax_id, name, -1, 4,
                             [&value](const CTaxon1_info& rec) { value = rec.GetSval(); });
}

// The kind sent is -1 for a string, -2 for an integer and -3 for a flag. A flag arrives as an
// integer, and any non-zero value counts as true.
bool CTaxon1::GetNodeProperty(int tax_id, const std::string& name, bool& value)
{
    TAXON1_CONNECT_OR(false);
    return x_GetNodeProperty(tax_id, name, -3, 8,
                             [&value](const CTaxon1_info& rec) { value = rec.GetIval2() != 0; });
}

bool CTaxon1::GetNodeProperty(int tax_id, const std::string& name, int& value)
{
    TAXON1_CONNECT_OR(false);
    return x_GetNodeProperty(tax_id, name, -2, 12,
                             [&value](const CTaxon1_info& rec) { value = rec.GetIval2(); });
}

}  // namespace objects
}  // namespace vorn
