// The file connector: reads one file, writes another.

#include <connect/vorn_socket_connector.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

namespace {
// Lets a connection read from one file and write to another through stdio, with either side
// optional. FILE_CreateConnectorEx builds the connector, s_Setup hands over its method table, and
// s_VT_Open then opens the files. Reads, writes and flushes on a side with no open file return
// eIO_Closed. Timeouts are ignored throughout. Closing only closes the files, so the connector can
// be opened again; its memory goes in s_Destroy.
struct SFileConnector {
    const char*   ifname;
    const char*   ofname;
    FILE*         finp;
    FILE*         fout;
    SFileConnAttrRec attr;
};
}  // namespace

static SFileConnector* s_H(CONNECTOR c)
{
    return static_cast<SFileConnector*>(c->handle);
}

static const char* s_VT_GetType(CONNECTOR)
{
    return "FILE";
}

// For input "a" and output "b" the text is "<a>b"; a single name is given as it is. One name is
// always there, because creation refuses a connector without any. The text is allocated with
// strdup().
static char* s_VT_Descr(CONNECTOR c)
{
    SFileConnector* h = s_H(c);
    if (h->ifname && h->ofname)
        return strdup((std::string("<") + h->ifname + ">" + h->ofname).c_str());
    return strdup(h->ifname ? h->ifname : h->ofname);
}

// Declared early because s_VT_Open uses it to clean up after a failure.
static EIO_Status s_VT_Close(CONNECTOR c, const STimeout*);

static EIO_Status s_VT_Open(CONNECTOR c, const STimeout*)
{
    SFileConnector* h = s_H(c);
    if (h->ofname) {
        const char* mode;
        switch (h->attr.write_mode) {
        case eFCM_Append:   mode = "ab";  break;
        case eFCM_Truncate: mode = "wb";  break;
        // "r+b" keeps the present contents, so data around the written part survives, but the file
        // must already exist. "ab" puts every write at the end.
        case eFCM_Seek:     mode = "r+b"; break;
        default:            return eIO_InvalidArg;
        }
        if (!(h->fout = std::fopen(h->ofname, mode)))
            return eIO_Unknown;
        // The file opens at its start, so an offset of 0 needs no seek.
        if (h->attr.write_mode == eFCM_Seek && h->attr.write_offset
            && fseeko(h->fout, static_cast<off_t>(h->attr.write_offset), SEEK_SET) != 0) {
            std::fclose(h->fout);
            h->fout = nullptr;
            return eIO_Unknown;
        }
    }
    if (h->ifname) {
        h->finp = std::fopen(h->ifname, "rb");
        off_t at = static_cast<off_t>(h->attr.read_offset);
        if (!h->finp || (at && fseeko(h->finp, at, SEEK_SET) != 0)) {
            // Also closes the output file that may have been opened above, so a failed open leaves
            // nothing behind.
            s_VT_Close(c, nullptr);
            return eIO_Unknown;
        }
    }
    return eIO_Ok;
}

static EIO_Status s_VT_Wait(CONNECTOR, EIO_Event, const STimeout*)
{
    return eIO_Ok;
}

static EIO_Status s_VT_Write(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                             const STimeout*)
{
    SFileConnector* h = s_H(c);
    if (!h->fout)
        return eIO_Closed;
    if (!size)
        return eIO_Ok;
    *n_written = std::fwrite(buf, 1, size, h->fout);
    // A partial write still counts as success, and the caller must look at *n_written to see what
    // remains.
    return *n_written ? eIO_Ok : eIO_Unknown;
}

static EIO_Status s_VT_Flush(CONNECTOR c, const STimeout*)
{
    SFileConnector* h = s_H(c);
    if (!h->fout)
        return eIO_Closed;
    return std::fflush(h->fout) != 0 ? eIO_Unknown : eIO_Ok;
}

