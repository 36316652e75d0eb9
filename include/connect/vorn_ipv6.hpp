#ifndef CONNECT___VORN_IPV6__HPP
#define CONNECT___VORN_IPV6__HPP

/// 128-bit IP addresses (IPv6, also carrying IPv4 in the mapped and
/// compatible forms and the RFC 6052 embeddings): text both ways,
/// reverse-lookup names and a network test.

#include <cstddef>

namespace vorn {

/// 16 octets in network byte order.
struct TVORN_IPv6Addr {
    unsigned char octet[16];
};

int          VornIsIPv4(const TVORN_IPv6Addr* addr);
unsigned int VornIPv6ToIPv4(const TVORN_IPv6Addr* addr, size_t pfxlen);
int          VornIPv4ToIPv6(TVORN_IPv6Addr* addr, unsigned int ipv4, size_t pfxlen);
int          VornIsEmptyIPv6(const TVORN_IPv6Addr* addr);
const char*  VornStringToIPv4(unsigned int* dst, const char* str, size_t len);
const char*  VornStringToIPv6(TVORN_IPv6Addr* addr, const char* str, size_t len);
char*        VornIPv4ToString(char* buf, size_t bufsize, unsigned int ipv4);
char*        VornIPv6ToString(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr);
char*        VornAddrToString(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr);
char*        VornAddrToDNS(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr);
const char*  VornIPToAddr(TVORN_IPv6Addr* addr, const char* str, size_t len);
const char*  VornStringToAddr(TVORN_IPv6Addr* addr, const char* str, size_t len);
int          VornIsInIPv6Network(const TVORN_IPv6Addr* base, unsigned int pfxlen,
                                 const TVORN_IPv6Addr* addr);

}  // namespace vorn

#endif  // CONNECT___VORN_IPV6__HPP
