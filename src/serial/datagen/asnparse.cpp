// Reader of the ASN.1 module subset and of the side files.

#include "asnmodule.hpp"

#include <cctype>
#include <fstream>
#include <sstream>

namespace datagen {

namespace {

// One token with the line it starts on. The default state is the end token, which x_Next relies on
// when the text runs out.
struct SToken
{
    enum EType { eEnd, eWord, eNumber, eString, ePunct } type = eEnd;
    std::string text;
    int line = 0;
};

// Splits module text into tokens with one token of look-ahead: m_Tok is read but not yet consumed,
// and the parser decides on it with Peek, Is and Accept before taking it.
class CLexer
{
public:
    // Reads the first token at once, so the constructor itself can throw CParseError, for instance
    // on an unterminated string.
    CLexer(const std::string& text, const std::string& file)
        : m_Text(text), m_File(file) { x_Next(); }

    const SToken& Peek(void) const { return m_Tok; }
    SToken Take(void) { SToken t = m_Tok; x_Next(); return t; }

    // The line reported is that of the token waiting in m_Tok.
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw CParseError(m_File + ":" + std::to_string(m_Tok.line) + ": " + why);
    }
    bool Is(const char* text) const
    {
        // A quoted string does not match a keyword or sign, and neither does the end token, whose
        // text "end of file" is there for messages only.
        return m_Tok.type != SToken::eEnd && m_Tok.type != SToken::eString &&
               m_Tok.text == text;
    }
    bool Accept(const char* text)
    {
        if (Is(text)) { x_Next(); return true; }
        return false;
    }
    void Expect(const char* text)
    {
        if (!Accept(text)) {
            Fail(std::string("expected '") + text + "', found '" + m_Tok.text + "'");
        }
    }
    // Parameter `what` only completes the message, as in "expected a type name, found '{'".
    std::string Word(const char* what)
    {
        if (m_Tok.type != SToken::eWord) {
            Fail(std::string("expected ") + what + ", found '" + m_Tok.text + "'");
        }
        return Take().text;
    }
    long long Number(void)
    {
        if (m_Tok.type != SToken::eNumber) {
            Fail("expected a number, found '" + m_Tok.text + "'");
        }
        std::string t = Take().text;
        try {
            // The token is known to be digits with an optional minus sign, so the one failure left
            // is a value that does not fit in long long.
            return std::stoll(t);
        } catch (const std::exception&) {
            Fail("number out of range: " + t);
        }
    }

private:
    void x_Next(void)
    {
        x_SkipSpace();
        m_Tok = SToken();
        // Taken before the token is scanned, so a string over several lines carries the line of
        // its opening quote, also in the error for a missing end.
        m_Tok.line = m_Line;
        if (m_Pos >= m_Text.size()) {
            m_Tok.text = "end of file";
            return;
        }
        char c = m_Text[m_Pos];
        if (std::isalpha((unsigned char) c)) {
            size_t b = m_Pos;
            // A hyphen belongs to a word only if a letter or digit follows. "Seq-id" is one word,
            // while "id--note" gives the word "id" and leaves "--" to start a comment.
            while (m_Pos < m_Text.size() &&
                   (std::isalnum((unsigned char) m_Text[m_Pos]) ||
                    (m_Text[m_Pos] == '-' && m_Pos + 1 < m_Text.size() &&
                     std::isalnum((unsigned char) m_Text[m_Pos + 1])))) {
                ++m_Pos;
            }
            m_Tok.type = SToken::eWord;
            m_Tok.text = m_Text.substr(b, m_Pos - b);
        } else if (std::isdigit((unsigned char) c) ||
                   (c == '-' && m_Pos + 1 < m_Text.size() &&
                    std::isdigit((unsigned char) m_Text[m_Pos + 1]))) {
            // The first character, a digit or a minus sign already known to precede a digit, is
            // taken unchecked.
            size_t b = m_Pos++;
            while (m_Pos < m_Text.size() && std::isdigit((unsigned char) m_Text[m_Pos])) {
                ++m_Pos;
            }
            m_Tok.type = SToken::eNumber;
            m_Tok.text = m_Text.substr(b, m_Pos - b);
        } else if (c == '"') {
            size_t b = m_Pos++;
            // a doubled quote stands for one quote inside the string
            for (;;) {
                // Tested on every round, since the text may end straight after the opening quote
                // or after a doubled one.
                if (m_Pos >= m_Text.size()) {
                    m_Tok.text = "\"";
                    Fail("unterminated string");
                }
                if (m_Text[m_Pos] == '\n') {
                    ++m_Line;
                }
                if (m_Text[m_Pos++] == '"') {
                    if (m_Pos < m_Text.size() && m_Text[m_Pos] == '"') {
                        ++m_Pos;
                        continue;
                    }
                    break;
                }
            }
            m_Tok.type = SToken::eString;
            // The text stays as written, outer and doubled quotes included: "a""b" is kept as all
            // six characters, which is the form defaultText promises.
            m_Tok.text = m_Text.substr(b, m_Pos - b);
        } else if (m_Text.compare(m_Pos, 3, "::=") == 0) {
            m_Pos += 3;
            m_Tok.type = SToken::ePunct;
            m_Tok.text = "::=";
        } else {
            // Any other character becomes a token of its own, known or not; the parser rejects it
            // where it does not fit.
            ++m_Pos;
            m_Tok.type = SToken::ePunct;
            m_Tok.text = std::string(1, c);
        }
    }
    void x_SkipSpace(void)
    {
        while (m_Pos < m_Text.size()) {
            char c = m_Text[m_Pos];
            // Newlines are counted here and inside strings, the two places that pass over them;
            // both counts are needed for correct line numbers in errors.
            if (c == '\n') {
                ++m_Line;
                ++m_Pos;
            } else if (std::isspace((unsigned char) c)) {
                ++m_Pos;
            } else if (m_Text.compare(m_Pos, 2, "--") == 0) {
                // a comment ends at the line's end or at the next "--"
                m_Pos += 2;
                // Stops in front of a newline without taking it, so that the outer loop counts the
                // line.
                while (m_Pos < m_Text.size() && m_Text[m_Pos] != '\n' &&
                       m_Text.compare(m_Pos, 2, "--") != 0) {
                    ++m_Pos;
                }
                if (m_Text.compare(m_Pos, 2, "--") == 0) {
                    m_Pos += 2;
                }
            } else {
                break;
            }
        }
    }

