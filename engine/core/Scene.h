#pragma once
// Scenes: the root objects of the loaded scene and of the keep-across-scene-change scene.
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class GameObject;
class Component;
struct TypeInfo;

class Scene {
 public:
  explicit Scene(std::string name) : m_name(std::move(name)) {}
  const std::string& name() const { return m_name; }
  // Root objects in sibling order.
  const std::vector<GameObject*>& roots() const {
    if (m_holes) compact();
    return m_roots;
  }

 private:
  friend class SceneManager;
  friend class Transform;
  friend class GameObject;
  void addRoot(GameObject* go, int index = -1);
  // Constant time: the root's slot becomes a hole, and holes are closed in one pass once they are many
  // (or the roots are read), so removing every root of a large scene stays linear.
  void removeRoot(GameObject* go);
  void compact() const;
  void clearRoots();
  std::string m_name;
  mutable std::vector<GameObject*> m_roots;  // a removed root leaves nullptr until the next compaction
  mutable std::size_t m_holes = 0;
};

class SceneManager {
 public:
  static Scene& activeScene();
  // The scene of objects marked to survive scene changes.
  static Scene& dontDestroyScene();
  // Keeps a root object (and its tree) across scene changes.
  static void DontDestroyOnLoad(GameObject* go);
  // Destroys the active scene's objects and starts an empty scene of that name.
  static void NewScene(std::string name);
  // Every live component of the type (or a derived type), optionally including inactive objects.
  // Destroys every object of both scenes at once, as the application closes.
  static void UnloadAll();
  // Forgets every root without destroying (the object store is being cleared).
  static void forgetAll();
  static std::vector<Component*> FindObjectsOfType(const TypeInfo* type, bool includeInactive = false);
};

}  // namespace korva
