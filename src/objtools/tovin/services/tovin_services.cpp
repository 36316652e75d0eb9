// The database information service: database descriptions and sequences
// of the remote search service.

#include <objtools/tovin/services/tovin_services.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/tovin/Tovin4Client.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_request.hpp>
#include <objects/tovin/Tovin4_get_databases_reply.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_reply.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_request.hpp>
#include <objects/tovin/Tovin4_get_sequences_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_request.hpp>
#include <objects/tovin/Tovin4_get_windowmasked_taxids_reply.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_seq_part_data.hpp>
#include <serial/serial.hpp>
#include <util/util_exception.hpp>

#include <iostream>

namespace vorn {

using namespace objects;

const char* CTovinServicesException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eArgErr:     return "eArgErr";
    case eFileErr:    return "eFileErr";
    case eRequestErr: return "eRequestErr";
    // Codes that are not this class's own are left to the base class to name.
    default:          return CException::GetErrCodeString();
    }
}

namespace {

// Tested as a bit and not as a value, so 1027 (1024 | 3) is a warning while 7 is an error.
const int kConversionWarning = 1024;

// Verbose output goes to standard output as ASN.1 text.
void s_Print(const CSerialObject& obj)
{
    std::cout << MSerial_Format_AsnText() << obj << std::endl;
}

// Sorts the errors of a reply into two texts, one entry to a line. It appends and does not clear,
// so text the caller already had stays in front.
void s_CollectReplyErrors(const CTovin4_reply& reply, std::string& errors,
                          std::string& warnings)
{
    if ( !reply.IsSetErrors() ) {
        return;
    }
    for (const CRef<CTovin4_error>& error : reply.GetErrors()) {
        std::string& target = (error->GetCode() & kConversionWarning) ? warnings : errors;
        // The newline goes between entries only: an empty target gets none, and no text ends with
        // one.
        if ( !target.empty() ) {
            target += "\n";
        }
        // An error without a message still gets its line, so that it does not vanish from the
        // report.
        target += error->IsSetMessage() ? error->GetMessage() : std::string("<no message>");
    }
}

// Only the lower-case letters 'n' and 'p' are known. For any other letter errors is overwritten
// and the unknown type returned; for a known one errors is not touched.
ETovin4_residue_type s_ResidueType(char seqtype, std::string& errors)
{
    if (seqtype == 'n') {
        return eTovin4_residue_type_nucleotide;
    }
    if (seqtype == 'p') {
        return eTovin4_residue_type_protein;
    }
    errors = "Error: invalid residue type specified.";
    return eTovin4_residue_type_unknown;
}

// Several database names may come in one string, separated by blanks, tabs or newlines: "a b"
// gives "a" and "b".
std::vector<std::string> s_SplitNames(const std::string& names)
{
    std::vector<std::string> out;
    NStr::Split(names, " \n\t", out);
    return out;
}

// The checks shared by the sequence requests; false when no request goes
// out (errors then says why).
bool s_RequestArgsOk(const std::string& database, bool empty_list, std::string& errors)
{
    // The database name is checked first, so a call with a blank name and an empty list reports
    // the name.
    if (database.empty()) {
        errors = "Error: database name may not be blank.";
        return false;
    }
    if (empty_list) {
        errors = "Error: no sequences requested.";
        return false;
    }
    return true;
}

// A reply of another kind than the one asked for is as bad a reply as
// one that does not decode: the service's failure to answer.
void s_CheckReplyKind(const CTovin4_reply& reply, CTovin4_reply_body::E_Choice wanted)
{
    // A reply without a body counts as kind e_not_set and so fails against any real kind. Once
    // this check has passed, the callers read the wanted body without testing for it again.
    const CTovin4_reply_body::E_Choice got =
        reply.IsSetBody() ? reply.GetBody().Which() : CTovin4_reply_body::e_not_set;
    if (got != wanted) {
        // Both kinds are named, as in "Bad reply: queue-search reply to a get-databases request".
        VORN_THROW(CTovinServicesException, eRequestErr,
                   "Bad reply: " + CTovin4_reply_body::SelectionName(got) + " reply to a "
                       + CTovin4_reply_body::SelectionName(wanted) + " request");
    }
}

// One request and its reply, printed around the exchange when verbose is set. The exchange comes
// in as a function pointer; the members of CTovinServices pass their own x_Ask.
CRef<CTovin4_reply> s_VerboseExchange(const CTovin4_request& request, bool verbose,
                                      void (*ask)(const CTovin4_request&, CTovin4_reply&))
{
    if (verbose) {
        // Printed before the exchange, so the request is seen even when the exchange throws.
        s_Print(request);
    }
    CRef<CTovin4_reply> reply(new CTovin4_reply);
    ask(request, *reply);
    if (verbose) {
        s_Print(*reply);
    }
    return reply;
}

// The common body of GetSequencesInfo and GetSequences, which differ only in skip_seq_data.
// Refused arguments end in a text in errors, while a failed exchange ends in an exception.
void s_GetSequences(CTovinServices::TSeqIdVector& seqids, const std::string& database,
                    char seqtype, bool skip_seq_data, bool target_only,
                    CTovinServices::TBioseqVector& bioseqs, std::string& errors,
                    std::string& warnings, bool verbose,
                    void (*ask)(const CTovin4_request&, CTovin4_reply&))
{
    const ETovin4_residue_type type = s_ResidueType(seqtype, errors);
    if ( !s_RequestArgsOk(database, seqids.empty(), errors) ) {
        return;
    }
    CRef<CTovin4_request> request(new CTovin4_request);
    CTovin4_get_sequences_request& get = request->SetBody().SetGet_sequences();
    get.SetDatabase().SetName(database);
    get.SetDatabase().SetType(type);
    for (const CRef<CSeq_id>& id : seqids) {
        get.SetSeq_ids().push_back(id);
    }
    get.SetSkip_seq_data(skip_seq_data);
    get.SetTarget_only(target_only);
    CRef<CTovin4_reply> reply = s_VerboseExchange(*request, verbose, ask);
    // Cleared only after the exchange has succeeded: refused arguments or an exception leave the
    // caller's old sequences in place.
    bioseqs.clear();
    // Errors in the reply do not stop the sequences from being taken, as one reply may hold both.
    s_CollectReplyErrors(*reply, errors, warnings);
    // A reply with no sequences body leaves bioseqs empty and throws nothing; any errors it
    // carried have been collected just above.
    if (reply->IsSetBody() && reply->GetBody().IsGet_sequences()) {
        for (const CRef<CBioseq>& b : reply->GetBody().GetGet_sequences().Get()) {
            bioseqs.push_back(b);
        }
    }
}

}  // namespace

