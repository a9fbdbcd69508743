// The one line both whole-file readers print: records, checksum, bytes and
// the time from opening the file to the end of its records.
#pragma once
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>

#include "bench/checksum.h"

using benchclock = std::chrono::steady_clock;

inline int printsummary(const char* who, const char* name, const Recordsum& s,
                        benchclock::time_point start) {
    double secs = std::chrono::duration<double>(benchclock::now() - start).count();
    struct stat st {};
    stat(name, &st);
    double mb = double(st.st_size) / 1e6;
    std::printf("%s records %" PRId64 " checksum %016" PRIx64 " bytes %lld seconds %.4f "
                "MB/s %.1f records/s %.0f\n",
                who, s.records, s.hash(), (long long)st.st_size, secs, mb / secs,
                double(s.records) / secs);
    return 0;
}
