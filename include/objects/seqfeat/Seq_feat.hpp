#ifndef OBJECTS_SEQFEAT___SEQ_FEAT__HPP
#define OBJECTS_SEQFEAT___SEQ_FEAT__HPP

/// @file Seq_feat.hpp
/// A feature: typed data on a location, with identifiers, qualifiers,
/// cross-references and evidence.

#include <objects/seqfeat/Seq_feat_.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <corelib/tempstr.hpp>

#include <string>

namespace vorn {
namespace objects {

class CDbtag;
class CGene_ref;
class CProt_ref;

/// What a feature answers about its cross-references and qualifiers, the
/// same for a feature object and for a feature held elsewhere.
class ISeq_feat
{
public:
    virtual ~ISeq_feat(void) {}
    /// The gene of the first cross-reference that holds one, or null.
    virtual const CGene_ref* GetGeneXref(void) const = 0;
    /// The protein of the first cross-reference that holds one, or null.
    virtual const CProt_ref* GetProtXref(void) const = 0;
    /// The first database cross-reference of that database (exact case).
    virtual CConstRef<CDbtag> GetNamedDbxref(const CTempString& db) const = 0;
    /// The value of the first qualifier of that name (exact case) that has
    /// one, or the empty string.
    virtual const std::string& GetNamedQual(const CTempString& qual_name) const = 0;
};

class CSeq_feat : public CSeq_feat_Base, public ISeq_feat
{
    typedef CSeq_feat_Base Tparent;
public:
    CSeq_feat(void) {}
    ~CSeq_feat(void) {}

    const CGene_ref* GetGeneXref(void) const override;
    const CProt_ref* GetProtXref(void) const override;
    CConstRef<CDbtag> GetNamedDbxref(const CTempString& db) const override;
    const std::string& GetNamedQual(const CTempString& qual_name) const override;

    /// The rank of a variant when features of different variants are
    /// ordered: genes, then RNAs, then coding regions, then the rest.
    static int GetTypeSortingOrder(CSeqFeatData::E_Choice type);

    /// Appends a cross-reference with a text or a number tag; duplicates
    /// are not looked for.
    void AddDbxref(const std::string& db, const std::string& tag);
    void AddDbxref(const std::string& db, int tag);

private:
    CSeq_feat(const CSeq_feat&) = delete;
    CSeq_feat& operator=(const CSeq_feat&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
