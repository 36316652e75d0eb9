// The version dispatch of citation labels.

#include <objects/biblio/citation_base.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace objects {

// Sends a label request to the virtual method of the wanted version and, for a number it does not
// know, posts an error and answers with version 1 and its result.
bool ICitationBase::GetLabel(std::string* label, TLabelFlags flags,
                             ELabelVersion version) const
{
    switch (version) {
    case eLabel_V1:
        return GetLabelV1(label, flags);
    case eLabel_V2:
        return GetLabelV2(label, flags);
    default:
        ERR_POST(Error << "Unsupported citation label version " << int(version)
                 << "; substituting default (" << int(eLabel_V1) << ")");
        return GetLabelV1(label, flags);
    }
}

} // namespace objects
} // namespace vorn
