#ifndef OBJECTS_SEQ___SEQ_DATA__HPP
#define OBJECTS_SEQ___SEQ_DATA__HPP

/// @file Seq_data.hpp
/// The residues of a sequence in one of the codings.

#include <objects/seq/Seq_data_.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_data : public CSeq_data_Base
{
    typedef CSeq_data_Base Tparent;
public:
    CSeq_data(void) {}
    /// Data of any choice with residues; the text's bytes become the
    /// bytes of a byte choice.  Not set and gap throw.
    CSeq_data(const std::string& value, E_Choice index);
    /// The same from bytes, which become the text of a text choice.
    CSeq_data(const std::vector<char>& value, E_Choice index);
    ~CSeq_data(void) {}

    /// Selects a text choice (iupacna, iupacaa, vorneaa) holding a copy.
    void DoConstruct(const std::string& value, E_Choice index);
    /// Selects a byte choice holding a copy.
    void DoConstruct(const std::vector<char>& value, E_Choice index);

private:
    CSeq_data(const CSeq_data&) = delete;
    CSeq_data& operator=(const CSeq_data&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
