#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>

namespace vorn {
namespace objects {

CReadDispatcher::CReadDispatcher(void)
    : m_HasReaderWithHUPIncluded(false)
{
}

CReadDispatcher::~CReadDispatcher(void)
{
    for (auto& r : m_Readers) {
        r.second->SetDispatcher(nullptr);
    }
}

void CReadDispatcher::InsertReader(TLevel level, CRef<CReader> reader)
{
    if (!reader || m_Readers.count(level)) {
        return;
    }
    m_Readers[level] = reader;
    reader->SetDispatcher(this);
}

void CReadDispatcher::InsertWriter(TLevel level, CRef<CWriter> writer)
{
    if (!writer || m_Writers.count(level)) {
        return;
    }
    m_Writers[level] = writer;
}

CWriter* CReadDispatcher::GetWriter(const CReaderRequestResult& result,
                                    CWriter::EType type) const
{
    for (const auto& w : m_Writers) {
        if (w.first >= result.GetLevel()) {
            break;
        }
        if (w.second->CanWrite(type)) {
            return w.second.GetPointer();
        }
    }
    return nullptr;
}

void CReadDispatcher::ResetCaches(void)
{
    for (auto& r : m_Readers) {
        r.second->ResetCache();
    }
    for (auto& w : m_Writers) {
        w.second->ResetCache();
    }
}

} // namespace objects
} // namespace vorn
