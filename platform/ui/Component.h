#pragma once
// Base of everything a form owns (labels, timers, queries ...). Each kind registers a factory under
// its kind name; the form loader builds components from forms/<Form>.json through it, so a library
// (the database layer, say) adds kinds without the loader knowing them.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace th {

class Form;

class Component {
 public:
  Component(std::string name, Form* owner) : name_(std::move(name)), owner_(owner) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }
  Form* owner() const { return owner_; }
  virtual const char* kind() const = 0;

  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

 private:
  std::string name_;
  Form* owner_;
  int tag_ = 0;
};

// Builds one component from its design entry (the whole JSON object of the component, including
// "name" and "kind"). A property the kind does not know must throw std::runtime_error naming it.
using ComponentFactory =
    std::function<std::unique_ptr<Component>(const std::string& name, Form* owner, const nlohmann::json& design)>;

void registerComponentKind(const std::string& kind, ComponentFactory factory);
// nullptr when no such kind was registered.
const ComponentFactory* componentFactory(const std::string& kind);

}  // namespace th
