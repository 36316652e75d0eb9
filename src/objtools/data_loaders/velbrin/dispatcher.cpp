#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>

#include <climits>
#include <iomanip>
#include <mutex>
#include <sstream>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(bool, VELBRIN, ALLOW_INCOMPLETE_COMMANDS);
VORN_PARAM_DEF_EX(bool, VELBRIN, ALLOW_INCOMPLETE_COMMANDS, false, fParam_NoThread,
                  VELBRIN_ALLOW_INCOMPLETE_COMMANDS);
VORN_PARAM_DECL(int, VELBRIN, READER_STATS);
VORN_PARAM_DEF_EX(int, VELBRIN, READER_STATS, 0, fParam_NoThread, VELBRIN_READER_STATS);

namespace {

bool s_AllowIncompleteCommands(void)
{
    static const bool s_Value =
        VORN_PARAM_TYPE(VELBRIN, ALLOW_INCOMPLETE_COMMANDS)::GetDefault();
    return s_Value;
}

// Every kind's counters, shared by all threads.
std::mutex s_StatMutex;

CVBRequestStatistics s_Statistics[CVBRequestStatistics::eStats_Count] = {
    CVBRequestStatistics("resolved", "string ids"),
    CVBRequestStatistics("resolved", "seq-ids"),
    CVBRequestStatistics("resolved", "gis"),
    CVBRequestStatistics("resolved", "accs"),
    CVBRequestStatistics("resolved", "labels"),
    CVBRequestStatistics("resolved", "taxids"),
    CVBRequestStatistics("resolved", "blob ids"),
    CVBRequestStatistics("resolved", "blob state"),
    CVBRequestStatistics("resolved", "blob versions"),
    CVBRequestStatistics("loaded", "blob data"),
    CVBRequestStatistics("loaded", "SNP data"),
    CVBRequestStatistics("loaded", "split data"),
    CVBRequestStatistics("loaded", "chunk data"),
    CVBRequestStatistics("parsed", "blob data"),
    CVBRequestStatistics("parsed", "SNP data"),
    CVBRequestStatistics("parsed", "split data"),
    CVBRequestStatistics("parsed", "chunk data"),
    CVBRequestStatistics("loaded", "sequence hash"),
    CVBRequestStatistics("loaded", "sequence length"),
    CVBRequestStatistics("loaded", "sequence type"),
};


class CCommandLoadSeq_idSeq_ids : public CReadDispatcherCommand
{
public:
    CCommandLoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override
    { return reader.LoadSeq_idSeq_ids(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadSeq_idSeq_ids(" + m_Key.AsString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveSeqIds; }
    std::string GetStatDescription(void) const override
    { return "Seq-ids(" + m_Key.AsString() + ")"; }
private:
    CSeq_id_Handle  m_Key;
    CLoadLockSeqIds m_Lock;
};

class CCommandLoadBlobState : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobState(CReaderRequestResult& result, const CBlob_id& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override { return reader.LoadBlobState(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadBlobState(" + m_Key.ToString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveBlobState; }
    std::string GetStatDescription(void) const override
    { return "blob-state(" + m_Key.ToString() + ")"; }
private:
    CBlob_id           m_Key;
    CLoadLockBlobState m_Lock;
};

class CCommandLoadBlobVersion : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobVersion(CReaderRequestResult& result, const CBlob_id& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override { return reader.LoadBlobVersion(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadBlobVersion(" + m_Key.ToString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveBlobVersions; }
    std::string GetStatDescription(void) const override
    { return "blob-version(" + m_Key.ToString() + ")"; }
private:
    CBlob_id             m_Key;
    CLoadLockBlobVersion m_Lock;
};

// Puts the request's level back on every way out.
class CLevelGuard
{
public:
    explicit CLevelGuard(CReaderRequestResult& result)
        : m_Result(result), m_Level(result.GetLevel()) {}
    ~CLevelGuard(void) { m_Result.SetLevel(m_Level); }
private:
    CReaderRequestResult&        m_Result;
    CReaderRequestResult::TLevel m_Level;
};

} // namespace


CVBRequestStatistics::CVBRequestStatistics(const char* action, const char* entity)
    : m_Action(action), m_Entity(entity), m_Count(0), m_Time(0), m_Size(0)
{
}

CVBRequestStatistics& CVBRequestStatistics::GetStatistics(EStatType type)
{
    if (type < 0 || type >= eStats_Count) {
        VORN_THROW_FMT(CLoaderException, eOtherError,
                       "CVBRequestStatistics::GetStatistics: invalid statistics type: "
                       << int(type));
    }
    return s_Statistics[type];
}

Uint8 CVBRequestStatistics::GetCount(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Count;
}

double CVBRequestStatistics::GetTime(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Time;
}

double CVBRequestStatistics::GetSize(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Size;
}

void CVBRequestStatistics::AddTime(double time)
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    ++m_Count;
    m_Time += time;
}

void CVBRequestStatistics::AddTimeSize(double time, double size)
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    ++m_Count;
    m_Time += time;
    m_Size += size;
}

void CVBRequestStatistics::PrintStat(void) const
{
    Uint8 count = GetCount();
    if (count == 0) {
        return;
    }
    double time = GetTime(), size = GetSize();
    std::ostringstream out;
    out << std::fixed << "VBLoader: " << m_Action << ' ' << count << ' ' << m_Entity << " in "
        << std::setprecision(3) << time << " s (" << time * 1000 / double(count) << " ms/one)";
    if (size > 0) {
        out << std::setprecision(2) << " (" << size / 1024 << " kB " << size / time / 1024
            << " kB/s)";
        LOG_POST_XX(1413, 6, out.str());
    } else {
        LOG_POST_XX(1413, 5, out.str());
    }
}

void CVBRequestStatistics::PrintStatistics(void)
{
    for (const CVBRequestStatistics& stat : s_Statistics) {
        stat.PrintStat();
    }
}


bool CReadDispatcherCommand::MayBeSkipped(void) const
{
    return false;
}


CReadDispatcher::CReadDispatcher(void)
{
    CollectStatistics();
}

CReadDispatcher::~CReadDispatcher(void)
{
    if (CollectStatistics() > 0) {
        CVBRequestStatistics::PrintStatistics();
    }
    for (auto& r : m_Readers) {
        r.second->SetDispatcher(nullptr);
    }
}

void CReadDispatcher::InsertReader(TLevel level, CRef<CReader> reader)
{
    if (!reader) {
        return;
    }
    m_Readers[level] = reader;
    reader->SetDispatcher(this);
}

void CReadDispatcher::InsertWriter(TLevel level, CRef<CWriter> writer)
{
    if (!writer) {
        return;
    }
    m_Writers[level] = writer;
}

void CReadDispatcher::CheckReaders(void) const
{
    if (m_Readers.empty()) {
        VORN_THROW(CLoaderException, eLoaderFailed, "no reader loaded");
    }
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

bool CReadDispatcher::CannotProcess(const CSeq_id_Handle& seq_id)
{
    return !seq_id || seq_id.Which() == CSeq_id::e_Local;
}

void CReadDispatcher::Process(CReadDispatcherCommand& command, const CReader* asking_reader)
{
    CheckReaders();
    if (command.IsDone()) {
        return;
    }
    CReaderRequestResult& result = command.GetResult();
    CLevelGuard level_guard(result);

    TReaders::iterator it = m_Readers.begin();
    if (asking_reader) {
        while (it != m_Readers.end() && it->second.GetPointerOrNull() != asking_reader) {
            ++it;
        }
        if (it != m_Readers.end()) {
            ++it;
        }
    }
    for (; it != m_Readers.end(); ++it) {
        CReader& reader = *it->second;
        result.SetLevel(it->first);
        const int retry_limit = reader.GetRetryCount();
        // A server can provoke reopened connections at will: they are
        // repeated without counting only up to the retry limit.
        int repeats = 0;
        int attempt = 0;
        do {
            ++attempt;
            try {
                CReaderRequestResultRecursion recursion(result);
                if (!command.Execute(reader)) {
                    attempt = INT_MAX;
                }
                LogStat(command, recursion);
            }
            catch (const CLoaderException& e) {
                if (e.GetErrCode() == CLoaderException::eRepeatAgain &&
                    ++repeats <= std::max(retry_limit, 1)) {
                    --attempt;
                    LOG_POST_XX(1413, 10,
                                "CReadDispatcher: connection reopened due to inactivity timeout");
                } else if (e.GetErrCode() == CLoaderException::eNoConnection) {
                    LOG_POST_XX(1413, 1, Warning << "CReadDispatcher: Exception: " << e);
                    attempt = INT_MAX;
                } else {
                    if (attempt >= retry_limit && !command.MayBeSkipped() &&
                        !reader.MayBeSkippedOnErrors()) {
                        throw;
                    }
                    LOG_POST_XX(1413, 2, Warning << "CReadDispatcher: Exception: " << e);
                }
            }
            catch (const CException& e) {
                if (attempt >= retry_limit && !command.MayBeSkipped() &&
                    !reader.MayBeSkippedOnErrors()) {
                    throw;
                }
                LOG_POST_XX(1413, 3, Warning << "CReadDispatcher: Exception: " << e);
            }
            catch (const std::exception& e) {
                if (attempt >= retry_limit && !command.MayBeSkipped() &&
                    !reader.MayBeSkippedOnErrors()) {
                    throw;
                }
                LOG_POST_XX(1413, 4, Warning << "CReadDispatcher: Exception: " << e.what());
            }
            if (command.IsDone()) {
                return;
            }
        } while (attempt < retry_limit);
        if (!command.MayBeSkipped() && !reader.MayBeSkippedOnErrors() &&
            !s_AllowIncompleteCommands()) {
            VORN_THROW(CLoaderException, eLoaderFailed, command.GetErrorText());
        }
    }
    if (!command.MayBeSkipped() && !s_AllowIncompleteCommands()) {
        VORN_THROW(CLoaderException, eLoaderFailed, command.GetErrorText());
    }
}

void CReadDispatcher::LoadSeq_idSeq_ids(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id)
{
    CCommandLoadSeq_idSeq_ids command(result, seq_id);
    Process(command);
}

void CReadDispatcher::LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CCommandLoadBlobState command(result, blob_id);
    Process(command);
}

void CReadDispatcher::LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                                      const CReader* asking_reader)
{
    CCommandLoadBlobVersion command(result, blob_id);
    Process(command, asking_reader);
}

int CReadDispatcher::CollectStatistics(void)
{
    static const int s_Level = VORN_PARAM_TYPE(VELBRIN, READER_STATS)::GetDefault();
    return s_Level;
}

namespace {

std::string s_StatText(CReadDispatcherCommand& command, CReaderRequestResultRecursion& recursion)
{
    std::string text = command.GetStatDescription();
    const CSeq_id_Handle& id = command.GetResult().GetRequestedId();
    if (id) {
        text += " for " + id.AsString();
    }
    return std::string(size_t(std::max(recursion.GetResult().GetRecursionLevel(), 0)), ' ') +
        text;
}

} // namespace

void CReadDispatcher::LogStat(CReadDispatcherCommand& command,
                              CReaderRequestResultRecursion& recursion)
{
    double time = recursion.GetCurrentRequestTime();
    CVBRequestStatistics::GetStatistics(command.GetStatType()).AddTime(time);
    if (CollectStatistics() > 1) {
        std::string text = s_StatText(command, recursion);
        size_t indent = text.find_first_not_of(' ');
        std::ostringstream out;
        out << std::fixed << std::setprecision(3) << text.substr(0, indent)
            << "Dispatcher: read " << text.substr(indent) << " in " << time * 1000 << " ms";
        LOG_POST_XX(1413, 8, out.str());
    }
}

void CReadDispatcher::LogStat(CReadDispatcherCommand& command,
                              CReaderRequestResultRecursion& recursion, double size)
{
    double time = recursion.GetCurrentRequestTime();
    CVBRequestStatistics::GetStatistics(command.GetStatType()).AddTimeSize(time, size);
    if (CollectStatistics() > 1) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(3) << s_StatText(command, recursion) << " in "
            << time * 1000 << " ms (" << std::setprecision(2) << size / 1024 << " kB "
            << size / time / 1024 << " kB/s)";
        LOG_POST_XX(1413, 9, out.str());
    }
}

} // namespace objects
} // namespace vorn
