// Feature tables and variation records read from arbitrary ASN.1 binary:
// the first byte chooses one Seq-table (even) or a stream of Variation-refs
// (odd).  A read either gives an object or throws a toolkit exception; the
// row-count reservation stays bounded; an object that can be written reads
// back equal.  Every column is then read by position, its sparse index
// mapped and walked, and its values changed into other forms; variation
// records are classified.
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seqtable/BVector_data.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/SeqTable_sparse_index.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include "asnb_trip.hpp"

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

template <class F>
void s_Try(F call)
{
    try {
        call();
    } catch (const CException&) {
    } catch (const std::runtime_error&) {
    }
}

// representation changes are asked for only of data this small: a bit
// string of a few thousand million rows is a caller's choice, not input's
const size_t kChangeLimit = 1 << 16;

void s_Values(const CSeqTable_multi_data& data)
{
    size_t n = 0;
    s_Try([&] { n = data.GetSize(); });
    for (size_t i = 0; i < 40; ++i) {
        size_t p = i < 20 ? i : n - 1 + (i - 20) * 101;
        bool b;
        Int1 i1;
        Int2 i2;
        int i4;
        Int8 i8;
        double d;
        s_Try([&] { data.TryGetBool(p, b); });
        s_Try([&] { data.TryGetInt1(p, i1); });
        s_Try([&] { data.TryGetInt2WithRounding(p, i2); });
        s_Try([&] { data.TryGetInt4(p, i4); });
        s_Try([&] { data.TryGetInt8WithRounding(p, i8); });
        s_Try([&] { data.TryGetReal(p, d); });
        s_Try([&] { data.GetStringPtr(p); });
        s_Try([&] { data.GetBytesPtr(p); });
    }
    if (n > kChangeLimit) {
        return;
    }
    for (int target = 0; target <= 17; ++target) {
        s_Try([&] {
            CRef<CSeqTable_multi_data> copy(new CSeqTable_multi_data);
            copy->Assign(data);
            copy->ChangeTo(CSeqTable_multi_data::E_Choice(target));
            copy->GetSize();
        });
    }
    s_Try([&] {
        CRef<CSeqTable_multi_data> copy(new CSeqTable_multi_data);
        copy->Assign(data);
        copy->ChangeToInt_scaled(3, 1);
    });
}

void s_Sparse(const CSeqTable_sparse_index& sparse)
{
    size_t size = 0;
    s_Try([&] { size = sparse.GetSize(); });
    for (size_t row = 0; row < 40; ++row) {
        size_t r = row < 20 ? row : size - 1 + (row - 20) * 7;
        s_Try([&] { sparse.GetIndexAt(r); });
        s_Try([&] { sparse.HasValueAt(r); });
    }
    s_Try([&] {
        size_t steps = 0;
        for (CSeqTable_sparse_index::const_iterator it = sparse.begin(); it && steps < 1000;
             ++it, ++steps) {
            sparse.GetIndexAt(it.GetRow());
        }
    });
    if (size > kChangeLimit * 8) {
        return;
    }
    for (int target = 0; target <= 4; ++target) {
        s_Try([&] {
            CRef<CSeqTable_sparse_index> copy(new CSeqTable_sparse_index);
            copy->Assign(sparse);
            copy->ChangeTo(CSeqTable_sparse_index::E_Choice(target));
            copy->GetIndexAt(5);
        });
    }
}

void s_Table(const CSeq_table& table)
{
    // the reader lets a column list with an empty element through
    for (const CRef<CSeqTable_column>& column : table.GetColumns()) {
        if (!column)
            return;
    }
    if ((!table.GetColumns().empty() &&
         table.GetColumns()[0]->IsSetData() &&
         table.GetColumns()[0]->GetData().IsInt() &&
         table.GetColumns()[0]->GetData().GetInt().capacity() >
             std::max(CSeqTable_multi_data::kMaxReserve,
                      2 * table.GetColumns()[0]->GetData().GetInt().size())))
        abort();
    s_Try([&] { table.GetColumn("comment"); });
    s_Try([&] { table.GetColumn(CSeq_table::EField_id(1), "x"); });
    for (const CRef<CSeqTable_column>& column : table.GetColumns()) {
        if (column->IsSetData()) {
            s_Values(column->GetData());
        }
        if (column->IsSetSparse()) {
            s_Sparse(column->GetSparse());
        }
        for (size_t row = 0; row < 8; ++row) {
            s_Try([&] { column->IsSet(row); });
            s_Try([&] { column->GetStringPtr(row); });
            s_Try([&] { column->GetBytesPtr(row); });
            s_Try([&] { column->GetSeq_id(row); });
            s_Try([&] { column->GetSeq_loc(row); });
        }
        if (column->IsSetDefault()) {
            int v;
            std::string s;
            s_Try([&] { column->GetDefault().GetValue(v); });
            s_Try([&] { column->GetDefault().GetValue(s); });
        }
    }
}

void s_Variation(const CVariation_ref& ref)
{
    s_Try([&] {
        ref.IsSNV();
        ref.IsMNP();
        ref.IsGain();
        ref.IsLoss();
        ref.IsOther();
        ref.IsInversion();
        ref.IsSetAllele_state();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_asnb::OneOrMany<CSeq_table, CVariation_ref>(data, size, s_Table, s_Variation);
}
