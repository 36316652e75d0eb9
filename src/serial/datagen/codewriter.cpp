// The code writer of the data-object generator.  The module is first
// turned into class nodes (one per generated C++ class, nested classes
// under their owner) with resolved storage for every member and variant;
// the text is then written from the nodes.

#include "codewriter.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace datagen {

std::string ClassStem(const std::string& asnName)
{
    std::string s = asnName;
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

std::string IdentForm(const std::string& asnName)
{
    std::string s = ClassStem(asnName);
    if (!s.empty()) {
        s[0] = char(std::toupper((unsigned char) s[0]));
    }
    return s;
}

namespace {

enum EField {
    fString, fUtf8, fInt, fBool, fReal, fOctets, fEnum, fAlias, fRef, fList, fNull
};

struct SEnumDef
{
    std::string name;          ///< EType
    std::string stem;          ///< Type, for eType_x
    std::string typeName;      ///< ASN.1 name of a module-level type
    std::string internalName;  ///< Owner.member of a nested one
    std::string owner;         ///< qualified owner class, empty at module level
    bool isInteger = false;     ///< INTEGER with named values
    bool plainStorage = false;  ///< held as a plain integer (module-level INTEGER)
    bool sign = false;
    bool oneByte = false;
    std::vector<SEnumValue> values;

    std::string Qualified(void) const { return owner.empty() ? name : owner + "::" + name; }
    std::string Getter(void) const
    { return (owner.empty() ? "" : owner + "::") + "GetTypeInfo_enum_" + name; }
    std::string Storage(void) const
    {
        return plainStorage ? "Int4" : Qualified();
    }
};

struct SField
{
    std::string asnName;
    std::string ident;
    EField kind = fString;
    bool isUnsigned = false;
    bool wide = false;
    bool narrow = false;
    bool stringStore = false;
    bool isNull = false;       ///< fBool: a NULL member, set or not
    bool delay = false;
    bool optional = false;
    bool hasDefault = false;
    std::string defaultExpr;
    const SEnumDef* enumDef = 0;
    std::string cls;           ///< held class (fRef, fAlias), qualified
    bool aliasObject = false;  ///< fAlias
    bool setOf = false;        ///< fList
    bool useVector = false;
    bool useSet = false;       ///< fList: an ordered set of distinct values
    bool ownedPtr = false;     ///< list element held by an owning pointer
    std::unique_ptr<SField> elem;

    bool IsScalar(void) const
    { return kind == fInt || kind == fBool || kind == fReal || kind == fEnum; }
};

enum ENode { nSequence, nChoice, nImplicit, nAlias, nClassAlias, nEnum };

struct SNode
{
    ENode kind = nSequence;
    std::string asnName;       ///< top-level type name; empty when nested
    std::string internalName;  ///< Owner.member when nested
    std::string cls;           ///< C_Std or CAffil_Base
    std::string qualified;     ///< CAffil_Base::C_Std
    std::string user;          ///< class created by readers
    bool top = true;
    std::vector<SField> fields;
    std::vector<std::unique_ptr<SNode>> nested;
    std::vector<std::unique_ptr<SEnumDef>> enums;
    EAsnKind aliasOf = eInteger;
    bool aliasStringStore = false;
    std::string aliasClass;    ///< nClassAlias: the class it derives from
    int id = 0;                ///< numbers the file-local helpers
};

std::string s_CxxString(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
        }
        r += c;
    }
    return r + "\"";
}

std::string s_Guard(const std::string& path)
{
    std::string g;
    for (char c : path) {
        g += std::isalnum((unsigned char) c) ? char(std::toupper((unsigned char) c)) : '_';
    }
    return g;
}

std::string s_ElementCxx(const SField& f);

/// The C++ type named by the T<Ident> typedef.
std::string s_Cxx(const SField& f)
{
    switch (f.kind) {
    case fString:
    case fUtf8:   return "std::string";
    case fInt:
        if (f.narrow) {
            return f.isUnsigned ? "Uint2" : "Int2";
        }
        return f.wide ? (f.isUnsigned ? "Uint8" : "Int8")
                      : (f.isUnsigned ? "Uint4" : "Int4");
    case fBool:
    case fNull:   return "bool";
    case fReal:   return "double";
    case fOctets: return "std::vector<char>";
    case fEnum:   return f.enumDef->Storage();
    case fAlias:
    case fRef:    return f.cls;
    case fList:
        return std::string(f.useSet ? "std::set<" : f.useVector ? "std::vector<" : "std::list<") +
            s_ElementCxx(*f.elem) + ">";
    }
    return "";
}

std::string s_ElementCxx(const SField& f)
{
    if (f.kind == fRef) {
        return "CRef<" + f.cls + ">";
    }
    if (f.ownedPtr) {
        return s_Cxx(f) + "*";
    }
    return s_Cxx(f);
}

std::string s_StdGetter(const SField& f)
{
    std::string t;
    if (f.stringStore) {
        return "&CStdTypeInfo<std::string>::GetTypeInfoStringStore";
    }
    if (f.isNull) {
        return "&CStdTypeInfo<bool>::GetTypeInfoNullBool";
    }
    switch (f.kind) {
    case fString: t = "std::string"; break;
    case fUtf8:   t = "utf8_string_type"; break;
    case fInt:
        if (f.narrow) {
            t = f.isUnsigned ? "unsigned short" : "short";
            break;
        }
        t = f.wide ? (f.isUnsigned ? "Uint8" : "Int8")
                   : (f.isUnsigned ? "unsigned int" : "int");
        break;
    case fBool:   t = "bool"; break;
    case fReal:   t = "double"; break;
    case fOctets: t = "std::vector<char>"; break;
    default:      return "";
    }
    return "&CStdTypeInfo<" + t + ">::GetTypeInfo";
}

/// What a module-level definition becomes.
enum ECategory { cClass, cAlias, cEnum, cOther };

ECategory s_Category(const SAsnType& t)
{
    switch (t.kind) {
    case eSequence:
    case eChoice:
    case eSequenceOf:
    case eSetOf:
        return cClass;
    case eInteger:
        return t.values.empty() ? cAlias : cEnum;
    case eVisibleString:
    case eUtf8String:
    case eBoolean:
    case eReal:
    case eOctetString:
        return cAlias;
    case eEnumerated:
        return cEnum;
    default:
        return cOther;
    }
}

/// The enumeration of a module-level INTEGER with named values or
/// ENUMERATED type; a named integer is held as a plain integer.
std::unique_ptr<SEnumDef> s_ModuleEnum(const SAsnDefinition& d, const SAsnModule& module)
{
    const SAsnType& t = *d.type;
    std::unique_ptr<SEnumDef> e(new SEnumDef);
    e->oneByte = module.side.byteEnums.count(d.name) != 0;
    e->name = "E" + ClassStem(d.name);
    e->stem = ClassStem(d.name);
    e->typeName = d.name;
    e->isInteger = t.kind == eInteger;
    e->plainStorage = e->isInteger;
    e->sign = e->isInteger;
    for (const SEnumValue& v : t.values) {
        e->sign = e->sign || v.value < 0;
    }
    e->values = t.values;
    return e;
}

class CBuilder
{
public:
    CBuilder(const SAsnModule& module, const TModules& all)
        : m_Module(module), m_All(all) {}

    std::unique_ptr<SNode> Build(const SAsnDefinition& d);

