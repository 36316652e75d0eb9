// The mappers' JSON reader.

#include "vorn_json.hpp"

#include <corelib/vornstr.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// Turns a JSON text into a tree and answers lookups in it. JSON_Parse runs a recursive-descent
// parser over the NUL-terminated text and hands out the root as a raw pointer for json_value_free
// to delete; what lies below the root is held by unique_ptr and goes with it. The accessors return
// plain pointers into that tree, valid only while the root lives. They accept null objects, arrays
// and values and answer with null, 0, -1 or eJson_Error, so lookups can be chained without a check
// between them.
struct SJsonObject {
    std::vector<std::pair<std::string, std::unique_ptr<SJsonValue>>> members;
};

struct SJsonArray {
    std::vector<std::unique_ptr<SJsonValue>> items;
};

// One node of the tree. The type tells which of the other fields counts, and the rest keep their
// defaults. A fresh node is already a valid JSON null, so the parser returns it unchanged for that
// word.
struct SJsonValue {
    EJsonType                    type = eJson_Null;
    double                       number = 0.0;
    int                          boolean = 0;
    std::string                  string;
    std::unique_ptr<SJsonObject> object;
    std::unique_ptr<SJsonArray>  array;
};

namespace {

// One cursor moves through the text without a length check: the closing NUL matches nothing that a
// routine expects, so parsing stops there. A failure must end the whole parse, because some tests
// have by then stepped past the character they refused, which may be the NUL.
class CJsonParser {
public:
    explicit CJsonParser(const char* text) : m_Pos(text) {}

    // The text must hold exactly one value. Anything but blanks after it, as in "1 2", discards
    // the finished tree and counts as malformed.
    std::unique_ptr<SJsonValue> Parse(EJsonStatus& status)
    {
        std::unique_ptr<SJsonValue> v = x_Value(0);
        if (v) {
            x_Blanks();
            if (*m_Pos) {
                v.reset();
                m_Status = eJsonParse_Malformed;
            }
        }
        status = v ? eJsonParse_Ok : m_Status;
        return v;
    }

private:
    void x_Blanks()
    {
        while (*m_Pos == ' ' || *m_Pos == '\t' || *m_Pos == '\n' || *m_Pos == '\r')
            ++m_Pos;
    }

    // Records the reason and returns null, so that a routine can fail in one statement. A null
    // from a nested x_Value is passed up without calling this again; otherwise a "too deep" from
    // below would be overwritten with "malformed".
    std::unique_ptr<SJsonValue> x_Fail(EJsonStatus status = eJsonParse_Malformed)
    {
        m_Status = status;
        return nullptr;
    }

    // Compares only the length of the word, so "nullx" passes here and fails later, when the x
    // stands where a comma, a bracket or the end is due. The cursor moves only on a match.
    bool x_Word(const char* word)
    {
        size_t n = std::strlen(word);
        if (std::strncmp(m_Pos, word, n) != 0)
            return false;
        m_Pos += n;
        return true;
    }

    // Chooses the kind of value by its first character. The depth counts the containers around the
    // value: the root has 0, so 64 nested containers pass and the 65th is refused. This bounds the
    // recursion, and with it the stack.
    std::unique_ptr<SJsonValue> x_Value(unsigned depth)
    {
        x_Blanks();
        std::unique_ptr<SJsonValue> v(new SJsonValue);
        switch (*m_Pos) {
        case '{':
            if (depth >= kJsonMaxDepth)
                return x_Fail(eJsonParse_TooDeep);
            return x_Object(depth + 1);
        case '[':
            if (depth >= kJsonMaxDepth)
                return x_Fail(eJsonParse_TooDeep);
            return x_Array(depth + 1);
        case '"':
            v->type = eJson_String;
            if (!x_String(v->string))
                return x_Fail();
            return v;
        case 't':
        case 'f':
            v->type = eJson_Boolean;
            v->boolean = *m_Pos == 't';
            if (!x_Word(v->boolean ? "true" : "false"))
                return x_Fail();
            return v;
        case 'n':
            if (!x_Word("null"))
                return x_Fail();
            return v;
        default:
            // Whatever starts no other kind is tried as a number, so stray characters and an early
            // end of the text are refused by x_Number.
            v->type = eJson_Number;
            if (!x_Number(v->number))
                return x_Fail();
            return v;
        }
    }

