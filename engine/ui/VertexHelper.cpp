/*
 * Builds and converts indexed triangle meshes held as a vertex array and an index array. The
 * adding methods take the current vertex count as the base for new indices, so shapes can be
 * appended one after another. Expanding to a flat triangle list gives up vertex sharing, and
 * FillMesh appends the result to a caller's draw buffers.
 */
#include "engine/ui/VertexHelper.h"

#include "engine/render/DrawList.h"

namespace korva {

void VertexHelper::AddUIVertexQuad(const StreamVertex (&quad)[4]) {
  // Taken before the vertices go in: with 8 present, the triangles become (8, 9, 10) and (10, 11,
  // 8).
  int start = currentVertCount();
  for (const auto& v : quad) m_vertices.push_back(v);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddRect(Rect r, Color32 color, Rect uv) {
  int start = currentVertCount();
  AddVert({r.xMin(), r.yMin()}, color, {uv.xMin(), uv.yMin()});
  AddVert({r.xMin(), r.yMax()}, color, {uv.xMin(), uv.yMax()});
  AddVert({r.xMax(), r.yMax()}, color, {uv.xMax(), uv.yMax()});
  AddVert({r.xMax(), r.yMin()}, color, {uv.xMax(), uv.yMin()});
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<StreamVertex>& list) {
  // Drops an incomplete last triangle: 7 entries give 6.
  size_t whole = list.size() - list.size() % 3;
  m_vertices.reserve(m_vertices.size() + whole);
  m_indices.reserve(m_indices.size() + whole);
  for (size_t i = 0; i < whole; ++i) {
    // The index is read before the push, so it names the vertex about to be added.
    m_indices.push_back(uint32_t(m_vertices.size()));
    m_vertices.push_back(list[i]);
  }
}

void VertexHelper::AddUIVertexStream(const std::vector<StreamVertex>& vertices,
                                     const std::vector<int>& indices) {
  Clear();
  m_vertices = vertices;
  for (int i : indices)
    if (i >= 0 && size_t(i) < vertices.size()) m_indices.push_back(uint32_t(i));
  m_indices.resize(m_indices.size() - m_indices.size() % 3);
}

void VertexHelper::GetUIVertexStream(std::vector<StreamVertex>& out) const {
  out.clear();
  // One entry per index, not per vertex: a quad's 4 vertices come out as 6.
  out.reserve(m_indices.size());
  for (uint32_t i : m_indices) out.push_back(m_vertices[i]);
}

void VertexHelper::PopulateUIVertex(StreamVertex& v, int i) const {
  if (i >= 0 && i < currentVertCount()) v = m_vertices[size_t(i)];
}

void VertexHelper::SetUIVertex(const StreamVertex& v, int i) {
  if (i >= 0 && i < currentVertCount()) m_vertices[size_t(i)] = v;
}

void VertexHelper::FillMesh(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices) const {
  uint32_t base = uint32_t(vertices.size());
  vertices.reserve(vertices.size() + m_vertices.size());
  // Normal, tangent, uv2 and uv3 are not carried over.
  for (const auto& v : m_vertices) vertices.push_back({v.position, v.color, v.uv0, v.uv1});
  indices.reserve(indices.size() + m_indices.size());
  // With 10 vertices already in the buffer, local index 2 becomes 12.
  for (uint32_t i : m_indices) indices.push_back(base + i);
}

}  // namespace korva
