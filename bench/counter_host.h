// A host whose every call does nothing but count itself and hand back fixed
// values: with it, an activation's time is the add-in's own work, apart from
// whatever a real or simulated host spends answering.

#ifndef TARVENHOLM_BENCH_COUNTER_HOST_H_
#define TARVENHOLM_BENCH_COUNTER_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace tarvenholm {

// The tally shared by reference among the objects of one host. It must outlive their use, and the
// plain increment suits a single thread only.
struct CallCounter {
  int64_t calls = 0;
};

class CounterBody : public HostBody {
 public:
  explicit CounterBody(CallCounter& counter) : counter_(counter) {}
  std::vector<double> GetMassProperties(double&) override {
    // The vector is built anew on each call, so its allocation counts towards the activation's
    // time. The reference argument keeps the caller's value.
    ++counter_.calls;
    return {0.1, 0.2, 0.3, 0.001, 0.06, 1.0};
  }

 private:
  CallCounter& counter_;
};

class CounterDocument;

// A node of the component tree, and a leaf while `children` is empty. It is component and
// selectable object in one, so AsComponent can return the node itself; that needs the node to be
// owned by a shared_ptr, as shared_from_this throws without one.
class CounterComponent : public HostComponent,
                         public HostObject,
                         public std::enable_shared_from_this<CounterComponent> {
 public:
  CounterComponent(CallCounter& counter, std::shared_ptr<HostDocument> doc,
                   std::shared_ptr<HostBody> body)
      : counter_(counter), doc_(std::move(doc)), body_(std::move(body)) {}

  // Public so that a tree can be built from the leaves up, with the children assigned once the
  // node exists.
  std::vector<HostComponentPtr> children;

  std::string Name2() override {
    ++counter_.calls;
    return "Part-1";
  }
  int32_t GetSuppression() override {
    ++counter_.calls;
    return kResolved;
  }
  // Counts the request and drops it, so GetSuppression goes on answering kResolved.
  void SetSuppression(int16_t) override { ++counter_.calls; }
  std::vector<HostComponentPtr> GetChildren() override {
    ++counter_.calls;
    // Returns a copy, which costs an allocation and a reference count increment per child. For a
    // flat tree of 32750 leaves this is a visible share of the host's own time.
    return children;
  }
  HostDocumentPtr GetModelDoc() override;
  HostBodyPtr GetBody() override {
    ++counter_.calls;
    return body_;
  }
  std::vector<double> GetXform() override {
    ++counter_.calls;
    // The same values for each component, whatever its depth or position in the tree.
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.25, 0.125, 1, 0, 0, 0};
  }
  // This conversion and the next leave the tally alone, so they do not show in the calls per leaf.
  HostComponentPtr AsComponent() override { return shared_from_this(); }
  HostSketchPointPtr AsSketchPoint() override { return nullptr; }

 private:
  CallCounter& counter_;
  std::shared_ptr<HostDocument> doc_;
  std::shared_ptr<HostBody> body_;
};

// A selection that stays empty: the count is 0, both getters return null, and the index arguments
// taken by reference are left unchanged.
class CounterSelection : public HostSelectionManager {
 public:
  explicit CounterSelection(CallCounter& counter) : counter_(counter) {}
  int32_t GetSelectedObjectCount() override {
    ++counter_.calls;
    return 0;
  }
  HostObjectPtr GetSelectedObject2(int16_t&) override {
    ++counter_.calls;
    return nullptr;
  }
  int32_t GetSelectedObjectType(int16_t&) override {
    ++counter_.calls;
    return 0;
  }
  HostObjectPtr GetSelectedObject3(int16_t) override {
    ++counter_.calls;
    return nullptr;
  }

 private:
  CallCounter& counter_;
};

class CounterConfiguration : public HostConfiguration {
 public:
  explicit CounterConfiguration(CallCounter& counter) : counter_(counter) {}
  // Null until assigned. The benchmarks set it before they build the dialog, whose constructor
  // step already shows it.
  HostComponentPtr root;
  HostComponentPtr GetRootComponent() override {
    ++counter_.calls;
    return root;
  }

