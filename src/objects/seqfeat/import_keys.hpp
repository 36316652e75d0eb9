#ifndef OBJECTS_SEQFEAT___IMPORT_KEYS__HPP
#define OBJECTS_SEQFEAT___IMPORT_KEYS__HPP

#include <objects/seqfeat/SeqFeatData.hpp>

#include <cstddef>

namespace vorn {
namespace objects {

struct SImpKey {
    const char*            m_Key;
    CSeqFeatData::ESubtype m_Subtype;
};

/// The import keys with their subtypes, sorted byte-wise by key.
const SImpKey* s_GetImportKeys(size_t& count);

} // namespace objects
} // namespace vorn

#endif
