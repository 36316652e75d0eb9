// Repeat library files of any bytes, read with a table-driven taxonomy;
// every entry read is then used to convert one hit.
#include <objtools/readers/rm_reader.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

class CFixedTaxonomy : public ISpeciesTaxonLookup
{
public:
    std::uint32_t LookupTaxId(const std::string& species) const override
    {
        return species == "Homo sapiens" ? 9606 : 0;
    }
    std::string LookupSpeciesName(std::uint32_t taxid) const override
    {
        return taxid == 9606 ? "Homo sapiens" : std::string();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static CFixedTaxonomy taxonomy;
    CRef<CRepeatLibrary> lib(new CRepeatLibrary(&taxonomy));
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        lib->Read(in);
    } catch (const CException&) {
        // A length that is not a number ends the read.
    }
    SRepeatRegion region;
    region.m_Location.Reset(new CSeq_loc);
    region.m_Location->SetInt().SetId().SetLocal().SetStr("q");
    region.m_Location->SetInt().SetFrom(0);
    region.m_Location->SetInt().SetTo(9);
    region.m_RptName = "ALU1";
    CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
    CRepeatToFeat to_feat(0x1FFF, CConstRef<CRepeatLibrary>(lib), *ids);
    to_feat(region);
    return 0;
}
