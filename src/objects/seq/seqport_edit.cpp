// Residue editing of Seq-data in its own coding: copy, keep and append on
// the buffers directly, complement and reverse through the residue coding
// library.

#include <objects/seq/seqport_util.hpp>
#include "seqport_coding.hpp"
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORN8aa.hpp>
#include <objects/seq/VORN8na.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <util/sequtil/sequtil_manip.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

namespace {

/// The residue buffer of a selection: a text or a byte vector, or neither.
struct SBuffer {
    // At most one of the two pointers is set, by s_Buffer. They borrow storage inside the
    // Seq-data, so a Reset or Select on that object leaves the SBuffer stale.
    std::string* text = nullptr;
    std::vector<char>* bytes = nullptr;

    // True for a selection that s_Buffer has no case for. Data and Resize dereference one of the
    // pointers, so callers rule this out first, either with this test or with s_Editable.
    bool Empty(void) const { return text == nullptr && bytes == nullptr; }
    // Counts bytes, not residues; s_Residues does the scaling for the packed codings.
    SIZE_TYPE Size(void) const { return text ? text->size() : bytes ? bytes->size() : 0; }
    char* Data(void) const { return text ? &(*text)[0] : bytes->data(); }
    // The method is const because only the pointers belong to this struct; the container behind
    // them does change.
    void Resize(SIZE_TYPE n) const
    {
        if (text) {
            text->resize(n);
        } else {
            bytes->resize(n);
        }
    }
};

// Chosen for a non-const Seq-data. The caller may write through the result, and the change lands
// directly in the object.
SBuffer s_Buffer(CSeq_data& data)
{
    SBuffer b;
    switch (data.Which()) {
    case CSeq_data::e_Iupacna:   b.text = &data.SetIupacna().Set(); break;
    case CSeq_data::e_Iupacaa:   b.text = &data.SetIupacaa().Set(); break;
    case CSeq_data::e_Vorneaa:   b.text = &data.SetVorneaa().Set(); break;
    case CSeq_data::e_Vorn2na:   b.bytes = &data.SetVorn2na().Set(); break;
    case CSeq_data::e_Vorn4na:   b.bytes = &data.SetVorn4na().Set(); break;
    case CSeq_data::e_Vorn8na:   b.bytes = &data.SetVorn8na().Set(); break;
    case CSeq_data::e_Vorn8aa:   b.bytes = &data.SetVorn8aa().Set(); break;
    case CSeq_data::e_Vornstdaa: b.bytes = &data.SetVornstdaa().Set(); break;
    default:                     break;
    }
    return b;
}

/// The buffer of an input, which is only read.
const SBuffer s_Buffer(const CSeq_data& data)
{
    // SBuffer has only non-const pointers, so constness is cast away here. Callers must use the
    // result for reading alone, since the Seq-data behind it may really be const.
    SBuffer b;
    switch (data.Which()) {
    case CSeq_data::e_Iupacna:   b.text = const_cast<std::string*>(&data.GetIupacna().Get()); break;
    case CSeq_data::e_Iupacaa:   b.text = const_cast<std::string*>(&data.GetIupacaa().Get()); break;
    case CSeq_data::e_Vorneaa:   b.text = const_cast<std::string*>(&data.GetVorneaa().Get()); break;
    case CSeq_data::e_Vorn2na:   b.bytes = const_cast<std::vector<char>*>(&data.GetVorn2na().Get()); break;
    case CSeq_data::e_Vorn4na:   b.bytes = const_cast<std::vector<char>*>(&data.GetVorn4na().Get()); break;
    case CSeq_data::e_Vorn8na:   b.bytes = const_cast<std::vector<char>*>(&data.GetVorn8na().Get()); break;
    case CSeq_data::e_Vorn8aa:   b.bytes = const_cast<std::vector<char>*>(&data.GetVorn8aa().Get()); break;
    case CSeq_data::e_Vornstdaa: b.bytes = const_cast<std::vector<char>*>(&data.GetVornstdaa().Get()); break;
    default:                     break;
    }
    return b;
}

/// The six selections that copy, keep and append take.
bool s_Editable(CSeq_data::E_Choice choice)
{
    // Narrower than s_Buffer: vorn8na and vorn8aa have buffers but are refused here. Complement
    // and reverse do not ask this function, so they still take those two.
    switch (choice) {
    case CSeq_data::e_Iupacna:
    case CSeq_data::e_Iupacaa:
    case CSeq_data::e_Vorn2na:
    case CSeq_data::e_Vorn4na:
    case CSeq_data::e_Vorneaa:
    case CSeq_data::e_Vornstdaa:
        return true;
    default:
        return false;
    }
}

// Residues stored in one byte. vorn2na uses 2 bits a residue and vorn4na 4 bits, so 8 / s_PerByte
// is the width of a residue in bits.
unsigned s_PerByte(CSeq_data::E_Choice choice)
{
    return choice == CSeq_data::e_Vorn2na ? 4 : choice == CSeq_data::e_Vorn4na ? 2 : 1;
}

TSeqPos s_Residues(const SBuffer& b, CSeq_data::E_Choice choice)
{
    // Derived from the buffer size alone, so unused positions in the last byte of a packed coding
    // count as residues: 3 bytes of vorn2na give 12 even if only 10 were meant.
    return TSeqPos(b.Size() * s_PerByte(choice));
}

/// Cuts a length of 0, or one past the end, to the end.
TSeqPos s_Cut(TSeqPos n, TSeqPos start, TSeqPos length)
{
    // Requires start < n, because n - start is unsigned and would wrap. Comparing length with n -
    // start also avoids the overflow that start + length could have. With n = 12 and start = 5, a
    // length of 10 or of 0 becomes 7.
    return (length == 0 || length > n - start) ? n - start : length;
}

/// Residues start .. start + length - 1 of src (size bytes, per residues
/// a byte) moved to the top bits of dst: each output byte is one shift and
/// one OR; a byte past the end of src reads as 0.  The bits after the last
/// residue are what the shift brought.  dst may be src.
void s_Realign(const char* src, SIZE_TYPE size, unsigned per, TSeqPos start, TSeqPos length,
               char* dst)
{
    // For vorn2na with start = 3 and length = 5: first is 0, out is 2 and shift is 6. Output byte
    // 0 takes the low 2 bits of in[0] and the high 6 bits of in[1], which are residues 3 to 6;
    // byte 1 begins with residue 7.
    const SIZE_TYPE first = start / per;
    const SIZE_TYPE out = (SIZE_TYPE(length) + per - 1) / per;
    const unsigned shift = (start % per) * (8 / per);
    const Uint1* in = reinterpret_cast<const Uint1*>(src);
    for (SIZE_TYPE k = 0; k < out; ++k) {
        unsigned b = in[first + k];
        // With no shift the bytes are already aligned. Skipping the merge also means the following
        // byte is not read at all.
        if (shift != 0) {
            unsigned next = first + k + 1 < size ? in[first + k + 1] : 0;
            b = ((b << shift) | (next >> (8 - shift))) & 0xFF;
        }
        dst[k] = char(b);
    }
}

/// Copies the range of a buffer into an empty buffer of the same kind.
void s_CopyRange(const SBuffer& in, CSeq_data::E_Choice choice, TSeqPos start, TSeqPos length,
                 const SBuffer& out)
{
    const unsigned per = s_PerByte(choice);
    // Rounds up to whole bytes: 5 residues of vorn2na need (5 + 3) / 4 = 2. The size must be set
    // before Data is taken, as resizing can move the storage.
    out.Resize((SIZE_TYPE(length) + per - 1) / per);
    if (per == 1) {
        std::copy(in.Data() + start, in.Data() + start + length, out.Data());
    } else {
        s_Realign(in.Data(), in.Size(), per, start, length, out.Data());
    }
}

// Lets the copying and in-place entry points share one path; s_Manip turns the value into the
// library call.
enum EManip { eComplement, eReverse, eRevComp };

template <class Container>
TSeqPos s_Manip(EManip op, const Container& src, CSeqUtil::TCoding coding, TSeqPos start,
                TSeqPos length, Container& dst)
{
    // A template because the library is called with either a string or a byte vector, and source
    // and destination must be of the same kind. The default branch serves eRevComp.
    switch (op) {
    case eComplement: return TSeqPos(CSeqManip::Complement(src, coding, start, length, dst));
    case eReverse:    return TSeqPos(CSeqManip::Reverse(src, coding, start, length, dst));
    default:
        return TSeqPos(CSeqManip::ReverseComplement(src, coding, start, length, dst));
    }
}

TSeqPos s_CopyingManip(EManip op, const CSeq_data& in, CSeq_data* out, TSeqPos start,
                       TSeqPos length)
{
    const SBuffer src = s_Buffer(in);
    if (src.Empty()) {
        return 0;
    }
    // Here 0 means "to the end", passed to the library as the largest TSeqPos.
    if (length == 0) {
        length = TSeqPos(-1);
    }
    const CSeq_data::E_Choice choice = in.Which();
    // The result has the same selection as the input, so src and dst have the same pointer set and
    // s_Manip gets matching containers.
    CSeq_data made;
    made.Select(choice);
    const SBuffer dst = s_Buffer(made);
    const CSeqUtil::TCoding coding = SeqDataCoding(choice);
    TSeqPos n = src.text ? s_Manip(op, *src.text, coding, start, length, *dst.text)
                         : s_Manip(op, *src.bytes, coding, start, length, *dst.bytes);
    // made apart, so the output may be the input
    out->Select(choice);
    // Taken only after Select, since the pointers must refer to the buffer the output holds now.
    // The swap hands over the result without copying, and the old contents go away with made.
    const SBuffer target = s_Buffer(*out);
    if (target.text) {
        target.text->swap(*dst.text);
    } else {
        target.bytes->swap(*dst.bytes);
    }
    return n;
}

TSeqPos s_InPlaceManip(EManip op, CSeq_data* data, TSeqPos start, TSeqPos length)
{
    // data without residues stays as it is rather than ending up not set
    if (s_Buffer(*data).Empty()) {
        return 0;
    }
    // Passes the same object as input and output, which works because s_CopyingManip finishes its
    // result before it touches the output.
    return s_CopyingManip(op, *data, data, start, length);
}

} // namespace

