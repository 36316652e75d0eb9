#ifndef OBJECTS_PUB___PUB__HPP
#define OBJECTS_PUB___PUB__HPP

/// @file Pub.hpp
/// A publication in any of its forms, with access to its authors and
/// titles whatever the form.

#include <objects/pub/Pub_.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/biblio/citation_base.hpp>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAuth_list;

class CPub : public CPub_Base, public IAbstractCitation
{
    typedef CPub_Base Tparent;
public:
    /// What a label names: the form, the content, or both ("Article: ...").
    enum ELabelType {
        eType    = 0,
        eContent = 1,
        eBoth    = 2
    };
    typedef std::vector<CConstRef<CTitle_Base::C_E>> TOneTitleRefVec;

    CPub(void) {}
    ~CPub(void) {}

    /// Appends the label of the kind asked; false when there is no content.
    bool GetLabel(std::string* label, ELabelType type,
                  TLabelFlags flags = 0, ELabelVersion version = eLabel_V1) const;
    /// The content label.
    bool GetLabel(std::string* label, TLabelFlags flags = 0,
                  ELabelVersion version = eLabel_V1) const override;

    /// Whether the citation has an author list; never creates one.
    bool IsSetAuthors(void) const;
    /// The citation's author list; fails for forms that have none.
    const CAuth_list& GetAuthors(void) const;
    /// The same for change, creating what is missing on the way.
    CAuth_list& SetAuthors(void);

    /// Appends up to `max` titles of the publication.
    void GetTitles(TOneTitleRefVec& titles, size_t max = 1) const;
    /// Appends up to `max` elements of a title set, shared.
    static void xs_AppendTitles(TOneTitleRefVec& titles, size_t max, const CTitle& title);
    /// A new title element of the `name` kind.
    static CConstRef<CTitle_Base::C_E> xs_GetTitleFromPlainString(const std::string& text);

    /// Whether the two publications describe the same work: identifiers
    /// first, then the citations of one form member by member.
    bool SameCitation(const CPub& other) const;

private:
    CPub(const CPub&) = delete;
    CPub& operator=(const CPub&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
