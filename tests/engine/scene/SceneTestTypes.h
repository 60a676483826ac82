#pragma once
// Component, record, enum and asset types with serialised fields, shared by the scene tests.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Scene.h"
#include "engine/scene/AssetResolver.h"
#include "engine/scene/Reflection.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {

enum class ProbeMode { Idle = 0, Run = 3, Fly = 7 };

// A stand-in asset type (anything that is neither a game object nor a component).
class ProbeTexture : public Object {
  KORVA_OBJECT(ProbeTexture, Object)
};
class ProbeSprite : public Object {
  KORVA_OBJECT(ProbeSprite, Object)
};

struct ProbeLink {
  std::string name;
  Ref<GameObject> value;
};

struct ProbeStats {
  int hp = 0;
  float speed = 0;
  std::vector<std::string> tags;
  ProbeLink link;
};

inline std::vector<std::string>& probeEvents() {
  static std::vector<std::string> events;
  return events;
}

class PrefabProbe;

// What a probe saw of the tree when its Awake ran.
struct AwakeSnapshot {
  bool targetSet = false;
  float targetSpeed = -1;
  int rootChildren = -1;
};

// Records its life events as "<object>.<event>" and, in Awake, what its references lead to.
class PrefabProbe : public Behaviour {
  KORVA_OBJECT(PrefabProbe, Behaviour)
 public:
  float m_speed = 0;
  Ref<GameObject> m_target;
  Ref<PrefabProbe> m_next;
  Ref<GameObject> m_outside;
  AwakeSnapshot seen;

  void Awake() override {
    probeEvents().push_back(name() + ".Awake");
    seen.targetSet = static_cast<bool>(m_target);
    if (m_next) seen.targetSpeed = m_next->m_speed;
    seen.rootChildren = transform()->root()->childCount();
  }
  void OnEnable() override { probeEvents().push_back(name() + ".OnEnable"); }
  void OnDisable() override { probeEvents().push_back(name() + ".OnDisable"); }
  void OnDestroy() override { probeEvents().push_back(name() + ".OnDestroy"); }
};

// A derived type: base fields and its own, one hiding a base field of the same name.
class PrefabProbeChild : public PrefabProbe {
  KORVA_OBJECT(PrefabProbeChild, PrefabProbe)
 public:
  int m_extra = 0;
  std::string m_speedLabel;
};

// One field of every kind.
class PrefabKinds : public Component {
  KORVA_OBJECT(PrefabKinds, Component)
 public:
  bool m_bool = false;
  int m_int = 0;
  std::int64_t m_int64 = 0;
  float m_float = 0;
  double m_double = 0;
  std::string m_string;
  ProbeMode m_mode = ProbeMode::Idle;
  Vector2 m_v2;
  Vector3 m_v3;
  Vector4 m_v4;
  Color m_color;
  Rect m_rect;
  Quaternion m_rotation;
  std::vector<int> m_ints;
  std::vector<std::string> m_strings;
  std::vector<Vector3> m_points;
  std::vector<std::vector<float>> m_grid;
  ProbeStats m_stats;
  std::vector<ProbeLink> m_links;
  Ref<GameObject> m_object;
  Ref<Transform> m_transform;
  Ref<PrefabProbe> m_probe;
  Ref<Component> m_component;
  Ref<ProbeTexture> m_texture;
  std::vector<Ref<ProbeTexture>> m_textures;

  // A property: read and written through accessors.
  int level() const { return m_level; }
  void setLevel(int v) {
    m_level = v;
    ++m_levelWrites;
  }
  int m_level = 0;
  int m_levelWrites = 0;
};

// Registers the test types once (registration is idempotent anyway).
inline void registerSceneTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ReflectEnum<ProbeMode>("ProbeMode")
      .value("Idle", ProbeMode::Idle)
      .value("Run", ProbeMode::Run)
      .value("Fly", ProbeMode::Fly);
  ReflectRecord<ProbeLink>("ProbeLink").field("name", &ProbeLink::name).field("value", &ProbeLink::value);
  ReflectRecord<ProbeStats>("ProbeStats")
      .field("hp", &ProbeStats::hp)
      .field("speed", &ProbeStats::speed)
      .field("tags", &ProbeStats::tags)
      .field("link", &ProbeStats::link);
  Reflect<PrefabProbe>()
      .field("m_speed", &PrefabProbe::m_speed)
      .field("m_target", &PrefabProbe::m_target)
      .field("m_next", &PrefabProbe::m_next)
      .field("m_outside", &PrefabProbe::m_outside);
  Reflect<PrefabProbeChild>()
      .field("m_extra", &PrefabProbeChild::m_extra)
      .field("m_speed", &PrefabProbeChild::m_speedLabel);
  Reflect<PrefabKinds>()
      .field("m_bool", &PrefabKinds::m_bool)
      .field("m_int", &PrefabKinds::m_int)
      .field("m_int64", &PrefabKinds::m_int64)
      .field("m_float", &PrefabKinds::m_float)
      .field("m_double", &PrefabKinds::m_double)
      .field("m_string", &PrefabKinds::m_string)
      .field("m_mode", &PrefabKinds::m_mode)
      .field("m_v2", &PrefabKinds::m_v2)
      .field("m_v3", &PrefabKinds::m_v3)
      .field("m_v4", &PrefabKinds::m_v4)
      .field("m_color", &PrefabKinds::m_color)
      .field("m_rect", &PrefabKinds::m_rect)
      .field("m_rotation", &PrefabKinds::m_rotation)
      .field("m_ints", &PrefabKinds::m_ints)
      .field("m_strings", &PrefabKinds::m_strings)
      .field("m_points", &PrefabKinds::m_points)
      .field("m_grid", &PrefabKinds::m_grid)
      .field("m_stats", &PrefabKinds::m_stats)
      .field("m_links", &PrefabKinds::m_links)
      .field("m_object", &PrefabKinds::m_object)
      .field("m_transform", &PrefabKinds::m_transform)
      .field("m_probe", &PrefabKinds::m_probe)
      .field("m_component", &PrefabKinds::m_component)
      .field("m_texture", &PrefabKinds::m_texture)
      .field("m_textures", &PrefabKinds::m_textures)
      .property("level", &PrefabKinds::level, &PrefabKinds::setLevel);
}

// A fresh engine with the test types registered, no asset resolver and an empty event record.
class SceneTest : public EngineTest {
 protected:
  SceneTest() {
    registerSceneTestTypes();
    setAssetResolver({});
    probeEvents().clear();
  }
  ~SceneTest() override { setAssetResolver({}); }
  // Live objects and active-scene roots, to show that a failed load left nothing behind.
  struct Census {
    size_t live;
    size_t roots;
    bool operator==(const Census&) const = default;
  };
  static Census census() { return {ObjectStore::liveCount(), SceneManager::activeScene().roots().size()}; }
  static std::vector<std::string>& events() { return probeEvents(); }
};

}  // namespace korva::test
