/*
 * Turns text tables of repeat hits into one annotation of repeat features. ParseRecord fills an
 * SRepeatRegion from a line, VerifyData judges that region, and CRepeatToFeat makes a feature from
 * it through the IRepeatRegion interface. The converter draws on a CRepeatLibrary, an id generator
 * and its own map of feature ids, while an ISeqIdResolver turns the text of the query column into
 * a sequence id. The library reads its own stream and is held as a const reference, so converting
 * can look entries up but not add them. CRmReader takes the same flags over a plain stream.
 */
#ifndef OBJTOOLS_READERS___RM_READER__HPP
#define OBJTOOLS_READERS___RM_READER__HPP

/// @file rm_reader.hpp
/// Repeat-masker output tables, repeat libraries and the conversion of
/// repeat hits to repeat-region features.

#include <objtools/readers/id_generator.hpp>
#include <objtools/readers/reader_base.hpp>

#include <corelib/vornobj.hpp>
#include <objects/seq/seq_id_handle.hpp>

#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace vorn {
namespace objects {

class CSeq_annot;
class CSeq_feat;
class CSeq_loc;

/// What is known of a repeat family as such.
class IRepeat
{
public:
    // These interfaces are not reference-counted, so whoever owns an implementation deletes it;
    // the virtual destructor makes that work through an IRepeat pointer.
    virtual ~IRepeat(void) {}
    virtual std::string   GetRptName(void) const = 0;
    virtual std::string   GetRptFamily(void) const = 0;
    virtual std::string   GetRptClass(void) const = 0;
    /// kInvalidLength when unknown.
    virtual std::uint32_t GetRptLength(void) const = 0;
    /// Taxon id; 0 for none.
    virtual std::uint32_t GetRptSpecificity(void) const = 0;
    virtual std::string   GetRptSpecificityName(void) const = 0;
    virtual std::string   GetRptRepbaseId(void) const = 0;

    // The largest 32-bit value serves as the marker, so 0 stays distinct from "unknown". Test for
    // it before doing arithmetic: adding 1 would wrap to 0.
    static constexpr std::uint32_t kInvalidLength = 0xFFFFFFFFu;
};

/// One hit of a repeat on a query, as an output table describes it.
class IRawRepeatRegion : public IRepeat
{
public:
    virtual std::uint32_t GetRptId(void) const = 0;
    virtual std::uint64_t GetSwScore(void) const = 0;
    virtual double        GetPercDiv(void) const = 0;
    virtual double        GetPercDel(void) const = 0;
    virtual double        GetPercIns(void) const = 0;
    virtual std::uint32_t GetRptPosBegin(void) const = 0;
    virtual std::uint32_t GetRptPosEnd(void) const = 0;
    virtual std::uint32_t GetRptLeft(void) const = 0;
    virtual std::uint32_t GetSeqLeft(void) const = 0;
    virtual bool          IsOverlapped(void) const = 0;
    virtual std::string   GetSeqIdString(void) const = 0;
    virtual std::uint32_t GetSeqPosBegin(void) const = 0;
    virtual std::uint32_t GetSeqPosEnd(void) const = 0;
    virtual bool          IsReverseStrand(void) const = 0;

    // Not virtual, so an implementation changes the result only through the getters it overrides,
    // not by replacing this method.
    std::string GetRptClassFamily(void) const;
};

/// A hit whose place on the query is a location.
class IRepeatRegion : public IRawRepeatRegion
{
public:
    virtual CConstRef<CSeq_loc> GetLocation(void) const = 0;
    virtual CConstRef<CFeat_id> GetId(void) const = 0;
    // Overriding the overload without arguments hides this one in a derived class. SRepeatRegion
    // therefore needs its using-declaration to keep both callable.
    virtual void GetLocation(CSeq_loc& out) const;

    // These four are pure in IRawRepeatRegion and get bodies at this level, so an implementation
    // that supplies a location need not write them. SRepeatRegion still replaces this one, but
    // inherits begin, end and strand.
    std::string   GetSeqIdString(void) const override;
    std::uint32_t GetSeqPosBegin(void) const override;
    std::uint32_t GetSeqPosEnd(void) const override;
    bool          IsReverseStrand(void) const override;
};

/// One library entry.
struct SRepeat : public IRepeat
{
    std::string   GetRptName(void) const override { return m_RptName; }
    std::string   GetRptFamily(void) const override { return m_RptFamily; }
    std::string   GetRptClass(void) const override { return m_RptClass; }
    std::uint32_t GetRptLength(void) const override { return m_RptLength; }
    std::uint32_t GetRptSpecificity(void) const override { return m_RptSpecificity; }
    std::string   GetRptSpecificityName(void) const override { return m_RptSpecificityName; }
    std::string   GetRptRepbaseId(void) const override { return m_RptRepbaseId; }

