/*
 * Builds the identity of a serialized item from a name, a tag or both. The constructors that take
 * arguments first delegate to the default one, so whatever they do not set keeps its defaults,
 * such as tag -1.
 */
#include <serial/impl/memberid.hpp>

namespace vorn {

CMemberId::CMemberId(void)
    : m_Tag(-1), m_TagClass(CAsnBinaryDefs::eContextSpecific),
      m_TagType(CAsnBinaryDefs::eAutomatic),
      m_TagConstructed(CAsnBinaryDefs::eConstructed),
      m_NoPrefix(false), m_Attlist(false), m_Notag(false),
      m_AnyContent(false), m_Compressed(false), m_Nillable(false),
      m_NsqMode(eNsQualifiedNotSet)
{
}

CMemberId::CMemberId(TTag tag, bool /*explicitTag*/)
    : CMemberId()
{
    m_Tag = tag;
}

CMemberId::CMemberId(const string& name)
    : CMemberId()
{
    m_Name = name;
}

CMemberId::CMemberId(const char* name)
    : CMemberId()
{
    m_Name = name;
}

CMemberId::CMemberId(const string& name, TTag tag, bool /*explicitTag*/)
    : CMemberId()
{
    m_Name = name;
    m_Tag = tag;
}

CMemberId::CMemberId(const char* name, TTag tag, bool /*explicitTag*/)
    : CMemberId()
{
    m_Name = name;
    m_Tag = tag;
}

void CMemberId::SetParentTag(void)
{
    m_Tag = eParentTag;
    m_TagClass = CAsnBinaryDefs::eContextSpecific;
    m_TagConstructed = CAsnBinaryDefs::eConstructed;
}

string CMemberId::ToString(void) const
{
    // A name wins over the tag. An unnamed id with tag 5 gives "[5]", and a default-built one
    // gives "[-1]".
    if ( !m_Name.empty() ) {
        return m_Name;
    }
    return '[' + NStr::IntToString(m_Tag) + ']';
}

} // namespace vorn
