#ifndef OBJECTS_SEQFEAT___ORG_REF__HPP
#define OBJECTS_SEQFEAT___ORG_REF__HPP

/// @file Org_ref.hpp
/// One organism: its tax id, label and name-block shortcuts, checks of
/// variety and subspecies, reduction to chosen parts, the common part of
/// two organisms, and the process-wide table of popular organisms.

#include <objects/seqfeat/Org_ref_.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class COrg_ref : public COrg_ref_Base
{
    typedef COrg_ref_Base Tparent;
public:
    COrg_ref(void) {}
    ~COrg_ref(void) {}

    // Members of the name block; each Get throws the unassigned-member
    // error when the block or its member is not there.
    bool IsSetLineage(void) const;
    const std::string& GetLineage(void) const;
    bool IsSetGcode(void) const;
    int GetGcode(void) const;
    bool IsSetMgcode(void) const;
    int GetMgcode(void) const;
    bool IsSetPgcode(void) const;
    int GetPgcode(void) const;
    bool IsSetDivision(void) const;
    const std::string& GetDivision(void) const;
    bool IsSetOrgMod(void) const;

    /// Appends the scientific name, else the common name, else the label
    /// of the first database tag; nothing when none is there.
    void GetLabel(std::string* label) const;

    /// The number of the first "taxon" tag that holds one; 0 for none.
    int GetTaxId(void) const;
    /// Stores the tax id in the first "taxon" tag (one is added when there
    /// is none); returns the id it replaced, or 0.
    int SetTaxId(int tax_id);

    /// Whether the value stands as a whole word after the first two words
    /// of the scientific name; a blank value is valid.
    bool IsVarietyValid(const std::string& variety) const;
    bool HasValidVariety(void) const;
    bool IsSubspeciesValid(const std::string& subspecies) const;

    /// The parts FilterOutParts keeps, one bit each.
    enum EKeepParts {
        fKeepDb            = 0x1,
        fKeepGcode         = 0x2,
        fKeepMgcode        = 0x4,
        fKeepOrgname       = 0x8,
        fKeepTaxname       = 0x10,
        fKeepLineage       = 0x20,
        fKeepCommon        = 0x40,
        fKeepOrgnameName   = 0x80,
        fKeepDiv           = 0x100,
        fKeepOrgnameMod    = 0x200,
        fKeepPgcode        = 0x400,
        fKeepMod           = 0x800,
        fKeepAttrib        = 0x1000,
        fKeepDbNonTaxon    = 0x2000,
        fKeepSyn           = 0x4000,
        fKeepAttribOther   = 0x10000,
        fKeepNomenclature  = 0x20000,
        fKeepModForwarding = 0x40000,
        fKeepAll           = 0x77ffe
    };
    /// Removes every part whose bit `parts_to_keep` lacks.
    void FilterOutParts(unsigned int parts_to_keep);
    void CleanForVelbrin(void);

    /// What both organisms hold alike; null when their tax ids differ.
    CRef<COrg_ref> MakeCommon(const COrg_ref& other) const;

    /// The popular organism of that scientific name (any case), or null.
    /// The table's own object, shared by every caller: read-only.
    static CConstRef<COrg_ref> TableLookup(const std::string& taxname);
    /// Fills the common name, codes, division, tax id and lineage from the
    /// popular organism of the scientific name; false when there is none.
    bool UpdateFromTable(void);
    typedef std::vector<std::string> TTaxnameList;
    /// The scientific names of the table's lines, in the order read.
    static const TTaxnameList& GetTaxnameList(void);

private:
    COrg_ref(const COrg_ref&) = delete;
    COrg_ref& operator=(const COrg_ref&) = delete;

    std::string x_GetTaxnameAfterFirstTwoWords(void) const;
};

} // namespace objects
} // namespace vorn

#endif
