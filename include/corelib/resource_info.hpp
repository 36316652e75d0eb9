#ifndef CORELIB___RESOURCE_INFO__HPP
#define CORELIB___RESOURCE_INFO__HPP

/// @file resource_info.hpp
/// Encrypted configuration values and resource information files.
///
/// Encrypted values are printable: a version character, the checksum of
/// the key that made them, ':' and the cipher text in hexadecimal,
/// optionally '/' and a domain.  Keys come from key files or are derived
/// from passwords; the salt of that derivation is the setting
/// [VORN_KEY] PASSWORD_SALT (40 hexadecimal digits), never built in.

#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>

#include <cstddef>
#include <map>
#include <string>

namespace vorn {

class CVornEncryptException : public CException
{
public:
    enum EErrCode : int {
        eMissingKey,
        eBadPassword,
        eBadFormat,
        eBadDomain,
        eBadVersion
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CVornEncryptException, CException);
};

class CVornEncrypt
{
public:
    static bool        IsEncrypted(const std::string& data);
    static const char* GetVersion(void);

    /// With the default key of the process key files.
    static std::string Encrypt(const std::string& data);
    static std::string Encrypt(const std::string& data, const std::string& password);
    /// With the process keys, or the keys of the domain named after '/'.
    static std::string Decrypt(const std::string& data);
    static std::string Decrypt(const std::string& data, const std::string& password);
    static std::string EncryptForDomain(const std::string& data,
                                        const std::string& domain);
    static std::string DecryptForDomain(const std::string& data,
                                        const std::string& domain);
    /// A key-file line for the key derived from `seed`.
    static std::string GenerateKey(const std::string& seed);
    /// Rereads the settings and the process key files.
    static void Reload(void);

    struct SEncryptionKeyInfo {
        SEncryptionKeyInfo(void)
            : m_Severity(eDiag_Trace), m_Line(0), m_Version('2') {}
        SEncryptionKeyInfo(const std::string& key, EDiagSev sev,
                           const std::string& file, size_t line, char version)
            : m_Key(key), m_Severity(sev), m_File(file), m_Line(line),
              m_Version(version) {}
        std::string m_Key;
        EDiagSev    m_Severity;
        std::string m_File;
        size_t      m_Line;
        char        m_Version;
    };
    typedef std::map<std::string, SEncryptionKeyInfo> TKeyMap;

    // Building blocks, shared with the resource information files
    static std::string x_Encrypt(const std::string& data, const std::string& key);
    static std::string x_Decrypt(const std::string& data, const TKeyMap& keys);
    static std::string x_GetBinKeyChecksum(const std::string& key);
    /// The file's first valid key; with `keys` all of them are stored.
    static std::string x_LoadKeys(const std::string& filename, TKeyMap* keys);

private:
    static std::string x_AddSalt(const std::string& data, char version);
    static std::string x_RemoveSalt(const std::string& data, char version);
    static std::string x_GetDomainKeys(const std::string& domain, TKeyMap* keys);
    static void        sx_InitKeyMap(void);
};

// The cipher, the digest and the conversions under the encrypted values
void        CalcMD5(const char* data, size_t len, unsigned char* digest);
std::string x_BlockTEA_Encode(const std::string& str_key,
                              const std::string& src, size_t block_size);
std::string x_BlockTEA_Decode(const std::string& str_key,
                              const std::string& src, size_t block_size);
std::string BinToHex(const std::string& data);
std::string HexToBin(const std::string& hex);


class CVornResourceInfoException : public CException
{
public:
    enum EErrCode : int {
        eFileSave,
        eParser,
        eDecrypt
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CVornResourceInfoException, CException);
};

/// One decoded record of a resource information file.
class CVornResourceInfo : public CObject
{
public:
    typedef std::multimap<std::string, std::string> TExtraValuesMap;

    CVornResourceInfo(void);
    /// Decodes `enc` (hexadecimal) with the data password.
    CVornResourceInfo(const std::string& res_name, const std::string& pwd,
                      const std::string& enc);

    static const CVornResourceInfo& GetEmptyResInfo(void);

    const std::string& GetName(void)  const { return m_Name; }
    const std::string& GetValue(void) const { return m_Value; }
    void SetValue(const std::string& value) { m_Value = value; }
    const TExtraValuesMap& GetExtraValues(void) const { return m_Extra.GetPairs(); }
    TExtraValuesMap& GetExtraValues_NC(void) { return m_Extra.GetPairs(); }

    /// "name=value&..." with both sides URL-encoded, in map order.
    std::string GetExtraValuesText(void) const { return m_Extra.Merge(); }
    /// Replaces the extra values from that text.
    void SetExtraValuesText(const std::string& text) { m_Extra.Parse(text); }

    std::string x_GetEncoded(void) const;

private:
    std::string     m_Name;
    std::string     m_Password;
    std::string     m_Value;
    CStringPairs<TExtraValuesMap> m_Extra;
};

/// A file of resource records, each found by its name and a password.
class CVornResourceInfoFile
{
public:
    static std::string GetDefaultFileName(void);

    /// A file that cannot be read gives an empty set of records.
    CVornResourceInfoFile(const std::string& filename);

    const CVornResourceInfo& GetResourceInfo(const std::string& res_name,
                                             const std::string& pwd) const;
    CVornResourceInfo& GetResourceInfo_NC(const std::string& res_name,
                                          const std::string& pwd);
    /// "password name value [extra]", each field URL-encoded.
    CVornResourceInfo& AddResourceInfo(const std::string& plain_text);
    void DeleteResourceInfo(const std::string& res_name, const std::string& pwd);
    /// An empty name means the file this object was made from.
    void SaveFile(const std::string& new_name = std::string());
    void ParsePlainTextFile(const std::string& filename);

private:
    struct SResInfoCache {
        std::string                encoded;
        CRef<CVornResourceInfo>    info;
    };
    typedef std::map<std::string, SResInfoCache> TCache;

    std::string x_GetDataPassword(const std::string& pwd,
                                  const std::string& res_name) const;

    std::string    m_FileName;
    mutable TCache m_Cache;
};

} // namespace vorn

#endif // CORELIB___RESOURCE_INFO__HPP
