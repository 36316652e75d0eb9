#ifndef OBJMGR___ANNOT_NAME__HPP
#define OBJMGR___ANNOT_NAME__HPP

/// @file annot_name.hpp
/// Annotation names and the annotation-type selector.

#include <serial/serialdef.hpp>

#include <string>

namespace vorn {
namespace objects {

class CAnnotName
{
public:
    CAnnotName(void) : m_Named(false) {}
    CAnnotName(const std::string& name) : m_Named(true), m_Name(name) {}
    CAnnotName(const char* name) : m_Named(true), m_Name(name) {}

    bool IsNamed(void) const { return m_Named; }
    const std::string& GetName(void) const { return m_Name; }
    void SetUnnamed(void) { m_Named = false; m_Name.erase(); }
    void SetNamed(const std::string& name) { m_Named = true; m_Name = name; }

    bool operator<(const CAnnotName& name) const
    {
        return name.m_Named && (!m_Named || name.m_Name > m_Name);
    }
    bool operator==(const CAnnotName& name) const
    {
        return name.m_Named == m_Named && name.m_Name == m_Name;
    }
    bool operator!=(const CAnnotName& name) const { return !(*this == name); }

private:
    bool        m_Named;
    std::string m_Name;
};

/// Which annotations: a feature subtype (255 any), a feature type (0 not
/// set) and an annotation type (0 any, 1 features, 2 alignments, 3 graphs,
/// 4 ids, 5 locs, 6 sequence tables).
struct SAnnotTypeSelector
{
    enum { kAnySubtype = 255 };
    enum { kAnnotType_ftable = 1 };
    explicit SAnnotTypeSelector(Uint1 annot_type = 0)
        : m_FeatSubtype(kAnySubtype), m_FeatType(0), m_AnnotType(annot_type) {}

    Uint2 GetFeatSubtype(void) const { return m_FeatSubtype; }
    Uint1 GetFeatType(void) const { return m_FeatType; }
    Uint1 GetAnnotType(void) const { return m_AnnotType; }
    /// Any feature type and subtype of that annotation type.
    void SetAnnotType(Uint1 type)
    {
        m_AnnotType = type;
        m_FeatType = 0;
        m_FeatSubtype = kAnySubtype;
    }
    /// Features of that type, any subtype.
    void SetFeatType(Uint1 type)
    {
        m_AnnotType = kAnnotType_ftable;
        m_FeatType = type;
        m_FeatSubtype = kAnySubtype;
    }
    /// Features of that subtype, with the subtype's feature type.
    void SetFeatSubtype(Uint2 subtype);

    bool operator<(const SAnnotTypeSelector& s) const
    {
        if (m_AnnotType != s.m_AnnotType) return m_AnnotType < s.m_AnnotType;
        if (m_FeatType != s.m_FeatType) return m_FeatType < s.m_FeatType;
        return m_FeatSubtype < s.m_FeatSubtype;
    }
    bool operator==(const SAnnotTypeSelector& s) const
    {
        return m_AnnotType == s.m_AnnotType && m_FeatType == s.m_FeatType &&
            m_FeatSubtype == s.m_FeatSubtype;
    }
    bool operator!=(const SAnnotTypeSelector& s) const { return !(*this == s); }

private:
    Uint2 m_FeatSubtype;
    Uint1 m_FeatType;
    Uint1 m_AnnotType;
};

struct SAnnotSelector;

} // namespace objects
} // namespace vorn

#endif
