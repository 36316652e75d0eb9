#ifndef CORELIB___VORN_CONFIG__HPP
#define CORELIB___VORN_CONFIG__HPP

/// @file vorn_config.hpp
/// A tree-shaped view of a component's configuration, with typed getters.

#include <corelib/vornexpt.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorn_tree.hpp>

#include <list>
#include <memory>
#include <string>

namespace vorn {

class IRegistry;

class CConfigException : public CCoreException
{
public:
    enum EErrCode : int {
        eParameterMissing = 0,
        eSynonymDuplicate = 1,
        eInvalidParameter = 2
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CConfigException, CCoreException);
};


/// Typed values of one node of a parameter tree.
class CConfig
{
public:
    /// A node of the parameter tree: an id and a value.
    typedef CTreeNode<CTreePair<std::string, std::string> > TParamTree;
    typedef std::list<std::string> TSynonyms;
    enum EErrAction {
        eErrAction_Throw   = 0,
        eErrAction_NoThrow = 1
    };

    explicit CConfig(const IRegistry& reg);
    CConfig(TParamTree* tree, EVornOwnership own = eTakeOwnership);
    explicit CConfig(const TParamTree* tree);
    ~CConfig(void);

    /// A new tree of the registry's sections, owned by the caller.
    static TParamTree* ConvertRegToTree(const IRegistry& reg);

    std::string GetString(const std::string& driver_name,
                          const std::string& param_name, EErrAction on_error,
                          const std::string& default_value,
                          const TSynonyms* synonyms = 0) const;
    const std::string& GetString(const std::string& driver_name,
                                 const std::string& param_name,
                                 EErrAction on_error,
                                 const TSynonyms* synonyms = 0) const;
    int    GetInt(const std::string& driver_name, const std::string& param_name,
                  EErrAction on_error, int default_value,
                  const TSynonyms* synonyms = 0) const;
    Uint8  GetDataSize(const std::string& driver_name,
                       const std::string& param_name, EErrAction on_error,
                       unsigned int default_value,
                       const TSynonyms* synonyms = 0) const;
    bool   GetBool(const std::string& driver_name, const std::string& param_name,
                   EErrAction on_error, bool default_value,
                   const TSynonyms* synonyms = 0) const;
    double GetDouble(const std::string& driver_name,
                     const std::string& param_name, EErrAction on_error,
                     double default_value, const TSynonyms* synonyms = 0) const;

    const TParamTree* GetTree(void) const { return m_ParamTree; }

private:
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    const std::string& x_GetString(const std::string& driver_name,
                                   const std::string& param_name,
                                   EErrAction on_error,
                                   const std::string& default_value,
                                   const TSynonyms* synonyms) const;

    const TParamTree* m_ParamTree;
    bool              m_OwnsTree;
};

} // namespace vorn

#endif // CORELIB___VORN_CONFIG__HPP
