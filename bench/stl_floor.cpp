// The two floors the bench sets a binary STL reader against, run as whole
// processes beside it:
//
//   stl_floor bandwidth FILE   maps the file and sums every triangle's nine
//                              vertex floats, on every core the process may
//                              run on: what reading the bytes costs at best.
//   stl_floor rule FILE        the same, plus the exact closed-surface rule
//                              in its simplest form: each directed edge's
//                              factor in the two signature products over
//                              F_p, p = 2^61 - 1, under as many keys as the
//                              rule takes for this many triangles, and the
//                              64-bit hash of each forward edge, kept and
//                              then searched for repeats.
//
// Neither bounds its memory (the rule's floor keeps every hash at once), so
// that what a reader spends above them is its own. Prints the sums, so the
// work cannot be left out, and exits 1 when the rule finds the mesh
// unbalanced or an edge repeated: the bench's meshes are closed and
// manifold, so that would be a fault of this program.

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mesh/surface_signature.h"

namespace tarvenholm {
namespace {

constexpr size_t kHeader = 84;
constexpr size_t kRecord = 50;
constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
constexpr int kWords = 3;
constexpr int kMaxKeys = 3;

uint64_t Fold(uint64_t r) {
  r = (r & kPrime) + (r >> 61);
  return r >= kPrime ? r - kPrime : r;
}

uint64_t MulMod(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return Fold((static_cast<uint64_t>(product) & kPrime) +
              static_cast<uint64_t>(product >> 61));
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

struct Key {
  uint64_t k;
  uint64_t t[2 * kWords + 1];  // t^0 .. t^(2M)
};

// x mod p for x below 2^125.
uint64_t Reduce(unsigned __int128 x) {
  return Fold((static_cast<uint64_t>(x) & kPrime) +
              (static_cast<uint64_t>(x >> 61) & kPrime) +
              static_cast<uint64_t>(x >> 122));
}

// A vertex's two terms under a key: sum_i w_i t^i and that times t^M.
void Terms(const uint32_t* w, const Key& key, uint64_t& alpha, uint64_t& beta) {
  unsigned __int128 sum = 0;
  for (int i = 0; i < kWords; ++i) {
    sum += static_cast<unsigned __int128>(w[i]) * key.t[i + 1];
  }
  alpha = Reduce(sum);
  beta = MulMod(alpha, key.t[kWords]);
}

// k - a - b mod p.
uint64_t Factor(uint64_t k, uint64_t a, uint64_t b) {
  return Fold(k + 2 * kPrime - a - b);
}

bool Before(const uint32_t* u, const uint32_t* v) {
  return std::lexicographical_compare(u, u + kWords, v, v + kWords);
}

struct Slice {
  const unsigned char* records = nullptr;
  size_t count = 0;
  double sum = 0;
  uint64_t forward[kMaxKeys] = {1, 1, 1};
  uint64_t backward[kMaxKeys] = {1, 1, 1};
  std::vector<uint64_t> hashes[256];
};

void SumSlice(Slice& slice) {
  double sum[3] = {0, 0, 0};
  for (size_t n = 0; n < slice.count; ++n) {
    float v[9];
    std::memcpy(v, slice.records + n * kRecord + 12, sizeof v);
    for (int i = 0; i < 9; ++i) sum[i % 3] += v[i];
  }
  slice.sum = sum[0] + sum[1] + sum[2];
}

void RuleSlice(Slice& slice, const Key* keys, int key_count) {
  // A closed mesh runs half its 3 n edges forward, spread evenly over the
  // groups.
  for (std::vector<uint64_t>& group : slice.hashes) {
    group.reserve(slice.count * 3 / 2 / 256 * 9 / 8 + 16);
  }
  double sum[3] = {0, 0, 0};
  for (size_t n = 0; n < slice.count; ++n) {
    const unsigned char* record = slice.records + n * kRecord + 12;
    float v[9];
    uint32_t w[9];
    std::memcpy(v, record, sizeof v);
    std::memcpy(w, record, sizeof w);
    for (int i = 0; i < 9; ++i) {
      sum[i % 3] += v[i];
      if (w[i] == 0x80000000u) w[i] = 0;  // -0 is the point +0
    }
    const uint32_t* p[3] = {w, w + 3, w + 6};
    for (int j = 0; j < key_count; ++j) {
      uint64_t alpha[3], beta[3];
      for (int c = 0; c < 3; ++c) Terms(p[c], keys[j], alpha[c], beta[c]);
      uint64_t f = 1, b = 1;
      for (int c = 0; c < 3; ++c) {
        const int d = (c + 1) % 3;
        f = MulMod(f, Factor(keys[j].k, alpha[c], beta[d]));
        b = MulMod(b, Factor(keys[j].k, alpha[d], beta[c]));
        if (j == 0 && Before(p[c], p[d])) {
          const uint64_t hash =
              Fold(alpha[c] + beta[d]) * 0x9e3779b97f4a7c15ull;
          slice.hashes[hash >> 56].push_back(hash);
        }
      }
      slice.forward[j] = MulMod(slice.forward[j], f);
      slice.backward[j] = MulMod(slice.backward[j], b);
    }
  }
  slice.sum = sum[0] + sum[1] + sum[2];
}

// The hashes of top byte `group` that occur more than once, over every
// slice, found in an open-addressed table (the low bits of a hash are as
// well spread as the rest). `table` is the caller's, reused group after
// group.
int64_t RepeatsIn(const std::vector<Slice>& slices, int group,
                  std::vector<uint64_t>& table) {
  size_t count = 0;
  for (const Slice& slice : slices) count += slice.hashes[group].size();
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (table.size() < size) table.resize(size);
  std::fill(table.begin(), table.begin() + size, 0);
  int64_t repeats = 0;
  for (const Slice& slice : slices) {
    for (uint64_t hash : slice.hashes[group]) {
      // 0 marks a free place; a hash of 0 stands in as 1.
      const uint64_t h = hash == 0 ? 1 : hash;
      size_t at = h & (size - 1);
      while (table[at] != 0 && table[at] != h) at = (at + 1) & (size - 1);
      repeats += table[at] == h;
      table[at] = h;
    }
  }
  return repeats;
}

unsigned AllowedCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(1, CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

template <typename Work>
void OnEveryCore(unsigned threads, const Work& work) {
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work, i);
  work(0);
  for (std::thread& t : pool) t.join();
}

int Run(const std::string& mode, const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::perror(path);
    return 2;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size < kHeader) {
    std::fprintf(stderr, "%s: not a binary STL file\n", path);
    return 2;
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    std::perror(path);
    return 2;
  }
  const auto* bytes = static_cast<const unsigned char*>(map);
  uint32_t declared;
  std::memcpy(&declared, bytes + 80, sizeof declared);
  if (kHeader + size_t{declared} * kRecord != size) {
    std::fprintf(stderr, "%s: not a binary STL file\n", path);
    return 2;
  }
  const size_t triangles = declared;

  const unsigned threads = AllowedCores();
  std::vector<Slice> slices(threads);
  for (unsigned i = 0; i < threads; ++i) {
    const size_t begin = triangles * i / threads;
    const size_t end = triangles * (i + 1) / threads;
    slices[i].records = bytes + kHeader + begin * kRecord;
    slices[i].count = end - begin;
  }

  const bool rule = mode == "rule";
  Key keys[kMaxKeys];
  const int key_count = surface::KeysFor(triangles, kWords);
  uint64_t seed = 0x243f6a8885a308d3ull;
  for (Key& key : keys) {
    key.k = SplitMix(seed) % kPrime;
    const uint64_t t = SplitMix(seed) % kPrime;
    key.t[0] = 1;
    for (int i = 1; i <= 2 * kWords; ++i) key.t[i] = MulMod(key.t[i - 1], t);
  }
  OnEveryCore(threads, [&](unsigned i) {
    if (rule) {
      RuleSlice(slices[i], keys, key_count);
    } else {
      SumSlice(slices[i]);
    }
  });

  double sum = 0;
  for (const Slice& slice : slices) sum += slice.sum;
  std::printf("%zu triangles, %u threads, vertex sum %.17g\n", triangles,
              threads, sum);
  if (!rule) return 0;

  bool balanced = true;
  for (int j = 0; j < key_count; ++j) {
    uint64_t f = 1, b = 1;
    for (const Slice& slice : slices) {
      f = MulMod(f, slice.forward[j]);
      b = MulMod(b, slice.backward[j]);
    }
    balanced = balanced && f == b;
  }
  std::vector<int64_t> repeats(256, 0);
  OnEveryCore(threads, [&](unsigned i) {
    std::vector<uint64_t> table;
    for (unsigned group = i; group < 256; group += threads) {
      repeats[group] = RepeatsIn(slices, static_cast<int>(group), table);
    }
  });
  int64_t repeated = 0;
  for (int64_t r : repeats) repeated += r;
  std::printf("%d keys, %s, %" PRId64 " repeated edge hashes\n", key_count,
              balanced ? "balanced" : "unbalanced", repeated);
  return balanced && repeated == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tarvenholm

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "bandwidth" && mode != "rule") {
    std::fprintf(stderr, "usage: stl_floor bandwidth|rule FILE.stl\n");
    return 2;
  }
  return tarvenholm::Run(mode, argv[2]);
}