    std::set<std::string> m_HeaderIncludes;
    std::set<std::string> m_SourceIncludes;
    std::set<std::string> m_Forwards;
    /// Enumerated descriptions of member types: getter body key -> id.
    std::vector<std::pair<std::string, const SEnumDef*>> m_EnumTypes;

private:
    struct SResolved {
        const SAsnModule*     module;
        const SAsnDefinition* def;
    };
    SResolved x_Resolve(const std::string& name, int line) const;
    [[noreturn]] void x_Fail(const std::string& why, int line) const
    {
        throw CParseError(m_Module.name + ":" + std::to_string(line) + ": " + why);
    }
    SStorage x_Storage(const std::string& path) const
    {
        auto it = m_Module.side.paths.find(path);
        return it == m_Module.side.paths.end() ? SStorage() : it->second;
    }
    /// A module-level type defined as a class of this or another module.
    bool x_IsClassAlias(const SAsnModule& owner, const SAsnType& t) const
    {
        if (t.kind != eTypeRef) {
            return false;
        }
        const SAsnModule* m = &owner;
        const SAsnDefinition* d = owner.Find(t.ref);
        if (!d) {
            auto imp = owner.imports.find(t.ref);
            auto mod = imp == owner.imports.end() ? m_All.end() : m_All.find(imp->second);
            if (mod == m_All.end() || !(d = mod->second->Find(t.ref))) {
                return false;
            }
            m = mod->second;
        }
        (void) m;
        return s_Category(*d->type) == cClass;
    }
    SField x_Field(const SAsnType& t, const std::string& asnName,
                   const std::string& path, const std::string& internal,
                   SNode& owner, bool element, bool inImplicit);
    void x_Members(const SAsnType& t, SNode& node, const std::string& path);
    std::string x_Default(const SField& f, const std::string& text) const;

    const SAsnModule& m_Module;
    const TModules&   m_All;
    std::vector<std::unique_ptr<SEnumDef>> m_Shared;  ///< of other types
    int               m_Line = 0;
    int               m_NextId = 0;
};

CBuilder::SResolved CBuilder::x_Resolve(const std::string& name, int line) const
{
    if (const SAsnDefinition* d = m_Module.Find(name)) {
        return SResolved{&m_Module, d};
    }
    auto imp = m_Module.imports.find(name);
    if (imp == m_Module.imports.end()) {
        x_Fail("type '" + name + "' is neither defined nor imported", line);
    }
    auto mod = m_All.find(imp->second);
    if (mod == m_All.end()) {
        x_Fail("module '" + imp->second + "' of type '" + name + "' is not loaded", line);
    }
    const SAsnDefinition* d = mod->second->Find(name);
    if (!d) {
        x_Fail("module '" + imp->second + "' defines no '" + name + "'", line);
    }
    return SResolved{mod->second, d};
}

std::string CBuilder::x_Default(const SField& f, const std::string& text) const
{
    switch (f.kind) {
    case fString:
    case fUtf8:
        if (text.size() < 2 || text[0] != '"') {
            x_Fail("default of '" + f.asnName + "' is not a string", m_Line);
        } else {
            std::string s;
            for (size_t i = 1;  i + 1 < text.size();  ++i) {
                s += text[i];
                if (text[i] == '"') {
                    ++i;   // a doubled quote
                }
            }
            return s_CxxString(s);
        }
    case fInt:
        if (text.empty() || !(std::isdigit((unsigned char) text[0]) || text[0] == '-')) {
            x_Fail("default of '" + f.asnName + "' is not a number", m_Line);
        }
        return text;
    case fBool:
        if (text != "TRUE" && text != "FALSE") {
            x_Fail("default of '" + f.asnName + "' is not TRUE or FALSE", m_Line);
        }
        return text == "TRUE" ? "true" : "false";
    case fEnum:
        for (const SEnumValue& v : f.enumDef->values) {
            if (v.name == text) {
                return (f.enumDef->owner.empty() ? "" : f.enumDef->owner + "::") +
                    "e" + f.enumDef->stem + "_" + ClassStem(v.name);
            }
        }
        x_Fail("default of '" + f.asnName + "' names no value", m_Line);
    default:
        x_Fail("a DEFAULT on '" + f.asnName + "' is not supported", m_Line);
    }
    return "";
}

SField CBuilder::x_Field(const SAsnType& t, const std::string& asnName,
                         const std::string& path, const std::string& internal,
                         SNode& owner, bool element, bool inImplicit)
{
    SField f;
    f.asnName = asnName;
    f.ident = IdentForm(asnName);
    SStorage st = x_Storage(path);
    f.isUnsigned = st.isUnsigned;
    f.wide = st.wide;
    f.narrow = st.narrow;
    f.stringStore = st.stringStore;
    f.delay = st.delay;
    switch (t.kind) {
    case eVisibleString: f.kind = fString; break;
    case eUtf8String:    f.kind = fUtf8; break;
    case eBoolean:       f.kind = fBool; break;
    case eReal:          f.kind = fReal; break;
    case eOctetString:   f.kind = fOctets; break;
    case eNull:
        if (element) {
            x_Fail("NULL is supported only as a choice variant or a member", m_Line);
        }
        if (owner.kind == nChoice) {
            f.kind = fNull;
        } else {
            // a member's NULL is a flag: present or absent
            f.kind = fBool;
            f.isNull = true;
        }
        break;
    case eInteger:
        if (t.values.empty()) {
            f.kind = fInt;
            break;
        }
        [[fallthrough]];  // an integer with named values
    case eEnumerated: {
        std::unique_ptr<SEnumDef> e(new SEnumDef);
        // an element's enumeration is named after its list
        e->name = st.enumName.empty() ? "E" + f.ident + (element ? "_E" : "") : st.enumName;
        e->stem = e->name.substr(1);
        e->internalName = internal;
        e->owner = owner.qualified;
        e->isInteger = t.kind == eInteger;
        e->values = t.values;
        e->oneByte = st.byteEnum;
        e->sign = e->isInteger;
        for (const SEnumValue& v : t.values) {
            e->sign = e->sign || v.value < 0;
        }
        f.kind = fEnum;
        f.enumDef = e.get();
        owner.enums.push_back(std::move(e));
        m_EnumTypes.emplace_back(f.enumDef->Getter(), f.enumDef);
        break;
    }
    case eSequence:
    case eChoice: {
        std::unique_ptr<SNode> n(new SNode);
        n->kind = t.kind == eChoice ? nChoice : nSequence;
        n->top = false;
        n->cls = element ? (inImplicit ? std::string("C_E") : "C_E_" + IdentForm(asnName))
                         : "C_" + f.ident;
        n->qualified = owner.qualified + "::" + n->cls;
        n->user = n->qualified;
        n->internalName = internal;
        n->id = m_NextId++;
        x_Members(t, *n, path);
        f.kind = fRef;
        f.cls = n->qualified;
        owner.nested.push_back(std::move(n));
        break;
    }
    case eSequenceOf:
    case eSetOf: {
        f.kind = fList;
        f.setOf = t.kind == eSetOf;
        f.useSet = st.set;
        f.useVector = !st.set && (st.vector || (m_Module.side.vectorDefault && !st.list));
        std::string elemPath = path + ".E";
        std::string elemInternal = internal + ".E";
        f.elem.reset(new SField(x_Field(*t.element, asnName, elemPath, elemInternal,
                                        owner, true, inImplicit)));
        if (!m_Module.side.paths.count(elemPath)) {
            // the list's own line speaks for its elements too
            f.elem->isUnsigned = st.isUnsigned;
            f.elem->wide = st.wide;
            f.elem->narrow = st.narrow;
            f.elem->stringStore = st.stringStore;
        }
        if (f.elem->kind == fList) {
            x_Fail("a list of lists is not supported", m_Line);
        }
        f.elem->ownedPtr = f.elem->kind == fOctets;
        break;
    }
    case eTypeRef: {
        SResolved r = x_Resolve(t.ref, m_Line);
        const SAsnType& rt = *r.def->type;
        std::string dir = r.module->side.directory;
        std::string stem = ClassStem(r.def->name);
        ECategory category = s_Category(rt);
        if (r.module->side.ns != m_Module.side.ns) {
            // the generated text names other classes unqualified
            x_Fail("'" + t.ref + "' lies in another namespace", m_Line);
        }
        if (rt.kind == eTypeRef && x_IsClassAlias(*r.module, rt)) {
            category = cClass;   // the alias class is a class of its own
        }
        switch (category) {
        case cClass:
            f.kind = fRef;
            f.cls = "C" + stem;
            m_Forwards.insert(f.cls);
            m_SourceIncludes.insert("objects/" + dir + "/" + stem + ".hpp");
            break;
        case cAlias:
            f.kind = fAlias;
            f.aliasObject = true;
            f.cls = "C" + stem;
            m_HeaderIncludes.insert("objects/" + dir + "/" + stem + ".hpp");
            break;
        case cEnum:
            f.kind = fEnum;
            if (rt.kind == eEnumerated) {
                // held as its own type, declared there
                m_HeaderIncludes.insert("objects/" + dir + "/" + stem + "_.hpp");
            }
            break;
        default:
            x_Fail("'" + t.ref + "' cannot be used as a member type", m_Line);
        }
        if (f.kind == fEnum) {
            m_Shared.push_back(s_ModuleEnum(*r.def, *r.module));
            f.enumDef = m_Shared.back().get();
            m_SourceIncludes.insert("objects/" + dir + "/" + stem + "_.hpp");
            m_EnumTypes.emplace_back(f.enumDef->Getter(), f.enumDef);
        }
        break;
    }
    }
    if (f.delay && (f.kind != fRef || element || owner.kind != nSequence)) {
        x_Fail("'" + path + "': only a sequence member held by reference can be delayed",
               m_Line);
    }
    return f;
}

