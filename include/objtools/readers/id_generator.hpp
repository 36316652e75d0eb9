/*
 * Defines an interface that hands out ids of a type chosen by the template argument, a variant
 * that declares itself usable from several threads, and a counting generator for local feature
 * ids. A caller asks IsThreadSafe before sharing one generator between threads, then calls
 * GenerateId once per object.
 */
#ifndef OBJTOOLS_READERS___ID_GENERATOR__HPP
#define OBJTOOLS_READERS___ID_GENERATOR__HPP

/// @file id_generator.hpp
/// Sources of new ids for the objects a reader makes.

#include <corelib/vornobj.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Seq_feat.hpp>

#include <atomic>

namespace vorn {

template<class TId>
class IIdGenerator : public CObject
{
public:
    typedef TId TIdType;
    virtual ~IIdGenerator(void) {}
    virtual TId GenerateId(void) = 0;
    // False by default, so a generator that does not say otherwise counts as single-threaded.
    virtual bool IsThreadSafe(void) const { return false; }
};

template<class TId>
class IThreadSafeIdGenerator : public IIdGenerator<TId>
{
public:
    bool IsThreadSafe(void) const override { return true; }
};

namespace objects {

/// Local integer feature ids 1, 2, 3, ...
class COrdinalFeatIdGenerator : public IThreadSafeIdGenerator<CRef<CFeat_id>>
{
public:
    COrdinalFeatIdGenerator(void) : m_Counter(1) {}
    CRef<CFeat_id> GenerateId(void) override
    {
        CRef<CFeat_id> id(new CFeat_id);
        // fetch_add returns the value before adding, so the first call yields 1 and the second 2,
        // and concurrent calls get different numbers until the int range is used up.
        id->SetLocal().SetId(m_Counter.fetch_add(1));
        return id;
    }

private:
    // Kept per generator: two generators both start at 1, so ids meant to be distinct must come
    // from the same one.
    std::atomic<int> m_Counter;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___ID_GENERATOR__HPP
