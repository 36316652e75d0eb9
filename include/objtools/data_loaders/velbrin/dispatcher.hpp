#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP

/// @file dispatcher.hpp
/// Runs the loader's requests over its readers, level by level.

#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>

#include <map>

namespace vorn {
namespace objects {

class CReaderRequestResult;

class CReadDispatcher : public CObject
{
public:
    typedef Uint8 TLevel;
    typedef std::map<TLevel, CRef<CReader> > TReaders;
    typedef std::map<TLevel, CRef<CWriter> > TWriters;

    CReadDispatcher(void);
    ~CReadDispatcher(void) override;

    /// A reader at a level already taken is ignored.
    void InsertReader(TLevel level, CRef<CReader> reader);
    void InsertWriter(TLevel level, CRef<CWriter> writer);
    const TReaders& GetReaders(void) const { return m_Readers; }
    const TWriters& GetWriters(void) const { return m_Writers; }
    bool HasReaderWithHUPIncluded(void) const { return m_HasReaderWithHUPIncluded; }
    void SetHasReaderWithHUPIncluded(bool has) { m_HasReaderWithHUPIncluded = has; }

    /// The first writer below the request's level that keeps `type`.
    CWriter* GetWriter(const CReaderRequestResult& result, CWriter::EType type) const;

    void ResetCaches(void);

private:
    TReaders m_Readers;
    TWriters m_Writers;
    bool     m_HasReaderWithHUPIncluded;
};

} // namespace objects
} // namespace vorn

#endif
