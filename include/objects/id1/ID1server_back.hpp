#ifndef OBJECTS_ID1___ID1SERVER_BACK__HPP
#define OBJECTS_ID1___ID1SERVER_BACK__HPP

/// @file ID1server_back.hpp
/// A reply of the older retrieval protocol.

#include <objects/id1/ID1server_back_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CID1server_back : public CID1server_back_Base
{
    typedef CID1server_back_Base Tparent;
public:
    CID1server_back(void) {}
    ~CID1server_back(void) {}

    /// The error number in decimal, with the meaning of the known ones.
    static std::string GetErrorString(int error);

private:
    CID1server_back(const CID1server_back&) = delete;
    CID1server_back& operator=(const CID1server_back&) = delete;
};

}  // namespace objects
}  // namespace vorn

#endif
