#include "sandbox/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/log.h"

using platform::Vector3;
using sandbox::GenericSplineFunction;

namespace {

// Heights of a natural cubic spline through key points one unit apart, worked out by hand
// with the second-derivative form (M0 = Mn = 0): three samples per segment are t = 0, ½, 1.
struct KnownSpline {
  std::vector<float> heights;
  std::vector<float> samples;
};

TEST(GenericSplineFunction, SamplesTheNaturalCubicThroughItsKeyPointsAtKnownValues) {
  const std::vector<KnownSpline> cases = {
      {{0, 1}, {0, 0.5f, 1}},
      {{0, 1, 0}, {0, 0.6875f, 1, 1, 0.6875f, 0}},
      {{0, 1, 0, 1}, {0, 0.75f, 1, 1, 0.5f, 0, 0, 0.25f, 1}},
  };
  for (const auto& c : cases) {
    GenericSplineFunction spline(3);
    for (size_t i = 0; i < c.heights.size(); ++i) {
      spline.AddPoint({static_cast<float>(i), c.heights[i], 0.0f}, i + 1 == c.heights.size());
    }
    ASSERT_EQ(spline.pathCount(), static_cast<int>(c.samples.size()));
    EXPECT_EQ(spline.totalLength(), static_cast<float>(c.samples.size() - 1));
    for (size_t k = 0; k < c.samples.size(); ++k) {
      EXPECT_NEAR(spline.pathVector()[k].y, c.samples[k], 1e-5f) << c.heights.size() << " " << k;
    }
  }
}

TEST(GenericSplineFunction, BuildsOnlyWhenAskedAndSamplesEverySegmentFromItsStartToItsEnd) {
  GenericSplineFunction spline;
  EXPECT_EQ(spline.intermediateSteps(), 400);
  spline.AddPoint({0, 0, 0}, true);  // one point is no curve yet
  EXPECT_EQ(spline.pathCount(), 0);
  spline.AddPoint({10, 0, 0}, false);
  spline.AddPoint({20, 0, 5}, false);
  EXPECT_EQ(spline.pathCount(), 0);
  spline.AddPoint({30, 0, 0}, true);
  EXPECT_EQ(spline.pathCount(), 3 * 400);
  EXPECT_EQ(spline.pathVector().front(), Vector3(0, 0, 0));
  EXPECT_NEAR(spline.pathVector()[399].x, 10.0f, 1e-4f);
  EXPECT_NEAR(spline.pathVector().back().x, 30.0f, 1e-4f);
}

TEST(GenericSplineFunction, GetPointOutsideTheSamplesReturnsThePointReturnedBefore) {
  GenericSplineFunction spline(5);
  spline.AddPoint({0, 0, 0}, false);
  spline.AddPoint({4, 0, 0}, true);
  EXPECT_EQ(spline.GetPoint(0.0f), Vector3(0, 0, 0));
  EXPECT_EQ(spline.GetPoint(2.9f), spline.pathVector()[2]);  // lengths are truncated
  const Vector3 before = spline.GetPoint(3.0f);
  for (float outside : {-5.0f, -0.5f, 5.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(spline.GetPoint(outside), before) << outside;
  }
  EXPECT_EQ(spline.GetPoint(4.0f), spline.pathVector()[4]);
}

TEST(GenericSplineFunction, RefusesKeyPointsAndSegmentsBeyondItsLimitsWithALogLine) {
  platform::log::Capture capture;
  GenericSplineFunction many(2);
  for (int i = 0; i < 1005; ++i) many.AddPoint({static_cast<float>(i), 0, 0}, false);
  EXPECT_EQ(many.keyPoints().size(), 1000u);
  EXPECT_TRUE(capture.Contains("key point 1001 refused"));
  many.AddPoint({0, 0, 0}, true);
  // 999 segments exceed the 900 a build makes: the curve ends at key point 901.
  EXPECT_EQ(many.pathCount(), 900 * 2);
  EXPECT_NEAR(many.pathVector().back().x, 900.0f, 1e-3f);
  EXPECT_TRUE(capture.Contains("999 segments exceed the 900"));
}

TEST(GenericSplineFunction, DegenerateInputNeverDividesByZero) {
  platform::log::Capture capture;
  GenericSplineFunction oneStep(1);
  EXPECT_EQ(oneStep.intermediateSteps(), 2);
  EXPECT_TRUE(capture.Contains("1 samples per segment"));
  // Coincident key points: a curve of one spot.
  oneStep.AddPoint({3, 3, 3}, false);
  oneStep.AddPoint({3, 3, 3}, false);
  oneStep.AddPoint({3, 3, 3}, true);
  for (const Vector3& p : oneStep.pathVector()) EXPECT_EQ(p, Vector3(3, 3, 3));
  // A point that is not a number is refused and the curve stays finite.
  oneStep.AddPoint({std::numeric_limits<float>::quiet_NaN(), 0, 0}, true);
  EXPECT_EQ(oneStep.keyPoints().size(), 3u);
  EXPECT_TRUE(capture.Contains("not a finite position"));
  oneStep.Clear();
  EXPECT_EQ(oneStep.pathCount(), 0);
  EXPECT_EQ(oneStep.totalLength(), 0.0f);
}

}  // namespace
