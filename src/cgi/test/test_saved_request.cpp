// Saved requests: the block format, round trips, hostile saved data, and
// the cache key of a query.

#include <cgi/cgi_serial.hpp>
#include <cgi/cgi_request.hpp>
#include <cgi/cgi_exception.hpp>

#include "cgi_test_env.hpp"

#include <corelib/request_ctx.hpp>
#include <util/md5.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;

namespace {

// The request takes over the environment created here, while the input stream stays the caller's.
// The given flags are added to the two fixed ones and cannot switch them off.
std::unique_ptr<CCgiRequest> MakeRequest(const TVars& vars, std::istream* in = nullptr,
                                         CCgiRequest::TFlags flags = 0)
{
    return std::unique_ptr<CCgiRequest>(
        new CCgiRequest(nullptr, new CTestEnvironment(vars), in,
                        flags | CCgiRequest::fTakeEnvironment | CCgiRequest::fNoPageHitId));
}

// Computes the digest separately from CalcChecksum, so the test compares two independent results.
std::string Md5Hex(const std::string& text)
{
    CMD5 md5;
    md5.Update(text.data(), text.size());
    return md5.GetHexSum();
}

} // namespace

// Covers the two layers of the saved format: the string for one entry, and the length-prefixed
// block that holds a whole map or list.
TEST(CgiSavedRequest, EntryStringsAndBlocks)
{
    // Value, file name and content type are each written as a length, a bar and the text, and the
    // position follows as a bare number. Here the two empty pieces are "0|" and "0|", and the
    // position is 1.
    EXPECT_EQ("3|x y0|0|1",
              CContElemConverter<CCgiEntry>::ToString(CCgiEntry("x y", "", 1)));
    // The length decides where a piece ends, so the bar inside "a|b" is plain data: 3 characters,
    // then "2|f.", then "4|text", then position 7.
    const CCgiEntry e = CContElemConverter<CCgiEntry>::FromString("3|a|b2|f.4|text7");
    EXPECT_EQ("a|b", e.GetValue());
    EXPECT_EQ("f.", e.GetFilename());
    EXPECT_EQ("text", e.GetContentType());
    EXPECT_EQ(7u, e.GetPosition());

    // Numbers that are missing or malformed, as the absent position in "3|abc0|0|" or the trailing
    // z in "1z", differ from text that runs out, as when 99 characters are promised and 2 exist.
    struct {
        const char* text;
        bool        range;   // out of range rather than a bad number
    } bad[] = {
        {"", false}, {"x|", false}, {"3|abc", false}, {"3|abc0|0|", false},
        {"99|ab", true}, {"3|abc0|0|1z", false}, {"1", true},
    };
    for (const auto& b : bad) {
        if (b.range) {
            EXPECT_THROW(CContElemConverter<CCgiEntry>::FromString(b.text),
                         std::out_of_range) << b.text;
        } else {
            EXPECT_THROW(CContElemConverter<CCgiEntry>::FromString(b.text),
                         CStringException) << b.text;
        }
    }

    TCgiEntries entries;
    entries.insert(std::make_pair("a", CCgiEntry("x y", "", 1)));
    std::ostringstream os;
    WriteMap(os, entries);
    // The number before the space is the length of the text plus one: the encoded text has 18
    // characters, so 19 is written. Bars become %7C and the space a plus sign, which keeps the
    // separators of the block unambiguous.
    EXPECT_EQ("19 a=3%7Cx+y0%7C0%7C1", os.str());

    std::ostringstream empty;
    WriteMap(empty, TCgiEntries());
    WriteContainer(empty, {});
    // By the same rule an empty block is "1" and a space, with no text after it.
    EXPECT_EQ("1 1 ", empty.str());

    // Empty list items and empty pieces do not survive.
    std::ostringstream list;
    WriteContainer(list, {"a b", "", "c&d"});
    // A handwritten block follows the written one in the same stream: "&&x" has 3 characters, so
    // its number is 4. The second read succeeds only if the first stopped exactly at the end of
    // its own block.
    std::istringstream in(list.str() + "4 &&x");
    std::list<std::string> items, more;
    ReadContainer(in, items);
    ReadContainer(in, more);
    EXPECT_EQ((std::list<std::string>{"a b", "c&d"}), items);
    EXPECT_EQ((std::list<std::string>{"x"}), more);
}