void CBuilder::x_Members(const SAsnType& t, SNode& node, const std::string& path)
{
    std::string prefix = node.top ? node.asnName : node.internalName;
    for (const SAsnMember& m : t.members) {
        SField f = x_Field(*m.type, m.name, path + "." + m.name, prefix + "." + m.name,
                           node, false, false);
        f.optional = m.optional || m.hasDefault;
        if (m.hasDefault) {
            f.hasDefault = true;
            f.defaultExpr = x_Default(f, m.defaultText);
        }
        node.fields.push_back(std::move(f));
    }
}

std::unique_ptr<SNode> CBuilder::Build(const SAsnDefinition& d)
{
    m_Line = d.line;
    std::unique_ptr<SNode> n(new SNode);
    n->asnName = d.name;
    n->cls = "C" + ClassStem(d.name) + "_Base";
    n->qualified = n->cls;
    n->user = "C" + ClassStem(d.name);
    n->id = m_NextId++;
    const SAsnType& t = *d.type;
    switch (s_Category(t)) {
    case cClass:
        if (t.kind == eSequence || t.kind == eChoice) {
            n->kind = t.kind == eChoice ? nChoice : nSequence;
            x_Members(t, *n, d.name);
        } else {
            n->kind = nImplicit;
            n->fields.push_back(x_Field(t, "", d.name, d.name, *n, false, true));
        }
        break;
    case cAlias:
        n->kind = nAlias;
        n->aliasOf = t.kind;
        n->aliasStringStore = m_Module.side.stringStores.count(d.name) != 0;
        break;
    case cEnum:
        n->kind = nEnum;
        n->enums.push_back(s_ModuleEnum(d, m_Module));
        break;
    case cOther:
        if (x_IsClassAlias(m_Module, t)) {
            SResolved r = x_Resolve(t.ref, d.line);
            n->kind = nClassAlias;
            n->aliasClass = "C" + ClassStem(r.def->name);
            m_HeaderIncludes.insert("objects/" + r.module->side.directory + "/" +
                                    ClassStem(r.def->name) + ".hpp");
            break;
        }
        [[fallthrough]];
    default:
        x_Fail("type '" + d.name + "' of this kind is not supported", d.line);
    }
    return n;
}

/////////////////////////////////////////////////////////////////////////////
// Text

class CWriter
{
public:
    CWriter(const SAsnModule& module, CBuilder& b) : m_Module(module), m_B(b) {}

    void Declare(const SNode& n, std::ostream& h, bool outOfClass);
    void Define(const SNode& n, std::ostream& c);
    void EnumValues(const SEnumDef& e, std::ostream& c);

private:
    void x_SequenceDecl(const SNode& n, std::ostream& h);
    void x_ChoiceDecl(const SNode& n, std::ostream& h);
    void x_SequenceDef(const SNode& n, std::ostream& c);
    void x_ChoiceDef(const SNode& n, std::ostream& c);
    void x_TypeInfo(const SNode& n, std::ostream& c);
    std::string x_TypeRef(const SField& f, bool variant);
    std::string x_Slot(const SNode& n, const SField& f, bool isConst) const;

    const SAsnModule& m_Module;
    CBuilder&         m_B;
};

std::string s_Typedef(const SField& f)
{
    return f.ident.empty() ? "Tdata" : "T" + f.ident;
}

void s_EnumDecl(const SEnumDef& e, std::ostream& h, const char* indent, bool member)
{
    // An INTEGER may hold values it gives no name: a fixed underlying type
    // makes every int a valid value of the enumeration.
    h << indent << "enum " << e.name
      << (e.oneByte ? (e.sign ? " : Int1" : " : Uint1") : e.isInteger ? " : int" : "")
      << " {\n";
    for (size_t i = 0;  i < e.values.size();  ++i) {
        h << indent << "    e" << e.stem << "_" << ClassStem(e.values[i].name) << " = "
          << e.values[i].value << (i + 1 < e.values.size() ? "," : "") << "\n";
    }
    h << indent << "};\n";
    h << indent << (member ? "static " : "")
      << "const CEnumeratedTypeValues* GetTypeInfo_enum_" << e.name << "(void);\n";
}

void CWriter::Declare(const SNode& n, std::ostream& h, bool outOfClass)
{
    if (n.kind == nEnum) {
        s_EnumDecl(*n.enums[0], h, "", false);
        return;
    }
    if (n.kind == nClassAlias) {
        // derived from the class itself: the alias is that class in every respect
        h << "class " << n.cls << " : public " << n.aliasClass << "\n{\n"
          << "    typedef " << n.aliasClass << " Tparent;\n"
          << "public:\n"
          << "    " << n.cls << "(void) {}\n"
          << "    static TTypeInfo GetTypeInfo(void);\n"
          << "    virtual TTypeInfo GetThisTypeInfo(void) const;\n"
          << "private:\n"
          << "    " << n.cls << "(const " << n.cls << "&) = delete;\n"
          << "    " << n.cls << "& operator=(const " << n.cls << "&) = delete;\n"
          << "};\n";
        return;
    }
    if (n.kind == nAlias) {
        std::string value, base;
        switch (n.aliasOf) {
        case eInteger: value = "Int4"; base = "CStdAliasBase"; break;
        case eBoolean: value = "bool"; base = "CStdAliasBase"; break;
        case eReal:    value = "double"; base = "CStdAliasBase"; break;
        case eOctetString: value = "std::vector<char>"; base = "CStringAliasBase"; break;
        default:       value = "std::string"; base = "CStringAliasBase"; break;
        }
        h << "class " << n.cls << " : public " << base << "<" << value << ">\n{\n"
          << "    typedef " << base << "<" << value << "> Tparent;\n"
          << "public:\n"
          << "    " << n.cls << "(void) {}\n"
          << "    explicit " << n.cls << "(const " << value << "& value) : Tparent(value) {}\n"
          << "    static TTypeInfo GetTypeInfo(void);\n"
          << "};\n";
        return;
    }
    h << "class " << (outOfClass ? n.qualified : n.cls) << " : public CSerialObject\n{\n"
      << "    typedef CSerialObject Tparent;\n"
      << "public:\n"
      << "    " << n.cls << "(void);\n"
      << "    virtual ~" << n.cls << "(void);\n"
      << "    static TTypeInfo GetTypeInfo(void);\n"
      << "    virtual TTypeInfo GetThisTypeInfo(void) const;\n\n";
    for (const auto& e : n.enums) {
        s_EnumDecl(*e, h, "    ", true);
        h << "\n";
    }
    for (const auto& c : n.nested) {
        h << "    class " << c->cls << ";\n";
    }
    if (!n.nested.empty()) {
        h << "\n";
    }
    if (n.kind == nChoice) {
        x_ChoiceDecl(n, h);
    } else {
        x_SequenceDecl(n, h);
    }
    h << "};\n";
}

