// Tokens, id texts and track values shared by the text readers.

#include <objtools/readers/read_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

namespace {

// Stands in for a quoted blank while the line is split.
const char kProtectedBlank = '\x01';

// Returns -1 for a character that is not a hex digit, so that the caller can tell it from a real
// value of 0.
int s_HexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// "+" stays as it is, unlike in a URL form.
std::string s_PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign. A shorter tail or a non-hex pair
        // is copied as it stands, so "%41" gives "A" while "%4" and "%zz" come out unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = s_HexValue(text[i + 1]);
            int lo = s_HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool s_AllDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// An object id holds either a number or a string, and the two forms are different ids. local_ints
// decides whether "12" becomes the number 12 or the text "12".
CRef<CSeq_id> s_LocalId(const std::string& text, bool local_ints)
{
    CRef<CSeq_id> id(new CSeq_id);
    if (local_ints) {
        id->SetLocal().SetId(NStr::StringToInt(text));
    } else {
        id->SetLocal().SetStr(text);
    }
    return id;
}

} // namespace


// Works on a copy in which blanks between double quotes are masked, splits it at runs of
// delimiters and then unmasks the blanks. The quotes stay in the token: name="my track" comes out
// as one token, quotes included. Tokens are appended, so the caller passes an empty vector for a
// fresh result.
void CReadUtil::Tokenize(const CTempString& line, const CTempString& delims,
                         std::vector<std::string>& tokens)
{
    std::string work(line.data(), line.size());
    bool in_quotes = false;
    for (char& ch : work) {
        if (ch == '"') {
            in_quotes = !in_quotes;
        } else if (ch == ' ' && in_quotes) {
            ch = kProtectedBlank;
        }
    }
    const std::string seps(delims.data(), delims.size());
    size_t pos = 0;
    while (pos < work.size()) {
        size_t start = work.find_first_not_of(seps, pos);
        if (start == std::string::npos) {
            break;
        }
        size_t end = work.find_first_of(seps, start);
        if (end == std::string::npos) {
            end = work.size();
        }
        std::string token = work.substr(start, end - start);
        for (char& ch : token) {
            if (ch == kProtectedBlank) {
                ch = ' ';
            }
        }
        tokens.push_back(token);
        pos = end;
    }
}

// Decodes the text first, then picks the kind of id. Bit 2 of the flags forces a local id without
// a parse. Otherwise the text is parsed, and text that the parser refuses becomes a local id.
CRef<CSeq_id> CReadUtil::AsSeqId(const std::string& text, unsigned int flags,
                                 bool local_ints)
{
    const std::string decoded = s_PercentDecode(text);
    if (flags & 2) {
        return s_LocalId(decoded, local_ints && s_AllDigits(decoded));
    }
    try {
        CRef<CSeq_id> id(new CSeq_id(decoded, CSeq_id::fParse_BareAccession |
                                                  CSeq_id::fParse_BareGi));
        // Small numbers are taken for local names: "12" parses as a GI but ends as a local id,
        // while "500" stays a GI unless bit 1 is set.
        if (id->IsGi() && ((flags & 1) || id->GetGi() <= 499)) {
            return s_LocalId(decoded, local_ints);
        }
        return id;
    } catch (const CSeqIdException&) {
        return CRef<CSeq_id>(new CSeq_id(CSeq_id::e_Local, decoded));
    }
}

// The first field with a matching label in a "Track Data" descriptor decides the result. If its
// data is not a string the search ends with false, and value is left as it was.
bool CReadUtil::GetTrackValue(const CSeq_annot& annot, const std::string& key,
                              std::string& value)
{
    if (!annot.IsSetDesc()) {
        return false;
    }
    for (const auto& desc : annot.GetDesc().Get()) {
        if (!desc->IsUser()) {
            continue;
        }
        const CUser_object& user = desc->GetUser();
        if (!user.GetType().IsStr() || user.GetType().GetStr() != "Track Data"
            || !user.IsSetData()) {
            continue;
        }
        for (const auto& field : user.GetData()) {
            if (!field->GetLabel().IsStr() || field->GetLabel().GetStr() != key) {
                continue;
            }
            if (!field->GetData().IsStr()) {
                return false;
            }
            value = field->GetData().GetStr();
            return true;
        }
    }
    return false;
}

bool CReadUtil::GetTrackName(const CSeq_annot& annot, std::string& value)
{
    return GetTrackValue(annot, "name", value);
}

bool CReadUtil::GetTrackAssembly(const CSeq_annot& annot, std::string& value)
{
    return GetTrackValue(annot, "db", value);
}

// A missing offset reads as 0, and the result is true in either case.
bool CReadUtil::GetTrackOffset(const CSeq_annot& annot, int& value)
{
    std::string text;
    value = GetTrackValue(annot, "offset", text) ? NStr::StringToInt(text) : 0;
    return true;
}

} // namespace objects
} // namespace vorn