// Each exchange uses a client of its own, so nothing carries over from one request to the next.
// The function is static, which lets it be passed as a plain function pointer.
void CTovinServices::x_Ask(const CTovin4_request& request, CTovin4_reply& reply)
{
    try {
        CTovin4Client client;
        client.Ask(request, reply);
    } catch (const CEofException&) {
        // The stream ended before a reply could be read. Only this exception is translated; others
        // from the client reach the caller unchanged.
        VORN_THROW(CTovinServicesException, eRequestErr,
                   "No response from server, cannot complete request.");
    }
}

// Fetches the whole list and replaces the held one, which the lookups by name and the search for
// repeats share.
void CTovinServices::x_GetAvailableDatabases(void)
{
    CTovin4_request request;
    request.SetBody().SetGet_databases();
    CTovin4_reply reply;
    x_Ask(request, reply);
    // Checked before the held list is cleared, so a bad reply leaves that list as it was.
    s_CheckReplyKind(reply, CTovin4_reply_body::e_Get_databases);
    m_AvailableDatabases.clear();
    for (const CRef<CTovin4_database_info>& info : reply.GetBody().GetGet_databases().Get()) {
        m_AvailableDatabases.push_back(info);
    }
}

// A search of the held list in order, so the first match wins. It does not load the list and does
// not test db for null; the caller has to do both first. A null reference means not found.
CRef<CTovin4_database_info>
CTovinServices::x_FindDbInfoFromAvailableDatabases(CRef<CTovin4_database> db)
{
    for (const CRef<CTovin4_database_info>& info : m_AvailableDatabases) {
        const CTovin4_database& d = info->GetDatabase();
        // An object taken from the list itself matches by address. Otherwise name and type must
        // both be equal, so a protein and a nucleotide database of the same name stay apart.
        if (&d == db.GetPointer()
            || (d.GetName() == db->GetName() && d.GetType() == db->GetType())) {
            return info;
        }
    }
    return CRef<CTovin4_database_info>();
}

CRef<CTovin4_database_info> CTovinServices::GetDatabaseInfo(CRef<CTovin4_database> db)
{
    if ( !db ) {
        VORN_THROW(CTovinServicesException, eArgErr,
                   "NULL argument specified: tovin database description");
    }
    // An empty list stands for "not loaded yet". If the server really has no databases to report,
    // each later call asks again.
    if (m_AvailableDatabases.empty()) {
        x_GetAvailableDatabases();
    }
    return x_FindDbInfoFromAvailableDatabases(db);
}