void CWriter::x_SequenceDecl(const SNode& n, std::ostream& h)
{
    for (const SField& f : n.fields) {
        h << "    typedef " << s_Cxx(f) << " " << s_Typedef(f) << ";\n";
    }
    h << "\n";
    for (size_t i = 0;  i < n.fields.size();  ++i) {
        const SField& f = n.fields[i];
        const std::string& x = f.ident;
        std::string t = s_Typedef(f);
        h << "    bool IsSet" << x << "(void) const;\n"
          << "    bool CanGet" << x << "(void) const;\n";
        if (f.IsScalar()) {
            h << "    " << t << " Get" << x << "(void) const;\n"
              << "    void Set" << x << "(" << t << " value);\n";
        } else if (f.kind == fRef) {
            h << "    const " << t << "& Get" << x << "(void) const;\n"
              << "    void Set" << x << "(" << t << "& value);\n";
        } else {
            h << "    const " << t << "& Get" << x << "(void) const;\n"
              << "    void Set" << x << "(const " << t << "& value);\n";
        }
        h << "    " << t << "& Set" << x << "(void);\n"
          << "    void Reset" << x << "(void);\n\n";
    }
    if (n.kind == nSequence) {
        h << "    " << (n.top ? "virtual " : "") << "void Reset(void);\n\n";
    }
    h << "private:\n"
      << "    " << n.cls << "(const " << n.cls << "&) = delete;\n"
      << "    " << n.cls << "& operator=(const " << n.cls << "&) = delete;\n\n"
      << "    // two bits a member, also for members held by reference\n"
      << "    [[maybe_unused]] Uint4 m_set_State[" << (n.fields.size() + 15) / 16 << "];\n";
    for (const SField& f : n.fields) {
        std::string member = f.ident.empty() ? "m_data" : "m_" + f.ident;
        if (f.kind == fRef) {
            h << "    CRef<" << s_Typedef(f) << "> " << member << ";\n";
        } else {
            h << "    " << s_Typedef(f) << " " << member << ";\n";
        }
        if (f.delay) {
            h << "    mutable CDelayBuffer m_delay_" << f.ident << ";\n";
        }
    }
}

void CWriter::x_ChoiceDecl(const SNode& n, std::ostream& h)
{
    h << "    enum E_Choice {\n        e_not_set = 0";
    for (const SField& f : n.fields) {
        h << ",\n        e_" << f.ident;
    }
    h << "\n    };\n"
      << "    enum { e_MaxChoice = " << n.fields.size() + 1 << " };\n\n";
    for (const SField& f : n.fields) {
        h << "    typedef " << s_Cxx(f) << " " << s_Typedef(f) << ";\n";
    }
    h << "\n"
      << "    " << (n.top ? "virtual " : "") << "void Reset(void);\n"
      << "    " << (n.top ? "virtual " : "") << "void ResetSelection(void);\n"
      << "    E_Choice Which(void) const { return m_choice; }\n"
      << "    void Select(E_Choice index, EResetVariant reset = eDoResetVariant,\n"
      << "                CObjectMemoryPool* pool = 0);\n"
      << "    void DoSelect(E_Choice index, CObjectMemoryPool* pool = 0);\n"
      << "    static std::string SelectionName(E_Choice index);\n"
      << "    [[noreturn]] void ThrowInvalidSelection(E_Choice index) const;\n\n";
    for (const SField& f : n.fields) {
        const std::string& v = f.ident;
        std::string t = s_Typedef(f);
        h << "    bool Is" << v << "(void) const { return m_choice == e_" << v << "; }\n";
        if (f.kind == fNull) {
            // a NULL variant has no value: selecting it is all there is
            h << "    void Set" << v << "(void);\n\n";
            continue;
        }
        if (f.IsScalar()) {
            h << "    " << t << " Get" << v << "(void) const;\n"
              << "    void Set" << v << "(" << t << " value);\n";
        } else if (f.kind == fRef) {
            h << "    const " << t << "& Get" << v << "(void) const;\n"
              << "    void Set" << v << "(" << t << "& value);\n";
        } else if (f.kind == fList) {
            h << "    const " << t << "& Get" << v << "(void) const;\n";
        } else {
            h << "    const " << t << "& Get" << v << "(void) const;\n"
              << "    void Set" << v << "(const " << t << "& value);\n";
        }
        h << "    " << t << "& Set" << v << "(void);\n\n";
    }
    h << "private:\n"
      << "    " << n.cls << "(const " << n.cls << "&) = delete;\n"
      << "    " << n.cls << "& operator=(const " << n.cls << "&) = delete;\n\n"
      << "    void x_Check(E_Choice index) const\n"
      << "    {\n"
      << "        if (m_choice != index) {\n"
      << "            ThrowInvalidSelection(index);\n"
      << "        }\n"
      << "    }\n\n"
      << "    static const char* const sm_SelectionNames[];\n"
      << "    E_Choice m_choice;\n"
      << "    // the selected variant's value; an object is held as a counted pointer\n"
      << "    std::aligned_union<0, CSerialObject*";
    for (const SField& f : n.fields) {
        if (f.kind != fRef) {
            h << ", " << s_Typedef(f);
        }
    }
    h << ">::type m_Slot;\n";
}

std::string CWriter::x_Slot(const SNode&, const SField& f, bool isConst) const
{
    if (f.kind == fRef) {
        return std::string("(*reinterpret_cast<CSerialObject*") + (isConst ? " const" : "") +
            "*>(&m_Slot))";
    }
    return std::string("(*reinterpret_cast<") + (isConst ? "const " : "") + s_Typedef(f) +
        "*>(&m_Slot))";
}

