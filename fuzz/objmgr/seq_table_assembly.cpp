// Seq-tables and assembly descriptions as peers and files give them, in
// ASN.1 text: a Seq-annot is read through the feature-table reader row by
// row (labels, index keys, features) and then indexed inside an entry; a
// GC-Assembly goes through the assembly parser under every flag set.  A
// refusal is an exception of the toolkit; anything else is a fault.
#include <objmgr/annot_selector.hpp>
#include <objmgr/gc_assembly_parser.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <serial/objistr.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Rows past the columns' data only repeat defaults; a few cover every path.
const size_t kMaxRows = 512;

// Takes each row through the flags, label, index keys and feature update. The caller must bound
// rows, since the loop trusts it as given. feat, pnt and ival live outside the loop, so each
// UpdateSeq_feat call is handed whatever the previous rows left in them.
void s_ReadRows(const CSeqTableInfo& info, size_t rows)
{
    CRef<CSeq_feat> feat;
    CRef<CSeq_point> pnt;
    CRef<CSeq_interval> ival;
    SAnnotSelector sel;
    sel.SetFilterBits(0xFF, 0x01);
    for (size_t row = 0; row < rows; ++row) {
        // The try is inside the loop so that a refused row costs only its own remaining calls, and
        // the next row is still read.
        try {
            info.IsPartial(row);
            info.IsDisabled(row);
            info.MatchBitFilter(sel, row);
            if (info.HasLabel(row))
                info.GetLabel(row);
            SAnnotObject_Key key;
            SAnnotObject_Index index;
            // Keys are asked for only when the location is not held as a real Seq-loc; the product
            // below follows the same rule and is handed the same key and index objects.
            if (info.GetLocation().IsSet() && !info.GetLocation().IsRealLoc())
                info.GetLocation().SetTableKeyAndIndex(row, key, index);
            if (info.GetProduct().IsSet() && !info.GetProduct().IsRealLoc())
                info.GetProduct().SetTableKeyAndIndex(row, key, index);
            info.UpdateSeq_feat(row, feat, pnt, ival);
        } catch (CException&) {
        }
    }
}

void s_ParseAssembly(const uint8_t* data, size_t size)
{
    CRef<CGC_Assembly> assembly(new CGC_Assembly);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnText, reinterpret_cast<const char*>(data), size));
        in->Read(assembly.GetPointer(), CGC_Assembly::GetTypeInfo());
    } catch (CException&) {
        return;
    }
    // The assembly is decoded once, but each flag set gets its own parser and its own try, so a
    // refusal under one does not skip the others.
    for (int flags : { 0, 0x1D, 0x02 }) {
        try {
            CGC_Assembly_Parser parser(*assembly, flags);
            parser.GetTopSequences().size();
        } catch (CException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    static const char kAssembly[] = "GC-Assembly";
    // sizeof counts the terminating zero, hence the - 1: 11 characters are compared. The size test
    // must come first, or memcmp could read past a short input. The prefix is not consumed,
    // because the text reader expects the type name as part of the value.
    if (size >= sizeof(kAssembly) - 1 && std::memcmp(data, kAssembly, sizeof(kAssembly) - 1) == 0) {
        s_ParseAssembly(data, size);
        return 0;
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnText, reinterpret_cast<const char*>(data), size));
        in->Read(annot.GetPointer(), CSeq_annot::GetTypeInfo());
    } catch (CException&) {
        return 0;
    }
    if (!annot->IsSetData() || !annot->GetData().IsSeq_table())
        return 0;
    const CSeq_table& table = annot->GetData().GetSeq_table();
    if (!table.IsSetNum_rows())
        return 0;
    int num_rows = table.GetNum_rows();
    // A negative count must be caught before the cast: -1 as size_t is huge and would be clipped
    // to 512 rows instead of 0. A count of 100 stays 100, and 600 becomes 512.
    size_t rows = num_rows < 0 ? 0 : std::min(size_t(num_rows), kMaxRows);
    try {
        CRef<CSeqTableInfo> info(new CSeqTableInfo(table));
        s_ReadRows(*info, rows);
    } catch (CException&) {
        return 0;
    }
    // Indexing is not clipped the way s_ReadRows is, so larger tables stop here: 512 rows go on,
    // 513 do not. A negative count turns huge in the cast and stops here too.
    if (size_t(num_rows) > kMaxRows)
        return 0;
    try {
        // Indexing needs the annotation inside an entry, so a minimal one is built: a virtual
        // protein of length 1000 with a single local id. The entry shares the annot object already
        // read rather than a copy.
        CRef<CSeq_entry> entry(new CSeq_entry);
        CBioseq& seq = entry->SetSeq();
        seq.SetId().push_back(CRef<CSeq_id>(new CSeq_id("lcl|a")));
        seq.SetInst().SetRepr(CSeq_inst::eRepr_virtual);
        seq.SetInst().SetMol(CSeq_inst::eMol_aa);
        seq.SetInst().SetLength(1000);
        seq.SetAnnot().push_back(annot);
        CRef<CTSE_Info> tse(new CTSE_Info(*entry, 0));
        tse->UpdateAnnotIndex();
    } catch (CException&) {
    }
    return 0;
}
