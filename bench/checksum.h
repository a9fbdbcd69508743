// A checksum over the values of the records a reader delivers, so that the
// reference reader and the viewer's reader can be shown to read the same
// numbers from the same file: it mixes the bit pattern of every value in
// reading order. The values of a record go to four lanes by their place in
// it, so that the checksum is four short chains of multiplications and not
// one long one: the time measured is the reader's, not the checksum's.
#pragma once
#include <cstdint>
#include <cstring>

struct Recordsum {
    int64_t records = 0;
    uint64_t lane[4] = {1469598103934665603ull, 1469598103934665604ull, 1469598103934665605ull,
                        1469598103934665606ull};

    // The four lanes folded into one.
    uint64_t hash() const {
        uint64_t h = 0;
        for (uint64_t l : lane) h = (h ^ l) * 1099511628211ull, h ^= h >> 29;
        return h;
    }
};

// A value's bits into a lane: one exclusive or and one multiplication by
// an odd number, each of which changes the lane for any change of the value.
inline uint64_t mixvalue(uint64_t h, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

// One record: anz points, anz - 1 angles, the cost and, with a measure, the
// measure, filled up with zeros to a multiple of four (room for arms of up
// to 66 points).
inline void mixrecord(Recordsum& s, const double (*ort)[2], const double* winkel, int anz,
                      double kosten, const double* singul) {
    double v[200];
    int n = 0;
    for (int i = 0; i < anz; ++i) v[n++] = ort[i][0], v[n++] = ort[i][1];
    for (int i = 0; i < anz - 1; ++i) v[n++] = winkel[i];
    v[n++] = kosten;
    if (singul) v[n++] = *singul;
    while (n % 4 != 0) v[n++] = 0;
    uint64_t h0 = s.lane[0], h1 = s.lane[1], h2 = s.lane[2], h3 = s.lane[3];
    for (int i = 0; i < n; i += 4) {
        h0 = mixvalue(h0, v[i]);
        h1 = mixvalue(h1, v[i + 1]);
        h2 = mixvalue(h2, v[i + 2]);
        h3 = mixvalue(h3, v[i + 3]);
    }
    s.lane[0] = h0, s.lane[1] = h1, s.lane[2] = h2, s.lane[3] = h3;
    ++s.records;
}
