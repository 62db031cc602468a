// The shells of a closed, consistently oriented mesh: the closed surfaces it
// is made of, found by joining each triangle to the ones that run its edges
// the other way. Where an edge is run by more than two triangles, the k-th
// triangle to run it one way (in file order) is joined to the k-th to run it
// back, so that shells written one after the other come apart where they
// share edges or faces. Triangles with two corners the same bound nothing
// and belong to no shell. Points are matched by their exact coordinates.
//
// Like the closed-surface check, the edges can be shared out over several
// passes of bounded memory (share `part` of `parts`, by a hash of the edge),
// or over threads for a mesh held in memory; the joins of all shares
// combine, and which share pairs an edge changes nothing of the shells.

#ifndef TARVENHOLM_MESH_SHELL_SPLIT_H_
#define TARVENHOLM_MESH_SHELL_SPLIT_H_

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "mesh/surface_check.h"

namespace tarvenholm {

// What the split found, triangles counted from 1.
struct ShellFindings {
  int64_t shells = 0;
  // Triangles of a shell that repeat an earlier triangle (faces that
  // shells share), the first such and the one it repeats.
  int64_t repeats = 0;
  int64_t repeat = 0, repeated = 0;
  // The first shell whose every triangle repeats an earlier triangle (a
  // shell written twice): its first triangle, and the triangle that one
  // repeats; 0 when there is none.
  int64_t written_twice = 0;
  int64_t written_twice_of = 0;
};

class ShellSplit {
 public:
  // For a mesh of `triangles` triangles.
  explicit ShellSplit(int64_t triangles = 0);

  // Adds the edges of triangle `number` in this pass's share (all of them
  // when `parts` is 1). Within a pass, triangles come in file order; a
  // triangle numbered beyond the count given grows the split.
  void Add(const Triangle& triangle, int64_t number, int part = 0,
           int parts = 1);
  // Ends a pass: forgets the edges still waiting for a partner, which a
  // closed mesh has none of.
  void EndPass();
  // Adds every triangle of a mesh held in memory (numbered from 1 in
  // order) in one go, its edges shared out over up to `threads` threads;
  // the shells are those of adding them one by one.
  void AddAll(const TriangleList& triangles, int threads);

  // The shells, given every triangle that repeats an earlier one as
  // (repeat, repeated) pairs.
  ShellFindings Finish(
      const std::vector<std::pair<int64_t, int64_t>>& repeats) const;
  // The shell of each triangle (index 0 for triangle 1), shells numbered
  // from 0 in the order of their first triangles; -1 for a triangle of no
  // shell.
  std::vector<int64_t> ShellOf() const;

 private:
  // The triangles waiting at an edge for one that runs it the other way, in
  // file order, all running it the same way.
  struct Waiting {
    bool forward = true;
    int64_t first = 0;
    std::vector<int64_t> more;
  };

  // The hash of the table of waiting edges, cheaper than the check's, which
  // the split need not agree with.
  struct EdgeHash {
    size_t operator()(const SurfaceCheck::EdgeKey& key) const;
  };
  using WaitingMap =
      std::unordered_map<SurfaceCheck::EdgeKey, Waiting, EdgeHash>;

  // Pairs the edges of triangle `self` (from 0) in share `part` with those
  // waiting, adding each pair to `joins`; false for a triangle that belongs
  // to no shell.
  static bool Pair(const Triangle& triangle, int64_t self, int part, int parts,
                   WaitingMap& waiting,
                   std::vector<std::pair<int64_t, int64_t>>& joins);
  int64_t Root(int64_t i) const;
  void Join(int64_t a, int64_t b);
  void Grow(int64_t number);

  // Indices from 0; parent_[i] == i for a root. `mutable` for the halving
  // of paths that a look-up does.
  mutable std::vector<int64_t> parent_;
  std::vector<bool> bounds_;  // whether the triangle belongs to a shell
  WaitingMap waiting_;
  std::vector<std::pair<int64_t, int64_t>> joins_;  // of the last Add
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_SHELL_SPLIT_H_
