#include "mesh/shell_split.h"

#include <algorithm>

namespace tarvenholm {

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
  for (size_t i = parent_.size(); i < size; ++i)
    parent_.push_back(static_cast<int64_t>(i));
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

void ShellSplit::Add(const Triangle& triangle, int64_t number, int part,
                     int parts) {
  Grow(number);
  const int64_t self = number - 1;
  using Point = SurfaceCheck::Point;
  const Point p[3] = {SurfaceCheck::PointOf(triangle.A),
                      SurfaceCheck::PointOf(triangle.B),
                      SurfaceCheck::PointOf(triangle.C)};
  // A triangle with two corners the same runs its one edge both ways: it
  // has no area, and joining through it could join shells that only touch.
  if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) return;
  bounds_[self] = true;
  for (int i = 0; i < 3; ++i) {
    const Point& from = p[i];
    const Point& to = p[(i + 1) % 3];
    const bool forward = from < to;
    const SurfaceCheck::EdgeKey key{forward ? from : to, forward ? to : from};
    if (parts > 1 && SurfaceCheck::ShareOf(EdgeHash()(key), parts) != part) {
      continue;
    }
    auto it = waiting_.find(key);
    if (it == waiting_.end()) {
      waiting_.emplace(key, Waiting{forward, self, {}});
      continue;
    }
    Waiting& w = it->second;
    if (w.forward == forward) {
      w.more.push_back(self);
      continue;
    }
    Join(self, w.first);
    if (w.more.empty()) {
      waiting_.erase(it);
    } else {
      w.first = w.more.front();
      w.more.erase(w.more.begin());
    }
  }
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
