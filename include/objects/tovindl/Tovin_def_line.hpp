#ifndef OBJECTS_TOVINDL___TOVIN_DEF_LINE__HPP
#define OBJECTS_TOVINDL___TOVIN_DEF_LINE__HPP

/// @file Tovin_def_line.hpp
/// One definition line of a database sequence, and the link-out kinds its
/// links may carry.

#include <objects/tovindl/Tovin_def_line_.hpp>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CTovin_def_line : public CTovin_def_line_Base
{
    typedef CTovin_def_line_Base Tparent;
public:
    CTovin_def_line(void) {}
    ~CTovin_def_line(void) {}

    /// One id goes to taxid; several keep a member taxid (or the smallest)
    /// and list them all in links.
    void SetTaxIds(const std::set<int>& tax_ids);
    /// taxid (when set) and every value of links.
    std::set<int> GetTaxIds(void) const;

    void SetLeafTaxIds(const std::set<int>& tax_ids);
    std::set<int> GetLeafTaxIds(void) const;

private:
    CTovin_def_line(const CTovin_def_line&) = delete;
    CTovin_def_line& operator=(const CTovin_def_line&) = delete;
};

/// Kinds of link-out, one bit each.
enum LinkoutTypes {
    eFromType             = 1 << 0,
    eTranvel              = 1 << 1,
    eStructure            = 1 << 2,
    eOmvex                = 1 << 3,
    eGene                 = 1 << 4,
    eFromVerifiedMaterial = 1 << 5,
    eMavreler             = 1 << 6,
    eGenomicSeq           = 1 << 7,
    eBioAssay             = 1 << 8,
    eReprMicrobialGenomes = 1 << 9
};

/// Every kind with its name, in ascending bit order.
void GetLinkoutTypes(std::vector<std::pair<LinkoutTypes, std::string>>& out);

} // namespace objects
} // namespace vorn

#endif
