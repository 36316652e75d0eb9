#ifndef OBJECTS_SEQ___SEQDESC__HPP
#define OBJECTS_SEQ___SEQDESC__HPP

/// @file Seqdesc.hpp
/// One descriptor of a sequence or a set.

#include <objects/seq/Seqdesc_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSeqdesc : public CSeqdesc_Base
{
    typedef CSeqdesc_Base Tparent;
public:
    enum ELabelType {
        eLabel_Type,     ///< the choice name
        eLabel_Content,  ///< what the descriptor holds
        eLabel_Both      ///< the choice name, ": ", the content
    };

    CSeqdesc(void) {}
    ~CSeqdesc(void) {}

    /// Appends the label; a null label is left alone.
    void GetLabel(std::string* label, ELabelType label_type) const;

private:
    CSeqdesc(const CSeqdesc&) = delete;
    CSeqdesc& operator=(const CSeqdesc&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
