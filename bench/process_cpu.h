#pragma once

#include <sys/resource.h>

namespace bench_support {

namespace process_cpu_detail {

inline double UsageSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace process_cpu_detail

// CPU seconds of the whole process, every thread counted (user and system).
inline double ProcessCpuSeconds() { return process_cpu_detail::UsageSeconds(RUSAGE_SELF); }

// CPU seconds of the child processes that ended and were waited for, every thread counted.
inline double ChildrenCpuSeconds() { return process_cpu_detail::UsageSeconds(RUSAGE_CHILDREN); }

}  // namespace bench_support
