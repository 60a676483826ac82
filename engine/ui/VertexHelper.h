#pragma once
// The vertex stream a graphic fills when its geometry is rebuilt and that mesh effects then change.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

struct UIVertex;

// One vertex as graphics and mesh effects see it: everything a UI mesh may carry.
struct StreamVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Color32 color{255, 255, 255, 255};
  Vector2 uv0, uv1, uv2, uv3;
  // A vertex of a position, a colour and a first texture coordinate; the rest at its default.
  static StreamVertex make(Vector3 position, Color32 color, Vector2 uv0) {
    StreamVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    return v;
  }
};

// Vertices plus triangles as index triples, in the order they were added.
class VertexHelper {
 public:
  // Removes every vertex and triangle.
  void Clear() {
    m_vertices.clear();
    m_indices.clear();
  }
  // Number of vertices added so far.
  int currentVertCount() const { return static_cast<int>(m_vertices.size()); }
  // Number of indices (three per triangle).
  int currentIndexCount() const { return static_cast<int>(m_indices.size()); }

  // Adds a vertex.
  void AddVert(const StreamVertex& v) { m_vertices.push_back(v); }
  void AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    m_vertices.push_back(StreamVertex::make(position, color, uv0));
  }
  // Adds a triangle of three indices into the vertices added so far.
  void AddTriangle(int a, int b, int c) {
    m_indices.push_back(uint32_t(a));
    m_indices.push_back(uint32_t(b));
    m_indices.push_back(uint32_t(c));
  }
  // Adds four vertices as a quad: triangles (0, 1, 2) and (2, 3, 0) of them.
  void AddUIVertexQuad(const StreamVertex (&quad)[4]);
  // Adds a rectangle of one colour as a quad, its corners mapped to the corners of uv.
  void AddRect(Rect r, Color32 color, Rect uv = {0, 0, 1, 1});
  // Adds every three entries of a triangle list as a new triangle of new vertices.
  void AddUIVertexTriangleStream(const std::vector<StreamVertex>& list);
  // Replaces the contents with shared vertices and an index list.
  void AddUIVertexStream(const std::vector<StreamVertex>& vertices, const std::vector<int>& indices);
  // Fills `out` with the triangle list: for every triangle in order, copies of its three vertices.
  void GetUIVertexStream(std::vector<StreamVertex>& out) const;
  // Copies vertex i into v / replaces vertex i with v (out-of-range indices are ignored).
  void PopulateUIVertex(StreamVertex& v, int i) const;
  void SetUIVertex(const StreamVertex& v, int i);

  // Direct access for the toolkit.
  const std::vector<StreamVertex>& vertices() const { return m_vertices; }
  std::vector<StreamVertex>& vertices() { return m_vertices; }
  const std::vector<uint32_t>& indices() const { return m_indices; }
  std::vector<uint32_t>& indices() { return m_indices; }
  // Appends the mesh as draw vertices (position, colour, uv0, uv1) and indices (offset by the vertices
  // already there).
  void FillMesh(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices) const;

 private:
  std::vector<StreamVertex> m_vertices;
  std::vector<uint32_t> m_indices;
};

}  // namespace korva
