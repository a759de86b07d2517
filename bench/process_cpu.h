#pragma once

#include <sys/resource.h>
#include <time.h>

namespace bench_support {

namespace process_cpu_detail {

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

inline rusage Usage(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage;
}

inline double UsageSeconds(int who) {
    const rusage usage = Usage(who);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace process_cpu_detail

// CPU seconds of the whole process, every thread counted (user and system).
inline double ProcessCpuSeconds() { return process_cpu_detail::UsageSeconds(RUSAGE_SELF); }

// The part of ProcessCpuSeconds the kernel spent on the process's behalf (system time): page
// faults, clearing fresh pages, system calls.
inline double ProcessKernelSeconds() {
    return process_cpu_detail::Seconds(process_cpu_detail::Usage(RUSAGE_SELF).ru_stime);
}

// CPU seconds of the child processes that ended and were waited for, every thread counted.
inline double ChildrenCpuSeconds() { return process_cpu_detail::UsageSeconds(RUSAGE_CHILDREN); }

// CPU seconds of the calling thread alone.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace bench_support
