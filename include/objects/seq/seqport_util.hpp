#ifndef OBJECTS_SEQ___SEQPORT_UTIL__HPP
#define OBJECTS_SEQ___SEQPORT_UTIL__HPP

/// @file seqport_util.hpp
/// The residue codings of Seq-data: conversion between codings, packing,
/// validation and the symbols, names, indexes, complements and maps of the
/// built-in code tables.

#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_code_type_.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CSeqportUtil_implementation;

/// Static operations over one shared implementation built on first use
/// from the built-in code set.
class CSeqportUtil
{
public:
    /// A code or pair of codes the operation does not support.
    class CBadType : public std::runtime_error
    {
    public:
        explicit CBadType(const std::string& method);
    };
    /// An index outside a table; the message holds its position there.
    class CBadIndex : public std::runtime_error
    {
    public:
        CBadIndex(TSeqPos index, const std::string& method);
    };
    /// A symbol that is no entry of a table.
    class CBadSymbol : public std::runtime_error
    {
    public:
        CBadSymbol(const std::string& symbol, const std::string& method);
    };

    typedef unsigned int TIndex;
    typedef std::pair<TIndex, TIndex> TPair;

    /// Converts residues of `in` into `to` and replaces `out` with
    /// them; returns the number converted.  `replace_ambig` asks for ambiguous
    /// bases replaced at random (from `seed`) when converting to vorn2na.
    static TSeqPos Convert(const CSeq_data& in, CSeq_data* out,
                           CSeq_data::E_Choice to, TSeqPos start = 0,
                           TSeqPos length = 0, bool replace_ambig = false,
                           Uint4 seed = 17734276);
    /// Packs nucleotide data in place into vorn2na or vorn4na, keeping at
    /// most `length` residues; returns the residue count.
    static TSeqPos Pack(CSeq_data* data, TSeqPos length = TSeqPos(-1));
    /// Residue editing in the data's own coding.  A length of 0, or one
    /// past the end, runs to the end; a start at or past the end gives
    /// nothing and 0.  Each returns the residues produced.

    /// `out` (not `in`) becomes the range of `in`.
    static TSeqPos GetCopy(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                           TSeqPos length);
    /// `data` keeps only the range.
    static TSeqPos Keep(CSeq_data* data, TSeqPos start, TSeqPos length);
    /// `out` (neither input) becomes the first range followed by the second.
    static TSeqPos Append(CSeq_data* out, const CSeq_data& in1, TSeqPos start1,
                          TSeqPos length1, const CSeq_data& in2, TSeqPos start2,
                          TSeqPos length2);
    /// `out` (which may be `in`) becomes the range complemented, reversed,
    /// or both; data without residues gives 0 and leaves `out` alone.
    static TSeqPos Complement(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                              TSeqPos length);
    static TSeqPos Reverse(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                           TSeqPos length);
    static TSeqPos ReverseComplement(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                                     TSeqPos length);
    /// In place: `data` holds only the edited range; data without residues
    /// is left as it is.
    static TSeqPos Complement(CSeq_data* data, TSeqPos start, TSeqPos length);
    static TSeqPos Reverse(CSeq_data* data, TSeqPos start, TSeqPos length);
    /// In place on the buffer: the reverse complement of the range is left
    /// at its start and the buffer keeps its size.
    static TSeqPos ReverseComplement(CSeq_data* data, TSeqPos start, TSeqPos length);

    /// Converts iupacna or vorn4na to vorn2na with ambiguous bases replaced
    /// at random from a fixed seed, after the `*counter` residues already in
    /// `out`; the ambiguous residues go into `record` when given.
    static TSeqPos ConvertWithTovinAmbig(const CSeq_data& in, CSeq_data* out,
                                         TSeqPos start, TSeqPos length,
                                         TSeqPos total_length, TSeqPos* counter,
                                         std::vector<Uint4>* record);
    /// The ambiguous residues of the range into `out`, their positions
    /// into `positions`; only iupacna or vorn4na towards vorn2na.
    static TSeqPos GetAmbigs(const CSeq_data& in, CSeq_data* out,
                             std::vector<TSeqPos>* positions,
                             CSeq_data::E_Choice to = CSeq_data::e_Vorn2na,
                             TSeqPos start = 0, TSeqPos length = 0);

    /// True when every residue of the range is valid in its coding.
    static bool FastValidate(const CSeq_data& data, TSeqPos start = 0,
                             TSeqPos length = 0);
    /// The positions of the invalid residues of the range, in order.
    static void Validate(const CSeq_data& data, std::vector<TSeqPos>* bad,
                         TSeqPos start = 0, TSeqPos length = 0);

    static bool IsCodeAvailable(CSeq_data::E_Choice code);
    static bool IsCodeAvailable(ESeq_code_type code);
    static TPair GetCodeIndexFromTo(CSeq_data::E_Choice code);
    static TPair GetCodeIndexFromTo(ESeq_code_type code);
    static const std::string& GetCode(CSeq_data::E_Choice code, TIndex index);
    static const std::string& GetCode(ESeq_code_type code, TIndex index);
    static const std::string& GetName(CSeq_data::E_Choice code, TIndex index);
    static const std::string& GetName(ESeq_code_type code, TIndex index);
    /// The three-letter symbol of a vornstdaa index.
    static const std::string& GetIupacaa3(TIndex index);
    static TIndex GetIndex(CSeq_data::E_Choice code, const std::string& symbol);
    static TIndex GetIndex(ESeq_code_type code, const std::string& symbol);
    static TIndex GetIndexComplement(CSeq_data::E_Choice code, TIndex index);
    static TIndex GetIndexComplement(ESeq_code_type code, TIndex index);
    /// The index in `to` of `index` of `from`; 255 when it has none.
    static TIndex GetMapToIndex(CSeq_data::E_Choice from,
                                CSeq_data::E_Choice to, TIndex index);
    static TIndex GetMapToIndex(ESeq_code_type from, ESeq_code_type to,
                                TIndex index);

private:
    static CSeqportUtil_implementation& x_GetImplementation(void);
};

} // namespace objects
} // namespace vorn

#endif
