#include "mesh/shell_split.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <numeric>

#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

// The shells' table of a mesh held in memory, which threads join in at
// once. Each triangle points at an earlier one of its shell or at itself,
// so a root is its shell's first triangle whichever joins come first. A
// root is joined under another by a compare-and-swap that fails if it was
// joined meanwhile; a look-up walks the pointers without changing them.
class SharedRoots {
 public:
  explicit SharedRoots(const std::vector<int64_t>& parent)
      : size_(parent.size()), parent_(new std::atomic<int64_t>[size_]) {
    for (size_t i = 0; i < size_; ++i)
      parent_[i].store(parent[i], std::memory_order_relaxed);
  }
  void CopyTo(std::vector<int64_t>& parent) const {
    for (size_t i = 0; i < size_; ++i)
      parent[i] = parent_[i].load(std::memory_order_relaxed);
  }
  void Join(int64_t a, int64_t b) {
    for (;;) {
      a = Root(a);
      b = Root(b);
      if (a == b) return;
      if (a > b) std::swap(a, b);
      int64_t root = b;
      if (parent_[b].compare_exchange_weak(root, a)) return;
    }
  }

 private:
  int64_t Root(int64_t i) const {
    for (;;) {
      const int64_t up = parent_[i].load(std::memory_order_relaxed);
      if (up == i) return i;
      i = up;
    }
  }

  size_t size_;
  std::unique_ptr<std::atomic<int64_t>[]> parent_;
};

}  // namespace

ShellSplit::ShellSplit(int64_t triangles) {
  Grow(triangles);
  waiting_.reserve(1024);
}

size_t ShellSplit::EdgeHash::operator()(
    const SurfaceCheck::EdgeKey& key) const {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (const uint64_t w : {key.low[0], key.low[1], key.low[2], key.high[0],
                           key.high[1], key.high[2]}) {
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
  }
  return static_cast<size_t>(h ^ (h >> 31));
}

void ShellSplit::Grow(int64_t number) {
  const size_t size = static_cast<size_t>(std::max<int64_t>(0, number));
  if (parent_.size() < size) {
    const size_t old = parent_.size();
    parent_.resize(size);
    std::iota(parent_.begin() + old, parent_.end(), static_cast<int64_t>(old));
  }
  if (bounds_.size() < size) bounds_.resize(size, false);
}

int64_t ShellSplit::Root(int64_t i) const {
  while (parent_[i] != i) {
    parent_[i] = parent_[parent_[i]];
    i = parent_[i];
  }
  return i;
}

void ShellSplit::Join(int64_t a, int64_t b) {
  a = Root(a);
  b = Root(b);
  // The earlier triangle leads, so that a root is its shell's first.
  if (a != b) parent_[std::max(a, b)] = std::min(a, b);
}

bool ShellSplit::Pair(const Triangle& triangle, int64_t self, int part,
                      int parts, WaitingMap& waiting,
                      std::vector<std::pair<int64_t, int64_t>>& joins) {
  using Point = SurfaceCheck::Point;
  const Point p[3] = {SurfaceCheck::PointOf(triangle.A),
                      SurfaceCheck::PointOf(triangle.B),
                      SurfaceCheck::PointOf(triangle.C)};
  // A triangle with two corners the same runs its one edge both ways: it
  // has no area, and joining through it could join shells that only touch.
  if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) return false;
  for (int i = 0; i < 3; ++i) {
    const Point& from = p[i];
    const Point& to = p[(i + 1) % 3];
    // The share by a cheap hash of both points, the same whichever way
    // the edge runs, so that most edges of other shares cost little.
    if (parts > 1 &&
        SurfaceCheck::ShareOf(
            ((from[0] ^ to[0]) + (from[1] ^ to[1]) + (from[2] ^ to[2])) *
                0x9e3779b97f4a7c15ull,
            parts) != part) {
      continue;
    }
    const bool forward = from < to;
    const SurfaceCheck::EdgeKey key{forward ? from : to, forward ? to : from};
    auto it = waiting.find(key);
    if (it == waiting.end()) {
      waiting.emplace(key, Waiting{forward, self, {}});
      continue;
    }
    Waiting& w = it->second;
    if (w.forward == forward) {
      w.more.push_back(self);
      continue;
    }
    joins.emplace_back(self, w.first);
    if (w.more.empty()) {
      waiting.erase(it);
    } else {
      w.first = w.more.front();
      w.more.erase(w.more.begin());
    }
  }
  return true;
}

