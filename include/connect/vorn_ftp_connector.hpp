#ifndef CONNECT___VORN_FTP_CONNECTOR__HPP
#define CONNECT___VORN_FTP_CONNECTOR__HPP

/// The FTP connector: command lines written into the connection are run on
/// the control connection; their results, or the data of a download, are
/// read back; writing after STOR or APPE uploads.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_connutil.hpp>

namespace vorn {

typedef unsigned int TFTP_Flags;
enum EFTP_Flag {
    fFTP_LogControl    = 0x0001,
    fFTP_LogData       = 0x0002,
    fFTP_UseFeatures   = 0x0004,
    fFTP_NotifySize    = 0x0008,
    fFTP_UsePassive    = 0x0010,
    fFTP_UseActive     = 0x0020,
    fFTP_UseTypeL8     = 0x0040,
    fFTP_UncleanIAC    = 0x0080,
    fFTP_IgnorePath    = 0x0100,
    fFTP_UncorkUpload  = 0x0200,
    fFTP_NoSizeChecks  = 0x0400,
    fFTP_NoExtensions  = 0x0800,
    fFTP_DelayRestart  = 0x1000,
    fFTP_UseProxy      = 0x2000
};

typedef unsigned int TFtpFeatures;
enum EFtpFeature {
    fFtpFeature_NOOP    = 0x0001,
    fFtpFeature_SYST    = 0x0002,
    fFtpFeature_SITE    = 0x0004,
    fFtpFeature_FEAT    = 0x0008,
    fFtpFeature_MDTM    = 0x0010,
    fFtpFeature_SIZE    = 0x0020,
    fFtpFeature_REST    = 0x0040,
    fFtpFeature_MLSx    = 0x0080,
    fFtpFeature_EPRT    = 0x0100,
    fFtpFeature_EPSV    = 0x1000,
    fFtpFeature_EpsvAll = 0x2000
};

/// Receives sizes the server announces (command text, size digits).
typedef EIO_Status (*FFTP_Callback)(void* data, const char* cmd, const char* arg);
struct SFTP_Callback {
    FFTP_Callback func;
    void*         data;
};

CONNECTOR FTP_CreateConnectorSimple(const char* host, unsigned short port, const char* user,
                                    const char* pass, const char* path, TFTP_Flags flags,
                                    const SFTP_Callback* callback);
CONNECTOR FTP_CreateConnector(const SConnNetInfo* info, TFTP_Flags flags,
                              const SFTP_Callback* callback);

}  // namespace vorn

#endif  // CONNECT___VORN_FTP_CONNECTOR__HPP