    std::string   m_RptName;
    std::string   m_RptFamily;
    std::string   m_RptClass;
    // Starts as unknown rather than 0, so an entry whose length was never set is not taken for an
    // empty repeat.
    std::uint32_t m_RptLength = kInvalidLength;
    std::uint32_t m_RptSpecificity = 0;
    std::string   m_RptSpecificityName;
    std::string   m_RptRepbaseId;
};

/// One line of an output table.
struct SRepeatRegion : public IRepeatRegion
{
    using IRepeatRegion::GetLocation;

    std::string   GetRptName(void) const override { return m_RptName; }
    std::string   GetRptFamily(void) const override { return m_RptFamily; }
    std::string   GetRptClass(void) const override { return m_RptClass; }
    // Unlike SRepeat, this struct has no length field, so the getter cannot simply return a member
    // and is defined out of line.
    std::uint32_t GetRptLength(void) const override;
    // 0 means "none" in the IRepeat contract. Specificity and its name, like the Repbase id, are
    // fixed as empty here; a caller that wants them has to ask a library entry.
    std::uint32_t GetRptSpecificity(void) const override { return 0; }
    std::string   GetRptSpecificityName(void) const override { return std::string(); }
    std::string   GetRptRepbaseId(void) const override { return std::string(); }

    std::uint32_t GetRptId(void) const override { return m_RptId; }
    std::uint64_t GetSwScore(void) const override { return m_SwScore; }
    double        GetPercDiv(void) const override { return m_PercDiv; }
    double        GetPercDel(void) const override { return m_PercDel; }
    double        GetPercIns(void) const override { return m_PercIns; }
    std::uint32_t GetRptPosBegin(void) const override { return m_RptPosBegin; }
    std::uint32_t GetRptPosEnd(void) const override { return m_RptPosEnd; }
    std::uint32_t GetRptLeft(void) const override { return m_RptLeft; }
    std::uint32_t GetSeqLeft(void) const override { return m_SeqLeft; }
    bool          IsOverlapped(void) const override { return m_Overlapped; }
    std::string   GetSeqIdString(void) const override;

    CConstRef<CSeq_loc> GetLocation(void) const override;
    CConstRef<CFeat_id> GetId(void) const override;

    // Holds the hit's place on the query. No separate begin, end or strand is stored beside it, so
    // there is no second copy to keep in step when the location changes.
    CRef<CSeq_loc> m_Location;
    std::uint64_t  m_SwScore = 0;
    std::uint32_t  m_SeqLeft = 0;
    double         m_PercDiv = 0;
    double         m_PercDel = 0;
    double         m_PercIns = 0;
    std::string    m_SeqIdString;
    std::string    m_RptName;
    std::string    m_RptClass;
    std::string    m_RptFamily;
    std::uint32_t  m_RptPosBegin = 0;
    std::uint32_t  m_RptPosEnd = 0;
    std::uint32_t  m_RptLeft = 0;
    // Has the same type as the key of CRepeatToFeat's id map. Hits that belong together must carry
    // the same number, and a region left at the default reports 0.
    std::uint32_t  m_RptId = 0;
    bool           m_Overlapped = false;
};

/// Species names to taxon ids and back; supplied by the caller.
class ISpeciesTaxonLookup
{
public:
    virtual ~ISpeciesTaxonLookup(void) {}
    /// 0 when the species is not known.
    virtual std::uint32_t LookupTaxId(const std::string& species) const = 0;
    virtual std::string LookupSpeciesName(std::uint32_t taxid) const = 0;
};

/// Repeat entries of library files in the two-letter line-code layout.
class CRepeatLibrary : public CObject
{
public:
    /// `taxonomy` may be null; it must outlive the library.
    explicit CRepeatLibrary(const ISpeciesTaxonLookup* taxonomy = nullptr)
        : m_Taxonomy(taxonomy)
    {
    }

    void Read(std::istream& in);
    // The entry is handed over in the caller's own SRepeat, whose strings are its own, so the
    // result stays valid after the library changes or goes away.
    bool Get(const std::string& name, SRepeat& out) const;
    bool TestSpecificityMatchesName(std::uint32_t taxid, const std::string& name) const;
    // Returns a reference into the library: copy the string if it must outlive the library or a
    // later Read.
    const std::string& GetRelease(void) const { return m_Release; }

private:
    // A plain pointer that the library does not delete, and null by default, so it needs a test
    // before use. Because the library is reference-counted, the lookup has to live until the last
    // reference is dropped, not just until the creator is done.
    const ISpeciesTaxonLookup*             m_Taxonomy;
    std::map<std::string, SRepeat>         m_Repeats;
    // Not mutable, so the const lookups Get and TestSpecificityMatchesName can read this cache but
    // cannot add to it.
    std::map<std::string, std::uint32_t>   m_TaxIdCache;
    std::string                            m_Release;
};

class IRmReaderFlags
{
public:
    // Each flag is a single bit, so flags combine with "|" and are tested with "&". For example,
    // fRmClassQualifiers with fRmScores is 0x0001 | 0x0010 = 0x0011. A new flag needs the next
    // free bit, 0x2000.
    enum EFlags {
        fRmClassQualifiers = 0x0001,
        fRmOmitDerived     = 0x0002,
        fRmAsQualifiers    = 0x0004,
        fRmComment         = 0x0008,
        fRmScores          = 0x0010,
        fRmQueryInfo       = 0x0020,
        fRmRepeatName      = 0x0040,
        fRmFamily          = 0x0080,
        fRmUnitRange       = 0x0100,
        fRmRepeatId        = 0x0200,
        fRmSpecificity     = 0x0400,
        fRmRepeatLength    = 0x0800,
        fRmRepbaseId       = 0x1000
    };
    // A plain int, because or-ing enumerators yields int; with EFlags as the type every
    // combination would need a cast.
    typedef int TFlags;
};

/// Turns repeat hits into repeat-region features; hits sharing an ID are
/// tied to the first feature of that ID.
class CRepeatToFeat : public IRmReaderFlags
{
public:
    typedef IIdGenerator<CRef<CFeat_id>> TIdGenerator;

