// The query string of redraw links, repeating a web request's formatting
// parameters, and the tests for results that mix genomic and transcript
// sequences.

#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <corelib/vornstr.hpp>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

const char* const kFormatParameters[] = {
    "RID", "FORMAT_TYPE", "ALIGNMENT_VIEW", "QUERY_NUMBER", "FORMAT_OBJECT", "RUN_ZEVOVEZO",
    "I_THRESH", "DESCRIPTIONS", "ALIGNMENTS", "NUM_OVERVIEW", "VORN_GI", "SHOW_OVERVIEW",
    "SHOW_LINKOUT", "GET_SEQUENCE", "MASK_CHAR", "MASK_COLOR", "SHOW_CDS_FEATURE",
    "FORMAT_EQ_TEXT", "FORMAT_EQ_OP", "FORMAT_EQ_MENU", "EXPECT_LOW", "EXPECT_HIGH",
    "TV2SEQ_LINK"};

// Written only when set, trimmed and encoded.
bool s_IsEncodedParameter(const std::string& name)
{
    // The count of ten is the length of the prefix literal, so the two must change together. A
    // shorter name such as "RID" simply compares unequal.
    return name.compare(0, 10, "FORMAT_EQ_") == 0;
}

// Parameters a redraw link never repeats.
const char* const kDroppedParameters[] = {"service", "address", "platform", "_pgr", "client",
                                          "composition_based_statistics", "auto_format"};

}  // namespace

// Appends to cgi_query and leaves what it already holds, whereas the overload below clears it
// first. Parameters outside the table are left out, and those without the encoded prefix are
// written even when their value is empty.
void CAlignFormatUtil::BuildFormatQueryString(CCgiContext& ctx, std::string& cgi_query)
{
    bool first = true;
    for (const char* name : kFormatParameters) {
        const std::string value = RequestValue(&ctx, name);
        const std::string prefix = std::string(first ? "" : "&") + name + "=";
        // Cleared even if the parameter is then skipped, which is sound only because the first
        // table entry, RID, is written unconditionally.
        first = false;
        if ( !s_IsEncodedParameter(name) ) {
            cgi_query += prefix + NStr::URLEncode(value);
        } else if ( !value.empty() ) {
            cgi_query += prefix + NStr::URLEncode(NStr::TruncateSpaces(value));
        }
    }
}

void CAlignFormatUtil::BuildFormatQueryString(
    CCgiContext& ctx, std::map<std::string, std::string>& parameters_to_change,
    std::string& cgi_query)
{
    for (const char* name : kDroppedParameters) {
        // insert leaves an existing key alone, so a value the caller supplied for one of these
        // names survives.
        parameters_to_change.insert(std::make_pair(std::string(name), std::string()));
    }
    cgi_query.clear();
    bool first = true;
    for (const auto& entry : RequestEntries(&ctx)) {
        const std::string& name = entry.first;
        if (name.empty()) {
            continue;
        }
        std::string lower = name;
        std::string upper = name;
        NStr::ToLower(lower);
        NStr::ToUpper(upper);
        std::string value = entry.second;
        if (parameters_to_change.count(lower)  ||  parameters_to_change.count(upper)) {
            // Both spellings must carry a replacement; an empty one drops it.
            if (parameters_to_change[lower].empty()  ||  parameters_to_change[upper].empty()) {
                // The lookups by operator[] add a missing spelling with an empty value. A
                // replacement given only under "rid" therefore drops RID, and the caller's map may
                // come back with more keys.
                continue;
            }
            value = parameters_to_change[name];
        }
        // Names and values go back into a URL as the request received them
        // decoded.
        cgi_query += (first ? "" : "&") + NStr::URLEncode(name) + "=" + NStr::URLEncode(value);
        // Set only after an entry is written, so skipped entries cause no leading "&".
        first = false;
    }
}

bool CAlignFormatUtil::IsMixedDatabase(CCgiContext& ctx)
{
    std::string value = RequestValue(&ctx, "MIXED_DATABASE");
    NStr::ToLower(value);
    return value == "on"  ||  value == "true"  ||  value == "yes";
}

// Comparing neighbours is enough: if two alignments anywhere in the list differ in the tested bit,
// some adjacent pair differs too. An empty list or a single alignment gives false.
bool CAlignFormatUtil::IsMixedDatabase(const CSeq_align_set& alnset, CScope&,
                                       ILinkoutDB* linkoutdb, const std::string& mv_build_name)
{
    bool first = true;
    int previous = 0;
    for (const CRef<CSeq_align>& aln : alnset.Get()) {
        // Without a linkout database each bit is 0, so the result is false.
        const int bit = linkoutdb ? (linkoutdb->GetLinkoutBitsById(aln->GetSeq_id(1),
                                                                    mv_build_name) & 0x80)
                                  : 0;
        if ( !first  &&  bit != previous ) {
            return true;
        }
        previous = bit;
        first = false;
    }
    return false;
}

}  // namespace align_format
}  // namespace vorn
