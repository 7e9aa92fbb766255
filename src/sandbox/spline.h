// A natural cubic spline through a list of key points, sampled once per build so that moving
// along it is an index lookup. Lengths along the spline are counted in samples, not metres.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace sandbox {

class GenericSplineFunction {
 public:
  static constexpr int MAX_KEYPOINTS = 1000;
  static constexpr int MAX_CUBICS = 900;
  static constexpr int kDefaultIntermediateSteps = 400;

  GenericSplineFunction() = default;
  // `samplesPerSegment` below 2 cannot span a segment; it is raised to 2 with a log line.
  explicit GenericSplineFunction(int samplesPerSegment);

  // Appends a key point; with `build` and at least two key points the samples are rebuilt.
  // Key points beyond MAX_KEYPOINTS are refused with a log line; a build uses at most
  // MAX_CUBICS segments (the rest are left out with a log line).
  void AddPoint(const platform::Vector3& point, bool build);
  // Sample number `length` (truncated); outside 0..totalLength the last point returned.
  platform::Vector3 GetPoint(float length);
  // Forgets key points and samples (the last point returned is kept).
  void Clear();

  int intermediateSteps() const { return intermediateSteps_; }
  int pathCount() const { return static_cast<int>(pathVector_.size()); }
  // pathCount - 1, or 0 without samples.
  float totalLength() const { return totalLength_; }
  const std::vector<platform::Vector3>& pathVector() const { return pathVector_; }
  const std::vector<platform::Vector3>& keyPoints() const { return keyPoints_; }
  const platform::Vector3& lastValue() const { return lastValue_; }

 private:
  void Build();

  int intermediateSteps_ = kDefaultIntermediateSteps;
  std::vector<platform::Vector3> keyPoints_;
  std::vector<platform::Vector3> pathVector_;
  float totalLength_ = 0.0f;
  platform::Vector3 lastValue_{0.0f};
};

}  // namespace sandbox
