#include "mesh/surface_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

namespace tarvenholm {
namespace {

using Point = uint32_t[3];

std::vector<uint64_t> Forward(const Point& a, const Point& b, const Point& c) {
  std::vector<uint64_t> hashes;
  surface::ForwardEdges<3>(a, b, c, [&](uint64_t h) { hashes.push_back(h); });
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

// Points whose words differ in a single bit, or only in which word holds a
// value: the edges among them must all hash apart.
TEST(SurfaceSignature, NearbyPointsGiveDistinctEdgeHashes) {
  const uint32_t points[][3] = {{0, 0, 0},
                                {1, 0, 0},
                                {0, 1, 0},
                                {0, 0, 1},
                                {0x80000000u, 0, 0},
                                {0, 0, 0x80000000u},
                                {0x3f800000u, 0, 0},
                                {0, 0x3f800000u, 0},
                                {0xffffffffu, 0xffffffffu, 0xffffffffu}};
  const surface::Key& key = surface::Keys()[0];
  std::vector<uint64_t> alpha, beta;
  for (const auto& p : points) {
    uint64_t a, b;
    surface::VertexTerms<3>(p, key, a, b);
    alpha.push_back(a);
    beta.push_back(b);
  }
  std::set<uint64_t> seen;
  size_t edges = 0;
  for (size_t u = 0; u < alpha.size(); ++u) {
    for (size_t v = 0; v < alpha.size(); ++v) {
      if (u == v) continue;
      ++edges;
      seen.insert(surface::EdgeHash(alpha[u], beta[v]));
    }
  }
  EXPECT_EQ(seen.size(), edges);
}

// An edge two triangles run the same way repeats among the forward hashes
// (a duplicate or a third user); run both ways, as in a closed mesh, it
// does not.
TEST(SurfaceSignature, OnlyAnEdgeRunTheSameWayTwiceRepeats) {
  const Point a = {1, 0, 0}, b = {2, 0, 0}, c = {0, 5, 0}, d = {0, 0, 7};
  const std::vector<uint64_t> abc = Forward(a, b, c);
  const std::vector<uint64_t> abd = Forward(a, b, d);  // a-b the same way
  const std::vector<uint64_t> bad = Forward(b, a, d);  // a-b the other way
  auto shared = [](const std::vector<uint64_t>& x,
                   const std::vector<uint64_t>& y) {
    std::vector<uint64_t> both;
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(),
                          std::back_inserter(both));
    return both.size();
  };
  EXPECT_EQ(shared(abc, abd), 1u);
  EXPECT_EQ(shared(abc, bad), 0u);
  // The same triangle from another corner gives the same forward edges.
  EXPECT_EQ(Forward(b, c, a), abc);
  EXPECT_EQ(Forward(c, a, b), abc);
}

// The fused pass gives the signature and the hashes of the two separate
// ones, for every number of keys, and reports a triangle of one point.
TEST(SurfaceSignature, FusedPassEqualsSignatureAndHashesApart) {
  const Point a = {0x3f800000u, 7, 0}, b = {0, 0x40000000u, 3},
              c = {9, 0, 0xbf800000u};
  for (int keys = 1; keys <= surface::kMostKeys; ++keys) {
    surface::Signature apart, fused;
    surface::AddTriangle<3>(a, b, c, keys, apart);
    std::vector<uint64_t> hashes;
    const bool point = surface::AddTriangleAndForwardEdges<3>(
        a, b, c, keys, fused, [&](uint64_t h) { hashes.push_back(h); });
    EXPECT_FALSE(point);
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(hashes, Forward(a, b, c)) << keys << " keys";
    for (int j = 0; j < surface::kMostKeys; ++j) {
      EXPECT_EQ(fused.forward[j], apart.forward[j]) << keys << " keys";
      EXPECT_EQ(fused.backward[j], apart.backward[j]) << keys << " keys";
    }
  }
  surface::Signature ignored;
  EXPECT_TRUE(surface::AddTriangleAndForwardEdges<3>(
      a, a, a, 2, ignored, [](uint64_t) { ADD_FAILURE(); }));
}

}  // namespace
}  // namespace tarvenholm
