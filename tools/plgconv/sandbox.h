// The model import in a child process of its own, with limits on memory,
// CPU time, stack and wall-clock time: a hang or a crash of the import
// library becomes one line naming the model, and the converter goes on.
#pragma once

#include <functional>
#include <string>

namespace plgconv {

struct SandboxLimits {
    double seconds = 120;             // wall-clock time
    long cpu_seconds = 120;           // CPU time
    long long memory_bytes = 8LL << 30;  // address space (not under AddressSanitizer, which reserves more)
    long long stack_bytes = 64LL << 20;
};

// Runs `work` in a child; what it puts in *out comes back here. False with
// a one-line reason in *error when the work failed (its own reason), the
// child crashed, ran out of a limit or took too long.
bool run_in_sandbox(const std::function<bool(std::string* out, std::string* error)>& work, const SandboxLimits& limits,
                    std::string* out, std::string* error);

}  // namespace plgconv