// Saves a request with entries, cookies, an index and an unread body, then builds a second request
// from the saved text alone.
TEST(CgiSavedRequest, RoundTrip)
{
    // The saved environment is the process's at the time of saving.
    setenv("REQUEST_METHOD", "POST", 1);
    setenv("CONTENT_TYPE", "text/plain", 1);
    const std::string body = "tail bytes\n";
    std::istringstream in(body);
    // The value of a decodes to a bar, an ampersand, an equals sign and a newline, the first three
    // being separators of the saved format. The repeated b checks that duplicates are kept.
    auto req = MakeRequest(TVars{{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/plain"},
                                 {"QUERY_STRING", "a=%7C%26%3D%0A&b=2&b=3"},
                                 {"HTTP_COOKIE", "c=1; d=x%20y"}}, &in);
    req->GetIndexes().push_back("w1");
    std::ostringstream saved;
    req->Serialize(saved);
    // Cleared before the replay, so the restored request cannot pick these values up from the
    // process.
    unsetenv("REQUEST_METHOD");
    unsetenv("CONTENT_TYPE");

    std::istringstream replay(saved.str());
    CCgiRequest back(replay, CCgiRequest::fNoPageHitId);
    EXPECT_EQ("|&=\n", back.GetEntry("a").GetValue());
    EXPECT_EQ(2u, back.GetEntries().count("b"));
    // upper_bound points past the last b, so the element before it is the second one. Positions
    // follow the query: a is 1 and the two b entries are 2 and 3.
    EXPECT_EQ(3u, std::prev(back.GetEntries().upper_bound("b"))->second.GetPosition());
    ASSERT_NE(nullptr, back.GetCookies().Find("d"));
    EXPECT_EQ("x y", back.GetCookies().Find("d")->GetValue());
    EXPECT_EQ((TCgiIndexes{"w1"}), back.GetIndexes());
    // The body after the sections is the request's input again.
    ASSERT_NE(nullptr, back.GetInputStream());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string rest((std::istreambuf_iterator<char>(*back.GetInputStream())),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(body, rest);
}

TEST(CgiSavedRequest, HostileSavedData)
{
    // The environment is the saved one only; the process's is untouched.
    std::ostringstream env;
    std::map<std::string, std::string> vars = {{"REQUEST_METHOD", "GET"},
                                                {"QUERY_STRING", "q=1"},
                                                {"VORN_SAVED_ONLY", "yes"}};
    WriteMap(env, vars);
    // Blocks are recognised by their order alone, so two empty ones must stand before the
    // environment.
    const std::string saved = "1 1 " + env.str() + "1 0";
    std::istringstream in(saved);
    CCgiRequest req(in, CCgiRequest::fNoPageHitId);
    // The entries block is empty, so q can only come from the QUERY_STRING of the saved
    // environment, parsed again on loading.
    EXPECT_EQ("1", req.GetEntry("q").GetValue());
    EXPECT_EQ("yes", req.GetEnvironment().Get("VORN_SAVED_ONLY"));
    EXPECT_EQ(nullptr, getenv("VORN_SAVED_ONLY"));
    // PATH is normally set in the process, so an empty answer shows there is no fallback to the
    // real environment.
    EXPECT_EQ("", req.GetEnvironment().Get("PATH"));

    struct {
        std::string text;
        bool        throws;
    } cases[] = {
        {"", false},
        {"x y", false},                           // no length: nothing saved
        {"99999999999999 a=1", true},             // a lying length ends at the end
        {"18446744073709551615 x", true},
        {"-5 a", true},
        {"6 a=zzz", true},                        // not an entry string
        {"11 a=3%7Cabc1 1 1 1 1", true},          // a piece without its bar
    };
    for (const auto& c : cases) {
        std::istringstream hostile(c.text);
        // Either exception counts as a rejection. Anything else escapes the loop and fails the
        // test.
        bool threw = false;
        try {
            CCgiRequest r(hostile, CCgiRequest::fNoPageHitId);
        } catch (const CStringException&) {
            threw = true;
        } catch (const std::out_of_range&) {
            threw = true;
        }
        EXPECT_EQ(c.throws, threw) << c.text;
    }
    std::istringstream bad("6 a=zzz");
    EXPECT_THROW(CCgiRequest(bad, CCgiRequest::fNoPageHitId), CStringException);
    // The length is as false as in the table above, but the entry is well formed, so loading
    // succeeds. It was the entry "1" without a bar that failed there, not the length.
    std::istringstream lying("99999999999999 a=3%7Cabc0%7C0%7C1");
    CCgiRequest r(lying, CCgiRequest::fNoPageHitId);
    EXPECT_EQ("abc", r.GetEntry("a").GetValue());
}

TEST(CgiSavedRequest, Checksum)
{
    std::string sum = "untouched", content = "untouched";
    // The method is in lower case, so refusing a POST does not depend on its spelling. The output
    // string must keep its old value when the call returns false.
    auto post = MakeRequest(TVars{{"REQUEST_METHOD", "post"}, {"QUERY_STRING", "a=1"}});
    EXPECT_FALSE(post->CalcChecksum(sum, content));
    EXPECT_EQ("untouched", sum);

    auto get = MakeRequest(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "b=2&a=1"},
                                 {"SERVER_NAME", "h"}, {"SERVER_PORT", "80"},
                                 {"SCRIPT_NAME", "/cgi"}});
    ASSERT_TRUE(get->CalcChecksum(sum, content));
    // Entries are ordered by name, not as sent, so b=2&a=1 and a=1&b=2 share a key. Server, port
    // and script follow after another ampersand.
    EXPECT_EQ("a=1&b=2&h:80/cgi", content);
    EXPECT_EQ("MD5: " + Md5Hex(content + "\n"), sum);

    // Queries that used to give one text give two keys.
    std::string sum1, sum2, c1, c2;
    // One entry whose value contains an equals sign, against two entries below. Escaping inside
    // values keeps the two texts apart.
    MakeRequest(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1b%3D2"}})
        ->CalcChecksum(sum1, c1);
    MakeRequest(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1&b=2"}})
        ->CalcChecksum(sum2, c2);
    EXPECT_NE(c1, c2);
    EXPECT_NE(sum1, sum2);
    // Without server variables the ampersand and the colon remain.
    EXPECT_EQ("a=1b%3D2&:", c1);
}
