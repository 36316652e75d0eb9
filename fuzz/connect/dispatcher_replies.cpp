// Dispatcher replies: the header of a reply whose lines carry server
// records ("Server-Info-N:", "Used-Server-Info-N:"), read by the service
// iterator for a plain name and for a mask, and every line also read as a
// bare record and written back.

#include <connect/vorn_server_info.hpp>
#include <connect/vorn_service.hpp>
#include "vorn_servicep.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;

// Opens the iterator that the entry point feeds with the input, first for the plain name and then
// for the mask. The whole text goes in as one update, after which its lines are parsed one by one
// against the same iterator. Records that parse go through s_Exercise, and the iterator is closed
// last.
static SERV_ITER s_Open(bool mask)
{
    // Set once, ahead of the first open, so that the service lookup already finds these settings.
    static bool s_Env = [] {
        setenv("FUZZDISP_CONN_LOCAL_ENABLE", "1", 1);
        setenv("FUZZDISP_CONN_LOCAL_SERVER_0", "STANDALONE 127.0.0.1:1", 1);
        setenv("CONN_LOCAL_SERVICES", "FUZZDISP", 1);
        setenv("CONN_YARMAPD_DISABLE", "1", 1);
        return true;
    }();
    (void) s_Env;
    return mask ? SERV_OpenP("FUZZ*", 0, 0, 0, 0.0, nullptr, nullptr, 0, 0, nullptr, nullptr)
                : SERV_Open("FUZZDISP", 0, 0, nullptr);
}

// The caller keeps ownership of info; the text and the record parsed back from it are freed here.
static void s_Exercise(const SSERV_Info* info)
{
    if (!info)
        return;
    SERV_SizeOfInfo(info);
    SERV_HostOfInfo(info);
    if (char* text = SERV_WriteInfo(info)) {
        SSERV_Info* again = SERV_ReadInfo(text);
        SERV_EqualInfo(info, again);
        std::free(again);
        std::free(text);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool mask : { false, true }) {
        SERV_ITER iter = s_Open(mask);
        if (!iter)
            continue;
        // An odd first byte, such as '1' (0x31), reports the reply as a 404; an empty input gives
        // 0 without touching data.
        SERV_Update(iter, text.c_str(), size && (data[0] & 1) ? 404 : 0);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol == std::string::npos ? eol : eol - pos);
            pos = eol == std::string::npos ? text.size() : eol + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            SSERV_Info* info = SERV_VEXD_ReadServerInfo(iter, line.c_str());
            s_Exercise(info);
            std::free(info);
            // This parse does not use the iterator, so one pass over the lines is enough.
            if (!mask) {
                info = SERV_ReadInfoEx(line.c_str(), "name", 0);
                s_Exercise(info);
                std::free(info);
            }
        }
        char* head = SERV_Print(iter, nullptr, 1);
        std::free(head);
        SERV_GetNextInfo(iter);
        SERV_Close(iter);
    }
    return 0;
}
