// Time of the plane evaluator's passes over a closed mesh of about 10^6
// triangles held in memory: one level plane, a hundred parallel planes (a
// table of drafts), 37 planes of as many normals (the angles of a
// stability curve), and a narrowed pass as a root finder makes once its
// bracket is small; on one thread and on every core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <vector>

#include "hydrostatics/plane_integrals.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

const TriangleListSource& Hull() {
  // 2 × 1000 × 500 triangles.
  static const TriangleListSource source(
      testing::MakeTorus({0, 0, 0}, 20, 6, 1000, 500));
  return source;
}

int Threads(const benchmark::State& state) {
  return state.range(0) == 0
             ? static_cast<int>(std::thread::hardware_concurrency())
             : static_cast<int>(state.range(0));
}

void OnePlane(benchmark::State& state) {
  PlaneEvaluator evaluator({&Hull()}, Threads(state));
  for (auto _ : state)
    benchmark::DoNotOptimize(evaluator.Evaluate(WaterPlane::Level(1.5)));
}

void HundredDrafts(benchmark::State& state) {
  std::vector<WaterPlane> planes;
  for (int i = 0; i < 100; ++i)
    planes.push_back(WaterPlane::Level(-6 + 0.12 * i));
  PlaneEvaluator evaluator({&Hull()}, Threads(state));
  for (auto _ : state) benchmark::DoNotOptimize(evaluator.Evaluate(planes));
}

void ThirtySevenAngles(benchmark::State& state) {
  std::vector<WaterPlane> planes;
  for (int i = 0; i < 37; ++i) {
    const double a = i * 5 * 3.14159265358979 / 180;
    WaterPlane plane;
    plane.V = {0, std::cos(a), std::sin(a)};
    plane.N = {0, -std::sin(a), std::cos(a)};
    plane.Origin = {0, 0, 1};
    planes.push_back(plane);
  }
  PlaneEvaluator evaluator({&Hull()}, Threads(state));
  for (auto _ : state) benchmark::DoNotOptimize(evaluator.Evaluate(planes));
}

void NarrowedStep(benchmark::State& state) {
  PlaneEvaluator evaluator({&Hull()}, Threads(state));
  evaluator.Narrow({0, 0, 1}, 1.49, 1.51);
  evaluator.Evaluate(WaterPlane::Level(1.5));
  for (auto _ : state)
    benchmark::DoNotOptimize(evaluator.Evaluate(WaterPlane::Level(1.5)));
  state.counters["triangles"] =
      static_cast<double>(evaluator.TrianglesLastPass());
}

BENCHMARK(OnePlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredDrafts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ThirtySevenAngles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(NarrowedStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvenholm

BENCHMARK_MAIN();
