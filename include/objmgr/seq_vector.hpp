/*
 * Offers a sequence as an indexed run of residues in one coding and strand. CSeqVector holds the
 * map, the scope and the settings, and keeps a CSeqVector_CI behind a mutex as a cached reader for
 * const calls. CSeqVectorTypes supplies the conversion tables and gap characters used by both
 * classes. A randomizer, if set, turns ambiguous vorn4na codes into vorn2na codes and is shared by
 * counted reference. Iterators carry their own copy of strand, coding and randomizer, so changes
 * to a vector do not reach iterators that already exist.
 */
#ifndef OBJMGR___SEQ_VECTOR__HPP
#define OBJMGR___SEQ_VECTOR__HPP

/// @file seq_vector.hpp
/// The residues of a bioseq, a map or a location, in a chosen coding and
/// strand; the coding tables and the 2-bit ambiguity randomizer.

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/tse_handle.hpp>
#include <objects/seq/Seq_data.hpp>
#include <corelib/vornmtx.hpp>

#include <memory>
#include <string>

namespace vorn {

class CRandom;

namespace objects {

class CSeqVector_CI;
class CSeqMap_CI;
class CSeq_literal;

class CSeqVectorTypes
{
public:
    // Unsigned, so a residue can index a 256-entry table directly without turning negative.
    typedef unsigned char TResidue;
    typedef CSeq_data::E_Choice TCoding;
    enum ECaseConversion {
        eCase_Keep,
        eCase_Upper,
        eCase_Lower
    };

    static const TResidue sm_TrivialTable[256];

    /// Null: copy the stored values; sm_TrivialTable: the identity.
    static const TResidue* sx_GetConvertTable(TCoding src, TCoding dst, bool reverse,
                                              ECaseConversion case_cvt);
    static TResidue sx_GetGapChar(TCoding coding, ECaseConversion case_cvt);
    [[noreturn]] static void ThrowOutOfRangeSeq_inst(size_t pos);
};

/// The stored letters of a raw protein record whose data is all there in
/// one of the one-byte protein codings, and that coding and their count;
/// null for any other record.
const char* GetStoredProteinData(const CBioseq_Handle& bh, CSeq_data::E_Choice& coding,
                                 size_t& size);

// Derives from CObject so that one randomizer can be shared through CRef by a vector and its
// iterators.
class IVorn2naRandomizer : public CObject
{
public:
    /// Rewrites `count` vorn4na codes in place as vorn2na codes; `pos` is
    /// the sequence position of data[0].
    virtual void RandomizeData(char* data, size_t count, TSeqPos pos) = 0;
};

class CVorn2naRandomizer : public IVorn2naRandomizer
{
public:
    // The class has no member for the generator, so its random numbers have to be drawn here, and
    // gen need not outlive the constructor.
    explicit CVorn2naRandomizer(CRandom& gen);
    void RandomizeData(char* data, size_t count, TSeqPos pos) override;

private:
    enum {
        kRandomValue = 16,
        kRandomDataSize = 64
    };
    // One entry for each 4-bit code, 0 to 15; a larger value would index past the end.
    char m_FixedTable[16];
    // One row of kRandomDataSize entries for each 4-bit code, which comes to 16 * 64 = 1024 bytes
    // in the object.
    char m_RandomTable[16][kRandomDataSize];
};

class CSeqVector : public CObject, public CSeqVectorTypes
{
public:
    typedef CBioseq_Handle::EVectorCoding EVectorCoding;
    typedef CSeqVector_CI const_iterator;

