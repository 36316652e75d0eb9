// The organism reference: tax id, label, name-block shortcuts, variety and
// subspecies checks, filtering, the common part of two organisms, and the
// popular-organism table.

#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornmtx.hpp>
#include <util/line_reader.hpp>
#include <util/util_misc.hpp>

#include "org_ref_table.hpp"

#include <atomic>
#include <cctype>
#include <list>

namespace vorn {
namespace objects {

namespace {

// The same spelling is used for finding the tag, adding it and loading the table, so changing it
// in one place would break the others.
const char* const kTaxon = "taxon";

// The comparison is exact: a tag spelled "Taxon" does not count, and SetTaxId would then add a
// second tag beside it.
bool s_IsTaxonTag(const CDbtag& tag)
{
    return tag.GetDb() == kTaxon;
}

} // namespace

// Like the other IsSet shortcuts below, this tests the name block first, so it can be asked of an
// organism that has none. The matching getters make no such test; callers ask first.
bool COrg_ref::IsSetLineage(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetLineage();
}

const std::string& COrg_ref::GetLineage(void) const
{
    return GetOrgname().GetLineage();
}

bool COrg_ref::IsSetGcode(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetGcode();
}

int COrg_ref::GetGcode(void) const
{
    return GetOrgname().GetGcode();
}

bool COrg_ref::IsSetMgcode(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetMgcode();
}

int COrg_ref::GetMgcode(void) const
{
    return GetOrgname().GetMgcode();
}

bool COrg_ref::IsSetPgcode(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetPgcode();
}

int COrg_ref::GetPgcode(void) const
{
    return GetOrgname().GetPgcode();
}

bool COrg_ref::IsSetDivision(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetDiv();
}

const std::string& COrg_ref::GetDivision(void) const
{
    return GetOrgname().GetDiv();
}

bool COrg_ref::IsSetOrgMod(void) const
{
    return IsSetOrgname() && GetOrgname().IsSetMod();
}

// Appends to the label and leaves what is already there. The first field that is set wins, so a
// taxname that is set but empty still hides the common name.
void COrg_ref::GetLabel(std::string* label) const
{
    if (IsSetTaxname()) {
        *label += GetTaxname();
    } else if (IsSetCommon()) {
        *label += GetCommon();
    } else if (IsSetDb() && !GetDb().empty()) {
        // a set but empty list has no first tag: nothing to append
        GetDb().front()->GetLabel(label);
    }
}

// Zero stands for "no tax id". A taxon tag whose id is text is passed over and the search goes on
// to the next tag.
int COrg_ref::GetTaxId(void) const
{
    if (!IsSetDb()) {
        return 0;
    }
    for (const CRef<CDbtag>& tag : GetDb()) {
        if (tag && s_IsTaxonTag(*tag) && tag->GetTag().IsId()) {
            return tag->GetTag().GetId();
        }
    }
    return 0;
}

// Returns the id that was replaced, or 0 if there was none or it was text. Only the first taxon
// tag is changed.
int COrg_ref::SetTaxId(int tax_id)
{
    TDb& db = SetDb();
    for (const CRef<CDbtag>& tag : db) {
        if (tag && s_IsTaxonTag(*tag)) {
            CObject_id& id = tag->SetTag();
            // The old number has to be read before SetId overwrites it.
            int old = id.IsId() ? id.GetId() : 0;
            id.SetId(tax_id);
            return old;
        }
    }
    // The new tag goes to the end, so the first tag, which GetLabel may use, stays first in a list
    // that already had tags.
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(kTaxon);
    tag->SetTag().SetId(tax_id);
    db.push_back(tag);
    return 0;
}

// Cuts one word per pass: "Homo sapiens neanderthalensis" becomes "sapiens neanderthalensis", then
// "neanderthalensis". A name of two words runs out of spaces on the second pass and gives an empty
// string.
std::string COrg_ref::x_GetTaxnameAfterFirstTwoWords(void) const
{
    std::string rest = IsSetTaxname() ? GetTaxname() : std::string();
    for (int word = 0;  word < 2;  ++word) {
        size_t space = rest.find(' ');
        if (space == std::string::npos) {
            return std::string();
        }
        // Trimming makes a run of spaces count as one separator. Without it the second space in
        // "Homo  sapiens" would be taken as the end of another word, and "sapiens" would be
        // returned.
        rest = NStr::TruncateSpaces(rest.substr(space + 1));
    }
    return rest;
}

namespace {

// Case matters, and only letters join onto a word; digits, hyphens and full stops count as
// boundaries. So "alba" is found in "var. alba" but not in "var. albata".
bool s_FindWholeWord(const std::string& text, const std::string& word)
{
    if (NStr::IsBlank(text) || NStr::IsBlank(word)) {
        return false;
    }
    // A hit inside a longer word does not end the search. In "albata alba" the hit at 0 is
    // followed by "t", the search resumes at 4 and the hit at 7 succeeds. The blank test above
    // ensures that the word has a length, so each round moves on.
    for (size_t pos = text.find(word);  pos != std::string::npos; ) {
        size_t end = pos + word.size();
        // The casts are needed because isalpha is undefined for negative char values, which bytes
        // above 127 can be.
        if ((pos == 0 || !std::isalpha((unsigned char) text[pos - 1])) &&
            (end == text.size() || !std::isalpha((unsigned char) text[end]))) {
            return true;
        }
        pos = text.find(word, end);
    }
    return false;
}

} // namespace

// A blank variety has nothing to contradict the name and passes. Since the first two words are
// left out, variety "bus" is not valid for the plain name "Aus bus".
bool COrg_ref::IsVarietyValid(const std::string& variety) const
{
    return NStr::IsBlank(variety) || s_FindWholeWord(x_GetTaxnameAfterFirstTwoWords(), variety);
}

bool COrg_ref::HasValidVariety(void) const
{
    if (!IsSetOrgMod()) {
        return false;
    }
    for (const CRef<COrgMod>& mod : GetOrgname().GetMod()) {
        // The blank test cannot be left to IsVarietyValid, which accepts blank text; an empty
        // modifier would then count as a valid variety.
        if (mod->IsSetSubtype() && mod->GetSubtype() == COrgMod::eSubtype_variety &&
            mod->IsSetSubname() && !NStr::IsBlank(mod->GetSubname()) &&
            IsVarietyValid(mod->GetSubname())) {
            return true;
        }
    }
    return false;
}

// Besides a blank value or a match in the name, one valid variety modifier is enough to accept any
// subspecies, even one the name does not contain.
bool COrg_ref::IsSubspeciesValid(const std::string& subspecies) const
{
    return NStr::IsBlank(subspecies) ||
        s_FindWholeWord(x_GetTaxnameAfterFirstTwoWords(), subspecies) || HasValidVariety();
}

// The argument is a mask of parts to keep; whatever is not named is reset. The two whole-object
// cases come first, then the outer fields, then the fields of the name block.
void COrg_ref::FilterOutParts(unsigned int parts_to_keep)
{
    if (parts_to_keep == fKeepAll) {
        return;
    }
    if (parts_to_keep == 0) {
        Reset();
        return;
    }
    if (!(parts_to_keep & fKeepTaxname)) {
        ResetTaxname();
    }
    if (!(parts_to_keep & fKeepCommon)) {
        ResetCommon();
    }
    if (!(parts_to_keep & fKeepMod)) {
        ResetMod();
    }
    // There are three outcomes: with neither flag the whole list goes, with fKeepDb it stays as it
    // is, and with fKeepDbNonTaxon alone just the taxon tags are taken out.
    if (!(parts_to_keep & (fKeepDb | fKeepDbNonTaxon))) {
        ResetDb();
    } else if (!(parts_to_keep & fKeepDb) && IsSetDb()) {
        TDb& db = SetDb();
        for (TDb::iterator it = db.begin();  it != db.end(); ) {
            // erase returns the element after the removed one, so the iterator steps forward only
            // when nothing was removed. Null references are kept.
            it = *it && s_IsTaxonTag(**it) ? db.erase(it) : it + 1;
        }
        // A list that lost its last tag is unset, so that IsSetDb does not report an empty list.
        if (db.empty()) {
            ResetDb();
        }
    }
    if (!(parts_to_keep & fKeepSyn)) {
        ResetSyn();
    }
    // This has to come before SetOrgname below, which would create an empty name block where there
    // was none.
    if (!IsSetOrgname()) {
        return;
    }
    // Any one of these flags keeps the name block. A new flag for a field in the block must be
    // added here too, or the block is dropped when that flag is given alone.
    const unsigned int kOrgnameParts = fKeepGcode | fKeepMgcode | fKeepOrgname | fKeepLineage |
        fKeepOrgnameName | fKeepDiv | fKeepOrgnameMod | fKeepPgcode | fKeepAttrib |
        fKeepAttribOther | fKeepNomenclature | fKeepModForwarding;
    if (!(parts_to_keep & kOrgnameParts)) {
        ResetOrgname();
        return;
    }
    COrgName& orgname = SetOrgname();
    if (!(parts_to_keep & fKeepOrgnameName)) {
        orgname.ResetName();
    }
    if (!(parts_to_keep & fKeepOrgnameMod)) {
        orgname.ResetMod();
    }
    if (orgname.IsSetAttrib()) {
        // Any of the four flags keeps the attribute text; forwarding and nomenclature are then
        // taken out of it separately unless their own flags are set.
        if (!(parts_to_keep &
              (fKeepAttrib | fKeepAttribOther | fKeepNomenclature | fKeepModForwarding))) {
            orgname.ResetAttrib();
        } else {
            std::string code;
            if (!(parts_to_keep & fKeepModForwarding) && orgname.IsModifierForwardingDisabled()) {
                orgname.EnableModifierForwarding();
            }
            // Only the result of GetNomenclature matters here, as the test for whether there is
            // anything to reset.
            if (!(parts_to_keep & fKeepNomenclature) && orgname.GetNomenclature(code)) {
                orgname.ResetNomenclature();
            }
        }
    }
    if (!(parts_to_keep & fKeepLineage)) {
        orgname.ResetLineage();
    }
    if (!(parts_to_keep & fKeepGcode)) {
        orgname.ResetGcode();
    }
    if (!(parts_to_keep & fKeepMgcode)) {
        orgname.ResetMgcode();
    }
    if (!(parts_to_keep & fKeepPgcode)) {
        orgname.ResetPgcode();
    }
    if (!(parts_to_keep & fKeepDiv)) {
        orgname.ResetDiv();
    }
}

void COrg_ref::CleanForVelbrin(void)
{
    ResetSyn();
}

namespace {

// The output follows the order of the first list. The break stops repeats in the second list from
// adding more, but repeats in the first are kept: {x, x} against {x} gives x twice.
void s_MakeCommonStringList(const std::list<std::string>& a, const std::list<std::string>& b,
                            std::list<std::string>& out)
{
    for (const std::string& s : a) {
        for (const std::string& t : b) {
            if (s == t) {
                out.push_back(s);
                break;
            }
        }
    }
}

} // namespace

// Returns null when the tax ids differ. Two organisms without a tax id both give 0, so they pass
// and are compared field by field; the result can then be an object with nothing set.
CRef<COrg_ref> COrg_ref::MakeCommon(const COrg_ref& other) const
{
    if (GetTaxId() != other.GetTaxId()) {
        return CRef<COrg_ref>();
    }
    CRef<COrg_ref> common(new COrg_ref);
    if (Equals(other)) {
        common->Assign(*this);
        return common;
    }
    if (IsSetTaxname() && other.IsSetTaxname() && GetTaxname() == other.GetTaxname()) {
        common->SetTaxname(GetTaxname());
    }
    if (IsSetCommon() && other.IsSetCommon() && GetCommon() == other.GetCommon()) {
        common->SetCommon(GetCommon());
    }
    if (IsSetMod() && other.IsSetMod()) {
        // The common part is built aside first, because calling SetMod for an empty result would
        // leave the field set but empty. Synonyms are handled likewise.
        TMod mod;
        s_MakeCommonStringList(GetMod(), other.GetMod(), mod);
        if (!mod.empty()) {
            common->SetMod() = mod;
        }
    }
    if (IsSetSyn() && other.IsSetSyn()) {
        TSyn syn;
        s_MakeCommonStringList(GetSyn(), other.GetSyn(), syn);
        if (!syn.empty()) {
            common->SetSyn() = syn;
        }
    }
    if (IsSetDb() && other.IsSetDb()) {
        for (const CRef<CDbtag>& tag : GetDb()) {
            for (const CRef<CDbtag>& theirs : other.GetDb()) {
                if (tag->Equals(*theirs)) {
                    // The tag is copied because the list holds references; pushing the original
                    // would let a change to the result reach this organism too.
                    CRef<CDbtag> copy(new CDbtag);
                    copy->Assign(*tag);
                    common->SetDb().push_back(copy);
                    break;
                }
            }
        }
    }
    if (IsSetOrgname() && other.IsSetOrgname()) {
        CRef<COrgName> orgname = GetOrgname().MakeCommon(other.GetOrgname());
        if (orgname) {
            common->SetOrgname(*orgname);
        }
    }
    return common;
}

/////////////////////////////////////////////////////////////////////////////
// The popular-organism table

void org_ref_table::AddLine(const CTempString& line, TMap& map,
                            COrg_ref::TTaxnameList& names)
{
    std::vector<std::string> fields;
    NStr::Split(line, "\t", fields);
    // The columns are taxname, common name, gcode, mgcode, pgcode, tax id, division and lineage. A
    // line with any other number of fields, such as a blank one, is skipped without a message.
    if (fields.size() != 8) {
        return;
    }
    for (std::string& f : fields) {
        // Trimming comes before the test for "-", the mark of an absent value, so a dash with
        // spaces around it is recognised too.
        NStr::TruncateSpacesInPlace(f);
        if (f == "-") {
            f.clear();
        }
    }
    // a field that is no number is kept as -1
    auto number = [](const std::string& f) { return NStr::StringToNonNegativeInt(f); };
    CRef<COrg_ref> org(new COrg_ref);
    org->SetTaxname(fields[0]);
    if (!fields[1].empty()) {
        org->SetCommon(fields[1]);
    }
    if (!fields[2].empty()) {
        org->SetOrgname().SetGcode(number(fields[2]));
    }
    if (!fields[3].empty()) {
        org->SetOrgname().SetMgcode(number(fields[3]));
    }
    if (!fields[4].empty()) {
        org->SetOrgname().SetPgcode(number(fields[4]));
    }
    if (!fields[5].empty()) {
        CRef<CDbtag> tag(new CDbtag);
        tag->SetDb(kTaxon);
        tag->SetTag().SetId(number(fields[5]));
        org->SetDb().push_back(tag);
    }
    if (!fields[6].empty()) {
        org->SetOrgname().SetDiv(fields[6]);
    }
    if (!fields[7].empty()) {
        org->SetOrgname().SetLineage(fields[7]);
    }
    // A name that occurs on two lines is listed twice here, while the map keeps only the organism
    // of the later line.
    names.push_back(fields[0]);
    // the key keeps the letter case of the name's first line
    map[fields[0]] = org;
}

namespace {

const char* const kBuiltinOrgRefLines[] = {
#include "common_tax_builtin.inc"
};

// Both containers are filled under the mutex and left alone once the flag is set. That is what
// lets lookups read them without a lock and hand out references to them.
org_ref_table::TMap s_OrgRefMap;
COrg_ref::TTaxnameList s_TaxnameList;
// Set once the table is complete; read without the lock on later calls.
std::atomic<bool> s_OrgRefMapInitialized(false);
DEFINE_STATIC_FAST_MUTEX(s_OrgRefMapMutex);

void s_ProcessOrgRefLine(const CTempString& line)
{
    org_ref_table::AddLine(line, s_OrgRefMap, s_TaxnameList);
}

void s_InitializeOrgRefMap(void)
{
    if (s_OrgRefMapInitialized.load(std::memory_order_acquire)) {
        return;
    }
    CFastMutexGuard guard(s_OrgRefMapMutex);
    // Asked again under the lock, since another thread may have loaded the table while this one
    // waited; a second load would list every name twice.
    if (s_OrgRefMapInitialized.load(std::memory_order_relaxed)) {
        return;
    }
    const std::string path = g_FindDataFile("common_tax.txt");
    CRef<ILineReader> reader;
    if (path.empty()) {
        LOG_POST("Falling back on built-in data for popular organisms.");
    } else {
        LOG_POST("Reading from " + path + " for popular organisms.");
        try {
            reader = ILineReader::New(path);
        } catch (const CException& e) {
            // A file that cannot be opened is only reported. The reader stays null, and the
            // built-in lines are used below.
            CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, "s_InitializeOrgRefMap", e);
        } catch (const std::exception& e) {
            ERR_POST(Error << "[s_InitializeOrgRefMap] Exception: " << e.what());
        }
    }
    if (reader) {
        // a file that holds no valid line leaves the table empty: it is
        // never mixed with the built-in lines
        while (!reader->AtEOF()) {
            ++*reader;
            s_ProcessOrgRefLine(**reader);
        }
    } else {
        for (const char* line : kBuiltinOrgRefLines) {
            s_ProcessOrgRefLine(line);
        }
    }
    // This must remain the last step: the release store pairs with the acquire load above, so a
    // thread that sees the flag also sees the filled containers.
    s_OrgRefMapInitialized.store(true, std::memory_order_release);
}

} // namespace

// Returns null for an unknown name. A hit is the table's own entry, shared by all callers, hence
// the const reference.
CConstRef<COrg_ref> COrg_ref::TableLookup(const std::string& taxname)
{
    s_InitializeOrgRefMap();
    org_ref_table::TMap::const_iterator it = s_OrgRefMap.find(taxname);
    if (it == s_OrgRefMap.end()) {
        return CConstRef<COrg_ref>();
    }
    return CConstRef<COrg_ref>(it->second);
}

const COrg_ref::TTaxnameList& COrg_ref::GetTaxnameList(void)
{
    s_InitializeOrgRefMap();
    return s_TaxnameList;
}

// Returns true when the table knows the name, even if no value changed. Values from the table
// replace those already present; a field the entry lacks is left as it was.
bool COrg_ref::UpdateFromTable(void)
{
    if (!IsSetTaxname() || NStr::IsBlank(GetTaxname())) {
        return false;
    }
    CConstRef<COrg_ref> entry = TableLookup(GetTaxname());
    if (!entry) {
        return false;
    }
    if (entry->IsSetCommon() && !NStr::IsBlank(entry->GetCommon())) {
        SetCommon(entry->GetCommon());
    }
    if (entry->IsSetGcode()) {
        SetOrgname().SetGcode(entry->GetGcode());
    }
    if (entry->IsSetMgcode()) {
        SetOrgname().SetMgcode(entry->GetMgcode());
    }
    if (entry->IsSetDivision()) {
        SetOrgname().SetDiv(entry->GetDivision());
    }
    if (entry->IsSetDb()) {
        for (const CRef<CDbtag>& tag : entry->GetDb()) {
            if (tag->IsSetDb() && tag->GetDb() == kTaxon && tag->GetTag().IsId()) {
                // AddLine stores -1 for an id that is not a number, and this test keeps that from
                // replacing a real tax id.
                if (tag->GetTag().GetId() > 0) {
                    SetTaxId(tag->GetTag().GetId());
                }
                break;
            }
        }
    }
    if (entry->IsSetLineage()) {
        SetOrgname().SetLineage(entry->GetLineage());
    }
    return true;
}

} // namespace objects
} // namespace vorn
