// Measurements on decoded audio for tests: loudness and the fundamental.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace audio {

inline double Rms(const std::vector<double>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The fundamental of s[from, to) by autocorrelation: the shortest lag whose
// correlation comes near the best one, refined over ten periods.
inline double Fundamental(const std::vector<double>& s, size_t from, size_t to, int rate) {
  auto corr = [&](size_t lag) {
    double sum = 0;
    for (size_t i = from; i + lag < to; ++i) sum += s[i] * s[i + lag];
    return sum / static_cast<double>(to - from - lag);
  };
  const size_t minLag = rate / 2000, maxLag = rate / 100;
  std::vector<double> r(maxLag + 2);
  double best = 0;
  for (size_t lag = minLag; lag <= maxLag + 1; ++lag) best = std::max(best, r[lag] = corr(lag));
  size_t period = 0;
  for (size_t lag = minLag + 1; lag <= maxLag && !period; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) period = lag;
  }
  if (period == 0) return 0;
  size_t centre = 10 * period, bestLag = centre;
  double bestValue = corr(centre);
  for (size_t lag = centre - 10; lag <= centre + 10; ++lag) {
    double v = corr(lag);
    if (v > bestValue) bestValue = v, bestLag = lag;
  }
  return 10.0 * rate / static_cast<double>(bestLag);
}

}  // namespace audio