    // The generator arrives as a reference but is kept in a CRef, so it must be a heap object that
    // can be shared, not a local variable of the caller.
    CRepeatToFeat(TFlags flags, CConstRef<CRepeatLibrary> lib, TIdGenerator& ids);

    // Not const, since a call may record a feature id for later hits, so the order of calls
    // matters. With IDs 5, 7, 5 the third feature is tied to the first.
    CRef<CSeq_feat> operator()(const IRepeatRegion& repeat);

    void SetRepeatLibrary(const CRepeatLibrary& lib);
    void ResetRepeatLibrary(void);
    void SetIdGenerator(TIdGenerator& generator);
    void ResetIdGenerator(void);
    void AssertReferencesResolved(void);

private:
    TFlags                                            m_Flags;
    CConstRef<CRepeatLibrary>                         m_Library;
    CRef<TIdGenerator>                                m_IdGenerator;
    // Belongs to the converter and not to one call, which is how a later hit can find the id given
    // to an earlier one.
    std::map<std::uint32_t, CConstRef<CFeat_id>>      m_FeatIds;
};

/// Maps the query column of a record to a sequence id.
class ISeqIdResolver : public CObject
{
public:
    /// A null handle when the text names no sequence.
    virtual CSeq_id_Handle ResolveSeqId(const std::string& text) const = 0;
};

/// The best-scoring of the FASTA-style ids the text holds.
class CFastaIdsResolver : public ISeqIdResolver
{
public:
    CSeq_id_Handle ResolveSeqId(const std::string& text) const override;
};

/// One annotation of repeat-region features per input.
class CRepeatMaskerReader : public CReaderBase, public IRmReaderFlags
{
public:
    typedef CRepeatToFeat::TIdGenerator TIdGenerator;

    CRepeatMaskerReader(TFlags flags, CConstRef<CRepeatLibrary> lib,
                        const ISeqIdResolver& resolver, TIdGenerator& ids);
    ~CRepeatMaskerReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    using CReaderBase::ReadSeqAnnots;
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    /// Every remaining line; never null.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;
    /// The one annotation of the input: reading never returns none.
    void ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                       ILineErrorListener* listener = nullptr) override;

    virtual bool IsHeaderLine(const std::string& line);
    virtual bool IsIgnoredLine(const std::string& line);
    // The caller supplies the region and the line's data is written into it. VerifyData then takes
    // the same region as const, so a check can reject a record but not repair it.
    virtual bool ParseRecord(const std::string& line, SRepeatRegion& region);
    virtual bool VerifyData(const SRepeatRegion& region);

    void SetSeqIdResolver(ISeqIdResolver& resolver);
    void ResetSeqIdResolver(void);
    // Gives the live converter, not a copy: a library or generator set through it applies to the
    // conversions that follow. The reference is valid only as long as the reader.
    CRepeatToFeat& SetConverter(void) { return m_ToFeat; }

private:
    void x_Report(const std::string& message, ILineReader& reader,
                  ILineErrorListener* listener);

    CConstRef<ISeqIdResolver> m_SeqIdResolver;
    // Held by value, so its id map has the lifetime of the reader rather than of one ReadSeqAnnot
    // call.
    CRepeatToFeat             m_ToFeat;
};

/// The older stream interface.
class CRmReader : public IRmReaderFlags
{
public:
    // The constructor is private, so readers are made here and handed back to CloseReader.
    static CRmReader* OpenReader(std::istream& in);
    static void CloseReader(CRmReader* reader);

    // The reference is passed by value, so the caller must supply an existing annotation to fill;
    // pointing it at a new object would not reach the caller.
    void Read(CRef<CSeq_annot> annot, TFlags flags = 0, size_t errors = 0);

private:
    explicit CRmReader(std::istream& in) : m_Istr(in) {}
    // Only a reference: the stream must stay alive until the reader is closed.
    std::istream& m_Istr;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___RM_READER__HPP
