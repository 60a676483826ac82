#pragma once
// Scene files: the active scene replaced by the roots of a JSON scene file.
#include <string>
#include <string_view>

namespace korva {

// Replaces the active scene with the scene text's roots (sourceName names the file in errors): the
// current roots are destroyed, except those kept with DontDestroyOnLoad; then the file's roots are built
// and woken like an instantiated prefab. A faulty file throws LoadError and changes nothing.
void LoadSceneText(std::string_view text, std::string sourceName);
// Reads a scene file and loads it as LoadSceneText does; the scene is named by the file's "name" or stem.
void LoadScene(const std::string& path);

}  // namespace korva
