/*
 * Holds what identifies one member or variant: its name, a tag made up of number, class, type and
 * constructed flag, and switches that say how the item is treated. The constructors give the name,
 * the tag or both, and setters adjust the rest afterwards. The boolean switches can be turned on
 * but not off again, while the tag and the namespace mode may be set repeatedly.
 */
#ifndef SERIAL___IMPL___MEMBERID__HPP
#define SERIAL___IMPL___MEMBERID__HPP

/// @file memberid.hpp
/// Identity of a member or variant: name, tag and name-form flags.

#include <serial/impl/typeinfo.hpp>

namespace vorn {

class CMemberId
{
public:
    typedef CAsnBinaryDefs::ETagClass       ETagClass;
    typedef CAsnBinaryDefs::ETagType        ETagType;
    typedef CAsnBinaryDefs::ETagConstructed ETagConstructed;
    typedef int TTag;

    /// The tag the member holding the parent class carries.
    static constexpr TTag eParentTag = 30;

    CMemberId(void);
    // The flag of the tag-taking forms has no effect: tags are automatic
    // context-specific constructed ones.
    CMemberId(TTag tag, bool explicitTag = false);
    explicit CMemberId(const string& name);
    explicit CMemberId(const char* name);
    CMemberId(const string& name, TTag tag, bool explicitTag = false);
    CMemberId(const char* name, TTag tag, bool explicitTag = false);

    const string& GetName(void) const { return m_Name; }
    TTag GetTag(void) const { return m_Tag; }
    // Any negative number means "no tag", so tag 0 is a real tag.
    bool HasTag(void) const { return m_Tag >= 0; }
    ETagClass GetTagClass(void) const { return m_TagClass; }
    ETagType GetTagType(void) const { return m_TagType; }
    ETagConstructed GetTagConstructed(void) const { return m_TagConstructed; }

    // Replaces number, class and type together. A call with the number alone therefore puts the
    // class back to context-specific and the type back to automatic. The constructed flag is not
    // touched and has its own setter.
    void SetTag(TTag tag, ETagClass tagclass = CAsnBinaryDefs::eContextSpecific,
                ETagType tagtype = CAsnBinaryDefs::eAutomatic)
    {
        m_Tag = tag;
        m_TagClass = tagclass;
        m_TagType = tagtype;
    }
    void SetTagConstructed(ETagConstructed constructed)
    { m_TagConstructed = constructed; }
    void SetParentTag(void);
    // The number alone does not decide: a 30 in another tag class is an ordinary tag. The tag type
    // plays no part.
    bool IsParentTag(void) const
    {
        return m_Tag == eParentTag  &&
            m_TagClass == CAsnBinaryDefs::eContextSpecific;
    }

    void SetNoPrefix(void) { m_NoPrefix = true; }
    bool HaveNoPrefix(void) const { return m_NoPrefix; }
    void SetAttlist(void) { m_Attlist = true; }
    bool IsAttlist(void) const { return m_Attlist; }
    void SetNotag(void) { m_Notag = true; }
    bool HasNotag(void) const { return m_Notag; }
    void SetAnyContent(void) { m_AnyContent = true; }
    bool HasAnyContent(void) const { return m_AnyContent; }
    void SetCompressed(void) { m_Compressed = true; }
    bool IsCompressed(void) const { return m_Compressed; }
    void SetNillable(void) { m_Nillable = true; }
    bool IsNillable(void) const { return m_Nillable; }
    void SetNsQualified(bool qualified)
    { m_NsqMode = qualified ? eNsQualified : eNsUnqualified; }
    // Returns a mode, not a yes or no, so compare it with the enumerators; it can also be "not
    // set".
    ENsQualifiedMode IsNsQualified(void) const { return m_NsqMode; }

    /// The name, or the tag in brackets ("[3]") for an unnamed item.
    string ToString(void) const;

private:
    string          m_Name;
    TTag            m_Tag;
    ETagClass       m_TagClass;
    ETagType        m_TagType;
    ETagConstructed m_TagConstructed;
    bool            m_NoPrefix;
    bool            m_Attlist;
    bool            m_Notag;
    bool            m_AnyContent;
    bool            m_Compressed;
    bool            m_Nillable;
    ENsQualifiedMode m_NsqMode;
};

} // namespace vorn

#endif