    // A reference, not a copy: the text given to the constructor has to outlive the lexer.
    const std::string& m_Text;
    std::string m_File;
    size_t      m_Pos = 0;
    int         m_Line = 1;
    SToken      m_Tok;
};

// Reads a list such as { red(1), green(2) }. At least one value is required, and a comma has to be
// followed by another, so an empty list and a trailing comma are both errors.
void s_ParseValues(CLexer& lex, std::vector<SEnumValue>& values)
{
    lex.Expect("{");
    // Names and numbers are checked separately, since a repeat of either would make the mapping
    // between them ambiguous.
    std::set<std::string> names;
    std::set<long long> numbers;
    do {
        SEnumValue v;
        v.name = lex.Word("a value name");
        lex.Expect("(");
        v.value = lex.Number();
        lex.Expect(")");
        if (!names.insert(v.name).second) {
            lex.Fail("value name '" + v.name + "' given twice");
        }
        if (!numbers.insert(v.value).second) {
            lex.Fail("value " + std::to_string(v.value) + " given twice");
        }
        values.push_back(v);
    } while (lex.Accept(","));
    lex.Expect("}");
}

// Declared ahead because types and member lists contain each other.
std::unique_ptr<SAsnType> s_ParseType(CLexer& lex, int depth);

// Serves SEQUENCE and CHOICE alike. Only a SEQUENCE member may carry OPTIONAL or DEFAULT; after a
// variant such a word is not consumed, and the Expect of the closing brace reports it.
void s_ParseMembers(CLexer& lex, SAsnType& type, bool choice, int depth)
{
    lex.Expect("{");
    std::set<std::string> names;
    do {
        SAsnMember m;
        m.name = lex.Word(choice ? "a variant name" : "a member name");
        // The lower-case rule keeps members apart from type names and from the path step E in side
        // files.
        if (!std::islower((unsigned char) m.name[0])) {
            lex.Fail("'" + m.name + "': member and variant names begin in lower case");
        }
        if (!names.insert(m.name).second) {
            lex.Fail("'" + m.name + "' given twice");
        }
        m.type = s_ParseType(lex, depth + 1);
        if (!choice) {
            if (lex.Accept("OPTIONAL")) {
                m.optional = true;
            } else if (lex.Accept("DEFAULT")) {
                m.hasDefault = true;
                SToken t = lex.Take();
                // A default is a single token: a word, a number or a string. A braced value starts
                // with punctuation and is refused here.
                if (t.type == SToken::eEnd || t.type == SToken::ePunct) {
                    lex.Fail("expected a default value");
                }
                m.defaultText = t.text;
            }
        }
        type.members.push_back(std::move(m));
    } while (lex.Accept(","));
    lex.Expect("}");
}

// Reads one type, including everything nested in it. The caller handles whatever follows, such as
// OPTIONAL or a comma.
std::unique_ptr<SAsnType> s_ParseType(CLexer& lex, int depth)
{
    // Bounds the recursion, so that deeply nested input ends in an error and does not exhaust the
    // stack. A definition starts at depth 0 and each member or element type adds one, so depth 32
    // is still accepted and 33 is not.
    if (depth > 32) {
        lex.Fail("types nested too deep");
    }
    std::unique_ptr<SAsnType> t(new SAsnType);
    std::string w = lex.Word("a type");
    if (w == "VisibleString") {
        t->kind = eVisibleString;
    } else if (w == "UTF8String") {
        t->kind = eUtf8String;
    } else if (w == "INTEGER") {
        t->kind = eInteger;
        // The braces are optional for INTEGER, and without them values stays empty, which marks a
        // plain integer. ENUMERATED requires them.
        if (lex.Is("{")) {
            s_ParseValues(lex, t->values);
        }
    } else if (w == "BOOLEAN") {
        t->kind = eBoolean;
    } else if (w == "REAL") {
        t->kind = eReal;
    } else if (w == "NULL") {
        t->kind = eNull;
    } else if (w == "OCTET") {
        lex.Expect("STRING");
        t->kind = eOctetString;
    } else if (w == "ENUMERATED") {
        t->kind = eEnumerated;
        s_ParseValues(lex, t->values);
    } else if (w == "SEQUENCE" || w == "SET") {
        if (lex.Accept("OF")) {
            t->kind = w == "SET" ? eSetOf : eSequenceOf;
            t->element = s_ParseType(lex, depth + 1);
        } else if (w == "SEQUENCE") {
            t->kind = eSequence;
            s_ParseMembers(lex, *t, false, depth);
        } else {
            lex.Fail("SET without OF is not used by the data modules");
        }
    } else if (w == "CHOICE") {
        t->kind = eChoice;
        s_ParseMembers(lex, *t, true, depth);
    } else if (std::isupper((unsigned char) w[0])) {
        // Any other capitalised word is taken as a reference. It is not looked up here, since the
        // type may be defined further down or be imported.
        t->kind = eTypeRef;
        t->ref = w;
    } else {
        lex.Fail("'" + w + "' is not a type");
    }
    return t;
}

void s_ParseNameList(CLexer& lex, std::vector<std::string>& names)
{
    do {
        names.push_back(lex.Word("a type name"));
    } while (lex.Accept(","));
}

} // namespace