    // Expects the cursor on the opening brace and a depth already raised for the members. Members
    // are kept in text order, and a repeated name is stored again rather than refused; s_Member
    // then finds the first one.
    std::unique_ptr<SJsonValue> x_Object(unsigned depth)
    {
        ++m_Pos;
        std::unique_ptr<SJsonValue> v(new SJsonValue);
        v->type = eJson_Object;
        v->object.reset(new SJsonObject);
        x_Blanks();
        if (*m_Pos == '}') {
            ++m_Pos;
            return v;
        }
        for (;;) {
            x_Blanks();
            std::string name;
            if (*m_Pos != '"' || !x_String(name))
                return x_Fail();
            x_Blanks();
            if (*m_Pos++ != ':')
                return x_Fail();
            std::unique_ptr<SJsonValue> member = x_Value(depth);
            if (!member)
                return nullptr;
            v->object->members.emplace_back(std::move(name), std::move(member));
            x_Blanks();
            if (*m_Pos == ',') {
                // The loop now demands another name, so a trailing comma, as in {"a":1,}, is
                // malformed.
                ++m_Pos;
                continue;
            }
            if (*m_Pos++ != '}')
                return x_Fail();
            return v;
        }
    }

    std::unique_ptr<SJsonValue> x_Array(unsigned depth)
    {
        ++m_Pos;
        std::unique_ptr<SJsonValue> v(new SJsonValue);
        v->type = eJson_Array;
        v->array.reset(new SJsonArray);
        x_Blanks();
        // An empty array needs its own test, since x_Value would take the closing bracket for a
        // bad number. That same effect refuses the trailing comma in [1,].
        if (*m_Pos == ']') {
            ++m_Pos;
            return v;
        }
        for (;;) {
            std::unique_ptr<SJsonValue> item = x_Value(depth);
            if (!item)
                return nullptr;
            v->array->items.push_back(std::move(item));
            x_Blanks();
            if (*m_Pos == ',') {
                ++m_Pos;
                continue;
            }
            if (*m_Pos++ != ']')
                return x_Fail();
            return v;
        }
    }

    // Reads four hex digits, giving 0 to 0xFFFF, or -1 at the first other character. It stops at a
    // NUL too, so nothing beyond the text is read.
    static int x_Hex(const char* p)
    {
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = p[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return -1;
        }
        return v;
    }

    // The strings are handed out as C strings, so an escaped NUL, which
    // would cut them short unseen, is refused with the other faults.
    bool x_String(std::string& out)
    {
        ++m_Pos;
        for (;;) {
            unsigned char c = static_cast<unsigned char>(*m_Pos++);
            if (c == '"')
                return true;
            // Raw control characters are refused, and the closing NUL is one of them, so an
            // unclosed string ends here. The character is unsigned so that bytes from 0x80 up do
            // not compare as negative.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            switch (*m_Pos++) {
            case '"':  out += '"';  break;
            case '\\': out += '\\'; break;
            case '/':  out += '/';  break;
            case 'b':  out += '\b'; break;
            case 'f':  out += '\f'; break;
            case 'n':  out += '\n'; break;
            case 'r':  out += '\r'; break;
            case 't':  out += '\t'; break;
            case 'u': {
                int hi = x_Hex(m_Pos);
                // Covers both the -1 for bad digits and the escaped NUL.
                if (hi <= 0)
                    return false;
                m_Pos += 4;
                unsigned long code = static_cast<unsigned long>(hi);
                // A low surrogate may only follow a high one.
                if (hi >= 0xDC00 && hi <= 0xDFFF)
                    return false;
                if (hi >= 0xD800 && hi <= 0xDBFF) {
                    if (m_Pos[0] != '\\' || m_Pos[1] != 'u')
                        return false;
                    // The cursor is on the backslash of the second escape, so its digits begin two
                    // characters on. A -1 for bad digits falls outside the range and is refused as
                    // well.
                    int lo = x_Hex(m_Pos + 2);
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        return false;
                    m_Pos += 6;
                    // Each half carries ten bits. For D83D DE00, 0x3D shifted by 10 is 0xF400;
                    // adding 0x200 and 0x10000 gives 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10)
                        + (static_cast<unsigned long>(lo) - 0xDC00);
                }
                CUtf8::x_AppendChar(out, static_cast<TUnicodeSymbol>(code));
                break;
            }
            default:
                return false;
            }
        }
    }

