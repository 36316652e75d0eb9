// Dense-seg alignments read from arbitrary ASN.1 text and viewed as maps,
// plain and anchored on each row: a malformed Dense-seg is refused by the
// map, and every mapping, chunk and segment-type question on an accepted one
// answers or throws a toolkit exception without reading outside the arrays.
#include <objtools/alnmgr/alnmap.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include "read_align.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

// Reads a Dense-seg from the input, builds a map on it and asks that map the same questions twice
// over: as built, then anchored on up to four rows. The entry point filters the input and holds
// the alignment while the map is in use, s_Explore asks the questions, and s_Try confines a
// refusal to one group of calls. Answers are not compared with expected values; the caps on rows,
// segments, columns and chunks bound the work per input.
static const bool s_Setup = (SetDiagPostLevel(eDiag_Fatal), true);

// These two exception types count as a proper refusal. Anything else, such as std::out_of_range,
// which is a std::logic_error, passes through and ends the run.
template <class F>
static void s_Try(F call)
{
    try {
        call();
    } catch (const CException&) {
    } catch (const std::runtime_error&) {
    }
}

static void s_Explore(const CAlnMap& map)
{
    const int rows = std::min(map.GetRowCount(), 8);
    const TSignedSeqPos stop = map.GetAlnStop();
    // The first columns, the last ones and one past the end.
    std::vector<TSeqPos> columns;
    for (TSignedSeqPos c = 0;  c <= stop && c < 64;  ++c) {
        columns.push_back(TSeqPos(c));
    }
    // Starting no lower than 64 keeps the two loops from listing a column twice. With stop 100 the
    // first gives 0 to 63 and this one 92 to 101.
    for (TSignedSeqPos c = std::max<TSignedSeqPos>(64, stop - 8);  c <= stop + 1;  ++c) {
        columns.push_back(TSeqPos(c));
    }
    const IAlnExplorer::ESearchDirection dirs[] = {
        IAlnExplorer::eSearchNone, IAlnExplorer::eSearchBackward, IAlnExplorer::eSearchForward,
        IAlnExplorer::eSearchLeft, IAlnExplorer::eSearchRight};
    for (int row = 0;  row < rows;  ++row) {
        s_Try([&] { map.GetSeqStart(row); map.GetSeqStop(row); });
        s_Try([&] { map.GetSeqAlnStart(row); map.GetSeqAlnStop(row); });
        s_Try([&] { map.x_SetRawSegTypes(row); });
        for (int seg = 0;  seg < std::min(map.GetSegCount(), 16);  ++seg) {
            s_Try([&] { map.x_SetRawSegType(row, seg); });
        }
        for (TSeqPos col : columns) {
            for (auto dir : dirs) {
                s_Try([&] {
                    const TSignedSeqPos pos = map.GetSeqPosFromAlnPos(row, col, dir, true);
                    // A negative answer is not a position and must not reach the casts to TSeqPos.
                    if (pos >= 0) {
                        map.GetAlnPosFromSeqPos(row, TSeqPos(pos), dir, false);
                        // The partner is the next row, wrapping at the end: of 3 rows, row 2 is
                        // paired with row 0, and a single row with itself.
                        map.GetSeqPosFromSeqPos((row + 1) % map.GetRowCount(), row,
                                                TSeqPos(pos), dir, true);
                    }
                });
            }
        }
        for (int flags : {0, 0x8, 0x400, 0xA0, 0x200 | 0x2}) {
            s_Try([&] {
                CRef<CAlnMap::CAlnChunkVec> chunks =
                    map.GetAlnChunks(row, CRange<int>(0, int(stop) + 1), flags);
                for (int i = 0;  i < chunks->size() && i < 64;  ++i) {
                    (*chunks)[i];
                }
            });
        }
        s_Try([&] {
            std::vector<int> result;
            CAlnMap::TRange r0, r1;
            map.GetResidueIndexMap(row, (row + 1) % map.GetRowCount(),
                                   CAlnMap::TRange(0, std::min<TSignedSeqPos>(stop + 1, 4096)),
                                   result, r0, r1);
        });
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Setup;
    CRef<CSeq_align> align = ReadFuzzAlign(data, size);
    if ( !align  ||  !align->IsSetSegs()  ||  !align->GetSegs().IsDenseg() ) {
        return 0;
    }
    const CDense_seg& ds = align->GetSegs().GetDenseg();
    if (ds.GetDim() > 64  ||  ds.GetNumseg() > 4096) {
        return 0;
    }
    s_Try([&] {
        CAlnMap map(ds);
        s_Explore(map);
        // The plain map is explored first because SetAnchor changes it in place.
        for (int anchor = 0;  anchor < std::min(map.GetRowCount(), 4);  ++anchor) {
            s_Try([&] {
                map.SetAnchor(anchor);
                s_Explore(map);
            });
        }
    });
    return 0;
}
