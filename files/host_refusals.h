// The run-time error of a host refusal, by the request that got it (the
// table in files/host_files.h).
#pragma once

#include <cstdint>

#include "files/host_files.h"
#include "runtime/errors.h"

namespace teinvox {

enum class HostRequest : std::uint8_t {
  kOpen,    // the open of an existing file
  kCreate,  // the creation of a new one
  kReopen,  // the open after the creation
  kWrite,   // a write or the cut of an older file
  kClose,
};

// on_disk: the handle is a disk file rather than a character device.
ErrorCode error_for(HostRequest request, HostRefusal refusal, bool on_disk);

}  // namespace teinvox
