#ifndef OBJMGR___SEQ_ALIGN_MAPPER__HPP
#define OBJMGR___SEQ_ALIGN_MAPPER__HPP

/// @file seq_align_mapper.hpp
/// The object manager's alignment mapper: its parts map with mappers of
/// its own kind, and it maps through a set of location conversions.

#include <objects/seq/seq_align_mapper_base.hpp>
#include <objmgr/impl/seq_loc_cvt.hpp>

namespace vorn {
namespace objects {

/// Conversions by source id, then source start, the longer first.
struct CConversionRef_Less
{
    bool operator()(const CRef<CSeq_loc_Conversion>& x,
                    const CRef<CSeq_loc_Conversion>& y) const;
};

class CSeq_align_Mapper : public CSeq_align_Mapper_Base
{
public:
    typedef CSeq_loc_Conversion_Set::TIdMap TIdMap;

    CSeq_align_Mapper(const CSeq_align& align, CSeq_loc_Mapper_Base& loc_mapper);
    explicit CSeq_align_Mapper(CSeq_loc_Mapper_Base& loc_mapper);
    ~CSeq_align_Mapper(void) override;

    void Convert(CSeq_loc_Conversion_Set& cvts);

protected:
    CSeq_align_Mapper_Base* CreateSubAlign(const CSeq_align& align) override;
    CSeq_align_Mapper_Base* CreateSubAlign(const CSpliced_seg& spliced,
                                           const CSpliced_exon& exon) override;

private:
    typedef TSegments::iterator TSegIter;

    void x_ConvertAlignCvt(CSeq_loc_Conversion_Set& cvts);
    void x_ConvertRowCvt(CSeq_loc_Conversion& cvt, size_t row);
    void x_ConvertRowCvt(const TIdMap& id_map, size_t row);
    CSeq_id_Handle x_ConvertSegmentCvt(TSegIter& seg_it, CSeq_loc_Conversion& cvt,
                                       size_t row);
    CSeq_id_Handle x_ConvertSegmentCvt(TSegIter& seg_it, const TIdMap& id_map, size_t row);

    /// The pieces of one old segment, in front of the segment after it.
    class CPieces;
};

} // namespace objects
} // namespace vorn

#endif