    CSeqVector(void);
    CSeqVector(const CBioseq_Handle& bioseq,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    CSeqVector(const CSeqMap& seqMap, CScope& scope,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    CSeqVector(const CSeqMap& seqMap, const CTSE_Handle& top_tse,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    CSeqVector(const CSeq_loc& loc, CScope& scope,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    CSeqVector(const CSeq_loc& loc, const CTSE_Handle& top_tse,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    CSeqVector(const CBioseq& bioseq, CScope* scope = 0,
               EVectorCoding coding = CBioseq_Handle::eVectorCoding_Vorn,
               ENa_strand strand = eNa_strand_unknown);
    // Written out because the unique_ptr in m_Iterator cannot be copied; each vector needs a
    // reader of its own.
    CSeqVector(const CSeqVector& vec);
    ~CSeqVector(void) override;

    CSeqVector& operator=(const CSeqVector& vec);

    TSeqPos size(void) const { return m_Size; }
    bool empty(void) const { return m_Size == 0; }
    TResidue operator[](TSeqPos pos) const;
    void GetSeqData(TSeqPos start, TSeqPos stop, std::string& buffer) const;
    bool CanGetRange(TSeqPos from, TSeqPos to) const;
    /// [start, min(stop, size)) in the storage layout of the coding: one
    /// residue a byte, two for vorn4na, four for vorn2na, first residue
    /// in the high bits.
    void GetPackedSeqData(std::string& buffer, TSeqPos start = 0,
                          TSeqPos stop = 4294967295u);
    TSeqPos GetGapSizeForward(TSeqPos pos) const;
    CConstRef<CSeq_literal> GetGapSeq_literal(TSeqPos pos) const;

    CScope& GetScope(void) const { return m_Scope.GetScope(); }
    const CSeqMap& GetSeqMap(void) const { return *m_SeqMap; }
    const CTSE_Handle& GetTSE_Handle(void) const { return m_TSE; }
    int GetMol(void) const { return m_Mol; }
    bool IsProtein(void) const { return m_Mol == CSeq_inst::eMol_aa; }
    // Defined as the opposite of IsProtein, so a molecule type that is unset or unknown also
    // counts as nucleotide.
    bool IsNucleotide(void) const { return !IsProtein(); }
    ENa_strand GetStrand(void) const { return m_Strand; }
    TCoding GetCoding(void) const { return m_Coding; }
    TResidue GetGapChar(ECaseConversion case_cvt = eCase_Keep) const
    {
        return sx_GetGapChar(m_Coding, case_cvt);
    }

    // m_Iterator holds its own strand, so a cached reader from before the change must not be used
    // afterwards. The same holds for the coding and the randomizer.
    void SetStrand(ENa_strand strand);
    void SetCoding(TCoding coding);
    void SetCoding(EVectorCoding coding);
    void SetIupacCoding(void);
    void SetVornCoding(void);

    void SetRandomizeAmbiguities(CRef<IVorn2naRandomizer> randomizer);
    void SetRandomizeAmbiguities(CRandom& random_gen);
    void SetRandomizeAmbiguities(void);
    void SetRandomizeAmbiguities(unsigned int seed);
    void SetNoAmbiguities(void);
    const CRef<IVorn2naRandomizer>& x_GetRandomizer(void) const { return m_Randomizer; }

    CSeqVector_CI* x_CreateIterator(TSeqPos pos) const;
    // Can be const because m_Iterator is mutable.
    void x_ResetIterator(void) const;

private:
    friend class CSeqVector_CI;

    void x_Init(EVectorCoding coding, ENa_strand strand);
    void x_InitRandomizer(CRandom& random_gen);
    CSeqVector_CI& x_GetIterator(TSeqPos pos) const;
    CSeqMap_CI x_PackedSegments(TSeqPos start) const;
    // Not const, so the const GetPackedSeqData cannot call it directly on its own object; the two
    // packers below are declared the same way.
    void x_GetPacked8SeqData(std::string& buffer, TSeqPos start, TSeqPos stop);
    // Two residues share a byte, so an odd count leaves half of the last byte over: 5 residues
    // take 3 bytes.
    void x_GetPacked4naSeqData(std::string& buffer, TSeqPos start, TSeqPos stop);
    // Four residues share a byte, the first in the top two bits: codes 1, 2, 3, 0 pack to binary
    // 01101100, or 0x6C. Ten residues take 3 bytes, the last one half used.
    void x_GetPacked2naSeqData(std::string& buffer, TSeqPos start, TSeqPos stop);

    CHeapScope                    m_Scope;
    CConstRef<CSeqMap>            m_SeqMap;
    CTSE_Handle                   m_TSE;
    // Stored so that size() needs neither the lock nor the scope; it has to match the map the
    // vector was built on.
    TSeqPos                       m_Size;
    int                           m_Mol;
    ENa_strand                    m_Strand;
    TCoding                       m_Coding;
    CRef<IVorn2naRandomizer>      m_Randomizer;
    // Guards m_Iterator, whose position and buffers change even when the vector is read through
    // const methods.
    mutable CMutex                m_IteratorMutex;
    mutable std::unique_ptr<CSeqVector_CI> m_Iterator;
};

} // namespace objects
} // namespace vorn

#endif
