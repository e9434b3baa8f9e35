#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lumesca::bench {

// Seconds per call of `work`, one sample per repetition.
std::vector<double> sample(int repetitions, const std::function<void()>& work);
double percentile(std::vector<double> samples, double p);
double median(const std::vector<double>& samples);
// One figure per line, "name: value", so scripts can read it.
void report(const std::string& name, double value);

}  // namespace lumesca::bench
