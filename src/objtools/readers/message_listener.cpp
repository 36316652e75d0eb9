// The storing listeners of the readers.

#include <objtools/readers/message_listener.hpp>

#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

// Keeps reader errors in memory and writes progress messages as XML to an optional stream. Errors
// enter through PostMessage and Post to PutError, where the concrete listeners store a copy, one
// of them after logging it. Progress runs through PostProgress and Progress to PutProgress and is
// not stored. The dump methods later replay the stored errors in the order they arrived.
IMessageListener::EPostResult CMessageListenerBase::PostMessage(const IMessage& message)
{
    Post(message);
    return eHandled;
}

IMessageListener::EPostResult
CMessageListenerBase::PostProgress(const IProgressMessage& progress)
{
    Progress(progress.GetText(), progress.GetCurrent(), progress.GetTotal());
    return eHandled;
}

void CMessageListenerBase::Post(const IMessage& message)
{
    // The pointer form of the cast yields null for other message types, which are skipped without
    // an exception.
    if (const ILineError* error = dynamic_cast<const ILineError*>(&message)) {
        PutError(*error);
    }
}

// Stores a clone because the reference belongs to the caller and may not outlive the call.
void CMessageListenerBase::StoreError(const ILineError& error)
{
    m_Errors.emplace_back(error.Clone());
}

// Counts exact matches only; more severe errors are not included.
size_t CMessageListenerBase::LevelCount(EDiagSev severity)
{
    size_t count = 0;
    for (const auto& error : m_Errors) {
        if (error->Severity() == severity) {
            ++count;
        }
    }
    return count;
}

void CMessageListenerBase::Progress(const std::string& message, std::uint64_t done,
                                    std::uint64_t total)
{
    PutProgress(message, done, total);
}

void CMessageListenerBase::PutProgress(const std::string& message, std::uint64_t done,
                                       std::uint64_t total)
{
    if (!m_pProgressOstrm) {
        return;
    }
    std::ostream& out = *m_pProgressOstrm;
    out << "<message severity=\"INFO\" ";
    // Zero counts as unknown and is left out: done 5 and total 0 write num_done="5" alone.
    if (done) {
        out << "num_done=\"" << done << "\" ";
    }
    if (total) {
        out << "num_total=\"" << total << "\" ";
    }
    if (message.empty()) {
        out << " />";
    } else {
        out << " >";
        // Line ends inside the text are written in the upper-case form
        // that readers of this progress format expect.
        std::string text = NStr::XmlEncode(message);
        // Encoding has to come before any line end is turned into a character reference, or the
        // reference's own ampersand would be encoded again.
        text = NStr::Replace(text, "&#xa;", "&#xA;");
        text = NStr::Replace(text, "&#xd;", "&#xD;");
        for (char ch : text) {
            if (ch == '\n') {
                out << "&#xA;";
            } else if (ch == '\r') {
                out << "&#xD;";
            } else {
                out << ch;
            }
        }
        out << "</message>" << std::endl;
    }
    // The branch without text writes no std::endl, so the flush is needed here to make its output
    // visible at once.
    out.flush();
}

void CMessageListenerBase::Dump(void)
{
    if (m_pProgressOstrm) {
        Dump(*m_pProgressOstrm);
    }
}

void CMessageListenerBase::Dump(std::ostream& out)
{
    if (m_Errors.empty()) {
        out << "(( no errors ))" << std::endl;
        return;
    }
    for (const auto& error : m_Errors) {
        error->Dump(out);
        out << std::endl;
    }
}

void CMessageListenerBase::DumpAsXML(std::ostream& out)
{
    if (m_Errors.empty()) {
        out << "(( no errors ))" << std::endl;
        return;
    }
    for (const auto& error : m_Errors) {
        error->DumpAsXML(out);
        out << std::endl;
    }
}

void CMessageListenerBase::SetProgressOstream(std::ostream* out, EVornOwnership ownership)
{
    if (out && ownership == eTakeOwnership) {
        // Resetting the owner to the pointer it already holds would delete the stream still in
        // use.
        if (m_progressOstrm.get() != out) {
            m_progressOstrm.reset(out);
        }
    } else if (out && m_progressOstrm.get() == out) {
        // The caller takes back the stream it is still using.
        m_progressOstrm.release();
    } else {
        // Reached for a null stream or a different one that stays with the caller; a stream owned
        // so far is deleted.
        m_progressOstrm.reset();
    }
    m_pProgressOstrm = out;
}


bool CMessageListenerLenient::PutError(const ILineError& error)
{
    StoreError(error);
    return true;
}

bool CMessageListenerWithLog::PutError(const ILineError& error)
{
    CVornDiag(m_Info, error.Severity()).GetRef() << error.Message() << Endm;
    StoreError(error);
    return true;
}

} // namespace objects
} // namespace vorn