// The pointer goes into the definitions vector and holds only until that vector grows, so it must
// not be kept while definitions are still being added.
const SAsnDefinition* SAsnModule::Find(const std::string& type) const
{
    for (const SAsnDefinition& d : definitions) {
        if (d.name == type) {
            return &d;
        }
    }
    return 0;
}

// Accepts one module: header, optional EXPORTS, optional IMPORTS, then definitions up to END. The
// side member keeps its defaults until ParseSideFile fills it.
SAsnModule ParseModule(const std::string& text, const std::string& file)
{
    CLexer lex(text, file);
    SAsnModule m;
    m.name = lex.Word("the module name");
    lex.Expect("DEFINITIONS");
    lex.Expect("::=");
    lex.Expect("BEGIN");
    // The exported names are checked for syntax and then dropped.
    if (lex.Accept("EXPORTS")) {
        std::vector<std::string> ignored;
        s_ParseNameList(lex, ignored);
        lex.Expect(";");
    }
    if (lex.Accept("IMPORTS")) {
        // Each round reads one group "A, B FROM Module", and a semicolon ends the last group. At
        // the end of the text the name list fails, so the loop cannot run on.
        while (!lex.Accept(";")) {
            std::vector<std::string> names;
            s_ParseNameList(lex, names);
            lex.Expect("FROM");
            std::string from = lex.Word("a module name");
            for (const std::string& n : names) {
                m.imports[n] = from;
            }
        }
    }
    while (!lex.Accept("END")) {
        // Checked separately to give a clearer message than the complaint about a missing type
        // name that would follow.
        if (lex.Peek().type == SToken::eEnd) {
            lex.Fail("missing END");
        }
        SAsnDefinition d;
        d.line = lex.Peek().line;
        d.name = lex.Word("a type name");
        if (!std::isupper((unsigned char) d.name[0])) {
            lex.Fail("'" + d.name + "': type names begin in upper case");
        }
        // Imported names count as taken too, so a reference by name has one possible meaning.
        if (m.Find(d.name) || m.imports.count(d.name)) {
            lex.Fail("type '" + d.name + "' defined twice");
        }
        lex.Expect("::=");
        d.type = s_ParseType(lex, 0);
        m.definitions.push_back(std::move(d));
    }
    if (lex.Peek().type != SToken::eEnd) {
        lex.Fail("text after END");
    }
    return m;
}

