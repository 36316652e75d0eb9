#ifndef OBJECTS_SCOREMAT___PSSMWITHPARAMETERS__HPP
#define OBJECTS_SCOREMAT___PSSMWITHPARAMETERS__HPP

/// @file PssmWithParameters.hpp
/// A position-specific score matrix with the parameters it was built with;
/// its query is reached through the matrix.

#include <objects/scoremat/PssmWithParameters_.hpp>
#include <objects/scoremat/Pssm.hpp>

namespace vorn {
namespace objects {

class CSeq_entry;

class CPssmWithParameters : public CPssmWithParameters_Base
{
    typedef CPssmWithParameters_Base Tparent;
public:
    CPssmWithParameters(void) {}
    ~CPssmWithParameters(void) {}

    /// Whether the matrix has a query; never raises.
    bool HasQuery(void) const;
    /// Raises the unassigned-member error when the matrix has no query.
    const CSeq_entry& GetQuery(void) const;
    /// Creates an empty query entry when there is none.
    CSeq_entry& SetQuery(void);

private:
    CPssmWithParameters(const CPssmWithParameters&) = delete;
    CPssmWithParameters& operator=(const CPssmWithParameters&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