    // Checks the JSON grammar by hand before converting, because strtod alone would also take
    // hexadecimal, "inf", "nan" and a leading plus.
    bool x_Number(double& out)
    {
        const char* start = m_Pos;
        const char* p = m_Pos;
        if (*p == '-')
            ++p;
        if (*p == '0') {
            // A leading zero ends the integer part. In "01" the 1 is left over and fails in the
            // caller.
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (*p >= '0' && *p <= '9')
                ++p;
        } else {
            return false;
        }
        if (*p == '.') {
            ++p;
            if (*p < '0' || *p > '9')
                return false;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (*p < '0' || *p > '9')
                return false;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // The copy ends where the checked part ends, so strtod cannot read on: from "0x10" it sees
        // just "0". A huge exponent, as in 1e999, yields infinity and fails the last test.
        std::string text(start, static_cast<size_t>(p - start));
        out = std::strtod(text.c_str(), nullptr);
        m_Pos = p;
        // Callers convert numbers to ports and counts: no infinities.
        return std::isfinite(out);
    }

    const char* m_Pos;
    EJsonStatus m_Status = eJsonParse_Malformed;
};

// Scans in text order and compares names exactly. Null means that the member is missing; a member
// whose value is JSON null comes back as a node of type eJson_Null.
const SJsonValue* s_Member(const SJsonObject* object, const char* name)
{
    if (!object || !name)
        return nullptr;
    for (const auto& m : object->members) {
        if (m.first == name)
            return m.second.get();
    }
    return nullptr;
}

// Takes the path one name at a time: for "meta.rate" it finds "meta", makes its object the current
// one and looks up "rate" there. A step that is missing or no object leaves a null object, which
// ends the next round. Names that contain a dot themselves cannot be reached this way.
const SJsonValue* s_DotMember(const SJsonObject* object, const char* path)
{
    if (!path)
        return nullptr;
    for (;;) {
        if (!object)
            return nullptr;
        const char* dot = std::strchr(path, '.');
        if (!dot)
            return s_Member(object, path);
        std::string head(path, static_cast<size_t>(dot - path));
        const SJsonValue* v = s_Member(object, head.c_str());
        object = v && v->type == eJson_Object ? v->object.get() : nullptr;
        path = dot + 1;
    }
}

const char* s_String(const SJsonValue* v)
{
    return v && v->type == eJson_String ? v->string.c_str() : nullptr;
}

double s_Number(const SJsonValue* v)
{
    return v && v->type == eJson_Number ? v->number : 0.0;
}

}  // namespace

// A null text is reported as malformed. The length is checked before the parser allocates
// anything. If memory runs out midway, the unique_ptrs free the partial tree and the exception
// becomes a status.
SJsonValue* JSON_Parse(const char* text, EJsonStatus* status)
{
    EJsonStatus s = eJsonParse_Malformed;
    SJsonValue* result = nullptr;
    if (text && std::strlen(text) > kJsonMaxText) {
        s = eJsonParse_TooLarge;
    } else if (text) {
        try {
            CJsonParser parser(text);
            result = parser.Parse(s).release();
        } catch (const std::bad_alloc&) {
            s = eJsonParse_NoMemory;
        }
    }
    if (status)
        *status = s;
    return result;
}

SJsonValue* json_parse_string(const char* text)
{
    return JSON_Parse(text, nullptr);
}

void json_value_free(SJsonValue* value)
{
    delete value;
}

EJsonType json_value_get_type(const SJsonValue* value)
{
    return value ? value->type : eJson_Error;
}

SJsonObject* json_value_get_object(const SJsonValue* value)
{
    return value && value->type == eJson_Object ? value->object.get() : nullptr;
}

const char* json_object_get_string(const SJsonObject* object, const char* name)
{
    return s_String(s_Member(object, name));
}

// A 0 may be a real zero or stand for a missing or mistyped member; json_object_has_value_of_type
// tells them apart.
double json_object_get_number(const SJsonObject* object, const char* name)
{
    return s_Number(s_Member(object, name));
}

SJsonArray* json_object_get_array(const SJsonObject* object, const char* name)
{
    const SJsonValue* v = s_Member(object, name);
    return v && v->type == eJson_Array ? v->array.get() : nullptr;
}

SJsonObject* json_object_get_object(const SJsonObject* object, const char* name)
{
    return json_value_get_object(s_Member(object, name));
}

// Counting the index up from 0 until null comes back visits the members in turn, repeated names
// included.
const char* json_object_get_name(const SJsonObject* object, size_t index)
{
    return object && index < object->members.size() ? object->members[index].first.c_str()
                                                    : nullptr;
}

int json_object_has_value_of_type(const SJsonObject* object, const char* name,
                                  EJsonType type)
{
    const SJsonValue* v = s_Member(object, name);
    return v && v->type == type;
}

size_t json_array_get_count(const SJsonArray* array)
{
    return array ? array->items.size() : 0;
}

// Null also stands for an element that is no object, so it does not mark the end of the array;
// json_array_get_count does.
SJsonObject* json_array_get_object(const SJsonArray* array, size_t index)
{
    return array && index < array->items.size()
        ? json_value_get_object(array->items[index].get())
        : nullptr;
}

const char* json_object_dotget_string(const SJsonObject* object, const char* path)
{
    return s_String(s_DotMember(object, path));
}

double json_object_dotget_number(const SJsonObject* object, const char* path)
{
    return s_Number(s_DotMember(object, path));
}

// Gives 1, 0 or -1, so the result must be compared, not used as a plain condition: -1 would count
// as true.
int json_object_dotget_boolean(const SJsonObject* object, const char* path)
{
    const SJsonValue* v = s_DotMember(object, path);
    return v && v->type == eJson_Boolean ? v->boolean : -1;
}

int json_object_dothas_value_of_type(const SJsonObject* object, const char* path,
                                     EJsonType type)
{
    const SJsonValue* v = s_DotMember(object, path);
    return v && v->type == type;
}

}  // namespace vorn
