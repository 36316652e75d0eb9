#ifndef CONNECT___VORN_SERVICE_NAMERD__HPP
#define CONNECT___VORN_SERVICE_NAMERD__HPP

/// @file vorn_service_namerd.hpp
/// The namerd mapper's one public hook.

namespace vorn {

/// A non-empty text becomes the reply of every later namerd request in
/// place of the HTTP exchange (kept by pointer: the caller keeps it
/// alive); none or an empty text restores the exchange.  Always 1.
int SERV_NAMERD_SetConnectorSource(const char* text);

}  // namespace vorn

#endif  // CONNECT___VORN_SERVICE_NAMERD__HPP
