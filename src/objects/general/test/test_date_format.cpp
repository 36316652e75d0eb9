// Dates written through the format language: parts, widths, groups and
// alternatives, and the errors of a malformed format.

#include <objects/general/Date.hpp>
#include <objects/general/general_exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// A structured date from year, month, day (-2 leaves a part unset).
CRef<CDate> s_Std(int year, int month = -2, int day = -2)
{
    CRef<CDate> d(new CDate);
    CDate_std& s = d->SetStd();
    s.SetYear(year);
    if (month != -2) s.SetMonth(month);
    if (day != -2) s.SetDay(day);
    return d;
}

} // namespace

TEST(DateFormat, Table)
{
    struct {
        int year, month, day;
        const char* format;
        const char* expected;
    } cases[] = {
        {2024, 3, 5, "%{%3N %}%D, %Y", "Mar 5, 2024"},
        {2024, -2, 5, "%{%3N %}%D, %Y", "5, 2024"},
        {2024, 3, 5, "%Y-%2M-%2D%|%Y", "2024-03-05"},
        {2024, 3, -2, "%Y-%2M-%2D%|%Y", "2024"},
        {2024, 3, -2, "%{%D.%}%M", "3"},
        {2024, 3, -2, "%{%D%|x%}", "x"},
        {2024, 5, -2, "%5N", "May"},
        {2024, 12, -2, "%3N", "Dec"},
        {2024, 13, -2, "%N", "inv"},
        {2024, 0, -2, "%N", "0"},
        {2024, 1, 7, "%4D", "0007"},
        {2024, -2, -2, "%1Y", "4"},
        {2024, -2, -2, "%2Y", "24"},
        {2024, -2, -2, "%Y%|anything", "2024"},
        {2024, -2, -2, "100%% %Y", "100% 2024"},
        // a negative part counts as missing
        {2024, -1, -2, "%{%M-%}%Y", "2024"},
        // the first alternative that has all its parts wins
        {2001, 3, 5, "%{%2D%|??%}-%{%3N%|??%}-%4Y", "05-Mar-2001"},
        {2001, 3, -2, "%{%2D%|??%}-%{%3N%|??%}-%4Y", "?\?-Mar-2001"},
        // a nested group inside a failing alternative is passed over
        {2001, -2, -2, "%{%M%{%D%}%|none%}", "none"},
        // an open group at the end of the format keeps what was written
        {2001, -2, -2, "%{%Y", "2001"},
    };
    for (const auto& c : cases) {
        std::string label = "<";
        s_Std(c.year, c.month, c.day)->GetDate(&label, c.format);
        EXPECT_EQ("<" + std::string(c.expected), label) << c.format;
    }
}

TEST(DateFormat, TextUnsetAndNullLabel)
{
    CDate text;
    text.SetStr("spring 1999");
    std::string label = "x";
    text.GetDate(&label, "%Y");
    EXPECT_EQ("xspring 1999", label);

    CDate unset;
    unset.GetDate(&label, "%Y");
    EXPECT_EQ("xspring 1999", label);

    s_Std(2000)->GetDate(nullptr, "%Y");
}

TEST(DateFormat, Errors)
{
    struct {
        int month, day;
        const char* format;
        const char* message;
        size_t pos;
        const char* left;   // what stays in the label
    } cases[] = {
        {-2, -2, "abc%", "incomplete % expression", 4, "abc"},
        {-2, -2, "%12", "incomplete % expression", 3, ""},
        {-2, -2, "%}", "unbalanced %}", 1, ""},
        {-2, -2, "%q", "unrecognized format specifier", 1, ""},
        {-2, -2, "%{%D", "unbalanced %{", 1, ""},
        {-2, -2, "ab%{%Y%|x", "unbalanced %{", 3, "ab2024"},
        {-2, -2, "%D", "missing required field %D", 1, ""},
        {-2, -2, "%Y-%M", "missing required field %M", 4, ""},
        {-2, -2, "%M%}", "unbalanced %}", 3, ""},
    };
    for (const auto& c : cases) {
        std::string label;
        try {
            s_Std(2024, c.month, c.day)->GetDate(&label, c.format);
            ADD_FAILURE() << c.format << " gave " << label;
        } catch (const CGeneralParseException& e) {
            EXPECT_EQ(CGeneralParseException::eFormat, e.GetErrCode()) << c.format;
            EXPECT_NE(std::string::npos,
                      e.GetMsg().find(std::string("CDate_std::GetDate(): ") + c.message))
                << c.format << ": " << e.GetMsg();
            EXPECT_EQ(c.pos, e.GetPos()) << c.format;
            EXPECT_EQ(std::string(c.left), label) << c.format;
            EXPECT_STREQ("CGeneralParseException", e.GetType());
            EXPECT_STREQ("eFormat", e.GetErrCodeString());
        }
    }
}
