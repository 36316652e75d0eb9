#ifndef CORELIB___VORN_SWITCH__HPP
#define CORELIB___VORN_SWITCH__HPP

/// @file vorn_switch.hpp
/// A three-valued switch: off, on, or whatever the default is.

namespace vorn {

enum EVornSwitch : int {
    eOff     = 0,
    eOn      = 1,
    eDefault = 2
};

} // namespace vorn

#endif // CORELIB___VORN_SWITCH__HPP
