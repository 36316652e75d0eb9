#ifndef OBJECTS_SEQFEAT___VALUE_UTIL__HPP
#define OBJECTS_SEQFEAT___VALUE_UTIL__HPP

// Small stateless pieces that the feature and source classes use to check,
// fix and index qualifier and source values.

#include <corelib/tempstr.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// The order of the case-insensitive name maps and sets.
int s_CompareNocase(const std::string& a, const std::string& b);

/// One number in 0 to `limit` followed by exactly one more character
/// ("12.5 N", "12.5N"), nothing after it.
bool s_IsValidLatLonComponent(const std::string& text, double limit);
/// Trims the text and drops one leading ',' or ';'.
void s_RemoveLeadingSeparator(std::string& text);
/// Cuts at the first ',' or ';': the text keeps what is before, `rest`
/// gets what is after, both trimmed; no separator leaves both alone.
void s_SplitAtFirstSeparator(std::string& text, std::string& rest);
/// Great-circle distance in kilometres between two points in degrees.
double s_GetDistanceOnGlobe(double lat1, double lon1, double lat2, double lon2);

/// Turns punctuation into spaces and appends the words, as views into
/// `text`, which must outlive them.
void s_SplitIntoWords(std::string& text, std::vector<CTempString>& words);
/// True when the text is nothing but listed words (any case) between
/// white space and punctuation, and at least one of them.
bool s_ConsistsOfListedWords(const std::string& text, const std::vector<CTempString>& words);

/// The text trimmed, without an opening and a closing parenthesis; the
/// flags tell which of the two were there.
std::string s_TrimParentheses(const std::string& text, bool& opened, bool& closed);

} // namespace objects
} // namespace vorn

#endif