 private:
  CallCounter& counter_;
};

// Makes its selection manager and configuration once and hands out the same two objects on each
// call, so answering costs a reference count and no allocation.
class CounterDocument : public HostDocument {
 public:
  CounterDocument(CallCounter& counter)
      : counter_(counter),
        selection_(std::make_shared<CounterSelection>(counter)),
        configuration_(std::make_shared<CounterConfiguration>(counter)) {}

  // Gives the concrete type without counting, so a benchmark can set the root component without
  // adding a host call.
  CounterConfiguration& Configuration() { return *configuration_; }

  HostSelectionManagerPtr SelectionManager() override {
    ++counter_.calls;
    return selection_;
  }
  std::string GetTitle() override {
    ++counter_.calls;
    return "Bench";
  }
  HostConfigurationPtr GetActiveConfiguration() override {
    ++counter_.calls;
    return configuration_;
  }
  void GetMassProperties2(int32_t& status) override {
    ++counter_.calls;
    // Written on each call, unlike the reference arguments of CreatePoint2, which keep the
    // caller's values.
    status = 0;
  }
  double GetUserPreferenceDoubleValue(int16_t) override {
    ++counter_.calls;
    return 1000;
  }
  int32_t GetFeatureCount() override {
    ++counter_.calls;
    return 0;
  }
  // Both overloads return null, in keeping with the feature count of 0.
  HostFeaturePtr FeatureByPositionReverse(int32_t) override {
    ++counter_.calls;
    return nullptr;
  }
  HostFeaturePtr FeatureByPositionReverse(int16_t) override {
    ++counter_.calls;
    return nullptr;
  }
  // Reports success but selects nothing: the selection manager's count remains 0 afterwards.
  // SelectByMark does the same.
  bool SelectByID(const std::string&, const std::string&, int16_t, int16_t,
                  int16_t) override {
    ++counter_.calls;
    return true;
  }
  bool SelectByMark(const std::string&, const std::string&, int16_t, int16_t,
                    int16_t, int16_t) override {
    ++counter_.calls;
    return true;
  }
  void EditSketch() override { ++counter_.calls; }
  void ClearSelection() override { ++counter_.calls; }
  void Insert3DSketch() override { ++counter_.calls; }
  void CreatePoint2(double&, double&, double&) override { ++counter_.calls; }
  void InsertCoordinateSystem(int16_t, int16_t, int16_t) override {
    ++counter_.calls;
  }

 private:
  CallCounter& counter_;
  std::shared_ptr<CounterSelection> selection_;
  std::shared_ptr<CounterConfiguration> configuration_;
};

// Defined outside its class in a header, so it needs `inline` to be allowed in more than one
// source file.
inline HostDocumentPtr CounterComponent::GetModelDoc() {
  ++counter_.calls;
  return doc_;
}

// The entry point of the counting host. It creates its one document on construction, and ActiveDoc
// returns that same document each time.
class CounterApplication : public HostApplication {
 public:
  explicit CounterApplication(CallCounter& counter)
      : counter_(counter),
        document_(std::make_shared<CounterDocument>(counter)) {}

  CounterDocument& Document() { return *document_; }

  HostDocumentPtr ActiveDoc() override {
    ++counter_.calls;
    return document_;
  }
  // The callbacks object is not kept, so this host never calls back into the add-in.
  bool SetAddinCallbackInfo(int32_t, AddinCallbacks&, int32_t) override {
    ++counter_.calls;
    return true;
  }
  int32_t AddMenu(int32_t, const std::string&, int32_t) override {
    ++counter_.calls;
    return 0;
  }
  bool AddMenuItem2(int32_t, int32_t, const std::string&, int32_t,
                    const std::string&, const std::string&,
                    const std::string&) override {
    ++counter_.calls;
    return true;
  }
  bool RemoveMenu(int32_t, const std::string&, const std::string&) override {
    ++counter_.calls;
    return true;
  }

 private:
  CallCounter& counter_;
  std::shared_ptr<CounterDocument> document_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_BENCH_COUNTER_HOST_H_
