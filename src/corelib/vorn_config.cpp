/*
 * Turns a registry into a tree of parameters and answers driver settings from it. The conversion
 * adds a node per section, notes include and sub-node requests beside the tree, expands them once
 * all sections are there, removes the sections that were moved under others, and applies name
 * overrides last. Lookups then search only the children directly under the root of the tree that
 * the object holds. The typed getters take the text from the string lookup, convert it, and share
 * one policy for bad values: throw, or fall back to the default.
 */
#include <corelib/vorn_config.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace vorn {

// Subcode 1 is for clashing synonyms, and 2 to 5 belong to the int, data size, bool and double
// getters, so a new post needs a subcode of its own.
static const int kConfigErrCode = 102;

//////////////////////////////////////////////////////////////////////////////
// Building the tree

const char* CConfigException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eParameterMissing: return "eParameterMissing";
    case eSynonymDuplicate: return "eSynonymDuplicate";
    case eInvalidParameter: return "eInvalidParameter";
    default:                return CException::GetErrCodeString();
    }
}

namespace {

typedef CConfig::TParamTree TParamTree;
typedef TParamTree::TValueType TParamPair;
// Pending requests, keyed by node address: the paths of the sections whose contents the node is to
// receive. A copied node has a new address and so no entry here, which is why a section must be
// expanded before it is copied.
typedef std::map<const TParamTree*, std::list<std::string> > TIncludes;

std::list<std::string> s_SplitPath(const std::string& path)
{
    std::list<std::string> ids;
    NStr::Split(path, "/", ids, NStr::fSplit_Merge | NStr::fSplit_SkipLeading
                | NStr::fSplit_DropEmpty);
    return ids;
}

// Commas, semicolons and white space all separate, so "a, b;c" gives three items.
std::list<std::string> s_SplitList(const std::string& value)
{
    std::list<std::string> items;
    NStr::Split(value, ",; \t\n\r", items, NStr::fSplit_Merge
                | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    return items;
}

// An empty path never enters the loop and returns the root itself, so callers must be ready for
// that as well as for null.
const TParamTree* s_FindSubNode(const TParamTree& root,
                                     const std::string& path)
{
    const TParamTree* node = &root;
    for (const std::string& id : s_SplitPath(path)) {
        node = node->FindChild(id);
        if ( !node ) {
            return 0;
        }
    }
    return node;
}

// Merges `src`'s children into `dst`; what `dst` has already stays.
void s_IncludeNode(TParamTree& dst, const TParamTree& src)
{
    for (const auto& c : src.GetChildren()) {
        TParamTree* existing = dst.FindChild(c->GetKey());
        if (existing) {
            // Only children are merged, so an entry set on both sides keeps the value in `dst`:
            // with timeout=5 there, and timeout=9 and retry=2 in `src`, the result is timeout=5
            // and retry=2.
            s_IncludeNode(*existing, *c);
        } else {
            // A copy is added rather than the node itself, since other nodes may include `src`
            // too.
            dst.AddNode(new TParamTree(*c));
        }
    }
}

// Climbs from `node` to the root by the parent links; true also when both are the same node.
bool s_IsAncestorOrSelf(const TParamTree* maybe, const TParamTree* node)
{
    for (const TParamTree* n = node; n; n = n->GetParent()) {
        if (n == maybe) {
            return true;
        }
    }
    return false;
}

void s_ExpandSubNodes(const TParamTree& root, TParamTree& node,
                      TIncludes& includes, int depth)
{
    // A chain of includes longer than any tree could need is a cycle
    // through sibling sections; stop there.
    if (depth > 64) {
        return;
    }
    TIncludes::iterator inc = includes.find(&node);
    if (inc != includes.end()) {
        std::list<std::string> paths;
        // The request leaves the map before the recursion, so it is handled once even if a chain
        // of includes leads back to this node.
        paths.swap(inc->second);
        includes.erase(inc);
        for (const std::string& path : paths) {
            const TParamTree* found = s_FindSubNode(root, path);
            // A path that names no section is passed over. So is one naming this node or a section
            // around it, since copying an ancestor into its own descendant would nest the tree in
            // itself.
            if ( !found  ||  s_IsAncestorOrSelf(found, &node) ) {
                continue;
            }
            // The source is expanded first because s_IncludeNode() copies its children as they are
            // at that moment, and the copies have no requests of their own in the map.
            s_ExpandSubNodes(root, const_cast<TParamTree&>(*found),
                             includes, depth + 1);
            // Paths are merged in the order listed and existing values stay, so the first section
            // to supply an entry wins.
            s_IncludeNode(node, *found);
        }
    }
    for (const auto& c : node.GetChildren()) {
        // Depth counts steps down the tree as well as steps from include to include.
        s_ExpandSubNodes(root, *c, includes, depth + 1);
    }
}

// Each ".NodeName" node gives its value to its parent as the parent's id,
// then all of them go.
void s_Rename(TParamTree& root)
{
    // Nodes are gathered first and removed after the walk, as removing them during it would change
    // the tree under the traversal.
    std::vector<TParamTree*> names;
    TreeDepthFirstTraverse(root, [&names](TParamTree& node) {
        TParamTree* parent = node.GetParent();
        if (parent  &&  NStr::CompareNocase(node.GetKey(), ".NodeName") == 0) {
            // An empty name leaves the parent's id as it was, but its node is still removed.
            if ( !node.GetValue().value.empty() ) {
                parent->GetValue().id = node.GetValue().value;
            }
            names.push_back(&node);
        }
    });
    for (TParamTree* n : names) {
        n->GetParent()->RemoveNode(n);
    }
}

} // namespace

// The caller owns the returned tree. The steps depend on their order: requests are expanded only
// when all sections have nodes, so a section may include a later one; moved sections go only after
// their users have copied them; renaming is last because paths use the original ids. For example,
// section "db" with .SubNode = "drivers/alpha" gets a child "alpha" filled from that section, and
// the node at "drivers/alpha" is then removed.
CConfig::TParamTree* CConfig::ConvertRegToTree(const IRegistry& reg)
{
    const IRegistry::TFlags kFlags = IRegistry::fAllLayers | IRegistry::fWithAuxiliary;
    std::unique_ptr<TParamTree> root(new TParamTree);
    std::list<std::string> section_list;
    reg.EnumerateSections(&section_list, kFlags);
    // The set drops repeated names and sorts the rest, so "a" comes before "a/b" and its node
    // exists by the time the longer path is followed.
    std::set<std::string> sections(section_list.begin(), section_list.end());
    TIncludes includes;
    std::set<std::string> to_remove;
    for (const std::string& section : sections) {
        TParamTree* node = section.find('/') == std::string::npos
            ? root->AddNode(TParamPair(section, std::string()))
            : root->FindOrCreateNode(s_SplitPath(section));
        std::list<std::string> entries;
        reg.EnumerateEntries(section, &entries, kFlags);
        bool have_name = false;
        for (const std::string& entry : entries) {
            const std::string& value = reg.Get(section, entry, kFlags);
            if (NStr::CompareNocase(entry, ".Include") == 0) {
                std::list<std::string> paths = s_SplitList(value);
                includes[node].splice(includes[node].end(), paths);
            } else if (NStr::CompareNocase(entry, 0, 8, ".SubNode") == 0
                       ||  NStr::CompareNocase(entry, 0, 11, ".SubSection") == 0) {
                std::list<std::string> list = s_SplitList(value);
                // A set, so that a path repeated within one value makes a single child.
                std::set<std::string> paths(list.begin(), list.end());
                for (const std::string& p : paths) {
                    std::string::size_type slash = p.rfind('/');
                    // The last part of the path names the child: "x/y/z" adds "z". The child
                    // starts empty and gets its content at expansion.
                    TParamTree* sub = node->AddNode(TParamPair(
                        slash == std::string::npos ? p : p.substr(slash + 1),
                        std::string()));
                    includes[sub].push_back(p);
                    to_remove.insert(p);
                }
            } else {
                have_name = have_name
                    ||  NStr::CompareNocase(entry, ".NodeName") == 0;
                TParamTree* leaf = node->FindChild(entry);
                if (leaf) {
                    // The name may already belong to a child made for a .SubNode entry; the value
                    // then goes on that child, not on a second one with the same id.
                    leaf->GetValue().value = value;
                } else {
                    node->AddNode(TParamPair(entry, value));
                }
            }
        }
        if ( !have_name ) {
            // The default name is the node's own id, which matters when merging. A section with
            // .Include already has this entry and so keeps its own name, while a child made only
            // for .SubNode has none and takes the name of the section it copies.
            node->AddNode(TParamPair(".NodeName", node->GetKey()));
        }
    }
    s_ExpandSubNodes(*root, *root, includes, 0);
    for (const std::string& path : to_remove) {
        // Looked up afresh because an earlier removal may have taken this branch along. The root
        // has no parent to remove it from, so a path that leads to it is ignored.
        const TParamTree* found = s_FindSubNode(*root, path);
        if (found  &&  found->GetParent()) {
            const_cast<TParamTree*>(found->GetParent())->RemoveNode(found);
        }
    }
    s_Rename(*root);
    return root.release();
}


//////////////////////////////////////////////////////////////////////////////
// CConfig

CConfig::CConfig(const IRegistry& reg)
    : m_ParamTree(ConvertRegToTree(reg)), m_OwnsTree(true)
{
}

// A null `tree` is replaced by a new empty one, which the object owns whatever `own` says.
CConfig::CConfig(TParamTree* tree, EVornOwnership own)
    : m_ParamTree(tree ? tree : new TParamTree),
      m_OwnsTree( !tree  ||  own == eTakeOwnership )
{
}

// A tree given by const pointer stays the caller's and must outlive this object; only the empty
// tree made for null is owned.
CConfig::CConfig(const TParamTree* tree)
    : m_ParamTree(tree ? tree : new TParamTree), m_OwnsTree( !tree )
{
}

CConfig::~CConfig(void)
{
    if (m_OwnsTree) {
        delete m_ParamTree;
    }
}

// The result refers either into the tree or to `default_value` itself, so it is valid only as long
// as those are. An entry with an empty value counts as absent.
const std::string& CConfig::x_GetString(const std::string& driver_name,
                                        const std::string& param_name,
                                        EErrAction on_error,
                                        const std::string& default_value,
                                        const TSynonyms* synonyms) const
{
    std::vector<const TParamTree*> found;
    auto look = [&](const std::string& id) {
        const TParamTree* n = m_ParamTree->FindChild(id);
        if (n  &&  !n->GetValue().value.empty()) {
            found.push_back(n);
        }
    };
    look(param_name);
    // Each name found with a value counts, so the list must not repeat `param_name`: its single
    // entry would be found twice and taken for a clash.
    if (synonyms) {
        for (const std::string& s : *synonyms) {
            look(s);
        }
    }
    if (found.size() == 1) {
        return found[0]->GetValue().value;
    }
    // Two names set at once are a clash even when their values agree, because nothing ranks one
    // name above another.
    if (found.size() > 1) {
        std::vector<std::string> ids;
        for (const TParamTree* n : found) ids.push_back(n->GetKey());
        std::string msg = "There are more then 1 synonyms parameters ("
            + NStr::Join(ids, ", ") + ") defined";
        if (on_error == eErrAction_Throw) {
            VORN_THROW(CConfigException, eSynonymDuplicate,
                       "Cannot init plugin " + driver_name + ". " + msg);
        }
        ERR_POST_XX_ONCE(kConfigErrCode, 1, msg << " for driver " << driver_name
                         << ". Default value is used.");
        return default_value;
    }
    // A missing parameter falls back silently, unlike a clash, which is reported.
    if (on_error == eErrAction_NoThrow) {
        return default_value;
    }
    std::string msg = "Cannot init plugin " + driver_name
        + ", missing parameter:" + param_name;
    if (synonyms  &&  !synonyms->empty()) {
        msg += " or " + NStr::Join(*synonyms, ", ");
    }
    VORN_THROW(CConfigException, eParameterMissing, msg);
}

// Returns a copy, since `default_value` may be a temporary that ends with the caller's statement.
std::string CConfig::GetString(const std::string& driver_name,
                               const std::string& param_name,
                               EErrAction on_error,
                               const std::string& default_value,
                               const TSynonyms* synonyms) const
{
    return x_GetString(driver_name, param_name, on_error, default_value,
                       synonyms);
}

const std::string& CConfig::GetString(const std::string& driver_name,
                                      const std::string& param_name,
                                      EErrAction on_error,
                                      const TSynonyms* synonyms) const
{
    // Never freed, so references to it hold even while static objects are being destroyed at exit.
    static const std::string* s_Empty = new std::string;
    return x_GetString(driver_name, param_name, on_error, *s_Empty, synonyms);
}

// The typed getters share the lookup and the reaction to bad text.
template <class T, class F>
static T s_GetTyped(const CConfig& cfg, const std::string& driver,
                    const std::string& param, CConfig::EErrAction on_error,
                    T default_value, const CConfig::TSynonyms* synonyms,
                    F convert, const char* sep, int subcode,
                    std::atomic<bool>& posted)
{
    // Uses the overload without a default: with eErrAction_Throw a missing value throws here,
    // otherwise it comes back empty and the typed default is used.
    const std::string& value = cfg.GetString(driver, param, on_error, synonyms);
    if (value.empty()) {
        return default_value;
    }
    try {
        return convert(value);
    }
    catch (CStringException& e) {
        if (on_error == CConfig::eErrAction_Throw) {
            VORN_THROW(CConfigException, eInvalidParameter,
                       "Cannot init " + driver + ", incorrect parameter format:"
                       + param + " : " + value + sep + e.GetMsg());
        }
        // Each getter has one flag of its own. After the first bad integer, for instance, later
        // ones fall back without a post, whatever their parameter; exchange() lets just one thread
        // through.
        if ( !posted.exchange(true) ) {
            ERR_POST_XX(kConfigErrCode, subcode, "Configuration error " << driver
                        << ", incorrect parameter format:" << param << " : "
                        << value << " " << e.GetMsg() << ". Default value is used");
        }
        return default_value;
    }
}

int CConfig::GetInt(const std::string& driver_name, const std::string& param_name,
                    EErrAction on_error, int default_value,
                    const TSynonyms* synonyms) const
{
    static std::atomic<bool> s_Posted(false);
    return s_GetTyped<int>(*this, driver_name, param_name, on_error, default_value,
                           synonyms,
                           [](const std::string& v) { return NStr::StringToInt(v); },
                           " ", 2, s_Posted);
}

// The default is an unsigned int widened to Uint8, so a parsed size can be larger than any default
// that can be passed.
Uint8 CConfig::GetDataSize(const std::string& driver_name,
                           const std::string& param_name, EErrAction on_error,
                           unsigned int default_value,
                           const TSynonyms* synonyms) const
{
    static std::atomic<bool> s_Posted(false);
    return s_GetTyped<Uint8>(*this, driver_name, param_name, on_error,
                             default_value, synonyms,
                             [](const std::string& v) {
                                 return NStr::StringToUInt8_DataSize(v);
                             }, " ", 3, s_Posted);
}

bool CConfig::GetBool(const std::string& driver_name,
                      const std::string& param_name, EErrAction on_error,
                      bool default_value, const TSynonyms* synonyms) const
{
    static std::atomic<bool> s_Posted(false);
    return s_GetTyped<bool>(*this, driver_name, param_name, on_error,
                            default_value, synonyms,
                            [](const std::string& v) { return NStr::StringToBool(v); },
                            ". ", 4, s_Posted);
}

double CConfig::GetDouble(const std::string& driver_name,
                          const std::string& param_name, EErrAction on_error,
                          double default_value, const TSynonyms* synonyms) const
{
    static std::atomic<bool> s_Posted(false);
    return s_GetTyped<double>(*this, driver_name, param_name, on_error,
                              default_value, synonyms,
                              [](const std::string& v) {
                                  return NStr::StringToDouble(v, NStr::fS2N_PointOrLocale);
                              }, " ", 5, s_Posted);
}

} // namespace vorn
