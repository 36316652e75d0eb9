#ifndef OBJECTS_SEQ___SEQ_INST__HPP
#define OBJECTS_SEQ___SEQ_INST__HPP

/// @file Seq_inst.hpp
/// The instance of a sequence: molecule, representation, length and data.

#include <objects/seq/Seq_inst_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSeq_inst : public CSeq_inst_Base
{
    typedef CSeq_inst_Base Tparent;
public:
    CSeq_inst(void) {}
    ~CSeq_inst(void) {}

    /// "DNA", "RNA", "protein", "nucleotide", "other", or empty.
    static const std::string& GetMoleculeClass(EMol mol);

    /// Turns a delta of literals into raw data; false, with nothing
    /// changed, for anything else.
    bool ConvertDeltaToRaw(void);

private:
    CSeq_inst(const CSeq_inst&) = delete;
    CSeq_inst& operator=(const CSeq_inst&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
