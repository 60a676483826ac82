// The tutorial's guidance mask: draws the image dimmed everywhere except inside a circle, which stays
// clear, so the element under the circle shows at full brightness. A CircleGuidanceMask on the image
// writes the two properties every time the hole moves or shrinks:
//   _Center  vector  the circle's centre in x and y (z and w unused), in the root canvas's units: its
//                    local coordinates, (0, 0) at the canvas's centre, the space the UI's vertices are in
//   _Slider  float   the circle's radius in the same units; 0 (the default) dims everything
// The dim colour is the image's colour times its texture (white when it has none): black at 70% alpha
// gives the usual darkened screen. The circle's edge is smoothed over one pixel.
@property _Center vector 0 0 0 0
@property _Slider float 0
@vertex
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv0;
uniform mat4 u_MVP;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_pos;
void main() {
  gl_Position = u_MVP * vec4(a_position, 1.0);
  v_color = a_color;
  v_uv = a_uv0;
  v_pos = a_position.xy;
}
@fragment
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 u_ClipRect;
uniform float u_ClipEnabled;
uniform vec4 _Center;
uniform float _Slider;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_pos;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color;
  float d = distance(v_pos, _Center.xy);
  // One pixel's worth of canvas units at this point, so the edge is as soft on every screen.
  float pixel = max(fwidth(d), 1e-4);
  c.a *= smoothstep(_Slider - 0.5 * pixel, _Slider + 0.5 * pixel, d);
  if (u_ClipEnabled > 0.5) {
    vec2 inside = step(u_ClipRect.xy, v_pos) * step(v_pos, u_ClipRect.zw);
    c.a *= inside.x * inside.y;
  }
  if (c.a < 0.001) discard;
  fragColor = c;
}
