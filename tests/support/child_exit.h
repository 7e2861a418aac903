// The end of a forked child of a test: straight to the kernel, so that the
// test runner's own exit handlers and buffers stay with the parent.
#pragma once

namespace teinvox::testing {

[[noreturn]] void end_child(int code);

}  // namespace teinvox::testing
