// The constant-memory part of the closed-surface check, evaluated per
// triangle in the readers' tight loops: a signature that decides whether
// every edge is run as often in one direction as in the other, and the
// hashes of the edges that a pass over a file collects to find repeated
// edges (duplicate triangles, edges shared by more than two triangles).
//
// Vertices are given as M 32-bit words of their exact bits (a float's bits
// for binary STL, a double's two halves otherwise), -0 already made +0, so
// that equal words mean the same point.
//
// The signature. Over the prime field F_p, p = 2^61 - 1, a directed edge
// from u to v becomes the polynomial
//   h(u, v)(t) = sum_i u_i t^i + sum_i v_i t^(M+i)      (i = 1..M),
// whose coefficients are the words (each below p), so distinct edges give
// distinct polynomials. The signature of a mesh under a key (k, t) is the
// pair of products
//   F = prod over directed edges (k - h(u, v)),
//   B = prod over directed edges (k - h(v, u)),
// the second over every edge reversed. Every edge is run as often in one
// direction as in the other exactly when the multiset of edges equals the
// multiset of reversed edges; the factors k - h(t) are irreducible and
// distinct for distinct edges, so by unique factorisation in F_p[k, t] the
// two products are then the same polynomial, and otherwise F - B is a
// nonzero polynomial of total degree at most 2 M N for N directed edges.
// By the Schwartz-Zippel lemma a key drawn at random (independently of the
// file) makes it vanish with chance at most 2 M N / p. Independent keys
// multiply the chances; KeysFor picks how many keep the chance of passing
// an unbalanced mesh below 2^-60. Products commute, so slices combine in
// any order and the bits do not depend on the thread count. The keys are
// fixed (drawn once from a generator), which keeps every run reproducible;
// the bound holds for any file not made to defeat these keys.

