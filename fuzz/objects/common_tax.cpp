// Lines of the popular-organism file from arbitrary bytes, split as the
// table's loader splits them: each line is taken or passed over; every
// name taken finds an organism of that name, and each organism reads back
// equal from its binary form unless it holds text a string cannot.
#include "org_ref_table.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <corelib/vorndiag.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/line_reader.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    org_ref_table::TMap map;
    COrg_ref::TTaxnameList names;
    CMemoryLineReader reader(reinterpret_cast<const char*>(data), size);
    while (!reader.AtEOF()) {
        ++reader;
        org_ref_table::AddLine(*reader, map, names);
    }
    if (map.size() > names.size()) {
        abort();
    }
    for (const std::string& name : names) {
        org_ref_table::TMap::const_iterator it = map.find(name);
        if (it == map.end() || !NStr::EqualNocase(it->second->GetTaxname(), name)) {
            abort();
        }
    }
    for (const auto& entry : map) {
        const COrg_ref& org = *entry.second;
        // Text that a string type cannot hold is replaced by the writer, so
        // such an organism is not held to a trip.
        try {
            std::ostringstream text;
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, text));
            out->FixNonPrint(eFNP_Throw);
            out->Write(&org, org.GetThisTypeInfo());
        } catch (CException&) {
            continue;
        }
        std::ostringstream sink;
        {
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, sink));
            out->Write(&org, org.GetThisTypeInfo());
        }
        const std::string bytes = sink.str();
        COrg_ref back;
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, bytes.data(), bytes.size()));
        in->Read(&back, back.GetThisTypeInfo());
        if (!back.Equals(org)) {
            abort();
        }
    }
    return 0;
}
