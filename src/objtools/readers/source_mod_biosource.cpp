// Title modifiers written into the biological source.

#include <objtools/readers/source_mod_parser.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/PCRPrimer.hpp>
#include <objects/seqfeat/PCRPrimerSet.hpp>
#include <objects/seqfeat/PCRReaction.hpp>
#include <objects/seqfeat/PCRReactionSet.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <serial/enumvalues.hpp>

#include <map>
#include <set>

namespace vorn {
namespace objects {

namespace {

// Fills a biological source from title modifiers, from the organism name and genome location to
// primers, cross-references and notes. Two tables, built once from the serial enumerations, map
// modifier keys to subtype numbers and drive the two qualifier loops. The order of steps matters:
// a new organism name clears old data and so comes first, and the taxonomy id is settled last
// because it depends on whether the organism changed. The public ApplyMods wraps a caller's source
// and runs the same path as a source still to be made in a descriptor.
typedef CSourceModParser::SMod SMod;
typedef std::map<SMod, int> TSModEnumMap;
typedef std::set<std::string, CSourceModParser::PKeyCompare> TSModNameSet;
typedef std::map<std::string, int> TEnumNameToValMap;

// Builds the key table from the enumeration's names, minus the skipped ones, plus the aliases.
// Keys compare with case and separators folded, so an alias that differs from an enumeration name
// only in that way counts as a duplicate and throws.
TSModEnumMap* s_InitSmodToEnumMap(const CEnumeratedTypeValues& values,
                                  const TSModNameSet& skip, const TEnumNameToValMap& aliases)
{
    // Held by a smart pointer while filling, so a duplicate that throws does not leak the map. The
    // caller takes ownership at the end.
    std::unique_ptr<TSModEnumMap> map(new TSModEnumMap);
    auto insert = [&](const std::string& name, int value) {
        if (!map->emplace(SMod(name), value).second) {
            throw CException(DIAG_COMPILE_INFO, 0, CException::eUnknown,
                             "s_InitSmodToEnumMap " + name);
        }
    };
    for (const auto& entry : values.GetValues()) {
        if (skip.count(entry.first) == 0) {
            insert(entry.first, int(entry.second));
        }
    }
    for (const auto& alias : aliases) {
        insert(alias.first, alias.second);
    }
    return map.release();
}

const TSModEnumMap& s_OrgModMap(void)
{
    // Built on the first call and kept for the life of the program. Several keys may share a
    // number: host and specific-host both give 21, and a title with both gets one entry for each.
    static const TSModEnumMap* s_Map = s_InitSmodToEnumMap(
        *COrgMod::GetTypeInfo_enum_ESubtype(), { "dosage", "old-lineage", "old-name" },
        { {"subspecies", 22}, {"host", 21}, {"specific-host", 21} });
    return *s_Map;
}

const TSModEnumMap& s_SubSourceMap(void)
{
    // The four primer names are skipped because a primer's name and sequence belong together;
    // x_ApplyMods gathers them into one reaction.
    static const TSModEnumMap* s_Map = s_InitSmodToEnumMap(
        *CSubSource::GetTypeInfo_enum_ESubtype(),
        { "fwd_primer_seq", "rev_primer_seq", "fwd_primer_name", "rev_primer_name",
          "transposon_name", "plastid_name", "insertion_seq_name" },
        { {"sub-clone", 4}, {"lat-long", 29}, {"latitude-longitude", 29} });
    return *s_Map;
}

// An enumeration name, also tried with its first letter in upper case.
bool s_EnumValue(const CEnumeratedTypeValues& values, const std::string& name, int& value)
{
    // For "abc" the candidates are "abc" and then "Abc"; the other letters must match as written.
    // On failure the output value is left unchanged.
    std::string upper = name;
    if (!upper.empty()) {
        upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
    }
    for (const std::string& candidate : { name, upper }) {
        if (values.IsValidName(candidate)) {
            value = int(values.FindValue(candidate));
            return true;
        }
    }
    return false;
}

} // namespace


// Works directly on the caller's source, so no descriptor is looked up or made.
void CSourceModParser::ApplyMods(CBioSource& bsrc, const CTempString& organism)
{
    CAutoInitDesc<CBioSource> target(bsrc);
    x_ApplyMods(target, organism);
}

void CSourceModParser::x_ApplyMods(CAutoInitDesc<CBioSource>& bsrc,
                                   const CTempString& organism)
{
    // Records a new name or an added organism qualifier, either of which can make a stored
    // taxonomy id stale. The last step reads it.
    bool changed = false;
    // The caller's name wins, then organism or org, then taxname. Names passed over here are not
    // looked up and so stay unmarked.
    std::string name(organism);
    if (name.empty()) {
        if (const SMod* mod = FindMod(SMod("organism"), SMod("org"))) {
            name = mod->value;
        } else if (const SMod* mod = FindMod(SMod("taxname"))) {
            name = mod->value;
        }
    }
    if (!name.empty()) {
        // Case is ignored, so "homo sapiens" against a stored "Homo sapiens" counts as the same
        // and keeps the existing organism data and spelling.
        const bool same = bsrc->IsSetOrg() && bsrc->GetOrg().IsSetTaxname()
            && NStr::EqualNocase(bsrc->GetOrg().GetTaxname(), name);
        if (!same) {
            // Qualifiers of a differently named organism do not fit the new one, so both the
            // organism and the subsources are cleared. A source without a name keeps what it has
            // and simply gains one.
            if (bsrc->IsSetOrg() && bsrc->GetOrg().IsSetTaxname()) {
                bsrc->ResetOrg();
                bsrc->ResetSubtype();
            }
            bsrc->SetOrg().SetTaxname(name);
            changed = true;
        }
    }
    if (const SMod* mod = FindMod(SMod("location"))) {
        // a refused value still leaves the source made
        (void)*bsrc;
        // These spellings are tried ahead of the enumeration names and carry their numbers
        // directly.
        static const std::pair<const char*, int> kSpecial[] = {
            {"mitochondrial", 5}, {"provirus", 13}, {"extrachromosomal", 8},
            {"insertion sequence", 11}};
        int genome = -1;
        for (const auto& special : kSpecial) {
            if (NStr::EqualNocase(mod->value, special.first)) {
                genome = special.second;
            }
        }
        // The enumeration is searched only if no special spelling matched, as a number of 0 or
        // more already settles the question.
        if (genome >= 0 || s_EnumValue(*CBioSource::GetTypeInfo_enum_EGenome(), mod->value,
                                       genome)) {
            bsrc->SetGenome(static_cast<CBioSource::TGenome>(genome));
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    if (const SMod* mod = FindMod(SMod("origin"))) {
        (void)*bsrc;
        // Works like location: "natural mutant" gives 2, "mutant" gives 3, and other text is tried
        // as an enumeration name.
        int origin = -1;
        if (NStr::EqualNocase(mod->value, "natural mutant")) {
            origin = 2;
        } else if (NStr::EqualNocase(mod->value, "mutant")) {
            origin = 3;
        }
        if (origin >= 0 || s_EnumValue(*CBioSource::GetTypeInfo_enum_EOrigin(), mod->value,
                                       origin)) {
            bsrc->SetOrigin(static_cast<CBioSource::TOrigin>(origin));
        } else {
            x_HandleBadModValue(*mod);
        }
    }
    // Walks the table rather than the title, so qualifiers are added in key order and each key
    // contributes at most one value. They are appended to those already present.
    for (const auto& entry : s_OrgModMap()) {
        if (const SMod* mod = FindMod(entry.first)) {
            CRef<COrgMod> orgmod(new COrgMod);
            orgmod->SetSubtype(static_cast<COrgMod::TSubtype>(entry.second));
            orgmod->SetSubname(mod->value);
            bsrc->SetOrg().SetOrgname().SetMod().push_back(orgmod);
            changed = true;
        }
    }
    for (const auto& entry : s_SubSourceMap()) {
        if (const SMod* mod = FindMod(entry.first)) {
            CRef<CSubSource> sub(new CSubSource);
            sub->SetSubtype(static_cast<CSubSource::TSubtype>(entry.second));
            // Subtypes that need no text get an empty name whatever the title says; their presence
            // is the information.
            sub->SetName(CSubSource::NeedsNoText(entry.second) ? std::string() : mod->value);
            // A subtype limited to one value replaces the stored entry, while the others
            // accumulate. This also applies between aliases: lat-long and latitude-longitude share
            // 29, so under that limit the one later in key order remains.
            if (!CSubSource::IsMultipleValuesAllowed(entry.second) && bsrc->IsSetSubtype()) {
                bsrc->SetSubtype().remove_if([&](const CRef<CSubSource>& old) {
                    return old->IsSetSubtype() && old->GetSubtype() == entry.second;
                });
            }
            bsrc->SetSubtype().push_back(sub);
        }
    }

    const SMod* fwd_name = FindMod(SMod("fwd_primer_name"));
    const SMod* fwd_seq = FindMod(SMod("fwd_primer_seq"));
    const SMod* rev_name = FindMod(SMod("rev_primer_name"));
    const SMod* rev_seq = FindMod(SMod("rev_primer_seq"));
    // Any one of the four is enough to make a reaction. It holds at most one forward and one
    // reverse primer, and a side with neither name nor sequence is left out.
    if (fwd_name || fwd_seq || rev_name || rev_seq) {
        CRef<CPCRReaction> reaction(new CPCRReaction);
        auto add_primer = [](CPCRPrimerSet& set, const SMod* primer_name,
                             const SMod* primer_seq) {
            CRef<CPCRPrimer> primer(new CPCRPrimer);
            if (primer_name) {
                primer->SetName().Set(primer_name->value);
            }
            if (primer_seq) {
                // ToLower changes its argument in place, and the modifier is const, so the
                // sequence is copied first.
                std::string seq = primer_seq->value;
                primer->SetSeq().Set(NStr::ToLower(seq));
            }
            set.Set().push_back(primer);
        };
        if (fwd_name || fwd_seq) {
            add_primer(reaction->SetForward(), fwd_name, fwd_seq);
        }
        if (rev_name || rev_seq) {
            add_primer(reaction->SetReverse(), rev_name, rev_seq);
        }
        bsrc->SetPcr_primers().Set().push_back(reaction);
    }

    // Unlike most keys here, cross-references may repeat, and each one becomes its own tag.
    TModsRange xrefs = FindAllMods(SMod("db_xref"), SMod("dbxref"));
    for (TModsCI it = xrefs.first; it != xrefs.second; ++it) {
        CRef<CDbtag> tag(new CDbtag);
        // Splits at the first colon only: "A:B:C" gives database "A" and tag "B:C". Without a
        // colon the whole text is the tag and the database is "?".
        const size_t colon = it->value.find(':');
        if (colon == std::string::npos) {
            tag->SetDb("?");
            tag->SetTag().SetStr(it->value);
        } else {
            tag->SetDb(it->value.substr(0, colon));
            tag->SetTag().SetStr(it->value.substr(colon + 1));
        }
        bsrc->SetOrg().SetDb().push_back(tag);
    }
    if (const SMod* mod = FindMod(SMod("division"), SMod("div"))) {
        bsrc->SetOrg().SetOrgname().SetDiv(mod->value);
    }
    if (const SMod* mod = FindMod(SMod("lineage"))) {
        bsrc->SetOrg().SetOrgname().SetLineage(mod->value);
    }
    // Unreadable numbers do not throw and are not passed to x_HandleBadModValue, unlike refused
    // words for location or origin.
    auto as_int = [](const std::string& text) {
        return NStr::StringToInt(text, NStr::fS2N_NoThrow);
    };
    if (const SMod* mod = FindMod(SMod("gcode"))) {
        bsrc->SetOrg().SetOrgname().SetGcode(as_int(mod->value));
    }
    if (const SMod* mod = FindMod(SMod("mgcode"))) {
        bsrc->SetOrg().SetOrgname().SetMgcode(as_int(mod->value));
    }
    if (const SMod* mod = FindMod(SMod("pgcode"))) {
        bsrc->SetOrg().SetOrgname().SetPgcode(as_int(mod->value));
    }
    // The two spellings are searched separately, so repeated notes under either key are all kept,
    // those under "note" first.
    for (const char* key : { "note", "notes" }) {
        TModsRange notes = FindAllMods(key);
        for (TModsCI it = notes.first; it != notes.second; ++it) {
            CRef<CSubSource> sub(new CSubSource);
            sub->SetSubtype(CSubSource::eSubtype_other);
            sub->SetName(it->value);
            bsrc->SetSubtype().push_back(sub);
        }
    }
    if (const SMod* mod = FindMod(SMod("focus"))) {
        // Case is ignored. Another value sets nothing and is not reported, though the lookup has
        // already marked the modifier as used.
        if (NStr::EqualNocase(mod->value, "TRUE")) {
            bsrc->SetIs_focus();
        }
    }
    // An explicit id always wins. Otherwise a non-zero id left from before the organism changed is
    // set to 0, since it may name the old one. The checks come first because the setters would
    // create an organism that was not there.
    if (const SMod* mod = FindMod(SMod("taxid"))) {
        bsrc->SetOrg().SetTaxId(as_int(mod->value));
    } else if (changed && bsrc->IsSetOrg() && bsrc->GetOrg().IsSetOrgname()
               && bsrc->GetOrg().GetTaxId() != 0) {
        bsrc->SetOrg().SetTaxId(0);
    }
}

} // namespace objects
} // namespace vorn
