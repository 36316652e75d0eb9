#include <corelib/vorn_config.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace vorn {

static const int kConfigErrCode = 102;

//////////////////////////////////////////////////////////////////////////////
// CConfigTreeNode

CConfigTreeNode::CConfigTreeNode(const CConfigTreeNode& other)
    : m_Id(other.m_Id), m_Value(other.m_Value), m_Parent(0)
{
    for (const auto& c : other.m_Children) {
        AddNode(new CConfigTreeNode(*c));
    }
}

CConfigTreeNode* CConfigTreeNode::AddNode(CConfigTreeNode* child)
{
    child->m_Parent = this;
    m_Children.push_back(std::unique_ptr<CConfigTreeNode>(child));
    return child;
}

void CConfigTreeNode::RemoveNode(const CConfigTreeNode* child)
{
    for (TChildren::iterator it = m_Children.begin(); it != m_Children.end(); ++it) {
        if (it->get() == child) {
            m_Children.erase(it);
            return;
        }
    }
}

const CConfigTreeNode* CConfigTreeNode::FindChild(const std::string& id) const
{
    for (const auto& c : m_Children) {
        if (c->m_Id == id) {
            return c.get();
        }
    }
    return 0;
}

CConfigTreeNode* CConfigTreeNode::FindChild(const std::string& id)
{
    return const_cast<CConfigTreeNode*>(
        static_cast<const CConfigTreeNode*>(this)->FindChild(id));
}

CConfigTreeNode* CConfigTreeNode::FindOrCreateNode(const std::list<std::string>& path)
{
    CConfigTreeNode* node = this;
    for (const std::string& id : path) {
        CConfigTreeNode* next = node->FindChild(id);
        node = next ? next : node->AddNode(new CConfigTreeNode(id));
    }
    return node;
}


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

typedef std::map<const CConfigTreeNode*, std::list<std::string> > TIncludes;

std::list<std::string> s_SplitPath(const std::string& path)
{
    std::list<std::string> ids;
    NStr::Split(path, "/", ids, NStr::fSplit_Merge | NStr::fSplit_SkipLeading
                | NStr::fSplit_DropEmpty);
    return ids;
}

std::list<std::string> s_SplitList(const std::string& value)
{
    std::list<std::string> items;
    NStr::Split(value, ",; \t\n\r", items, NStr::fSplit_Merge
                | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    return items;
}

const CConfigTreeNode* s_FindSubNode(const CConfigTreeNode& root,
                                     const std::string& path)
{
    const CConfigTreeNode* node = &root;
    for (const std::string& id : s_SplitPath(path)) {
        node = node->FindChild(id);
        if ( !node ) {
            return 0;
        }
    }
    return node;
}

// Merges `src`'s children into `dst`; what `dst` has already stays.
void s_IncludeNode(CConfigTreeNode& dst, const CConfigTreeNode& src)
{
    for (const auto& c : src.GetChildren()) {
        CConfigTreeNode* existing = dst.FindChild(c->GetId());
        if (existing) {
            s_IncludeNode(*existing, *c);
        } else {
            dst.AddNode(new CConfigTreeNode(*c));
        }
    }
}

bool s_IsAncestorOrSelf(const CConfigTreeNode* maybe, const CConfigTreeNode* node)
{
    for (const CConfigTreeNode* n = node; n; n = n->GetParent()) {
        if (n == maybe) {
            return true;
        }
    }
    return false;
}

void s_ExpandSubNodes(const CConfigTreeNode& root, CConfigTreeNode& node,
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
        paths.swap(inc->second);
        includes.erase(inc);
        for (const std::string& path : paths) {
            const CConfigTreeNode* found = s_FindSubNode(root, path);
            if ( !found  ||  s_IsAncestorOrSelf(found, &node) ) {
                continue;
            }
            s_ExpandSubNodes(root, const_cast<CConfigTreeNode&>(*found),
                             includes, depth + 1);
            s_IncludeNode(node, *found);
        }
    }
    for (const auto& c : node.GetChildren()) {
        s_ExpandSubNodes(root, *c, includes, depth + 1);
    }
}

void s_Rename(CConfigTreeNode& node)
{
    std::vector<const CConfigTreeNode*> names;
    for (const auto& c : node.GetChildren()) {
        if (NStr::CompareNocase(c->GetId(), ".NodeName") == 0) {
            if ( !c->GetValue().empty() ) {
                node.SetId(c->GetValue());
            }
            names.push_back(c.get());
        } else {
            s_Rename(*c);
        }
    }
    for (const CConfigTreeNode* n : names) {
        node.RemoveNode(n);
    }
}

} // namespace

CConfig::TParamTree* CConfig::ConvertRegToTree(const IRegistry& reg)
{
    const IRegistry::TFlags kFlags = IRegistry::fAllLayers | IRegistry::fWithAuxiliary;
    std::unique_ptr<TParamTree> root(new TParamTree);
    std::list<std::string> section_list;
    reg.EnumerateSections(&section_list, kFlags);
    std::set<std::string> sections(section_list.begin(), section_list.end());
    TIncludes includes;
    std::set<std::string> to_remove;
    for (const std::string& section : sections) {
        TParamTree* node = section.find('/') == std::string::npos
            ? root->AddNode(new TParamTree(section))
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
                std::set<std::string> paths(list.begin(), list.end());
                for (const std::string& p : paths) {
                    std::string::size_type slash = p.rfind('/');
                    TParamTree* sub = node->AddNode(new TParamTree(
                        slash == std::string::npos ? p : p.substr(slash + 1)));
                    includes[sub].push_back(p);
                    to_remove.insert(p);
                }
            } else {
                have_name = have_name
                    ||  NStr::CompareNocase(entry, ".NodeName") == 0;
                TParamTree* leaf = node->FindChild(entry);
                if (leaf) {
                    leaf->SetValue(value);
                } else {
                    node->AddNode(new TParamTree(entry, value));
                }
            }
        }
        if ( !have_name ) {
            node->AddNode(new TParamTree(".NodeName", node->GetId()));
        }
    }
    s_ExpandSubNodes(*root, *root, includes, 0);
    for (const std::string& path : to_remove) {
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

CConfig::CConfig(TParamTree* tree, EVornOwnership own)
    : m_ParamTree(tree ? tree : new TParamTree),
      m_OwnsTree( !tree  ||  own == eTakeOwnership )
{
}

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

const std::string& CConfig::x_GetString(const std::string& driver_name,
                                        const std::string& param_name,
                                        EErrAction on_error,
                                        const std::string& default_value,
                                        const TSynonyms* synonyms) const
{
    std::vector<const TParamTree*> found;
    auto look = [&](const std::string& id) {
        const TParamTree* n = m_ParamTree->FindChild(id);
        if (n  &&  !n->GetValue().empty()) {
            found.push_back(n);
        }
    };
    look(param_name);
    if (synonyms) {
        for (const std::string& s : *synonyms) {
            look(s);
        }
    }
    if (found.size() == 1) {
        return found[0]->GetValue();
    }
    if (found.size() > 1) {
        std::vector<std::string> ids;
        for (const TParamTree* n : found) ids.push_back(n->GetId());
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
