#include "mesh/surface_signature.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "mesh/slice_threads.h"

namespace tarvenholm {
namespace surface {

namespace {

// A value below p from a fixed stream of pseudo-random words.
uint64_t NextBelowPrime(uint64_t& state) {
  for (;;) {
    state += 0x9e3779b97f4a7c15ull;
    const uint64_t value = Mix(state) & kPrime;
    if (value != 0 && value < kPrime) return value;
  }
}

struct FixedKeys {
  Key keys[kMostKeys];
  FixedKeys() {
    uint64_t state = 0x6a09e667f3bcc908ull;
    for (Key& key : keys) {
      key.k = NextBelowPrime(state);
      const uint64_t t = NextBelowPrime(state);
      key.powers[0] = 1;
      for (int i = 1; i < 13; ++i) key.powers[i] = MulMod(key.powers[i - 1], t);
    }
  }
};

}  // namespace

const Key* Keys() {
  static const FixedKeys fixed;
  return fixed.keys;
}

int KeysFor(uint64_t triangles, int words) {
  // A key misses an unbalanced mesh with chance at most 2 M N / p for N
  // directed edges; `keys` keys with (2 M N / p)^keys.
  const double edges =
      3.0 * static_cast<double>(std::max<uint64_t>(1, triangles));
  const double miss = 2.0 * words * edges / std::ldexp(1.0, 61);
  int keys = 1;
  double chance = miss;
  while (keys < kMostKeys && chance >= std::ldexp(1.0, -60)) {
    ++keys;
    chance *= miss;
  }
  return keys;
}

bool HasRepeats(std::vector<std::vector<uint64_t>>& runs, unsigned threads) {
  // Each run sorted on its own, then the hashes in each of 256 ranges of
  // values gathered from every run and sorted: a repeat lies within one
  // range.
  // A thread that could not start leaves its share to the others; one that
  // could not gather a range counts as finding a repeat, which only sends
  // the mesh to the exact check.
  std::atomic<bool> found{false};
  auto sort_runs = [&] {
    return [&](uint64_t run) {
      std::vector<uint64_t>& r = runs[static_cast<size_t>(run)];
      std::sort(r.begin(), r.end());
      if (std::adjacent_find(r.begin(), r.end()) != r.end()) found = true;
      return !found.load();
    };
  };
  const uint64_t count = runs.size();
  if (RunSlices(count, SliceThreadCount(static_cast<int>(threads), count), {},
                sort_runs)
              .done != count ||
      found) {
    return true;
  }
  constexpr uint64_t kRanges = 256;
  auto check_ranges = [&] {
    return [&, gathered = std::vector<uint64_t>()](uint64_t range) mutable {
      const uint64_t low = range << 56;
      gathered.clear();
      for (const std::vector<uint64_t>& r : runs) {
        auto begin = std::lower_bound(r.begin(), r.end(), low);
        auto end = range + 1 == kRanges
                       ? r.end()
                       : std::lower_bound(begin, r.end(), (range + 1) << 56);
        gathered.insert(gathered.end(), begin, end);
      }
      std::sort(gathered.begin(), gathered.end());
      if (std::adjacent_find(gathered.begin(), gathered.end()) !=
          gathered.end()) {
        found = true;
      }
      return !found.load();
    };
  };
  return RunSlices(kRanges,
                   SliceThreadCount(static_cast<int>(threads), kRanges), {},
                   check_ranges)
                 .done != kRanges ||
         found;
}

}  // namespace surface
}  // namespace tarvenholm
