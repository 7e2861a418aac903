/*
 * Settles a refusal in order of precedence: hardware, missing-device and sharing refusals first,
 * whatever the request, then the three opening requests, and last writes, cuts and closes, where
 * on_disk decides. A kNone is not filtered out, so callers ask only after a real refusal.
 */
#include "files/host_refusals.h"

#include "runtime/run_state.h"

namespace teinvox {

ErrorCode error_for(HostRequest req, HostRefusal r, bool on_disk) {
  const bool opening = req == HostRequest::kOpen || req == HostRequest::kCreate || req == HostRequest::kReopen;
  switch (r) {
    case HostRefusal::kHardware:
      return device_failure_error(opening ? DeviceFailure::kOther : DeviceFailure::kWriteFault, on_disk);
    case HostRefusal::kNoDevice:
      return device_failure_error(DeviceFailure::kNoUnit, on_disk);
    case HostRefusal::kSharing:
      return ErrorCode::kPermissionDenied;
    default:
      break;
  }
  if (opening) {
    switch (r) {
      case HostRefusal::kNotFound:
        return req == HostRequest::kReopen ? ErrorCode::kFileNotFound : ErrorCode::kPathNotFound;
      case HostRefusal::kNoPath:
        return ErrorCode::kPathNotFound;
      case HostRefusal::kAccess:
        return ErrorCode::kPathFileAccess;
      default:
        return ErrorCode::kTooManyFiles;
    }
  }
  // Stands before the full-disk test, so kNoRoom gives kDeviceIo on a character device but
  // kDiskFull on a disk file.
  if (!on_disk) return ErrorCode::kDeviceIo;
  if (r == HostRefusal::kNoRoom || r == HostRefusal::kTooLarge) return ErrorCode::kDiskFull;
  return ErrorCode::kPathFileAccess;
}

}  // namespace teinvox
