// Vec: the out-of-line failure path of the range test, and the memory test
// for large allocations.
#include "Vec.h"

#include <unistd.h>

#include <fstream>
#include <new>
#include <string>

namespace {

// Bytes of memory available to new allocations: MemAvailable of the kernel,
// or the physical memory where that cannot be read.
double availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kilobytes = 0.0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024.0;
        }
    }
    return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

}  // namespace

double memoryBound() {
    const double tenth = availableMemory() / 10.0;
    return tenth < kMemoryCeiling ? tenth : kMemoryCeiling;
}

void requireMemory(double bytes) {
    if (bytes < 64.0 * 1024 * 1024) {
        return;
    }
    const double bound = memoryBound();
    if (!(bytes <= bound)) {
        throw MemoryBoundExceeded(bytes, bound, kMemoryCeiling);
    }
}

void vecRangeError() {
    ERROR("Range error.");
}
