#pragma once

#include <malloc.h>

#include <cstddef>

namespace bench_support {

// Heap in use, the large blocks that malloc maps on their own included.
inline std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace bench_support
