#ifndef OBJECTS_BIBLIO___CITATION_BASE__HPP
#define OBJECTS_BIBLIO___CITATION_BASE__HPP

/// @file citation_base.hpp
/// The label interfaces shared by publications and citations.

#include <string>

namespace vorn {
namespace objects {

class CAuth_list;
class CCit_book;
class CCit_jour;
class CDate;
class CImprint;
class CTitle;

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
    virtual bool GetLabel(std::string* label, TLabelFlags flags = 0,
                          ELabelVersion version = eLabel_V1) const;
    virtual bool GetLabelV1(std::string* label, TLabelFlags flags) const = 0;
    virtual bool GetLabelV2(std::string* label, TLabelFlags flags) const = 0;

    /// A range of pages trimmed, an abbreviated end written in full
    /// ("123-45" gives "123-145", "123-23" gives "123"); anything else
    /// trimmed and unchanged.
    static std::string FixPages(const std::string& pages);
    /// "(year)" of a date, or the empty string when it has none.
    static std::string GetParenthesizedYear(const CDate& date);
    /// Appends the supplement and issue-part note of an imprint.
    static void NoteSup(std::string* label, const CImprint& imprint);

    /// The version-1 label from its pieces: authors, "(date) ", title,
    /// volume ":", "(issue)", pages.  A null piece is not given; pieces
    /// not given are taken from the imprint where it has them.
    static bool x_GetLabelV1(std::string* label, bool unique,
                             const CAuth_list* authors, const CImprint* imprint,
                             const CTitle* title, const CCit_book* book,
                             const CCit_jour* journal,
                             const std::string* titlePrefix,
                             const std::string* titleText,
                             const std::string* uniqueTitle,
                             const std::string* dateText,
                             const std::string* volumeText,
                             const std::string* issueText,
                             const std::string* pagesText,
                             bool unpublished);
};

} // namespace objects
} // namespace vorn

#endif
