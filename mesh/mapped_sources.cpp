/*
 * Each visit copies the block handed over, changes the copy and passes that on, leaving the
 * source's own triangles as they are. The pointer a visitor gets is good only until the visitor
 * returns.
 */
#include "mesh/mapped_sources.h"

#include <utility>
#include <vector>

namespace tarvenholm {

void TurnedSource::VisitSlice(size_t slice, const Visitor& visit) const {
  source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
    std::vector<Triangle> turned(t, t + count);
    for (Triangle& one : turned) std::swap(one.B, one.C);
    visit(turned.data(), turned.size());
  });
}

void MappedSource::VisitSlice(size_t slice, const Visitor& visit) const {
  source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
    std::vector<Triangle> mapped(count);
    for (size_t i = 0; i < count; ++i)
      mapped[i] = {map_(t[i].A), map_(t[i].B), map_(t[i].C)};
    visit(mapped.data(), mapped.size());
  });
}

}  // namespace tarvenholm
