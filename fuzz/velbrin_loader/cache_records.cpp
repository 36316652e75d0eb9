// Values of the id cache, and stored blobs, as the cache reader finds them.
// The first byte picks the item (and so the subkey the value is stored
// under, a blob's under its blob key at version 0: the last two items are a
// plain blob and an external-annotation blob), the rest is the value;
// values over one look-up buffer come through the cache's reader.  A
// damaged value is not loaded or fails with the toolkit's exception;
// anything else is a fault.
#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

#include "../../src/objtools/data_loaders/velbrin/cache/test/memory_cache.hpp"
#include "../../src/objtools/data_loaders/velbrin/test/request_fixture.hpp"

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size == 0) {
        return 0;
    }
    static const char* const kSubkeys[] = {
        "Gi", "Accver", "Label", "Taxid", "Hash", "Length", "Type", "Ids", "Blobs8",
        "State", "Ver", "", "",
    };
    const size_t kinds = sizeof(kSubkeys) / sizeof(kSubkeys[0]);
    size_t kind = data[0] % kinds;
    std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);

    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(CSeq_id("lcl|seq1"));
    CBlob_id blob_id = kind == 12 ? CBlob_id(26, 7, 4) : CBlob_id(4, 123);
    bool blob = kind >= 9;
    // a stored blob is looked up at the version the request knows
    testing::CStoringCache cache;
    cache.Put(blob ? SCacheInfo::GetBlobKey(blob_id) : SCacheInfo::GetIdKey(id), 0,
              kSubkeys[kind], value);
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CCacheReader> reader(new CCacheReader);
    reader->SetDispatcher(dispatcher.GetPointer());
    reader->SetIdCache(&cache);
    reader->SetBlobCache(&cache);
    CRef<CVBInfoManager> manager(new CVBInfoManager(100));
    CRef<CDataSource> ds(new CDataSource);
    testing::CTestRequestResult result(*dispatcher, *manager, *ds);
    try {
        switch (kind) {
        case 0: reader->LoadSeq_idGi(result, id); break;
        case 1: reader->LoadSeq_idAccVer(result, id); break;
        case 2: reader->LoadSeq_idLabel(result, id); break;
        case 3: reader->LoadSeq_idTaxId(result, id); break;
        case 4: reader->LoadSequenceHash(result, id); break;
        case 5: reader->LoadSequenceLength(result, id); break;
        case 6: reader->LoadSequenceType(result, id); break;
        case 7: reader->LoadSeq_idSeq_ids(result, id); break;
        case 8: reader->LoadSeq_idBlob_ids(result, id, nullptr); break;
        case 9: reader->LoadBlobState(result, blob_id); break;
        case 10: reader->LoadBlobVersion(result, blob_id); break;
        default:
            result.SetLoadedBlobVersion(blob_id, 0);
            reader->LoadBlob(result, blob_id);
            break;
        }
    }
    catch (const CException&) {
    }
    return 0;
}
