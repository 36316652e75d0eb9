#ifndef OBJECTS_SEQFEAT___SEQ_FEAT__HPP
#define OBJECTS_SEQFEAT___SEQ_FEAT__HPP

/// @file Seq_feat.hpp
/// A feature: typed data on a location, with identifiers, qualifiers,
/// cross-references and evidence.

#include <objects/seqfeat/Seq_feat_.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <corelib/tempstr.hpp>

#include <corelib/vorn_autoptr.hpp>
#include <corelib/vornstr.hpp>

#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CDbtag;
class CFeat_id;
class CGene_ref;
class CProt_ref;
class CSeq_loc;
class CUser_object;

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

    bool HasSeqFeatXref(const CFeat_id& id) const;
    /// False, and nothing added, when a cross-reference has that id already.
    bool AddSeqFeatXref(const CFeat_id& id);
    /// The gene (protein) of the first cross-reference holding one, or of a
    /// new one appended; the data's cached subtype is forgotten.
    CGene_ref& SetGeneXref(void);
    void SetGeneXref(CGene_ref& gene);
    CProt_ref& SetProtXref(void);
    void SetProtXref(CProt_ref& prot);

    void AddQualifier(const std::string& name, const std::string& value);
    void AddOrReplaceQualifier(const std::string& name, const std::string& value);
    void RemoveQualifier(const std::string& name);

    /// The extension of that type: in `exts`, else `ext` or one of the
    /// objects of a combined `ext`.
    CConstRef<CUser_object> FindExt(const std::string& ext_type) const;
    CRef<CUser_object> FindExt(const std::string& ext_type);
    enum EAddExtFlags {
        fAddExt_ReplaceAll = 1  ///< remove the extensions of its type first
    };
    typedef int TAddExtFlags;
    void AddExt(CRef<CUser_object> ext, TAddExtFlags flags = 0);
    void RemoveExt(const std::string& ext_type);

    typedef std::set<CTempString, PNocase_Generic<CTempString>> TExceptionTextSet;
    bool HasExceptionText(const std::string& text) const;
    /// Views into `except-text`: valid while that member is unchanged.
    AutoPtr<TExceptionTextSet> GetTempExceptionTextSet(void) const;
    void AddExceptText(const std::string& text);
    void RemoveExceptText(const std::string& text);

    static bool IsExceptionTextInLegalList(const std::string& text, bool allow_quorbel_only);
    static bool IsExceptionTextQuorbelOnly(const std::string& text);
    static std::vector<std::string> GetListOfLegalExceptions(bool include_quorbel_only);

    /// The order of this feature at `loc` against `other` at `other_loc`,
    /// from everything but the features' own locations.
    int CompareNonLocation(const CSeq_feat& other, const CSeq_loc& loc,
                           const CSeq_loc& other_loc) const;

private:
    CSeq_feat(const CSeq_feat&) = delete;
    CSeq_feat& operator=(const CSeq_feat&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
