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

const Key* MakeKeys() {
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

void GroupRun(HashRun& run) {
  uint32_t counts[256] = {};
  for (const uint64_t h : run.hashes) ++counts[h >> 56];
  run.starts[0] = 0;
  for (int b = 0; b < 256; ++b) run.starts[b + 1] = run.starts[b] + counts[b];
  uint32_t at[256];
  std::copy(run.starts, run.starts + 256, at);
  std::vector<uint64_t> grouped(run.hashes.size());
  for (const uint64_t h : run.hashes) grouped[at[h >> 56]++] = h;
  run.hashes.swap(grouped);
}

// Hashes each thread that looks for repeats has at least.
constexpr uint64_t kHashesPerThread = uint64_t{1} << 16;

Repeats FindRepeats(const std::vector<HashRun>& runs, unsigned threads,
                    size_t most) {
  // A repeat lies within one group of the top byte: each group, gathered
  // from every run, goes into an open-addressed table of its own.
  constexpr uint64_t kGroups = 256;
  std::vector<std::vector<uint64_t>> found(kGroups);
  std::atomic<size_t> total{0};
  std::atomic<bool> more{false};
  auto check_groups = [&] {
    return [&, table = std::vector<uint64_t>()](uint64_t group) mutable {
      size_t count = 0;
      for (const HashRun& r : runs) {
        count += r.starts[group + 1] - r.starts[group];
      }
      size_t size = 16;
      while (size < 2 * count) size *= 2;
      table.assign(size, 0);
      const size_t mask = size - 1;
      std::vector<uint64_t>& repeated = found[group];
      int zeros = 0;
      auto repeat = [&](uint64_t h) {
        repeated.push_back(h);
        if (total.fetch_add(1) + 1 > most) more = true;
      };
      for (const HashRun& r : runs) {
        for (uint32_t i = r.starts[group]; i < r.starts[group + 1]; ++i) {
          const uint64_t h = r.hashes[i];
          if (h == 0) {
            if (++zeros == 2) repeat(0);
            continue;
          }
          // A slot's top bit marks a hash already seen twice.
          const uint64_t seen_twice = uint64_t{1} << 63;
          size_t at = static_cast<size_t>(h) & mask;
          while (table[at] != 0 &&
                 (table[at] & ~seen_twice) != (h & ~seen_twice))
            at = (at + 1) & mask;
          if (table[at] == 0) {
            table[at] = h & ~seen_twice;
          } else if ((table[at] & seen_twice) == 0) {
            table[at] |= seen_twice;
            repeat(h);
          }
        }
      }
      return !more.load();
    };
  };
  // A thread is worth starting for some tens of thousands of hashes; a
  // small mesh's few are looked through sooner than threads start.
  size_t hashes = 0;
  for (const HashRun& r : runs) hashes += r.hashes.size();
  const uint64_t worth = std::max<uint64_t>(1, hashes / kHashesPerThread);
  const SliceRun run = RunSlices(
      kGroups,
      SliceThreadCount(static_cast<int>(std::min<uint64_t>(threads, worth)),
                       kGroups),
      {}, check_groups);
  Repeats repeats;
  repeats.more = more || run.done != kGroups;
  if (!repeats.more) {
    for (const std::vector<uint64_t>& group : found) {
      repeats.values.insert(repeats.values.end(), group.begin(), group.end());
    }
    std::sort(repeats.values.begin(), repeats.values.end());
  }
  return repeats;
}

}  // namespace surface
}  // namespace tarvenholm
