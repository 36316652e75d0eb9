#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN_IMPL___CONN_SLOTS__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN_IMPL___CONN_SLOTS__HPP

/// @file conn_slots.hpp
/// The table of per-slot connections that the network readers share.
/// Internal to the loader's readers.

#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/reader_service.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <connect/vorn_connection.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vorn {
namespace objects {

/// A slot that holds only its connection; a reader that keeps more per
/// connection derives from it and hides DropReaders.
struct SServiceConnSlot {
    CReaderServiceConnector::SConnInfo info;
    /// Called under the table's lock before the slot's stream goes.
    void DropReaders(void) {}
};

/// Slots are added and removed under the reader base's lock while other
/// threads use theirs: the table guards itself. Streams are closed outside
/// its lock, since closing may wait on the peer.
template <class TSlot = SServiceConnSlot>
class CConnSlotTable
{
public:
    typedef CReader::TConn TConn;

    ~CConnSlotTable(void) { Clear(); }

    void Add(TConn conn)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Slots[conn];
    }

    /// Drops the slot; a server that failed on it is remembered.
    void Remove(TConn conn, CReaderServiceConnector& connector)
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        auto it = m_Slots.find(conn);
        if (it == m_Slots.end()) {
            return;
        }
        TSlot slot = std::move(it->second);
        m_Slots.erase(it);
        guard.unlock();
        connector.RememberIfBad(slot.info);
    }

    void Clear(void)
    {
        std::map<TConn, TSlot> slots;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            slots.swap(m_Slots);
        }
    }

    /// Takes the slot's stream out, remembering a server that failed.
    std::unique_ptr<CConn_IOStream> TakeStream(TConn conn, CReaderServiceConnector& connector)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        TSlot& slot = m_Slots[conn];
        connector.RememberIfBad(slot.info);
        slot.DropReaders();
        return std::move(slot.info.m_Stream);
    }

    /// Stores a new connection in the slot, replacing the one there.
    void Set(TConn conn, CReaderServiceConnector::SConnInfo info)
    {
        std::unique_ptr<CConn_IOStream> old;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            TSlot& slot = m_Slots[conn];
            slot.DropReaders();
            old = std::move(slot.info.m_Stream);
            slot.info = std::move(info);
        }
    }

    /// Stores a connection just opened: reads and writes wait the
    /// connector's timeout, closing does not wait.
    void SetOpened(TConn conn, CReaderServiceConnector::SConnInfo info,
                   const CReaderServiceConnector& connector)
    {
        STimeout rw, close;
        CReaderServiceConnector::x_SetTimeoutTo(&rw, connector.GetTimeout());
        close.sec = 0;
        close.usec = 1;
        CONN_SetTimeout(info.m_Stream->GetCONN(), eIO_ReadWrite, &rw);
        CONN_SetTimeout(info.m_Stream->GetCONN(), eIO_Close, &close);
        Set(conn, std::move(info));
    }

    CConn_IOStream* GetStream(TConn conn) const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto it = m_Slots.find(conn);
        return it == m_Slots.end() ? nullptr : it->second.info.m_Stream.get();
    }

    /// The slot's stream, opened through the reader when there is none.
    CConn_IOStream* GetOrOpenStream(TConn conn, CReader& reader,
                                    const CReaderServiceConnector& connector)
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            if (CConn_IOStream* stream = m_Slots[conn].info.m_Stream.get()) {
                return stream;
            }
        }
        reader.OpenConnection(conn);
        CConn_IOStream* stream = GetStream(conn);
        if (!stream) {
            throw CLoaderException(DIAG_COMPILE_INFO, nullptr,
                                   CLoaderException::eConnectionFailed,
                                   "cannot open connection: " + connector.GetServiceName(),
                                   eDiag_Error);
        }
        return stream;
    }

    /// The server answered: it is not to be skipped when the slot drops.
    void MarkGood(TConn conn)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto it = m_Slots.find(conn);
        if (it != m_Slots.end()) {
            it->second.info.m_ServerInfo = nullptr;
        }
    }

    /// Runs f on the slot (made when missing) under the table's lock.
    template <class F>
    auto WithSlot(TConn conn, F f) -> decltype(f(std::declval<TSlot&>()))
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return f(m_Slots[conn]);
    }

    /// Runs f on the slot, or on null when there is none, under the lock.
    template <class F>
    auto WithSlotIfAny(TConn conn, F f) const -> decltype(f(std::declval<const TSlot*>()))
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto it = m_Slots.find(conn);
        return f(it == m_Slots.end() ? nullptr : &it->second);
    }

private:
    mutable std::mutex m_Mutex;
    std::map<TConn, TSlot> m_Slots;
};

} // namespace objects
} // namespace vorn

#endif