// Asks the server for the named databases and tallies which names were answered. Both output
// pointers may be null.
std::vector<CRef<CTovin4_database_info>>
CTovinServices::GetDatabaseInfo(const std::string& dbname, bool is_protein, bool* found_all,
                                std::vector<std::string>* missing_names)
{
    // Set before the exchange, so that it is false if an exception ends the call.
    if (found_all) {
        *found_all = false;
    }
    // The names still to be found; the loop below strikes them off as infos arrive.
    std::vector<std::string> wanted = s_SplitNames(NStr::TruncateSpaces(dbname));

    CRef<CTovin4_request> request(new CTovin4_request);
    CTovin4_get_databases_ex_request& ex = request->SetBody().SetGet_databases_ex();
    ex.SetParams().Add("FILTER_TYPE", std::string("EXACT"));
    // The server gets the string just as the caller gave it. The trimmed and split names serve
    // only the tally here.
    ex.SetParams().Add("DBNAME", dbname);
    ex.SetParams().Add("DBTYPE", std::string(is_protein ? "prot" : "nucl"));
    CRef<CTovin4_reply> reply(new CTovin4_reply);
    x_Ask(*request, *reply);
    s_CheckReplyKind(*reply, CTovin4_reply_body::e_Get_databases_ex);

    const CTovin4_get_databases_ex_reply::Tdata& list =
        reply->GetBody().GetGet_databases_ex().Get();
    // No info at all leads to the older way, a lookup in the whole list, which then sets found_all
    // and missing_names itself.
    if (list.empty()) {
        return GetDatabaseInfoLegacy(dbname, is_protein, found_all, missing_names);
    }
    std::vector<CRef<CTovin4_database_info>> result;
    for (const CRef<CTovin4_database_info>& info : list) {
        result.push_back(info);
        // Without found_all no tally is kept, and on this path missing_names is not filled either.
        if ( !found_all ) {
            continue;
        }
        // With fewer than two names outstanding the info counts as the answer without a
        // comparison: a request for "families" answered by "other" is found.
        if (wanted.size() < 2) {
            *found_all = true;
            wanted.clear();
        } else {
            // One info strikes off one entry. The loop must stop after the erase, which
            // invalidates the iterator, and a name given twice therefore needs two infos.
            for (auto it = wanted.begin(); it != wanted.end(); ++it) {
                if (*it == info->GetDatabase().GetName()) {
                    wanted.erase(it);
                    break;
                }
            }
        }
    }
    if (found_all) {
        // What is left in wanted was not answered: "a b" answered by "a" alone leaves "b".
        // found_all is then still false from the start of the call.
        if (wanted.empty()) {
            *found_all = true;
        } else if (missing_names) {
            *missing_names = wanted;
        }
    }
    return result;
}

// Looks up each name in the whole list by way of the other GetDatabaseInfo, which fetches the list
// when none is held. Names found keep the order in which they were asked for.
std::vector<CRef<CTovin4_database_info>>
CTovinServices::GetDatabaseInfoLegacy(const std::string& dbname, bool is_protein,
                                      bool* found_all, std::vector<std::string>* missing_names)
{
    std::vector<CRef<CTovin4_database_info>> result;
    std::vector<std::string> names = s_SplitNames(dbname);
    // A string with no names in it counts as not found, not as trivially complete.
    if (names.empty()) {
        if (found_all) {
            *found_all = false;
        }
        return result;
    }
    // True until the first miss; one missing name is enough to turn it false.
    if (found_all) {
        *found_all = true;
    }
    const ETovin4_residue_type type =
        is_protein ? eTovin4_residue_type_protein : eTovin4_residue_type_nucleotide;
    for (const std::string& raw : names) {
        const std::string name = NStr::TruncateSpaces(raw);
        // A blank entry is passed over and counts neither as found nor as missing.
        if (name.empty()) {
            continue;
        }
        // Serves only as the key of the lookup, with the two fields that are compared.
        CRef<CTovin4_database> db(new CTovin4_database);
        db->SetName(name);
        db->SetType(type);
        CRef<CTovin4_database_info> info = GetDatabaseInfo(db);
        if (info) {
            result.push_back(info);
        } else {
            if (found_all) {
                *found_all = false;
            }
            if (missing_names) {
                // Added to the caller's list, so names already in it stay.
                missing_names->push_back(name);
            }
        }
    }
    return result;
}

// Sends a request for each non-empty name. Several names in one string are valid only together: if
// "x" exists and "z" does not, "x z" is not valid.
bool CTovinServices::IsValidTovinDb(const std::string& dbname, bool is_protein)
{
    if (dbname.empty()) {
        return false;
    }
    bool found_all = false;
    std::vector<CRef<CTovin4_database_info>> info =
        GetDatabaseInfo(dbname, is_protein, &found_all, nullptr);
    return found_all && !info.empty();
}

