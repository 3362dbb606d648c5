#pragma once

// Limits the address space of the test process, to provoke exhausted memory: Linux only, and not
// under AddressSanitizer, which reserves far more address space than any limit here allows.
// QOR_HAS_ADDRESS_SPACE_LIMIT tells whether AddressSpaceLimit exists.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define QOR_HAS_ADDRESS_SPACE_LIMIT 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef QOR_HAS_ADDRESS_SPACE_LIMIT
#endif
#endif
#endif

#ifdef QOR_HAS_ADDRESS_SPACE_LIMIT
#include <sys/resource.h>

#include <cstddef>
#include <fstream>

namespace qor::test {

// Limits the address space to what the process maps now plus the headroom, for its lifetime.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(std::size_t headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit limited = saved_;
        limited.rlim_cur = pages * 4096 + headroom;
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    rlimit saved_{};
};

} // namespace qor::test
#endif
