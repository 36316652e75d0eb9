// The mappers' JSON reader.

#include "vorn_json.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;

TEST(MapperJson, Refusals)
{
    struct SCase {
        std::string text;
        EJsonStatus status;
    } cases[] = {
        { "{\"a\":1}", eJsonParse_Ok },
        { " [1, 2.5e3, -0, true, false, null, \"x\"] ", eJsonParse_Ok },
        { "", eJsonParse_Malformed },
        { "{\"a\":1,}", eJsonParse_Malformed },
        { "{\"a\" 1}", eJsonParse_Malformed },
        { "[1] 2", eJsonParse_Malformed },
        { "01", eJsonParse_Malformed },
        { "1.", eJsonParse_Malformed },
        { "1e999", eJsonParse_Malformed },        // no infinities
        { "\"a\nb\"", eJsonParse_Malformed },     // raw control character
        { "\"\\u0000\"", eJsonParse_Malformed },  // would cut the C string
        { "\"\\ud800\"", eJsonParse_Malformed },  // lone surrogate
        { "\"\\x\"", eJsonParse_Malformed },
        { "\"abc", eJsonParse_Malformed },
        { "tru", eJsonParse_Malformed },
        { std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']'), eJsonParse_Ok },
        { std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'),
          eJsonParse_TooDeep },
        { "\"" + std::string(kJsonMaxText, 'a') + "\"", eJsonParse_TooLarge },
    };
    for (const SCase& c : cases) {
        EJsonStatus status = eJsonParse_NoMemory;
        SJsonValue* v = JSON_Parse(c.text.c_str(), &status);
        EXPECT_EQ(c.status, status) << c.text.substr(0, 80);
        EXPECT_EQ(c.status == eJsonParse_Ok, v != nullptr);
        json_value_free(v);
    }
}

TEST(MapperJson, Access)
{
    SJsonValue* v = json_parse_string(
        "{\"s\":\"\\u00e9\\ud83d\\ude00\\\"\",\"n\":42,\"o\":{\"b\":true,\"deep\":{\"x\":\"y\"}},"
        "\"a\":[{\"k\":1},2],\"s\":\"second\"}");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(eJson_Object, json_value_get_type(v));
    const SJsonObject* o = json_value_get_object(v);
    EXPECT_STREQ("\xC3\xA9\xF0\x9F\x98\x80\"", json_object_get_string(o, "s"));  // first wins
    EXPECT_DOUBLE_EQ(42.0, json_object_get_number(o, "n"));
    EXPECT_EQ(nullptr, json_object_get_string(o, "n"));          // wrong type
    EXPECT_DOUBLE_EQ(0.0, json_object_get_number(o, "missing"));
    EXPECT_STREQ("o", json_object_get_name(o, 2));
    EXPECT_EQ(nullptr, json_object_get_name(o, 9));
    EXPECT_TRUE(json_object_has_value_of_type(o, "o", eJson_Object));
    EXPECT_FALSE(json_object_has_value_of_type(o, "o", eJson_Array));

    const SJsonArray* a = json_object_get_array(o, "a");
    ASSERT_EQ(2u, json_array_get_count(a));
    EXPECT_NE(nullptr, json_array_get_object(a, 0));
    EXPECT_EQ(nullptr, json_array_get_object(a, 1));             // a number
    EXPECT_EQ(nullptr, json_array_get_object(a, 2));

    EXPECT_EQ(1, json_object_dotget_boolean(o, "o.b"));
    EXPECT_EQ(-1, json_object_dotget_boolean(o, "o.missing"));
    EXPECT_STREQ("y", json_object_dotget_string(o, "o.deep.x"));
    EXPECT_EQ(nullptr, json_object_dotget_string(o, "n.x"));     // through a non-object
    EXPECT_TRUE(json_object_dothas_value_of_type(o, "o.deep", eJson_Object));
    EXPECT_DOUBLE_EQ(42.0, json_object_dotget_number(o, "n"));
    json_value_free(v);

    // Every access takes none.
    EXPECT_EQ(eJson_Error, json_value_get_type(nullptr));
    EXPECT_EQ(nullptr, json_object_get_string(nullptr, "s"));
    EXPECT_EQ(0u, json_array_get_count(nullptr));
    EXPECT_EQ(nullptr, json_parse_string(nullptr));
}