// Shares the held list with the lookups by name, so it sends a request only while that list is
// empty.
std::vector<CRef<CTovin4_database_info>> CTovinServices::GetOrganismSpecificRepeatsDatabases(void)
{
    if (m_AvailableDatabases.empty()) {
        x_GetAvailableDatabases();
    }
    std::vector<CRef<CTovin4_database_info>> result;
    for (const CRef<CTovin4_database_info>& info : m_AvailableDatabases) {
        // The text may stand anywhere in the name, and the residue type does not matter:
        // "repeat_9606" is taken.
        if (info->GetDatabase().GetName().find("repeat_") != std::string::npos) {
            result.push_back(info);
        }
    }
    return result;
}

// The ids are fetched on first use and then held; the caller gets a copy of the set. As with the
// databases, an empty answer is asked for again next time.
std::set<int> CTovinServices::GetTaxIdWithWindowMaskerSupport(void)
{
    if (m_WindowMaskedTaxIds.empty()) {
        CTovin4_request request;
        request.SetBody().SetGet_windowmasked_taxids();
        CTovin4_reply reply;
        x_Ask(request, reply);
        // Throws before the held set is touched.
        s_CheckReplyKind(reply, CTovin4_reply_body::e_Get_windowmasked_taxids);
        const CTovin4_get_windowmasked_taxids_reply& taxids =
            reply.GetBody().GetGet_windowmasked_taxids();
        // Only the list of ids is printed here, not the request or the rest of the reply.
        if (m_Verbose) {
            s_Print(taxids);
        }
        m_WindowMaskedTaxIds.clear();
        m_WindowMaskedTaxIds.insert(taxids.Get().begin(), taxids.Get().end());
    }
    return m_WindowMaskedTaxIds;
}

void CTovinServices::GetSequencesInfo(TSeqIdVector& seqids, const std::string& database,
                                      char seqtype, TBioseqVector& bioseqs, std::string& errors,
                                      std::string& warnings, bool verbose, bool target_only)
{
    // The two flags in the middle are skip_seq_data and then target_only. Both are bool, so the
    // compiler would not notice them swapped.
    s_GetSequences(seqids, database, seqtype, true, target_only, bioseqs, errors, warnings,
                   verbose, &CTovinServices::x_Ask);
}

void CTovinServices::GetSequences(TSeqIdVector& seqids, const std::string& database,
                                  char seqtype, TBioseqVector& bioseqs, std::string& errors,
                                  std::string& warnings, bool verbose, bool target_only)
{
    s_GetSequences(seqids, database, seqtype, false, target_only, bioseqs, errors, warnings,
                   verbose, &CTovinServices::x_Ask);
}

// Fetches pieces of sequences. ids and seq_data run in parallel: the entries at one index come
// from the same part of the reply.
void CTovinServices::GetSequenceParts(const TSeqIntervalVector& seqids,
                                      const std::string& database, char seqtype,
                                      TSeqIdVector& ids, TSeqDataVector& seq_data,
                                      std::string& errors, std::string& warnings, bool verbose)
{
    // errors will speak of this call only, while warnings keeps its text and is added to.
    errors.clear();
    const ETovin4_residue_type type = s_ResidueType(seqtype, errors);
    // The type is tested first and the || stops there, so the message about the residue type is
    // not overwritten by one about the database or the list.
    if (type == eTovin4_residue_type_unknown
        || !s_RequestArgsOk(database, seqids.empty(), errors)) {
        return;
    }
    CRef<CTovin4_request> request(new CTovin4_request);
    CTovin4_get_seq_parts_request& get = request->SetBody().SetGet_sequence_parts();
    get.SetDatabase().SetName(database);
    get.SetDatabase().SetType(type);
    for (const CRef<CSeq_interval>& loc : seqids) {
        get.SetSeq_locations().push_back(loc);
    }
    CRef<CTovin4_reply> reply = s_VerboseExchange(*request, verbose, &CTovinServices::x_Ask);
    // Both are emptied together, and only once a reply has come, so a failed call leaves the old
    // pair matching.
    seq_data.clear();
    ids.clear();
    s_CollectReplyErrors(*reply, errors, warnings);
    if (reply->IsSetBody() && reply->GetBody().IsGet_sequence_parts()) {
        for (const CRef<CTovin4_seq_part_data>& part : reply->GetBody().GetGet_sequence_parts().Get()) {
            // The reply gives const access while the caller's vectors hold plain references, hence
            // the casts. The objects are shared with the reply, not copied, and the references
            // keep them alive after it is gone.
            ids.push_back(CRef<CSeq_id>(&const_cast<CSeq_id&>(part->GetId())));
            seq_data.push_back(CRef<CSeq_data>(&const_cast<CSeq_data&>(part->GetData())));
        }
    }
}

}  // namespace vorn