std::string CWriter::x_TypeRef(const SField& f, bool variant)
{
    switch (f.kind) {
    case fEnum: {
        size_t k = 0;
        while (k < m_B.m_EnumTypes.size() && m_B.m_EnumTypes[k].second != f.enumDef) {
            ++k;
        }
        return "CTypeRef(&s_EnumType_" + std::to_string(k) + ")";
    }
    case fAlias:
        return "CTypeRef(&" + f.cls + "::GetTypeInfo)";
    case fNull:
        return "CTypeRef(&CStdTypeInfo<bool>::GetTypeInfoNullBool)";
    case fRef:
        if (variant) {
            return "CTypeRef(&" + f.cls + "::GetTypeInfo)";
        }
        return "CTypeRef(&CRefTypeInfo<" + f.cls + ">::GetTypeInfo, CTypeRef(&" +
            f.cls + "::GetTypeInfo))";
    case fList: {
        std::string elem = x_TypeRef(*f.elem, false);
        if (f.elem->ownedPtr) {
            elem = "CTypeRef(&CPointerTypeInfo::GetTypeInfo, " + elem + ")";
        }
        if (f.useSet) {
            // the set keeps its values ordered and distinct, so the kind of
            // list is moot; repeated values read collapse
            return "CTypeRef(&CStlClassInfo_distinct_set<" + s_ElementCxx(*f.elem) +
                ">::GetTypeInfo, " + elem + ")";
        }
        return std::string("CTypeRef(&") + (f.useVector ? "CStlClassInfo_vector<" :
                                            "CStlClassInfo_list<") +
            s_ElementCxx(*f.elem) + ">::" + (f.setOf ? "GetSetTypeInfo" : "GetTypeInfo") +
            ", " + elem + ")";
    }
    default:
        return "CTypeRef(" + s_StdGetter(f) + ")";
    }
}

void CWriter::EnumValues(const SEnumDef& e, std::ostream& c)
{
    c << "const CEnumeratedTypeValues* " << e.Getter() << "(void)\n{\n"
      << "    static std::atomic<const CEnumeratedTypeValues*> s_Values(0);\n"
      << "    const CEnumeratedTypeValues* values = s_Values.load(std::memory_order_acquire);\n"
      << "    if (values) {\n        return values;\n    }\n"
      << "    CMutexGuard guard(GetTypeInfoMutex());\n"
      << "    values = s_Values.load(std::memory_order_relaxed);\n"
      << "    if (values) {\n        return values;\n    }\n"
      << "    CEnumeratedTypeValues* v = new CEnumeratedTypeValues("
      << s_CxxString(e.owner.empty() ? e.typeName : "") << ", "
      << (e.isInteger ? "true" : "false")
      << ");\n"
      << "    RegisterEnumTypeValuesObject(v);\n";
    if (!e.owner.empty()) {
        size_t dot = e.internalName.rfind('.');
        c << "    SetInternalName(v, " << s_CxxString(e.internalName.substr(0, dot)) << ", "
          << s_CxxString(e.internalName.substr(dot + 1)) << ");\n";
    }
    c << "    SetModuleName(v, " << s_CxxString(m_Module.name) << ");\n";
    for (const SEnumValue& val : e.values) {
        c << "    v->AddValue(" << s_CxxString(val.name) << ", " << val.value << ");\n";
    }
    c << "    s_Values.store(v, std::memory_order_release);\n"
      << "    return v;\n}\n\n";
}

void CWriter::x_TypeInfo(const SNode& n, std::ostream& c)
{
    std::string h = "CClassInfoHelper<" + n.user + ">";
    c << "TTypeInfo " << n.qualified << "::GetTypeInfo(void)\n{\n"
      << "    static std::atomic<TTypeInfo> s_Info(0);\n"
      << "    TTypeInfo info = s_Info.load(std::memory_order_acquire);\n"
      << "    if (info) {\n        return info;\n    }\n"
      << "    CMutexGuard guard(GetTypeInfoMutex());\n"
      << "    info = s_Info.load(std::memory_order_relaxed);\n"
      << "    if (info) {\n        return info;\n    }\n";
    if (n.kind == nClassAlias) {
        c << "    CAliasTypeInfo* type = new CAliasTypeInfo(" << s_CxxString(n.asnName)
          << ", " << n.aliasClass << "::GetTypeInfo());\n"
          << "    RegisterTypeInfoObject(type);\n"
          << "    SetModuleName(type, " << s_CxxString(m_Module.name) << ");\n"
          << "    type->SetDataOffset(0);\n"
          << "    type->SetCreateFunction(&" << h << "::Create);\n";
    } else if (n.kind == nAlias) {
        std::string prim;
        switch (n.aliasOf) {
        case eInteger:    prim = "int"; break;
        case eBoolean:    prim = "bool"; break;
        case eReal:       prim = "double"; break;
        case eUtf8String: prim = "utf8_string_type"; break;
        case eOctetString: prim = "std::vector<char>"; break;
        default:          prim = "std::string"; break;
        }
        c << "    CAliasTypeInfo* type = new CAliasTypeInfo(" << s_CxxString(n.asnName)
          << ", CStdTypeInfo<" << prim << ">::"
          << (n.aliasStringStore ? "GetTypeInfoStringStore" : "GetTypeInfo") << "());\n"
          << "    RegisterTypeInfoObject(type);\n"
          << "    SetModuleName(type, " << s_CxxString(m_Module.name) << ");\n"
          << "    type->SetDataOffset(0);\n"
          << "    type->SetCreateFunction(&" << h << "::Create);\n";
    } else {
        std::string name = n.top ? s_CxxString(n.asnName) : "\"\"";
        if (n.kind == nChoice) {
            c << "    CChoiceTypeInfo* type = CClassInfoHelperBase::CreateChoiceInfo(\n"
              << "        " << name << ", sizeof(" << n.user
              << "), static_cast<const CObject*>(0),\n"
              << "        &" << h << "::CreateCObject, typeid(" << n.user << "),\n"
              << "        &" << h << "::WhichChoice, &" << h << "::SelectChoice,\n"
              << "        &" << h << "::ResetChoice);\n";
        } else {
            c << "    CClassTypeInfo* type = CClassInfoHelperBase::CreateClassInfo(\n"
              << "        " << name << ", sizeof(" << n.user
              << "), static_cast<const CObject*>(0),\n"
              << "        &" << h << "::CreateCObject, typeid(" << n.user << "),\n"
              << "        &" << h << "::GetTypeId);\n";
        }
        c << "    RegisterTypeInfoObject(type);\n";
        if (n.top && m_Module.side.postRead.count(n.asnName)) {
            c << "    SetPostRead(type, [](TTypeInfo, TObjectPtr object) {\n"
              << "        static_cast<" << n.user << "*>(object)->PostRead();\n    });\n";
        }
        if (n.kind == nImplicit) {
            c << "    type->SetImplicit();\n";
        }
        if (!n.top) {
            size_t dot = n.internalName.rfind('.');
            c << "    SetInternalName(type, " << s_CxxString(n.internalName.substr(0, dot))
              << ", " << s_CxxString(n.internalName.substr(dot + 1)) << ");\n";
        }
        c << "    SetModuleName(type, " << s_CxxString(m_Module.name) << ");\n";
        for (const SField& f : n.fields) {
            if (n.kind == nChoice) {
                c << "    {\n        CVariantInfo* v = AddVariant(type, "
                  << s_CxxString(f.asnName) << ", s_Offset(offsetof(" << n.qualified
                  << ", m_Slot)), " << x_TypeRef(f, true) << ");\n";
                if (f.kind == fRef) {
                    c << "        v->SetObjectPointer();\n";
                } else {
                    c << "        (void) v;\n";
                }
                c << "    }\n";
                continue;
            }
            std::string member = f.ident.empty() ? "m_data" : "m_" + f.ident;
            c << "    {\n        CMemberInfo* m = AddMember(type, " << s_CxxString(f.asnName)
              << ", s_Offset(offsetof(" << n.qualified << ", " << member << ")), "
              << x_TypeRef(f, false) << ");\n";
            if (f.hasDefault) {
                c << "        m->SetDefault(new " << s_Typedef(f) << "(" << f.defaultExpr
                  << "));\n";
            }
            if (f.delay) {
                c << "        m->SetDelayBuffer(reinterpret_cast<CDelayBuffer*>(offsetof("
                  << n.qualified << ", m_delay_" << f.ident << ")));\n";
            } else if (f.kind != fRef) {
                c << "        m->SetSetFlag(reinterpret_cast<const Uint4*>(offsetof("
                  << n.qualified << ", m_set_State)));\n";
            }
            if (f.optional) {
                c << "        m->SetOptional();\n";
            }
            if (f.kind == fRef && !f.optional && !f.delay) {
                c << "        (void) m;\n";
            }
            c << "    }\n";
        }
    }
    c << "    type->SetCodeVersion(21700);\n"
      << "    type->SetDataSpec(1);\n";
    if (n.kind == nChoice) {
        c << "    type->AdjustChoiceTypeInfoFunctions();\n";
    }
    if (n.kind != nAlias && n.kind != nClassAlias) {
        c << "    type->AssignItemsTags();\n";
    }
    // no reader sees the description before its hooks are in place
    if (n.top && m_Module.side.readHooks.count(n.asnName)) {
        c << "    " << n.user << "::InstallReadHooks(type);\n";
    }
    c << "    s_Info.store(type, std::memory_order_release);\n"
      << "    return type;\n}\n\n";
}

