#include "procstatus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace wifv::bench {

long statusKiB(const char *field)
{
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
#else
    (void)field; // the process's figures are read from Linux's /proc only
#endif
    return 0;
}

} // namespace wifv::bench
