// The generator's module and side-file readers and the shape of what it
// writes: names, nesting, registration order, refused input.

#include "asnmodule.hpp"
#include "codewriter.hpp"

#include <gtest/gtest.h>

using namespace datagen;

namespace {

// Zeta comes first and Alpha last, the reverse of alphabetical order, so that the registration
// test can tell text order from sorted order. The text also holds both ways to end a comment,
// doubled quotes inside a string, an unnamed nested SEQUENCE and a negative enumeration value.
const char* const kSample =
    "Sample-Module DEFINITIONS ::=\n"
    "BEGIN\n"
    "EXPORTS Zeta, Alpha-b;\n"
    "IMPORTS Date FROM Other-Module;\n"
    "-- a comment ends at the line's end or here -- \n"
    "Zeta ::= SEQUENCE {\n"
    "    id INTEGER,\n"
    "    note VisibleString DEFAULT \"say \"\"hi\"\"\",\n"
    "    items SEQUENCE OF SEQUENCE { a INTEGER },\n"
    "    kind ENUMERATED { none (0), full (1), minus (-1) } OPTIONAL,\n"
    "    when Date OPTIONAL }\n"
    "Alpha-b ::= CHOICE { num INTEGER, text VisibleString }\n"
    "Alpha ::= SET OF -- closed inside the line -- Alpha-b\n"
    "END\n";

// Date is a CHOICE, so it becomes a class of its own that the importing modules hold by reference
// or derive from.
const char* const kOther =
    "Other-Module DEFINITIONS ::= BEGIN Date ::= CHOICE { str VisibleString } END";

// Runs parsing, side file and writing in a row and returns the message of the first stage that
// throws. The names passed here explain the prefixes in the expected texts: "m.asn" for the
// module, "m.opts" for the side file, while messages from the writer start with the module name
// "M".
std::string s_Error(const std::string& module, const std::string& side = "directory d\n")
{
    try {
        SAsnModule m = ParseModule(module, "m.asn");
        ParseSideFile(side, "m.opts", m);
        SAsnModule other = ParseModule(kOther, "o.asn");
        // No side file is read for this module, so its directory, which the generated include
        // lines need, is set by hand.
        other.side.directory = "o";
        TModules all{{m.name, &m}, {other.name, &other}};
        WriteModule(m, all);
    } catch (const CParseError& e) {
        return e.what();
    }
    // Returned when nothing threw, so that input taken by mistake shows up as a readable mismatch
    // with the expected message.
    return "(accepted)";
}

// Keeps the parsed modules beside the generated text, so the pointers put in the module map refer
// to objects that outlive the call.
struct SWritten
{
    SAsnModule module, other;
    TFiles     files;
};

// Can be called repeatedly on one SWritten: each call parses afresh and replaces all three fields,
// so options from an earlier side file do not carry over. References into w.files from before the
// call are dead afterwards.
void s_Write(SWritten& w, const std::string& side)
{
    w.module = ParseModule(kSample, "sample.asn");
    ParseSideFile(side, "sample.opts", w.module);
    w.other = ParseModule(kOther, "o.asn");
    w.other.side.directory = "other";
    TModules all{{w.module.name, &w.module}, {w.other.name, &w.other}};
    w.files = WriteModule(w.module, all);
}

bool s_Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(Datagen, ReadsTheModule)
{
    SAsnModule m = ParseModule(kSample, "sample.asn");
    EXPECT_EQ(m.name, "Sample-Module");
    // An ASSERT, since the lines below index into the vector and must not run when it is shorter.
    ASSERT_EQ(m.definitions.size(), 3u);
    EXPECT_EQ(m.imports.at("Date"), "Other-Module");
    const SAsnType& z = *m.definitions[0].type;
    ASSERT_EQ(z.members.size(), 5u);
    EXPECT_TRUE(z.members[1].hasDefault);
    // The reader keeps the default as written, outer quotes and doubled inner quotes included.
    // Turning it into a C++ literal is left to the writer, which the m_Note check in a later test
    // covers.
    EXPECT_EQ(z.members[1].defaultText, "\"say \"\"hi\"\"\"");
    EXPECT_EQ(z.members[2].type->kind, eSequenceOf);
    EXPECT_EQ(z.members[3].type->values[2].value, -1);
    EXPECT_TRUE(z.members[3].optional);
    EXPECT_EQ(m.definitions[0].line, 6);
}

TEST(Datagen, RefusesBadInput)
{
    struct SCase { std::string module; std::string side; const char* error; };
    const std::string head = "M DEFINITIONS ::= BEGIN\n";
    // The whole message is compared, position included. Most side texts have no final newline, so
    // the reader must also accept an unterminated last line. The cases for post-read and
    // read-hooks leave out the "user A" line those options depend on.
    const SCase cases[] = {
        { head + "A ::= SEQUENCE { a INTEGER, a VisibleString }\nEND", "directory d",
          "m.asn:2: 'a' given twice" },
        { head + "A ::= ENUMERATED { x (1), y (1) }\nEND", "directory d",
          "m.asn:2: value 1 given twice" },
        { head + "A ::= SEQUENCE { a B }\nEND", "directory d",
          "M:2: type 'B' is neither defined nor imported" },
        { head + "A ::= INTEGER\nA ::= INTEGER\nEND", "directory d",
          "m.asn:3: type 'A' defined twice" },
        { head + "A ::= SEQUENCE { a VisibleString", "directory d",
          "m.asn:2: expected '}', found 'end of file'" },
        { head + "A ::= SEQUENCE { a \"x }\nEND", "directory d",
          "m.asn:2: unterminated string" },
        { head + "A ::= INTEGER\n", "directory d", "m.asn:3: missing END" },
        { head + "A ::= CHOICE { a SEQUENCE OF NULL }\nEND", "directory d",
          "M:2: NULL is supported only as a choice variant or a member" },
        { head + "A ::= SEQUENCE { a INTEGER DEFAULT x }\nEND", "directory d",
          "M:2: default of 'a' is not a number" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "",
          "m.opts: no directory line" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA.b unsigned",
          "m.opts:2: 'A.b' names no member of the module" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA.a sideways",
          "m.opts:2: unknown option 'sideways'" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA.a delay",
          "M:2: 'A.a': only a sequence member held by reference can be delayed" },
        { head + "A ::= SEQUENCE { a SEQUENCE OF INTEGER }\nEND",
          "directory d\nA.a list vector", "m.opts:2: 'A.a' is both list and vector" },
        { head + "A ::= INTEGER\nEND", "directory d\nuser B",
          "m.opts:2: no type 'B' in the module" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA post-read",
          "m.opts:2: 'A' needs a hand-written class for post-read" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nuser A\nA list",
          "m.opts:3: a type takes the one option post-read, read-hooks, one-byte, string-store or set" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA read-hooks",
          "m.opts:2: 'A' needs a hand-written class for read-hooks" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA set",
          "m.opts:2: 'A' is no list to hold as a set" },
        { head + "A ::= SEQUENCE { a SET OF INTEGER }\nEND",
          "directory d\nA.a set vector", "m.opts:2: 'A.a' is both a set and a list or vector" },
        { head + "A ::= OCTET STRING\nEND", "directory d\nA string-store",
          "m.opts:2: 'A' is no VisibleString to store" },
        { head + "A ::= SEQUENCE { a INTEGER { x (1) } }\nEND", "directory d\nA.a enum Q",
          "m.opts:2: enum needs a name E<Stem>" },
        { head + "A ::= SEQUENCE { a INTEGER }\nEND", "directory d\nA.a 64-bit 16-bit",
          "m.opts:2: 'A.a' is both 64-bit and 16-bit" },
        { head + "A ::= B\nB ::= INTEGER { x (1) }\nEND", "directory d",
          "M:2: type 'A' of this kind is not supported" },
        { head + "A ::= INTEGER { x (1) }\nEND", "directory d\nA one-byte",
          "m.opts:2: 'A' is no enumeration to hold in one byte" },
    };
    for (const SCase& c : cases) {
        // EXPECT lets the loop go on after a mismatch, and the printed module text tells which
        // case failed.
        EXPECT_EQ(s_Error(c.module, c.side), c.error) << c.module;
    }
}

TEST(Datagen, WritesTheClassesAndFiles)
{
    SWritten w;
    s_Write(w, "directory sample\nuser Zeta\ncontainers vector\n");
    std::set<std::string> names;
    for (const auto& f : w.files) {
        // An empty text marks a file that must not exist, so it does not count as written.
        if (!f.second.empty()) {
            names.insert(f.first);
        }
    }
    // Zeta is hand-written: in place of its default user class stands a
    // header that declares nothing and refuses to be the one included
    const std::string& zeta = w.files.at("include/objects/sample/Zeta.hpp");
    EXPECT_FALSE(s_Has(zeta, "class CZeta"));
    EXPECT_TRUE(s_Has(zeta, "#error \"objects/sample/Zeta.hpp: "));
    const std::set<std::string> expected = {
        "include/objects/sample/Zeta_.hpp", "src/objects/sample/Zeta_.cpp",
        "include/objects/sample/Zeta.hpp",
        "include/objects/sample/Alpha_b_.hpp", "src/objects/sample/Alpha_b_.cpp",
        "include/objects/sample/Alpha_b.hpp",
        "include/objects/sample/Alpha_.hpp", "src/objects/sample/Alpha_.cpp",
        "include/objects/sample/Alpha.hpp",
        "include/objects/sample/sample__.hpp", "src/objects/sample/sample__.cpp",
    };
    EXPECT_EQ(names, expected);

    // The [] operator adds an empty text for a name that is absent, so the checks below would fail
    // rather than throw. Such insertions leave earlier references into the map valid.
    const std::string& h = w.files["include/objects/sample/Zeta_.hpp"];
    EXPECT_TRUE(s_Has(h, "class CZeta_Base : public CSerialObject"));
    // The unnamed element type of items gets a nested class, its name made of E for the element
    // and Items for the member.
    EXPECT_TRUE(s_Has(h, "class CZeta_Base::C_E_Items : public CSerialObject"));
    // The vector comes from the "containers vector" line, which sets the container for the
    // module's lists.
    EXPECT_TRUE(s_Has(h, "typedef std::vector<CRef<CZeta_Base::C_E_Items>> TItems;"));
    EXPECT_TRUE(s_Has(h, "eKind_minus = -1"));
    // Date is held by reference, so the header needs just a forward declaration; the full header
    // is included by the source file, as checked below.
    EXPECT_TRUE(s_Has(h, "class CDate;"));
    const std::string& c = w.files["src/objects/sample/Zeta_.cpp"];
    EXPECT_TRUE(s_Has(c, "SetInternalName(type, \"Zeta.items\", \"E\");"));
    EXPECT_TRUE(s_Has(c, "SetInternalName(v, \"Zeta\", \"kind\");"));
    // The doubled quotes of the module text have become escaped ones: say ""hi"" turns into say
    // \"hi\" in the constructor's initializer.
    EXPECT_TRUE(s_Has(c, "m_Note(\"say \\\"hi\\\"\")"));
    EXPECT_TRUE(s_Has(c, "#include <objects/other/Date.hpp>"));
    // a negative value makes the enumeration signed
    EXPECT_TRUE(s_Has(c, "new CEnumeratedTypeInfo(sizeof(CZeta_Base::EKind), "
                         "CZeta_Base::GetTypeInfo_enum_EKind(), true)"));

    // registration in the order of the text, aliases left out
    const std::string& reg = w.files["src/objects/sample/sample__.cpp"];
    // The "::" in the searched text keeps CAlpha from matching CAlpha_b, so the positions belong
    // to different types.
    size_t a = reg.find("CAlpha::GetTypeInfo();");
    size_t ab = reg.find("CAlpha_b::GetTypeInfo();");
    size_t z = reg.find("CZeta::GetTypeInfo();");
    EXPECT_TRUE(z < ab && ab < a) << reg;
    EXPECT_TRUE(s_Has(reg, "void Sample_Module_RegisterModuleClasses(void)"));
}

TEST(Datagen, SideFileStorage)
{
    SWritten w;
    // The two options on id combine into one type, Uint8. One-byte storage for kind has to be
    // signed because of its value -1, hence Int1.
    s_Write(w, "directory sample\nZeta.id unsigned 64-bit\nZeta.kind one-byte\n"
               "Zeta.items list\n");
    const std::string& h = w.files["include/objects/sample/Zeta_.hpp"];
    EXPECT_TRUE(s_Has(h, "typedef Uint8 TId;"));
    EXPECT_TRUE(s_Has(h, "enum EKind : Int1 {"));
    // Counterpart of the post-read run below: without that option no hook is set.
    EXPECT_FALSE(s_Has(w.files["src/objects/sample/Zeta_.cpp"], "SetPostRead"));
    EXPECT_TRUE(s_Has(h, "typedef std::list<CRef<CZeta_Base::C_E_Items>> TItems;"));

    // an ordered set of distinct values, for a member or a whole list type
    s_Write(w, "directory sample\nZeta.items set\nAlpha set\n");
    EXPECT_TRUE(s_Has(w.files["include/objects/sample/Zeta_.hpp"],
                      "typedef std::set<CRef<CZeta_Base::C_E_Items>> TItems;"));
    EXPECT_TRUE(s_Has(w.files["include/objects/sample/Alpha_.hpp"], "std::set<CRef<CAlpha_b>>"));
    EXPECT_TRUE(s_Has(w.files["src/objects/sample/Alpha_.cpp"], "CStlClassInfo_distinct_set<"));

    // a second run replaces the files (and the text h referred to)
    s_Write(w, "directory sample\nuser Zeta\nZeta post-read\n");
    EXPECT_TRUE(s_Has(w.files["src/objects/sample/Zeta_.cpp"], "SetPostRead(type,"));
    EXPECT_TRUE(s_Has(w.files["src/objects/sample/Zeta_.cpp"], "->PostRead();"));

    // hooks go in before the description is published
    s_Write(w, "directory sample\nuser Zeta\nZeta read-hooks\n");
    const std::string& z = w.files["src/objects/sample/Zeta_.cpp"];
    // The call goes to CZeta and not to CZeta_Base: the hand-written class supplies the function.
    size_t hooks = z.find("CZeta::InstallReadHooks(type);");
    ASSERT_NE(hooks, std::string::npos);
    EXPECT_LT(hooks, z.find("s_Info.store(type", hooks));
}

TEST(Datagen, ListsOfEnumerationsAliasesAndStores)
{
    const char* const text =
        "Codes DEFINITIONS ::= BEGIN\n"
        "IMPORTS Date FROM Other-Module;\n"
        "Strand ::= ENUMERATED { plus (1), minus (2) }\n"
        "Letters ::= VisibleString\n"
        "Packed ::= OCTET STRING\n"
        "Dated ::= Date\n"
        "Row ::= SEQUENCE {\n"
        "    strands SEQUENCE OF Strand,\n"
        "    marks SET OF INTEGER { low (0), high (255) },\n"
        "    raw VisibleString OPTIONAL,\n"
        "    small SEQUENCE OF INTEGER,\n"
        "    flag NULL OPTIONAL,\n"
        "    when Dated OPTIONAL }\n"
        "END\n";
    SAsnModule m = ParseModule(text, "codes/row.asn");
    // In "Row.marks.E" the E addresses the element of the list, here an INTEGER with named values,
    // which the option then calls EMark. The 16-bit option on small likewise applies to the
    // elements, not to the list.
    ParseSideFile("directory codes\nStrand one-byte\nLetters string-store\n"
                  "Row.marks.E enum EMark\n"
                  "Row.raw string-store\nRow.small 16-bit\nRow.strands vector\n",
                  "codes/row.opts", m);
    // Set by hand as the program's loader does from the file name. It differs from the directory
    // "codes" on purpose, so the checks below can tell which of the two names the module's files.
    m.stem = "row";
    SAsnModule other = ParseModule(kOther, "o.asn");
    other.side.directory = "other";
    TModules all{{m.name, &m}, {other.name, &other}};
    TFiles files = WriteModule(m, all);

    // a directory holds several modules: the module's files follow its stem
    EXPECT_TRUE(files.count("include/objects/codes/row__.hpp"));
    EXPECT_TRUE(files.count("src/objects/codes/row__.cpp"));
    // count() looks without inserting, whereas [] would add the very name that has to be absent.
    EXPECT_FALSE(files.count("src/objects/codes/codes__.cpp"));
    EXPECT_TRUE(s_Has(files["include/objects/codes/row__.hpp"],
                      "OBJECTS_CODES_ROW___HPP"));

    const std::string& h = files["include/objects/codes/Row_.hpp"];
    // Enumeration elements are stored by value, without CRef, and this member alone was given the
    // vector option.
    EXPECT_TRUE(s_Has(h, "typedef std::vector<EStrand> TStrands;"));
    // an enumeration named by the side file
    EXPECT_TRUE(s_Has(h, "enum EMark : int {"));
    // The constants take their prefix from the enumeration's name with a small first letter: EMark
    // gives eMark_, as EKind gives eKind_.
    EXPECT_TRUE(s_Has(h, "eMark_high = 255"));
    // With neither a "containers" line nor an option of its own, a SEQUENCE OF becomes a
    // std::list.
    EXPECT_TRUE(s_Has(h, "typedef std::list<Int2> TSmall;"));
    const std::string& c = files["src/objects/codes/Row_.cpp"];
    EXPECT_TRUE(s_Has(c, "SetInternalName(v, \"Row.marks\", \"E\");"));
    // The last argument tells whether the enumeration is signed. Strand's values are 1 and 2, so
    // it is false, although one of them is named minus; EKind, with its -1, gets true.
    EXPECT_TRUE(s_Has(c, "new CEnumeratedTypeInfo(sizeof(EStrand), GetTypeInfo_enum_EStrand(), "
                         "false)"));
    EXPECT_TRUE(s_Has(c, "CStdTypeInfo<std::string>::GetTypeInfoStringStore"));
    EXPECT_TRUE(s_Has(c, "CStdTypeInfo<short>::GetTypeInfo"));
    // a member's NULL is a flag
    EXPECT_TRUE(s_Has(h, "typedef bool TFlag;"));
    EXPECT_TRUE(s_Has(c, "CStdTypeInfo<bool>::GetTypeInfoNullBool"));
    // an alias of a class is held like the class, by reference
    EXPECT_TRUE(s_Has(h, "CRef<TWhen> m_When;"));

    EXPECT_TRUE(s_Has(files["include/objects/codes/Packed_.hpp"],
                      "CStringAliasBase<std::vector<char>>"));
    EXPECT_TRUE(s_Has(files["src/objects/codes/Letters_.cpp"],
                      "CStdTypeInfo<std::string>::GetTypeInfoStringStore()"));
    const std::string& dh = files["include/objects/codes/Dated_.hpp"];
    // An alias of a class derives from it, so the header needs the complete definition and
    // includes Date.hpp, where a member held by reference makes do with a forward declaration.
    EXPECT_TRUE(s_Has(dh, "class CDated_Base : public CDate"));
    EXPECT_TRUE(s_Has(dh, "#include <objects/other/Date.hpp>"));
    const std::string& dc = files["src/objects/codes/Dated_.cpp"];
    EXPECT_TRUE(s_Has(dc, "new CAliasTypeInfo(\"Dated\", CDate::GetTypeInfo())"));
    // The alias description wraps that of CDate, but its create function is set to make CDated
    // objects, so that new ones have the alias's class.
    EXPECT_TRUE(s_Has(dc, "SetCreateFunction(&CClassInfoHelper<CDated>::Create)"));
    // aliases stay out of the registration
    const std::string& reg = files["src/objects/codes/row__.cpp"];
    EXPECT_TRUE(s_Has(reg, "CRow::GetTypeInfo();"));
    EXPECT_FALSE(s_Has(reg, "CDated::GetTypeInfo();"));
}

TEST(Datagen, ModuleInANamespaceOfItsOwn)
{
    // two modules may then name their types alike
    const char* const text =
        "Report DEFINITIONS ::= BEGIN\n"
        "Hit ::= SEQUENCE { num INTEGER, parts SEQUENCE OF Part }\n"
        "Part ::= SEQUENCE { from INTEGER }\n"
        "END\n";
    SAsnModule m = ParseModule(text, "report/report.asn");
    // The namespace differs from the directory name, which shows that it is taken from the side
    // file and not from the path.
    ParseSideFile("directory report\nnamespace report2\n", "report/report.opts", m);
    TModules all{{m.name, &m}};
    TFiles files = WriteModule(m, all);
    // Covers the three kinds of output: the base class files, the default user header and the
    // module's own files. Each has to open the three namespaces in order and close them in
    // reverse.
    for (const char* name : {"include/objects/report/Hit_.hpp", "src/objects/report/Hit_.cpp",
                             "include/objects/report/Hit.hpp",
                             "include/objects/report/report__.hpp",
                             "src/objects/report/report__.cpp"}) {
        const std::string& f = files[name];
        EXPECT_TRUE(s_Has(f, "namespace vorn {\nnamespace objects {\nnamespace report2 {\n"))
            << name;
        EXPECT_TRUE(s_Has(f, "} // namespace report2\n} // namespace objects\n"
                             "} // namespace vorn\n")) << name;
    }
    EXPECT_TRUE(s_Has(files["include/objects/report/Hit_.hpp"], "class CPart;"));

    // the generated text names other modules' classes unqualified
    const char* const user =
        "User DEFINITIONS ::= BEGIN\nIMPORTS Hit FROM Report;\n"
        "A ::= SEQUENCE { hit Hit }\nEND\n";
    SAsnModule u = ParseModule(user, "u.asn");
    ParseSideFile("directory u\n", "u.opts", u);
    // Report stays in the map, so Hit resolves and the refusal can come only from its namespace:
    // User has no namespace line, while Report lies in report2.
    all[u.name] = &u;
    try {
        WriteModule(u, all);
        // Reached when WriteModule returns normally; without it the test would pass though nothing
        // was refused.
        ADD_FAILURE() << "a type of another namespace was taken";
    } catch (const CParseError& e) {
        EXPECT_STREQ(e.what(), "User:3: 'Hit' lies in another namespace");
    }
    EXPECT_EQ(s_Error("M DEFINITIONS ::= BEGIN A ::= INTEGER END", "directory d\nnamespace"),
              "m.opts:2: namespace needs a name");
}