TSeqPos CSeqportUtil::GetCopy(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                              TSeqPos length)
{
    const CSeq_data::E_Choice choice = in.Which();
    if (!s_Editable(choice)) {
        throw std::runtime_error("GetCopy() is not implemented for the requested sequence type");
    }
    // The output is cleared before the input is read, so the two must be different objects.
    // Selecting before the range check means a start past the end still yields an empty buffer of
    // the input's coding.
    out->Reset();
    out->Select(choice);
    const SBuffer src = s_Buffer(in);
    const TSeqPos n = s_Residues(src, choice);
    if (start >= n) {
        return 0;
    }
    length = s_Cut(n, start, length);
    s_CopyRange(src, choice, start, length, s_Buffer(*out));
    return length;
}

// Trims the data in place to the given range and returns the residues kept. A start at or past the
// end empties the buffer but leaves the selection.
TSeqPos CSeqportUtil::Keep(CSeq_data* data, TSeqPos start, TSeqPos length)
{
    const CSeq_data::E_Choice choice = data->Which();
    if (!s_Editable(choice)) {
        throw std::runtime_error("Cannot perform Keep on in_seq type.");
    }
    const SBuffer buf = s_Buffer(*data);
    const TSeqPos n = s_Residues(buf, choice);
    if (start >= n) {
        buf.Resize(0);
        return 0;
    }
    length = s_Cut(n, start, length);
    if (start == 0 && length == n) {
        return n;
    }
    const unsigned per = s_PerByte(choice);
    if (per == 1) {
        std::copy(buf.Data() + start, buf.Data() + start + length, buf.Data());
    } else {
        // front to back, each output byte read before it is overwritten
        s_Realign(buf.Data(), buf.Size(), per, start, length, buf.Data());
    }
    // Shrinks only after the move, because the kept residues may come from the very end of the old
    // buffer.
    buf.Resize((SIZE_TYPE(length) + per - 1) / per);
    return length;
}

