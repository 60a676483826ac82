#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace korva {

namespace {
struct Contact {
  ColliderBase* a;  // the lower instance id
  ColliderBase* b;
  bool trigger;
  unsigned stamp;
};

struct World {
  std::vector<ColliderBase*> colliders;
  std::unordered_map<uint64_t, Contact> contacts;
  unsigned stamp = 0;
};

// Never freed: colliders may be freed during static destruction at exit and still unregister here.
World& world() {
  static auto* w = new World();
  return *w;
}

// A collider taking part in this step, with its world box.
struct Proxy {
  ColliderBase* collider;
  Component* body;
  Vector3 lo, hi;
};

enum class Phase { Enter, Stay, Exit };

struct Event {
  uint64_t key;
  Phase phase;
  bool trigger;
  ColliderBase* a;
  ColliderBase* b;
  Vector3 lo, hi;  // the overlap box (Enter / Stay)
};

uint64_t keyOf(const ColliderBase* a, const ColliderBase* b) {
  auto lo = static_cast<uint32_t>(std::min(a->GetInstanceID(), b->GetInstanceID()));
  auto hi = static_cast<uint32_t>(std::max(a->GetInstanceID(), b->GetInstanceID()));
  return (uint64_t{lo} << 32) | hi;
}

float axis(Vector3 v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// Boxes overlap on an axis when they share length there; a flat box (zero thickness) counts when it
// lies within the other's span.
bool axisOverlap(float alo, float ahi, float blo, float bhi) {
  if (alo > bhi || blo > ahi) return false;
  return (alo < bhi && blo < ahi) || alo == ahi || blo == bhi;
}

void gather(std::vector<Proxy>& p3, std::vector<Proxy>& p2) {
  for (ColliderBase* c : world().colliders) {
    if (!c->isSimulated()) continue;
    Component* body = c->attachedBody();
    if (!c->is2D() && body && !static_cast<Rigidbody*>(body)->detectCollisions()) continue;
    Bounds b = c->bounds();
    (c->is2D() ? p2 : p3).push_back({c, body, b.min(), b.max()});
  }
}

// Sort and sweep along x: after sorting by the boxes' left edges, each box is compared only with the
// boxes that start before it ends. Calls fn(p, q) for every overlapping pair.
template <class Fn>
void sweep(std::vector<Proxy>& proxies, int axes, Fn fn) {
  std::sort(proxies.begin(), proxies.end(), [](const Proxy& p, const Proxy& q) {
    if (p.lo.x != q.lo.x) return p.lo.x < q.lo.x;
    return p.collider->GetInstanceID() < q.collider->GetInstanceID();
  });
  for (size_t i = 0; i < proxies.size(); ++i) {
    const Proxy& p = proxies[i];
    for (size_t j = i + 1; j < proxies.size() && proxies[j].lo.x <= p.hi.x; ++j) {
      const Proxy& q = proxies[j];
      bool overlap = true;
      for (int k = 0; k < axes && overlap; ++k)
        overlap = axisOverlap(axis(p.lo, k), axis(p.hi, k), axis(q.lo, k), axis(q.hi, k));
      if (overlap) fn(p, q);
    }
  }
}

// The enabled behaviours that hear about a collider: those on its object and, when its body sits on a
// parent object, those on the body's object too.
std::vector<Behaviour*> listeners(ColliderBase* c) {
  std::vector<Behaviour*> out;
  GameObject* own = c->gameObject();
  if (!own) return out;
  Component* body = c->attachedBody();
  GameObject* objects[2] = {own, body && body->gameObject() != own ? body->gameObject() : nullptr};
  for (GameObject* go : objects) {
    if (!go) continue;
    for (Component* comp : go->components())
      if (auto* b = objectCast<Behaviour>(comp); b && !b->isDestroyed() && b->isActiveAndEnabled())
        out.push_back(b);
  }
  return out;
}

Collision makeCollision(ColliderBase* self, ColliderBase* other, const Event& e) {
  Collision col;
  col.collider = other;
  col.gameObject = other->gameObject();
  col.transform = other->transform();
  col.rigidbody = other->attachedBody();
  if (e.phase == Phase::Exit) return col;
  col.contactCount = 1;
  ContactPoint& cp = col.contact;
  cp.point = (e.lo + e.hi) * 0.5f;
  cp.thisCollider = self;
  cp.otherCollider = other;
  // The normal runs along the axis of least overlap, away from the other collider.
  int axes = self->is2D() ? 2 : 3;
  int best = 0;
  for (int k = 1; k < axes; ++k)
    if (axis(e.hi, k) - axis(e.lo, k) < axis(e.hi, best) - axis(e.lo, best)) best = k;
  float depth = axis(e.hi, best) - axis(e.lo, best);
  Bounds sb = self->bounds(), ob = other->bounds();
  float dir = axis(sb.center, best) >= axis(ob.center, best) ? 1.f : -1.f;
  float n[3] = {0, 0, 0};
  n[best] = dir;
  cp.normal = {n[0], n[1], n[2]};
  cp.separation = -depth;
  return col;
}

// Tells both sides about one event; a side whose collider is gone by now is skipped. A listener that
// throws is logged and the others still hear.
void deliver(const Event& e) {
  ColliderBase* sides[2][2] = {{e.a, e.b}, {e.b, e.a}};
  for (auto& side : sides) {
    ColliderBase* self = side[0];
    ColliderBase* other = side[1];
    if (self->isDestroyed() || other->isDestroyed()) return;
    std::vector<Behaviour*> targets = listeners(self);
    if (e.trigger) {
      for (Behaviour* b : targets) {
        if (b->isDestroyed() || !b->isActiveAndEnabled() || other->isDestroyed()) continue;
        invokeGuarded([&] {
          if (e.phase == Phase::Enter) b->OnTriggerEnter(other);
          if (e.phase == Phase::Stay) b->OnTriggerStay(other);
          if (e.phase == Phase::Exit) b->OnTriggerExit(other);
        });
      }
      continue;
    }
    Collision col = makeCollision(self, other, e);
    for (Behaviour* b : targets) {
      if (b->isDestroyed() || !b->isActiveAndEnabled() || other->isDestroyed()) continue;
      invokeGuarded([&] {
        if (e.phase == Phase::Enter) b->OnCollisionEnter(col);
        if (e.phase == Phase::Stay) b->OnCollisionStay(col);
        if (e.phase == Phase::Exit) b->OnCollisionExit(col);
      });
    }
  }
}

void deliverAll(std::vector<Event>& events) {
  // By pair, in the order the colliders were made, so a step reads the same every run.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& x, const Event& y) { return x.key < y.key; });
  for (const Event& e : events)
    if (!e.a->isDestroyed() && !e.b->isDestroyed()) deliver(e);
}
}  // namespace

const std::vector<ColliderBase*>& PhysicsWorld::colliders() {
  return world().colliders;
}

size_t PhysicsWorld::contactCount() {
  return world().contacts.size();
}

void PhysicsWorld::countContact(ColliderBase* a, ColliderBase* b, int delta) {
  a->m_contacts += delta;
  b->m_contacts += delta;
}

void PhysicsWorld::add(ColliderBase* c) {
  World& w = world();
  c->m_worldIndex = static_cast<int>(w.colliders.size());
  w.colliders.push_back(c);
}

void PhysicsWorld::remove(ColliderBase* c, bool exits) {
  World& w = world();
  int index = c->m_worldIndex;
  if (index >= 0 && index < static_cast<int>(w.colliders.size()) && w.colliders[index] == c) {
    ColliderBase* last = w.colliders.back();
    w.colliders[index] = last;
    last->m_worldIndex = index;
    w.colliders.pop_back();
  }
  c->m_worldIndex = -1;
  if (c->m_contacts <= 0) return;
  std::vector<Event> ended;
  for (auto it = w.contacts.begin(); it != w.contacts.end();) {
    const Contact& k = it->second;
    if (k.a != c && k.b != c) {
      ++it;
      continue;
    }
    ended.push_back({it->first, Phase::Exit, k.trigger, k.a, k.b, {}, {}});
    countContact(k.a, k.b, -1);
    it = w.contacts.erase(it);
  }
  c->m_contacts = 0;
  if (exits) deliverAll(ended);
}

void PhysicsWorld::step() {
  World& w = world();
  ++w.stamp;
  std::vector<Proxy> p3, p2;
  p3.reserve(w.colliders.size());
  gather(p3, p2);
  std::vector<Event> events;
  auto touching = [&](const Proxy& p, const Proxy& q) {
    // Contacts are reported when a body is involved, and never between colliders of one body.
    if (!p.body && !q.body) return;
    if (p.body && p.body == q.body) return;
    bool trigger = p.collider->isTrigger() || q.collider->isTrigger();
    bool pFirst = p.collider->GetInstanceID() < q.collider->GetInstanceID();
    ColliderBase* a = pFirst ? p.collider : q.collider;
    ColliderBase* b = pFirst ? q.collider : p.collider;
    Vector3 lo{std::max(p.lo.x, q.lo.x), std::max(p.lo.y, q.lo.y), std::max(p.lo.z, q.lo.z)};
    Vector3 hi{std::min(p.hi.x, q.hi.x), std::min(p.hi.y, q.hi.y), std::min(p.hi.z, q.hi.z)};
    uint64_t key = keyOf(a, b);
    auto [it, added] = w.contacts.try_emplace(key, Contact{a, b, trigger, w.stamp});
    Contact& k = it->second;
    if (added) {
      countContact(a, b, +1);
      events.push_back({key, Phase::Enter, trigger, a, b, lo, hi});
      return;
    }
    k.stamp = w.stamp;
    if (k.trigger != trigger) {
      // A collider turned into a trigger (or back): the old kind of contact ends, the new one begins.
      events.push_back({key, Phase::Exit, k.trigger, a, b, lo, hi});
      k.trigger = trigger;
      events.push_back({key, Phase::Enter, trigger, a, b, lo, hi});
      return;
    }
    events.push_back({key, Phase::Stay, trigger, a, b, lo, hi});
  };
  sweep(p3, 3, touching);
  sweep(p2, 2, touching);
  for (auto it = w.contacts.begin(); it != w.contacts.end();) {
    const Contact& k = it->second;
    if (k.stamp == w.stamp) {
      ++it;
      continue;
    }
    events.push_back({it->first, Phase::Exit, k.trigger, k.a, k.b, {}, {}});
    countContact(k.a, k.b, -1);
    it = w.contacts.erase(it);
  }
  deliverAll(events);
}

void PhysicsWorld::reset() {
  World& w = world();
  for (ColliderBase* c : w.colliders) {
    c->m_worldIndex = -1;
    c->m_contacts = 0;
  }
  w.colliders.clear();
  w.contacts.clear();
  Physics::setQueriesHitTriggers(true);
  Physics2D::setQueriesHitTriggers(true);
}

}  // namespace korva