void CWriter::x_SequenceDef(const SNode& n, std::ostream& c)
{
    const std::string& q = n.qualified;
    c << q << "::" << n.cls << "(void)\n    : m_set_State()";
    for (const SField& f : n.fields) {
        std::string member = f.ident.empty() ? "m_data" : "m_" + f.ident;
        if (f.hasDefault) {
            c << ",\n      " << member << "(" << f.defaultExpr << ")";
        } else if (f.IsScalar()) {
            c << ",\n      " << member << "(" << s_Typedef(f) << "(0))";
        }
    }
    c << "\n{\n";
    bool any = false;
    for (const SField& f : n.fields) {
        any = any || (f.kind == fRef && !f.optional);
    }
    if (any) {
        // readers fill the members of an object made in their pool
        c << "    if (!IsAllocatedInPool()) {\n";
        for (const SField& f : n.fields) {
            if (f.kind == fRef && !f.optional) {
                c << "        Reset" << f.ident << "();\n";
            }
        }
        c << "    }\n";
    }
    c << "}\n\n" << q << "::~" << n.cls << "(void)\n{\n";
    for (const SField& f : n.fields) {
        if (f.kind == fList && f.elem->ownedPtr) {
            c << "    for (auto* p : m_" << f.ident << ") {\n        delete p;\n    }\n";
        }
    }
    c << "}\n\n";
    for (size_t i = 0;  i < n.fields.size();  ++i) {
        const SField& f = n.fields[i];
        const std::string& x = f.ident;
        std::string t = s_Typedef(f);
        std::string m = x.empty() ? "m_data" : "m_" + x;
        std::string word = "m_set_State[" + std::to_string(i / 16) + "]";
        unsigned shift = unsigned(2 * (i % 16));
        std::string both = "(Uint4(3) << " + std::to_string(shift) + ")";
        std::string low = "(Uint4(1) << " + std::to_string(shift) + ")";
        // IsSet / CanGet
        c << "bool " << q << "::IsSet" << x << "(void) const\n{\n";
        if (f.kind == fRef) {
            c << "    return " << (f.delay ? "m_delay_" + x + ".Delayed()  ||  " : "")
              << m << ".NotEmpty();\n}\n\n";
        } else {
            c << "    return (" << word << " & " << both << ") != 0;\n}\n\n";
        }
        c << "bool " << q << "::CanGet" << x << "(void) const\n{\n";
        if ((f.kind == fRef && !f.optional) || f.kind == fList || f.hasDefault) {
            c << "    return true;\n}\n\n";
        } else {
            c << "    return IsSet" << x << "();\n}\n\n";
        }
        // Get
        if (f.kind == fRef) {
            c << "const " << q << "::" << t << "& " << q << "::Get" << x << "(void) const\n{\n";
            if (f.delay) {
                c << "    m_delay_" << x << ".Update();\n";
            }
            if (f.optional) {
                c << "    if (!CanGet" << x << "()) {\n        ThrowUnassigned(" << i
                  << ");\n    }\n    return *" << m << ";\n}\n\n";
            } else {
                // an object made in a reader's pool may lack it; a shared
                // empty one is returned rather than changing a const object
                c << "    if (" << m << ".Empty()) {\n"
                  << "        static const " << t << "* s_Empty = new " << t << ";\n"
                  << "        return *s_Empty;\n    }\n"
                  << "    return *" << m << ";\n}\n\n";
            }
            c << "void " << q << "::Set" << x << "(" << t << "& value)\n{\n";
            if (f.delay) {
                c << "    m_delay_" << x << ".Forget();\n";
            }
            c << "    " << m << ".Reset(&value);\n}\n\n";
            c << q << "::" << t << "& " << q << "::Set" << x << "(void)\n{\n";
            if (f.delay) {
                c << "    m_delay_" << x << ".Update();\n";
            }
            c << "    if (" << m << ".Empty()) {\n        " << m << ".Reset(new " << t
              << ");\n    }\n    return *" << m << ";\n}\n\n";
            c << "void " << q << "::Reset" << x << "(void)\n{\n";
            if (f.delay) {
                c << "    m_delay_" << x << ".Forget();\n";
            }
            if (f.optional) {
                c << "    " << m << ".Reset();\n}\n\n";
            } else {
                c << "    if (" << m << ".Empty()) {\n        " << m << ".Reset(new " << t
                  << ");\n    } else {\n        " << m << "->Reset();\n    }\n}\n\n";
            }
            continue;
        }
        if (f.IsScalar()) {
            c << q << "::" << t << " " << q << "::Get" << x << "(void) const\n{\n";
        } else {
            c << "const " << q << "::" << t << "& " << q << "::Get" << x << "(void) const\n{\n";
        }
        c << "    if (!CanGet" << x << "()) {\n        ThrowUnassigned(" << i << ");\n    }\n"
          << "    return " << m << ";\n}\n\n";
        if (f.IsScalar()) {
            c << "void " << q << "::Set" << x << "(" << t << " value)\n{\n";
        } else {
            c << "void " << q << "::Set" << x << "(const " << t << "& value)\n{\n";
        }
        if (f.kind == fList && f.elem->ownedPtr) {
            c << "    if (&value == &" << m << ") {\n        return;\n    }\n"
              << "    Reset" << x << "();\n"
              << "    for (auto* p : value) {\n        " << m << ".push_back(p ? new "
              << s_Cxx(*f.elem) << "(*p) : 0);\n    }\n";
        } else {
            c << "    " << m << " = value;\n";
        }
        c << "    " << word << " |= " << both << ";\n}\n\n";
        c << q << "::" << t << "& " << q << "::Set" << x << "(void)\n{\n"
          << "    if ((" << word << " & " << both << ") == 0) {\n"
          << "        " << word << " |= " << low << ";\n    }\n"
          << "    return " << m << ";\n}\n\n";
        c << "void " << q << "::Reset" << x << "(void)\n{\n";
        if (f.kind == fList && f.elem->ownedPtr) {
            c << "    for (auto* p : " << m << ") {\n        delete p;\n    }\n";
        }
        if (f.hasDefault) {
            c << "    " << m << " = " << f.defaultExpr << ";\n";
        } else if (f.IsScalar()) {
            c << "    " << m << " = " << t << "(0);\n";
        } else if (f.kind == fAlias) {
            c << "    " << m << " = " << t << "();\n";
        } else {
            c << "    " << m << ".clear();\n";
        }
        c << "    " << word << " &= ~" << both << ";\n}\n\n";
    }
    if (n.kind == nSequence) {
        c << "void " << q << "::Reset(void)\n{\n";
        for (const SField& f : n.fields) {
            c << "    Reset" << f.ident << "();\n";
        }
        c << "}\n\n";
    }
}

