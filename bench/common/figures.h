#pragma once
// The figures every benchmark prints of a set of timings (milliseconds):
// median, 95th percentile, longest, and how many there were.

#include <algorithm>
#include <vector>

struct Figures {
    double median = 0, p95 = 0, worst = 0;
    int count = 0;
};

inline Figures figures(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.count = int(ms.size());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    f.worst = ms.back();
    return f;
}
