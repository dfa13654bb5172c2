#pragma once

// The benchmarks' reading of the process's own memory figures.
namespace wifv::bench {

// A figure of the process's status in /proc, such as "VmRSS:" (resident)
// or "VmHWM:" (the resident peak), in KiB; 0 where the system has no /proc
// (the figures are read from Linux's only).
long statusKiB(const char *field);

} // namespace wifv::bench
