// Shared by the data-object tests: objects written to and read from text
// in a format, and the classes a module's registration names.
#ifndef OBJECTS_TEST_OBJECTS_TEST_UTIL_HPP
#define OBJECTS_TEST_OBJECTS_TEST_UTIL_HPP

#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace objects_test {

inline std::string Write(const vorn::CSerialObject& obj,
                         vorn::ESerialDataFormat format = vorn::eSerial_AsnText)
{
    std::ostringstream out;
    {
        std::unique_ptr<vorn::CObjectOStream> os(vorn::CObjectOStream::Open(format, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

inline void Read(const std::string& data, vorn::CSerialObject& obj,
                 vorn::ESerialDataFormat format = vorn::eSerial_AsnText)
{
    std::unique_ptr<vorn::CObjectIStream> is(
        vorn::CObjectIStream::CreateFromBuffer(format, data.data(), data.size()));
    is->Read(&obj, obj.GetThisTypeInfo());
}

/// The classes whose type information the generated registration of a
/// module (its file under the generated sources, e.g. "id2/id2__.cpp")
/// asks for, in order.
inline std::vector<std::string> RegisteredClasses(const std::string& file)
{
    std::ifstream in(std::string(VORN_OBJECTS_GEN) + "/src/objects/" + file);
    std::vector<std::string> order;
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("::GetTypeInfo();");
        if (at != std::string::npos) {
            size_t from = line.find_first_not_of(' ');
            order.push_back(line.substr(from, at - from));
        }
    }
    return order;
}

} // namespace objects_test

#endif
