#ifndef OBJMGR___GC_ASSEMBLY_PARSER__HPP
#define OBJMGR___GC_ASSEMBLY_PARSER__HPP

/// @file gc_assembly_parser.hpp
/// A genome-collection assembly description turned into one entry: sets
/// that follow its structure and one Bioseq per sequence, under every id
/// the assembly knows it by.

#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/seq_id_handle.hpp>

#include <set>

namespace vorn {
namespace objects {

class CGC_Assembly;
class CGC_AssemblyDesc;
class CGC_Sequence;
class CSeq_entry;
class CSeq_id;

class CAssemblyParserException : public CException
{
public:
    enum EErrCode : int {
        eUnsupported,
        eOtherError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAssemblyParserException, CException);
};

class CGC_Assembly_Parser : public CObject
{
public:
    enum EParserFlags {
        fGC_NoLocalIds          = 0x01,
        fGC_NoExternalIds       = 0x02,
        fGC_NoAnnots            = 0x04,
        fGC_NoDescr             = 0x08,
        fGC_SkipRepeatedBioseqs = 0x10
    };
    typedef int FParserFlags;
    typedef std::set<CSeq_id_Handle> TSeqIds;

    CGC_Assembly_Parser(const CGC_Assembly& assembly, FParserFlags flags);
    ~CGC_Assembly_Parser(void) override;

    /// The entry built: a Bioseq-set of level 1.
    CSeq_entry& GetTSE(void) const { return *m_TopEntry; }
    /// The main id of every sequence parsed without a parent sequence.
    const TSeqIds& GetTopSequences(void) const { return m_TopSequenceIds; }

private:
    CGC_Assembly_Parser(const CGC_Assembly_Parser&) = delete;
    CGC_Assembly_Parser& operator=(const CGC_Assembly_Parser&) = delete;

    void x_InitSeq_entry(CRef<CSeq_entry> entry, CRef<CSeq_entry> parent);
    void x_ParseGCAssembly(const CGC_Assembly& assembly, CRef<CSeq_entry> entry);
    void x_CopyData(const CGC_AssemblyDesc& desc, CSeq_entry& entry);
    void x_ParseGCSequence(const CGC_Sequence& seq, const CGC_Sequence* parent_seq,
                           CRef<CSeq_entry> entry, CRef<CSeq_id> id);
    void x_AddBioseq(CRef<CSeq_entry> entry, const TSeqIds& ids, const CGC_Sequence& seq);

    /// A new child set appended to `parent`.
    CRef<CSeq_entry> x_NewChild(CRef<CSeq_entry> parent);

    FParserFlags     m_ParseFlags;
    CRef<CSeq_entry> m_TopEntry;
    TSeqIds          m_TopSequenceIds;
    TSeqIds          m_AllBioseqIds;
};

} // namespace objects
} // namespace vorn

#endif
