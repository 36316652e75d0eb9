#ifndef CONNECT___VORN_JSON__HPP
#define CONNECT___VORN_JSON__HPP

// A small JSON reader for the replies of the service mappers: a parsed
// tree, member and element access, and dotted paths through nested
// objects ("meta.rate").  Replies come from outside, so the parse refuses
// texts that are malformed, larger than kJsonMaxText or nested deeper than
// kJsonMaxDepth.

#include <cstddef>

namespace vorn {

enum EJsonType {
    eJson_Error   = -1,   ///< no value
    eJson_Null    = 1,
    eJson_String  = 2,
    eJson_Number  = 3,
    eJson_Object  = 4,
    eJson_Array   = 5,
    eJson_Boolean = 6
};

enum EJsonStatus {
    eJsonParse_Ok = 0,
    eJsonParse_Malformed,
    eJsonParse_TooLarge,
    eJsonParse_TooDeep,
    eJsonParse_NoMemory
};

static const size_t   kJsonMaxText  = 4 * 1024 * 1024;
static const unsigned kJsonMaxDepth = 64;

struct SJsonValue;
struct SJsonObject;
struct SJsonArray;

/// The tree of the text (json_value_free() it), or none; *status (when
/// given) tells why none came back.
SJsonValue* JSON_Parse(const char* text, EJsonStatus* status);
SJsonValue* json_parse_string(const char* text);
void        json_value_free(SJsonValue* value);

EJsonType    json_value_get_type(const SJsonValue* value);
/// The object of an object value, else none.
SJsonObject* json_value_get_object(const SJsonValue* value);

// Member access: none (0, -1 for booleans) when the member is missing or
// of another type.  Strings stay owned by the tree.
const char*  json_object_get_string(const SJsonObject* object, const char* name);
double       json_object_get_number(const SJsonObject* object, const char* name);
SJsonArray*  json_object_get_array(const SJsonObject* object, const char* name);
SJsonObject* json_object_get_object(const SJsonObject* object, const char* name);
/// The name of the index-th member (in text order), or none.
const char*  json_object_get_name(const SJsonObject* object, size_t index);
int          json_object_has_value_of_type(const SJsonObject* object, const char* name,
                                           EJsonType type);

size_t       json_array_get_count(const SJsonArray* array);
SJsonObject* json_array_get_object(const SJsonArray* array, size_t index);

// The same through a dotted path: each dot descends into an object member.
const char*  json_object_dotget_string(const SJsonObject* object, const char* path);
double       json_object_dotget_number(const SJsonObject* object, const char* path);
int          json_object_dotget_boolean(const SJsonObject* object, const char* path);
int          json_object_dothas_value_of_type(const SJsonObject* object, const char* path,
                                              EJsonType type);

}  // namespace vorn

#endif  // CONNECT___VORN_JSON__HPP
