/*
 * Defines where readers deliver line problems and progress. PutError is the decision point: its
 * result tells the reader whether to go on. The storing base class keeps clones of problems and
 * serves count, lookup and clearing from one vector, while its subclasses supply just the
 * acceptance policy. Progress output goes to a separately set stream.
 */
#ifndef OBJTOOLS_READERS___MESSAGE_LISTENER__HPP
#define OBJTOOLS_READERS___MESSAGE_LISTENER__HPP

/// @file message_listener.hpp
/// Listeners that readers offer their line problems and progress to.

#include <objtools/readers/line_error.hpp>

#include <corelib/vorn_ownership.hpp>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Adds nothing but a name in this namespace. The leading :: is required, because the plain name
// would already mean the class being declared.
class IMessageListener : public ::vorn::IMessageListener
{
};


class ILineErrorListener : public IMessageListener
{
public:
    virtual ~ILineErrorListener(void) {}

    virtual void Post(const IMessage& message) = 0;
    /// True: accepted, reading goes on; false: refused.
    virtual bool PutError(const ILineError& error) = 0;
    virtual const ILineError& Get(size_t index) const = 0;
    virtual const ILineError& GetError(size_t index) const = 0;
    virtual size_t LevelCount(EDiagSev severity) = 0;
    virtual void ClearAll(void) = 0;
    virtual void Progress(const std::string& message, std::uint64_t done,
                          std::uint64_t total) = 0;
    virtual void PutProgress(const std::string& message, std::uint64_t done,
                             std::uint64_t total) = 0;
    virtual void Dump(void) = 0;
    virtual void Dump(std::ostream& out) = 0;
    virtual void DumpAsXML(std::ostream& out) = 0;
    virtual void SetProgressOstream(std::ostream* out,
                                    EVornOwnership ownership = eNoOwnership) = 0;
};


/// Stores what it accepts; the policy (PutError) is the derived class's.
class CMessageListenerBase : public ILineErrorListener
{
public:
    CMessageListenerBase(void) : m_pProgressOstrm(nullptr) {}
    ~CMessageListenerBase(void) override {}

    EPostResult     PostMessage(const IMessage& message) override;
    EPostResult     PostProgress(const IProgressMessage& progress) override;
    const IMessage& GetMessage(size_t index) const override { return Get(index); }
    size_t          Count(void) const override { return m_Errors.size(); }
    void            Clear(void) override { ClearAll(); }

    void Post(const IMessage& message) override;
    // Declared pure again, so the class stays abstract and each subclass has to state its own
    // policy.
    bool PutError(const ILineError& error) override = 0;
    // The index counts from 0 and is not checked, so it must be below Count(). The reference
    // points at the stored clone and dangles after Clear or ClearAll.
    const ILineError& Get(size_t index) const override { return *m_Errors[index]; }
    const ILineError& GetError(size_t index) const override { return *m_Errors[index]; }
    size_t LevelCount(EDiagSev severity) override;
    void ClearAll(void) override { m_Errors.clear(); }
    void Progress(const std::string& message, std::uint64_t done,
                  std::uint64_t total) override;
    void PutProgress(const std::string& message, std::uint64_t done,
                     std::uint64_t total) override;
    void Dump(void) override;
    void Dump(std::ostream& out) override;
    void DumpAsXML(std::ostream& out) override;
    // With the default ownership the caller keeps the stream and must keep it alive while progress
    // may still be written.
    void SetProgressOstream(std::ostream* out,
                            EVornOwnership ownership = eNoOwnership) override;

protected:
    /// Keeps a clone; the caller keeps what it passed.
    void StoreError(const ILineError& error);

private:
    // Pointers, because problems of different classes are stored side by side without slicing.
    // Unique ownership also makes the listener itself non-copyable.
    std::vector<std::unique_ptr<ILineError>> m_Errors;
    // Null until a stream is set. It is kept apart from the owning pointer below so that a stream
    // can be used without being owned.
    std::ostream*                 m_pProgressOstrm;
    std::unique_ptr<std::ostream> m_progressOstrm;
};


/// Accepts and keeps everything.
class CMessageListenerLenient : public CMessageListenerBase
{
public:
    bool PutError(const ILineError& error) override;
};


/// Accepts and keeps everything, and posts each problem as it arrives.
class CMessageListenerWithLog : public CMessageListenerBase
{
public:
    // The location is copied once here, so it is the same for each problem this listener posts,
    // wherever that problem was found.
    explicit CMessageListenerWithLog(const CDiagCompileInfo& info) : m_Info(info) {}

    bool PutError(const ILineError& error) override;

private:
    CDiagCompileInfo m_Info;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___MESSAGE_LISTENER__HPP
