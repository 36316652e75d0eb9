#ifndef OBJECTS_SEQLOC___PDB_SEQ_ID__HPP
#define OBJECTS_SEQLOC___PDB_SEQ_ID__HPP

/// @file PDB_seq_id.hpp
/// A structure id: molecule, chain and release.

#include <objects/seqloc/PDB_seq_id_.hpp>

#include <ostream>

namespace vorn {
namespace objects {

class CPDB_seq_id : public CPDB_seq_id_Base
{
    typedef CPDB_seq_id_Base Tparent;
public:
    CPDB_seq_id(void) {}
    ~CPDB_seq_id(void) {}

    std::ostream& AsFastaString(std::ostream& out) const;
    bool Match(const CPDB_seq_id& other) const;
    int Compare(const CPDB_seq_id& other) const;

private:
    CPDB_seq_id(const CPDB_seq_id&) = delete;
    CPDB_seq_id& operator=(const CPDB_seq_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