static EIO_Status s_VT_Read(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                            const STimeout*)
{
    SFileConnector* h = s_H(c);
    if (!h->finp)
        return eIO_Closed;
    if (!size)
        return eIO_Ok;
    *n_read = std::fread(buf, 1, size, h->finp);
    // Data comes before the end of file. Reading 10 bytes in pieces of 8 gives 8, then 2, both
    // with eIO_Ok, and only the next call returns eIO_Closed.
    if (*n_read)
        return eIO_Ok;
    return std::feof(h->finp) ? eIO_Closed : eIO_Unknown;
}

static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event dir)
{
    SFileConnector* h = s_H(c);
    switch (dir) {
    case eIO_Read:
        // feof() turns true only after a read has run into the end, so an empty file still reports
        // eIO_Ok before its first read.
        if (!h->finp || std::feof(h->finp))
            return eIO_Closed;
        return std::ferror(h->finp) ? eIO_Unknown : eIO_Ok;
    case eIO_Write:
        if (!h->fout)
            return eIO_Closed;
        return std::ferror(h->fout) ? eIO_Unknown : eIO_Ok;
    default:
        return eIO_InvalidArg;
    }
}

static EIO_Status s_VT_Close(CONNECTOR c, const STimeout*)
{
    SFileConnector* h = s_H(c);
    EIO_Status status = eIO_Ok;
    // A failure here does not stop the output from being closed. fclose() also writes out buffered
    // data, so a write error may first show up at this point.
    if (h->finp && std::fclose(h->finp) != 0)
        status = eIO_Unknown;
    if (h->fout && std::fclose(h->fout) != 0)
        status = eIO_Unknown;
    // With both pointers null a second close does nothing and returns eIO_Ok.
    h->finp = h->fout = nullptr;
    return status;
}

static void s_Setup(CONNECTOR c)
{
    // The order must match the fields of SConnectorMethods.
    static const SConnectorMethods kMethods = {
        s_VT_GetType, s_VT_Descr, s_VT_Open, s_VT_Wait, s_VT_Write,
        s_VT_Flush, s_VT_Read, s_VT_Status, s_VT_Close
    };
    CONNECTOR_SetMethods(c, kMethods, nullptr);
}

// Closes no files, so s_VT_Close has to come first. The names lie in the same block as the handle
// and go with it.
static void s_Destroy(CONNECTOR c)
{
    std::free(c->handle);
    std::free(c);
}

CONNECTOR FILE_CreateConnectorEx(const char* ifname, const char* ofname,
                                 const SFileConnAttrRec* attr)
{
    // Empty names are treated as missing, and at least one real name must remain.
    if (ifname && !*ifname)
        ifname = nullptr;
    if (ofname && !*ofname)
        ofname = nullptr;
    if (!ifname && !ofname)
        return nullptr;
    // The lengths include the terminators. For "in" and "out" they are 3 and 4, so the output name
    // starts at names + 3.
    size_t ilen = ifname ? std::strlen(ifname) + 1 : 0;
    size_t olen = ofname ? std::strlen(ofname) + 1 : 0;
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    SFileConnector* h = static_cast<SFileConnector*>(std::calloc(1, sizeof(*h) + ilen + olen));
    if (!c || !h) {
        // Either allocation may have succeeded, and free() accepts null for the other.
        std::free(c);
        std::free(h);
        return nullptr;
    }
    // The names are copied right behind the structure, so the caller's strings need not outlive
    // this call.
    char* names = reinterpret_cast<char*>(h + 1);
    if (ifname) {
        std::memcpy(names, ifname, ilen);
        h->ifname = names;
    }
    if (ofname) {
        std::memcpy(names + ilen, ofname, olen);
        h->ofname = names + ilen;
        if (attr)
            h->attr = *attr;
    }
    c->handle = h;
    c->setup = s_Setup;
    c->destroy = s_Destroy;
    return c;
}

// Without attributes the record stays zeroed by calloc(), so both offsets are 0.
CONNECTOR FILE_CreateConnector(const char* ifname, const char* ofname)
{
    return FILE_CreateConnectorEx(ifname, ofname, nullptr);
}

}  // namespace vorn