#ifndef TARVENHOLM_MESH_SURFACE_SIGNATURE_H_
#define TARVENHOLM_MESH_SURFACE_SIGNATURE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvenholm {
namespace surface {

constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
constexpr int kMostKeys = 3;

[[gnu::always_inline]] inline uint64_t Fold(uint64_t r) {
  r = (r & kPrime) + (r >> 61);
  return r >= kPrime ? r - kPrime : r;
}

// a b mod p, for a, b below p.
[[gnu::always_inline]] inline uint64_t MulMod(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  const uint64_t low = static_cast<uint64_t>(product) & kPrime;
  const uint64_t high = static_cast<uint64_t>(product >> 61);
  return Fold(low + high);
}

// x mod p for x below 2^125.
[[gnu::always_inline]] inline uint64_t Reduce(unsigned __int128 x) {
  const uint64_t low = static_cast<uint64_t>(x) & kPrime;
  const uint64_t middle = static_cast<uint64_t>(x >> 61) & kPrime;
  const uint64_t high = static_cast<uint64_t>(x >> 122);
  return Fold(low + middle + high);
}

struct Key {
  uint64_t k;
  uint64_t powers[13];  // t^0 .. t^12
};

const Key* MakeKeys();

// The fixed keys, made once; inline, since the readers' loops ask for them
// for every triangle.
inline const Key* Keys() {
  static const Key* const keys = MakeKeys();
  return keys;
}

// How many keys keep the chance of passing an unbalanced mesh of
// `triangles` triangles, with vertices of `words` words, below 2^-60.
int KeysFor(uint64_t triangles, int words);

// The running products of a stretch of triangles, one pair per key.
struct Signature {
  uint64_t forward[kMostKeys] = {1, 1, 1};
  uint64_t backward[kMostKeys] = {1, 1, 1};
  void Add(const Signature& other) {
    for (int j = 0; j < kMostKeys; ++j) {
      forward[j] = MulMod(forward[j], other.forward[j]);
      backward[j] = MulMod(backward[j], other.backward[j]);
    }
  }
  bool Balanced(int keys) const {
    for (int j = 0; j < keys; ++j) {
      if (forward[j] != backward[j]) return false;
    }
    return true;
  }
};

// The two parts of a vertex's term under one key: sum_i w_i t^i and that
// times t^M.
template <int M>
[[gnu::always_inline]] inline void VertexTerms(const uint32_t (&w)[M],
                                               const Key& key, uint64_t& alpha,
                                               uint64_t& beta) {
  unsigned __int128 sum = 0;
  for (int i = 0; i < M; ++i) {
    sum += static_cast<unsigned __int128>(w[i]) * key.powers[i + 1];
  }
  alpha = Reduce(sum);
  beta = MulMod(alpha, key.powers[M]);
}

// k - a - b mod p, for a, b below p.
[[gnu::always_inline]] inline uint64_t Factor(uint64_t k, uint64_t a,
                                              uint64_t b) {
  return Fold(k + 2 * kPrime - a - b);
}

// Adds the triangle a, b, c (directed edges a-b, b-c, c-a) to `signature`
// under the first `keys` keys.
template <int M>
inline void AddTriangle(const uint32_t (&a)[M], const uint32_t (&b)[M],
                        const uint32_t (&c)[M], int keys,
                        Signature& signature) {
  const Key* all = Keys();
  for (int j = 0; j < keys; ++j) {
    const Key& key = all[j];
    uint64_t aa, ab, ba, bb, ca, cb;
    VertexTerms(a, key, aa, ab);
    VertexTerms(b, key, ba, bb);
    VertexTerms(c, key, ca, cb);
    const uint64_t f =
        MulMod(MulMod(Factor(key.k, aa, bb), Factor(key.k, ba, cb)),
               Factor(key.k, ca, ab));
    const uint64_t r =
        MulMod(MulMod(Factor(key.k, ba, ab), Factor(key.k, ca, bb)),
               Factor(key.k, aa, cb));
    signature.forward[j] = MulMod(signature.forward[j], f);
    signature.backward[j] = MulMod(signature.backward[j], r);
  }
}

inline uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Whether u comes before v in the order of their words.
template <int M>
[[gnu::always_inline]] inline bool Before(const uint32_t (&u)[M],
                                          const uint32_t (&v)[M]) {
  for (int i = 0; i < M; ++i) {
    if (u[i] != v[i]) return u[i] < v[i];
  }
  return false;
}

template <int M>
inline bool Same(const uint32_t (&u)[M], const uint32_t (&v)[M]) {
  for (int i = 0; i < M; ++i) {
    if (u[i] != v[i]) return false;
  }
  return true;
}

// The hash of the edge from u to v, from the two vertices' terms under the
// first key (VertexTerms: `alpha_u` of u, `beta_v` of v): the edge's
// polynomial h(u, v) at that key's t, which the signature computes anyway,
// times an odd constant. The product is a one-to-one map of 64-bit words
// that spreads the value over the top bits, which group the hashes. Two
// distinct edges give the same hash only when h(u, v) - h(u', v'), a
// nonzero polynomial of degree at most 2 M, vanishes at t: a chance of at
// most 2 M / p. A false repeat only sends the mesh to the exact check.
[[gnu::always_inline]] inline uint64_t EdgeHash(uint64_t alpha_u,
                                                uint64_t beta_v) {
  return Fold(alpha_u + beta_v) * 0x9e3779b97f4a7c15ull;
}

// Calls `keep` with the hash of each edge of the triangle a, b, c that runs
// forward (from the earlier vertex to the later), given the vertices' terms
// under the first key. A closed mesh runs as many edges forward as back, so
// a closed mesh gives half its edges here; an edge run forward by two
// triangles is either part of a triangle written twice or shared by more
// than two triangles (or the mesh is not closed), and every triangle with
// two distinct corners has a forward edge. Returns whether all three
// corners are the same point (such a triangle has none).
template <int M, typename Keep>
[[gnu::always_inline]] inline bool ForwardEdgesOfTerms(
    const uint32_t (&a)[M], const uint32_t (&b)[M], const uint32_t (&c)[M],
    uint64_t aa, uint64_t ab, uint64_t ba, uint64_t bb, uint64_t ca,
    uint64_t cb, const Keep& keep) {
  bool any = false;
  if (Before(a, b)) keep(EdgeHash(aa, bb)), any = true;
  if (Before(b, c)) keep(EdgeHash(ba, cb)), any = true;
  if (Before(c, a)) keep(EdgeHash(ca, ab)), any = true;
  return !any;
}

// As ForwardEdgesOfTerms, computing the terms.
template <int M, typename Keep>
[[gnu::always_inline]] inline bool ForwardEdges(const uint32_t (&a)[M],
                                                const uint32_t (&b)[M],
                                                const uint32_t (&c)[M],
                                                const Keep& keep) {
  const Key& key = Keys()[0];
  uint64_t aa, ab, ba, bb, ca, cb;
  VertexTerms(a, key, aa, ab);
  VertexTerms(b, key, ba, bb);
  VertexTerms(c, key, ca, cb);
  return ForwardEdgesOfTerms(a, b, c, aa, ab, ba, bb, ca, cb, keep);
}

// AddTriangle and ForwardEdges at once under the first `Keys` keys, the
// first key's terms computed once for both; the number of keys is fixed
// here so that the loop over them unrolls and the products stay in
// registers.
template <int Keys, int M, typename Keep>
[[gnu::always_inline]] inline bool AddTriangleAndForwardEdgesWith(
    const uint32_t (&a)[M], const uint32_t (&b)[M], const uint32_t (&c)[M],
    Signature& signature, const Keep& keep) {
  static_assert(Keys >= 1 && Keys <= kMostKeys, "a key count we keep");
  const Key* all = surface::Keys();
  uint64_t forward[Keys], backward[Keys];
  bool point = false;
  for (int j = 0; j < Keys; ++j) {
    const Key& key = all[j];
    uint64_t aa, ab, ba, bb, ca, cb;
    VertexTerms(a, key, aa, ab);
    VertexTerms(b, key, ba, bb);
    VertexTerms(c, key, ca, cb);
    forward[j] = MulMod(MulMod(Factor(key.k, aa, bb), Factor(key.k, ba, cb)),
                        Factor(key.k, ca, ab));
    backward[j] = MulMod(MulMod(Factor(key.k, ba, ab), Factor(key.k, ca, bb)),
                         Factor(key.k, aa, cb));
    if (j == 0) {
      point = ForwardEdgesOfTerms(a, b, c, aa, ab, ba, bb, ca, cb, keep);
    }
  }
  for (int j = 0; j < Keys; ++j) {
    signature.forward[j] = MulMod(signature.forward[j], forward[j]);
    signature.backward[j] = MulMod(signature.backward[j], backward[j]);
  }
  return point;
}

// As AddTriangleAndForwardEdgesWith for `keys` keys (the hashes alone for
// none).
template <int M, typename Keep>
[[gnu::always_inline]] inline bool AddTriangleAndForwardEdges(
    const uint32_t (&a)[M], const uint32_t (&b)[M], const uint32_t (&c)[M],
    int keys, Signature& signature, const Keep& keep) {
  switch (keys) {
    case 1:
      return AddTriangleAndForwardEdgesWith<1>(a, b, c, signature, keep);
    case 2:
      return AddTriangleAndForwardEdgesWith<2>(a, b, c, signature, keep);
    case 3:
      return AddTriangleAndForwardEdgesWith<3>(a, b, c, signature, keep);
    default:
      return ForwardEdges(a, b, c, keep);
  }
}

// Words of a double, its two halves; -0 counts as +0.
inline void DoubleWords(double value, uint32_t* words) {
  value += 0.0;
  uint64_t bits;
  __builtin_memcpy(&bits, &value, sizeof bits);
  words[0] = static_cast<uint32_t>(bits >> 32);
  words[1] = static_cast<uint32_t>(bits);
}

// Hashes gathered by one slice, grouped by their top byte: those with top
// byte b stand from starts[b] to starts[b + 1].
struct HashRun {
  std::vector<uint64_t> hashes;
  uint32_t starts[257] = {};
};

// Groups the run's hashes by their top byte (a counting sort).
void GroupRun(HashRun& run);

// The hashes that appear more than once among all the grouped runs, each
// once and sorted, found on `threads` threads; at most `most` of them, with
// `more` set when there are more (or when a thread could not make its
// table, which only sends the mesh to the exact check).
struct Repeats {
  std::vector<uint64_t> values;
  bool more = false;
  bool Any() const { return more || !values.empty(); }
};
Repeats FindRepeats(const std::vector<HashRun>& runs, unsigned threads,
                    size_t most);

}  // namespace surface
}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_SURFACE_SIGNATURE_H_
