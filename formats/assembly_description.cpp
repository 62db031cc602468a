/*
 * Supplies the default transform and the copy-and-change methods for building component trees in
 * code; each method changes a copy of the whole node, children included, and leaves the node it is
 * called on as it was.
 */
#include "formats/assembly_description.h"

#include <utility>

namespace tarvenholm {

std::vector<double> SimIdentityTransform() {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

SimNode SimNode::State(int32_t code) const {
  SimNode copy = *this;
  copy.state = code;
  return copy;
}

SimNode SimNode::Transform(std::vector<double> values) const {
  SimNode copy = *this;
  copy.transform = std::move(values);
  return copy;
}

SimNode SimNode::Density(double kg_per_m3) const {
  SimNode copy = *this;
  copy.density = kg_per_m3;
  return copy;
}

SimNode SimNode::Measurable(bool on) const {
  SimNode copy = *this;
  copy.measurable = on;
  return copy;
}

}  // namespace tarvenholm
