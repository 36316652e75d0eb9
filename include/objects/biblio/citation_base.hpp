#ifndef OBJECTS_BIBLIO___CITATION_BASE__HPP
#define OBJECTS_BIBLIO___CITATION_BASE__HPP

/// @file citation_base.hpp
/// The label interfaces shared by publications and citations.

#include <string>

namespace vorn {
namespace objects {

/// Every publication and citation: a one-line label appended to a string
/// the caller owns.
class IAbstractCitation
{
public:
    typedef int TLabelFlags;
    enum ELabelFlags {
        fCiteUnique           = 0x1,
        fCiteFlatStyle        = 0x2,
        fCiteEmblStyle        = 0x4,
        fCiteRequireIsoAbbrev = 0x8,
        fCiteNoFreeTextCit    = 0x10,
        fCiteBareUnpublished  = 0x20,
        fCiteConsortiaOnly    = 0x40000000
    };
    enum ELabelVersion {
        eLabel_V1 = 1,
        eLabel_V2 = 2
    };

    virtual ~IAbstractCitation(void) {}
    virtual bool GetLabel(std::string* label, TLabelFlags flags = 0,
                          ELabelVersion version = eLabel_V1) const = 0;
};

/// The citation classes: the version is sent to one of two operations.
class ICitationBase : public IAbstractCitation
{
public:
    virtual ~ICitationBase(void) {}
    /// An unknown version is reported and labelled as version 1.
    // Seam: the shared version-1 builder and the page, year and supplement
    // helpers come with the citation label work; only the dispatch is here.
    virtual bool GetLabel(std::string* label, TLabelFlags flags = 0,
                          ELabelVersion version = eLabel_V1) const;
    virtual bool GetLabelV1(std::string* label, TLabelFlags flags) const = 0;
    virtual bool GetLabelV2(std::string* label, TLabelFlags flags) const = 0;
};

} // namespace objects
} // namespace vorn

#endif
