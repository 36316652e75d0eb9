#ifndef OBJECTS_SEQTABLE___BVECTOR_DATA__HPP
#define OBJECTS_SEQTABLE___BVECTOR_DATA__HPP

/// @file BVector_data.hpp
/// A compressed bit vector as stored, with its unpacked form made once.

#include <objects/seqtable/BVector_data_.hpp>
#include <util/bitvector.hpp>

#include <atomic>

namespace vorn {
namespace objects {

class CBVector_data : public CBVector_data_Base
{
    typedef CBVector_data_Base Tparent;
public:
    typedef CBitVector TBitVector;

    CBVector_data(void) : m_BitVector(0) {}
    ~CBVector_data(void);

    /// Takes ownership; "size" and "data" are written from it.
    void SetBitVector(const TBitVector* bv);
    /// The unpacked vector, made from "size" and "data" on first use.
    const TBitVector& GetBitVector(void) const;
    void ResetBitVector(void);
    void Reset(void) override;

private:
    CBVector_data(const CBVector_data&) = delete;
    CBVector_data& operator=(const CBVector_data&) = delete;

    void x_CreateBitVector(void) const;

    mutable std::atomic<const TBitVector*> m_BitVector;
};

} // namespace objects
} // namespace vorn

#endif