void CWriter::x_ChoiceDef(const SNode& n, std::ostream& c)
{
    const std::string& q = n.qualified;
    c << "const char* const " << q << "::sm_SelectionNames[] = {\n    \"not set\"";
    for (const SField& f : n.fields) {
        c << ",\n    " << s_CxxString(f.asnName);
    }
    c << "\n};\n\n"
      << q << "::" << n.cls << "(void)\n    : m_choice(e_not_set)\n{\n}\n\n"
      << q << "::~" << n.cls << "(void)\n{\n    Reset();\n}\n\n"
      << "void " << q << "::Reset(void)\n{\n"
      << "    if (m_choice != e_not_set) {\n        ResetSelection();\n    }\n}\n\n"
      << "void " << q << "::ResetSelection(void)\n{\n    switch (m_choice) {\n";
    for (const SField& f : n.fields) {
        if (f.IsScalar() || f.kind == fNull) {
            continue;
        }
        c << "    case e_" << f.ident << ":\n";
        if (f.kind == fRef) {
            c << "        " << x_Slot(n, f, false) << "->RemoveReference();\n";
        } else {
            if (f.kind == fList && f.elem->ownedPtr) {
                c << "        for (auto* p : " << x_Slot(n, f, false)
                  << ") {\n            delete p;\n        }\n";
            }
            c << "        reinterpret_cast<" << s_Typedef(f) << "*>(&m_Slot)->~"
              << s_Typedef(f) << "();\n";
        }
        c << "        break;\n";
    }
    c << "    default:\n        break;\n    }\n    m_choice = e_not_set;\n}\n\n";
    c << "void " << q << "::DoSelect(E_Choice index, CObjectMemoryPool* pool)\n{\n"
      << "    switch (index) {\n";
    for (const SField& f : n.fields) {
        c << "    case e_" << f.ident << ":\n";
        if (f.kind == fRef) {
            c << "        {\n            " << s_Typedef(f) << "* p = pool ? new (pool) "
              << s_Typedef(f) << " : new " << s_Typedef(f) << ";\n"
              << "            p->AddReference();\n"
              << "            " << x_Slot(n, f, false) << " = p;\n        }\n";
        } else if (f.IsScalar() || f.kind == fNull) {
            c << "        " << x_Slot(n, f, false) << " = " << s_Typedef(f) << "(0);\n";
        } else {
            c << "        new (&m_Slot) " << s_Typedef(f) << "();\n";
        }
        c << "        break;\n";
    }
    c << "    default:\n        break;\n    }\n    (void) pool;\n    m_choice = index;\n}\n\n"
      << "void " << q << "::Select(E_Choice index, EResetVariant reset, "
         "CObjectMemoryPool* pool)\n{\n"
      << "    if (reset == eDoNotResetVariant  &&  m_choice == index) {\n"
      << "        return;\n    }\n"
      << "    if (m_choice != e_not_set) {\n        ResetSelection();\n    }\n"
      << "    DoSelect(index, pool);\n}\n\n"
      << "std::string " << q << "::SelectionName(E_Choice index)\n{\n"
      << "    return CInvalidChoiceSelection::GetName(size_t(index), sm_SelectionNames,\n"
      << "        sizeof(sm_SelectionNames) / sizeof(sm_SelectionNames[0]));\n}\n\n"
      << "void " << q << "::ThrowInvalidSelection(E_Choice index) const\n{\n"
      << "    throw CInvalidChoiceSelection(DIAG_COMPILE_INFO, GetTypeInfo(), size_t(m_choice),\n"
      << "        size_t(index), sm_SelectionNames,\n"
      << "        sizeof(sm_SelectionNames) / sizeof(sm_SelectionNames[0]));\n}\n\n";
    for (const SField& f : n.fields) {
        const std::string& v = f.ident;
        std::string t = s_Typedef(f);
        if (f.kind == fRef) {
            c << "const " << q << "::" << t << "& " << q << "::Get" << v << "(void) const\n{\n"
              << "    x_Check(e_" << v << ");\n"
              << "    return *static_cast<const " << t << "*>(" << x_Slot(n, f, true)
              << ");\n}\n\n"
              << "void " << q << "::Set" << v << "(" << t << "& value)\n{\n"
              << "    if (m_choice == e_" << v << "  &&  " << x_Slot(n, f, false)
              << " == &value) {\n        return;\n    }\n"
              << "    value.AddReference();\n"
              << "    Reset();\n"
              << "    " << x_Slot(n, f, false) << " = &value;\n"
              << "    m_choice = e_" << v << ";\n}\n\n"
              << q << "::" << t << "& " << q << "::Set" << v << "(void)\n{\n"
              << "    Select(e_" << v << ", eDoNotResetVariant);\n"
              << "    return *static_cast<" << t << "*>(" << x_Slot(n, f, false)
              << ");\n}\n\n";
            continue;
        }
        if (f.kind == fNull) {
            c << "void " << q << "::Set" << v << "(void)\n{\n"
              << "    Select(e_" << v << ", eDoNotResetVariant);\n}\n\n";
            continue;
        }
        if (f.IsScalar()) {
            c << q << "::" << t << " " << q << "::Get" << v << "(void) const\n{\n";
        } else {
            c << "const " << q << "::" << t << "& " << q << "::Get" << v << "(void) const\n{\n";
        }
        c << "    x_Check(e_" << v << ");\n    return " << x_Slot(n, f, true) << ";\n}\n\n";
        if (f.kind != fList) {
            if (f.IsScalar()) {
                c << "void " << q << "::Set" << v << "(" << t << " value)\n{\n";
            } else {
                c << "void " << q << "::Set" << v << "(const " << t << "& value)\n{\n";
            }
            c << "    Select(e_" << v << ", eDoNotResetVariant);\n"
              << "    " << x_Slot(n, f, false) << " = value;\n}\n\n";
        }
        c << q << "::" << t << "& " << q << "::Set" << v << "(void)\n{\n"
          << "    Select(e_" << v << ", eDoNotResetVariant);\n"
          << "    return " << x_Slot(n, f, false) << ";\n}\n\n";
    }
}

void CWriter::Define(const SNode& n, std::ostream& c)
{
    for (const auto& e : n.enums) {
        EnumValues(*e, c);
    }
    if (n.kind == nEnum) {
        return;
    }
    x_TypeInfo(n, c);
    if (n.kind == nAlias) {
        return;
    }
    c << "TTypeInfo " << n.qualified << "::GetThisTypeInfo(void) const\n{\n"
      << "    return GetTypeInfo();\n}\n\n";
    if (n.kind == nClassAlias) {
        return;
    }
    if (n.kind == nChoice) {
        x_ChoiceDef(n, c);
    } else {
        x_SequenceDef(n, c);
    }
    for (const auto& child : n.nested) {
        Define(*child, c);
    }
}

void s_DeclareNested(CWriter& w, const SNode& n, std::ostream& h)
{
    for (const auto& child : n.nested) {
        h << "\n";
        w.Declare(*child, h, true);
        s_DeclareNested(w, *child, h);
    }
}