TSeqPos CSeqportUtil::Append(CSeq_data* out, const CSeq_data& in1, TSeqPos start1,
                             TSeqPos length1, const CSeq_data& in2, TSeqPos start2,
                             TSeqPos length2)
{
    const CSeq_data::E_Choice choice = in1.Which();
    // Compared before out is looked at, so mismatched inputs throw even when out is null.
    if (choice != in2.Which()) {
        throw std::runtime_error("Append in_seq types do not match.");
    }
    if (out == nullptr) {
        return 0;
    }
    if (!s_Editable(choice)) {
        throw std::runtime_error("Append for in_seq type not supported.");
    }
    // As in GetCopy, the output is cleared before the inputs are read, so it must be neither in1
    // nor in2.
    out->Reset();
    out->Select(choice);
    const SBuffer a = s_Buffer(in1);
    const SBuffer b = s_Buffer(in2);
    const SBuffer dst = s_Buffer(*out);
    const TSeqPos n1 = s_Residues(a, choice);
    const TSeqPos n2 = s_Residues(b, choice);
    if (start1 >= n1 && start2 >= n2) {
        return 0;
    }
    // A start past its input needs an explicit 0: s_Cut would wrap on it, and also reads a length
    // of 0 as "to the end". From here on, 0 really means no residues.
    length1 = start1 >= n1 ? 0 : s_Cut(n1, start1, length1);
    length2 = start2 >= n2 ? 0 : s_Cut(n2, start2, length2);

    if (dst.text) {
        // a start past its text, the other inside: the string's own error
        *dst.text = a.text->substr(start1, length1) + b.text->substr(start2, length2);
        return length1 + length2;
    }
    const unsigned per = s_PerByte(choice);
    if (per == 1) {
        // a start past its input contributes nothing, never a read outside it
        dst.bytes->assign(a.bytes->begin() + (length1 ? start1 : 0),
                          a.bytes->begin() + (length1 ? start1 + length1 : 0));
        dst.bytes->insert(dst.bytes->end(), b.bytes->begin() + (length2 ? start2 : 0),
                          b.bytes->begin() + (length2 ? start2 + length2 : 0));
        return length1 + length2;
    }
    // With one side empty there is nothing to join, and the plain range copy does. Past these two
    // tests both lengths are at least 1, so second[0] exists below.
    if (length2 == 0) {
        s_CopyRange(a, choice, start1, length1, dst);
        return length1;
    }
    if (length1 == 0) {
        s_CopyRange(b, choice, start2, length2, dst);
        return length2;
    }
    const SIZE_TYPE total = SIZE_TYPE(length1) + length2;
    std::vector<char>& bytes = *dst.bytes;
    // One spare byte, because the merge loop writes o[j + 1] for the last j too. With 1 + 2
    // residues of vorn2na the total fits in 1 byte, yet o[1] is still written; the final resize
    // drops it.
    bytes.assign((total + per - 1) / per + 1, 0);
    s_Realign(a.Data(), a.Size(), per, start1, length1, bytes.data());
    std::vector<char> second((SIZE_TYPE(length2) + per - 1) / per);
    s_Realign(b.Data(), b.Size(), per, start2, length2, second.data());
    // the second range goes right after the last residue of the first
    const SIZE_TYPE at = length1 / per;
    const unsigned used = (length1 % per) * (8 / per);
    if (used == 0) {
        std::copy(second.begin(), second.end(), bytes.begin() + at);
    } else {
        Uint1* o = reinterpret_cast<Uint1*>(bytes.data()) + at;
        const Uint1* s = reinterpret_cast<const Uint1*>(second.data());
        *o = Uint1((*o & (0xFF << (8 - used))) | (s[0] >> used));
        // Each byte of the second range is split across two output bytes: its top 8 - used bits
        // went into the previous one, and the low used bits start the next. With used = 6, o[1] is
        // s[0] << 2 joined with s[1] >> 6.
        for (SIZE_TYPE j = 0; j < second.size(); ++j) {
            unsigned next = Uint1(s[j] << (8 - used));
            o[j + 1] = Uint1(next | (j + 1 < second.size() ? s[j + 1] >> used : 0));
        }
    }
    bytes.resize((total + per - 1) / per);
    return TSeqPos(total);
}