void ShellSplit::Add(const Triangle& triangle, int64_t number, int part,
                     int parts) {
  Grow(number);
  joins_.clear();
  if (!Pair(triangle, number - 1, part, parts, waiting_, joins_)) return;
  bounds_[number - 1] = true;
  for (const auto& [a, b] : joins_) Join(a, b);
}

void ShellSplit::AddAll(const TriangleList& triangles, int threads) {
  const int64_t n = static_cast<int64_t>(triangles.size());
  Grow(n);
  // A share of the edges a thread, each paired over every triangle; which
  // share pairs an edge changes nothing of the shells.
  const unsigned shares = SliceThreadCount(threads, 64);
  std::vector<std::vector<std::pair<int64_t, int64_t>>> joins(shares);
  std::vector<std::exception_ptr> errors(shares);
  RunSlices(shares, shares, {}, [&] {
    return [&](uint64_t share) {
      try {
        WaitingMap waiting;
        waiting.reserve(1024);
        for (int64_t i = 0; i < n; ++i) {
          const bool bounds =
              Pair(triangles[i], i, static_cast<int>(share),
                   static_cast<int>(shares), waiting, joins[share]);
          // The first share's thread alone sets which triangles bound.
          if (share == 0) bounds_[i] = bounds;
        }
      } catch (...) {
        errors[share] = std::current_exception();
        return false;
      }
      return true;
    };
  });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  // Each share's joins on its own thread, into a table they all join in.
  SharedRoots roots(parent_);
  RunSlices(shares, shares, {}, [&] {
    return [&](uint64_t share) {
      for (const auto& [a, b] : joins[share]) roots.Join(a, b);
      return true;
    };
  });
  roots.CopyTo(parent_);
}

void ShellSplit::EndPass() { decltype(waiting_)().swap(waiting_); }

ShellFindings ShellSplit::Finish(
    const std::vector<std::pair<int64_t, int64_t>>& repeats) const {
  ShellFindings found;
  const size_t n = parent_.size();
  std::vector<bool> repeat(n, false);
  for (const auto& [again, first] : repeats) {
    if (again >= 1 && static_cast<size_t>(again) <= n) repeat[again - 1] = true;
  }
  // Whether every triangle of the shell led by each root repeats.
  std::vector<bool> all_repeats(n, true);
  for (size_t i = 0; i < n; ++i) {
    if (!bounds_[i]) continue;
    const int64_t root = Root(static_cast<int64_t>(i));
    if (root == static_cast<int64_t>(i)) ++found.shells;
    if (!repeat[i]) all_repeats[root] = false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (bounds_[i] &&
        Root(static_cast<int64_t>(i)) == static_cast<int64_t>(i) &&
        all_repeats[i]) {
      found.written_twice = static_cast<int64_t>(i) + 1;
      break;
    }
  }
  for (const auto& [again, first] : repeats) {
    if (again == found.written_twice) found.written_twice_of = first;
    if (again < 1 || static_cast<size_t>(again) > n || !bounds_[again - 1])
      continue;
    ++found.repeats;
    if (found.repeat == 0 || again < found.repeat) {
      found.repeat = again;
      found.repeated = first;
    }
  }
  return found;
}

std::vector<int64_t> ShellSplit::ShellOf() const {
  const size_t n = parent_.size();
  std::vector<int64_t> shell(n, -1);
  int64_t shells = 0;
  // A root is its shell's first triangle, so it comes before the others.
  for (size_t i = 0; i < n; ++i) {
    if (!bounds_[i]) continue;
    const int64_t root = Root(static_cast<int64_t>(i));
    shell[i] = root == static_cast<int64_t>(i) ? shells++ : shell[root];
  }
  return shell;
}

}  // namespace tarvenholm
