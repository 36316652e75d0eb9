#ifndef OBJECTS_TOVIN___TOVIN4_QUERIES__HPP
#define OBJECTS_TOVIN___TOVIN4_QUERIES__HPP

/// @file Tovin4_queries.hpp
/// What a remote search runs: a matrix, locations or a set of entries.

#include <objects/tovin/Tovin4_queries_.hpp>

#include <cstddef>

namespace vorn {
namespace objects {

class CTovin4_queries : public CTovin4_queries_Base
{
    typedef CTovin4_queries_Base Tparent;
public:
    CTovin4_queries(void) {}
    ~CTovin4_queries(void) {}

    /// One for a matrix, one per location, one per top-level entry.
    std::size_t GetNumQueries(void) const;

private:
    CTovin4_queries(const CTovin4_queries&) = delete;
    CTovin4_queries& operator=(const CTovin4_queries&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
