#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A small timed harness: runs a body repeatedly and prints the median and 95th percentile.
namespace kvo::bench {

struct Figures
{
    double medianMs = 0;
    double p95Ms = 0;
};

inline Figures measure(const std::string &name, int runs, const std::function<void()> &body)
{
    body(); // warm-up: first use of resources and caches is not what we measure
    std::vector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        samples.push_back(elapsed.count());
    }
    std::sort(samples.begin(), samples.end());
    const Figures figures{samples[samples.size() / 2],
                          samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
    std::printf("%-48s runs %5d  median %9.3f ms  p95 %9.3f ms\n", name.c_str(), runs, figures.medianMs,
                figures.p95Ms);
    return figures;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line: the name padded to width, then the median, the least and the greatest of the values.
inline void printSpread(const char *name, int width, const std::vector<double> &values, const char *unit)
{
    std::printf("%-*s median %9.2f %s  min %9.2f  max %9.2f\n", width, name, median(values), unit,
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

// The process's resident memory in kB, -1 where the system does not tell it.
inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

} // namespace kvo::bench
