#ifndef OBJECTS_SEQLOC___TEXTSEQ_ID__HPP
#define OBJECTS_SEQLOC___TEXTSEQ_ID__HPP

/// @file Textseq_id.hpp
/// The fields of a text accession: name, accession, release, version.

#include <objects/seqloc/Textseq_id_.hpp>

#include <ostream>
#include <corelib/tempstr.hpp>

namespace vorn {
namespace objects {

class CTextseq_id : public CTextseq_id_Base
{
    typedef CTextseq_id_Base Tparent;
public:
    CTextseq_id(void) {}
    ~CTextseq_id(void) {}

    /// Fills the fields; an accession may carry its version after a dot
    /// when `allow_dot_version`.
    CTextseq_id& Set(const CTempString& acc, const CTempString& name = CTempString(),
                     int version = 0, const CTempString& release = CTempString(),
                     bool allow_dot_version = true);
    std::ostream& AsFastaString(std::ostream& out, bool allow_version = true) const;
    bool Match(const CTextseq_id& other) const;
    int Compare(const CTextseq_id& other) const;

private:
    CTextseq_id(const CTextseq_id&) = delete;
    CTextseq_id& operator=(const CTextseq_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