namespace {

/// The type a side-file path reaches, or null.
const SAsnType* s_Walk(const SAsnModule& module, const std::string& path)
{
    std::istringstream in(path);
    std::string part;
    std::getline(in, part, '.');
    const SAsnDefinition* d = module.Find(part);
    if (!d) {
        return 0;
    }
    const SAsnType* t = d->type.get();
    while (std::getline(in, part, '.')) {
        // E steps from a list to its element type: for a member ids that is a SEQUENCE OF INTEGER,
        // "T.ids.E" reaches the INTEGER. Members begin in lower case, so none can be called E.
        if (part == "E" && t->element) {
            t = t->element.get();
            continue;
        }
        const SAsnType* next = 0;
        for (const SAsnMember& m : t->members) {
            if (m.name == part) {
                next = m.type.get();
            }
        }
        // A reference to another type has neither members nor an element, so a path cannot
        // continue through it; options for the inner member go under the referenced type's own
        // name.
        if (!next) {
            return 0;
        }
        t = next;
    }
    return t;
}

} // namespace

// Works line by line: the first word is a directive, a type name or a dotted path, and the rest
// are its arguments. The module has to be parsed already, because names are looked up in it.
// Settings made before an error stay in module.side.
void ParseSideFile(const std::string& text, const std::string& file,
                   SAsnModule& module)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = file + ":" + std::to_string(lineNo) + ": ";
        // A '#' starts a comment anywhere in a line; a line that is blank after cutting it is
        // skipped but still counted.
        size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        std::string w;
        if (key == "directory") {
            if (!(words >> module.side.directory)) {
                throw CParseError(where + "directory needs a name");
            }
        } else if (key == "containers") {
            words >> w;
            if (w != "list" && w != "vector") {
                throw CParseError(where + "containers is list or vector");
            }
            module.side.vectorDefault = w == "vector";
        } else if (key == "user") {
            while (words >> w) {
                if (!module.Find(w)) {
                    throw CParseError(where + "no type '" + w + "' in the module");
                }
                module.side.userClasses.insert(w);
            }
        } else if (key.find('.') == std::string::npos && module.Find(key)) {
            // options of a whole type
            std::string extra;
            const char* const kTypeOptions =
                "a type takes the one option post-read, one-byte, string-store or set";
            // Exactly one option is allowed, so both a missing word and a second one are errors.
            if (!(words >> w) || (words >> extra)) {
                throw CParseError(where + kTypeOptions);
            }
            if (w == "string-store") {
                EAsnKind kind = module.Find(key)->type->kind;
                if (kind != eVisibleString) {
                    throw CParseError(where + "'" + key + "' is no VisibleString to store");
                }
                module.side.stringStores.insert(key);
            } else if (w == "one-byte") {
                if (module.Find(key)->type->kind != eEnumerated) {
                    throw CParseError(where + "'" + key + "' is no enumeration to hold in one byte");
                }
                module.side.byteEnums.insert(key);
            } else if (w == "set") {
                EAsnKind kind = module.Find(key)->type->kind;
                if (kind != eSetOf && kind != eSequenceOf) {
                    throw CParseError(where + "'" + key + "' is no list to hold as a set");
                }
                // Kept under the bare type name in the same map as member paths, whose keys
                // contain a dot.
                module.side.paths[key].set = true;
            } else if (w == "post-read") {
                // Depends on the order of lines: the "user" line naming the class has to come
                // before its post-read line.
                if (!module.side.userClasses.count(key)) {
                    throw CParseError(where + "'" + key + "' needs a hand-written class for post-read");
                }
                module.side.postRead.insert(key);
            } else {
                throw CParseError(where + kTypeOptions);
            }
        } else {
            const SAsnType* t = s_Walk(module, key);
            if (!t || key.find('.') == std::string::npos) {
                throw CParseError(where + "'" + key + "' names no member of the module");
            }
            // Several lines for one path add to the same entry, so the conflict checks below also
            // catch "list" on one line and "vector" on a later one.
            SStorage& s = module.side.paths[key];
            bool any = false;
            while (words >> w) {
                any = true;
                if (w == "list") {
                    s.list = true;
                } else if (w == "vector") {
                    s.vector = true;
                } else if (w == "set") {
                    s.set = true;
                } else if (w == "unsigned") {
                    s.isUnsigned = true;
                } else if (w == "64-bit") {
                    s.wide = true;
                } else if (w == "16-bit") {
                    s.narrow = true;
                } else if (w == "string-store") {
                    s.stringStore = true;
                } else if (w == "enum") {
                    // This option takes the next word as its argument. The name needs an E and at
                    // least one more character: "EColor" passes, "E" and "Color" do not.
                    if (!(words >> s.enumName) || s.enumName.size() < 2 || s.enumName[0] != 'E') {
                        throw CParseError(where + "enum needs a name E<Stem>");
                    }
                } else if (w == "one-byte") {
                    s.byteEnum = true;
                } else if (w == "delay") {
                    s.delay = true;
                } else {
                    throw CParseError(where + "unknown option '" + w + "'");
                }
            }
            if (!any) {
                throw CParseError(where + "'" + key + "' has no options");
            }
            if (s.wide && s.narrow) {
                throw CParseError(where + "'" + key + "' is both 64-bit and 16-bit");
            }
            if (s.list && s.vector) {
                throw CParseError(where + "'" + key + "' is both list and vector");
            }
            if (s.set && (s.list || s.vector)) {
                throw CParseError(where + "'" + key + "' is both a set and a list or vector");
            }
        }
    }
    // Can be judged only after the last line, since the directory may be given anywhere; the
    // message therefore has no line number.
    if (module.side.directory.empty()) {
        throw CParseError(file + ": no directory line");
    }
}

// Returns the bytes unchanged, as binary mode leaves line ends alone; both parsers treat a
// carriage return as white space. An empty file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw CParseError(path + ": cannot open");
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace datagen
