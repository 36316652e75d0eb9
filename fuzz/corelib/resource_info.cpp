// Key files, resource information files and encrypted values from
// arbitrary bytes: the readers must fail only with their own exceptions.
#include "../fuzz_files.hpp"

#include <corelib/resource_info.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace vorn;

// One scratch file is rewritten with each input and read as a key file, then as a resource
// information file; the same bytes are then tried as a plain entry, as an encrypted value and as
// raw data for the block decoder. s_File must come first, since its first call sets the salt
// variable and quiets the log before any reader runs.
static std::string s_File(void)
{
    static std::string name;
    if (name.empty()) {
        setenv("VORN_KEY_PASSWORD_SALT", "00112233445566778899AABBCCDDEEFF00112233", 1);
        SetDiagPostLevel(eDiag_Fatal);   // the readers' complaints are expected
        name = fuzz_files::TempFile("fuzz_resinfo");
    }
    return name;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string file = s_File();
    if (FILE* f = fopen(file.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }

    try {
        CVornEncrypt::TKeyMap keys;
        CVornEncrypt::x_LoadKeys(file, &keys);
        for (const auto& k : keys) {
            // Keys that load are 16 bytes long, the size the direct decode below also uses.
            if (k.second.m_Key.size() != 16)
                abort();
        }
    } catch (const CVornEncryptException&) {
    }

    try {
        CVornResourceInfoFile info(file);
        info.GetResourceInfo("name", "password");
        info.GetResourceInfo_NC("other", "pw").x_GetEncoded();
    } catch (const CVornEncryptException&) {
    } catch (const CVornResourceInfoException&) {
    }

    try {
        CVornResourceInfoFile plain("/nonexistent/fuzz");
        plain.AddResourceInfo(input).x_GetEncoded();
    } catch (const CException&) {
    }

    if (CVornEncrypt::IsEncrypted(input)) {
        try {
            CVornEncrypt::Decrypt(input, "pw");
        } catch (const CVornEncryptException&) {
        }
    }
    std::string key(16, 'k');
    // This bypasses the IsEncrypted check, so input of any length reaches the decoder. No handler
    // surrounds it, so a throw ends the run.
    x_BlockTEA_Decode(key, input, 16);
    return 0;
}
