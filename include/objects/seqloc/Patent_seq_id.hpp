/*
 * Extends the stored patent fields of the base class with FASTA output, a match test and a
 * comparison; copying is deleted, so ids are handed around by reference.
 */
#ifndef OBJECTS_SEQLOC___PATENT_SEQ_ID__HPP
#define OBJECTS_SEQLOC___PATENT_SEQ_ID__HPP

/// @file Patent_seq_id.hpp
/// A sequence of a patent.

#include <objects/seqloc/Patent_seq_id_.hpp>

#include <ostream>

namespace vorn {
namespace objects {

class CPatent_seq_id : public CPatent_seq_id_Base
{
    typedef CPatent_seq_id_Base Tparent;
public:
    CPatent_seq_id(void) {}
    ~CPatent_seq_id(void) {}

    std::ostream& AsFastaString(std::ostream& out) const;
    bool Match(const CPatent_seq_id& other) const;
    // Returns an int, where Match answers only yes or no.
    int Compare(const CPatent_seq_id& other) const;

private:
    CPatent_seq_id(const CPatent_seq_id&) = delete;
    CPatent_seq_id& operator=(const CPatent_seq_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