void s_Put(TFiles& files, const std::string& name, const std::string& text)
{
    files[name] = text;
}

const char* const kBanner =
    "// Generated by the data-object generator from the module text; do not edit.\n";

/// The namespaces that hold the module's classes, opened and closed.
std::string s_OpenNamespace(const SAsnModule& module)
{
    std::string s = "namespace vorn {\nnamespace objects {\n";
    if (!module.side.ns.empty()) {
        s += "namespace " + module.side.ns + " {\n";
    }
    return s + "\n";
}

std::string s_CloseNamespace(const SAsnModule& module)
{
    std::string s;
    if (!module.side.ns.empty()) {
        s += "} // namespace " + module.side.ns + "\n";
    }
    return s + "} // namespace objects\n} // namespace vorn\n";
}

} // namespace

TFiles WriteModule(const SAsnModule& module, const TModules& all)
{
    TFiles files;
    const std::string open = s_OpenNamespace(module);
    const std::string close = s_CloseNamespace(module);
    const std::string& dir = module.side.directory;
    std::string inc = "include/objects/" + dir + "/";
    std::string src = "src/objects/" + dir + "/";
    std::vector<std::pair<std::string, std::string>> registered;  // class, type

    for (const SAsnDefinition& d : module.definitions) {
        CBuilder b(module, all);
        std::unique_ptr<SNode> node = b.Build(d);
        CWriter w(module, b);
        std::string base = ClassStem(d.name) + "_";
        std::string guard = s_Guard("OBJECTS_" + dir + "_" + base + "_HPP");

        std::ostringstream h;
        h << "#ifndef " << guard << "\n#define " << guard << "\n\n" << kBanner << "\n"
          << "#include <serial/serialbase.hpp>\n"
          << "#include <serial/impl/aliasinfo.hpp>\n"
          << "#include <serial/enumvalues.hpp>\n";
        if (module.side.paths.size()) {
            h << "#include <serial/delaybuf.hpp>\n";
        }
        h << "#include <list>\n#include <set>\n#include <string>\n#include <type_traits>\n"
             "#include <vector>\n";
        for (const std::string& i : b.m_HeaderIncludes) {
            h << "#include <" << i << ">\n";
        }
        h << "\n" << open;
        for (const std::string& f : b.m_Forwards) {
            h << "class " << f << ";\n";
        }
        if (!b.m_Forwards.empty()) {
            h << "\n";
        }
        w.Declare(*node, h, false);
        s_DeclareNested(w, *node, h);
        h << "\n" << close << "\n#endif\n";
        s_Put(files, inc + base + ".hpp", h.str());

        std::ostringstream c;
        c << kBanner << "\n"
          << "// Offsets of members are taken from classes that are not standard-layout.\n"
          << "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n"
          << "#include <objects/" << dir << "/" << ClassStem(d.name)
          << (node->kind == nEnum ? "_" : "") << ".hpp>\n";
        for (const std::string& i : b.m_SourceIncludes) {
            c << "#include <" << i << ">\n";
        }
        c << "#include <serial/serialimpl.hpp>\n"
          << "#include <serial/exception.hpp>\n"
          << "#include <serial/impl/choice.hpp>\n"
          << "#include <serial/impl/classinfo.hpp>\n"
          << "#include <serial/impl/enumerated.hpp>\n"
          << "#include <serial/impl/hookdata.hpp>\n"
          << "#include <serial/impl/stdtypes.hpp>\n"
          << "#include <serial/impl/stltypes.hpp>\n"
          << "#include <atomic>\n#include <cstddef>\n#include <typeinfo>\n\n"
          << open;
        if (node->kind != nEnum && node->kind != nAlias && node->kind != nClassAlias) {
            c << "namespace {\n\ninline const void* s_Offset(size_t offset)\n{\n"
              << "    return reinterpret_cast<const void*>(offset);\n}\n\n";
            for (size_t k = 0;  k < b.m_EnumTypes.size();  ++k) {
                const SEnumDef* e = b.m_EnumTypes[k].second;
                c << "TTypeInfo s_EnumType_" << k << "(void)\n{\n"
                  << "    static TTypeInfo info = new CEnumeratedTypeInfo(sizeof("
                  << e->Storage() << "), " << e->Getter() << "(), "
                  << (e->sign ? "true" : "false") << ");\n    return info;\n}\n\n";
            }
            c << "} // namespace\n\n";
        }
        w.Define(*node, c);
        c << close;
        s_Put(files, src + base + ".cpp", c.str());

        if (node->kind != nEnum && module.side.userClasses.count(d.name)) {
            // Hand-written in the source tree, whose include directory comes
            // first.  A stand-in replaces the default class of an earlier
            // run, so that the build sees the header change and recompiles
            // what included it.
            std::string name = "objects/" + dir + "/" + ClassStem(d.name) + ".hpp";
            s_Put(files, "include/" + name,
                  kBanner + std::string("// The class is hand-written in the source tree.\n\n")
                  + "#error \"" + name
                  + ": the hand-written header must come first on the include path\"\n");
        } else if (node->kind != nEnum) {
            std::string ug = s_Guard("OBJECTS_" + dir + "_" + ClassStem(d.name) + "_HPP");
            std::ostringstream u;
            u << "#ifndef " << ug << "\n#define " << ug << "\n\n" << kBanner
              << "// The type has no behaviour of its own.\n\n"
              << "#include <objects/" << dir << "/" << base << ".hpp>\n\n"
              << open
              << "class " << node->user << " : public " << node->cls << "\n{\n"
              << "    typedef " << node->cls << " Tparent;\npublic:\n"
              << "    " << node->user << "(void) {}\n";
            if (node->kind == nAlias) {
                u << "    explicit " << node->user << "(const Tparent::TPrimitive& value)\n"
                  << "        : Tparent(value) {}\n";
            } else {
                u << "    ~" << node->user << "(void) {}\nprivate:\n"
                  << "    " << node->user << "(const " << node->user << "&) = delete;\n"
                  << "    " << node->user << "& operator=(const " << node->user
                  << "&) = delete;\n";
            }
            u << "};\n\n" << close << "\n#endif\n";
            s_Put(files, inc + ClassStem(d.name) + ".hpp", u.str());
        }
        if (node->kind != nEnum && node->kind != nAlias && node->kind != nClassAlias) {
            registered.emplace_back(node->user, ClassStem(d.name));
        }
    }

    // the module's registration visits its classes in the order of the text
    std::string fn = ClassStem(module.name) + "_RegisterModuleClasses";
    const std::string& stem = module.FileStem();
    std::string guard = s_Guard("OBJECTS_" + dir + "_" + stem + "___HPP");
    std::ostringstream mh;
    mh << "#ifndef " << guard << "\n#define " << guard << "\n\n" << kBanner
       << "// Module " << module.name << ".\n\n"
       << open
       << "/// Builds the type descriptions of all classes of the module.\n"
       << "void " << fn << "(void);\n\n"
       << close << "\n#endif\n";
    s_Put(files, inc + stem + "__.hpp", mh.str());
    std::ostringstream mc;
    mc << kBanner << "\n#include <objects/" << dir << "/" << stem << "__.hpp>\n";
    for (const auto& r : registered) {
        mc << "#include <objects/" << dir << "/" << r.second << ".hpp>\n";
    }
    mc << "\n" << open << "void " << fn << "(void)\n{\n";
    for (const auto& r : registered) {
        mc << "    " << r.first << "::GetTypeInfo();\n";
    }
    mc << "}\n\n" << close;
    s_Put(files, src + stem + "__.cpp", mc.str());
    return files;
}

} // namespace datagen