TSeqPos CSeqportUtil::Complement(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                                 TSeqPos length)
{
    return s_CopyingManip(eComplement, in, out, start, length);
}

TSeqPos CSeqportUtil::Reverse(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                              TSeqPos length)
{
    return s_CopyingManip(eReverse, in, out, start, length);
}

TSeqPos CSeqportUtil::ReverseComplement(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                                        TSeqPos length)
{
    return s_CopyingManip(eRevComp, in, out, start, length);
}

TSeqPos CSeqportUtil::Complement(CSeq_data* data, TSeqPos start, TSeqPos length)
{
    return s_InPlaceManip(eComplement, data, start, length);
}

TSeqPos CSeqportUtil::Reverse(CSeq_data* data, TSeqPos start, TSeqPos length)
{
    return s_InPlaceManip(eReverse, data, start, length);
}

// Unlike the other two in-place operations, this one uses the library's own in-place overload and
// builds no second Seq-data.
TSeqPos CSeqportUtil::ReverseComplement(CSeq_data* data, TSeqPos start, TSeqPos length)
{
    const SBuffer buf = s_Buffer(*data);
    if (buf.Empty()) {
        return 0;
    }
    const CSeqUtil::TCoding coding = SeqDataCoding(data->Which());
    return TSeqPos(buf.text ? CSeqManip::ReverseComplement(*buf.text, coding, start, length)
                            : CSeqManip::ReverseComplement(*buf.bytes, coding, start, length));
}

} // namespace objects
} // namespace vorn
