/*
 * Maps the platform's error numbers to fixed English words through one switch; the texts are
 * string literals, so callers may keep the pointer and never free it.
 */
#include "device/ErrorText.h"

#include "device/HidPlatform.h"

namespace zaprix::device {

const char* ErrorCodeText(std::uint32_t code) {
    switch (code) {
    // Empty, because LastErrorText must be empty after a call that succeeded.
    case ErrorCode::None: return "";
    case ErrorCode::FileNotFound: return "The system cannot find the file specified";
    case ErrorCode::AccessDenied: return "Permission denied";
    case ErrorCode::InvalidHandle: return "The handle is invalid";
    case ErrorCode::GeneralFailure: return "A device attached to the system is not functioning";
    case ErrorCode::NotSupported: return "The request is not supported";
    case ErrorCode::InvalidParameter: return "The parameter is incorrect";
    case ErrorCode::InsufficientBuffer: return "The data area passed to a system call is too small";
    case ErrorCode::NoMoreItems: return "No more data is available";
    case ErrorCode::IoPending: return "Overlapped I/O operation is in progress";
    case ErrorCode::DeviceNotConnected: return "The device is not connected";
    case ErrorCode::NotFound: return "Element not found";
    // A code without a case still gets words: LastErrorText may never be empty after a failure.
    default: return "The operation failed";
    }
}

}  // namespace zaprix::device
