#ifndef OBJECTS_SEQFEAT___RNA_GEN__HPP
#define OBJECTS_SEQFEAT___RNA_GEN__HPP

/// @file RNA_gen.hpp
/// The product of an RNA other than a messenger or transfer RNA, with the
/// class of a non-coding RNA.

#include <objects/seqfeat/RNA_gen_.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CRNA_gen : public CRNA_gen_Base
{
    typedef CRNA_gen_Base Tparent;
public:
    CRNA_gen(void) {}
    ~CRNA_gen(void) {}

    /// One of the listed non-coding RNA classes, letter case ignored.
    static bool IsLegalClass(const std::string& cls);
    /// The class is set and listed.
    bool IsLegalClass(void) const;
    /// Gives a listed class its listed spelling; true when that changed it.
    static bool FixncRNAClassValue(std::string& cls);
    /// The listed classes, in list order.
    static std::vector<std::string> GetncRNAClassList(void);

private:
    CRNA_gen(const CRNA_gen&) = delete;
    CRNA_gen& operator=(const CRNA_gen&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
