#ifndef OBJECTS_GENERAL___DBTAG__HPP
#define OBJECTS_GENERAL___DBTAG__HPP

/// @file Dbtag.hpp
/// A record of an outside database: the database's name and a tag.

#include <objects/general/Dbtag_.hpp>
#include <objects/general/Object_id.hpp>

#include <string>

namespace vorn {
namespace objects {

class CDbtag : public CDbtag_Base
{
    typedef CDbtag_Base Tparent;
public:
    /// One number per approved database name; 0 is unknown.
    enum EDbtagType : int {
        eDbtagType_bad = 0,
        eDbtagType_DDBJ = 26,
        eDbtagType_EMBL = 28
    };
    enum EIsQuorbel  { eIsQuorbel_no = 0,  eIsQuorbel_yes = 1 };
    enum EIsSource   { eIsSource_no = 0,   eIsSource_yes = 1 };
    enum EIsEstOrGss { eIsEstOrGss_no = 0, eIsEstOrGss_yes = 1 };
    enum {
        fDbGroup_General    = 1,
        fDbGroup_Quorbel    = 2,
        fDbGroup_Source     = 4,
        fDbGroup_Repository = 8
    };

    CDbtag(void) : m_Type(eDbtagType_bad) {}
    ~CDbtag(void) {}

    /// Databases equal ignoring case and the tags match.
    bool Match(const CDbtag& other) const;
    int Compare(const CDbtag& other) const;

    /// Appends "db: tag", the tag alone when it carries its database
    /// prefix, or the database alone when no tag is set.
    void GetLabel(std::string* label) const;

    /// The approved type of the name (exact case), cached once found.
    EDbtagType GetType(void) const;
    /// For a caller that changes "db" after asking for the type.
    void InvalidateType(void) { m_Type = eDbtagType_bad; }

    bool IsApproved(EIsQuorbel quorbel = eIsQuorbel_no,
                    EIsSource is_source = eIsSource_no,
                    EIsEstOrGss is_est_or_gss = eIsEstOrGss_no) const;
    bool IsApproved(int groups) const;
    /// The approved spelling of the name found ignoring case, or null.
    const char* IsApprovedNoCase(EIsQuorbel quorbel = eIsQuorbel_no,
                                 EIsSource is_source = eIsSource_no) const;
    /// The groups whose lists hold the name ignoring case; `correct_caps`
    /// gets the spelling of the last match.
    int GetDBFlags(std::string& correct_caps) const;
    bool GetDBFlags(bool& is_quorbel, bool& is_src, std::string& correct_caps) const;

    bool IsSkippable(void) const;

    /// The web address of the record, empty when the database has none.
    /// Each site's base address (and the path, where a site's is not
    /// fixed here) is a setting: base "[DbtagUrl] KEY", path
    /// "[DbtagUrlPath] KEY", KEY the database name with every character
    /// but letters and digits written as '_'; unset, there is no address.
    /// The tag is percent-encoded.
    std::string GetUrl(void) const;
    /// The organism chooses among the addresses of some sites.
    std::string GetUrl(int taxid) const;
    std::string GetUrl(const std::string& taxname) const;
    std::string GetUrl(const std::string& genus, const std::string& species,
                       const std::string& subspecies = std::string()) const;

    /// Whether `tag` has the shape of an accession, with its counts of
    /// letters, digits and underscores.
    static bool x_LooksLikeAccession(const std::string& tag, int& num_letters,
                                     int& num_digits, int& num_underscores);

private:
    CDbtag(const CDbtag&) = delete;
    CDbtag& operator=(const CDbtag&) = delete;

    mutable EDbtagType m_Type;
};

} // namespace objects
} // namespace vorn

#endif
