/*
 * Builds serial objects from text, turns them back into bytes, and captures in memory the blobs
 * that processors write. A processor asks the writer for a stream, which arrives with the
 * processor's tag already in it; the bytes reach the shared map only when the stream is closed. A
 * test then looks the result up under the same key function the writer used.
 */
#ifndef VELBRIN_TEST___MEMORY_BLOB_WRITER__HPP
#define VELBRIN_TEST___MEMORY_BLOB_WRITER__HPP

// A blob writer that keeps what the processors store, and the text-form
// helpers the processor tests build their objects with.

#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialbase.hpp>

#include "scripted_reader.hpp"

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace vorn {
namespace objects {
namespace testing {

template<class T>
CRef<T> FromText(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    is->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

inline std::string Serialize(const CSerialObject& obj, ESerialDataFormat format)
{
    // The inner scope destroys the object stream before the string is taken, so output it still
    // buffers has been flushed into out by then.
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// Keeps every closed blob stream under "sat.key/chunk".
class CMemoryBlobWriter : public CScriptedWriter
{
public:
    class CStream : public CBlobStream
    {
    public:
        CStream(std::map<std::string, std::string>& store, const std::string& key)
            : m_Store(store), m_Key(key) {}
        bool CanWrite(void) const override { return true; }
        std::ostream& operator*(void) override { return m_Out; }
        // Publishes the whole buffer at once. An aborted or never closed stream leaves no entry,
        // and a second close under the same key replaces the first.
        void Close(void) override { m_Store[m_Key] = m_Out.str(); }
        void Abort(void) override {}
    private:
        // A reference into the writer, which must therefore outlive its streams.
        std::map<std::string, std::string>& m_Store;
        std::string m_Key;
        std::ostringstream m_Out;
    };

    bool CanWrite(EType type) const override { return type == eBlobWriter; }
    CRef<CBlobStream> OpenBlobStream(CReaderRequestResult&, const CBlob_id& blob_id,
                                     int chunk_id, const CProcessor& processor) override
    {
        CRef<CStream> stream(new CStream(m_Stored, Key(blob_id, chunk_id)));
        // The first star goes through the CRef, the second is CStream's own operator giving the
        // ostream. The tag has to come before the processor's data.
        WriteProcessorTag(**stream, processor);
        return CRef<CBlobStream>(stream.GetPointer());
    }
    static std::string Key(const CBlob_id& id, int chunk)
    {
        // Sat 4, sat key 1234 and chunk 0 give "4.1234/0".
        return std::to_string(id.GetSat()) + "." + std::to_string(id.GetSatKey()) + "/" +
            std::to_string(chunk);
    }
    std::map<std::string, std::string> m_Stored;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
