#ifndef OBJECTS_SEQALIGN___DENSE_SEG__HPP
#define OBJECTS_SEQALIGN___DENSE_SEG__HPP

/// @file Dense_seg.hpp
/// A gapped alignment of dim rows in numseg segments.

#include <objects/seqalign/Dense_seg_.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CDense_seg : public CDense_seg_Base
{
    typedef CDense_seg_Base Tparent;
public:
    /// A factor per row by which its segment lengths are multiplied; not
    /// part of the type, never serialized.
    typedef std::vector<Int4> TWidths;

    CDense_seg(void) : m_WidthsSet(false) {}
    ~CDense_seg(void) {}

    bool IsSetWidths(void) const { return m_WidthsSet; }
    const TWidths& GetWidths(void) const { return m_Widths; }
    TWidths& SetWidths(void) { m_WidthsSet = true; return m_Widths; }
    void ResetWidths(void) { m_Widths.clear(); m_WidthsSet = false; }

    /// Copies the widths too when the source is a Dense-seg.
    void Assign(const CSerialObject& source, ESerialRecursionMode how = eRecursionDeep) override;

private:
    CDense_seg(const CDense_seg&) = delete;
    CDense_seg& operator=(const CDense_seg&) = delete;

    TWidths m_Widths;
    bool    m_WidthsSet;
};

} // namespace objects
} // namespace vorn

#endif
