#ifndef OBJECTS_SUBMIT___SEQ_SUBMIT__HPP
#define OBJECTS_SUBMIT___SEQ_SUBMIT__HPP

/// @file Seq_submit.hpp
/// A submission block with the entries, annotations or ids submitted.

#include <objects/submit/Seq_submit_.hpp>

namespace vorn {
namespace objects {

class CSeq_submit : public CSeq_submit_Base
{
    typedef CSeq_submit_Base Tparent;
public:
    CSeq_submit(void) {}
    ~CSeq_submit(void) {}

    /// Which kind of data is submitted; none of them asks for the data,
    /// so a submission read into a pool gets no empty choice from asking.
    bool IsEntrys(void) const;
    bool IsAnnots(void) const;
    bool IsDelete(void) const;

private:
    CSeq_submit(const CSeq_submit&) = delete;
    CSeq_submit& operator=(const CSeq_submit&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
