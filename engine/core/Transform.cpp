/*
 * Links transforms into a tree, derives world values by walking up the parents, and tells whole
 * subtrees when something moves. Setters store local values, notify the subtree and record the
 * moved transform in a ring journal, from which caches can ask what changed since a count they
 * remember. Changes to the tree's shape make the journal unusable for earlier counts, so those
 * caches start over.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace korva {

namespace {
// The last transforms set from outside, with changeCount() after each: enough for the moves of a frame
// of ordinary play; more, and caches walk what they cache instead.
struct Journal {
  static constexpr size_t kSize = 256;
  struct Entry {
    uint64_t count;
    Transform* transform;
  };
  std::array<Entry, kSize> entries{};
  uint64_t recorded = 0;  // entries ever recorded; the last kSize are kept
  uint64_t lost = 0;      // changeCount() up to which changes may be missing (dropped or forgotten)
};
Journal& journal() {
  static Journal j;
  return j;
}
}  // namespace

// Appends the transforms recorded after since, oldest first; one that moved twice appears twice.
// Only the transform that was set is listed, not its descendants. False means the journal cannot
// answer and the caller must walk everything.
bool Transform::changedSince(uint64_t since, std::vector<Transform*>& out) {
  Journal& j = journal();
  if (since < j.lost) return false;
  uint64_t first = j.recorded;
  while (first > 0 && j.entries[(first - 1) % Journal::kSize].count > since) {
    // With 300 entries recorded, index 43 shares its slot with entry 299, so anything older than
    // the last 256 cannot be read.
    if (j.recorded - (first - 1) > Journal::kSize) return false;  // the oldest needed is gone
    --first;
  }
  for (uint64_t i = first; i < j.recorded; ++i) out.push_back(j.entries[i % Journal::kSize].transform);
  return true;
}

void Transform::changed() {
  notifyChanged();
  Journal& j = journal();
  if (j.recorded >= Journal::kSize) {
    // The entry about to be dropped: a consumer that has not seen it must walk everything.
    j.lost = std::max(j.lost, j.entries[j.recorded % Journal::kSize].count);
  }
  // The count is taken after the subtree was notified: moving a transform with two children from
  // count 10 normally records 13.
  j.entries[j.recorded % Journal::kSize] = {s_changeCount, this};
  ++j.recorded;
}

void Transform::hierarchyChanged() {
  // Setting lost one above the current count and then raising the count makes every earlier count
  // fail in changedSince, while a cache that reads the new count can follow on from it.
  ++s_hierarchyCount;
  // Nothing recorded so far may be followed (a transform in it may go away): every cache starts over.
  journal().lost = s_changeCount + 1;
  ++s_changeCount;
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? m_children[index] : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent || isDestroyed()) return;
  // A cycle would make the loops that climb to the root run forever.
  if (parent && (parent == this || parent->IsChildOf(this))) {
    Log::error("Failed to set the parent of '" + name() + "': the new parent is inside its own tree");
    return;
  }
  // World values are read before relinking, because they are computed through the current parent.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  GameObject* go = gameObject();
  Scene* scene = go->scene();
  if (Transform* previous = m_parent) {
    leaveParent();
    previous->notifyChanged();
  } else if (scene) {
    scene->removeRoot(go);
  }
  m_parent = parent;
  if (parent) {
    parent->m_children.push_back(this);
    go->setSceneOfTree(parent->gameObject()->scene());
  } else {
    // A transform leaving its parent stays in its scene; an object without a scene joins the
    // active one.
    Scene* target = scene ? scene : &SceneManager::activeScene();
    target->addRoot(go);
    go->setSceneOfTree(target);
  }
  // These setters convert through m_parent, so the new link must already be in place.
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vector3 ps = parent ? parent->lossyScale() : Vector3{1, 1, 1};
    // World scale 2 under a parent scale of 4 gives local 0.5. A zero parent scale gives 0 instead
    // of dividing by it.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    m_localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  onParentChanged();
  notifyChanged();
  hierarchyChanged();
  // Comes last, when the parent links and the scene are settled.
  Lifecycle::refreshActive(go);
}

int Transform::GetSiblingIndex() const {
  if (m_parent) {
    auto& s = m_parent->m_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
  }
  Scene* scene = gameObject()->scene();
  if (!scene) return 0;
  // Reading the roots closes holes first, so the position counts live roots only.
  auto& r = scene->roots();
  return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (m_parent) {
    auto& s = m_parent->m_children;
    auto at = std::find(s.begin(), s.end(), this);
    if (at == s.end()) return;  // released by a parent being destroyed
    s.erase(at);
    // The transform is already out of the list, so the index is its final position: moving A to 2
    // in A, B, C gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    m_parent->notifyChanged();
    hierarchyChanged();
  } else if (Scene* scene = gameObject()->scene()) {
    scene->removeRoot(gameObject());
    scene->addRoot(gameObject(), index);
    hierarchyChanged();
  }
}

void Transform::SetAsLastSibling() {
  // Larger than any realistic list: the clamp cuts it to the end for a child, and addRoot appends
  // for a root.
  SetSiblingIndex(1 << 30);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "a//b" finds the same as "a/b".
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : t->m_children)
      if (c->gameObject()->name() == part) {
        // Only the first child with the name is followed; a later namesake is not tried if the
        // rest of the path fails.
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  // An empty path, or one made only of slashes, never leaves this transform and yields null.
  return t == this ? nullptr : const_cast<Transform*>(t);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->m_parent) t = t->m_parent;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->m_parent)
    if (t == other) return true;
  return false;
}

void Transform::setLocalPosition(Vector3 p) {
  m_localPosition = p;
  changed();
}
void Transform::setLocalRotation(Quaternion q) {
  m_localRotation = q;
  changed();
}
void Transform::setLocalScale(Vector3 s) {
  m_localScale = s;
  changed();
}

// Nothing is cached: each call multiplies up to the root, so the cost grows with depth.
Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
  return m_parent ? m_parent->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
  return m_parent ? m_parent->localToWorldMatrix().MultiplyPoint(m_localPosition) : m_localPosition;
}

void Transform::setPosition(Vector3 p) {
  setLocalPosition(m_parent ? m_parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
  return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

void Transform::setRotation(Quaternion q) {
  // Undoes the parent's rotation on the left, so that rotation() multiplies back to q.
  setLocalRotation(m_parent ? m_parent->rotation().inverse() * q : q);
}

// Multiplies scales axis by axis and ignores rotations, so skew from a rotated child under an
// unevenly scaled parent is not represented.
Vector3 Transform::lossyScale() const {
  return m_parent ? Vector3::Scale(m_parent->lossyScale(), m_localScale) : m_localScale;
}

void Transform::notifyChanged() {
  ++s_changeCount;
  // The hook runs before the children are visited, so a child is notified after its parent has
  // reacted.
  onTransformChanged();
  for (Transform* c : m_children) c->notifyChanged();
}

// Moves the links and local values over and leaves old without parent or children. Replacing the
// pointer in the parent's list keeps the sibling position.
void Transform::takePlaceOf(Transform& old) {
  m_parent = std::exchange(old.m_parent, nullptr);
  m_children = std::exchange(old.m_children, {});
  m_localPosition = old.m_localPosition;
  m_localRotation = old.m_localRotation;
  m_localScale = old.m_localScale;
  for (Transform* child : m_children) child->m_parent = this;
  if (m_parent) std::replace(m_parent->m_children.begin(), m_parent->m_children.end(), &old, this);
  hierarchyChanged();
}

void Transform::leaveParent() {
  if (!m_parent) return;
  auto& siblings = m_parent->m_children;
  // From the back: a parent tearing its tree down has released its list already, and otherwise the
  // child leaving is usually a recent one.
  auto it = std::find(siblings.rbegin(), siblings.rend(), this);
  // A reverse iterator's base is one element further on, so the next one's base is the found
  // element: for B in A, B, C it points at B. A transform no longer in the list only loses its
  // parent link.
  if (it != siblings.rend()) siblings.erase(std::next(it).base());
  m_parent = nullptr;
}

void Transform::onDestroyObject() {
  // Journal entries hold plain pointers, so they are ruled out before this transform goes away.
  hierarchyChanged();
  Component::onDestroyObject();
}

}  // namespace korva
