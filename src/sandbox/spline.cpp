/*
 * Turns key points into a table of positions. AddPoint collects the points, and Build solves x, y
 * and z as three independent splines and stores evenly spaced parameter samples, which GetPoint
 * merely indexes. Points added without a build leave the old samples in use until the next one.
 */
#include "sandbox/spline.h"

#include <algorithm>

#include "platform/core/log.h"

namespace sandbox {

using platform::Vector3;

namespace {

// One coordinate of one segment: a + b t + c t² + d t³ for t in 0..1.
struct Cubic {
  float a, b, c, d;
  float Eval(float t) const { return ((d * t + c) * t + b) * t + a; }
};

// Natural cubic spline through x[0..n] with a uniform parameter: solves the tridiagonal system
// for the first derivatives D (2 1 / 1 4 1 / 1 2) by forward elimination and back substitution.
std::vector<Cubic> NaturalCubics(const std::vector<float>& x) {
  // n segments join n + 1 values. At least two values are required, since x[1] is read
  // unconditionally; AddPoint ensures this before it calls Build.
  const int n = static_cast<int>(x.size()) - 1;
  std::vector<float> gamma(n + 1), delta(n + 1), D(n + 1);
  gamma[0] = 0.5f;
  for (int i = 1; i < n; ++i) gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
  gamma[n] = 1.0f / (2.0f - gamma[n - 1]);
  delta[0] = 3.0f * (x[1] - x[0]) * gamma[0];
  for (int i = 1; i < n; ++i) delta[i] = (3.0f * (x[i + 1] - x[i - 1]) - delta[i - 1]) * gamma[i];
  delta[n] = (3.0f * (x[n] - x[n - 1]) - delta[n - 1]) * gamma[n];
  D[n] = delta[n];
  // Each slope depends on the next one, hence the backward run. For x = 0, 1, 0 the slopes come
  // out as 1.5, 0 and -1.5.
  for (int i = n - 1; i >= 0; --i) D[i] = delta[i] - gamma[i] * D[i + 1];
  std::vector<Cubic> cubics(n);
  for (int i = 0; i < n; ++i) {
    // Matches value and slope at both ends. In that example the first segment is 1.5t - 0.5t³,
    // which gives 0 at t = 0 and 1 at t = 1.
    cubics[i] = {x[i], D[i], 3.0f * (x[i + 1] - x[i]) - 2.0f * D[i] - D[i + 1],
                 2.0f * (x[i] - x[i + 1]) + D[i] + D[i + 1]};
  }
  return cubics;
}

}  // namespace

GenericSplineFunction::GenericSplineFunction(int samplesPerSegment) {
  // Build divides by the sample count minus one, so 1 would mean a division by zero.
  if (samplesPerSegment < 2) {
    platform::log::Warning("GenericSplineFunction: {} samples per segment cannot span a segment; "
                           "using 2",
                           samplesPerSegment);
    samplesPerSegment = 2;
  }
  intermediateSteps_ = samplesPerSegment;
}

void GenericSplineFunction::AddPoint(const Vector3& point, bool build) {
  if (static_cast<int>(keyPoints_.size()) >= MAX_KEYPOINTS) {
    platform::log::Warning("GenericSplineFunction: key point {} refused, a spline holds at most {}",
                           keyPoints_.size() + 1, MAX_KEYPOINTS);
  } else if (!platform::IsFinite(point)) {
    // A single NaN would spread through the solve into every sample of its coordinate.
    platform::log::Warning("GenericSplineFunction: key point {} is not a finite position; refused",
                           keyPoints_.size() + 1);
  } else {
    keyPoints_.push_back(point);
  }
  // Runs even when the point was refused, rebuilding from the points already held.
  if (build && keyPoints_.size() >= 2) Build();
}

void GenericSplineFunction::Build() {
  size_t used = keyPoints_.size();
  // With 950 points there are 949 segments, so the last 49 points are dropped and 901 remain.
  if (used - 1 > static_cast<size_t>(MAX_CUBICS)) {
    platform::log::Warning("GenericSplineFunction: {} segments exceed the {} a spline builds; the "
                           "last {} key points are left out",
                           used - 1, MAX_CUBICS, used - 1 - MAX_CUBICS);
    used = MAX_CUBICS + 1;
  }
  std::vector<float> xs(used), ys(used), zs(used);
  for (size_t i = 0; i < used; ++i) {
    xs[i] = keyPoints_[i].x;
    ys[i] = keyPoints_[i].y;
    zs[i] = keyPoints_[i].z;
  }
  const auto cx = NaturalCubics(xs), cy = NaturalCubics(ys), cz = NaturalCubics(zs);
  pathVector_.clear();
  pathVector_.reserve(cx.size() * static_cast<size_t>(intermediateSteps_));
  const float last = static_cast<float>(intermediateSteps_ - 1);
  for (size_t s = 0; s < cx.size(); ++s) {
    // t includes both 0 and 1, so an inner key point is stored twice, as the end of one segment
    // and the start of the next. Three points at 400 steps give 800 samples and a total length of
    // 799.
    for (int k = 0; k < intermediateSteps_; ++k) {
      const float t = static_cast<float>(k) / last;
      pathVector_.emplace_back(cx[s].Eval(t), cy[s].Eval(t), cz[s].Eval(t));
    }
  }
  totalLength_ = static_cast<float>(pathVector_.size()) - 1.0f;
}

Vector3 GenericSplineFunction::GetPoint(float length) {
  // Compare before converting: a huge or non-finite length must not overflow the index.
  if (length >= 0.0f && length < static_cast<float>(pathVector_.size())) {
    const size_t k = static_cast<size_t>(length);
    // Above 2^24 the size can round up as a float, so the index is tested once more.
    if (k < pathVector_.size()) lastValue_ = pathVector_[k];
  }
  return lastValue_;
}

void GenericSplineFunction::Clear() {
  keyPoints_.clear();
  pathVector_.clear();
  totalLength_ = 0.0f;
}

}  // namespace sandbox
