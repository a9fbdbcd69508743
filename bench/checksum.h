// A checksum over the values of the records a reader delivers, so that the
// reference reader and the viewer's reader can be shown to read the same
// numbers from the same file: it mixes the bit pattern of every value in
// reading order.
#pragma once
#include <cstdint>
#include <cstring>

struct Recordsum {
    int64_t records = 0;
    uint64_t hash = 1469598103934665603ull;
};

inline void mixvalue(Recordsum& s, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    s.hash = (s.hash ^ bits) * 1099511628211ull;
    s.hash ^= s.hash >> 29;
}

// One record: anz points, anz - 1 angles, the cost and, with a measure, the
// measure.
inline void mixrecord(Recordsum& s, const double (*ort)[2], const double* winkel, int anz,
                      double kosten, const double* singul) {
    for (int i = 0; i < anz; ++i) {
        mixvalue(s, ort[i][0]);
        mixvalue(s, ort[i][1]);
    }
    for (int i = 0; i < anz - 1; ++i) mixvalue(s, winkel[i]);
    mixvalue(s, kosten);
    if (singul) mixvalue(s, *singul);
    ++s.records;
}
