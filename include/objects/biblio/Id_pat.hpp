#ifndef OBJECTS_BIBLIO___ID_PAT__HPP
#define OBJECTS_BIBLIO___ID_PAT__HPP

/// @file Id_pat.hpp
/// A patent identifier: country and number or application number.

#include <objects/biblio/Id_pat_.hpp>
#include <objects/biblio/citation_base.hpp>
#include <string>

namespace vorn {
namespace objects {

class CId_pat : public CId_pat_Base, public ICitationBase
{
    typedef CId_pat_Base Tparent;
public:
    CId_pat(void) {}
    ~CId_pat(void) {}

    /// Country and number, the same in both versions; flags have no effect.
    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

    /// Same country and same identifier, ignoring case.
    bool Match(const CId_pat& other) const;
    /// Same kind of number, number or application number, and the same
    /// text ignoring case.
    static bool Id_Match(const C_Id& id1, const C_Id& id2);
    /// The number or application number; empty when there is none.
    const std::string& GetSomeNumber(void) const;

private:
    CId_pat(const CId_pat&) = delete;
    CId_pat& operator=(const CId_pat&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
