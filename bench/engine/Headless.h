#pragma once
// What the drawing benchmarks share: the headless renderer and the font their texts use.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"

namespace korva::bench {

// The program's headless renderer, started on the first call, with the screen set to the size on every
// call: the toolkit sizes canvases from the screen, and an engine reset puts it back to its default.
// llvmpipe rasterises on the calling thread, so the figures do not depend on how busy the other cores
// are. nullptr (and a message naming the program) when there is no renderer.
inline RenderSystem* headlessRenderer(int width, int height, const char* program) {
  static RenderSystem* r = [&] {
    setenv("LP_NUM_THREADS", "0", 0);
    Log::setEcho(false);
    Screen::SetResolution(width, height);
    std::string error;
    RenderSystem* sys = RenderSystem::startHeadless(error);
    if (!sys) std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return sys;
  }();
  Screen::SetResolution(width, height);
  return r;
}

// DejaVu Sans as a font asset (the file is read once).
inline Font* dejaVuSans() {
  static std::vector<uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }();
  return ObjectStore::create<Font>(bytes);
}

}  // namespace korva::bench
