#include "marker/cov_marker.h"

#include <cstdint>
#include <string>

#include "base/error.h"

namespace tarvenholm {

const char kMarkerSketchName[] = "COV_Helper";
const char kMarkerAxesName[] = "Center of Volume";

namespace {

const char kPointName[] = "Point1";

HostFeaturePtr RequireFeature(HostFeaturePtr feature, int64_t position) {
  if (!feature) {
    throw Error(ErrorKind::kObjectRequired,
                "The host returned no feature at position " +
                    std::to_string(position) + " counted from the newest.");
  }
  return feature;
}

// Runs `step`; when it throws, closes the sketch that is open for editing
// and lets the first error go on. A failure of the closing itself is
// dropped, since the user needs to see what went wrong first.
template <typename Step>
void ClosingSketchOnFailure(const HostDocumentPtr& model, Step step) {
  try {
    step();
  } catch (...) {
    try {
      model->Insert3DSketch();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

bool MoveCovMarker(const HostDocumentPtr& model,
                   const HostSelectionManagerPtr& sel_mgr,
                   const Vector3& center) {
  const int32_t count = model->GetFeatureCount();
  bool found = false;
  for (int32_t k = 0; k < count; ++k) {
    HostFeaturePtr feature =
        RequireFeature(model->FeatureByPositionReverse(k), k);
    if (feature->Name() == kMarkerSketchName) {
      found = true;
      break;
    }
  }
  if (!found) return false;

  model->SelectByID(kMarkerSketchName, "SKETCH", int16_t{0}, int16_t{0},
                    int16_t{0});
  model->EditSketch();
  // From here on the sketch is open for editing; do not leave the model in
  // sketch-edit mode when a step fails.
  ClosingSketchOnFailure(model, [&] {
    model->ClearSelection();
    model->SelectByID(kPointName, "SKETCHPOINT", int16_t{0}, int16_t{0},
                      int16_t{0});
    HostObjectPtr selected = sel_mgr->GetSelectedObject3(int16_t{1});
    if (!selected) {
      throw Error(ErrorKind::kObjectRequired,
                  "The sketch \"COV_Helper\" has no point named \"Point1\" to "
                  "move.");
    }
    HostSketchPointPtr point = selected->AsSketchPoint();
    if (!point) {
      throw Error(ErrorKind::kTypeMismatch,
                  "The entity selected as \"Point1\" of \"COV_Helper\" is not "
                  "a sketch point.");
    }
    double x = center.X;
    double y = center.Y;
    double z = center.Z;
    point->SetCoords(x, y, z);
  });
  model->Insert3DSketch();
  return true;
}

void PlaceCovMarker(const HostDocumentPtr& model,
                    const HostSelectionManagerPtr& sel_mgr,
                    const Vector3& center) {
  if (MoveCovMarker(model, sel_mgr, center)) return;

  model->Insert3DSketch();
  // The new sketch is open until the next Insert3DSketch closes it.
  ClosingSketchOnFailure(model, [&] {
    double x = center.X;
    double y = center.Y;
    double z = center.Z;
    model->CreatePoint2(x, y, z);
  });
  model->Insert3DSketch();

  HostFeaturePtr sketch =
      RequireFeature(model->FeatureByPositionReverse(int16_t{0}), 0);
  const std::string sketch_name = sketch->Name();
  model->ClearSelection();
  model->SelectByMark(std::string(kPointName) + "@" + sketch_name,
                      "EXTSKETCHPOINT", int16_t{0}, int16_t{0}, int16_t{0},
                      int16_t{1});
  model->InsertCoordinateSystem(int16_t{0}, int16_t{0}, int16_t{0});
  // The sketch takes its name only now that the coordinate system exists.
  sketch->Name(kMarkerSketchName);
  HostFeaturePtr axes =
      RequireFeature(model->FeatureByPositionReverse(int16_t{0}), 0);
  axes->Name(kMarkerAxesName);
}

}  // namespace tarvenholm
