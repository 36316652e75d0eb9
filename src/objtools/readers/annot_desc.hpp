#ifndef OBJTOOLS_READERS___ANNOT_DESC__HPP
#define OBJTOOLS_READERS___ANNOT_DESC__HPP

// Name and title descriptors of an annotation, each kept at most once.

#include <string>

namespace vorn {
namespace objects {

class CSeq_annot;

// Seam: the annotation's own name and title setters come with the
// descriptor operations of the data objects; until then these replace
// earlier descriptors of the kind the same way.
void SetNameDesc(CSeq_annot& annot, const std::string& name);
void SetTitleDesc(CSeq_annot& annot, const std::string& title);

} // namespace objects
} // namespace vorn

#endif
