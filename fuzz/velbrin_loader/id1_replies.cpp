// A blob as the ID1 reader or the cache hands it to a processor: the first
// byte picks the kind (an ID1 reply, with or without SNP tables, a
// Seq-entry, one of the stored forms "StSE" and "SEST", or an
// external-annotation blob, whose id the next three bytes choose), the
// rest is the stream.  A writer keeps what is stored, and every stored record is
// read back through the kind its tag names.  Refusals are exceptions of
// the toolkit; anything else is a fault.
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <corelib/vorndiag.hpp>

#include "../../src/objtools/data_loaders/velbrin/test/memory_blob_writer.hpp"
#include "../../src/objtools/data_loaders/velbrin/test/request_fixture.hpp"

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

const int kKinds[] = {
    CProcessor::eType_ID1, CProcessor::eType_ID1_SNP, CProcessor::eType_SE,
    CProcessor::eType_SE_SNP, CProcessor::eType_St_SE, CProcessor::eType_St_SE_SNPT,
    CProcessor::eType_ExtAnnot,
};

// Any satellite pair, annotation or not; the key may be 0.
CBlob_id s_ExtAnnotId(const std::string& bytes)
{
    unsigned char b[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < bytes.size(); ++i) {
        b[i] = static_cast<unsigned char>(bytes[i]);
    }
    return CBlob_id(b[0] & 1 ? 10 : 26, b[2], 1 << (b[1] % 11));
}

void s_Process(CReadDispatcher& dispatcher, int type, const std::string& bytes,
               bool with_version, const CBlob_id& blob)
{
    CRef<CVBInfoManager> manager(new CVBInfoManager(10));
    CRef<CDataSource> ds(new CDataSource);
    testing::CTestRequestResult result(dispatcher, *manager, *ds);
    if (with_version) {
        // the Seq-entry kinds store only blobs of a known version
        result.SetAndSaveBlobVersion(blob, 1);
    }
    std::istringstream in(bytes);
    try {
        dispatcher.GetProcessor(type).ProcessStream(result, blob, -1, in);
    } catch (const CException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 1) {
        return 0;
    }
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<testing::CMemoryBlobWriter> writer(new testing::CMemoryBlobWriter);
    dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
    int type = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
    bool with_version = (data[0] & 0x80) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CBlob_id blob = type == CProcessor::eType_ExtAnnot ? s_ExtAnnotId(bytes) : CBlob_id(4, 1);
    s_Process(*dispatcher, type, bytes, with_version, blob);

    // what was stored must read back through its own kind
    std::map<std::string, std::string> stored;
    stored.swap(writer->m_Stored);
    for (const auto& record : stored) {
        std::istringstream in(record.second);
        int stored_type = CReader::ReadInt(in);
        CReader::ReadInt(in);
        s_Process(*dispatcher, stored_type, record.second.substr(8), true, blob);
    }
    return 0;
}
